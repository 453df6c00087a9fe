/*
 * Keeps the state of check boxes, edits and list boxes, and tells the peer after each real change.
 * The list box treats its texts as one long string: ends_ gives an entry's range in it, blocks_
 * the memory behind that range and used_ the fill of the last block. Adding and clearing must keep
 * these in step.
 */
#include "ui/Controls.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>

namespace ui {

void CheckBox::setChecked(bool checked) {
    if (checked_ == checked) return;
    checked_ = checked;
    notify(Property::Checked);
    // Runs last, so the handler already sees the new tick.
    if (OnClick) OnClick(*this);
}

void Edit::setText(const std::string& text) {
    if (text_ == text) return;
    text_ = text;
    notify(Property::Text);
}

std::string_view ListBox::item(std::size_t index) const {
    // The index must be below count(). After adding "ab" and "cde", ends_ is {2, 5}, so entry 1
    // begins at 2 and has length 3.
    const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
    const std::size_t length = ends_[index] - begin;
    if (length == 0) return {};
    // The last block that starts at or before the entry holds it.
    const auto block = std::prev(std::upper_bound(blocks_.begin(), blocks_.end(), begin,
                                                  [](std::size_t at, const Block& b) { return at < b.start; }));
    return {block->chars.get() + (begin - block->start), length};
}

std::string ListBox::itemAt(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return std::string(item(static_cast<std::size_t>(index)));
}

void ListBox::add(std::string_view text) {
    if (count() >= capacity_) throw std::runtime_error("Unable to insert a line");
    const std::size_t total = ends_.empty() ? 0 : ends_.back();
    try {
        // All allocation happens before any text is recorded, so a failure leaves the entries as
        // they were and the push_back below needs no memory.
        if (ends_.size() == ends_.capacity()) ends_.reserve(ends_.empty() ? 64 : ends_.size() * 2);
        if (blocks_.empty() || text.size() > blocks_.back().size - used_) {
            // Blocks grow with the list, from 4 KiB up to 1 MiB; a longer text gets one
            // of its own size.
            constexpr std::size_t kLeast = std::size_t{4} << 10;
            constexpr std::size_t kMost = std::size_t{1} << 20;
            // With 10000 characters listed, a short text opens a block of 10000. The unused tail
            // of the block before is skipped, but `start` continues from the total, so positions
            // have no gap.
            const std::size_t size = std::max(text.size(), std::clamp(total, kLeast, kMost));
            blocks_.push_back(Block{std::make_unique_for_overwrite<char[]>(size), size, total});
            used_ = 0;
        }
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("Unable to insert a line");
    }
    std::copy(text.begin(), text.end(), blocks_.back().chars.get() + used_);
    used_ += text.size();
    ends_.push_back(total + text.size());
    notify(Property::Items);
}

void ListBox::clear() {
    blocks_.clear();
    used_ = 0;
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
