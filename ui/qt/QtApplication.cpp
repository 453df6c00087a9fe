#include "ui/qt/QtApplication.h"

#include "ui/ApplicationFactory.h"
#include "ui/qt/MessageDialog.h"

#include <QAbstractEventDispatcher>
#include <QIcon>

#include <utility>

// The window icon is compiled into this static library, whose resources must be
// registered by name (from the global namespace, as the macro requires).
static void registerResources() { Q_INIT_RESOURCE(varnolet); }

namespace ui {

QtApplication::QtApplication(int& argc, char** argv)
    : dispatcherChoice_(std::in_place), qt_(argc, argv),
      posted_([this](const std::function<void()>& event) { invoke(event); }) {
    dispatcherChoice_.reset();
    registerResources();
    QIcon icon;
    for (int size : {16, 32, 48, 256}) icon.addFile(QStringLiteral(":/varnolet/varnolet-%1.png").arg(size));
    QApplication::setWindowIcon(icon);
    // Whether closing a window ends the program is the Application's rule, not Qt's.
    QApplication::setQuitOnLastWindowClosed(false);
    // The event loop shows appended rows before it waits, as every pump does.
    QObject::connect(QCoreApplication::eventDispatcher(), &QAbstractEventDispatcher::aboutToBlock, &qt_,
                     [this] { pendingRows_.flush(); });
}

QtApplication::~QtApplication() = default;

void QtApplication::processMessages() {
    // Rows appended before this pump are on screen when it returns: the views take
    // them in, which asks for a repaint, which the events below carry out.
    pendingRows_.flush();
    if (waiting_.any())
        QCoreApplication::processEvents();
    else
        QCoreApplication::sendPostedEvents();
}

void QtApplication::post(std::function<void()> event) { posted_.post(std::move(event)); }

void QtApplication::showMessage(const std::string& text) {
    MessageDialog box(QString::fromStdString(title()), QString::fromStdString(text), MessageDialog::Buttons::Ok,
                      MessageDialog::Icon::None);
    box.ask();
}

int QtApplication::messageBox(const std::string& text, const std::string& caption, unsigned flags) {
    MessageDialog box(QString::fromStdString(caption), QString::fromStdString(text),
                      (flags & 0xF) == MB_YESNO ? MessageDialog::Buttons::YesNo : MessageDialog::Buttons::Ok,
                      (flags & 0xF0) == MB_ICONERROR ? MessageDialog::Icon::Error : MessageDialog::Icon::None);
    return box.ask();
}

void QtApplication::showErrorReport(const std::string& text) {
    MessageDialog box(QString::fromStdString(title()), QString::fromStdString(text), MessageDialog::Buttons::Ok,
                      MessageDialog::Icon::Error);
    box.ask();
}

void QtApplication::show(Form& form) {
    std::unique_ptr<FormWindow>& window = windows_[&form];
    if (!window) window = std::make_unique<FormWindow>(form, *this, pendingRows_);
    window->show();
    window->activateWindow();
}

void QtApplication::run(Form& mainForm) {
    show(mainForm);
    if (!quitRequested_) QApplication::exec();
    windows_.clear();
}

FormWindow* QtApplication::window(const Form& form) const {
    const auto it = windows_.find(&form);
    return it == windows_.end() ? nullptr : it->second.get();
}

void QtApplication::quit() {
    quitRequested_ = true;
    QCoreApplication::exit(0);
}

std::unique_ptr<Application> makeApplication(int& argc, char** argv) {
    return std::make_unique<QtApplication>(argc, argv);
}

} // namespace ui
