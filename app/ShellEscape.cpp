/*
 * Walks the text one UTF-8 sequence at a time and builds a quoted copy, switching between kinds of
 * quoting as characters demand. Whether any character needed an escape is known only at the end,
 * and the copy is thrown away if none did. The result is therefore either the exact input or a
 * form quoted throughout.
 */
#include "app/ShellEscape.h"

#include "app/Utf8Sequence.h"

#include <array>

namespace {

bool needsEscape(std::string_view sequence, bool wellFormed) {
    if (!wellFormed) return true;
    const auto lead = static_cast<unsigned char>(sequence[0]);
    // A single byte is judged as ASCII. The test below reads a second byte, so it relies on this
    // return for sequences of length 1.
    if (sequence.size() == 1) return lead < 0x20 || lead == 0x7F;
    // U+0080 to U+009F: a terminal may take them for ESC sequences.
    return lead == 0xC2 && static_cast<unsigned char>(sequence[1]) < 0xA0;
}

void appendEscape(std::string& out, unsigned char byte) {
    switch (byte) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\v': out += "\\v"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: break;
    }
    // Three octal digits cover any byte: 0x1B gives \033. The array has no terminating NUL, so it
    // is appended with its size.
    const std::array<char, 4> octal{'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
                                    static_cast<char>('0' + (byte & 7))};
    out.append(octal.data(), octal.size());
}

} // namespace

std::string shellEscaped(std::string_view text) {
    std::string out;
    bool escaped = false;
    // The quoting open at the end of `out`: none, '...' or $'...'.
    enum class Open { None, Plain, Dollar } open = Open::None;
    // Closes the quoting that is open and starts the wanted one, or does nothing when it is
    // already open. Neighbouring escapes thus share one $'...': a, LF, LF, b becomes
    // 'a'$'\n\n''b'.
    const auto enter = [&](Open wanted) {
        if (open == wanted) return;
        if (open != Open::None) out += '\'';
        if (wanted == Open::Plain) out += '\'';
        if (wanted == Open::Dollar) out += "$'";
        open = wanted;
    };
    for (std::string_view rest = text; !rest.empty();) {
        const Utf8Sequence sequence = firstUtf8Sequence(rest);
        const std::string_view character = rest.substr(0, sequence.length);
        rest.remove_prefix(sequence.length);
        if (needsEscape(character, sequence.wellFormed)) {
            escaped = true;
            enter(Open::Dollar);
            // Each byte is escaped on its own, so U+0085, stored as C2 85, becomes \302\205.
            for (const char byte : character) appendEscape(out, static_cast<unsigned char>(byte));
        } else if (character == "'") {
            // A single quote cannot stand inside '...', so the quoting is closed and the quote is
            // written with a backslash outside it.
            enter(Open::None);
            out += "\\'";
        } else {
            enter(Open::Plain);
            out += character;
        }
    }
    // Spaces and quotes alone do not cause quoting: it's comes back unchanged.
    if (!escaped) return std::string(text);
    enter(Open::None);
    return out;
}
