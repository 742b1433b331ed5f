#pragma once
// The version word at the head of a stored record. A reader knows the
// versions from the first it ever wrote up to the one it writes now; a record
// of a newer version may hold fields the reader would misread, so it is
// refused rather than read as if it were a known one.

#include "platform/archive.h"

#include <cstdint>

namespace qw {

// Reads a 16-bit version and returns it; throws ArchiveError(Malformed) naming
// `what` when it lies outside oldest..newest.
std::uint16_t ReadRecordVersion(Archive& ar, std::uint16_t newest, const char* what,
                                std::uint16_t oldest = 1);

// The same check for a version that a record keeps in another form (a wider
// word, a low byte); returns `version`.
int CheckRecordVersion(const Archive& ar, int version, int newest, const char* what, int oldest = 1);

} // namespace qw
