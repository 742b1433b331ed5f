/*
 * Reads enciphered chip library files. DecFilter deciphers fixed-size blocks with a modular power
 * and a mask. EncChipLibManager finds a numbered record in the library file, deciphers its
 * payload, reads the directory of chip names from record 0, and builds or reads the short-form
 * cache of chip summaries through a ChipRecordCodec. The key and codec come from process-wide
 * defaults under one mutex, which each manager copies when constructed, or are passed in directly.
 * Failures show a message through the library reporter unless the caller asks for quiet.
 */
#include "elements/chip_library.h"

#include "elements/app_folders.h"
#include "elements/library_index.h"
#include "elements/library_reporter.h"
#include "elements/shortform_cache.h"
#include "framework/message_texts.h"
#include "platform/files.h"
#include "platform/numbers.h"

#include <cstring>
#include <mutex>

// ---- Block decipher ------------------------------------------------------------

bool DecFilter::LoadKey(const std::uint32_t modulusWords[4], std::uint32_t e, std::uint32_t m) {
    // ready needs exactly four significant modulus words (a non-zero top word) and a non-zero
    // exponent; Decipher refuses to work otherwise.
    modulus = ILine::FromWords(modulusWords, 4);
    exponent = ILine::FromUInt64(e);
    mask = m;
    ready = modulus.length == 4 && e != 0;
    return ready;
}

// Returns the plain size, or 0 on any failure. With a null output it only reports the size needed,
// so callers ask first and then decipher into a buffer of that size. blockBytes is 16 once the key
// is ready, so 64 input bytes give 4 blocks and 4 * kPlainBytes of output.
int DecFilter::Decipher(const std::uint8_t* input, int inputLength, std::uint8_t* output,
                        int outputCapacity) const {
    const int blockBytes = 4 * modulus.length;
    if (!ready || inputLength < 0 || blockBytes != kBlockBytes || inputLength % blockBytes != 0) return 0;
    const int blocks = inputLength / blockBytes;
    const int outputSize = kPlainBytes * blocks;
    if (!output) return outputSize;
    if (outputCapacity < outputSize) return 0;
    try {
        for (int b = 0; b < blocks; ++b) {
            std::uint32_t w[4];
            for (int i = 0; i < 4; ++i) {
                const std::uint8_t* p = input + b * blockBytes + 4 * i;
                w[i] = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                       std::uint32_t(p[3]) << 24;
            }
            // Each block is four little-endian words from the input, raised to the exponent modulo
            // the modulus.
            ILine block = ILine::FromWords(w, 4);
            ILine::PowerMod(block, exponent, modulus);
            block.Normalize();
            // The count of significant words is taken before the mask is
            // applied: the mask works on those words only and does not change it.
            if (block.length != wordsPerBlock) return 0;
            // Each plain word is the power's word xored with the mask, stored little-endian.
            for (int i = 0; i < wordsPerBlock; ++i) {
                std::uint32_t plain = block.words[i] ^ mask;
                std::uint8_t* q = output + b * kPlainBytes + 4 * i;
                for (int k = 0; k < 4; ++k) q[k] = static_cast<std::uint8_t>(plain >> (8 * k));
            }
        }
    } catch (const XLine&) {
        // An XLine from the arithmetic means a block the key cannot decipher; it is reported as 0
        // like any other failure.
        return 0;
    }
    return outputSize;
}

// ---- Process-wide defaults --------------------------------------------------------

namespace {

// These defaults are read and written only under defaultsMutex. Nothing here deletes
// installedCodec.
std::mutex defaultsMutex;
ChipCipherKey installedKey;
bool keyInstalled = false;
std::string keyProblem;
const ChipRecordCodec* installedCodec = nullptr;

// Reads a little-endian word; the caller must have checked that four bytes remain at at.
std::uint32_t Word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
}

// A chip library is a few tens of kilobytes; anything near this is not one.
constexpr std::uintmax_t kMaxLibraryBytes = 64u << 20;

} // namespace

// Installing a key clears any problem text recorded before.
void EncChipLibManager::InstallKey(const ChipCipherKey& key) {
    std::lock_guard<std::mutex> lock(defaultsMutex);
    installedKey = key;
    keyInstalled = true;
    keyProblem.clear();
}

// Records why no key could be installed and leaves keyInstalled as it was; ReportFailure shows
// this text when a manager has no key.
void EncChipLibManager::InstallKeyProblem(const std::string& settingsFile, const std::string& reason) {
    std::lock_guard<std::mutex> lock(defaultsMutex);
    keyProblem = "It is looked for in the section [ChipLibrary] of " + settingsFile + ": " + reason + ".";
}

void EncChipLibManager::InstallCodec(const ChipRecordCodec* c) {
    std::lock_guard<std::mutex> lock(defaultsMutex);
    installedCodec = c;
}

// Copies the defaults as they stand now, so keys or codecs installed later do not reach this
// manager. Without an installed key the filter stays not ready.
EncChipLibManager::EncChipLibManager() : filter(std::make_unique<DecFilter>()) {
    std::lock_guard<std::mutex> lock(defaultsMutex);
    if (keyInstalled) filter->LoadKey(installedKey);
    codec = installedCodec;
}

// Bypasses the process-wide defaults entirely.
EncChipLibManager::EncChipLibManager(const ChipCipherKey& key, const ChipRecordCodec* c)
    : filter(std::make_unique<DecFilter>()), codec(c) {
    filter->LoadKey(key);
}

EncChipLibManager::~EncChipLibManager() = default;

// ---- Paths -----------------------------------------------------------------------

namespace {
// An unset application folder gives an empty path, so the library file name is then relative to
// the working directory.
std::filesystem::path ChipFolderOf(const std::filesystem::path& chosen) {
    if (!chosen.empty()) return chosen;
    return std::filesystem::path(GetAppFolder(AppFolderChips));
}
} // namespace

// A base name containing a dot is taken as a whole file name and used as given. Otherwise it names
// <name>.lib in the chip folder, so "logic" gives <folder>/logic.lib.
std::filesystem::path EncChipLibManager::LibraryPath() const {
    if (baseName.find('.') != std::string::npos) return std::filesystem::path(baseName);
    return ChipFolderOf(chipFolder) / (baseName + ".lib");
}

// Unlike LibraryPath, this always joins the folder and adds ".lib", even for a name with a dot.
std::filesystem::path EncChipLibManager::CacheLibraryPath() const {
    return ChipFolderOf(chipFolder) / (baseName + ".lib");
}

// ---- Reading records -----------------------------------------------------------------

void EncChipLibManager::ReportFailure(int code) const {
    // kNoKey gets its own message with the recorded reason. The problem text is copied under the
    // mutex and shown after the lock is released.
    if (code == kNoKey) {
        std::string where;
        {
            std::lock_guard<std::mutex> lock(defaultsMutex);
            where = keyProblem;
        }
        if (where.empty()) where = "No key was given to the program.";
        GetLibraryReporter().ShowMessage("The chip library " + path +
                                         " cannot be read: its key is missing.\n" + where +
                                         "\nReinstall Quenwick.");
        return;
    }
    // Code 1 picks the missing-file text and any other code the damaged-file text; the first "%s"
    // in it is replaced by the library path.
    std::string text = ProgramMessages().GetString(code == 1 ? msg::kMissingFile : msg::kCorruptFile);
    const std::size_t slot = text.find("%s");
    if (slot != std::string::npos) text.replace(slot, 2, path);
    GetLibraryReporter().ShowMessage(text);
}

// Sets path first, because ReportFailure and the archive readers name the file by it. Returns 1
// with the deciphered payload in plain, or 0 with plain empty. The LibException codes are 1 for an
// unreadable file, 2 for a damaged one, and kNoKey.
int EncChipLibManager::ReadPayload(int number, std::vector<std::uint8_t>& plain, bool quiet) {
    path = LibraryPath().string();
    try {
        std::vector<std::uint8_t> file;
        try {
            file = qw::ReadFileBytes(path, kMaxLibraryBytes);
        } catch (const qw::FileError&) {
            throw LibException(1);
        }
        // Without its key every record would read as damaged.
        if (!filter->ready) throw LibException(kNoKey);
        // Each record starts with three little-endian words: magic, record number and payload
        // length. Records other than 0 carry kChipHeaderBytes more before the payload. Every
        // advance of at is checked against the file's size first, so at never passes the end and
        // the unsigned differences cannot wrap.
        std::size_t at = 0;
        for (;;) {
            // Reaching the end before the wanted record means the file is damaged.
            if (file.size() - at < 12) throw LibException(2);
            std::uint32_t magic = Word(file, at);
            std::uint32_t recordNumber = Word(file, at + 4);
            std::uint32_t length = Word(file, at + 8);
            at += 12;
            if (magic != kMagic) throw LibException(2);
            // The directory, record 0, must be the first record in the file.
            if (number == 0 && recordNumber != 0) throw LibException(2);
            if (recordNumber != 0) {
                if (file.size() - at < kChipHeaderBytes) throw LibException(2);
                at += kChipHeaderBytes;
            }
            if (length > static_cast<std::uint32_t>(kMaxPayload) || file.size() - at < length)
                throw LibException(2);
            if (recordNumber == static_cast<std::uint32_t>(number)) {
                // Asks the filter for the plain size first, then deciphers into a buffer of that
                // size. A size of 0 means an empty payload, a length that is not whole blocks, or
                // a key that is not ready.
                int size = filter->Decipher(file.data() + at, static_cast<int>(length), nullptr, 0);
                plain.assign(static_cast<std::size_t>(size), 0);
                if (size == 0 ||
                    filter->Decipher(file.data() + at, static_cast<int>(length), plain.data(), size) != size)
                    throw LibException(2);
                return 1;
            }
            at += length;
        }
    } catch (const LibException& e) {
        if (!quiet) ReportFailure(e.code);
    }
    plain.clear();
    return 0;
}

// Reads the directory from record 0 into chipNames. The names are cleared first, so a failure
// leaves none. An empty baseName fails without a message.
int EncChipLibManager::LoadDirectory() {
    chipNames.clear();
    if (baseName.empty()) return 0;
    std::vector<std::uint8_t> plain;
    if (!ReadPayload(0, plain, false)) return 0;
    try {
        qw::Archive ar(std::move(plain), path);
        chipNames = ar.ReadStringList(4096);
        return 1;
    } catch (const std::exception&) {
        chipNames.clear();
        ReportFailure(2);
        return 0;
    }
}

// ---- The short-form cache ---------------------------------------------------------------

bool EncChipLibManager::BuildShortformCache(std::vector<std::uint8_t>& bytes, bool& complete) {
    // complete starts true and turns false at the first chip whose summary cannot be made. The
    // return value is false only when there is no codec or no directory.
    complete = true;
    if (!codec) return false;
    // The cache is made from the directory; without one it would list nothing
    // and hide the library until the library changed.
    if (chipNames.empty()) {
        loaded = LoadDirectory();
        if (!loaded || chipNames.empty()) return false;
    }
    qw::Archive cache;
    // The cache is a count followed by one summary per directory name, in directory order.
    cache.WriteInt32(static_cast<std::int32_t>(chipNames.size()));
    bool reported = false;
    for (const std::string& name : chipNames) {
        // A name's record number is its directory index plus one, since record 0 is the directory.
        // With duplicate names, each of them uses the last matching index.
        int position = -1;
        for (int i = 0; i < static_cast<int>(chipNames.size()); ++i)
            if (chipNames[i] == name) position = i;
        std::vector<std::uint8_t> plain;
        // One message per rebuild is enough: a damaged library would otherwise
        // show the same message once for every chip.
        bool ok = ReadPayload(position + 1, plain, reported);
        if (ok) {
            // The summary goes to a staged archive and is copied into the cache only when it is
            // finished, so a failure halfway leaves no partial summary.
            qw::Archive staged;
            try {
                qw::Archive payload(std::move(plain), path);
                codec->WriteSummary(&payload, staged);
            } catch (const std::exception&) {
                ok = false;
                if (!reported) ReportFailure(2);
            }
            if (ok) cache.WriteBytes(staged.Bytes().data(), staged.Bytes().size());
        }
        if (!ok) {
            reported = true;
            complete = false;
            // A failed chip still gets an entry, which the codec writes for a null payload, so the
            // count written first stays true.
            codec->WriteSummary(nullptr, cache);
        }
    }
    bytes = cache.TakeBytes();
    return true;
}

bool EncChipLibManager::ReadCacheNames(const std::vector<std::uint8_t>& bytes,
                                       std::vector<std::string>& names) const {
    // Names are appended only after the whole cache has been read, so a cache that fails halfway
    // adds nothing.
    if (!codec) return false;
    try {
        qw::Archive ar(bytes);
        // A summary takes well over 100 bytes; the count is bounded by that.
        std::int32_t count = ar.ReadCount(1 << 16, 100, "chip summary count");
        std::vector<std::string> read;
        for (std::int32_t i = 0; i < count; ++i) read.push_back(codec->ReadSummaryName(ar, baseName));
        names.insert(names.end(), read.begin(), read.end());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Writes nothing when any chip failed. Returns true only when a complete cache was built and the
// write returned a non-empty result.
bool EncChipLibManager::RebuildShortformCache() {
    std::vector<std::uint8_t> bytes;
    bool complete = false;
    if (!BuildShortformCache(bytes, complete) || !complete) return false;
    return !qw::WriteShortformCache(CacheLibraryPath(), bytes).empty();
}

void EncChipLibManager::ListChips(std::vector<std::string>& names) {
    const std::filesystem::path library = CacheLibraryPath();
    // The cache beside the library is tried before the one in the user folder; the first that is
    // current and reads completely supplies the names.
    for (const std::filesystem::path& cache :
         {qw::CacheBesideLibrary(library), qw::CacheInUserFolder(library)}) {
        if (!qw::IsCacheCurrent(cache, library)) continue;
        try {
            // A cache that cannot be read or parsed is rebuilt below.
            if (ReadCacheNames(qw::ReadFileBytes(cache, kMaxLibraryBytes), names)) return;
        } catch (const qw::FileError&) {
        }
    }
    std::vector<std::uint8_t> bytes;
    bool complete = false;
    if (!BuildShortformCache(bytes, complete)) return;
    // A cache with stand-ins for failed chips is not kept; the summaries are
    // listed from memory this time.
    if (complete) qw::WriteShortformCache(library, bytes);
    // names is appended to and never cleared, here as on the cache path.
    ReadCacheNames(bytes, names);
}
