#pragma once
// The little of HTTP/1.1 that the metadata Get needs: the transport address a device
// gives, the POST request, and the reading of the answer.
#include "platform/HostLookup.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct HttpTarget {
    Ipv4Address address{};
    std::uint16_t port = 80;
    std::string path; // begins with '/'
    bool operator==(const HttpTarget&) const = default;
};

// `http://A.B.C.D[:PORT]/PATH`. Only IPv4 literals; the path may hold only the
// characters a URL path allows, so nothing in it can change the request's lines.
std::optional<HttpTarget> parseHttpUrl(std::string_view url);

// A POST of `body` (a SOAP envelope) that asks the server to close afterwards.
std::string httpSoapPost(const HttpTarget& target, std::string_view body);

// Largest answer read: headers and body together.
inline constexpr std::size_t HTTP_MAX_RESPONSE = std::size_t{64} * 1024;

enum class HttpProgress { Incomplete, Complete, Invalid };

struct HttpResponse {
    HttpProgress progress = HttpProgress::Incomplete;
    int status = 0;
    std::string body;
};

// Reads what has arrived so far. Complete once the Content-Length's bytes are there,
// or, without a length, once the server has closed (`closed`). Invalid for a broken
// status line or header, a chunked body, a length past HTTP_MAX_RESPONSE, or more
// bytes than that.
HttpResponse readHttpResponse(std::string_view received, bool closed);

} // namespace platform
