/*
 * An in-memory archive whose direction is fixed at construction: the default constructor stores
 * into a growing buffer, while the byte-vector constructor and FromString load from given bytes
 * and keep a source name for messages. Direct byte and string reads check the mode and the
 * remaining length, and failures throw ArchiveError with the kind, offset, field and source.
 * Strings use a counted prefix and are converted between UTF-8 and code page 1252, or from UTF-16
 * for wide strings. Counts read for lists are checked against a maximum and against the bytes left
 * before they are used.
 */
#include "platform/archive.h"

#include "platform/codepage.h"

#include <bit>
#include <cstring>

namespace qw {

namespace {
std::string Describe(ArchiveError::Kind kind, std::size_t offset, const std::string& what,
                     const std::string& source) {
    std::string text;
    switch (kind) {
    case ArchiveError::EndOfFile:
        text = "Unexpected end of data reading ";
        break;
    case ArchiveError::Malformed:
        text = "Malformed data reading ";
        break;
    case ArchiveError::WrongMode:
        text = "Archive used in the wrong mode for ";
        break;
    }
    text += what + " at offset " + std::to_string(offset);
    // The " in <source>" part is left out when no source name was given.
    if (!source.empty()) text += " in " + source;
    return text;
}
} // namespace

ArchiveError::ArchiveError(Kind kind, std::size_t offset, const std::string& what, const std::string& source)
    : std::runtime_error(Describe(kind, offset, what, source)), kind(kind), offset(offset), field(what),
      source(source) {}

Archive::Archive() : mode_(Store) {}

Archive::Archive(std::vector<std::uint8_t> bytes, std::string source)
    : mode_(Load), bytes_(std::move(bytes)), source_(std::move(source)) {}

Archive Archive::FromString(std::string_view bytes, std::string source) {
    return Archive(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), std::move(source));
}

void Archive::RequireMode(Mode mode, const char* what) const {
    if (mode_ != mode) throw ArchiveError(ArchiveError::WrongMode, pos_, what, source_);
}

void Archive::Need(std::size_t n, const char* what) const {
    // The test is written as n > size - pos rather than pos + n > size so that it cannot overflow;
    // it relies on pos_ never passing the end.
    if (n > bytes_.size() - pos_) throw ArchiveError(ArchiveError::EndOfFile, pos_, what, source_);
}

void Archive::Malformed(const std::string& what) const {
    throw ArchiveError(ArchiveError::Malformed, pos_, what, source_);
}

void Archive::WriteBytes(const void* data, std::size_t n) {
    RequireMode(Store, "bytes");
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
}

void Archive::ReadBytes(void* data, std::size_t n) {
    RequireMode(Load, "bytes");
    Need(n, "bytes");
    // The memcpy is skipped for zero bytes, where data may be null.
    if (n) std::memcpy(data, bytes_.data() + pos_, n);
    pos_ += n;
}

void Archive::WriteFloat(float v) {
    // bit_cast stores the exact IEEE bit pattern, NaN payloads included.
    WriteLE(std::bit_cast<std::uint32_t>(v));
}
void Archive::WriteDouble(double v) {
    WriteLE(std::bit_cast<std::uint64_t>(v));
}
float Archive::ReadFloat() {
    return std::bit_cast<float>(ReadLE<std::uint32_t>("float"));
}
double Archive::ReadDouble() {
    return std::bit_cast<double>(ReadLE<std::uint64_t>("double"));
}

// The counted form: a length below 255 in one byte; below 0xFFFE as 0xFF and a
// 16-bit length; otherwise 0xFF, 0xFFFF and a 32-bit length. 0xFFFE after 0xFF
// marks a wide string, which the class library uses for UTF-16 text.
void Archive::WriteString(std::string_view utf8) {
    // The text is converted before counting, so the prefix holds the length in code-page bytes.
    // Length 254 takes one byte, 255 takes 0xFF and a 16-bit 255, and 65534 takes 0xFF, 0xFFFF and
    // a 32-bit length. Lengths above 32 bits throw.
    std::string bytes = Utf8ToCp1252(utf8);
    std::size_t n = bytes.size();
    if (n < 0xFF) {
        WriteUInt8(static_cast<std::uint8_t>(n));
    } else if (n < 0xFFFE) {
        WriteUInt8(0xFF);
        WriteUInt16(static_cast<std::uint16_t>(n));
    } else {
        if (n > 0xFFFFFFFFu) Malformed("string longer than 4 GiB");
        WriteUInt8(0xFF);
        WriteUInt16(0xFFFF);
        WriteUInt32(static_cast<std::uint32_t>(n));
    }
    WriteBytes(bytes.data(), n);
}

std::size_t Archive::ReadStringLength() {
    std::uint8_t b = ReadUInt8();
    if (b < 0xFF) return b;
    std::uint16_t w = ReadUInt16();
    if (w < 0xFFFE) return w;
    // All ones in size_t is the sentinel ReadString tests for the wide marker.
    if (w == 0xFFFE) return static_cast<std::size_t>(-1); // wide-string marker
    return ReadUInt32();
}

std::string Archive::ReadString() {
    // The start offset is kept so that on a refusal pos_ goes back to the string's first prefix
    // byte.
    std::size_t start = pos_;
    std::size_t n = ReadStringLength();
    if (n == static_cast<std::size_t>(-1)) {
        std::size_t chars = ReadStringLength();
        // Each UTF-16 unit takes two bytes, so a count above half the remaining bytes cannot fit;
        // a second wide marker is refused as well.
        if (chars == static_cast<std::size_t>(-1) || chars > Remaining() / 2) {
            pos_ = start;
            Malformed("wide string length");
        }
        std::u16string text(chars, u'\0');
        for (std::size_t i = 0; i < chars; ++i) text[i] = static_cast<char16_t>(ReadUInt16());
        return Utf16ToUtf8(text);
    }
    if (n > Remaining()) {
        // The error reports the offset after the prefix, while pos_ is rewound to the start.
        std::size_t at = pos_;
        pos_ = start;
        throw ArchiveError(ArchiveError::EndOfFile, at, "string of " + std::to_string(n) + " bytes", source_);
    }
    std::string bytes(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    pos_ += n;
    return Cp1252ToUtf8(bytes);
}

void Archive::WriteStringList(const std::vector<std::string>& list) {
    WriteUInt32(static_cast<std::uint32_t>(list.size()));
    for (const auto& s : list) WriteString(s);
}

std::vector<std::string> Archive::ReadStringList(std::uint32_t maxCount) {
    // Each string takes at least its one length byte.
    std::int32_t n = ReadCount(static_cast<std::int32_t>(std::min<std::uint32_t>(maxCount, 0x7FFFFFFF)), 1,
                               "string list count");
    std::vector<std::string> list;
    // The reserve happens only after ReadCount has bounded n by the remaining bytes, so a corrupt
    // count cannot make it reserve a huge amount.
    list.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) list.push_back(ReadString());
    return list;
}

std::int32_t Archive::ReadCount(std::int32_t maxCount, std::size_t bytesEach, const char* what) {
    std::size_t at = pos_;
    std::int32_t n = ReadInt32();
    // bytesEach is the least size of one element, and the product is taken in 64 bits. With n =
    // 10, bytesEach 8 and 50 bytes left, 80 > 50 is refused and pos_ goes back to before the
    // count.
    if (n < 0 || n > maxCount || static_cast<std::uint64_t>(n) * bytesEach > Remaining()) {
        pos_ = at;
        Malformed(std::string(what) + " " + std::to_string(n));
    }
    return n;
}

} // namespace qw
