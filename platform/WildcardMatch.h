#pragma once
// Whether a file name matches a FindFirstFile mask, by the rules Windows applies: the
// Win32 layer turns the mask into the file system's wildcards, and the file system
// matches each name against them.
//
// The mask, as the Win32 layer turns it:
//   `*` and `*.*`                   every name, "." and ".." included
//   `?`                      DOS_QM   one character other than a dot; at a dot or the
//                                     end of the name it matches nothing, and so do
//                                     the `?` right after it ("a??.txt" takes "a.txt")
//   `.` before `?` or `*`,   DOS_DOT  a dot, or nothing at the end of the name
//   and a final `.`                   ("*." names without an extension, "." and "..";
//                                     "doc*.*" takes "doc"); the path rules drop the
//                                     dots and spaces that end a mask, and one DOS_DOT
//                                     stands for the dots among them
//   `*` before `.`           DOS_STAR any characters short of the name's last dot
//   any other `*`                     any characters
//   `<`, `>`, `"`                     DOS_STAR, DOS_QM, DOS_DOT, as the file system
//                                     reads them when a mask holds them
//   anything else                     itself, case ignored (NameCharacter: Latin,
//                                     Greek and Cyrillic letters compare upper-cased,
//                                     other characters as they are; no normalisation)
// Nothing matches an empty name, an empty mask, a mask that is a path (holds `\` or
// `/`) or a path step (".", "..": only dots and spaces), or a mask longer than a name
// can be (255 characters). Short names (8.3 aliases) play no part: a server's listing
// gives long names only.
#include <string_view>

namespace platform {

bool wildcardMatch(std::string_view mask, std::string_view name);

} // namespace platform
