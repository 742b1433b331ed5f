#pragma once
// A character input stream over text held in memory. The model-language lexer
// and the library index lexer read through it: one character at a time, with
// put-back, a seekable read offset and locale-free number reading.
//
// The stream does not own the text; the text must outlive the stream.

#include <cstddef>
#include <cstdint>
#include <string_view>

class CharStream {
public:
    static constexpr int kEnd = -1;

    explicit CharStream(std::string_view text) : text_(text) {}

    // The next character as an unsigned byte value, or kEnd at the end.
    int Get() {
        if (pos_ >= text_.size()) return kEnd;
        return static_cast<unsigned char>(text_[pos_++]);
    }
    // Puts the last character read back; nothing happens at the start or after
    // reading the end.
    void Unget() {
        if (pos_ > 0) --pos_;
    }
    // Reads up to and including the next line break: '\n', or kEnd where the
    // text ends first.
    int SkipLine() {
        int c;
        do {
            c = Get();
        } while (c != kEnd && c != '\n');
        return c;
    }
    int Peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : kEnd; }

    std::size_t Tell() const { return pos_; }
    // Offsets beyond the end stand at the end.
    void Seek(std::size_t offset) { pos_ = offset < text_.size() ? offset : text_.size(); }
    std::size_t Size() const { return text_.size(); }
    std::string_view Text() const { return text_; }

    enum class NumberResult { Ok, NotANumber, OutOfRange };

    // Reads a floating-point number in standard decimal notation (integer part,
    // optional fraction, optional exponent) starting at the read offset. On
    // success the offset moves past it; otherwise it stays.
    NumberResult ReadDouble(double& value);
    // Reads a run of decimal digits as a signed 32-bit integer. A run whose value
    // does not fit gives OutOfRange and leaves the offset unchanged.
    NumberResult ReadInt32(std::int32_t& value);

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};
