#pragma once
// Controls are plain objects holding what the design uses; a back end mirrors them
// onto real widgets through a ControlPeer and feeds user events back through the
// Application. The rules (when a handler runs, nested or not) live here, once.
#include <functional>
#include <string>
#include <vector>

namespace ui {

class Control;

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

enum class Property { Caption, Visible, Enabled, Checked, Text, Items, Selection, Bounds };

// The back end's mirror of one control; told of every change of the model.
class ControlPeer {
public:
    virtual ~ControlPeer() = default;
    virtual void changed(Property property) = 0;
};

enum Anchor : unsigned { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };

using Handler = std::function<void(Control& sender)>;

class Control {
public:
    enum class Kind { Form, Button, CheckBox, Label, Edit, ListBox, GroupBox };

    Control(Kind kind, std::string name, Control* parent);
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    Kind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    Control* parent() const { return parent_; }
    const std::vector<Control*>& children() const { return children_; }

    // Design pixels at 96 dpi, relative to the parent's client area.
    const Rect& bounds() const { return bounds_; }
    void setBounds(Rect bounds);
    unsigned anchors() const { return anchors_; }
    void setAnchors(unsigned anchors) { anchors_ = anchors; }
    // Position in the parent's tab order; -1 for controls that take no focus.
    int tabOrder() const { return tabOrder_; }
    void setTabOrder(int order) { tabOrder_ = order; }

    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& caption);
    bool visible() const { return visible_; }
    void setVisible(bool visible);
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Whether the control takes input: it and every parent are enabled.
    bool takesInput() const;

    ControlPeer* peer() const { return peer_; }
    void setPeer(ControlPeer* peer) { peer_ = peer; }

protected:
    void notify(Property property) const;

private:
    Kind kind_;
    std::string name_;
    Control* parent_;
    std::vector<Control*> children_;
    Rect bounds_;
    unsigned anchors_ = AnchorLeft | AnchorTop;
    int tabOrder_ = -1;
    std::string caption_;
    bool visible_ = true;
    bool enabled_ = true;
    ControlPeer* peer_ = nullptr;
};

} // namespace ui
