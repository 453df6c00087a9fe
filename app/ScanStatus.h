#pragma once
// What varnolet-scan writes on standard error while it runs. On a terminal (Live) one
// status line is drawn again in place: host i of N with the window's status texts,
// the results so far and the time since the start. Elsewhere (Plain) the window's
// status texts are written as lines, as they change; Quiet writes none. Messages (the
// program's message boxes, the report) are lines in every mode. The status texts hold
// names from the network: they are shown escaped as `ls` shows names (ShellEscape.h)
// in every mode, so that none acts on a terminal or breaks a line in two.
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

struct LiveState {
    std::string status;       // the first status line (what the scan does)
    std::string detail;       // the second (the share being searched)
    std::size_t host = 0;     // host i of `hosts`; 0 while the network is walked
    std::size_t hosts = 0;    // the servers the walk met so far
    std::size_t results = 0;
    std::chrono::seconds elapsed{0};
};

// The live line for `state`, cut to `width` characters:
//   [2/3] Probing PC2 \\PC2\DOCS | 15 results | 0:04
// Texts from the network are shown escaped as `ls` shows names on a terminal.
std::string liveLine(const LiveState& state, std::size_t width);

class ScanStatus {
public:
    enum class Mode { Live, Plain, Quiet };
    // Live when `quiet` is not asked for and standard error is a terminal.
    static Mode modeFor(bool quiet);

    explicit ScanStatus(Mode mode);
    ScanStatus(const ScanStatus&) = delete;
    ScanStatus& operator=(const ScanStatus&) = delete;

    // A status line of the window now shows `status` and `detail`; `changed` is the one
    // that changed, written as a line in Plain mode when it is not empty.
    void texts(const std::string& status, const std::string& detail, const std::string& changed);
    void progress(std::size_t host, std::size_t hosts);
    // Writes a line of its own (the live line gives way and comes back after it).
    void message(const std::string& line);
    // Around each result written to standard output: the live line gives way to it when
    // both streams are the same terminal, and counts it.
    void beforeResult();
    void resultWritten();
    // The scan has ended: the live line is drawn one last time and kept.
    void finish();

private:
    void draw(bool now);
    void erase();

    Mode mode_;
    bool sharedTerminal_;
    LiveState state_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point drawnAt_;
    bool drawn_ = false;
};
