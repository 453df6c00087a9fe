/*
 * Ends a forked child through ImmediateExit while it still holds unflushed stdio text and a
 * registered exit handler, then checks in the parent that the status is 7 and that the pipe stayed
 * empty.
 */
#include "platform/posix/process/ImmediateExit.h"

#include "platform/posix/UniqueFd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A global, since a handler given to atexit takes no argument.
int reportFd = -1;

void writeAtExit() {
    const char text[] = "exit handler ran";
    (void)!::write(reportFd, text, sizeof text - 1);
}

} // namespace

// The child buffers output and registers an exit handler, then ends: neither may
// reach the pipe, and the code must come through.
TEST(ImmediateExit, EndsAtOnceWithTheCodeAndNoCleanUp) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    platform::UniqueFd reading(ends[0]);
    platform::UniqueFd writing(ends[1]);
    // Text still buffered here would be copied into the child by fork, and both processes could
    // then write it.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        reportFd = writing.get();
        std::atexit(writeAtExit);
        FILE* buffered = ::fdopen(::dup(writing.get()), "w");
        std::setvbuf(buffered, nullptr, _IOFBF, 4096);
        std::fputs("buffered text", buffered);
        platform::ImmediateExit().exitProcess(7);
    }
    // While the parent held a write end, the read below would block on the empty pipe instead of
    // meeting end of file.
    writing = platform::UniqueFd();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    char buffer[64];
    const ssize_t length = ::read(reading.get(), buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(length, 0))), "");
}
