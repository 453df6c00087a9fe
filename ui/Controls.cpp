#include "ui/Controls.h"

#include <new>
#include <string>
#include <stdexcept>

namespace ui {

void CheckBox::setChecked(bool checked) {
    if (checked_ == checked) return;
    checked_ = checked;
    notify(Property::Checked);
    if (OnClick) OnClick(*this);
}

void Edit::setText(const std::string& text) {
    if (text_ == text) return;
    text_ = text;
    notify(Property::Text);
}

std::string_view ListBox::item(std::size_t index) const {
    const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(chars_).substr(begin, ends_[index] - begin);
}

std::string ListBox::itemAt(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return std::string(item(static_cast<std::size_t>(index)));
}

void ListBox::add(std::string_view text) {
    if (count() >= capacity_) throw std::runtime_error("Unable to insert a line");
    const std::size_t oldSize = chars_.size();
    try {
        if (ends_.size() == ends_.capacity()) ends_.reserve(ends_.empty() ? 64 : ends_.size() * 2);
        chars_.append(text);
        ends_.push_back(chars_.size());
    } catch (const std::bad_alloc&) {
        chars_.resize(oldSize);
        throw std::runtime_error("Unable to insert a line");
    }
    notify(Property::Items);
}

void ListBox::clear() {
    chars_.clear();
    ends_.clear();
    selected_ = -1;
    notify(Property::Items);
}

void ListBox::setSelectedIndex(int index) {
    if (index < -1 || index >= static_cast<int>(count())) index = -1;
    if (selected_ == index) return;
    selected_ = index;
    notify(Property::Selection);
}

} // namespace ui
