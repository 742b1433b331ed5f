/*
 * Holds one synthesiser's frequency plan: chip limits, the specification's band and modulation,
 * and the solution chosen for a crystal (phase-detector frequency, R divider, doubler, clock
 * dividers, deviation codes, report text). SetChip must run before SetFromSpecification, because
 * it resets the plan and sets the chip record and family clock limits that SetFromSpecification
 * reads. The searches (HighestPD, CheckReceiverClocks, QuantiseDeviation) then write their choices
 * into the plan, and Describe turns them into reportText. SaveInputs and RestoreInputs move the
 * chosen values through StoredResults. DividerRecord is a separate record with fixed rate and
 * deviation grids, filled only for ZR414.
 */
#include "pll/freq_plan.h"

#include "elements/param_value.h"
#include "framework/eng_numbers.h"
#include "pll/chip_record.h"
#include "pll/design_spec.h"
#include "pll/modulation_codes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

FreqPlan::FreqPlan() {
    Reset();
}

// Clears the chip limits and the specification only; crystal, pdFrequency, the dividers, planValid
// and the texts keep their values. modulation -1 stands for no modulation.
void FreqPlan::Reset() {
    firstChannel = lastChannel = 0.0;
    vcoDivider = 1;
    modulation = -1;
    modulationMask = 0;
    chipName.clear();
    chipCode = 0;
    chipRecord = nullptr;
    planFlags = 0;
    minReference = maxReference = maxPd = 0.0;
    maxR = minN = maxN = modulus = 0;
    deviationSteps = gfskSteps = maxDeviationCode = maxGfskExponent = maxDividerFactor = 0;
    minRate = maxRate = 0.0;
    maxDemodDivide = maxCdrDivide = 0;
    maxClockAsk = maxClockFsk = maxClock = clockTolerance = 0.0;
}

// Copies the same sixteen values that RestoreInputs reads back, field for field; gfskModControl
// and txDeviationCode are not among them.
void FreqPlan::SaveInputs(StoredResults& out) const {
    out.crystal = crystal;
    out.planDataRate = planDataRate;
    out.pdFrequency = pdFrequency;
    out.rDivider = rDivider;
    out.refDoubler = refDoubler;
    out.dividerFactor = dividerFactor;
    out.indexCounter = indexCounter;
    out.bbosClockDivide = bbosClockDivide;
    out.demodClockDivide = demodClockDivide;
    out.cdrClockDivide = cdrClockDivide;
    out.sequencerClockDivide = sequencerClockDivide;
    out.planValid = planValid;
    out.errorText = errorText;
    out.reportText = reportText;
    out.notesText = notesText;
    out.planMode = planMode;
}

void FreqPlan::RestoreInputs(const StoredResults& in) {
    crystal = in.crystal;
    planDataRate = in.planDataRate;
    pdFrequency = in.pdFrequency;
    rDivider = in.rDivider;
    refDoubler = in.refDoubler;
    dividerFactor = in.dividerFactor;
    indexCounter = in.indexCounter;
    bbosClockDivide = in.bbosClockDivide;
    demodClockDivide = in.demodClockDivide;
    cdrClockDivide = in.cdrClockDivide;
    sequencerClockDivide = in.sequencerClockDivide;
    planValid = in.planValid;
    errorText = in.errorText;
    reportText = in.reportText;
    notesText = in.notesText;
    planMode = in.planMode;
}

namespace {

// A linear scan of the list; an empty list gives false.
bool IsChip(int code, std::initializer_list<int> codes) {
    for (int c : codes)
        if (c == code) return true;
    return false;
}

// Rounds half up: 2.5 gives 3 and -2.5 gives -2.
int NearestInt(double x) {
    return TruncToInt(std::floor(x + 0.5));
}

// Frequencies in the plan's texts: engineering form with "Hz" and up to nine
// significant digits.
std::string Hz(double x) {
    std::string out;
    FormatEngineering(out, "Hz", EngPrefix | EngAutoDigits, x, (9 << 4) | 1);
    return out;
}

// Output longer than 511 characters is cut off by snprintf.
std::string Printf(const char* format, auto... args) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

} // namespace

// Every chip with a family entry in SetChip except the three ZR412 codes, which make up family B.
bool FreqPlan::IsFamilyA() const {
    return IsChip(chipCode,
                  {ChipCode::ZR401, ChipCode::ZR402, ChipCode::ZR403, ChipCode::ZR404, ChipCode::ZR411,
                   ChipCode::ZR411_1, ChipCode::ZR413, ChipCode::ZR415, ChipCode::ZR421});
}

// Only kTx1, kTx2 and kTrx1 have a nonzero maxDividerFactor, so other chips never use the data
// clock.
bool FreqPlan::UsesDataClock() const {
    return (modulation == ModulationCode::GOOK || modulation == ModulationCode::GFSK) && maxDividerFactor > 0;
}

bool FreqPlan::IsFamilyB() const {
    return IsChip(chipCode, {ChipCode::ZR412, ChipCode::ZR412_N, ChipCode::ZR412_V});
}

// Reset comes first, so no limit of an earlier chip survives; a null record leaves the plan empty
// and returns false. Codes with no family keep zero step counts and dividers, so QuantiseDeviation
// returns 0 and no receiver clocks are found.
bool FreqPlan::SetChip(const SynthChipContext* chip, int code) {
    Reset();
    if (!chip) return false;
    chipCode = code;
    chipRecord = chip;
    chipName = chip->chipName;
    if (chip->hasReceiver) planFlags |= HasReceiver;
    if (chip->capabilityFlags & SynthChipContext::ReferenceDoubler) planFlags |= HasDoubler;
    minReference = chip->refMin.value;
    maxReference = chip->refMax.value;
    maxPd = chip->pdMax.value;
    // A record that gives no R counter size would have the searches walk two
    // thousand million dividers; no chip divides its reference further than this.
    maxR = std::min(TruncToInt(chip->MaxRCounter()), kLargestRSearched);
    minN = TruncToInt(chip->nMin.GetMinValue());
    maxN = TruncToInt(chip->MaxNCounter());
    modulus = TruncToInt(chip->modulus.value);

    struct Family {
        std::int32_t flags, deviationSteps, gfskSteps, maxDeviationCode, maxGfskExponent, maxDividerFactor,
            maxDemodDivide, maxCdrDivide;
        double maxClockAsk, maxClockFsk, clockTolerance;
    };
    const Family* family = nullptr;
    // Fields in order: flags, deviationSteps, gfskSteps, maxDeviationCode, maxGfskExponent,
    // maxDividerFactor, maxDemodDivide, maxCdrDivide, maxClockAsk, maxClockFsk, clockTolerance;
    // kTrx1, for example, allows 4 demodulator dividers, 255 CDR dividers and a 2% clock
    // tolerance.
    static constexpr Family kTx1{0, 4096, 4096, 127, 7, 127, 0, 0, 0.0, 0.0, 0.0};
    static constexpr Family kTx2{0, 16384, 4096, 511, 7, 127, 0, 0, 0.0, 0.0, 0.0};
    static constexpr Family kTrx1{DividerScalesDeviation, 16384, 4096, 511, 7, 127, 4, 255, 6e6, 12e6, 0.02};
    static constexpr Family kTrx2{DividerScalesDeviation, 65536, 65536, 511, 0, 0, 15, 255, 0.0, 15e6, 0.02};
    // Chips without a GFSK data clock (no D) move GFSK on the linear grid, so
    // they need its step count too.
    static constexpr Family kTrx5{DividerScalesDeviation, 16384, 16384, 511, 0, 0, 4, 255, 0.0, 12e6, 0.02};
    // The fractional-N transceivers 4130 and 4210 deviate through the
    // fractional word on the same linear grid and recover data with the
    // demodulator and CDR dividers of the other transceivers.
    static constexpr Family kTrx3{DividerScalesDeviation, 16384, 16384, 511, 0, 0, 4, 255, 6e6, 12e6, 0.02};
    // The code groups do not overlap, so at most one family matches.
    if (IsChip(code, {ChipCode::ZR401, ChipCode::ZR402}))
        family = &kTx1;
    else if (IsChip(code, {ChipCode::ZR403, ChipCode::ZR404}))
        family = &kTx2;
    else if (IsChip(code, {ChipCode::ZR411, ChipCode::ZR411_1}))
        family = &kTrx1;
    else if (IsChip(code, {ChipCode::ZR412, ChipCode::ZR412_N, ChipCode::ZR412_V}))
        family = &kTrx2;
    else if (code == ChipCode::ZR415)
        family = &kTrx5;
    else if (IsChip(code, {ChipCode::ZR413, ChipCode::ZR421}))
        family = &kTrx3;
    if (family) {
        planFlags |= family->flags;
        deviationSteps = family->deviationSteps;
        gfskSteps = family->gfskSteps;
        maxDeviationCode = family->maxDeviationCode;
        maxGfskExponent = family->maxGfskExponent;
        maxDividerFactor = family->maxDividerFactor;
        maxDemodDivide = family->maxDemodDivide;
        maxCdrDivide = family->maxCdrDivide;
        maxClockAsk = family->maxClockAsk;
        maxClockFsk = family->maxClockFsk;
        clockTolerance = family->clockTolerance;
    }
    return true;
}

// Reads chipRecord and the family clock limits, so SetChip must have run. The mask is a single bit
// for codes 0 to 30 and 0 otherwise. The first chip entry with the same code gives the rate
// window; amplitude and FSK codes then take maxClock from the family, where some families hold 0.
void FreqPlan::SetFromSpecification(double first, double last, int divider, int code) {
    firstChannel = first;
    lastChannel = last;
    vcoDivider = divider;
    modulation = code;
    modulationMask = code >= 0 && code < 31 ? 1 << code : 0;
    // A chip without an entry for the modulation gets no rate window: every
    // data rate is then refused instead of being planned against stale limits.
    minRate = maxRate = maxClock = 0.0;
    if (chipRecord) {
        for (const ModType& entry : chipRecord->modulations) {
            if (entry.code != code) continue;
            maxRate = entry.maxRate;
            minRate = entry.minRate;
            maxClock = entry.rateClockLimit;
            break;
        }
    }
    switch (code) {
    case ModulationCode::ASK:
    case ModulationCode::OOK:
    case ModulationCode::GOOK:
        maxClock = maxClockAsk;
        break;
    case ModulationCode::FSK:
    case ModulationCode::GFSK:
    case ModulationCode::RCFSK:
    case ModulationCode::FSK3:
    case ModulationCode::RCFSK3:
    case ModulationCode::FSK4:
    case ModulationCode::RCFSK4:
        maxClock = maxClockFsk;
        break;
    default:
        break; // 3GFSK, 4GFSK and DSSS keep the chip's own limit
    }
}

// Integer-N chips (modulus 0 or less) stop at maxN; otherwise the top fraction is added, e.g. maxN
// 255 with modulus 4096 gives about 255.99976.
double FreqPlan::LargestFractionalN() const {
    if (modulus <= 0) return maxN;
    return maxN + static_cast<double>(modulus - 1) / modulus;
}

// The lowest channel must be reachable with N at least minN and the highest with the top
// fractional N.
bool FreqPlan::CoversBand(double pd) const {
    return LargestFractionalN() * pd >= lastChannel && minN * pd <= firstChannel;
}

bool FreqPlan::UsablePD(double pd) const {
    return pd <= maxPd && CoversBand(pd);
}

bool FreqPlan::InReferenceWindow(double x) const {
    return x >= minReference && x <= maxReference;
}

// With no lower reference limit only the upper bound is named.
std::string FreqPlan::ReferenceWindowText() const {
    if (minReference > 0.0) return "from " + Hz(minReference) + " to " + Hz(maxReference);
    return "of at most " + Hz(maxReference);
}

// Tries each demodulator divider i whose clock x / i stays within maxClock, picks the CDR divider
// n nearest (x / i) / (32 rate) within [1, maxCdrDivide], and keeps the pair closest to 32 times
// the rate; ties keep the smaller i. Example: rate 9600 (wanted 307.2 kHz), x 10 MHz: i 1 gives n
// 33 and 303.03 kHz; i 2 gives n 16 and 312.5 kHz; i 3 ties i 1, so i 1, n 33 wins. Non-positive
// inputs return the default record.
FreqPlan::ReceiverClocks FreqPlan::NearestReceiverClocks(double rate, double x) const {
    ReceiverClocks best;
    if (!(rate > 0.0) || !(x > 0.0)) return best;
    const double c = 32.0 * rate;
    double bestError = kNoCandidate;
    for (int i = 1; i <= maxDemodDivide; ++i) {
        if (x / i > maxClock) continue;
        const double ratio = std::floor((x / i) / c + 0.5);
        // Below half the wanted clock the nearest CDR divider is 1.
        const int n =
            std::min(ratio > 2e9 ? maxCdrDivide : std::max(1, static_cast<int>(ratio)), maxCdrDivide);
        if (n <= 0) continue;
        const double clock = x / (static_cast<double>(n) * i);
        const double e = std::fabs(clock - c);
        if (e < bestError) {
            best = {i, n, clock};
            bestError = e;
        }
    }
    return best;
}

// The 1.00001 factor keeps a clock lying exactly on the tolerance edge from being refused through
// rounding; with the example above, 4.17 kHz off 307.2 kHz is 1.36%, inside 2%.
bool FreqPlan::ReceiverClocksFit(const ReceiverClocks& clocks, double rate) const {
    const double c = 32.0 * rate;
    return clocks.demodDivide > 0 && std::fabs(clocks.cdrClock - c) <= clockTolerance * c * 1.00001;
}

// The plan's dividers change only when the nearest pair fits; otherwise they keep their earlier
// values.
bool FreqPlan::CheckReceiverClocks(double rate, double x) {
    const ReceiverClocks best = NearestReceiverClocks(rate, x);
    if (!ReceiverClocksFit(best, rate)) return false;
    demodClockDivide = best.demodDivide;
    cdrClockDivide = best.cdrDivide;
    return true;
}

// The top N here is fractional and the result is stored only when asked; ChooseHighestPD uses the
// crystal with maxN + 1 and always stores.
double FreqPlan::FindPDFrequency(bool store, double x) {
    return HighestPD(x, LargestFractionalN(), store);
}

bool FreqPlan::ChooseHighestPD() {
    return HighestPD(crystal, maxN + 1.0, true) > 0.0;
}

// R runs from 1 to maxR - 1, so maxR itself is never tried and maxR of 1 or less finds nothing (pd
// 0). The strict comparison keeps the smallest R for a value and prefers the plain reference over
// the doubled one on a tie: a 10 MHz crystal doubled and divided by 2 does not replace 10 MHz
// divided by 1.
FreqPlan::PDChoice FreqPlan::HighestPDFrom(double reference, double nTop) const {
    PDChoice best;
    auto consider = [&](double from, int doubler) {
        for (int r = 1; r <= maxR - 1; ++r) {
            const double p = from / r;
            if (p <= maxPd && nTop * p >= lastChannel && minN * p <= firstChannel && p > best.pd)
                best = {p, r, doubler};
        }
    };
    consider(reference, 0);
    if (planFlags & HasDoubler) consider(2.0 * reference, 1);
    return best;
}

// Nothing is stored when no phase-detector frequency qualifies.
double FreqPlan::HighestPD(double reference, double nTop, bool store) {
    const PDChoice best = HighestPDFrom(reference, nTop);
    if (best.pd > 0.0 && store) {
        pdFrequency = best.pd;
        rDivider = best.rDivider;
        refDoubler = best.refDoubler;
    }
    return best.pd;
}

// By crystal band, e.g. 10 MHz gives 8 and anything from 32 MHz up gives 32.
std::int32_t FreqPlan::BbosClockDivide(double x) {
    if (x < 8e6) return 4;
    if (x < 16e6) return 8;
    if (x < 32e6) return 16;
    return 32;
}

// A 10 MHz crystal gives 100 for FSK and 250 for amplitude modulation.
std::int32_t FreqPlan::SequencerClockDivide(double x, int code) {
    return NearestInt(x / (ModulationCode::IsAmplitude(code) ? 40e3 : 100e3));
}

// Needs crystal and modulation set before it.
void FreqPlan::SetClockDividers() {
    bbosClockDivide = BbosClockDivide(crystal);
    sequencerClockDivide = SequencerClockDivide(crystal, modulation);
}

// Also reruns CheckReceiverClocks for receivers, which may change the demodulator and CDR dividers
// as it reports them.
void FreqPlan::Describe() {
    std::string text;
    if (planFlags & HasDoubler)
        text += refDoubler ? "Enable Reference Doubler\n" : "Disable Reference Doubler\n";
    const bool gfsk = modulation == ModulationCode::GFSK;
    if (modulation == ModulationCode::FSK || (gfsk && !UsesDataClock())) {
        // Example: a 10 MHz phase detector with 16384 steps gives steps of about 610.35 Hz and,
        // with code 511, a maximum of about 311.9 kHz.
        const double step = deviationSteps > 0 ? pdFrequency / deviationSteps : 0.0;
        text += Printf("%s Deviation in multiples of %s to a maximum of %s\n", gfsk ? "GFSK" : "FSK",
                       Hz(step).c_str(), Hz(maxDeviationCode * step).c_str());
    } else if (UsesDataClock()) {
        if (gfsk) {
            const double step = gfskSteps > 0 ? pdFrequency / gfskSteps : 0.0;
            text += "GFSK Deviations {";
            // Lists step times 2^k for k from 0 to maxGfskExponent - 1; with 1 MHz over 4096 steps
            // that is 244.14 Hz up to 15.625 kHz.
            for (int k = 0; k < maxGfskExponent; ++k) {
                if (k) text += ", ";
                text += Hz(step * std::ldexp(1.0, k));
            }
            text += "}\n";
        }
        text += Printf("INDEX_COUNTER = %d \t\tDIVIDER_VALUE = %d\n", indexCounter, dividerFactor);
    }
    if (planFlags & HasReceiver) {
        CheckReceiverClocks(planDataRate, crystal);
        // A zero divider is shown as a 0 Hz clock, and the percentage is 0 when the data rate is
        // not positive.
        const double demodClock = demodClockDivide > 0 ? crystal / demodClockDivide : 0.0;
        const double cdrClock = cdrClockDivide > 0 ? demodClock / cdrClockDivide : 0.0;
        const double wanted = 32.0 * planDataRate;
        text += Printf("DMOD_CLK_DIVIDE = %d \t\tDMOD_CLK = %s\n", demodClockDivide, Hz(demodClock).c_str());
        text += Printf("CDR_CLK_DIVIDE = %d \t\tCDR_CLK = %s\n", cdrClockDivide, Hz(cdrClock).c_str());
        text += Printf("CDR_CLK difference from 32*DataRate = %3.1f%%\n",
                       wanted > 0.0 ? 100.0 * std::fabs(cdrClock - wanted) / wanted : 0.0);
    }
    reportText = text;
}

// Non-finite deviations count as 0, and chips flagged DividerScalesDeviation shrink the step by
// the VCO divider. With the data clock, GFSK is quantised to step times a power of two
// (gfskModControl gets the exponent); otherwise to whole steps (txDeviationCode gets the count). A
// negative direction rounds down, a positive one up, and 0 to the nearest value.
double FreqPlan::QuantiseDeviation(double d, int direction) {
    if (!std::isfinite(d)) d = 0.0;
    const double div = (planFlags & DividerScalesDeviation) && vcoDivider > 0 ? vcoDivider : 1.0;
    if (modulation == ModulationCode::GFSK && UsesDataClock()) {
        if (gfskSteps <= 0 || !(pdFrequency > 0.0)) return 0.0;
        const double step = pdFrequency / (div * gfskSteps);
        const double ratio = d / step;
        if (!(ratio > 0.0)) {
            gfskModControl = 0;
            return step;
        }
        const double e = std::log2(ratio);
        auto clampK = [&](double k) { return static_cast<int>(std::clamp(k, 0.0, double(maxGfskExponent))); };
        int k;
        if (direction < 0) {
            // The 0.01 margin in log2 keeps a value just above a power of two from moving up, or
            // just below from moving down.
            k = clampK(std::floor(e - 0.01));
        } else if (direction > 0) {
            k = clampK(std::ceil(e + 0.01));
        } else {
            // The nearest neighbour is judged in linear terms: a ratio of 3 ties 2 and 4 and takes
            // 2, while 3.2 takes 4.
            const double k0 = std::floor(e + 0.5);
            int lower, upper;
            if (e <= k0) {
                lower = clampK(std::floor(e - 1e-6));
                upper = clampK(k0);
            } else {
                lower = clampK(k0);
                upper = clampK(std::ceil(e + 1e-6));
            }
            k = std::ldexp(1.0, upper) - ratio < ratio - std::ldexp(1.0, lower) ? upper : lower;
        }
        gfskModControl = k;
        return std::ldexp(1.0, k) * step;
    }
    const int m = modulation == ModulationCode::GFSK ? gfskSteps : deviationSteps;
    // No step count or phase-detector frequency gives 0 and leaves txDeviationCode as it was.
    if (m <= 0 || !(pdFrequency > 0.0)) return 0.0;
    const double step = pdFrequency / (div * m);
    double n;
    // Example: 10 MHz over 16384 steps is about 610.35 Hz; 50 kHz is 81.92 steps, rounded to 82
    // and about 50.05 kHz.
    if (direction < 0)
        n = std::floor(d / step - 0.01);
    else if (direction > 0)
        n = std::ceil(d / step + 0.01);
    else
        n = std::floor(d / step + 0.5);
    // Code 0 would send no deviation at all: the smallest is one step.
    n = std::clamp(n, 1.0, static_cast<double>(std::max(maxDeviationCode, 1)));
    txDeviationCode = static_cast<int>(n);
    return n * step;
}

// When the counter sees the VCO the VCO divider is the step divider, otherwise the loop divider.
// Only ZR414 gets grids; other chips keep zero steps, so their quantisers return 0 and
// DeviationCode returns 1.
void DividerRecord::SetFromSpecification(const DesignSpecification& spec) {
    spare = 0;
    reference = 0.0;
    rValue = 1.0;
    pdFrequency = 0.0;
    minRate = maxRate = rateStep = 0.0;
    minDeviation = maxDeviation = deviationStep = 0.0;
    multiplier = 1.0;
    chipCode = spec.chipCode;
    if (spec.counterSeesVco) {
        stepDivider = spec.vcoDivider;
        loopDivider = 1.0;
    } else {
        loopDivider = spec.vcoDivider;
        stepDivider = 1.0;
    }
    if (chipCode != ChipCode::ZR414) return;
    // The crystal drives the phase detector directly with R 1; rates and deviations move in 100 Hz
    // steps.
    reference = pdFrequency = spec.crystalFrequency;
    rValue = 1.0;
    if (spec.modulation == ModulationCode::GOOK) {
        minRate = 2400.0;
        maxRate = 19200.0;
    } else {
        minRate = 1000.0;
        maxRate = 300000.0;
    }
    rateStep = 100.0;
    minDeviation = 100.0;
    maxDeviation = 409500.0;
    deviationStep = 100.0;
}

namespace {

// The offset moves the value by whole steps before rounding to the nearest step, then the result
// is clamped: 12345 with a 100 step gives 12300, and with offset 1 gives 12400.
double SnapToGrid(int offset, double x, double low, double high, double step) {
    if (!(step > 0.0)) return 0.0;
    double v = std::floor((offset * step + x) / step + 0.5) * step;
    if (v > high)
        v = high;
    else if (v < low)
        v = low;
    return v;
}

} // namespace

double DividerRecord::QuantiseDataRate(int offset, double rate) const {
    return SnapToGrid(offset, rate, minRate, maxRate, rateStep);
}

double DividerRecord::QuantiseDeviation(int offset, double deviation) const {
    return SnapToGrid(offset, deviation, minDeviation, maxDeviation, deviationStep);
}

// Bad inputs give 1, and small deviations are at least 1: 25 kHz with a 100 Hz step gives 250.
std::int32_t DividerRecord::DeviationCode(double deviation) const {
    if (!(deviationStep > 0.0) || !(deviation > 0.0)) return 1;
    return std::max(1, NearestInt(deviation / deviationStep));
}

// Tries bit counters 16 to 128 with divider nearest reference / (counter rate), clamped to 1..127,
// and keeps the least error; ties keep the smaller counter. Example: 10 MHz and 9600 b/s gives
// counter 16, divider 65 and 9615.4 b/s. With positive inputs it returns true.
bool DividerRecord::DataClock(double rate, std::int32_t& w, std::int32_t& d) const {
    if (!(reference > 0.0) || !(rate > 0.0)) return false;
    double bestError = FreqPlan::kNoCandidate;
    for (int counter : {16, 32, 64, 128}) {
        const double divider = std::clamp(std::floor(reference / (counter * rate) + 0.5), 1.0, 127.0);
        const double error = std::fabs(reference / (divider * counter) - rate);
        if (error < bestError) {
            bestError = error;
            w = counter;
            d = static_cast<std::int32_t>(divider);
        }
    }
    return true;
}

// Demodulator dividers 1 to 8 are tried while reference / i stays within 6 MHz for amplitude or 12
// MHz otherwise, with CDR dividers clamped to 1..255; it returns false when no divider passed the
// clock limit, e.g. never for a 26 MHz reference below i 5 with amplitude modulation.
bool DividerRecord::ReceiverClocks(double rate, bool amplitude, std::int32_t& demod,
                                   std::int32_t& cdr) const {
    if (!(reference > 0.0) || !(rate > 0.0)) return false;
    const double limit = amplitude ? 6e6 : 12e6;
    const double wanted = 32.0 * rate;
    double bestError = FreqPlan::kNoCandidate;
    for (int i = 1; i <= 8; ++i) {
        if (reference / i > limit) continue;
        const double n = std::clamp(std::floor(reference / i / wanted + 0.5), 1.0, 255.0);
        const double error = std::fabs(reference / (i * n) - wanted);
        if (error < bestError) {
            bestError = error;
            demod = i;
            cdr = static_cast<std::int32_t>(n);
        }
    }
    return bestError < FreqPlan::kNoCandidate;
}
