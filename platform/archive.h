#pragma once
// Binary records in the class library's archive form: little-endian integers
// and IEEE floats without padding, and counted strings holding Windows-1252
// bytes. An archive either loads (reads from a byte buffer) or stores (appends
// to one); using it in the wrong mode, reading past the end or meeting a
// malformed field throws ArchiveError with the offset where it happened.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qw {

class ArchiveError : public std::runtime_error {
public:
    enum Kind { EndOfFile, Malformed, WrongMode };
    ArchiveError(Kind kind, std::size_t offset, const std::string& what, const std::string& source);
    Kind kind;
    std::size_t offset;
    std::string field;  // what was being read
    std::string source; // the file or record the bytes came from, when known
};

class Archive {
public:
    enum Mode { Load, Store };

    // A storing archive that collects bytes in memory.
    Archive();
    // A loading archive over the given bytes; `source` names them in errors.
    explicit Archive(std::vector<std::uint8_t> bytes, std::string source = {});
    static Archive FromString(std::string_view bytes, std::string source = {});

    bool IsStoring() const { return mode_ == Store; }
    bool IsLoading() const { return mode_ == Load; }
    const std::string& Source() const { return source_; }

    // Storing.
    void WriteBytes(const void* data, std::size_t n);
    void WriteInt8(std::int8_t v) { WriteLE(static_cast<std::uint8_t>(v)); }
    void WriteUInt8(std::uint8_t v) { WriteLE(v); }
    void WriteInt16(std::int16_t v) { WriteLE(static_cast<std::uint16_t>(v)); }
    void WriteUInt16(std::uint16_t v) { WriteLE(v); }
    void WriteInt32(std::int32_t v) { WriteLE(static_cast<std::uint32_t>(v)); }
    void WriteUInt32(std::uint32_t v) { WriteLE(v); }
    void WriteInt64(std::int64_t v) { WriteLE(static_cast<std::uint64_t>(v)); }
    void WriteFloat(float v);
    void WriteDouble(double v);
    // A UTF-8 text as a counted Windows-1252 string.
    void WriteString(std::string_view utf8);
    // A count (32-bit) followed by that many counted strings.
    void WriteStringList(const std::vector<std::string>& list);

    // Loading.
    void ReadBytes(void* data, std::size_t n);
    std::int8_t ReadInt8() { return static_cast<std::int8_t>(ReadLE<std::uint8_t>("int8")); }
    std::uint8_t ReadUInt8() { return ReadLE<std::uint8_t>("uint8"); }
    std::int16_t ReadInt16() { return static_cast<std::int16_t>(ReadLE<std::uint16_t>("int16")); }
    std::uint16_t ReadUInt16() { return ReadLE<std::uint16_t>("uint16"); }
    std::int32_t ReadInt32() { return static_cast<std::int32_t>(ReadLE<std::uint32_t>("int32")); }
    std::uint32_t ReadUInt32() { return ReadLE<std::uint32_t>("uint32"); }
    std::int64_t ReadInt64() { return static_cast<std::int64_t>(ReadLE<std::uint64_t>("int64")); }
    float ReadFloat();
    double ReadDouble();
    // A counted string, returned as UTF-8. Also reads the wide (UTF-16) form
    // that the class library marks with 0xFF 0xFFFE.
    std::string ReadString();
    // A 32-bit count bounded by `maxCount`, then the strings.
    std::vector<std::string> ReadStringList(std::uint32_t maxCount = 1u << 20);
    // A 32-bit count that must lie in [0, maxCount] and, at `bytesEach` bytes per
    // element, fit in what is left of the stream.
    std::int32_t ReadCount(std::int32_t maxCount, std::size_t bytesEach, const char* what);

    // Generic numeric streaming, for templates such as Vector<T>::Serialize.
    template <class T>
    requires std::is_arithmetic_v<T> Archive& operator<<(T v) {
        if constexpr (std::is_same_v<T, double>) {
            WriteDouble(v);
        } else if constexpr (std::is_same_v<T, float>) {
            WriteFloat(v);
        } else if constexpr (std::is_same_v<T, bool>) {
            WriteUInt8(v ? 1 : 0);
        } else {
            WriteLE(static_cast<std::make_unsigned_t<T>>(v));
        }
        return *this;
    }
    template <class T>
    requires std::is_arithmetic_v<T> Archive& operator>>(T& v) {
        if constexpr (std::is_same_v<T, double>) {
            v = ReadDouble();
        } else if constexpr (std::is_same_v<T, float>) {
            v = ReadFloat();
        } else if constexpr (std::is_same_v<T, bool>) {
            v = ReadUInt8() != 0;
        } else {
            v = static_cast<T>(ReadLE<std::make_unsigned_t<T>>("number"));
        }
        return *this;
    }

    std::size_t Position() const { return pos_; }
    std::size_t Remaining() const { return mode_ == Load ? bytes_.size() - pos_ : 0; }
    bool AtEnd() const { return Remaining() == 0; }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    std::vector<std::uint8_t> TakeBytes() { return std::move(bytes_); }

    // Throws ArchiveError(Malformed) at the current position.
    [[noreturn]] void Malformed(const std::string& what) const;

private:
    template <class U>
    void WriteLE(U v) {
        RequireMode(Store, "write");
        for (std::size_t i = 0; i < sizeof(U); ++i)
            bytes_.push_back(static_cast<std::uint8_t>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF));
    }
    template <class U>
    U ReadLE(const char* what) {
        RequireMode(Load, what);
        Need(sizeof(U), what);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < sizeof(U); ++i)
            v |= static_cast<std::uint64_t>(bytes_[pos_ + i]) << (8 * i);
        pos_ += sizeof(U);
        return static_cast<U>(v);
    }
    void RequireMode(Mode mode, const char* what) const;
    void Need(std::size_t n, const char* what) const;
    std::size_t ReadStringLength();

    Mode mode_;
    std::vector<std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    std::string source_;
};

} // namespace qw
