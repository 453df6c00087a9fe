/*
 * Keeps a progress line on standard error in step with the scan, and writes separate lines around
 * it. Updates first change the stored state and then ask draw to show it, which does nothing
 * outside Live mode. The drawn_ flag records whether a live line is on the screen, and erase
 * depends on it. A result must be written between beforeResult and resultWritten, so that it does
 * not land on the live line when both streams share a terminal.
 */
#include "app/ScanStatus.h"

#include "app/ShellEscape.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

// A live line is drawn again at most this often, except when a host or a text changes.
constexpr std::chrono::milliseconds kRedrawEvery{100};
// Used when the terminal does not tell its size or reports zero columns.
constexpr std::size_t kDefaultWidth = 80;

std::size_t terminalWidth() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return kDefaultWidth;
}

// Whether standard output and standard error are the same terminal.
bool sameTerminal() {
    struct stat out {};
    struct stat err {};
    // Only standard output is tested for being a terminal. The constructor calls this in Live mode
    // alone, which modeFor picks when standard error is one.
    return ::isatty(STDOUT_FILENO) && ::fstat(STDOUT_FILENO, &out) == 0 && ::fstat(STDERR_FILENO, &err) == 0 &&
           out.st_rdev == err.st_rdev;
}

// `text` cut to `width` characters (UTF-8 sequences counted as one).
std::string cut(const std::string& text, std::size_t width) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted. The cut falls just
        // before the first byte of the character that is too many, so no sequence is split: "aéb"
        // cut to 2 gives "aé", which is 3 bytes.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (characters++ == width) return text.substr(0, i);
    }
    return text;
}

void writeAll(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    // The live line has no line feed, so it is flushed explicitly to appear at once.
    std::fflush(stderr);
}

} // namespace

std::string liveLine(const LiveState& state, std::size_t width) {
    std::string line;
    if (state.host > 0) line += "[" + std::to_string(state.host) + "/" + std::to_string(state.hosts) + "] ";
    line += shellEscaped(state.status);
    if (!state.detail.empty()) line += " " + shellEscaped(state.detail);
    // The number of servers stands alone only while no host is being visited. Later it is the
    // second number in the brackets.
    if (state.host == 0 && state.hosts > 0)
        line += " | " + std::to_string(state.hosts) + (state.hosts == 1 ? " server" : " servers");
    line += " | " + std::to_string(state.results) + (state.results == 1 ? " result" : " results");
    const auto seconds = state.elapsed.count();
    char clock[32];
    // Minutes are not carried into hours: 64 seconds show as 1:04 and 3725 as 62:05.
    std::snprintf(clock, sizeof clock, " | %lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    line += clock;
    return cut(line, width);
}

ScanStatus::Mode ScanStatus::modeFor(bool quiet) {
    if (quiet) return Mode::Quiet;
    return ::isatty(STDERR_FILENO) ? Mode::Live : Mode::Plain;
}

ScanStatus::ScanStatus(Mode mode)
    : mode_(mode), sharedTerminal_(mode == Mode::Live && sameTerminal()), start_(std::chrono::steady_clock::now()) {}

void ScanStatus::erase() {
    if (!drawn_) return;
    // Returns to the first column and clears to the end of the row. This works because the live
    // line is kept within one row.
    writeAll("\r\x1b[K");
    drawn_ = false;
}

void ScanStatus::draw(bool now) {
    if (mode_ != Mode::Live) return;
    const auto time = std::chrono::steady_clock::now();
    // A skipped redraw loses nothing, as the state is already updated and the next draw shows it.
    // An erased line is drawn again whatever the time.
    if (!now && drawn_ && time - drawnAt_ < kRedrawEvery) return;
    state_.elapsed = std::chrono::duration_cast<std::chrono::seconds>(time - start_);
    // One column is left free: a line that fills the terminal would wrap.
    const std::size_t width = terminalWidth();
    writeAll("\r\x1b[K" + liveLine(state_, width > 1 ? width - 1 : width));
    drawn_ = true;
    drawnAt_ = time;
}

void ScanStatus::texts(const std::string& status, const std::string& detail, const std::string& changed) {
    if (mode_ == Mode::Plain && !changed.empty()) writeAll(shellEscaped(changed) + "\n");
    state_.status = status;
    state_.detail = detail;
    draw(true);
}

void ScanStatus::progress(std::size_t host, std::size_t hosts) {
    // Compared before the state is overwritten. A new host is shown at once, while a mere rise in
    // the number of servers may wait for the next redraw.
    const bool newHost = host != state_.host;
    state_.host = host;
    state_.hosts = hosts;
    draw(newHost);
}

void ScanStatus::message(const std::string& line) {
    erase();
    writeAll(line + "\n");
    draw(true);
}

void ScanStatus::beforeResult() {
    if (sharedTerminal_) erase();
}

void ScanStatus::resultWritten() {
    ++state_.results;
    // On a shared terminal the line was erased for the result and returns at once. Otherwise it is
    // still there, and a quick run of results is held to the redraw limit.
    draw(sharedTerminal_);
}

void ScanStatus::finish() {
    if (mode_ != Mode::Live) return;
    draw(true);
    writeAll("\n");
    // The line feed has moved past the final line, so a later erase must not act on it.
    drawn_ = false;
}
