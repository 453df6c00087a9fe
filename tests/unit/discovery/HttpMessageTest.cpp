/*
 * Checks the small HTTP client side: taking a URL apart, writing a SOAP POST and reading the
 * answer. The target from parseHttpUrl is what httpSoapPost writes its request for.
 * readHttpResponse is given everything received so far and whether the connection has closed, and
 * says if the answer is complete, needs more bytes or can't be used.
 */
#include "platform/discovery/HttpMessage.h"

#include "tests/unit/discovery/Recorded.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Without a port the target gets 80, and without a path "/". Ports 0 and 65536 lie just outside
// the valid range. Spaces and line breaks are refused because httpSoapPost copies the path into
// the request line, where they would end it early or begin another header.
TEST(HttpMessage, ParsesOnlyPlainIpv4Urls) {
    const struct {
        std::string url;
        std::optional<HttpTarget> target;
    } cases[] = {
        {"http://198.19.7.21:5357/6f1a2b3c-0001", HttpTarget{{198, 19, 7, 21}, 5357, "/6f1a2b3c-0001"}},
        {"HTTP://10.0.0.1", HttpTarget{{10, 0, 0, 1}, 80, "/"}},
        {"http://10.0.0.1:80/a/b?c=d", std::nullopt}, // '?' starts a query, no part of a path
        {"https://10.0.0.1/", std::nullopt},
        {"http://[fe80::1]:5357/x", std::nullopt},
        {"http://host.example:5357/x", std::nullopt},
        {"http://10.0.0.256/", std::nullopt},
        {"http://10.0.0/", std::nullopt},
        {"http://10.0.0.1:0/", std::nullopt},
        {"http://10.0.0.1:65536/", std::nullopt},
        {"http://10.0.0.1:5357x/", std::nullopt},
        {"http://10.0.0.1/a b", std::nullopt},
        {"http://10.0.0.1/a\r\nX-Injected: 1", std::nullopt},
        {"http://", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseHttpUrl(c.url), c.target) << c.url;
}

TEST(HttpMessage, PostsTheEnvelopeToThePath) {
    const std::string request = httpSoapPost(HttpTarget{{198, 19, 7, 21}, 5357, "/u"}, "<x/>");
    // The length counts the 4 bytes of the envelope. "Connection: close" asks the server to close
    // after its answer, which is the only end mark for an answer without a length.
    EXPECT_EQ(request, "POST /u HTTP/1.1\r\nHost: 198.19.7.21:5357\r\n"
                       "Content-Type: application/soap+xml; charset=utf-8\r\nContent-Length: 4\r\n"
                       "Connection: close\r\n\r\n<x/>");
}

// The same bytes can mean different things depending on `closed`: a body one byte short of its
// length is incomplete while more may come, and invalid once nothing can. Without a length it is
// the other way round, and closing completes the answer. A length that is negative, too large or
// contradicted by a second one is refused at once, even on an open connection.
TEST(HttpMessage, ReadsAnswersAsTheyArrive) {
    const std::string withLength = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nServer: x\r\n\r\nhello";
    const struct {
        const char* what;
        std::string received;
        bool closed;
        HttpProgress progress;
        int status;
        std::string body;
    } cases[] = {
        {"whole, with length", withLength, false, HttpProgress::Complete, 200, "hello"},
        {"bytes past the length are not the body", withLength + "junk", false, HttpProgress::Complete, 200, "hello"},
        {"body short of the length", withLength.substr(0, withLength.size() - 1), false, HttpProgress::Incomplete, 0, ""},
        {"body short of the length, closed", withLength.substr(0, withLength.size() - 1), true, HttpProgress::Invalid, 0, ""},
        {"no length: until closed", "HTTP/1.0 200 OK\r\n\r\nabc", false, HttpProgress::Incomplete, 0, ""},
        {"no length, closed", "HTTP/1.0 404 Not Found\r\n\r\nabc", true, HttpProgress::Complete, 404, "abc"},
        {"headers not finished", "HTTP/1.1 200 OK\r\nContent-Le", false, HttpProgress::Incomplete, 0, ""},
        {"headers not finished, closed", "HTTP/1.1 200 OK\r\n", true, HttpProgress::Invalid, 0, ""},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", true, HttpProgress::Invalid, 0, ""},
        {"length past the limit", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n", false, HttpProgress::Invalid, 0, ""},
        {"two lengths that differ", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", false, HttpProgress::Invalid, 0, ""},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false, HttpProgress::Invalid, 0, ""},
        {"broken status line", "HTTP/1.1 2x0 OK\r\n\r\n", true, HttpProgress::Invalid, 0, ""},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", true, HttpProgress::Invalid, 0, ""},
        {"header without colon", "HTTP/1.1 200 OK\r\nbroken\r\n\r\n", true, HttpProgress::Invalid, 0, ""},
        {"more than the limit", "HTTP/1.1 200 OK\r\n\r\n" + std::string(HTTP_MAX_RESPONSE, 'x'), true, HttpProgress::Invalid, 0, ""},
    };
    for (const auto& c : cases) {
        const HttpResponse response = readHttpResponse(c.received, c.closed);
        EXPECT_EQ(response.progress, c.progress) << c.what;
        // Status and body count only for a complete answer; the 0 and "" in the other rows are not
        // compared.
        if (c.progress == HttpProgress::Complete) {
            EXPECT_EQ(response.status, c.status) << c.what;
            EXPECT_EQ(response.body, c.body) << c.what;
        }
    }
}

TEST(HttpMessage, RecordedAnswerAndItsTruncations) {
    const std::string answer = recorded("wsd1-get-response.http");
    const HttpResponse whole = readHttpResponse(answer, true);
    ASSERT_EQ(whole.progress, HttpProgress::Complete);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, recordedBody("wsd1-get-response.http"));
    // On an open connection each shorter piece must ask for more: calling it complete would lose
    // part of the body, and calling it invalid would drop a good answer that is merely slow.
    for (std::size_t size = 0; size < answer.size(); ++size) {
        EXPECT_EQ(readHttpResponse(answer.substr(0, size), false).progress, HttpProgress::Incomplete) << size;
        // No result is fixed here, because after a close the outcome depends on where the cut
        // falls.
        readHttpResponse(answer.substr(0, size), true); // whatever it says, it must not break
    }
}

} // namespace
