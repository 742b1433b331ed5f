/*
 * Implements signed arithmetic on ILine values held as sign and magnitude. The words hold the
 * magnitude, least significant word first; length counts the significant words; negative carries
 * the sign, which the operations keep off for zero. The helpers below and Normalize keep the words
 * above length at zero, and the word loops rely on this when they read a shorter operand up to the
 * longer one's length. Subtract builds on AddMagnitude and SubtractMagnitude, Mod on DivMod, and
 * PowerMod on Multiply, SquareMod and Mod. Results that would not fit throw XLine Overflow.
 */
#include "elements/big_integer.h"

#include <algorithm>
#include <bit>
#include <cstring>

// Unknown codes fall to a general text, so an XLine made with any int still describes itself.
const char* XLine::what() const noexcept {
    switch (code) {
    case DivisionByZero:
        return "multi-precision division by zero";
    case IndexBeyondLength:
        return "multi-precision word index beyond the number's length";
    case TooFewWords:
        return "multi-precision number has fewer words than requested";
    case EmptyNumber:
        return "empty multi-precision number";
    case Overflow:
        return "multi-precision overflow";
    default:
        return "multi-precision arithmetic failure";
    }
}

namespace {

// Zeroes every word, not just the significant ones, so later loops that read past a shorter
// operand's length find zeros there.
void SetZero(ILine& a) {
    std::memset(a.words, 0, sizeof a.words);
    a.length = 1;
    a.negative = 0;
}

// Length of a word array: one more than its highest non-zero index, at least 1.
int SignificantLength(const std::uint32_t* w, int n) {
    while (n > 1 && w[n - 1] == 0) --n;
    // An all-zero array, or n = 0, still gives length 1, the form IsZero expects for zero.
    return std::max(n, 1);
}

// Clears all words before copying, so nothing of a previous value survives above n; n must not
// exceed kWords. Example: words {5, 0, 0} with n = 3 give length 1. The sign is left as it was.
void SetMagnitude(ILine& a, const std::uint32_t* w, int n) {
    std::memset(a.words, 0, sizeof a.words);
    std::copy(w, w + n, a.words);
    a.length = SignificantLength(a.words, n);
}

} // namespace

// Example: 2^32 + 7 gives words {7, 1} and length 2. A zero magnitude is never marked negative,
// whatever the flag says.
ILine ILine::FromUInt64(std::uint64_t magnitude, bool negative) {
    ILine a;
    a.words[0] = static_cast<std::uint32_t>(magnitude);
    a.words[1] = static_cast<std::uint32_t>(magnitude >> 32);
    a.length = a.words[1] ? 2 : 1;
    a.negative = negative && magnitude != 0;
    return a;
}

// A count of zero or less gives zero.
ILine ILine::FromWords(const std::uint32_t* w, int count) {
    if (count > kWords) throw XLine(XLine::Overflow);
    ILine a;
    if (count > 0) SetMagnitude(a, w, count);
    return a;
}

// ok is false from the start, so every early return reports failure. An empty text, a bare "-" or
// "0x" with no digits, and any stray character all give zero with ok false. Each digit shifts the
// value left four bits and fills the freed low nibble, so "-1F" reads 1, then 0x1F, and is marked
// negative. A text of zeros stays non-negative even after a '-'.
ILine ILine::FromHex(const std::string& text, bool& ok) {
    ILine a;
    ok = false;
    std::size_t i = 0;
    bool minus = false;
    if (i < text.size() && text[i] == '-') {
        minus = true;
        ++i;
    }
    if (text.size() >= i + 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
    if (i >= text.size()) return a;
    for (; i < text.size(); ++i) {
        char c = text[i];
        std::uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            return ILine();
        }
        ShiftLeftBits(a, 4);
        a.words[0] |= digit;
    }
    a.negative = minus && !a.IsZero();
    ok = true;
    return a;
}

// Writes eight digits for each significant word, most significant first, then strips the leading
// zeros. Words {0x1F, 0x2} give "20000001f"; an all-zero value gives "0" and never "-0".
std::string ILine::ToHex() const {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int i = std::max(length, 1) - 1; i >= 0; --i)
        for (int shift = 28; shift >= 0; shift -= 4) text += digits[(words[i] >> shift) & 0xF];
    std::size_t first = text.find_first_not_of('0');
    text = first == std::string::npos ? "0" : text.substr(first);
    return negative && !IsZero() ? "-" + text : text;
}

void ILine::Clear() {
    SetZero(*this);
}

// Tolerates a length outside 1 .. kWords: it is clamped first, and 0 is treated as 1, so the
// result always has a length of at least 1.
void ILine::Normalize() {
    int n = std::clamp<int>(length, 0, kWords);
    for (int i = n; i < kWords; ++i) words[i] = 0;
    length = SignificantLength(words, n == 0 ? 1 : n);
}

// Takes words index - count + 1 through index. With index 3 and count 2, out gets words 2 and 3 as
// its words 0 and 1. The second check keeps the first of those indices from going below 0.
void ILine::ExtractWords(int index, ILine& out, int count) const {
    if (index >= length) throw XLine(XLine::IndexBeyondLength);
    if (index + 1 < count) throw XLine(XLine::TooFewWords);
    std::uint32_t buffer[kWords] = {};
    int n = std::clamp(count, 0, kWords);
    for (int i = 0; i < n; ++i) buffer[i] = words[index - count + 1 + i];
    SetMagnitude(out, buffer, n);
    out.negative = 0;
}

// Example: length 2 with top word 0x10 gives 32 * 1 + 4 = 36. A top word of 0 or 1 gives position
// 0, so zero and one both give 0 at length 1.
int ILine::HighestBit() const {
    if (length <= 0) throw XLine(XLine::EmptyNumber);
    std::uint32_t top = words[length - 1];
    int position = top > 1 ? 31 - std::countl_zero(top) : 0;
    return 32 * (length - 1) + position;
}

// Adds word by word up to the longer length, relying on the zeros above b's length. A final carry
// adds one word: {0xFFFFFFFF} + {1} gives {0, 1} with length 2. The carry throws Overflow once n
// has reached kWords - 1.
void ILine::AddMagnitude(ILine& a, const ILine& b) {
    int n = std::max(a.length, b.length);
    std::uint64_t carry = 0;
    for (int i = 0; i < n; ++i) {
        std::uint64_t sum = std::uint64_t(a.words[i]) + b.words[i] + carry;
        a.words[i] = static_cast<std::uint32_t>(sum);
        carry = sum >> 32;
    }
    a.length = n;
    if (carry) {
        if (n >= kWords - 1) throw XLine(XLine::Overflow);
        a.words[n] = static_cast<std::uint32_t>(carry);
        a.length = n + 1;
    }
}

// Comparing lengths first is sound only for normalised operands, whose top word is non-zero. Equal
// lengths are compared from the top word down, and signs are ignored.
bool ILine::LessMagnitude(const ILine& a, const ILine& b) {
    if (a.length != b.length) return a.length < b.length;
    for (int i = a.length - 1; i >= 0; --i)
        if (a.words[i] != b.words[i]) return a.words[i] < b.words[i];
    return false;
}

bool ILine::LessOrEqualMagnitude(const ILine& a, const ILine& b) {
    return !LessMagnitude(b, a);
}

// Since |b| <= |a| here, b has no more words than a and the final borrow is zero. Normalize then
// drops the top words the subtraction emptied: {0, 1} - {1} gives {0xFFFFFFFF} with length 1.
void ILine::SubtractMagnitude(ILine& a, const ILine& b) {
    if (LessMagnitude(a, b)) return;
    std::int64_t borrow = 0;
    for (int i = 0; i < a.length; ++i) {
        std::int64_t d = std::int64_t(a.words[i]) - (i < b.length ? b.words[i] : 0) - borrow;
        borrow = d < 0 ? 1 : 0;
        a.words[i] = static_cast<std::uint32_t>(d + (borrow << 32));
    }
    a.Normalize();
}

// Cases by sign and size. a = 5, b = -3 differ in sign, so the magnitudes add and a becomes 8 with
// a's sign. a = 5, b = 3 subtract in place to 2. a = 3, b = 5 take |b| - |a| = 2 with a's sign
// flipped, giving -2. A zero result is made non-negative.
void ILine::Subtract(const ILine& b, ILine& a) {
    if (a.negative != b.negative) {
        AddMagnitude(a, b);
    } else if (LessOrEqualMagnitude(b, a)) {
        SubtractMagnitude(a, b);
    } else {
        ILine difference = b;
        SubtractMagnitude(difference, a);
        difference.negative = a.negative ? 0 : 1;
        a = difference;
    }
    if (a.IsZero()) a.negative = 0;
}

// Multiplying by 0 clears a to the canonical zero. Otherwise a carry out of the top word becomes a
// new top word, which throws Overflow when length has already reached kWords - 1. The sign is
// untouched.
void ILine::MultiplyByWord(ILine& a, std::uint32_t w) {
    if (w == 0) {
        SetZero(a);
        return;
    }
    std::uint64_t carry = 0;
    for (int i = 0; i < a.length; ++i) {
        std::uint64_t p = std::uint64_t(a.words[i]) * w + carry;
        a.words[i] = static_cast<std::uint32_t>(p);
        carry = p >> 32;
    }
    if (carry) {
        if (a.length >= kWords - 1) throw XLine(XLine::Overflow);
        a.words[a.length++] = static_cast<std::uint32_t>(carry);
    }
}

// A zero factor gives a non-negative zero, and a one-word b goes through MultiplyByWord. Otherwise
// schoolbook multiplication fills a product of a.length + b.length words, the most the product can
// need, and SetMagnitude trims an unused top word. The sign is the exclusive or of the two signs.
void ILine::Multiply(const ILine& b, ILine& a) {
    if (b.IsZero() || a.IsZero()) {
        SetZero(a);
        return;
    }
    std::uint8_t sign = a.negative ^ b.negative;
    if (b.length == 1) {
        MultiplyByWord(a, b.words[0]);
        a.negative = sign;
        return;
    }
    if (a.length + b.length > kWords) throw XLine(XLine::Overflow);
    std::uint32_t product[kWords] = {};
    for (int i = 0; i < a.length; ++i) {
        std::uint64_t carry = 0;
        for (int j = 0; j < b.length; ++j) {
            std::uint64_t t = std::uint64_t(a.words[i]) * b.words[j] + product[i + j] + carry;
            product[i + j] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        product[i + b.length] = static_cast<std::uint32_t>(carry);
    }
    SetMagnitude(a, product, a.length + b.length);
    a.negative = sign;
}

// The bits that leave each word's top carry into the next word: shifting {0x80000001} by 4 gives
// {0x00000010, 0x8} with length 2. n = 0 returns early because w >> (32 - n) would then shift by
// 32.
void ILine::ShiftLeftBits(ILine& a, int n) {
    if (n <= 0) return;
    std::uint32_t out = 0;
    for (int i = 0; i < a.length; ++i) {
        std::uint32_t w = a.words[i];
        a.words[i] = (w << n) | out;
        out = w >> (32 - n);
    }
    if (out) {
        if (a.length >= kWords - 1) throw XLine(XLine::Overflow);
        a.words[a.length++] = out;
    }
}

// Each word takes the low bits of the word above it; the early return for n = 0 avoids a shift by
// 32. Only the top word can become zero, so trimming one word keeps length exact.
void ILine::ShiftRightBits(ILine& a, int n) {
    if (n <= 0) return;
    for (int i = 0; i < a.length; ++i) {
        std::uint32_t above = i + 1 < a.length ? a.words[i + 1] : 0;
        a.words[i] = (a.words[i] >> n) | (above << (32 - n));
    }
    if (a.length > 1 && a.words[a.length - 1] == 0) --a.length;
}

// Divides from the top word down, carrying the remainder into the next word; since r < w, each
// partial quotient fits in 32 bits. Example: {5, 1} (2^32 + 5) divided by 2 gives {0x80000002} and
// remainder 1. The result is made positive.
void ILine::DivideByWord(ILine& a, std::uint32_t w, std::uint32_t& remainder) {
    if (w == 0) throw XLine(XLine::DivisionByZero);
    std::uint64_t r = 0;
    for (int i = a.length - 1; i >= 0; --i) {
        std::uint64_t current = (r << 32) | a.words[i];
        a.words[i] = static_cast<std::uint32_t>(current / w);
        r = current % w;
    }
    remainder = static_cast<std::uint32_t>(r);
    a.negative = 0;
    a.Normalize();
}

// Long division of magnitudes, normalising the divisor so that its top bit is
// set and correcting each estimated quotient word at most twice (D. Knuth, The
// Art of Computer Programming, vol. 2, 4.3.1, Algorithm D).
void ILine::DivMod(ILine& a, const ILine& b, ILine& remainder) {
    if (b.IsZero()) throw XLine(XLine::DivisionByZero);
    std::uint8_t sign = a.negative;
    // A divisor larger than the dividend leaves quotient 0, and the whole dividend, sign included,
    // becomes the remainder.
    if (LessMagnitude(a, b)) {
        remainder = a;
        SetZero(a);
        return;
    }
    // A one-word divisor goes through DivideByWord. Its remainder takes the dividend's sign, and
    // FromUInt64 keeps a zero remainder non-negative.
    if (b.length == 1) {
        std::uint32_t r = 0;
        DivideByWord(a, b.words[0], r);
        remainder = FromUInt64(r, sign != 0);
        return;
    }

    const int n = b.length;
    const int m = a.length - n;
    // s is how far the divisor must shift left for its top bit to be set, which bounds the error
    // of each estimated quotient word. Both operands shift by s, and the dividend gains the word
    // u[a.length] for the bits pushed out of its top. A top divisor word of 0x00010000 gives s =
    // 15. The s ? ... : 0 guards avoid a shift by 32 when s is 0.
    const int s = std::countl_zero(b.words[n - 1]);
    std::uint32_t v[kWords] = {};
    std::uint32_t u[kWords + 2] = {};
    for (int i = n - 1; i > 0; --i) v[i] = (b.words[i] << s) | (s ? b.words[i - 1] >> (32 - s) : 0);
    v[0] = b.words[0] << s;
    u[a.length] = s ? a.words[a.length - 1] >> (32 - s) : 0;
    for (int i = a.length - 1; i > 0; --i) u[i] = (a.words[i] << s) | (s ? a.words[i - 1] >> (32 - s) : 0);
    u[0] = a.words[0] << s;

    constexpr std::uint64_t base = std::uint64_t(1) << 32;
    std::uint32_t q[kWords] = {};
    // Each step divides the window u[j .. j + n] by v to get quotient word j, from j = m down.
    // qhat is first estimated from the window's top two words over v's top word. It is then
    // lowered while it reaches the base or the test against v[n - 2] shows it too large. The loop
    // stops once rhat reaches the base, since the test could not fail again.
    for (int j = m; j >= 0; --j) {
        std::uint64_t top = (std::uint64_t(u[j + n]) << 32) | u[j + n - 1];
        std::uint64_t qhat = top / v[n - 1];
        std::uint64_t rhat = top % v[n - 1];
        while (qhat >= base || qhat * v[n - 2] > ((rhat << 32) | u[j + n - 2])) {
            --qhat;
            rhat += v[n - 1];
            if (rhat >= base) break;
        }
        // Multiply and subtract; when the window was smaller than the product,
        // use the divisor once less and add it back.
        std::int64_t borrow = 0;
        // borrow carries the high word of qhat * v[i] plus whatever the low subtraction borrowed
        // from the word above.
        for (int i = 0; i < n; ++i) {
            std::uint64_t p = qhat * v[i];
            std::int64_t t = std::int64_t(u[i + j]) - borrow - std::int64_t(p & 0xFFFFFFFFu);
            u[i + j] = static_cast<std::uint32_t>(t);
            borrow = std::int64_t(p >> 32) - (t >> 32);
        }
        std::int64_t t = std::int64_t(u[j + n]) - borrow;
        u[j + n] = static_cast<std::uint32_t>(t);
        q[j] = static_cast<std::uint32_t>(qhat);
        if (t < 0) {
            --q[j];
            std::uint64_t carry = 0;
            for (int i = 0; i < n; ++i) {
                std::uint64_t sum = std::uint64_t(u[i + j]) + v[i] + carry;
                u[i + j] = static_cast<std::uint32_t>(sum);
                carry = sum >> 32;
            }
            u[j + n] = static_cast<std::uint32_t>(u[j + n] + carry);
        }
    }

    std::uint32_t r[kWords] = {};
    // The remainder is the low n words of u shifted back right by s. The quotient has m + 1 words,
    // which SetMagnitude trims when the top one is zero: a dividend of 3 words and a divisor of 2
    // give m = 1 and two quotient words. The quotient is always non-negative.
    for (int i = 0; i < n; ++i) r[i] = (u[i] >> s) | (s ? u[i + 1] << (32 - s) : 0);
    SetMagnitude(remainder, r, n);
    remainder.negative = remainder.IsZero() ? 0 : sign;
    SetMagnitude(a, q, m + 1);
    a.negative = 0;
}

// DivMod leaves the remainder with x's sign, so for a negative x a non-zero remainder r becomes m
// - r. Example: x = -7, m = 5 gives remainder 2, so x becomes 5 - 2 = 3. The modulus's own sign is
// ignored.
void ILine::Mod(ILine& x) const {
    bool wasNegative = x.negative != 0;
    ILine r;
    DivMod(x, *this, r);
    r.negative = 0;
    if (wasNegative && !r.IsZero()) {
        ILine complement = *this;
        complement.negative = 0;
        SubtractMagnitude(complement, r);
        r = complement;
    }
    x = r;
}

// The square of a value already reduced below m needs at most twice m's words, for example 8 words
// for a 4-word modulus, which keeps Multiply within kWords.
void ILine::SquareMod(ILine& x, const ILine& m) {
    ILine copy = x;
    Multiply(copy, x);
    m.Mod(x);
}

// Scans e's bits from bit 0 of word 0 upward while b runs through base, base^2, base^4 and so on.
// Each set bit multiplies its power into result; the first set bit copies b instead of multiplying
// by 1. Example: e = 5 (binary 101): bit 0 sets result to b, and bit 2 multiplies in b^4, giving
// b^5. base is reduced by m first, so every product stays below m^2.
void ILine::PowerMod(ILine& base, const ILine& e, const ILine& m) {
    e.HighestBit(); // refuses an empty exponent
    ILine b = base;
    m.Mod(b);
    ILine result;
    bool set = false;
    for (int i = 0; i < e.length; ++i) {
        for (int bit = 0; bit < 32; ++bit) {
            if ((e.words[i] >> bit) & 1u) {
                if (set) {
                    Multiply(b, result);
                    m.Mod(result);
                } else {
                    result = b;
                    set = true;
                }
            }
            SquareMod(b, m);
        }
    }
    if (!set) {
        // x^0 = 1, reduced for the modulus 1.
        result = FromUInt64(1);
        m.Mod(result);
    }
    base = result;
}
