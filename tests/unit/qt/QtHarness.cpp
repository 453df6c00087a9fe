#include "tests/unit/qt/QtHarness.h"

#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace {

// Qt keeps a reference to the command line for the life of its application.
int argc = 1;
char program[] = "qt_tests";
char* argv[] = {program, nullptr};

// Qt wants a private runtime folder (mode 0700); each run of the tests makes a fresh
// one and removes it at exit.
class RuntimeDirectory {
public:
    RuntimeDirectory() {
        char pattern[] = "/tmp/varnolet-qt-tests-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a runtime folder");
        path_ = pattern;
        setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    }
    ~RuntimeDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    RuntimeDirectory(const RuntimeDirectory&) = delete;
    RuntimeDirectory& operator=(const RuntimeDirectory&) = delete;

private:
    std::string path_;
};

void useRuntimeDirectory() { static const RuntimeDirectory directory; }

} // namespace

QtHarness::QtHarness(bool shown) {
    useRuntimeDirectory();
    app = std::make_unique<ui::QtApplication>(argc, argv);
    app->setTitle("Varnolet");
    form = std::make_unique<TForm1>(*app, fakes.services);
    Form1 = form.get();
    form->FormCreate(*form);
    if (shown) app->show(*form);
}

QtHarness::~QtHarness() {
    // The windows go with the application, while the form they mirror still lives.
    app.reset();
    Form1 = nullptr;
}

ui::FormWindow& QtHarness::window() const { return *app->window(*form); }

QWidget& QtHarness::widget(const ui::Control& control) const { return *window().widgetOf(control); }

Scheduled::Scheduled(int delayMs, std::function<void()> action) : action_(std::move(action)) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { action_(); });
    timer_.start(delayMs);
}

BoxAnswerer::BoxAnswerer(std::function<void(ui::MessageDialog&)> answer) : answer_(std::move(answer)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        auto* box = qobject_cast<ui::MessageDialog*>(QApplication::activeModalWidget());
        if (!box) return;
        seen_.push_back({box->windowTitle().toStdString(), box->text().toStdString(), box->hasIcon(), box->geometry()});
        answer_(*box);
    });
    timer_.start(10);
}

std::function<void(ui::MessageDialog&)> pressKey(Qt::Key key) {
    return [key](ui::MessageDialog& box) { QTest::keyClick(&box, key); };
}

std::function<void(ui::MessageDialog&)> clickButton(QDialogButtonBox::StandardButton which) {
    return [which](ui::MessageDialog& box) { box.button(which)->click(); };
}
