#pragma once
// A name on a terminal, shown as `ls` shows it there: unchanged when every character
// is printable; otherwise in the shell's own quoting, printable runs in '...' and the
// rest in $'...' with C escapes (\n, \r, \t, ... and octal \033 for the others), so
// that no name can move the cursor or recolour the screen, and a name pasted into a
// shell is the exact name. Escaped are the C0 and C1 control characters, DEL, and
// every byte that is not part of well-formed UTF-8.
//   \\PC1\DOCS\a<LF>b   ->  '\\PC1\DOCS\a'$'\n''b'
#include <string>
#include <string_view>

std::string shellEscaped(std::string_view text);
