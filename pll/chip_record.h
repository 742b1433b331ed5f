#pragma once
// The full data record of one synthesiser or radio chip: its limits, counters,
// charge pump, noise figure of merit, supported modulations, capability bits
// and, for a chip with an on-chip VCO, that VCO's record. One record per chip
// is stored in the chip library, and a design keeps the record of its chip in
// its specification, so the design file carries it too.
//
// Frequencies are in Hz, voltages in V, currents in A, data rates in bit/s.

#include "elements/param_value.h"
#include "framework/containers.h"
#include "pll/vco_record.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qw {
class Archive;
}
class PLLChipShortform;
struct PrescalerConfig;

// One modulation a chip supports.
struct ModType {
    void Serialize(qw::Archive& ar);
    bool operator==(const ModType& other) const = default;

    std::string name;            // as offered to the user
    std::int32_t code = -1;      // modulation code 0 (ASK) .. 12 (DSSS1)
    double maxRate = 0.0;        // bit/s
    double minRate = 0.0;        // bit/s
    double rateClockLimit = 0.0; // a clock limit the frequency plan takes for it, Hz
    std::int32_t auxInt1 = 0;
    std::int32_t auxInt2 = 0;
};

class SynthChipContext {
public:
    // Bits of `featureFlags`.
    static constexpr int IntegratedLoopFilter = 0x100;
    // The loop's transient cannot be simulated for this chip (its loop filter
    // sits inside the chip), so the design disables the time-domain object.
    static constexpr int NoTransientSimulation = 0x200;
    // Bits of `capabilityFlags`.
    static constexpr int TuningVoltageMaxApplies = 0x800;
    static constexpr int ReferenceDoubler = 0x40000;
    static constexpr int FixedRCounter = 0x100000;
    static constexpr int DividerOutsideLoopA = 0x200000;
    static constexpr int DividerOutsideLoopB = 0x400000;
    // The archive schema this program writes; newer records are refused.
    static constexpr std::int16_t kSchema = 12;

    SynthChipContext();
    SynthChipContext(const SynthChipContext& other);
    SynthChipContext& operator=(const SynthChipContext& other);
    SynthChipContext(SynthChipContext&&) noexcept = default;
    SynthChipContext& operator=(SynthChipContext&&) noexcept = default;
    ~SynthChipContext();

    // Resets every field to its default. The first two names, the modulation
    // list and the feature flags stay; the on-chip VCO record is deleted.
    void SetDefaults();
    std::unique_ptr<SynthChipContext> Clone() const;

    // Largest N and R the chip's counters allow.
    double MaxNCounter() const;
    double MaxRCounter() const;

    // The archive record (the chip library's payload and the chip record of a
    // design file). Loading a malformed or newer record throws qw::ArchiveError
    // and may leave this record partly changed: load into a scratch record.
    void Serialize(qw::Archive& ar);

    // The summary that chip lists and chip matching work with.
    void MakeShortform(PLLChipShortform& summary) const;
    int BuildPrescalerRows(Vector<PrescalerConfig>& rows) const;

    // Compares every stored field (not the `selected` members of the values).
    bool SameStoredFields(const SynthChipContext& other) const;

    // Identity and texts.
    std::string auxText1;
    std::string chipName;
    std::string auxText2;
    std::string auxText3;
    std::string auxText4;
    std::string auxText5;
    std::string productLink; // web address without "http://"
    std::string schematicName;
    std::string auxText6;
    std::string summaryText1;
    std::string secondLink;
    std::string summaryText2;
    Vector<std::string> auxTextList;

    // Counters, frequencies and charge pump.
    ParamValue prescaler;
    ParamValue prescalerNMin;
    ParamValue nCounterBits;
    ParamValue nMax;
    ParamValue nMin;
    ParamValue nCodeList;
    ParamValue rfMax;
    ParamValue rfMin;
    ParamValue prescalerFMax;
    int isFractionalN = 0;
    ParamValue fracAux;
    ParamValue modulus;
    ParamValue rCounterBits;
    ParamValue rMin; // below 1: the chip has a reference doubler
    ParamValue rMax;
    ParamValue refMax;
    ParamValue refMin; // equal to refMax: the chip needs exactly that reference
    ParamValue cpOutMin;
    ParamValue cpOutMax;
    ParamValue pdMax;
    int icpSetType = 0; // 1: the currents scale with an external set resistor
    ParamValue icpRsetScale;
    ParamValue icpRsetOffset; // ohm
    ParamValue rsetNominal;   // ohm
    ParamValue icp;
    ParamValue phaseNoiseFOM; // dBc/Hz
    int lockDetectMask = 0;

    // Data, modulation and capabilities.
    int hasReceiver = 0;
    double maxDataRate = 0.0;
    Vector<ModType> modulations;
    int featureFlags = 0;
    int capabilityFlags = 0;
    double tuningVoltageMax = 0.0;
    double summaryValue1 = 0.0;
    double summaryValue2 = 0.0;
    double summaryValue3 = 0.0;
    std::unique_ptr<VCOContext> integratedVCO;

    // Figures that are carried, copied and archived unchanged.
    std::int32_t auxInt[14] = {}; // auxInt1 .. auxInt13 at [1] .. [13]; [0] unused
    Vector<double> auxTable1;
    Vector<double> auxTable2;
    Vector<double> auxTable3;
    ParamValue auxFigure[27]; // auxFigure1 .. auxFigure26 at [1] .. [26]; [0] unused

private:
    void CopyFrom(const SynthChipContext& other);
};
