/*
 * Ends the process at once through ExitProcess, without unwinding the caller's stack.
 */
#include "platform/win32/Win32ProcessExit.h"

#include <windows.h>

namespace platform::win32 {

void Win32ProcessExit::exitProcess(int code) { ExitProcess(static_cast<UINT>(code)); }

} // namespace platform::win32
