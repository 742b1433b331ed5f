#pragma once
// Everything the user decided about one design: the template it started
// from, the chip, the band and its channels, the crystal, the VCO and its
// dividers, the loop filter and its op-amp, the data rate and modulation, the
// lock-detect circuit and the external amplifiers. The new-design wizard
// writes it, the design context makes it current, and every model object
// reads it through the design context (never writing it except through the
// context's setters).
//
// Frequencies are in Hz, data rates in bit/s, voltages in V, gains and noise
// figures in dB, Kv in Hz/V.

#include "pll/chip_record.h"
#include "pll/vco_record.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LibraryObject;
namespace qw {
class Archive;
}

// Chip codes the design rules single out (the chip table holds all 13).
namespace ChipCode {
constexpr int ZR401 = 4010; // also what a stored, unknown chip name maps to
constexpr int ZR402 = 4020;
constexpr int ZR403 = 4030;
constexpr int ZR404 = 4040;
constexpr int ZR411 = 4110;
constexpr int ZR411_1 = 4111;
constexpr int ZR412 = 4120;
constexpr int ZR412_N = 4121;
constexpr int ZR412_V = 4122; // VCO runs at twice the output: vcoMultiplier 2
constexpr int ZR413 = 4130;
constexpr int ZR414 = 4140; // integrated loop filter; planned through the divider record
constexpr int ZR415 = 4150;
constexpr int ZR421 = 4210;
} // namespace ChipCode

class DesignSpecification {
public:
    // Bits of `changeFlags`: what has just happened to the design. Every model's
    // recalculation reloads from the design record when any bit of
    // kReloadMask is set.
    static constexpr std::int32_t NewDesign = 0x1;
    static constexpr std::int32_t PropertiesEdited = 0x2;
    static constexpr std::int32_t TemplateChosen = 0x20;
    static constexpr std::int32_t RecalcAll = 0x10000000;
    static constexpr std::int32_t kReloadMask = NewDesign | PropertiesEdited | RecalcAll; // 0x10000003
    // The word is ANDed with this after the recalculation that follows Design
    // Properties or Recalc All (clears NewDesign, PropertiesEdited, RecalcAll).
    static constexpr std::int32_t kClearAfterRecalc = static_cast<std::int32_t>(0xEFFFFFFCu);

    // Bits of `designFlags`.
    static constexpr std::int32_t SingleChannel = 0x1;
    static constexpr std::int32_t CrystalSpecified = 0x2;
    static constexpr std::int32_t TransmitterOnly = 0x4;
    static constexpr std::int32_t ChipOptionFlag = 0x8;
    static constexpr std::int32_t ExternalVco = 0x10;
    static constexpr std::int32_t DividerRecordPath = 0x80; // exactly when chipCode is 4140
    static constexpr std::int32_t ChipLocked = 0x100;
    static constexpr std::int32_t ExternalLna = 0x1000;
    static constexpr std::int32_t ExternalPa = 0x2000;
    static constexpr std::int32_t FixedCrystal = 0x4000;

    // The defaults below, a new chip record with its defaults, a library VCO
    // record (type words 0) and a custom VCO record (type words 1).
    DesignSpecification();
    ~DesignSpecification();
    DesignSpecification(const DesignSpecification&) = delete;
    DesignSpecification& operator=(const DesignSpecification&) = delete;

    // A member-wise copy with deep copies of the chip and both VCO records and
    // no template model.
    std::unique_ptr<DesignSpecification> Clone() const;
    // Copies every plain member and text (not the owned records).
    void CopyValues(const DesignSpecification& from);

    // The band from `lower` to `upper` in channels of `width` (Hz): as many
    // whole channels as fit, the first centred half a width above the lower
    // edge. Sets the band and channel members and SingleChannel.
    void SetBand(double lower, double upper, double width);
    // How many whole channels of `width` fit in a band `band` wide (Hz), at
    // least one: a channel never reaches past the band's upper edge.
    static int ChannelCount(double band, double width);

    // Sets `chipName` and `chipCode` from the chip table. Null or empty: code
    // 0 and an empty name, nothing else changes. A name the table does not hold maps to
    // 4010 (designs stored with such a name keep loading); callers that offer a
    // choice check IsKnownChipName first. Sets DividerRecordPath exactly for
    // 4140 and clears it otherwise.
    void SetChipName(const char* name);
    // True when the chip table holds the name (exact, case-sensitive).
    static bool IsKnownChipName(const std::string& name);
    // Chip codes 4010, 4020, 4030 and 4040.
    bool IsTransmitterChip() const;
    // Loop-filter type name of `loopFilterType` ("CPP_3C", "Amplified_P2C",
    // "Integ_ZR414"); empty for other values.
    std::string GetLoopFilterTypeName() const;
    // The modulation-name table's entry for `modulation`; empty outside 0..12.
    std::string GetModulationName() const;
    // Takes the code of the first chip-record modulation named exactly `name`;
    // keeps the old code when none matches. Then `modulationFamily` follows the
    // code (0 for 0-2, 1 for 3-11, unchanged otherwise).
    void SetModulationByName(const std::string& name);
    // The chip's modulation names in code order, the first name of each code.
    std::vector<std::string> GetModulationNames() const;
    // Bit (1 << code) for each code 0..12 the chip lists.
    int GetModulationMask() const;
    // The tuning-voltage range (V) the loop can drive the VCO over. With an
    // active filter and an unknown op-amp choice the outputs are left as given.
    void GetTuningVoltageRange(double& low, double& high) const;
    // Moves the design bits that version-1 records kept in `changeFlags` into
    // `designFlags` (0x8->0x1, 0x10->0x4, 0x40->0x8, 0x80->0x2, 0x4->0x100).
    void MigrateVersion1Flags();
    // The specification's record in a design file, written at version 2.
    // Loading reads version 1 too: its design bits are migrated out of
    // `changeFlags` and the fields it lacks take their version-1 defaults. A
    // short or malformed record throws qw::ArchiveError; load into a scratch
    // specification, as the members read so far have already changed.
    static constexpr std::uint16_t kRecordVersion = 2;
    void Serialize(qw::Archive& ar);
    // `modulationFamily` for a code: 0 for 0-2, 1 for 3-11, else `keep`.
    static int FamilyOf(int code, int keep);

    bool HasDesignFlag(std::int32_t bit) const { return (designFlags & bit) != 0; }
    bool HasChangeFlag(std::int32_t bits) const { return (changeFlags & bits) != 0; }

    // Template model of the wizard-defaults library ("FLower", "FUpper",
    // "FChWidth", "Fref", "fixedRef", "dataRate", "modulation", "modDepth",
    // "modDev", "modIndex", "vcoDiv", "chip", "bExtLNA", "bExtPA", "Kv",
    // "loopBW", "paLevel", "desc"); never copied, never stored. May be null.
    std::unique_ptr<LibraryObject> templateDefaults;
    std::int32_t changeFlags = 0;
    std::int32_t designFlags = 0;
    std::string templateName; // empty for the "default" entry
    std::string chipName;
    std::int32_t chipCode = 0;
    // Full data record of the chosen chip; may be null after loading a design
    // without one (such a design is refused before it is planned).
    std::unique_ptr<SynthChipContext> chipRecord;
    double bandLower = 0.0;         // Hz
    double bandUpper = 0.0;         // Hz
    double channelWidth = 0.0;      // Hz, as entered
    double firstChannel = 0.0;      // Hz, centre of the lowest channel
    double lastChannel = 0.0;       // Hz, centre of the highest channel
    double channelSpacing = 0.0;    // Hz
    double crystalFrequency = 10e6; // Hz; meaningful with CrystalSpecified
    std::int32_t vcoSource = 1;     // 0: library VCO, 1: custom VCO
    double customKv = 10e6;         // Hz/V
    std::string vcoModelName;
    std::string vcoLibraryName;
    std::unique_ptr<VCOContext> libraryVco;
    std::unique_ptr<VCOContext> customVco;
    // The VCO runs at output x vcoDivider x vcoMultiplier (2 for chip 4122).
    std::int32_t vcoMultiplier = 1;
    std::int32_t vcoDivider = 1;
    // Non-zero: the N counter counts the VCO ahead of vcoDivider (the divider
    // sits outside the loop and also divides the channel step).
    std::int32_t counterSeesVco = 1;
    std::int32_t fracModulus = 1;    // 0 or less: integer-N
    double optionPdFrequency = 0.0;  // Hz, of the chosen chip option
    std::int32_t loopFilterType = 1; // 1 "CPP_3C", 2 "Amplified_P2C", 3 "Integ_ZR414"
    std::int32_t opAmpChoice = 0;    // 0 ideal, 1 custom, 2 library
    std::string opAmpModel;
    std::string opAmpLibrary;
    double opAmpSupplyPos = 15.0;  // V
    double opAmpSupplyNeg = -15.0; // V
    double dataRate = 9600.0;      // bit/s
    std::int32_t modulation = 0;   // code, see pll/modulation_codes.h
    // The "not set" values start defined so that a saved design never holds
    // stray bytes: 10 per cent, 10 kHz, 10 dB, 10 dB and 3 dB.
    double desiredDepth = 10.0;        // per cent
    double desiredDeviation = 10e3;    // Hz
    std::int32_t modulationFamily = 0; // 0 amplitude, 1 frequency
    std::int32_t lockDetectType = 0;   // 0 none, 1 "AnLockDetect", 2 "AnLockDetectOD", 3 "DigLockDetect"
    double extPaGain = 10.0;           // dB
    double extLnaGain = 10.0;          // dB
    double extLnaNoiseFigure = 3.0;    // dB
};
