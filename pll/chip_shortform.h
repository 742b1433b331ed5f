#pragma once
// The summary of one chip, built from its full record and kept in the chip
// library's short-form cache, and the matching of a summary against what a
// design asks for (PLLContext): whether the chip fits, and in which
// configurations (output divider, prescaler, phase-detector frequency,
// external inductor).

#include "framework/containers.h"
#include "pll/library_row_links.h"
#include "pll/vco_shortform.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qw {
class Archive;
}
class PLLContext;

// One prescaler option of a chip.
struct PrescalerConfig {
    std::int32_t prescaler = 1;
    std::int32_t nMinA = 1; // smallest N from the chip's prescalerNMin
    std::int32_t nMinB = 1; // smallest N from the chip's nMin
    std::int32_t nMax = 0;
    double fMax = 0.0; // highest RF frequency with this option, Hz
    bool operator==(const PrescalerConfig&) const = default;
};

// One configuration in which a chip can serve a design.
struct CandidateConfig {
    // Bits of `configFlags`.
    static constexpr int NoVCOSummary = 0x1;
    static constexpr int CounterSeesVCO = 0x2; // the output divider sits outside the loop
    static constexpr int PrescalerFits = 0x4;
    static constexpr int LextNotNeeded = 0x20;
    static constexpr int CheckMark = 0x100;

    int configFlags = NoVCOSummary;
    int divider = 1; // VCO output divider
    int valid = 0;
    int prescaler = 0;
    std::int32_t reserved1 = 0;
    double pdFrequency = 0.0; // Hz
    double reserved2 = 0.0;
    double lext = 0.0; // H, -1 when none
    std::int32_t reserved3 = 0;
    std::int32_t reserved4 = 0;
};

class PLLChipShortform : public LibraryRowLinks {
public:
    // Bits of `infoFlags` that say a value comes from the library.
    enum InfoFlag : std::uint32_t {
        KnownRfMin = 0x1,
        KnownRfMax = 0x2,
        KnownRefMax = 0x4,
        KnownPrescalerFMax = 0x8,
        KnownPdMax = 0x10,
        KnownPhaseNoiseFOM = 0x20,
        KnownNCounterBits = 0x40,
        LimitedRMax = 0x80,
        KnownPrescaler = 0x100,
        KnownNMin = 0x200,
        KnownPrescalerNMin = 0x400,
        KnownRMin = 0x20000,
        HasDoubler = 0x40000,
    };
    static constexpr int kMaxCandidates = 12;
    static constexpr std::uint16_t kVersion = 4;

    PLLChipShortform() = default;
    PLLChipShortform(const PLLChipShortform& other);
    PLLChipShortform& operator=(const PLLChipShortform& other);
    ~PLLChipShortform() override = default;

    // Whether the chip can serve `req`; fills `candidates`, `candidateCount`
    // and `plainMatch`.
    bool MatchContext(const PLLContext& req);
    // The counter check of one configuration.
    bool CheckCandidate(const PLLContext& req, CandidateConfig& candidate) const;
    // The best phase-detector frequency reachable from a reference (Hz) when
    // it may not exceed `highest` (Hz); 0 when none.
    double PdFrequency(double reference, double highest) const;

    // The ".sfm" cache record.
    void Serialize(qw::Archive& ar);

    // Link columns: 0 the product page, 1 the second address when enabled.
    const std::string* LinkAddress(int column) const override;

    std::uint32_t infoFlags = 0;
    int featureFlags = 0;
    std::string summaryText1;
    std::string chipName;
    std::string secondLink;
    int secondLinkEnabled = 0; // not stored
    std::string productLink;
    std::string summaryText2;
    int isFractionalN = 0;
    int hasIntegratedVCO = 0;
    double rfMin = 0.0;
    double rfMax = 0.0;
    double refMax = 0.0;
    double prescalerFMax = 0.0;
    double pdMax = 0.0;
    double phaseNoiseFOM = 0.0;
    int nCounterBits = 0;
    int rMin = 0;
    int rMax = 0;
    int fracAux = 0;
    int modulus = 0;
    Vector<PrescalerConfig> prescalerRows;
    Vector<int> nCodeList;
    double summaryValue1 = 0.0;
    double tuningVoltageMax = 0.0;
    double summaryValue2 = 0.0;
    double summaryValue3 = 0.0;
    std::unique_ptr<VCOShortform> integratedVCOSummary;
    std::string libraryName; // not stored
    CandidateConfig candidates[kMaxCandidates];
    int candidateCount = 0;
    int plainMatch = 1;
};
