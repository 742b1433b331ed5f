#pragma once
// Builds expected archive byte streams by hand, field by field, independently
// of the Serialize code under test: little-endian integers and IEEE doubles,
// and one-byte-counted strings (the tests use short ASCII texts only).

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class ByteBuilder {
public:
    ByteBuilder& u8(std::uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    ByteBuilder& u16(std::uint16_t v) { return le(v, 2); }
    ByteBuilder& i32(std::int32_t v) { return le(static_cast<std::uint32_t>(v), 4); }
    ByteBuilder& f64(double v) { return le(std::bit_cast<std::uint64_t>(v), 8); }
    ByteBuilder& str(const std::string& s) {
        u8(static_cast<std::uint8_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    ByteBuilder& vec(std::initializer_list<double> values) {
        i32(static_cast<std::int32_t>(values.size()));
        for (double v : values) f64(v);
        return *this;
    }
    // A value record: version 2, the value, the flags and, with flag 0x10, the table.
    ByteBuilder& pv(double value, std::uint32_t flags, std::initializer_list<double> table = {}) {
        u16(2).f64(value).i32(static_cast<std::int32_t>(flags));
        if (flags & 0x10) vec(table);
        return *this;
    }
    ByteBuilder& raw(const std::vector<std::uint8_t>& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }

    std::vector<std::uint8_t> bytes;

private:
    ByteBuilder& le(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
};
