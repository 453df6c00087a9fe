#pragma once
// The concrete controls of the widget layer.
#include "ui/Control.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class Button : public Control {
public:
    Button(std::string name, Control* parent) : Control(Kind::Button, std::move(name), parent) {}
    Handler OnClick;
};

class Label : public Control {
public:
    // A label is sized to its text: only its position and height are designed.
    Label(std::string name, Control* parent) : Control(Kind::Label, std::move(name), parent) {}
};

class GroupBox : public Control {
public:
    GroupBox(std::string name, Control* parent) : Control(Kind::GroupBox, std::move(name), parent) {}
};

class CheckBox : public Control {
public:
    CheckBox(std::string name, Control* parent) : Control(Kind::CheckBox, std::move(name), parent) {}
    bool checked() const { return checked_; }
    // Runs OnClick at once (nested, inside whatever handler set it) on a real change
    // of the tick, whoever makes it; setting the state it already has runs nothing.
    void setChecked(bool checked);
    Handler OnClick;

private:
    bool checked_ = false;
};

class Edit : public Control {
public:
    Edit(std::string name, Control* parent) : Control(Kind::Edit, std::move(name), parent) {}
    const std::string& text() const { return text_; }
    void setText(const std::string& text);

private:
    std::string text_;
};

// A list of texts: appended at the end, cleared all at once, one selection, no
// sorting. Texts are kept packed in blocks that never move, so that a million entries
// stay cheap and appending one never copies those before it.
class ListBox : public Control {
public:
    ListBox(std::string name, Control* parent) : Control(Kind::ListBox, std::move(name), parent) {}

    std::size_t count() const { return ends_.size(); }
    std::string_view item(std::size_t index) const;
    // Throws "List index out of bounds (N)" for an index outside the list.
    std::string itemAt(int index) const;
    // Throws "Unable to insert a line" when the list cannot take another entry;
    // nothing already listed is lost then.
    void add(std::string_view text);
    void clear();
    int selectedIndex() const { return selected_; }
    void setSelectedIndex(int index);
    // The most entries the list takes (the Qt view counts rows in an int).
    void setCapacity(std::size_t capacity) { capacity_ = capacity; }

    Handler OnDblClick;

private:
    // The entries' texts one after the other, as if in one string, cut into blocks; an
    // entry never spans two blocks. `start` is where a block's first character stands
    // in that string.
    struct Block {
        std::unique_ptr<char[]> chars;
        std::size_t size;
        std::size_t start;
    };
    std::vector<Block> blocks_;
    // Characters used in the last block.
    std::size_t used_ = 0;
    // Where each entry ends in the string of all texts.
    std::vector<std::size_t> ends_;
    int selected_ = -1;
    std::size_t capacity_ = 0x7fffffff;
};

} // namespace ui
