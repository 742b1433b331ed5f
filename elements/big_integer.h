#pragma once
// A signed integer of up to 30 words of 32 bits, with the arithmetic that the
// chip library's block cipher needs: addition, subtraction, multiplication,
// division with remainder, reduction, squaring and exponentiation modulo a
// number. Failures throw XLine by value.

#include <cstdint>
#include <exception>
#include <string>

class XLine : public std::exception {
public:
    enum Code {
        DivisionByZero = 1,
        IndexBeyondLength = 2, // word index at or beyond the number's length
        TooFewWords = 3,       // fewer words below the index than requested
        EmptyNumber = 4,       // a number of length 0
        Overflow = 5,          // the result does not fit in 30 words
    };
    explicit XLine(int code) : code(code) {}
    const char* what() const noexcept override;

    int code;
};

class ILine {
public:
    static constexpr int kWords = 30;

    // Zero.
    ILine() { Clear(); }
    ILine(const ILine&) = default;
    ILine& operator=(const ILine&) = default;
    virtual ~ILine() = default;

    static ILine FromUInt64(std::uint64_t magnitude, bool negative = false);
    // `count` words, least significant first (at most kWords).
    static ILine FromWords(const std::uint32_t* w, int count);
    // Hexadecimal digits, most significant first, with an optional "0x" and
    // leading '-'; throws XLine Overflow when the number needs more than 30 words
    // and returns false in `ok` for a text that is not a number.
    static ILine FromHex(const std::string& text, bool& ok);
    std::string ToHex() const; // lower-case digits, "-" for a negative number

    bool IsZero() const { return length == 1 && words[0] == 0; }
    std::uint64_t Low64() const { return words[0] | (length > 1 ? std::uint64_t(words[1]) << 32 : 0); }

    // Value 0: length 1, positive.
    void Clear();
    // Zeroes the words at and above `length`, then sets `length` to one more
    // than the index of the highest non-zero word (1 when all are zero).
    void Normalize();
    // Copies the `count` words that end at word `index` into the low words of
    // `out`, which becomes a normalised positive number.
    void ExtractWords(int index, ILine& out, int count) const;
    // 32 (length - 1) + the index of the top word's highest set bit.
    int HighestBit() const;

    // |a| += |b|; a keeps its sign.
    static void AddMagnitude(ILine& a, const ILine& b);
    // |a| -= |b| when |b| <= |a|; otherwise a is left unchanged.
    static void SubtractMagnitude(ILine& a, const ILine& b);
    static bool LessMagnitude(const ILine& a, const ILine& b);
    static bool LessOrEqualMagnitude(const ILine& a, const ILine& b);
    // a -= b, with signs.
    static void Subtract(const ILine& b, ILine& a);
    // a *= b, with signs.
    static void Multiply(const ILine& b, ILine& a);
    static void MultiplyByWord(ILine& a, std::uint32_t w);
    // Shifts the magnitude by 0 <= n < 32 bits.
    static void ShiftLeftBits(ILine& a, int n);
    static void ShiftRightBits(ILine& a, int n);
    // a becomes |a| div |b| and `remainder` |a| mod |b| with the sign of a.
    static void DivMod(ILine& a, const ILine& b, ILine& remainder);
    static void DivideByWord(ILine& a, std::uint32_t w, std::uint32_t& remainder);
    // Called on the modulus m: x becomes x mod m in 0 .. m - 1, also for a
    // negative x.
    void Mod(ILine& x) const;
    // x becomes x^2 mod m.
    static void SquareMod(ILine& x, const ILine& m);
    // base becomes base^e mod m (right-to-left binary method); e = 0 gives 1 mod m.
    static void PowerMod(ILine& base, const ILine& e, const ILine& m);

    std::uint32_t words[kWords];
    std::int32_t length;   // significant words, 1 .. 30 (0 only for an empty number)
    std::uint8_t negative; // value = (-1 if negative) * sum(words[i] * 2^(32 i))
};
