// Bytes through the platform archive. The first byte of every step chooses
// what to read; the values read are stored again and must read back equal.

#include "platform/archive.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One value read in the first pass: kind picks the reader, bits holds an integer or the raw bits
// of a float, and text or list holds the strings.
struct Value {
    int kind = 0;
    std::uint64_t bits = 0;
    std::string text;
    std::vector<std::string> list;
};

} // namespace

// Up to the first 16 bytes are the steps and everything after them is the archive, so an input of
// 16 bytes or fewer reads from an empty archive.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t* ops = data;
    const std::size_t opCount = std::min<std::size_t>(size, 16);
    qw::Archive in(std::vector<std::uint8_t>(data + opCount, data + size), "fuzz");
    std::vector<Value> values;
    // Reading stops at the first ArchiveError; the values read before it are still written and
    // checked.
    try {
        for (std::size_t i = 0; i < opCount; ++i) {
            Value v;
            // Any step byte maps to one of the nine kinds.
            v.kind = ops[i] % 9;
            switch (v.kind) {
            case 0:
                v.bits = in.ReadUInt8();
                break;
            case 1:
                v.bits = in.ReadUInt16();
                break;
            case 2:
                v.bits = in.ReadUInt32();
                break;
            case 3:
                v.bits = static_cast<std::uint64_t>(in.ReadInt64());
                break;
            case 4: {
                double d = in.ReadDouble();
                // The float is kept as raw bits, so the value, NaN payloads included, is written
                // back bit for bit.
                std::memcpy(&v.bits, &d, sizeof d);
                break;
            }
            case 5: {
                float f = in.ReadFloat();
                std::uint32_t b;
                std::memcpy(&b, &f, sizeof f);
                v.bits = b;
                break;
            }
            case 6:
                v.text = in.ReadString();
                break;
            case 7:
                v.list = in.ReadStringList(1000);
                break;
            case 8:
                // Kept as 32 bits and written back with WriteUInt32, the same as kind 2.
                v.bits = static_cast<std::uint32_t>(in.ReadCount(1 << 20, 4, "count"));
                break;
            }
            // Appended only after its read succeeds, so a read that throws leaves no half-read
            // value.
            values.push_back(std::move(v));
        }
    } catch (const qw::ArchiveError&) {
    }

    // The first write is compared with a second round rather than with the input, because the
    // input need not be in the archive's own form.
    qw::Archive out;
    for (const Value& v : values) {
        switch (v.kind) {
        case 0:
            out.WriteUInt8(static_cast<std::uint8_t>(v.bits));
            break;
        case 1:
            out.WriteUInt16(static_cast<std::uint16_t>(v.bits));
            break;
        case 2:
        case 8:
            out.WriteUInt32(static_cast<std::uint32_t>(v.bits));
            break;
        case 3:
            out.WriteInt64(static_cast<std::int64_t>(v.bits));
            break;
        case 4: {
            double d;
            std::memcpy(&d, &v.bits, sizeof d);
            out.WriteDouble(d);
            break;
        }
        case 5: {
            float f;
            std::uint32_t b = static_cast<std::uint32_t>(v.bits);
            std::memcpy(&f, &b, sizeof f);
            out.WriteFloat(f);
            break;
        }
        case 6:
            out.WriteString(v.text);
            break;
        case 7:
            out.WriteStringList(v.list);
            break;
        }
    }
    // Texts pass through Windows-1252, so a second round must be exact.
    qw::Archive back(out.Bytes(), "stored");
    qw::Archive again;
    for (const Value& v : values) {
        switch (v.kind) {
        case 0:
            again.WriteUInt8(back.ReadUInt8());
            break;
        case 1:
            again.WriteUInt16(back.ReadUInt16());
            break;
        case 2:
        case 8:
            again.WriteUInt32(back.ReadUInt32());
            break;
        case 3:
            again.WriteInt64(back.ReadInt64());
            break;
        case 4:
            again.WriteDouble(back.ReadDouble());
            break;
        case 5:
            again.WriteFloat(back.ReadFloat());
            break;
        case 6:
            again.WriteString(back.ReadString());
            break;
        case 7:
            again.WriteStringList(back.ReadStringList(1000));
            break;
        }
    }
    // Traps when any byte of the stored archive is left unread or when the two writes differ.
    if (!back.AtEnd() || again.Bytes() != out.Bytes()) __builtin_trap();
    return 0;
}
