#pragma once
// Building an enciphered chip library: the inverse of the reader's block
// decipher, and the record framing. Used by the build tool that makes the
// library from the readable chip sources, and by tests; the program itself
// only reads libraries.

#include "elements/chip_key.h"

#include <cstdint>
#include <string>
#include <vector>

// Enciphers a payload: it is padded with zero bytes to a multiple of 12, and
// each 12-byte group (three words, each XORed with the mask) is raised to the
// private exponent modulo the modulus and stored as 16 bytes. Fails, with the
// reason in `error`, when a group cannot be represented: its third word XORed
// with the mask would be 0, which the reader could not tell from a shorter block.
bool EncipherPayload(const std::vector<std::uint8_t>& plain, const ChipEncipherKey& key,
                     std::vector<std::uint8_t>& out, std::string& error);

// Collects the directory and the chip records and frames them as a library file.
class ChipLibraryWriter {
public:
    explicit ChipLibraryWriter(const ChipEncipherKey& key) : key_(key) {}

    // The directory record (record 0), the chip names in record order.
    bool SetDirectory(const std::vector<std::string>& names, std::string& error);
    // Appends the next chip record (numbers count from 1) with its deciphered
    // payload; false when it cannot be enciphered or exceeds the reader's limit.
    bool AddChip(const std::vector<std::uint8_t>& payload, std::string& error);
    // The library file's bytes.
    std::vector<std::uint8_t> Bytes() const;

private:
    ChipEncipherKey key_;
    std::vector<std::uint8_t> directory_;
    std::vector<std::vector<std::uint8_t>> chips_;
    std::vector<std::uint64_t> plainLengths_;
    std::vector<std::uint64_t> plainHashes_;
};
