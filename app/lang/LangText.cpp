/*
 * Stores one numbered text; numbers outside the table throw std::out_of_range.
 */
#include "app/lang/LangText.h"

void LangTextTable::set(int number, const std::string& text) {
    texts_.at(static_cast<std::size_t>(number - 1)) = text.substr(0, text.find('\0'));
}
