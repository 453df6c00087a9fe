#pragma once
// A top-level window: its caption is the title, its bounds the outer frame on the
// screen, its client size the area the controls are laid out in.
#include "ui/Control.h"

#include <string>
#include <vector>

namespace ui {

struct Font {
    std::string family;
    int points = 8;
};

class Form : public Control {
public:
    explicit Form(std::string name) : Control(Kind::Form, std::move(name), nullptr) {}

    int clientWidth() const { return clientWidth_; }
    int clientHeight() const { return clientHeight_; }
    void setClientSize(int width, int height) {
        clientWidth_ = width;
        clientHeight_ = height;
    }
    const Font& font() const { return font_; }
    void setFont(Font font) { font_ = std::move(font); }
    bool maximizable() const { return maximizable_; }
    void setMaximizable(bool maximizable) { maximizable_ = maximizable; }

    // Every control of the window, parents before children, in creation order.
    std::vector<Control*> allControls();
    // The control that gets the focus when the window first becomes active.
    Control* firstInTabOrder();

private:
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    Font font_;
    bool maximizable_ = true;
};

} // namespace ui
