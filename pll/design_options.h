#pragma once
// The per-design options: switches of the simulations and the preferred-value
// series that the loop filters snap their components to when they are built.
// Owned by the design context and stored in the design file.

#include <cstdint>

namespace qw {
class Archive;
}

class DesignOptions {
public:
    // Bits of `optionBits`.
    static constexpr std::int32_t SimulatePullingInAsk = 0x1; // shown: "Simulate Frequency Pulling in ASK"
    static constexpr std::int32_t HiddenX = 0x2;              // stored only
    static constexpr std::int32_t Test1 = 1 << 24; // FSK simulation with the rectangular-pulse spectrum
    static constexpr std::int32_t Test2 = 1 << 25; // stored only
    static constexpr std::int32_t Test3 = 1 << 26; // stored only
    static constexpr std::int32_t Test4 = 1 << 27; // stored only

    // Preferred-value series numbers: 1 E6, 2 E12, 3 E24, 4 E48, 5 E96.
    std::int32_t optionBits = SimulatePullingInAsk;
    std::int32_t resistorSeries = 3;  // E24
    std::int32_t capacitorSeries = 2; // E12
    std::int32_t spareSeries = 2;     // stored only

    // The design file's options record: uint16 version 1 (read and ignored),
    // then the four words as int32 in member order. A short record throws
    // qw::ArchiveError and leaves the options unchanged.
    void Serialize(qw::Archive& ar);

    bool Has(std::int32_t bit) const { return (optionBits & bit) != 0; }
    bool operator==(const DesignOptions&) const = default;
};
