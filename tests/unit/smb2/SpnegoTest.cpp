// The SPNEGO wrapping: our tokens read back, the server's replies and hints parsed, and
// malformed DER refused.
#include "Captures.h"
#include "Hex.h"

#include "platform/posix/smb2/Negotiate.h"
#include "platform/posix/smb2/Spnego.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace platform::smb2;

TEST(Spnego, ParsesTheServersLastTokenWithItsMechListMic) {
    const Bytes token = hex("A11B3019A0030A0100A3120410010000003932A87523AB660100000000");
    const std::optional<SpnegoReply> reply = parseSpnegoReply(token);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->state, negState::kAcceptCompleted);
    EXPECT_TRUE(reply->ntlmMech);
    EXPECT_TRUE(reply->responseToken.empty());
    EXPECT_TRUE(std::ranges::equal(reply->mechListMic, hex("010000003932A87523AB660100000000")));
    for (std::size_t cut = 0; cut < token.size(); ++cut) EXPECT_FALSE(parseSpnegoReply(ByteView(token).first(cut))) << cut;
}

TEST(Spnego, ReadsBackOurResponseTokenShortAndLong) {
    for (const std::size_t size : {5u, 127u, 128u, 300u, 70000u}) {
        Bytes ntlm(size);
        for (std::size_t i = 0; i < size; ++i) ntlm[i] = static_cast<std::uint8_t>(i * 7);
        const Bytes mic = hex("01000000 1122334455667788 00000000");
        const Bytes token = spnegoResponse(ntlm, mic);
        const std::optional<SpnegoReply> reply = parseSpnegoReply(token);
        ASSERT_TRUE(reply) << size;
        EXPECT_TRUE(std::ranges::equal(reply->responseToken, ntlm));
        EXPECT_TRUE(std::ranges::equal(reply->mechListMic, mic));
        EXPECT_FALSE(reply->state);
    }
}

TEST(Spnego, RefusesMalformedReplies) {
    const Bytes malformed[] = {
        {},
        hex("A0 05 3003A00100"),                    // a NegTokenInit, not a reply
        hex("A1 80 3003A0010A 0000"),                // indefinite length
        hex("A1 06 3003A0010A"),                     // longer than what follows
        hex("A1 05 3003A0030A"),                     // the field runs out of its sequence
        hex("A1 07 3005A0030A0101 00"),              // bytes after the token
        hex("A1 07 3105A0030A0101"),                 // a set, not a sequence
        hex("A1 0C 300AA2030401FFA0030A0101"),       // fields out of order
        hex("A1 0C 300AA0030A0101A0030A0101"),       // a field twice
        hex("A1 07 3005A4030401FF"),                 // an unknown field
        hex("A1 07 3005A0030201 01"),                // the state as an INTEGER
        hex("A1 08 3006A0040A020101"),               // a two-byte state
        hex("A1 07 3005A2030C01FF"),                 // the token as a UTF8String
        hex("BF 01 07 3005A0030A0101"),              // a high tag number
        hex("A1 85 0000000007 3005A0030A0101"),      // a five-byte length
        hex("A1 0F 300DA10B06092A864886F712010202"), // Kerberos as the chosen mechanism: parses, not NTLM
    };
    for (std::size_t i = 0; i + 1 < std::size(malformed); ++i)
        EXPECT_FALSE(parseSpnegoReply(malformed[i])) << i;
    const std::optional<SpnegoReply> kerberos = parseSpnegoReply(malformed[std::size(malformed) - 1]);
    ASSERT_TRUE(kerberos);
    EXPECT_FALSE(kerberos->ntlmMech);
}

TEST(Spnego, ReadsWhetherTheServersHintOffersNtlm) {
    // Samba's hint, as the lab's PC1 sent it in its NEGOTIATE reply.
    const CapturedSession session = loadCapture("pc1-anonymous");
    const std::optional<NegotiateReply> negotiated = parseNegotiateReply(session.frames.at(1).bytes);
    ASSERT_TRUE(negotiated);
    EXPECT_EQ(hintOffersNtlm(negotiated->securityBlob), true);
    EXPECT_EQ(hintOffersNtlm({}), true) << "no hint: try NTLM";
    EXPECT_EQ(hintOffersNtlm(spnegoInit(hex("4e544c4d53535000"))), true) << "a NegTokenInit of ours";
    EXPECT_EQ(hintOffersNtlm(hex("6019 0606 2B0601050502 A00F 300D A00B 3009 06072A864886F71201")), false)
        << "Kerberos only";
    EXPECT_EQ(hintOffersNtlm(hex("6019 0606 2B0601050503 A00F 300D A00B 3009 06072A864886F71201")), std::nullopt)
        << "not SPNEGO";
    EXPECT_EQ(hintOffersNtlm(hex("6019 0606 2B0601050502 A00F 300D A00B 3009 04072A864886F71201")), std::nullopt)
        << "a mechanism that is not an OID";
    const Bytes hint(negotiated->securityBlob.begin(), negotiated->securityBlob.end());
    for (std::size_t cut = 1; cut < hint.size(); ++cut) EXPECT_NE(hintOffersNtlm(ByteView(hint).first(cut)), true) << cut;
}

} // namespace
