#pragma once
// The chip maker's enciphered chip library: one file "<base name>.lib" in the
// chip folder holding a directory record (the chip names) and one record per
// chip (a full chip data record), and beside it a short-form cache ".sfm" with
// one summary per chip, so that chip lists need no deciphering.
//
// File layout (all integers unsigned 32-bit little-endian), a sequence of
// records, the directory first:
//   magic 0xA53D6C0F | number (0 directory, k for the k-th chip) | length
//   (a multiple of 16) | for chips: a 20-byte header this reader skips |
//   the enciphered payload.
// A deciphered directory payload is a string list (a 32-bit count, then the
// names); a deciphered chip payload is the archive record of one chip.
//
// The records themselves are types of the PLL layer. The library reads them
// through their archive form: LoadChipRecord works with any record type that
// has Serialize(qw::Archive&), and the short-form cache is built and read
// through a ChipRecordCodec that the PLL layer supplies.

#include "elements/big_integer.h"
#include "elements/chip_key.h"
#include "platform/archive.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Deciphers record payloads block by block: each 16-byte block, read as a
// 128-bit number, is raised to the public exponent modulo the modulus, and the
// three words of the result, each XORed with the mask, are its 12 bytes.
class DecFilter {
public:
    static constexpr int kBlockBytes = 16;
    static constexpr int kPlainBytes = 12;

    DecFilter() = default;
    virtual ~DecFilter() = default;

    // Loads the four modulus words (least significant first), the exponent and
    // the mask; true, and ready, when the modulus has four significant words.
    bool LoadKey(const std::uint32_t modulusWords[4], std::uint32_t exponent, std::uint32_t mask);
    bool LoadKey(const ChipCipherKey& key) { return LoadKey(key.modulus, key.exponent, key.mask); }
    // The number of output bytes, or 0 on failure (no key, a length that is not
    // a multiple of 16, a block that does not decipher to three words). With a
    // null `output` only the size the output would need.
    int Decipher(const std::uint8_t* input, int inputLength, std::uint8_t* output, int outputCapacity) const;

    ILine modulus;
    ILine exponent;
    int wordsPerBlock = 3;
    bool ready = false;
    std::uint32_t mask = 0;
};

// What the library needs of the chip records and their summaries.
class ChipRecordCodec {
public:
    virtual ~ChipRecordCodec() = default;
    // Appends to `cache` the summary of the chip whose deciphered record is in
    // `payload`; with a null payload, the summary of a record with default
    // contents. A malformed payload throws qw::ArchiveError.
    virtual void WriteSummary(qw::Archive* payload, qw::Archive& cache) const = 0;
    // Reads one summary from `cache`, gives it the library's name, and returns
    // its chip name. A malformed summary throws qw::ArchiveError.
    virtual std::string ReadSummaryName(qw::Archive& cache, const std::string& libraryName) const = 0;
};

class EncChipLibManager {
public:
    static constexpr std::uint32_t kMagic = 0xA53D6C0F;
    static constexpr int kMaxPayload = 16384;
    static constexpr int kChipHeaderBytes = 20;

    // Uses the process-wide key and codec installed at start-up.
    EncChipLibManager();
    EncChipLibManager(const ChipCipherKey& key, const ChipRecordCodec* codec);
    EncChipLibManager(const EncChipLibManager&) = delete;
    EncChipLibManager& operator=(const EncChipLibManager&) = delete;
    virtual ~EncChipLibManager();

    // The deciphering values and the record codec that the default
    // constructor takes; the application installs them once at start-up.
    static void InstallKey(const ChipCipherKey& key);
    // Why no key could be installed: the settings file it is looked for in
    // and the reason, said whenever a library cannot be read for want of it.
    static void InstallKeyProblem(const std::string& settingsFile, const std::string& reason);
    static void InstallCodec(const ChipRecordCodec* codec);

    // Reads and deciphers the directory into `chipNames`: 1 on success, 0 on
    // failure (after the message) or when `baseName` is empty.
    int LoadDirectory();
    // Reads the named chip's record into `chip` (any type with
    // Serialize(qw::Archive&) and move assignment). 1 on success; 0 when the
    // name is not listed, or after a failure that has been reported, in which
    // case `chip` is left exactly as it was.
    template <class Record>
    int LoadChipRecord(const std::string& name, Record& chip);
    // Appends the chip names of the short-form cache to `names`, rebuilding the
    // cache first when it is missing, older than the library, or damaged.
    void ListChips(std::vector<std::string>& names);
    // Writes the short-form cache from every chip of the directory; false when
    // nothing was written (no directory, no codec, a chip that failed to
    // load, or no writable place).
    bool RebuildShortformCache();

    // The library file: the chip folder, the base name and ".lib" for a base
    // name without a dot, else the base name itself.
    std::filesystem::path LibraryPath() const;
    // The library as the cache operations see it: always in the chip folder.
    std::filesystem::path CacheLibraryPath() const;

    std::vector<std::string> chipNames;
    int loaded = 0; // set by the owner to the result of LoadDirectory
    std::string baseName;
    std::string path;
    std::unique_ptr<DecFilter> filter;
    std::filesystem::path chipFolder; // the application's chip folder unless set
    const ChipRecordCodec* codec = nullptr;

private:
    // The failure codes beside the library's own 1 (missing) and 2 (damaged).
    static constexpr int kNoKey = 3;
    // The deciphered payload of record `number` (0 the directory). 1 on
    // success; on failure the message has been shown and the result is 0.
    int ReadPayload(int number, std::vector<std::uint8_t>& plain, bool quiet);
    void ReportFailure(int code) const;
    // The summaries of every listed chip; `complete` is false when a chip's
    // record failed and a default summary stands in for it.
    bool BuildShortformCache(std::vector<std::uint8_t>& bytes, bool& complete);
    bool ReadCacheNames(const std::vector<std::uint8_t>& bytes, std::vector<std::string>& names) const;
};

template <class Record>
int EncChipLibManager::LoadChipRecord(const std::string& name, Record& chip) {
    int position = -1;
    for (int i = 0; i < static_cast<int>(chipNames.size()); ++i)
        if (chipNames[i] == name) position = i; // the last of equal names counts
    if (position < 0) return 0;
    std::vector<std::uint8_t> plain;
    if (!ReadPayload(position + 1, plain, false)) return 0;
    try {
        // Deserialise into a scratch record, so that a damaged payload leaves
        // no half-read record in use.
        Record scratch;
        qw::Archive ar(std::move(plain), path);
        scratch.Serialize(ar);
        chip = std::move(scratch);
        return 1;
    } catch (const qw::ArchiveError&) {
        ReportFailure(2);
    } catch (const std::exception&) {
        ReportFailure(2);
    }
    return 0;
}
