/*
 * Wraps NTLMSSP tokens in DER for the logon and unwraps the server's answers. Tokens are built
 * from the inside out, each tlv() call enclosing finished bytes. Parsing goes the other way:
 * take() peels one element off a shrinking view, only() insists that an element fills its view,
 * and the first mismatch ends the parse with nothing. The views in a parsed reply point into the
 * caller's token, which must outlive them.
 */
#include "platform/posix/smb2/Spnego.h"

#include <algorithm>
#include <array>

namespace platform::smb2 {
namespace {

constexpr std::uint8_t kSpnegoOid[] = {0x2b, 0x06, 0x01, 0x05, 0x05, 0x02};
constexpr std::uint8_t kNtlmOid[] = {0x2b, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x02, 0x0a};
// Ends with the ten bytes of kNtlmOid, so the two must change together. spnegoInit() sends exactly
// what ntlmMechTypeList() hands out, which keeps a MIC over the list in step with the bytes sent.
constexpr std::uint8_t kMechTypeList[] = {0x30, 0x0c, 0x06, 0x0a, 0x2b, 0x06, 0x01, 0x04,
                                          0x01, 0x82, 0x37, 0x02, 0x02, 0x0a};
// Far more than any real list; a bound on the work a hostile hint can ask for.
constexpr int kMaxMechanisms = 32;

// --- writing ---

void appendLength(Bytes& out, std::size_t length) {
    if (length < 0x80) {
        out.push_back(static_cast<std::uint8_t>(length));
        return;
    }
    // Long form: the digits are gathered lowest first and written in reverse after a byte holding
    // their count. 300 (0x12c) gives the digits 2c, 01 and goes out as 82 01 2c.
    std::array<std::uint8_t, 4> digits{};
    int count = 0;
    for (std::size_t rest = length; rest != 0; rest >>= 8) digits[count++] = static_cast<std::uint8_t>(rest);
    out.push_back(static_cast<std::uint8_t>(0x80 | count));
    while (count > 0) out.push_back(digits[--count]);
}

Bytes tlv(std::uint8_t tag, ByteView value) {
    Bytes out{tag};
    appendLength(out, value.size());
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

// The parts may be views of temporaries, as in spnegoInit(): those live until the whole expression
// ends, and the bytes are copied before that.
Bytes concat(std::initializer_list<ByteView> parts) {
    Bytes out;
    for (const ByteView part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// --- reading ---

struct Tlv {
    std::uint8_t tag = 0;
    ByteView value;
};

// Takes one element off the front of `in`. Single-byte tags and definite lengths of up
// to four bytes only.
std::optional<Tlv> take(ByteView& in) {
    // Low tag bits that are all ones announce a tag of several bytes.
    if (in.size() < 2 || (in[0] & 0x1F) == 0x1F) return std::nullopt;
    Tlv element{in[0], {}};
    std::size_t length = in[1];
    std::size_t header = 2;
    if (length & 0x80) {
        const std::size_t count = length & 0x7F;
        // A count of zero is the indefinite form. The size is checked here, before the loop reads
        // the length bytes.
        if (count == 0 || count > 4 || in.size() < 2 + count) return std::nullopt;
        length = 0;
        // For 82 01 2c, length becomes 1 and then 1 << 8 | 0x2c = 300, with a header of 4 bytes.
        for (std::size_t i = 0; i < count; ++i) length = length << 8 | in[2 + i];
        header += count;
    }
    // The header is known to fit, so this subtraction cannot wrap, whereas header + length could
    // where size_t has 32 bits. `in` moves on only after this check, so a failed take() leaves it
    // as it was.
    if (in.size() - header < length) return std::nullopt;
    element.value = in.subspan(header, length);
    in = in.subspan(header + length);
    return element;
}

// The single element that `in` must consist of, with the tag `tag`.
std::optional<ByteView> only(ByteView in, std::uint8_t tag) {
    // `in` is this function's own copy, so the caller's view stays put; bytes left behind the
    // element make it fail.
    const std::optional<Tlv> element = take(in);
    if (!element || element->tag != tag || !in.empty()) return std::nullopt;
    return element->value;
}

bool equal(ByteView a, ByteView b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

} // namespace

ByteView ntlmMechTypeList() { return kMechTypeList; }

Bytes spnegoInit(ByteView ntlmToken) {
    const Bytes negTokenInit =
        tlv(0x30, concat({tlv(0xa0, kMechTypeList), tlv(0xa2, tlv(0x04, ntlmToken))}));
    return tlv(0x60, concat({tlv(0x06, kSpnegoOid), tlv(0xa0, negTokenInit)}));
}

Bytes spnegoResponse(ByteView ntlmToken, ByteView mechListMic) {
    Bytes fields = tlv(0xa2, tlv(0x04, ntlmToken));
    // The MIC has the higher field number, so it has to follow the token.
    if (!mechListMic.empty()) {
        const Bytes mic = tlv(0xa3, tlv(0x04, mechListMic));
        fields.insert(fields.end(), mic.begin(), mic.end());
    }
    return tlv(0xa1, tlv(0x30, fields));
}

std::optional<SpnegoReply> parseSpnegoReply(ByteView token) {
    const std::optional<ByteView> outer = only(token, 0xa1);
    if (!outer) return std::nullopt;
    std::optional<ByteView> sequence = only(*outer, 0x30);
    if (!sequence) return std::nullopt;
    SpnegoReply reply;
    // Fields must come in rising order without repeats: a0 then a2 passes, a second a2 fails
    // because 2 <= 2. Starting at -1 lets field 0 in. Each field may be absent and then keeps its
    // default in the reply.
    int lastField = -1;
    while (!sequence->empty()) {
        const std::optional<Tlv> field = take(*sequence);
        if (!field || field->tag < 0xa0 || field->tag > 0xa3 || field->tag - 0xa0 <= lastField) return std::nullopt;
        lastField = field->tag - 0xa0;
        switch (field->tag) {
        case 0xa0: {
            const std::optional<ByteView> state = only(field->value, 0x0a);
            if (!state || state->size() != 1) return std::nullopt;
            reply.state = (*state)[0];
            break;
        }
        case 0xa1: {
            const std::optional<ByteView> mech = only(field->value, 0x06);
            if (!mech) return std::nullopt;
            reply.ntlmMech = equal(*mech, kNtlmOid);
            break;
        }
        case 0xa2: {
            const std::optional<ByteView> value = only(field->value, 0x04);
            if (!value) return std::nullopt;
            reply.responseToken = *value;
            break;
        }
        default: {
            const std::optional<ByteView> value = only(field->value, 0x04);
            if (!value) return std::nullopt;
            reply.mechListMic = *value;
            break;
        }
        }
    }
    return reply;
}

std::optional<bool> hintOffersNtlm(ByteView hint) {
    if (hint.empty()) return true;
    std::optional<ByteView> framed = only(hint, 0x60);
    if (!framed) return std::nullopt;
    // This moves `framed` past the OID, so that only() below can demand that a single a0 element
    // makes up the rest.
    const std::optional<Tlv> oid = take(*framed);
    if (!oid || oid->tag != 0x06 || !equal(oid->value, kSpnegoOid)) return std::nullopt;
    const std::optional<ByteView> init = only(*framed, 0xa0);
    if (!init) return std::nullopt;
    std::optional<ByteView> sequence = only(*init, 0x30);
    if (!sequence) return std::nullopt;
    // Only the first field, the mechanism list, is looked at; what follows it in the sequence is
    // neither parsed nor checked.
    const std::optional<Tlv> first = take(*sequence);
    if (!first || first->tag != 0xa0) return std::nullopt;
    std::optional<ByteView> mechanisms = only(first->value, 0x30);
    if (!mechanisms) return std::nullopt;
    bool ntlm = false;
    for (int count = 0; !mechanisms->empty(); ++count) {
        const std::optional<Tlv> mech = take(*mechanisms);
        // 32 mechanisms pass; a 33rd is met with count at 32 and makes the hint malformed. The
        // loop goes on after a match, so a bad later entry still spoils the hint.
        if (!mech || mech->tag != 0x06 || count == kMaxMechanisms) return std::nullopt;
        ntlm = ntlm || equal(mech->value, kNtlmOid);
    }
    return ntlm;
}

} // namespace platform::smb2
