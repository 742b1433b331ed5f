#pragma once
// The bytes of an object's archive record, for tests that compare records
// with fixed bytes or store and read them back.

#include "platform/archive.h"

#include <cstdint>
#include <vector>

namespace qwtest {

// Anything with Serialize(qw::Archive&): its record as stored.
template <class T>
std::vector<std::uint8_t> StoredBytes(T& object) {
    qw::Archive out;
    object.Serialize(out);
    return out.TakeBytes();
}

} // namespace qwtest
