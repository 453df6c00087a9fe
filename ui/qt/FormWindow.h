#pragma once
// The Qt window of one Form: builds a widget for each of the form's controls, keeps
// them laid out as designed when the window is resized, gives the focus to the first
// control in tab order when the window first becomes active, and asks the Application
// before it lets the window close.
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/qt/WidgetPeer.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace ui {

class FormWindow final : public QWidget, public ControlPeer {
    Q_OBJECT
public:
    FormWindow(Form& form, Application& application, PendingRows& pendingRows);
    ~FormWindow() override;
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

    void changed(Property property) override;
    // The widget of one of the form's controls.
    QWidget* widgetOf(const Control& control) const;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build(Control& container, QWidget& parent);
    void chainTabOrder(Control& container, QWidget*& previous);
    std::unique_ptr<WidgetPeer> makePeer(Control& control, QWidget& parent);

    Form& form_;
    PeerContext context_;
    // Parents before their children.
    std::vector<std::unique_ptr<WidgetPeer>> peers_;
    bool activated_ = false;
};

} // namespace ui
