#pragma once
// The Qt mirror of one control. It keeps the widget's visibility, enabled state and
// place in step with the model; the peer of each kind of control adds its own
// properties and turns the widget's user input into the Application's user*() calls,
// where the rules live. Writing the model's state into a widget never echoes back as
// user input.
#include "ui/Application.h"
#include "ui/Control.h"
#include "ui/DesignGeometry.h"
#include "ui/qt/PendingRows.h"

#include <QObject>
#include <QWidget>

namespace ui {

// What every peer of one window shares.
struct PeerContext {
    Application& application;
    DesignScale scale;
    // The design size of the form's client area, the parent of its top controls.
    Size formClient;
    PendingRows& pendingRows;
};

class WidgetPeer : public QObject, public ControlPeer {
public:
    WidgetPeer(Control& control, const PeerContext& context);
    ~WidgetPeer() override;
    WidgetPeer(const WidgetPeer&) = delete;
    WidgetPeer& operator=(const WidgetPeer&) = delete;

    Control& control() const { return control_; }
    virtual QWidget& widget() = 0;

    void changed(Property property) final;
    // Reads every property of the model into the widget.
    void mirrorAll();
    // Puts the widget where the design and its parent's present size say.
    virtual void place();

protected:
    // The properties of one kind of control; the common ones are done already.
    virtual void mirror(Property property) = 0;
    Application& application() const { return context_.application; }
    const DesignScale& scale() const { return context_.scale; }

private:
    Control& control_;
    const PeerContext& context_;
};

} // namespace ui
