/*
 * Tests the ILine big-number routines, which keep a sign flag apart from a magnitude held as
 * 32-bit words, least significant first. Most operations work in place: Subtract, Multiply and
 * PowerMod overwrite one argument with the result, and DivMod leaves the quotient in its first
 * argument and the remainder in its third. Failures arrive as XLine exceptions carrying a code.
 * The helpers build numbers from signed or hexadecimal values, convert to and from native 128-bit
 * integers, and turn a thrown XLine into its code.
 */
#include "elements/big_integer.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Passes the magnitude and a sign flag apart, so -5 becomes magnitude 5 with the flag set.
ILine Num(std::int64_t v) {
    return ILine::FromUInt64(v < 0 ? std::uint64_t(-v) : std::uint64_t(v), v < 0);
}

// A parse failure fails the test and names the text, but the number read is still returned.
ILine Hex(const std::string& text) {
    bool ok = false;
    ILine a = ILine::FromHex(text, ok);
    EXPECT_TRUE(ok) << text;
    return a;
}

// Folds the words from the most significant down, 32 bits at a time. The sign is ignored, and only
// numbers of at most four words fit.
unsigned __int128 ToU128(const ILine& a) {
    unsigned __int128 v = 0;
    for (int i = a.length - 1; i >= 0; --i) v = (v << 32) | a.words[i];
    return v;
}

// Splits v into four words, least significant first, as FromWords expects.
ILine FromU128(unsigned __int128 v) {
    std::uint32_t w[4];
    for (int i = 0; i < 4; ++i) w[i] = static_cast<std::uint32_t>(v >> (32 * i));
    return ILine::FromWords(w, 4);
}

// Returns 0 when f finishes normally; exceptions other than XLine pass through.
int XLineCode(void (*f)()) {
    try {
        f();
    } catch (const XLine& e) {
        return e.code;
    }
    return 0;
}

} // namespace

// Signed subtraction cases: each value follows from ordinary integer arithmetic.
TEST(ILine, SignedSubtraction) {
    struct Case {
        std::int64_t a, b, expected;
    } cases[] = {{0, 5, -5}, {-5, -5, 0}, {3, 5, -2}, {5, 3, 2}, {-3, 5, -8}, {3, -5, 8}, {-3, -5, 2}};
    // a ends as a - b, and both sides are compared as hex text. For 3 - 5 the magnitude is 2 with
    // the sign set.
    for (const Case& c : cases) {
        ILine a = Num(c.a);
        ILine::Subtract(Num(c.b), a);
        EXPECT_EQ(a.ToHex(), Num(c.expected).ToHex()) << c.a << " - " << c.b;
        if (c.expected == 0) {
            EXPECT_EQ(a.negative, 0) << "zero is positive";
        }
    }
}

TEST(ILine, CarryGrowsTheLength) {
    // (2^32 - 1) + 1 = 2^32: words 0 and 1, least significant first.
    ILine a = ILine::FromUInt64(0xFFFFFFFFu);
    ILine::AddMagnitude(a, ILine::FromUInt64(1));
    ASSERT_EQ(a.length, 2);
    EXPECT_EQ(a.words[0], 0u);
    EXPECT_EQ(a.words[1], 1u);
}

TEST(ILine, LongDivisionCorrectsTheEstimate) {
    // (2^64 + 5) = (2^32 + 1)(2^32 - 1) + 6.
    ILine a = Hex("10000000000000005");
    ILine r;
    // a is replaced by the quotient 0xffffffff, and r receives 6.
    ILine::DivMod(a, Hex("100000001"), r);
    EXPECT_EQ(a.ToHex(), "ffffffff");
    EXPECT_EQ(r.ToHex(), "6");
}

TEST(ILine, ModuloIsNonNegative) {
    ILine m = Num(5);
    ILine x = Num(-7);
    // x is reduced in place modulo m, with the result always in the range 0 to 4.
    m.Mod(x);
    EXPECT_EQ(x.ToHex(), "3"); // -7 = -2 * 5 + 3
    x = Num(10);
    m.Mod(x);
    EXPECT_EQ(x.ToHex(), "0");
    x = Num(-10);
    m.Mod(x);
    EXPECT_EQ(x.ToHex(), "0");
}

TEST(ILine, PowerMod) {
    // 4^13 = 67108864 = 135027 * 497 + 445.
    ILine base = Num(4);
    ILine::PowerMod(base, Num(13), Num(497));
    EXPECT_EQ(base.ToHex(), ILine::FromUInt64(445).ToHex());
    // With e = 1 the base is only reduced: 1000 mod 497 = 6.
    base = Num(1000);
    ILine::PowerMod(base, Num(1), Num(497));
    EXPECT_EQ(base.ToHex(), "6");
    // Fermat: a^(p-1) = 1 mod p for the prime p = 2^61 - 1.
    base = ILine::FromUInt64(123456789);
    ILine::PowerMod(base, ILine::FromUInt64((1ull << 61) - 2), ILine::FromUInt64((1ull << 61) - 1));
    EXPECT_EQ(base.ToHex(), "1");
}

TEST(ILine, FailuresCarryTheirCodes) {
    // A 16-word by 15-word product of all-ones words needs more words than the type accepts.
    EXPECT_EQ(XLineCode([] {
                  std::uint32_t w[16];
                  std::fill(std::begin(w), std::end(w), 0xFFFFFFFFu);
                  ILine a = ILine::FromWords(w, 16);
                  ILine b = ILine::FromWords(w, 15);
                  ILine::Multiply(b, a);
              }),
              XLine::Overflow);
    EXPECT_EQ(XLineCode([] {
                  ILine a = Num(5), r;
                  ILine::DivMod(a, ILine(), r);
              }),
              XLine::DivisionByZero);
    EXPECT_EQ(XLineCode([] {
                  std::uint32_t r;
                  ILine a = Num(5);
                  ILine::DivideByWord(a, 0, r);
              }),
              XLine::DivisionByZero);
    EXPECT_EQ(XLineCode([] {
                  ILine out;
                  Num(5).ExtractWords(1, out, 1);
              }),
              XLine::IndexBeyondLength);
    EXPECT_EQ(XLineCode([] {
                  ILine out;
                  Hex("100000000").ExtractWords(1, out, 3);
              }),
              XLine::TooFewWords);
    EXPECT_EQ(XLineCode([] {
                  ILine empty;
                  empty.length = 0;
                  empty.HighestBit();
              }),
              XLine::EmptyNumber);
    // Adding 1 to 29 all-ones words carries into a further word, which also raises Overflow.
    EXPECT_EQ(XLineCode([] {
                  std::uint32_t w[29];
                  std::fill(std::begin(w), std::end(w), 0xFFFFFFFFu);
                  ILine a = ILine::FromWords(w, 29);
                  ILine::AddMagnitude(a, Num(1));
              }),
              XLine::Overflow);
}

TEST(ILine, SmallHelpers) {
    // Bits are counted from zero, so bit 32 is the lowest bit of the second word.
    EXPECT_EQ(Num(1).HighestBit(), 0);
    EXPECT_EQ(Hex("80000000").HighestBit(), 31);
    EXPECT_EQ(Hex("100000000").HighestBit(), 32);
    ILine out;
    Hex("333333332222222211111111").ExtractWords(2, out, 2);
    EXPECT_EQ(out.ToHex(), "3333333322222222");
    ILine a = Hex("80000001");
    // 0x80000001 shifted left by 1 crosses into a second word. Shifting right by 2 then drops back
    // to one word.
    ILine::ShiftLeftBits(a, 1);
    EXPECT_EQ(a.ToHex(), "100000002");
    ILine::ShiftRightBits(a, 2);
    EXPECT_EQ(a.ToHex(), "40000000");
    EXPECT_EQ(a.length, 1);
    a.length = 3; // a stale length is cut back to the significant words
    a.Normalize();
    EXPECT_EQ(a.length, 1);
}

// Products, quotients and modular powers of numbers up to 128 bits against the
// compiler's 128-bit arithmetic (a seeded stream, so failures reproduce).
TEST(ILine, AgreesWithNative128BitArithmetic) {
    std::mt19937_64 random(20240611);
    auto draw = [&random](int bits) {
        unsigned __int128 v = (static_cast<unsigned __int128>(random()) << 64) | random();
        // Keeps only the low bits, so each call yields a value of at most that many bits.
        return bits >= 128 ? v : v & ((static_cast<unsigned __int128>(1) << bits) - 1);
    };
    for (int i = 0; i < 2000; ++i) {
        // The dividend has 64 to 127 bits. The divisor is ORed with 1 so it is never zero and has
        // 1 to 100 bits.
        unsigned __int128 x = draw(64 + static_cast<int>(random() % 64));
        unsigned __int128 y = draw(1 + static_cast<int>(random() % 100)) | 1;
        ILine q = FromU128(x), r;
        ILine::DivMod(q, FromU128(y), r);
        ASSERT_TRUE(ToU128(q) == x / y && ToU128(r) == x % y) << i;

        // Two 64-bit factors give a product below 2^128, so the native product cannot wrap.
        unsigned __int128 a = draw(64), b = draw(64);
        ILine p = FromU128(a);
        ILine::Multiply(FromU128(b), p);
        ASSERT_TRUE(ToU128(p) == a * b) << i;

        // m is odd and therefore nonzero. Because base and expected stay below m < 2^64, expected
        // * base fits in 128 bits. Exponents run from 1 to 1000.
        std::uint64_t m = random() | 1;
        std::uint64_t base = random() % m, e = random() % 1000 + 1;
        unsigned __int128 expected = 1;
        for (std::uint64_t k = 0; k < e; ++k) expected = expected * base % m;
        ILine pw = ILine::FromUInt64(base);
        ILine::PowerMod(pw, ILine::FromUInt64(e), ILine::FromUInt64(m));
        ASSERT_TRUE(ToU128(pw) == expected) << i;
    }
}
