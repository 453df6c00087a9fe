#pragma once
// Whether anything accepts TCP connections on a host, found out within a bounded time.
// libsmbclient's own connect waits out the system's timeouts (6 to 20 s for an address
// with nothing behind it); asking first keeps a dead host down to the probe's budget.
#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace platform {

// Tries `ports` in order with non-blocking connects and answers true at the first
// that is accepted. A refused port moves on to the next; a port that gets no answer
// before the budget runs out ends the probe: the whole probe takes at most `budget`.
bool acceptsConnections(in_addr address, const std::vector<std::uint16_t>& ports, std::chrono::milliseconds budget);

} // namespace platform
