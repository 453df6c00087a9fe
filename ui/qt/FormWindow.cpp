/*
 * Shows a form as a Qt window and keeps the two in step. The constructor picks the scale, copies
 * the form's state, builds a peer for each control and then links the tab order, which needs those
 * peers. Afterwards changes of the form arrive through changed(), while activation, resizing and
 * closing come from Qt and lead to the first focus, the placing of the peers and the application's
 * decision on closing. The form must outlive the window, whose destructor still uses it.
 */
#include "ui/qt/FormWindow.h"

#include "ui/qt/ButtonPeer.h"
#include "ui/qt/CheckBoxPeer.h"
#include "ui/qt/EditPeer.h"
#include "ui/qt/GroupBoxPeer.h"
#include "ui/qt/LabelPeer.h"
#include "ui/qt/ListBoxPeer.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <stdexcept>

namespace ui {
namespace {

double logicalDpiAt(const Rect& bounds) {
    // The position is used unscaled, because the scale depends on the screen found here. A point
    // that lies on no screen gives null.
    const QScreen* screen = QGuiApplication::screenAt(QPoint(bounds.left, bounds.top));
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen->logicalDotsPerInch();
}

// The children of `container` that take part in the tab order, in that order.
std::vector<Control*> inTabOrder(const Control& container) {
    std::vector<Control*> ordered;
    for (Control* child : container.children())
        if (child->tabOrder() >= 0) ordered.push_back(child);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Control* a, const Control* b) { return a->tabOrder() < b->tabOrder(); });
    return ordered;
}

} // namespace

FormWindow::FormWindow(Form& form, Application& application, PendingRows& pendingRows)
    : form_(form), context_{application, DesignScale(logicalDpiAt(form.bounds())),
                            {form.clientWidth(), form.clientHeight()}, pendingRows} {
    // CustomizeWindowHint turns off the default title bar hints, so each part that is wanted has
    // to be named.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    if (form.maximizable()) flags |= Qt::WindowMaximizeButtonHint;
    setWindowFlags(flags);

    QFont font(QString::fromStdString(form.font().family));
    font.setPointSize(form.font().points);
    // Where the designed family is missing, the desktop's sans font stands in.
    font.setStyleHint(QFont::SansSerif);
    setFont(font);

    // The peer hears only of changes made from now on, so the state the form already has is copied
    // by the calls that follow.
    form_.setPeer(this);
    changed(Property::Caption);
    changed(Property::Enabled);
    changed(Property::Bounds);
    build(form_, *this);
    QWidget* previous = nullptr;
    chainTabOrder(form_, previous);
}

FormWindow::~FormWindow() {
    // Detached first, so that a later change of the form does not call into a window that is going
    // away.
    form_.setPeer(nullptr);
    // Children first: a group's widget must outlive the widgets inside it.
    while (!peers_.empty()) peers_.pop_back();
}

void FormWindow::changed(Property property) {
    switch (property) {
    case Property::Caption:
        setWindowTitle(QString::fromStdString(form_.caption()));
        break;
    case Property::Enabled:
        setEnabled(form_.enabled());
        break;
    case Property::Bounds: {
        // The form's bounds are its outer frame; the client area has its own size.
        const DesignScale& scale = context_.scale;
        // move() positions the outer frame but resize() sets the area inside it, so the width and
        // height in the form's bounds are not used. At 120 dpi a client width of 400 becomes 500.
        move(scale(form_.bounds().left), scale(form_.bounds().top));
        resize(scale(form_.clientWidth()), scale(form_.clientHeight()));
        break;
    }
    default:
        break;
    }
}

// Finds only controls that were below the form when the window was built; the form itself gives
// null.
QWidget* FormWindow::widgetOf(const Control& control) const {
    for (const auto& peer : peers_)
        if (&peer->control() == &control) return &peer->widget();
    return nullptr;
}

void FormWindow::build(Control& container, QWidget& parent) {
    for (Control* child : container.children()) {
        peers_.push_back(makePeer(*child, parent));
        // The new peer is stored before its children are built, since they need its widget as
        // parent. This also puts parents ahead of children in peers_, the order the destructor
        // runs backwards.
        build(*child, peers_.back()->widget());
    }
}

std::unique_ptr<WidgetPeer> FormWindow::makePeer(Control& control, QWidget& parent) {
    // The casts rely on each control class passing its own kind to the Control constructor.
    switch (control.kind()) {
    case Control::Kind::Button:
        return std::make_unique<ButtonPeer>(static_cast<Button&>(control), parent, context_);
    case Control::Kind::CheckBox:
        return std::make_unique<CheckBoxPeer>(static_cast<CheckBox&>(control), parent, context_);
    case Control::Kind::Label:
        return std::make_unique<LabelPeer>(static_cast<Label&>(control), parent, context_);
    case Control::Kind::Edit:
        return std::make_unique<EditPeer>(static_cast<Edit&>(control), parent, context_);
    case Control::Kind::ListBox:
        return std::make_unique<ListBoxPeer>(static_cast<ListBox&>(control), parent, context_);
    case Control::Kind::GroupBox:
        return std::make_unique<GroupBoxPeer>(static_cast<GroupBox&>(control), parent, context_);
    case Control::Kind::Form:
        break;
    }
    throw std::logic_error("A form cannot hold another form: " + control.name());
}

void FormWindow::chainTabOrder(Control& container, QWidget*& previous) {
    // `previous` is shared by all levels, so a group's members are linked in at the group's place.
    // With an edit at 0, a group at 1 and a button at 2, focus goes from the edit through the
    // group's members to the button.
    for (Control* control : inTabOrder(container)) {
        if (control->kind() == Control::Kind::GroupBox) {
            chainTabOrder(*control, previous);
            continue;
        }
        QWidget* widget = widgetOf(*control);
        if (previous) setTabOrder(previous, widget);
        previous = widget;
    }
}

bool FormWindow::event(QEvent* event) {
    // Activation recurs whenever the user returns to the window; the flag leaves the focus where
    // the user put it after the first time.
    if (event->type() == QEvent::WindowActivate && !activated_) {
        activated_ = true;
        if (const Control* first = form_.firstInTabOrder()) widgetOf(*first)->setFocus(Qt::ActiveWindowFocusReason);
    }
    return QWidget::event(event);
}

void FormWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Nested peers are in this list too, and a group is placed before the controls inside it.
    for (const auto& peer : peers_) peer->place();
}

void FormWindow::closeEvent(QCloseEvent* event) {
    // While a handler runs (a scan pumping messages) the window stays on view; the
    // application ends when that handler returns.
    if (context_.application.userClose())
        event->accept();
    else
        event->ignore();
}

} // namespace ui
