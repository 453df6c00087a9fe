// NTLMv2 against the published NTLM test vectors (user "User", domain "Domain", password
// "Password", server challenge 0123456789abcdef, client challenge aa..aa, time 0,
// random session key 55..55), and the NTLMSSP messages, parsed as hostile.
#include "Hex.h"

#include "platform/posix/smb2/NtlmCrypto.h"
#include "platform/posix/smb2/NtlmMessages.h"
#include "platform/posix/smb2/Utf16.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

namespace {

using namespace platform::smb2;

constexpr Challenge8 kServerChallenge = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
constexpr Challenge8 kClientChallenge = {0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa};
constexpr Block16 kRandomSessionKey = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55,
                                       0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
// NetBIOS domain "Domain", NetBIOS computer "Server", end of list.
Bytes targetInfo() { return hex("02000c0044006f006d00610069006e00 01000c005300650072007600650072000000 0000"); }
// The CHALLENGE message of the published NTLMv2 example.
Bytes challengeMessage() {
    return hex("4e544c4d53535000020000000c000c003800000033828ae20123456789abcdef"
               "00000000000000002400240044000000060070170000000f5300650072007600"
               "6500720002000c0044006f006d00610069006e0001000c005300650072007600"
               "6500720000000000");
}

Bytes join(std::initializer_list<ByteView> parts) {
    Bytes out;
    for (const ByteView part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Block16 responseKey() { return ntowfv2(utf16le(u"Password"), utf16le(u"User"), utf16le(u"Domain")); }

TEST(Ntlm, ComputesThePublishedNtlmV2Values) {
    EXPECT_EQ(responseKey(), hexArray<Block16>("0c868a403bfd7a93a3001ef22ef02e3f"));
    EXPECT_EQ(lmv2Response(responseKey(), kServerChallenge, kClientChallenge),
              hex("86c35097ac9cec102554764a57cccc19 aaaaaaaaaaaaaaaa"));
    const Bytes info = targetInfo();
    const NtlmV2Response response = ntlmv2Response(responseKey(), kServerChallenge, kClientChallenge, 0, info);
    // The proof covers this block, so it is rebuilt by hand: version bytes, time 0, client
    // challenge and 4 zeros, then the target info and 4 more zeros. With the 16-byte proof in
    // front the response is 16 + 28 + 36 + 4 = 84 bytes.
    const Bytes temp = hex("0101000000000000 0000000000000000 aaaaaaaaaaaaaaaa 00000000");
    Bytes expected = hex("68cd0ab851e51c96aabc927bebef6a1c");
    expected.insert(expected.end(), temp.begin(), temp.end());
    expected.insert(expected.end(), info.begin(), info.end());
    expected.insert(expected.end(), 4, 0);
    EXPECT_EQ(response.ntResponse, expected);
    EXPECT_EQ(response.sessionBaseKey, hexArray<Block16>("8de40ccadbc14a82f15cb0ad0de95ca3"));
    EXPECT_EQ(rc4Encrypted(response.sessionBaseKey, kRandomSessionKey),
              hexArray<Block16>("c5dad2544fc9799094ce1ce90bc9d03e"));
}

TEST(Ntlm, UpperCasesTheUserNameOnly) {
    EXPECT_EQ(ntowfv2(utf16le(u"Password"), utf16le(u"USER"), utf16le(u"Domain")), responseKey());
    // The domain goes into the key as typed, so another case must give another key.
    EXPECT_NE(ntowfv2(utf16le(u"Password"), utf16le(u"User"), utf16le(u"DOMAIN")), responseKey());
    const Bytes password = utf16le(u"p");
    // With an empty domain the user name is the one difference. Some letters here break a fixed
    // step of 0x20: ё is U+0451 but Ё is U+0401, and ÿ is U+00FF but Ÿ is U+0178, outside Latin-1.
    EXPECT_EQ(ntowfv2(password, utf16le(u"иван ёж"), {}), ntowfv2(password, utf16le(u"ИВАН ЁЖ"), {}));
    EXPECT_EQ(ntowfv2(password, utf16le(u"élan ÿ"), {}), ntowfv2(password, utf16le(u"ÉLAN Ÿ"), {}));
    EXPECT_EQ(ntowfv2(password, utf16le(u"αβγ"), {}), ntowfv2(password, utf16le(u"ΑΒΓ"), {}));
    // ÷ (U+00F7) and × (U+00D7) lie 0x20 apart among the Latin-1 letters, so folding that whole
    // range by subtraction would make two users one.
    EXPECT_NE(ntowfv2(password, utf16le(u"÷"), {}), ntowfv2(password, utf16le(u"×"), {})) << "signs are not letters";
}

TEST(Ntlm, DerivesThePublishedSigningAndSealingKeysAndChecksum) {
    // The checksum of "Plaintext" (UTF-16LE) with sequence number 0, before sealing.
    const Bytes plaintext = utf16le(u"Plaintext");
    NtlmSigner signer(kRandomSessionKey, NtlmSigner::Direction::ClientToServer, false);
    EXPECT_EQ(signer.signingKey(), hexArray<Block16>("4788dc861b4782f35d43fd98fe1a2d39"));
    EXPECT_EQ(signer.sealingKey(), hexArray<Block16>("59f600973cc4960a25480a7c196e4c58"));
    // A signature is 16 bytes: 4 of version, 8 of checksum, 4 of sequence number. The checksum
    // stands unsealed here, so the same 8 bytes can be fed to RC4 below.
    EXPECT_EQ(signer.sign(plaintext), hex("01000000 7035 2851 f256 4309 00000000"));
    EXPECT_EQ(signer.sign(plaintext).back(), 0) << "the second signature counts on";
    // Sealing that message and then its checksum with one RC4 stream gives the published
    // bytes: the seal key stream goes on from one use to the next.
    Bytes sealed = plaintext;
    // The 9 units of text take 18 bytes, so the checksum is encrypted from byte 18 of the key
    // stream on; a cipher restarted for it would give other bytes.
    const Bytes checksum = hex("7035 2851 f256 4309");
    sealed.insert(sealed.end(), checksum.begin(), checksum.end());
    Rc4(signer.sealingKey()).apply(sealed);
    EXPECT_EQ(sealed, hex("54e50165bf1936dc996020c1811b0f06fb5f 7fb38ec5c55d4976"));
    NtlmSigner server(kRandomSessionKey, NtlmSigner::Direction::ServerToClient, true);
    EXPECT_NE(server.signingKey(), signer.signingKey());
}

TEST(Ntlm, ParsesThePublishedChallengeAndRefusesEveryCutOfIt) {
    const Bytes message = challengeMessage();
    const std::optional<NtlmChallenge> challenge = parseNtlmChallenge(message);
    ASSERT_TRUE(challenge);
    EXPECT_EQ(challenge->flags, 0xe28a8233u);
    EXPECT_EQ(challenge->serverChallenge, kServerChallenge);
    EXPECT_TRUE(std::ranges::equal(challenge->targetInfo, targetInfo()));
    EXPECT_FALSE(challenge->timestamp);
    // The target info is the last field and ends at byte 104, the message's end, so every shorter
    // prefix loses at least part of it.
    for (std::size_t cut = 0; cut < message.size(); ++cut)
        EXPECT_FALSE(parseNtlmChallenge(ByteView(message).first(cut))) << cut;
}

TEST(Ntlm, RefusesMalformedChallenges) {
    // Overwrites bytes in place and keeps the length at 104, so a case breaks one field without
    // moving the others. The patch must fit inside the message.
    const auto changed = [](std::size_t at, Bytes with) {
        Bytes message = challengeMessage();
        std::copy(with.begin(), with.end(), message.begin() + static_cast<std::ptrdiff_t>(at));
        return message;
    };
    // Offset 8 is the type, 40 the target info's length, 44 its offset, 68 its first pair, 100 its
    // end pair. Offset 0x50 gives 80 + 36 = 116, past 104; length 4 keeps a pair header that
    // promises 12 bytes and none of them.
    const Bytes malformed[] = {
        changed(0, hex("4e544c4d53535001")),        // signature
        changed(8, hex("01000000")),                // a NEGOTIATE message
        changed(44, hex("50000000")),               // target info running past the end
        changed(100, hex("0300")),                  // no end of list
        changed(68, hex("0700")),                   // a 12-byte timestamp
        changed(40, hex("0400")),                   // target info cut inside a pair
    };
    for (const Bytes& message : malformed) EXPECT_FALSE(parseNtlmChallenge(message)) << ::testing::PrintToString(message);
    // No target name, and a 16-byte target info at 56 (0x38): id 7 with 8 bytes holding 1 in
    // little-endian order, then the end pair.
    Bytes timestamped = hex(
        "4e544c4d53535000020000000000000038000000158288e2 0123456789abcdef 0000000000000000 10001000 38000000 0000000000000000"
        "0700 0800 0100000000000000 0000 0000");
    const std::optional<NtlmChallenge> challenge = parseNtlmChallenge(timestamped);
    ASSERT_TRUE(challenge);
    EXPECT_EQ(challenge->timestamp, 1u);
}

TEST(Ntlm, AnswersTheTargetInformationWithTheMicFlagAndTheServiceMeant) {
    const Bytes info = targetInfo();
    // Drops the 4-byte end pair so that more pairs can follow before a new end.
    const Bytes serverPairs(info.begin(), info.end() - 4);
    const Bytes spn = utf16le(u"cifs/198.18.0.14");
    // Id 9 with 0x20 = 32 bytes, the 16 characters of the name in UTF-16. The length is written by
    // hand, so a name of another size needs another header.
    const Bytes spnPair = join({hex("0900 2000"), spn});
    const Bytes end = hex("0000 0000");
    // The order of the pairs is compared too: the server's, then id 9, then id 6, then the end.
    // The MIC flag is the bit of value 2 in pair 6, merged into the server's value: 1 | 2 = 3.
    const struct {
        const char* what;
        Bytes server;
        ByteView name;
        bool withMic;
        Bytes expected;
    } cases[] = {
        {"the server's pairs, the name, then the MIC flag", info, spn, true,
         join({serverPairs, spnPair, hex("0600 0400 02000000"), end})},
        {"no MIC, no name: the server's pairs as they came", info, {}, false, info},
        {"no MIC: no flag added", info, spn, false, join({serverPairs, spnPair, end})},
        {"flags the server sent keep their other bits", hex("0600 0400 01000000 0000 0000"), {}, true,
         hex("0600 0400 03000000 0000 0000")},
        {"no target information from the server", {}, spn, true, join({spnPair, hex("0600 0400 02000000"), end})},
        {"nothing at all: the end of the list alone", {}, {}, false, end},
        {"a target name the server sent is ours to give, once", join({hex("0900 0400 4100 4200"), end}), spn, false,
         join({spnPair, end})},
    };
    for (const auto& c : cases) EXPECT_EQ(clientTargetInfo(c.server, c.name, c.withMic), c.expected) << c.what;
}

TEST(Ntlm, LaysOutTheAuthenticateMessage) {
    NtlmAuthenticate fields;
    fields.flags = 0x11223344;
    const Bytes lm = hex("aa"), nt = hex("bbbb"), domain = utf16le(u"D"), user = utf16le(u"U"), key = hex("cc");
    fields.lmResponse = lm;
    fields.ntResponse = nt;
    fields.domain = domain;
    fields.user = user;
    fields.encryptedSessionKey = key;
    const Bytes message = ntlmAuthenticate(fields);
    // The fixed part is 88 bytes (0x58), so the payload starts there and each offset adds the
    // length before it: 0x58 + 1 = 0x59, + 2 = 0x5b, + 2 = 0x5d, + 2 = 0x5f. The fifth field is
    // empty and shares 0x5f with the key. The 16 MIC bytes are zero.
    EXPECT_EQ(message, hex("4e544c4d53535000 03000000"
                           "0100 0100 58000000 0200 0200 59000000 0200 0200 5b000000 0200 0200 5d000000"
                           "0000 0000 5f000000 0100 0100 5f000000 44332211"
                           "0000000000000000 00000000000000000000000000000000"
                           "aa bbbb 4400 5500 cc"));
    EXPECT_EQ(ntlmNegotiate(0x01020304), hex("4e544c4d53535000 01000000 04030201 0000000000000000 0000000000000000"));
}

} // namespace
