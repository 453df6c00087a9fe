/*
 * Ends the process through _exit; a waiting parent sees only the code's low eight bits.
 */
#include "platform/posix/process/ImmediateExit.h"

#include <unistd.h>

namespace platform {

void ImmediateExit::exitProcess(int code) { _exit(code); }

} // namespace platform
