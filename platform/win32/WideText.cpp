/*
 * Converts text between UTF-8 and UTF-16 with the Win32 calls, each in two passes: the first
 * measures, the second writes into a string of that size. cutUtf16 only narrows a view and copies
 * nothing, so its result is valid no longer than the text behind it.
 */
#include "platform/win32/WideText.h"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace platform::win32 {
namespace {

int checkedLength(std::size_t size) {
    // The Win32 calls take lengths as int, which a larger size would not fit.
    if (size > static_cast<std::size_t>(INT_MAX)) throw std::length_error("text too long to convert");
    return static_cast<int>(size);
}

} // namespace

std::wstring toWide(std::string_view utf8) {
    // The conversion calls reject a length of zero, so empty text is answered beforehand.
    if (utf8.empty()) return {};
    const int length = checkedLength(utf8.size());
    // With an explicit length no terminating zero is counted or written.
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, out.data(), units);
    return out;
}

std::string toUtf8(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int length = checkedLength(utf16.size());
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, out.data(), bytes, nullptr, nullptr);
    return out;
}

std::wstring_view cutUtf16(std::wstring_view text, std::size_t maxUnits) {
    std::wstring_view kept = text.substr(0, maxUnits);
    // A high surrogate at the end has lost its partner (cut here, or by a short buffer).
    if (!kept.empty() && IS_HIGH_SURROGATE(kept.back())) kept.remove_suffix(1);
    return kept;
}

} // namespace platform::win32
