#include "platform/WildcardMatch.h"

#include "platform/NameCharacter.h"

#include <array>
#include <cstdint>

namespace platform {
namespace {

// The longest name a file system keeps, in characters; a longer mask can match none.
constexpr std::size_t kMaxMask = 255;

enum class Kind : std::uint8_t { Literal, Star, DosStar, DosQm, DosDot };

struct Token {
    Kind kind;
    char32_t upper; // a literal's capital
};

// The mask as the file system sees it (its characters and a final DOS_DOT); `size` 0
// when nothing can match it. Only the first `size` tokens are set: this runs for every
// entry of every folder.
struct Expression {
    std::array<Token, kMaxMask + 1> tokens;
    std::size_t size = 0;
};

Kind kindOf(char32_t c, char32_t next) {
    switch (c) {
    case U'?':
    case U'>':
        return Kind::DosQm;
    case U'*':
        return next == U'.' ? Kind::DosStar : Kind::Star;
    case U'.':
        return next == U'?' || next == U'*' ? Kind::DosDot : Kind::Literal;
    case U'<':
        return Kind::DosStar;
    case U'"':
        return Kind::DosDot;
    default:
        return Kind::Literal;
    }
}

// Sets `out` to the expression of `mask`, of size 0 when nothing can match it.
void translate(std::string_view mask, Expression& out) {
    out.size = 0;
    if (mask.find_first_of("\\/") != std::string_view::npos) return;
    // The path rules drop the dots and spaces that end a path; a dot among them comes
    // back as one DOS_DOT. A mask of nothing else is a path step.
    const std::size_t end = mask.find_last_not_of(". ") + 1;
    if (end == 0) return;
    const bool finalDot = mask.find('.', end) != std::string_view::npos;
    for (std::size_t at = 0; at < end;) {
        const NameCharacter c = readNameCharacter(mask, at);
        at += c.length;
        const char32_t next = at < end ? readNameCharacter(mask, at).code : finalDot ? U'.' : 0;
        if (out.size == kMaxMask) {
            out.size = 0;
            return;
        }
        out.tokens[out.size++] = Token{kindOf(c.code, next), upperCase(c.code)};
    }
    if (finalDot) out.tokens[out.size++] = Token{Kind::DosDot, U'.'};
}

// A set of positions of the expression, one bit each; only the words that the
// expression's positions need are used.
constexpr std::size_t kWords = (kMaxMask + 2 + 63) / 64;
using Positions = std::array<std::uint64_t, kWords>;

void set(Positions& s, std::size_t p) { s[p / 64] |= std::uint64_t{1} << (p % 64); }
bool test(const Positions& s, std::size_t p) { return (s[p / 64] >> (p % 64) & 1) != 0; }

// The expression with its positions sorted by what their token does.
struct Program {
    std::size_t words = 0;
    Positions stars{};    // take any character, or none
    Positions dosStars{}; // take any character but the name's last dot, or none
    Positions dosQms{};   // take one character other than a dot, or none at a dot or the end
    Positions dosDots{};  // take a dot, or none at the end
};

Program programOf(const Expression& e) {
    Program r;
    r.words = e.size / 64 + 1;
    for (std::size_t p = 0; p < e.size; ++p) {
        switch (e.tokens[p].kind) {
        case Kind::Star:
            set(r.stars, p);
            break;
        case Kind::DosStar:
            set(r.dosStars, p);
            break;
        case Kind::DosQm:
            set(r.dosQms, p);
            break;
        case Kind::DosDot:
            set(r.dosDots, p);
            break;
        case Kind::Literal:
            break;
        }
    }
    return r;
}

// `from` with every position moved one on: the positions the next token starts at.
Positions following(const Program& r, const Positions& from) {
    Positions out{};
    std::uint64_t carry = 0;
    for (std::size_t w = 0; w < r.words; ++w) {
        out[w] = from[w] << 1 | carry;
        carry = from[w] >> 63;
    }
    return out;
}

// Adds to `states` the positions reachable without reading a character, where the
// next character is `next` (0 at the end of the name). A position whose token can take
// nothing leads on to the next one, so each run of such positions is crossed from its
// first reached position to the position just past it: adding the run's bits to the
// reached one carries through to there.
void skipEmptyMatches(const Program& r, Positions& states, char32_t next, bool atEnd) {
    std::uint64_t carry = 0;
    for (std::size_t w = 0; w < r.words; ++w) {
        const std::uint64_t skippable =
            r.stars[w] | r.dosStars[w] | (atEnd || next == U'.' ? r.dosQms[w] : 0) | (atEnd ? r.dosDots[w] : 0);
        const std::uint64_t reached = states[w] & skippable;
        const std::uint64_t partial = reached + skippable;
        const std::uint64_t sum = partial + carry;
        carry = partial < reached || sum < partial ? 1 : 0;
        states[w] |= sum ^ skippable;
    }
}

} // namespace

bool wildcardMatch(std::string_view mask, std::string_view name) {
    if (name.empty()) return false;
    if (mask == "*" || mask == "*.*") return true;
    Expression e;
    translate(mask, e);
    if (e.size == 0) return false;
    const Program program = programOf(e);

    const std::size_t lastDot = name.rfind('.');
    NameCharacter c = readNameCharacter(name, 0);
    Positions now{};
    set(now, 0);
    skipEmptyMatches(program, now, c.code, false);
    for (std::size_t at = 0; at < name.size();) {
        const char32_t upper = upperCase(c.code);
        Positions advance = c.code == U'.' ? program.dosDots : program.dosQms;
        for (std::size_t p = 0; p < e.size; ++p)
            if (e.tokens[p].kind == Kind::Literal && e.tokens[p].upper == upper) set(advance, p);
        const bool finalDot = at == lastDot;
        for (std::size_t w = 0; w < program.words; ++w) advance[w] &= now[w];
        Positions next = following(program, advance);
        bool any = false;
        for (std::size_t w = 0; w < program.words; ++w) {
            next[w] |= now[w] & (program.stars[w] | (finalDot ? 0 : program.dosStars[w]));
            any = any || next[w] != 0;
        }
        if (!any) return false;
        at += c.length;
        const bool atEnd = at == name.size();
        if (!atEnd) c = readNameCharacter(name, at);
        skipEmptyMatches(program, next, atEnd ? 0 : c.code, atEnd);
        now = next;
    }
    return test(now, e.size);
}

} // namespace platform
