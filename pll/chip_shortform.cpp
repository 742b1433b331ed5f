/*
 * Builds and uses the chip summary (PLLChipShortform) that chip lists and chip matching work with.
 * SynthChipContext::MakeShortform condenses a full record into known-value flags, limits,
 * prescaler rows, an N code list and an optional on-chip VCO summary; Serialize stores and reloads
 * that summary by version. MatchContext tests a summary against a PLLContext request: it checks
 * the fractional kind, divider and channel rules and the frequency limits, fills the candidates
 * array (through the VCO summary's own matching when there is one), then keeps only the
 * configurations CheckCandidate accepts, using PdFrequency when the reference is fixed.
 */
#include "pll/chip_shortform.h"

#include "platform/archive.h"
#include "pll/chip_record.h"
#include "pll/pll_context.h"

#include <algorithm>
#include <climits>
#include <cmath>

// ---- Building the summary ------------------------------------------------------

namespace {

// The smallest-N rule of a prescaler row for option i: the table entry when the
// value holds a table long enough, else 1 for a default, else the value.
int NMinFor(const ParamValue& v, int i) {
    // Only indices inside the table use it; i = -1 (the single-row case) or a short table falls
    // through to the scalar. A table {2, 3} gives 3 for i = 1.
    if (v.HasTable() && i >= 0 && i < v.table.Size()) return TruncToInt(v.table[i]);
    // A default value sets no constraint, so the smallest N is 1.
    return v.IsDefault() ? 1 : TruncToInt(v.value);
}

} // namespace

// Fills rows with one PrescalerConfig per prescaler option (at most 10 when prescaler holds a
// table, else one) and returns how many it made.
int SynthChipContext::BuildPrescalerRows(Vector<PrescalerConfig>& rows) const {
    // The largest N of option i with prescaler p: a table entry, or derived
    // from the counter width (at most 30 bits) when nMax is not given.
    auto nMaxFor = [this](int i, int p) -> std::int32_t {
        if (nMax.HasTable() && i >= 0 && i < nMax.table.Size()) return TruncToInt(nMax.table[i]);
        if (nMax.Has(ParamValue::kNotUsed | ParamValue::kDefault)) {
            // A default width without a table gives nMax 0, and CheckCandidate never accepts a row
            // with nMax 0.
            if (!nCounterBits.HasTable() && nCounterBits.IsDefault()) return 0;
            double bitsValue = nCounterBits.HasTable() && i >= 0 && i < nCounterBits.table.Size()
                                   ? nCounterBits.table[i]
                                   : nCounterBits.value;
            // The width is clamped to 0..30: 16 bits with p = 8 give 65536 × 8 − 1 = 524287.
            int bits = std::clamp(TruncToInt(bitsValue), 0, 30);
            return TruncToInt(std::ldexp(1.0, bits) * p - 1.0);
        }
        // An explicit nMax whose table is missing or too short for this row uses its scalar value.
        return TruncToInt(nMax.value);
    };

    if (prescaler.HasTable() && prescaler.table.Size() > 0) {
        // At most ten options make rows; later table entries are dropped.
        int n = std::min(prescaler.table.Size(), 10);
        rows.dimension(n);
        for (int i = 0; i < n; ++i) {
            PrescalerConfig& row = rows[i];
            row.prescaler = TruncToInt(prescaler.table[i]);
            row.nMinA = NMinFor(prescalerNMin, i);
            row.nMinB = NMinFor(nMin, i);
            // fMax comes from the table when it reaches this row, else from the scalar, with 0 for
            // a default.
            if (prescalerFMax.HasTable() && i < prescalerFMax.table.Size()) {
                row.fMax = prescalerFMax.table[i];
            } else {
                row.fMax = prescalerFMax.IsDefault() ? 0.0 : prescalerFMax.value;
            }
            row.nMax = nMaxFor(i, row.prescaler);
        }
        return n;
    }
    // Without a prescaler table there is one row; index -1 makes the helpers take scalars, and
    // fMax stays 0.
    rows.dimension(1);
    PrescalerConfig& row = rows[0];
    // A not-used prescaler divides by 1.
    row.prescaler = prescaler.IsNotUsed() ? 1 : TruncToInt(prescaler.value);
    row.nMinA = NMinFor(prescalerNMin, -1);
    row.nMinB = NMinFor(nMin, -1);
    row.nMax = nMaxFor(-1, row.prescaler);
    row.fMax = 0.0;
    return 1;
}

void SynthChipContext::MakeShortform(PLLChipShortform& s) const {
    using S = PLLChipShortform;
    std::uint32_t info = 0;
    // A bit is set for each value the record gives (not flagged default); matching tests only
    // limits marked known.
    auto known = [&info](const ParamValue& v, std::uint32_t bit) {
        if (!v.IsDefault()) info |= bit;
    };
    known(rfMin, S::KnownRfMin);
    known(rfMax, S::KnownRfMax);
    known(refMax, S::KnownRefMax);
    known(prescalerFMax, S::KnownPrescalerFMax);
    known(pdMax, S::KnownPdMax);
    known(phaseNoiseFOM, S::KnownPhaseNoiseFOM);
    known(nCounterBits, S::KnownNCounterBits);
    known(prescaler, S::KnownPrescaler);
    known(nMin, S::KnownNMin);
    known(prescalerNMin, S::KnownPrescalerNMin);
    known(rMin, S::KnownRMin);
    // HasDoubler lets PdFrequency also try twice the reference.
    if (rMin.value < 1.0) info |= S::HasDoubler;

    // R is unlimited only when no width, no rMax and no fixed counter bounds it; the summary then
    // stores INT_MAX and leaves LimitedRMax clear.
    bool unlimitedR = rCounterBits.IsDefault() && rMax.Has(ParamValue::kNotUsed | ParamValue::kDefault) &&
                      !(capabilityFlags & FixedRCounter);
    if (unlimitedR) {
        s.rMax = INT_MAX;
    } else {
        s.rMax = TruncToInt(MaxRCounter());
        info |= S::LimitedRMax;
    }
    // capabilityFlags below 0x800000 are merged into infoFlags; DividerOutsideLoopA and B fall in
    // that range and MatchContext reads them from there.
    s.infoFlags = info | (static_cast<std::uint32_t>(capabilityFlags) & 0x7FFFFFu);

    s.featureFlags = featureFlags;
    s.summaryText1 = summaryText1;
    s.chipName = chipName;
    s.secondLink = secondLink;
    s.productLink = productLink;
    s.summaryText2 = summaryText2;
    s.isFractionalN = isFractionalN != 0 ? 1 : 0;
    s.hasIntegratedVCO = integratedVCO ? 1 : 0;
    s.rfMin = rfMin.value;
    s.rfMax = rfMax.value;
    s.refMax = refMax.value;
    s.prescalerFMax = prescalerFMax.value;
    s.pdMax = pdMax.value;
    // A tabled figure of merit is reduced to its minimum.
    s.phaseNoiseFOM = phaseNoiseFOM.GetMinValue();
    s.nCounterBits = TruncToInt(nCounterBits.value);
    // A default rMin, or one below 1, becomes 1 in the integer summary.
    if (rMin.IsDefault() || rMin.value < 1.0) {
        s.rMin = 1;
    } else {
        s.rMin = TruncToInt(rMin.value);
    }
    // Non-fractional chips leave fracAux and modulus as the summary already held them.
    if (isFractionalN) {
        s.fracAux = TruncToInt(fracAux.value);
        s.modulus = TruncToInt(modulus.value);
    }
    BuildPrescalerRows(s.prescalerRows);
    // The list is empty when not used, the table as integers, or the single value as a one-entry
    // list; a non-empty list makes MatchContext demand a single-channel request.
    if (nCodeList.IsNotUsed()) {
        s.nCodeList.dimension(0);
    } else if (nCodeList.HasTable()) {
        nCodeList.ToIntVector(s.nCodeList);
    } else {
        s.nCodeList.dimension(1);
        s.nCodeList[0] = TruncToInt(nCodeList.value);
    }
    s.summaryValue1 = summaryValue1;
    s.tuningVoltageMax = tuningVoltageMax;
    s.summaryValue2 = summaryValue2;
    s.summaryValue3 = summaryValue3;
    if (integratedVCO) {
        // An existing VCO summary is reused and refilled.
        if (!s.integratedVCOSummary) s.integratedVCOSummary = std::make_unique<VCOShortform>();
        integratedVCO->MakeShortform(*s.integratedVCOSummary);
    } else {
        s.integratedVCOSummary.reset();
    }
}

// ---- The summary -----------------------------------------------------------------

PLLChipShortform::PLLChipShortform(const PLLChipShortform& other) : LibraryRowLinks(other) {
    *this = other;
}

PLLChipShortform& PLLChipShortform::operator=(const PLLChipShortform& o) {
    // Self-assignment returns early.
    if (this == &o) return *this;
    LibraryRowLinks::operator=(o);
    infoFlags = o.infoFlags;
    featureFlags = o.featureFlags;
    summaryText1 = o.summaryText1;
    chipName = o.chipName;
    secondLink = o.secondLink;
    secondLinkEnabled = o.secondLinkEnabled;
    productLink = o.productLink;
    summaryText2 = o.summaryText2;
    isFractionalN = o.isFractionalN;
    hasIntegratedVCO = o.hasIntegratedVCO;
    rfMin = o.rfMin;
    rfMax = o.rfMax;
    refMax = o.refMax;
    prescalerFMax = o.prescalerFMax;
    pdMax = o.pdMax;
    phaseNoiseFOM = o.phaseNoiseFOM;
    nCounterBits = o.nCounterBits;
    rMin = o.rMin;
    rMax = o.rMax;
    fracAux = o.fracAux;
    modulus = o.modulus;
    prescalerRows = o.prescalerRows;
    nCodeList = o.nCodeList;
    summaryValue1 = o.summaryValue1;
    tuningVoltageMax = o.tuningVoltageMax;
    summaryValue2 = o.summaryValue2;
    summaryValue3 = o.summaryValue3;
    // The VCO summary is copied deeply, and its next link is cleared so the copy is not linked to
    // another summary.
    integratedVCOSummary =
        o.integratedVCOSummary ? std::make_unique<VCOShortform>(*o.integratedVCOSummary) : nullptr;
    if (integratedVCOSummary) integratedVCOSummary->next = nullptr;
    libraryName = o.libraryName;
    // Match results (candidates, candidateCount, plainMatch) are copied too, so a copy keeps the
    // last match.
    std::copy(std::begin(o.candidates), std::end(o.candidates), std::begin(candidates));
    candidateCount = o.candidateCount;
    plainMatch = o.plainMatch;
    return *this;
}

// Finds the highest phase-detector frequency not above p for reference f with R in rMin..rMax, and
// 0 when none fits. With f = 10 MHz and p = 3 MHz, R = ceil(3.33) = 4 gives 2.5 MHz; with a
// doubler R = ceil(6.67) = 7 gives 2.857 MHz, which wins.
double PLLChipShortform::PdFrequency(double f, double p) const {
    if (f > refMax) return 0.0;
    // Written with ! so NaN inputs also return 0.
    if (!(p > 0.0) || !(f > 0.0)) return 0.0;
    // An rMin of 0 or less still gives an R of at least 1.
    double rLow = std::max(1, rMin);
    double r1 = std::max(rLow, std::ceil(f / p));
    double c1 = f / r1;
    bool valid1 = r1 <= rMax;
    if (!(infoFlags & HasDoubler)) return valid1 ? c1 : 0.0;
    double r2 = std::max(rLow, std::ceil(2.0 * f / p));
    double c2 = 2.0 * f / r2;
    bool valid2 = r2 <= rMax;
    // With both valid, the larger frequency is kept.
    if (valid1 && valid2) return c2 > c1 ? c2 : c1;
    if (valid1) return c1;
    if (valid2) return c2;
    return 0.0;
}

// Takes the first prescaler row whose largest N can reach fU at the phase-detector frequency it
// allows, and records that prescaler and frequency in c.
bool PLLChipShortform::CheckCandidate(const PLLContext& req, CandidateConfig& c) const {
    c.configFlags &= ~CandidateConfig::CheckMark;
    double fL = req.fLower;
    double fU = req.fUpper;
    // When the counter sees the VCO before its divider, the counted range is the output range
    // times the divider.
    if (c.configFlags & CandidateConfig::CounterSeesVCO) {
        fL *= c.divider;
        fU *= c.divider;
    }
    for (const PrescalerConfig& row : prescalerRows) {
        int nmin = std::max(1, std::max(row.nMinA, row.nMinB));
        // pd is bounded by fL over the smallest N and by pdMax. Example: fL = 900 MHz, nmin = 32
        // and pdMax = 10 MHz give 10 MHz; fU = 1 GHz with nMax 65535 needs only 15.26 kHz, so the
        // row fits.
        double pd = std::min(fL / nmin, pdMax);
        // With a fixed reference, pd becomes what R division of that reference can reach.
        if (req.Has(PLLContext::FixedReference)) pd = PdFrequency(req.reference, pd);
        if (row.nMax > 0 && fU / row.nMax <= pd) {
            c.configFlags |= CandidateConfig::PrescalerFits;
            c.pdFrequency = pd;
            c.prescaler = row.prescaler;
            return true;
        }
    }
    return false;
}

bool PLLChipShortform::MatchContext(const PLLContext& req) {
    // Every match starts afresh: the outcome of an earlier match must not
    // decide which configurations this one offers.
    candidateCount = 0;
    plainMatch = 0;

    // requiredKind 1 asks for fractional-N; a chip of the other kind is rejected.
    bool wantFractional = req.requiredKind == 1;
    if (wantFractional != (isFractionalN != 0)) return false;
    // A requested output divider rules out chips with an on-chip VCO.
    if (req.Has(PLLContext::OutputDivider) && (hasIntegratedVCO || integratedVCOSummary)) return false;
    if (!req.Has(PLLContext::SingleChannel) && nCodeList.Size() > 0) return false;

    double fU = req.fUpper;
    double fL = req.fLower;
    // The RF limits are checked against the range before the output divider; a divider of 0 or
    // below counts as 1.
    if (req.Has(PLLContext::OutputDivider)) {
        int d = std::max(1, req.outputDivider);
        fU /= d;
        fL /= d;
    }
    // Only limits marked known in infoFlags are checked.
    bool fits = !((infoFlags & KnownRfMax) && rfMax < fU) && !((infoFlags & KnownRfMin) && fL < rfMin);

    if (!integratedVCOSummary) {
        if (fits) {
            candidates[0] = CandidateConfig();
            candidateCount = 1;
            plainMatch = 1;
        }
    } else {
        struct Answer {
            int divider = 1;
            double lext = -1.0;
            bool noInductor = false;
        } answers[6];
        int answerCount = 0;
        VCOShortform& vco = *integratedVCOSummary;
        int option = 0;
        // Asks the VCO summary for up to six matches, each search continuing after the divider
        // used last. An index below 0 is a match without a divider, which ends the search as a
        // plain match.
        while (answerCount < 6 && vco.MatchContext(option, req, false)) {
            Answer& answer = answers[answerCount++];
            answer.lext = vco.fittedLext;
            answer.noInductor = vco.MatchNeedsNoInductor();
            int index = vco.MatchedDividerIndex();
            if (index < 0) {
                answer.divider = 1;
                plainMatch = 1;
                break;
            }
            answer.divider = vco.dividers[index];
            option = index + 1;
        }

        if (plainMatch) {
            CandidateConfig c;
            if (answers[0].noInductor) c.configFlags |= CandidateConfig::LextNotNeeded;
            candidates[0] = c;
            candidateCount = 1;
        } else {
            // With only B set, the counter sees the VCO. With both set, each divided option is
            // offered twice, without and with CounterSeesVCO, so there are at most twelve
            // candidates.
            bool a = (infoFlags & SynthChipContext::DividerOutsideLoopA) != 0;
            bool b = (infoFlags & SynthChipContext::DividerOutsideLoopB) != 0;
            for (int i = 0; i < answerCount; ++i) {
                CandidateConfig c;
                c.configFlags = 0;
                c.divider = answers[i].divider;
                c.lext = answers[i].lext;
                if (answers[i].noInductor) c.configFlags |= CandidateConfig::LextNotNeeded;
                if (b && !a) c.configFlags |= CandidateConfig::CounterSeesVCO;
                candidates[candidateCount++] = c;
                if (a && b && c.divider > 1) {
                    c.configFlags |= CandidateConfig::CounterSeesVCO;
                    candidates[candidateCount++] = c;
                }
            }
        }
        // With no VCO match, one default candidate is left and the chip is rejected.
        if (candidateCount == 0) {
            candidates[0] = CandidateConfig();
            candidateCount = 1;
            plainMatch = 1;
            return false;
        }
    }

    // The candidates stay filled even when the frequency limits or the reference fail.
    if (!fits) return false;
    if (req.Has(PLLContext::FixedReference) && (infoFlags & KnownRefMax) && refMax < req.reference)
        return false;

    // Candidates are compacted in place, in order, with valid set on those kept.
    int kept = 0;
    for (int i = 0; i < candidateCount; ++i) {
        CandidateConfig c = candidates[i];
        c.valid = CheckCandidate(req, c) ? 1 : 0;
        if (c.valid) candidates[kept++] = c;
    }
    candidateCount = kept;
    return kept > 0;
}

void PLLChipShortform::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        // Fields are written in exactly the order the reader below takes them.
        ar.WriteUInt16(kVersion);
        ar.WriteInt32(static_cast<std::int32_t>(infoFlags));
        ar.WriteInt32(featureFlags);
        for (const std::string* s : {&summaryText1, &chipName, &secondLink, &productLink, &summaryText2})
            ar.WriteString(*s);
        ar.WriteInt32(isFractionalN);
        ar.WriteInt32(hasIntegratedVCO);
        for (double v : {rfMin, rfMax, phaseNoiseFOM, refMax, prescalerFMax, pdMax}) ar.WriteDouble(v);
        for (int v : {nCounterBits, rMin, rMax, fracAux, modulus}) ar.WriteInt32(v);
        for (double v : {summaryValue1, tuningVoltageMax, summaryValue2, summaryValue3}) ar.WriteDouble(v);
        ar.WriteInt32(prescalerRows.Size());
        for (const PrescalerConfig& row : prescalerRows) {
            ar.WriteInt32(row.prescaler);
            ar.WriteInt32(row.nMinA);
            ar.WriteInt32(row.nMinB);
            ar.WriteInt32(row.nMax);
            ar.WriteDouble(row.fMax);
        }
        // When the flag is set without a summary, an empty VCO summary is written so the reader
        // still finds the block it expects.
        if (hasIntegratedVCO) {
            VCOShortform empty;
            (integratedVCOSummary ? *integratedVCOSummary : empty).Serialize(ar);
        }
        nCodeList.Serialize(ar);
        return;
    }

    std::uint16_t version = ar.ReadUInt16();
    // Version 0 and versions above kVersion are refused.
    if (version < 1 || version > kVersion) ar.Malformed("chip summary of version " + std::to_string(version));
    infoFlags = static_cast<std::uint32_t>(ar.ReadInt32());
    featureFlags = ar.ReadInt32();
    for (std::string* s : {&summaryText1, &chipName, &secondLink, &productLink, &summaryText2})
        *s = ar.ReadString();
    isFractionalN = ar.ReadInt32();
    hasIntegratedVCO = ar.ReadInt32();
    for (double* v : {&rfMin, &rfMax, &phaseNoiseFOM, &refMax, &prescalerFMax, &pdMax}) *v = ar.ReadDouble();
    nCounterBits = ar.ReadInt32();
    rMin = ar.ReadInt32();
    // Before version 3, rMax, fracAux and modulus keep their current values.
    if (version >= 3) {
        rMax = ar.ReadInt32();
        fracAux = ar.ReadInt32();
        modulus = ar.ReadInt32();
    }
    for (double* v : {&summaryValue1, &tuningVoltageMax, &summaryValue2, &summaryValue3})
        *v = ar.ReadDouble();
    // At most 65536 rows, each at least 24 bytes: four int32 values and a double.
    std::int32_t n = ar.ReadCount(1 << 16, 24, "prescaler row count");
    prescalerRows.dimension(n);
    for (PrescalerConfig& row : prescalerRows) {
        row.prescaler = ar.ReadInt32();
        row.nMinA = ar.ReadInt32();
        row.nMinB = ar.ReadInt32();
        row.nMax = ar.ReadInt32();
        row.fMax = ar.ReadDouble();
    }
    // Version 1 carries no VCO summary, so the existing one is left as it is.
    if (version >= 2) {
        if (hasIntegratedVCO) {
            if (!integratedVCOSummary) integratedVCOSummary = std::make_unique<VCOShortform>();
            integratedVCOSummary->Serialize(ar);
        } else {
            integratedVCOSummary.reset();
        }
    }
    // Before version 4, nCodeList keeps its current content.
    if (version >= 4) nCodeList.Serialize(ar);
}

// Column 0 is the product link, and column 1 the second link when enabled; an empty text or any
// other column gives null.
const std::string* PLLChipShortform::LinkAddress(int column) const {
    if (column == 0) return productLink.empty() ? nullptr : &productLink;
    if (column == 1 && secondLinkEnabled && !secondLink.empty()) return &secondLink;
    return nullptr;
}
