// SMB2 signing keys and signatures against the published SMB 3.0 and 3.1.1 examples, and
// AES-CMAC against its published vectors. (2.0.2 and 2.1 are checked against Samba's own
// signatures in the capture tests.)
#include "Hex.h"

#include "platform/posix/smb2/Negotiate.h"
#include "platform/posix/smb2/PreauthHash.h"
#include "platform/posix/smb2/Signing.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::smb2;

// Checks key derivation, the running preauthentication hash, message signatures and AES-CMAC
// against fixed hex vectors. A MessageSigner is built from a dialect, a 16-byte session key and a
// preauthentication hash; key() shows the key it will sign with, and sign() and verify() then work
// on a whole message, header included. The tests share no state, so a failure points to one stage:
// hash, key, signature or MAC.
TEST(Smb2Signing, DerivesThePublishedSmb30Key) {
    const Block16 sessionKey = hexArray<Block16>("7CD451825D0450D235424E44BA6E78CC");
    const Block16 expected = hexArray<Block16>("0B7E9C5CAC36C0F6EA9AB275298CEDCE");
    EXPECT_EQ(MessageSigner(dialect::k300, sessionKey, {}).key(), expected);
    EXPECT_EQ(MessageSigner(dialect::k302, sessionKey, {}).key(), expected);
    EXPECT_EQ(MessageSigner(dialect::k210, sessionKey, {}).key(), sessionKey) << "2.x signs with the session key";
}

TEST(Smb2Signing, DerivesThePublishedSmb311KeyFromThePreauthenticationHash) {
    const Bytes preauth = hex(
        "0DD13628CC3ED218EF9DF9772D436D0887AB9814BFAE63A80AA845F36909DB79"
        "28622DDDAD522D9751640A459762C5A9D6BB084CBB3CE6BDADEF5D5BCE3C6C01");
    EXPECT_EQ(MessageSigner(dialect::k311, hexArray<Block16>("270E1BA896585EEB7AF3472D3B4C75A7"), preauth).key(),
              hexArray<Block16>("73FE7A9A77BEF0BDE49C650D8CCB5F76"));
}

// Adding a message replaces the value with SHA-512 over the previous value followed by the
// message; 64 zero bytes stand before the first, so both order and exact bytes matter.
TEST(Smb2Signing, ChainsThePreauthenticationHashFromZeros) {
    PreauthHash hash;
    hash.add(hex("FE534D4240000100000000000000800000000000000000000100000000000000FFFE000000000000"
                 "00000000000000000000000000000000000000000000000024000500000000003F000000ECD86F32"
                 "6276024F9F7752B89BB33F3A70000000020000000202100200030203110300000100260000000000"
                 "010020000100FA49E6578F1F3A9F4CD3E9CC14A67AA884B3D05844E0E5A118225C15887F32FF0000"
                 "0200060000000000020002000100"));
    EXPECT_EQ(Bytes(hash.value().begin(), hash.value().end()),
              hex("DD94EFC5321BB618A2E208BA8920D2F422992526947A409B5037DE1E0FE8C7362B8C47122594CDE0"
                  "CE26AA9DFC8BCDBDE0621957672623351A7540F1E54A0426"));
}

TEST(Smb2Signing, ChecksThePublishedSignedSessionSetupReply) {
    const Bytes preauth = hex(
        "B23F3CBFD69487D9832B79B1594A367CDD950909B774C3A4C412B4FCEA9EDDDBA7DB256BA2EA30E9"
        "77F11F9B113247578E0E915C6D2A513B8F2FCA5707DC8770");
    const MessageSigner signer(dialect::k311, hexArray<Block16>("419FDDF34C1E001909D362AE7FB6AF79"), preauth);
    EXPECT_EQ(signer.key(), hexArray<Block16>("8765949DFEAEE105CE9118B45BE988F0"));
    const Bytes reply = hex(
        "FE534D4240000100000000000100800009000000000000000200000000000000FFFE000000000000"
        "25000000001000006B85A4519A0F3EEA35BA946DD3AFE6B80900000048001D00A11B3019A0030A01"
        "00A3120410010000003932A87523AB660100000000");
    EXPECT_TRUE(signer.verify(reply));
    // The offsets cover the 101-byte reply: 0 and 20 lie in the header before the signature, 48
    // and 63 are the signature's first and last bytes, 64 and 100 those of the body.
    for (const std::size_t at : {0, 20, 48, 63, 64, 100}) {
        Bytes spoiled = reply;
        spoiled.at(at) ^= 0x04;
        EXPECT_FALSE(signer.verify(spoiled)) << at;
    }
    // One byte short of the 64-byte header, so there is no complete signature field to check.
    EXPECT_FALSE(signer.verify(ByteView(reply).first(63)));
    // Signing the reply afresh writes the same signature.
    Bytes resigned = reply;
    // The signature is computed with its own field, bytes 48 to 63, as zeros. Clearing it here
    // also means the match below must come from sign(), not from the copied bytes.
    std::fill_n(resigned.begin() + 48, 16, 0);
    signer.sign(resigned);
    EXPECT_EQ(resigned, reply);
}

TEST(Smb2Signing, ComputesThePublishedAesCmacOverPartsAsOverTheWhole) {
    const Block16 key = hexArray<Block16>("2b7e151628aed2a6abf7158809cf4f3c");
    const Bytes message = hex("6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51 30c81c46a35ce411");
    EXPECT_EQ(aes128Cmac(key, {}), hexArray<Block16>("bb1d6929e95937287fa37d129b756746"));
    EXPECT_EQ(aes128Cmac(key, {ByteView(message).first(16)}), hexArray<Block16>("070a16b46b4d4144f79bdd9dd04a287c"));
    const Block16 forty = hexArray<Block16>("dfa66747de9ae63030ca32611497c827");
    EXPECT_EQ(aes128Cmac(key, {message}), forty);
    // The cuts at 5 and 35 fall inside 16-byte blocks, so leftover bytes must carry over from part
    // to part. The 40 bytes end in a half block, which takes the padded path.
    EXPECT_EQ(aes128Cmac(key, {ByteView(message).first(5), ByteView(message).subspan(5, 30), ByteView(message).subspan(35)}),
              forty);
}

} // namespace
