#pragma once
// The table of the fourteen texts read from the language module. Texts are UTF-8:
// kept whole rather than squeezed through an ANSI code page, which would turn the
// Cyrillic ones into question marks on most systems.
#include <array>
#include <cstddef>
#include <string>

inline constexpr int kLangTextCount = 14;
// The most characters a text holds (its buffer holds one more, for the zero).
inline constexpr std::size_t kLangTextMaxChars = 40;

class LangTextTable {
public:
    // Text N, 1 to 14; empty until the load step fills it.
    const std::string& operator[](int number) const { return texts_.at(static_cast<std::size_t>(number - 1)); }
    // Stores text N up to its first zero character, as a read of its buffer would.
    void set(int number, const std::string& text);

private:
    std::array<std::string, kLangTextCount> texts_{};
};
