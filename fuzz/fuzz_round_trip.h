#pragma once
// The properties of a record's archive form that every input must keep: what
// was read from outside bytes stores, reads back to the end of what was
// stored, and stores again to the same bytes.

#include "fuzz_check.h"
#include "platform/archive.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz {

// Reads `record` from the input; false when the bytes are not such a record
// (a clean refusal, nothing further to check).
template <class Record>
bool ReadRecord(const std::uint8_t* data, std::size_t size, Record& record) {
    try {
        qw::Archive in(std::vector<std::uint8_t>(data, data + size), "fuzz");
        record.Serialize(in);
    } catch (const qw::ArchiveError&) {
        return false;
    }
    return true;
}

// Stores `record` and reads it into a fresh one, which must take all of it
// and store to the same bytes.
template <class Record>
void CheckRoundTrip(Record& record) {
    qw::Archive first;
    record.Serialize(first);
    Record again;
    qw::Archive reread(first.Bytes(), "stored");
    try {
        again.Serialize(reread);
    } catch (const qw::ArchiveError&) {
        FUZZ_CHECK(!"what was written must read back");
    }
    FUZZ_CHECK(reread.AtEnd());
    qw::Archive second;
    again.Serialize(second);
    FUZZ_CHECK(second.Bytes() == first.Bytes());
}

// Stores a summary made from a record; what was stored must read back.
template <class Summary>
void CheckSummaryReadsBack(Summary& summary) {
    qw::Archive stored;
    summary.Serialize(stored);
    Summary back;
    qw::Archive in(stored.Bytes(), "summary");
    try {
        back.Serialize(in);
    } catch (const qw::ArchiveError&) {
        FUZZ_CHECK(!"the summary written must read back");
    }
}

} // namespace fuzz
