/*
 * Parses an http URL with a literal IPv4 host, builds the SOAP POST for it, and reads the answer
 * out of the bytes gathered so far. readHttpResponse keeps no state between calls: it starts again
 * from the first byte, so the caller passes the whole buffer each time and says whether the
 * connection has closed. The progress it returns tells whether to wait for more, use the body or
 * give up.
 */
#include "platform/discovery/HttpMessage.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace platform {
namespace {

bool pathCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // `?` and `#` are not in the set, so a URL with a query or a fragment is refused.
    return std::string_view("-._~/%!$&'()*+,;=:@").find(c) != std::string_view::npos;
}

std::optional<Ipv4Address> parseIpv4(std::string_view text) {
    Ipv4Address out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i > 0) {
            if (text.empty() || text.front() != '.') return std::nullopt;
            text.remove_prefix(1);
        }
        unsigned value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        const auto digits = static_cast<std::size_t>(end - text.data());
        // The digit count refuses `0001`, whose value alone would pass. A leading zero does not
        // mean octal: `010` is read as 10.
        if (error != std::errc() || digits == 0 || digits > 3 || value > 255) return std::nullopt;
        out[i] = static_cast<std::uint8_t>(value);
        text.remove_prefix(digits);
    }
    if (!text.empty()) return std::nullopt;
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<HttpTarget> parseHttpUrl(std::string_view url) {
    constexpr std::string_view scheme = "http://";
    if (url.size() < scheme.size() || !equalsIgnoringCase(url.substr(0, scheme.size()), scheme)) return std::nullopt;
    url.remove_prefix(scheme.size());
    const std::size_t slash = url.find('/');
    // Without a slash, find returns npos and substr(0, npos) takes all that is left. The colon
    // below relies on the same rule.
    const std::string_view authority = url.substr(0, slash);
    HttpTarget target;
    target.path = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
    if (!std::all_of(target.path.begin(), target.path.end(), pathCharacter)) return std::nullopt;
    const std::size_t colon = authority.find(':');
    const std::optional<Ipv4Address> address = parseIpv4(authority.substr(0, colon));
    if (!address) return std::nullopt;
    target.address = *address;
    if (colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        unsigned value = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        // The number must reach the end of the text, so `80x` is refused, and so is a colon with
        // nothing after it.
        if (error != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535) return std::nullopt;
        target.port = static_cast<std::uint16_t>(value);
    }
    return target;
}

std::string httpSoapPost(const HttpTarget& target, std::string_view body) {
    // The longest text is four three-digit numbers, three dots, a colon and a five-digit port: 21
    // characters and the terminator.
    char host[32];
    std::snprintf(host, sizeof host, "%d.%d.%d.%d:%d", target.address[0], target.address[1], target.address[2],
                  target.address[3], target.port);
    std::string out = "POST " + target.path + " HTTP/1.1\r\nHost: " + host +
                      "\r\nContent-Type: application/soap+xml; charset=utf-8\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    out += body;
    return out;
}

HttpResponse readHttpResponse(std::string_view received, bool closed) {
    HttpResponse response;
    if (received.size() > HTTP_MAX_RESPONSE) {
        response.progress = HttpProgress::Invalid;
        return response;
    }
    const std::size_t headerEnd = received.find("\r\n\r\n");
    if (headerEnd == std::string_view::npos) {
        // After a close the missing end of the headers can no longer arrive, so waiting would be
        // pointless.
        response.progress = closed ? HttpProgress::Invalid : HttpProgress::Incomplete;
        return response;
    }
    // Set ahead of the parsing, so that an early return below means Invalid unless it sets another
    // progress first. The status may already be filled in by then.
    response.progress = HttpProgress::Invalid;
    // The + 2 keeps the line break of the last header line. Each line in `head` then ends with
    // one, so the searches for it below cannot come back with npos.
    std::string_view head = received.substr(0, headerEnd + 2);
    const std::size_t lineEnd = head.find("\r\n");
    const std::string_view statusLine = head.substr(0, lineEnd);
    head.remove_prefix(lineEnd + 2);
    // HTTP/1.x NNN reason
    if (statusLine.size() < 12 || !statusLine.starts_with("HTTP/1.") || statusLine[8] != ' ') return response;
    // In `HTTP/1.1 200 OK` the code stands at offsets 9 to 11. from_chars accepts a minus sign for
    // an int, so the test against 100 refuses `-12` as well as `099`.
    const auto [statusEnd, statusError] = std::from_chars(statusLine.data() + 9, statusLine.data() + 12, response.status);
    if (statusError != std::errc() || statusEnd != statusLine.data() + 12 || response.status < 100) return response;

    std::optional<std::size_t> length;
    while (!head.empty()) {
        const std::size_t end = head.find("\r\n");
        const std::string_view line = head.substr(0, end);
        head.remove_prefix(end + 2);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) return response;
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trimmed(line.substr(colon + 1));
        // A chunked body has chunk sizes mixed into its bytes, which the code below would take for
        // content.
        if (equalsIgnoringCase(name, "Transfer-Encoding") && !equalsIgnoringCase(value, "identity")) return response;
        if (equalsIgnoringCase(name, "Content-Length")) {
            std::size_t parsed = 0;
            const auto [end2, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
            // from_chars reports a number too large for std::size_t as an error, so an overflowing
            // length is refused and does not wrap round.
            if (error != std::errc() || end2 != value.data() + value.size() || parsed > HTTP_MAX_RESPONSE) return response;
            // A repeated header with the same length is accepted. Two different lengths would
            // leave the end of the body in doubt.
            if (length && *length != parsed) return response;
            length = parsed;
        }
    }
    const std::string_view body = received.substr(headerEnd + 4);
    if (length) {
        if (body.size() < *length) {
            // A close before the promised length means a truncated body, which is not passed on.
            response.progress = closed ? HttpProgress::Invalid : HttpProgress::Incomplete;
            return response;
        }
        // Bytes that arrive after the stated length are dropped.
        response.body = body.substr(0, *length);
    } else {
        // With no length, only the close marks the end of the body.
        if (!closed) {
            response.progress = HttpProgress::Incomplete;
            return response;
        }
        response.body = body;
    }
    response.progress = HttpProgress::Complete;
    return response;
}

} // namespace platform
