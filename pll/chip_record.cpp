/*
 * Builds, copies, resets and compares SynthChipContext records, and derives their counter limits.
 * Construction runs SetDefaults, which fills fields from the constants and tables in the anonymous
 * namespace. Copying goes through CopyFrom, which duplicates the on-chip VCO record so that two
 * records never share one. MaxNCounter and MaxRCounter turn the stored counter widths, prescaler
 * and explicit limits into the largest N and R. SameStoredFields walks the stored fields,
 * including tables, modulation rows and the nested VCO record.
 */
#include "pll/chip_record.h"

#include <algorithm>
#include <cmath>

namespace {

// Short aliases of the ParamValue flag bits for the default tables below; NU marks a value as both
// not used and default.
constexpr std::uint32_t NotUsed = ParamValue::kNotUsed;
constexpr std::uint32_t D = ParamValue::kDefault;
constexpr std::uint32_t NU = ParamValue::kNotUsed | ParamValue::kDefault;

// Defaults of the carried figures, by number (index 0 unused).
const ParamValue kAuxFigureDefaults[27] = {
    {},
    {5000.0, D}, // 1
    {0.0, D},    // 2
    {100000.0, D},
    {0.0, D}, // 4
    {-310.0, NotUsed},
    {0.0, NU}, // 6
    {1.0, D},
    {0.0, D}, // 8
    {1.0, NU},
    {1.0, NU}, // 10
    {0.0, D},
    {0.0, D}, // 12
    {0.0, D},
    {0.0, D}, // 14
    {5.0, NU},
    {0.0, 0}, // 16
    {5.0, D},
    {0.0, D}, // 18
    {2e-8, D},
    {1e-7, D}, // 20
    {5.0, D},
    {63.0, 0}, // 22
    {0.001, 0},
    {0.01, D}, // 24
    {0.0, 0},
    {0.0, 0}, // 26
};

// Defaults of auxInt by index: [0] is unused, and auxInt11 and auxInt12 start at 4096.
const std::int32_t kAuxIntDefaults[14] = {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 4096, 4096, 0};

// Sizes are compared first, so std::equal never reads past the end of b.
bool SameVector(const Vector<double>& a, const Vector<double>& b) {
    return a.Size() == b.Size() && std::equal(a.begin(), a.end(), b.begin());
}

} // namespace

SynthChipContext::SynthChipContext() {
    SetDefaults();
}

// Copying runs CopyFrom rather than SetDefaults, so every field is taken from other.
SynthChipContext::SynthChipContext(const SynthChipContext& other) {
    CopyFrom(other);
}

SynthChipContext& SynthChipContext::operator=(const SynthChipContext& other) {
    // The guard skips copying a record onto itself.
    if (this != &other) CopyFrom(other);
    return *this;
}

SynthChipContext::~SynthChipContext() = default;

void SynthChipContext::CopyFrom(const SynthChipContext& o) {
    auxText1 = o.auxText1;
    chipName = o.chipName;
    auxText2 = o.auxText2;
    auxText3 = o.auxText3;
    auxText4 = o.auxText4;
    auxText5 = o.auxText5;
    productLink = o.productLink;
    schematicName = o.schematicName;
    auxText6 = o.auxText6;
    summaryText1 = o.summaryText1;
    secondLink = o.secondLink;
    summaryText2 = o.summaryText2;
    auxTextList = o.auxTextList;
    prescaler = o.prescaler;
    prescalerNMin = o.prescalerNMin;
    nCounterBits = o.nCounterBits;
    nMax = o.nMax;
    nMin = o.nMin;
    nCodeList = o.nCodeList;
    rfMax = o.rfMax;
    rfMin = o.rfMin;
    prescalerFMax = o.prescalerFMax;
    isFractionalN = o.isFractionalN;
    fracAux = o.fracAux;
    modulus = o.modulus;
    rCounterBits = o.rCounterBits;
    rMin = o.rMin;
    rMax = o.rMax;
    refMax = o.refMax;
    refMin = o.refMin;
    cpOutMin = o.cpOutMin;
    cpOutMax = o.cpOutMax;
    pdMax = o.pdMax;
    icpSetType = o.icpSetType;
    icpRsetScale = o.icpRsetScale;
    icpRsetOffset = o.icpRsetOffset;
    rsetNominal = o.rsetNominal;
    icp = o.icp;
    phaseNoiseFOM = o.phaseNoiseFOM;
    lockDetectMask = o.lockDetectMask;
    hasReceiver = o.hasReceiver;
    maxDataRate = o.maxDataRate;
    modulations = o.modulations;
    featureFlags = o.featureFlags;
    capabilityFlags = o.capabilityFlags;
    tuningVoltageMax = o.tuningVoltageMax;
    summaryValue1 = o.summaryValue1;
    summaryValue2 = o.summaryValue2;
    summaryValue3 = o.summaryValue3;
    // The on-chip VCO record is duplicated, not shared; a null pointer stays null.
    integratedVCO = o.integratedVCO ? std::make_unique<VCOContext>(*o.integratedVCO) : nullptr;
    // The raw arrays are copied element by element, index 0 included.
    std::copy(std::begin(o.auxInt), std::end(o.auxInt), std::begin(auxInt));
    auxTable1 = o.auxTable1;
    auxTable2 = o.auxTable2;
    auxTable3 = o.auxTable3;
    std::copy(std::begin(o.auxFigure), std::end(o.auxFigure), std::begin(auxFigure));
}

std::unique_ptr<SynthChipContext> SynthChipContext::Clone() const {
    return std::make_unique<SynthChipContext>(*this);
}

void SynthChipContext::SetDefaults() {
    auxText2.clear();
    auxText3.clear();
    auxText4.clear();
    auxText5.clear();
    productLink.clear();
    schematicName.clear();
    auxText6.clear();
    summaryText1.clear();
    secondLink.clear();
    summaryText2.clear();
    auxTextList.dimension(0);

    // These defaults match the ones the archive reader gives to values that an older schema lacks;
    // changing one here without the other makes fresh and loaded records disagree.
    prescaler = ParamValue(1.0, NU);
    prescalerNMin = ParamValue(1.0, NU);
    nCounterBits = ParamValue(30.0, NU);
    // nMax and rMax start as not used, so MaxNCounter and MaxRCounter derive the limits from the
    // counter widths.
    nMax = ParamValue(0.0, NotUsed);
    nMin = ParamValue(1.0, NU);
    nCodeList = ParamValue(0.0, NotUsed);
    rfMax = ParamValue(1e10, NU);
    rfMin = ParamValue(0.0, NU);
    prescalerFMax = ParamValue(5e9, NU);
    isFractionalN = 0;
    fracAux = ParamValue(1.0, NU);
    modulus = ParamValue(1.0, NU);
    rCounterBits = ParamValue(32.0, NU);
    rMin = ParamValue(1.0, NU);
    rMax = ParamValue(0.0, NotUsed);
    refMax = ParamValue(1e9, NU);
    refMin = ParamValue(0.0, NU);
    cpOutMin = ParamValue(0.0, NU);
    cpOutMax = ParamValue(5.0, NU);
    pdMax = ParamValue(1e8, NU);
    icpSetType = 0;
    icpRsetScale = ParamValue(26.0, D);
    icpRsetOffset = ParamValue(0.0, D);
    rsetNominal = ParamValue(5000.0, D);
    icp = ParamValue(0.001, D);
    phaseNoiseFOM = ParamValue(-210.0, D);
    lockDetectMask = 0;

    hasReceiver = 0;
    maxDataRate = 0.0;
    capabilityFlags = 0;
    tuningVoltageMax = 0.0;
    summaryValue1 = summaryValue2 = summaryValue3 = 0.0;
    // Dropping the VCO record makes the reset record a chip without an on-chip VCO.
    integratedVCO.reset();

    std::copy(std::begin(kAuxIntDefaults), std::end(kAuxIntDefaults), std::begin(auxInt));
    auxTable1.dimension(0);
    auxTable2.dimension(0);
    auxTable3.dimension(0);
    // auxFigure[0] is overwritten by the empty entry at the head of the table.
    std::copy(std::begin(kAuxFigureDefaults), std::end(kAuxFigureDefaults), std::begin(auxFigure));
}

namespace {
// A counter's width in bits as a shift count; a damaged record may hold any
// double here, NaN among them, which has no integer value.
int CounterShift(double bits) {
    // Truncates toward zero and clamps to 0..1000: 12.9 gives 12, -3 gives 0 and 1e9 gives 1000,
    // so the ldexp calls stay finite.
    return std::isnan(bits) ? 0 : static_cast<int>(std::clamp(std::trunc(bits), 0.0, 1000.0));
}
} // namespace

double SynthChipContext::MaxNCounter() const {
    // An explicit nMax wins; with a table, its largest entry is the limit.
    if (!nMax.IsNotUsed()) return nMax.HasTable() ? nMax.GetMaxTableValue() : nMax.value;
    // Otherwise N spans the counter width times the prescaler: 16 bits and a prescaler of 8 give
    // 65536 × 8 − 1 = 524287; without a prescaler, 65535.
    double a = std::ldexp(1.0, CounterShift(nCounterBits.value));
    if (prescaler.IsNotUsed()) return a - 1.0;
    // A tabled prescaler uses its largest entry, truncated to a whole number.
    double p = std::trunc(prescaler.HasTable() ? prescaler.GetMaxTableValue() : prescaler.value);
    return a * p - 1.0;
}

double SynthChipContext::MaxRCounter() const {
    // A fixed R counter has a single divide value, taken from rMin.
    if (capabilityFlags & FixedRCounter) return rMin.value;
    // rMax is returned as stored unless Has reports the not-used/default flags on it.
    if (!rMax.Has(ParamValue::kNotUsed | ParamValue::kDefault)) return rMax.value;
    // A default counter width reports 2147483647, the largest 32-bit int.
    if (rCounterBits.IsDefault()) return 2147483647.0;
    // Otherwise 2^bits − 1: 14 bits give 16383.
    return std::ldexp(1.0, CounterShift(rCounterBits.value)) - 1.0;
}

bool SynthChipContext::SameStoredFields(const SynthChipContext& o) const {
    auto same = [](const ParamValue& a, const ParamValue& b) {
        // Values match when the number, the flags and, if the first holds a table, the tables are
        // equal.
        return a.value == b.value && a.flags == b.flags && (!a.HasTable() || SameVector(a.table, b.table));
    };
    // mine and theirs must list the same fields in the same order; a new ParamValue member needs
    // an entry in both.
    const ParamValue* mine[] = {&prescaler,     &prescalerNMin, &nCounterBits, &nMax,          &nMin,
                                &nCodeList,     &rfMax,         &rfMin,        &prescalerFMax, &fracAux,
                                &modulus,       &rCounterBits,  &rMin,         &rMax,          &refMax,
                                &refMin,        &cpOutMin,      &cpOutMax,     &pdMax,         &icpRsetScale,
                                &icpRsetOffset, &rsetNominal,   &icp,          &phaseNoiseFOM};
    const ParamValue* theirs[] = {
        &o.prescaler, &o.prescalerNMin, &o.nCounterBits,  &o.nMax,        &o.nMin,     &o.nCodeList,
        &o.rfMax,     &o.rfMin,         &o.prescalerFMax, &o.fracAux,     &o.modulus,  &o.rCounterBits,
        &o.rMin,      &o.rMax,          &o.refMax,        &o.refMin,      &o.cpOutMin, &o.cpOutMax,
        &o.pdMax,     &o.icpRsetScale,  &o.icpRsetOffset, &o.rsetNominal, &o.icp,      &o.phaseNoiseFOM};
    for (std::size_t i = 0; i < std::size(mine); ++i)
        if (!same(*mine[i], *theirs[i])) return false;
    // auxFigure[0] is unused and is skipped.
    for (int i = 1; i <= 26; ++i)
        if (!same(auxFigure[i], o.auxFigure[i])) return false;
    // Sizes are checked first, so the element loops index only valid entries.
    if (auxTextList.Size() != o.auxTextList.Size()) return false;
    for (int i = 0; i < auxTextList.Size(); ++i)
        if (auxTextList[i] != o.auxTextList[i]) return false;
    if (modulations.Size() != o.modulations.Size()) return false;
    for (int i = 0; i < modulations.Size(); ++i)
        if (!(modulations[i] == o.modulations[i])) return false;
    // Both records must have an on-chip VCO or neither; only then are the two VCO records
    // compared.
    if (static_cast<bool>(integratedVCO) != static_cast<bool>(o.integratedVCO)) return false;
    if (integratedVCO && !(*integratedVCO == *o.integratedVCO)) return false;
    // auxInt is compared from index 1, leaving the unused slot out.
    return auxText1 == o.auxText1 && chipName == o.chipName && auxText2 == o.auxText2 &&
           auxText3 == o.auxText3 && auxText4 == o.auxText4 && auxText5 == o.auxText5 &&
           productLink == o.productLink && schematicName == o.schematicName && auxText6 == o.auxText6 &&
           summaryText1 == o.summaryText1 && secondLink == o.secondLink && summaryText2 == o.summaryText2 &&
           isFractionalN == o.isFractionalN && icpSetType == o.icpSetType &&
           lockDetectMask == o.lockDetectMask && hasReceiver == o.hasReceiver &&
           maxDataRate == o.maxDataRate && featureFlags == o.featureFlags &&
           capabilityFlags == o.capabilityFlags && tuningVoltageMax == o.tuningVoltageMax &&
           summaryValue1 == o.summaryValue1 && summaryValue2 == o.summaryValue2 &&
           summaryValue3 == o.summaryValue3 &&
           std::equal(std::begin(auxInt) + 1, std::end(auxInt), std::begin(o.auxInt) + 1) &&
           SameVector(auxTable1, o.auxTable1) && SameVector(auxTable2, o.auxTable2) &&
           SameVector(auxTable3, o.auxTable3);
}
