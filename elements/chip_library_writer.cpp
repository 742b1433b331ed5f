/*
 * Builds enciphered chip library files in the framing that EncChipLibManager reads.
 * EncipherPayload turns a plain payload into 16-byte blocks, one for every 12 plain bytes.
 * ChipLibraryWriter enciphers the directory and each chip payload as it is handed in, and keeps
 * each chip's plain length and checksum beside it. Bytes then frames everything: the directory as
 * record 0, then the chips numbered in the order AddChip accepted them. Bytes writes a zero-length
 * directory record if no SetDirectory call has succeeded.
 */
#include "elements/chip_library_writer.h"

#include "elements/chip_library.h"
#include "platform/archive.h"

namespace {

// Least significant byte first, the little-endian order in which the reader takes every integer of
// the file.
void PutWord(std::vector<std::uint8_t>& out, std::uint32_t w) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(w >> (8 * k)));
}

// Low word then high word, so each 64-bit header field takes 8 bytes.
void PutWord64(std::vector<std::uint8_t>& out, std::uint64_t w) {
    PutWord(out, static_cast<std::uint32_t>(w));
    PutWord(out, static_cast<std::uint32_t>(w >> 32));
}

// Each byte is XORed into the running hash, which is then multiplied by the constant; the result
// is the checksum stored in the chip header.
std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace

bool EncipherPayload(const std::vector<std::uint8_t>& plain, const ChipEncipherKey& key,
                     std::vector<std::uint8_t>& out, std::string& error) {
    out.clear();
    // The reader deciphers with four modulus words, so the modulus must have exactly four
    // significant words and be non-negative; every block raised modulo it then fits back into four
    // words.
    if (key.modulus.length != 4 || key.modulus.negative) {
        error = "the enciphering modulus is not a 128-bit number";
        return false;
    }
    std::vector<std::uint8_t> padded = plain;
    // Rounds the length up to the next multiple of 12 with zero bytes: 25 plain bytes become 36,
    // that is three groups.
    padded.resize(
        (padded.size() + DecFilter::kPlainBytes - 1) / DecFilter::kPlainBytes * DecFilter::kPlainBytes, 0);
    for (std::size_t at = 0; at < padded.size(); at += DecFilter::kPlainBytes) {
        std::uint32_t w[3];
        for (int i = 0; i < 3; ++i) {
            const std::uint8_t* p = padded.data() + at + 4 * i;
            w[i] = (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                    std::uint32_t(p[3]) << 24) ^
                   key.mask;
        }
        // The test is on the masked word, so this trips exactly when the plain third word equals
        // the mask; `at + 8` is that word's byte offset in the payload.
        if (w[2] == 0) {
            error = "the payload word at byte " + std::to_string(at + 8) + " equals the cipher mask";
            return false;
        }
        // The words go in least significant first, the same order in which the reader's result
        // words are XORed back into bytes.
        ILine block = ILine::FromWords(w, 3);
        ILine::PowerMod(block, key.privateExponent, key.modulus);
        // Each result is stored as exactly four words, zero-filled above its length, so 12 plain
        // bytes always become 16 output bytes: a 36-byte padded payload gives 48.
        for (int i = 0; i < 4; ++i) PutWord(out, i < block.length ? block.words[i] : 0);
    }
    return true;
}

bool ChipLibraryWriter::SetDirectory(const std::vector<std::string>& names, std::string& error) {
    qw::Archive ar;
    ar.WriteStringList(names);
    std::vector<std::uint8_t> enciphered;
    // The directory payload is the archive's string list, a count and then the names, which is the
    // form the reader expects in record 0.
    if (!EncipherPayload(ar.Bytes(), key_, enciphered, error)) return false;
    // The limit applies to the enciphered size, which is what the reader checks against
    // kMaxPayload.
    if (enciphered.size() > static_cast<std::size_t>(EncChipLibManager::kMaxPayload)) {
        error = "the directory is larger than a record may be";
        return false;
    }
    directory_ = std::move(enciphered);
    return true;
}

bool ChipLibraryWriter::AddChip(const std::vector<std::uint8_t>& payload, std::string& error) {
    std::vector<std::uint8_t> enciphered;
    if (!EncipherPayload(payload, key_, enciphered, error)) return false;
    if (enciphered.size() > static_cast<std::size_t>(EncChipLibManager::kMaxPayload)) {
        // The limit is stated in plain bytes: 16384 enciphered bytes hold 1024 blocks of 12 plain
        // bytes, that is 12288.
        error = "the record of " + std::to_string(payload.size()) + " bytes exceeds the reader's limit of " +
                std::to_string(EncChipLibManager::kMaxPayload / 16 * 12) + " bytes";
        return false;
    }
    // The three vectors stay parallel: index i belongs to record i + 1.
    chips_.push_back(std::move(enciphered));
    plainLengths_.push_back(payload.size());
    plainHashes_.push_back(Fnv1a(payload));
    return true;
}

std::vector<std::uint8_t> ChipLibraryWriter::Bytes() const {
    std::vector<std::uint8_t> out;
    PutWord(out, EncChipLibManager::kMagic);
    // Record number 0 marks the directory, which has no chip header.
    PutWord(out, 0);
    PutWord(out, static_cast<std::uint32_t>(directory_.size()));
    out.insert(out.end(), directory_.begin(), directory_.end());
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        PutWord(out, EncChipLibManager::kMagic);
        PutWord(out, static_cast<std::uint32_t>(i + 1));
        PutWord(out, static_cast<std::uint32_t>(chips_[i].size()));
        // The chip header, which the reader skips: the deciphered length, a
        // checksum of the deciphered bytes and the record number.
        PutWord64(out, plainLengths_[i]);
        PutWord64(out, plainHashes_[i]);
        // Together with the two 8-byte fields this makes the 20 header bytes (kChipHeaderBytes)
        // that the reader skips.
        PutWord(out, static_cast<std::uint32_t>(i + 1));
        out.insert(out.end(), chips_[i].begin(), chips_[i].end());
    }
    return out;
}
