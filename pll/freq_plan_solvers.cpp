// The searches that fill a frequency plan. Data-rate mode keeps the data rate
// and looks for the crystal nearest a wanted one; crystal mode keeps the
// crystal and looks for the nearest data rate. Family A chips derive the GOOK
// and GFSK data clocks from the PD frequency through D and the index counter
// w (so crystal = D R w r exactly), and a transceiver's CDR clock from the
// crystal through the demodulator and CDR dividers (it must lie within the
// clock tolerance of 32 x rate); family B chips run their demodulator clock
// between 2 and 15 MHz.

#include "pll/freq_plan.h"

#include "elements/param_value.h"
#include "framework/eng_numbers.h"
#include "pll/design_spec.h"
#include "pll/modulation_codes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace {

constexpr int kIndexCounters[] = {16, 32, 64, 128};
constexpr double kNone = FreqPlan::kNoCandidate;

// A frequency as it reads inside a sentence: no column padding before it.
std::string Hz(double x) {
    return EngineeringText(x, "Hz", EngPrefix | EngAutoDigits, (9 << 4) | 1);
}

std::string WithValue(const char* format, double hz) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, Hz(hz).c_str());
    return buffer;
}

// floor(x + 0.5) as a loop bound, kept within int range.
long long RoundBound(double x) {
    if (!(x > -1e15)) return -1000000000000000LL;
    if (!(x < 1e15)) return 1000000000000000LL;
    return static_cast<long long>(std::floor(x + 0.5));
}

bool Usable(double value) {
    return value > 0.0 && value < kNone;
}

} // namespace

bool FreqPlan::SolveDataRateMode(double rate, double wanted) {
    return SolveInMode(1, rate, wanted);
}

bool FreqPlan::SolveCrystalMode(double rate, double crystalHz) {
    return SolveInMode(2, rate, crystalHz);
}

bool FreqPlan::SolveInMode(int mode, double rate, double x) {
    const bool dataRateMode = mode == 1;
    planMode = mode;
    planValid = 1;
    StoredResults before;
    SaveInputs(before);
    bool found;
    if (IsFamilyA())
        found = dataRateMode ? SolveForDataRateA(rate, x) : SolveForReferenceA(rate, x);
    else if (IsFamilyB())
        found = dataRateMode ? SolveForDataRateB(rate, x) : SolveForReferenceB(rate, x);
    else
        found = SolveWithoutDataClocks(rate, x, dataRateMode);
    const double searched = dataRateMode ? crystal : planDataRate;
    // The searches keep to the chip's reference window and PD limit; a plan
    // outside them is never offered, whichever search made it.
    if (found && Usable(searched) && Usable(pdFrequency) && InReferenceWindow(crystal) &&
        pdFrequency <= maxPd)
        return true;
    // Nothing usable: the earlier results stay, and the plan says why it is
    // not usable instead of carrying a placeholder crystal.
    const std::string nothingFound =
        dataRateMode ? "No crystal frequency " + ReferenceWindowText() + " found for this data rate"
                     : "No data rate found for this reference frequency";
    const std::string why = planValid ? nothingFound : errorText;
    const std::string notes = notesText;
    RestoreInputs(before);
    notesText = notes;
    return Refuse(why);
}

bool FreqPlan::Refuse(std::string why) {
    errorText = std::move(why);
    planValid = 0;
    return false;
}

// Data-rate mode's refusal of a rate outside the chip's window (also a rate
// that is not positive) and the clamps of the wanted crystal: into the chip's
// reference window, then up to the lowest that reaches the last channel.
bool FreqPlan::PrepareDataRateSearch(double rate, double& x) {
    if (rate > maxRate || rate < minRate || !(rate > 0.0)) {
        return Refuse("Data Rate out of range for chip");
    }
    planDataRate = rate;
    const double nf = LargestFractionalN();
    if (x > maxReference) x = maxReference;
    if (!(x >= minReference)) x = minReference;
    if (nf > 0.0 && x * nf < lastChannel) x = lastChannel / nf;
    return true;
}

bool FreqPlan::SolveForDataRateA(double r, double x) {
    notesText.clear();
    if (!PrepareDataRateSearch(r, x)) return false;
    crystal = kNone;
    pdFrequency = 0.0;
    bool found = false;
    const bool receiver = (planFlags & HasReceiver) != 0;

    if (UsesDataClock()) {
        for (int w : kIndexCounters) {
            for (int R = 1; R <= maxR - 1; ++R) {
                const long long k = RoundBound(x / (static_cast<double>(w) * R * r));
                const long long lo = k - 2 > 1 ? k - 2 : 1;
                // D runs up to the largest divider itself, as the PD steps allow.
                const long long hi = std::min<long long>(k + 3, maxDividerFactor + 1LL);
                for (long long D = lo; D < hi; ++D) {
                    const double c = static_cast<double>(D) * R * w * r;
                    const double p = c / R;
                    if (!(UsablePD(p) && InReferenceWindow(c))) continue;
                    const long long product = D * R * w;
                    const bool better =
                        std::fabs(c - x) < std::fabs(crystal - x) ||
                        (product == static_cast<long long>(dividerFactor) * rDivider * indexCounter &&
                         (w > indexCounter || p > pdFrequency));
                    if (!better) continue;
                    if (receiver && !CheckReceiverClocks(r, c)) continue;
                    crystal = c;
                    rDivider = R;
                    refDoubler = 0;
                    dividerFactor = static_cast<int>(D);
                    pdFrequency = p;
                    indexCounter = w;
                    found = true;
                }
            }
        }
        SetClockDividers();
        Describe();
        return found;
    }

    double c = x;
    if (receiver && !CheckReceiverClocks(r, x)) {
        // The crystal nearest x at which some divider pair brings the CDR
        // clock within tolerance of 32 x rate.
        const double t = 32.0 * r;
        double above = kNone, below = 0.0;
        for (int i = 1; i <= maxDemodDivide; ++i) {
            if (x / i > maxClock) continue;
            const double n = std::max(1.0, std::floor(x / (i * t)));
            for (int pass = 0; pass < 2; ++pass) {
                const double m = std::min(n + pass, static_cast<double>(maxCdrDivide));
                double top = m * i * (1.0 + clockTolerance) * t;
                double bottom = m * i * (1.0 - clockTolerance) * t;
                // Both dividers: a crystal whose demodulator clock would pass
                // the chip's limit cannot recover the data either.
                if (top / i > maxClock) top = kNone;
                if (bottom / i > maxClock) bottom = 0.0;
                if (x < bottom) above = std::min(above, bottom);
                if (top < x) below = std::max(below, top);
            }
        }
        if (above > maxReference) above = kNone;
        if (below < minReference) below = 0.0;
        c = std::fabs(above - x) < std::fabs(below - x) ? above : below;
    }
    crystal = c;
    found = Usable(c) && InReferenceWindow(c) && ChooseHighestPD();
    SetClockDividers();
    Describe();
    return found;
}

bool FreqPlan::SolveForDataRateB(double r, double x) {
    notesText.clear();
    if (!PrepareDataRateSearch(r, x)) return false;
    crystal = kNone;
    pdFrequency = 0.0;
    bool found = false;
    for (int i = 1; i <= maxDemodDivide - 1; ++i) {
        double d = std::min(x / i, 15e6);
        if (d <= 2e6) d = 2e6;
        const double k = std::floor(d / (32.0 * r) + 0.5);
        bool taken = false;
        double clock = 32.0 * k * r;
        double c = i * clock;
        // Both candidates keep the CDR divider within the chip's counter.
        if (k >= 1 && k <= maxCdrDivide && clock >= 2e6 && InReferenceWindow(c) &&
            FindPDFrequency(false, c) > 0.0 && std::fabs(c - x) < std::fabs(crystal - x)) {
            crystal = c;
            demodClockDivide = i;
            cdrClockDivide = static_cast<int>(std::min(k, 2e9));
            found = taken = true;
        }
        clock = 32.0 * (k + 1.0) * r;
        c = i * clock;
        if (k + 1 <= maxCdrDivide && clock <= 15e6 && InReferenceWindow(c) &&
            FindPDFrequency(false, c) > 0.0 && std::fabs(c - x) < std::fabs(crystal - x)) {
            demodClockDivide = i;
            crystal = c;
            cdrClockDivide = static_cast<int>(std::min(k + 1.0, 2e9));
            found = taken = true;
        }
        if (taken) FindPDFrequency(true, crystal);
    }
    SetClockDividers();
    Describe();
    return found;
}

// Crystal mode's refusals of the crystal; false with errorText set.
bool FreqPlan::CheckReference(double x) {
    if (!InReferenceWindow(x)) {
        return Refuse("Reference Frequency out of range for chip");
    }
    if (LargestFractionalN() * x < lastChannel) {
        return Refuse("Reference Frequency too low to reach upper frequency limit");
    }
    return true;
}

double FreqPlan::ClampRate(double r) const {
    if (r > maxRate) r = maxRate;
    if (r < minRate) r = minRate;
    return r;
}

bool FreqPlan::SolveForReferenceA(double r, double x) {
    notesText.clear();
    if (!CheckReference(x)) return false;
    r = ClampRate(r);
    if (!(r > 0.0)) {
        return Refuse("Data Rate out of range for chip");
    }
    crystal = x;
    planDataRate = kNone;
    pdFrequency = 0.0;
    bool found = false;
    const double nf = LargestFractionalN();
    const bool receiver = (planFlags & HasReceiver) != 0;

    if (UsesDataClock()) {
        for (int w : kIndexCounters) {
            for (int R = 1; R <= maxR - 1; ++R) {
                const double p = x / R;
                const long long k = RoundBound(x / (static_cast<double>(w) * R * r));
                const long long lo = k - 2 > 1 ? k - 2 : 1;
                // D runs up to the largest divider itself, as the PD steps allow.
                const long long hi = std::min<long long>(k + 3, maxDividerFactor + 1LL);
                for (long long D = lo; D < hi; ++D) {
                    const double rate = x / (static_cast<double>(D) * R * w);
                    if (!(lastChannel <= nf * p && p <= maxPd && minRate <= rate && rate <= maxRate &&
                          minN * p <= firstChannel))
                        continue;
                    const long long product = D * R * w;
                    const bool better =
                        std::fabs(rate - r) < std::fabs(planDataRate - r) ||
                        product == static_cast<long long>(dividerFactor) * rDivider * indexCounter;
                    if (!better) continue;
                    if (receiver && !CheckReceiverClocks(rate, x)) continue;
                    planDataRate = rate;
                    rDivider = R;
                    dividerFactor = static_cast<int>(D);
                    indexCounter = w;
                    found = true;
                }
            }
        }
        // Without a candidate rDivider may still be 0 (a fresh plan): the PD
        // frequency then stays 0.
        if (found && rDivider > 0) {
            pdFrequency = x / rDivider;
            refDoubler = 0;
        }
        SetClockDividers();
        Describe();
        return found;
    }

    double rate = r;
    if (receiver && !CheckReceiverClocks(r, x)) {
        // The rate nearest r whose 32 x rate the CDR clock can match.
        const double c = x / 32.0;
        const double high = c / (1.0 - clockTolerance);
        const double low = c / (1.0 + clockTolerance);
        double above = kNone, below = 0.0;
        for (int i = 1; i <= maxDemodDivide - 1; ++i) {
            const double n = std::max(1.0, std::floor(c / (r * i)));
            for (int pass = 0; pass < 2; ++pass) {
                const double m = std::min(n + pass, static_cast<double>(maxCdrDivide));
                if (!(m > 0.0)) continue;
                const double top = high / (m * i);
                const double bottom = low / (m * i);
                if (r < bottom) above = std::min(above, bottom);
                if (top < r) below = std::max(below, top);
            }
        }
        if (above > maxRate) above = kNone;
        rate = std::fabs(above - r) < std::fabs(below - r) ? above : below;
    }
    planDataRate = rate;
    found = Usable(rate) && ChooseHighestPD();
    SetClockDividers();
    Describe();
    return found;
}

bool FreqPlan::SolveForReferenceB(double r, double x) {
    notesText.clear();
    if (!InReferenceWindow(x)) {
        return Refuse("Reference Frequency out of range for chip");
    }
    if (!(FindPDFrequency(false, x) > 0.0)) {
        return Refuse("No valid PD Frequency for this reference frequency");
    }
    r = ClampRate(r);
    if (!(r > 0.0)) {
        return Refuse("Data Rate out of range for chip");
    }
    crystal = x;
    planDataRate = kNone;
    pdFrequency = 0.0;
    bool found = false;
    for (int i = 1; i <= maxDemodDivide - 1; ++i) {
        const double clock = x / i;
        if (clock >= 2e6 && clock <= 15e6) {
            double k = std::floor(clock / (32.0 * r));
            k = std::min(k, static_cast<double>(maxCdrDivide - 1));
            k = std::max(k, 1.0);
            for (double divider : {k, k + 1.0}) {
                const double rate = clock / (32.0 * divider);
                // The nearest clock may give a rate the chip cannot send.
                if (rate < minRate || rate > maxRate) continue;
                if (std::fabs(planDataRate - r) > std::fabs(rate - r)) {
                    planDataRate = rate;
                    demodClockDivide = i;
                    cdrClockDivide = static_cast<int>(divider);
                    found = true;
                }
            }
        }
        if (found) FindPDFrequency(true, x);
    }
    SetClockDividers();
    Describe();
    return found;
}

// Chips of neither family: the crystal is kept (data-rate mode moves it into
// the chip's range first) and the highest PD frequency that covers the band
// is taken.
bool FreqPlan::SolveWithoutDataClocks(double r, double x, bool dataRateMode) {
    notesText.clear();
    if (dataRateMode) {
        if (!PrepareDataRateSearch(r, x)) return false;
    } else {
        if (!CheckReference(x)) return false;
        planDataRate = ClampRate(r);
    }
    crystal = x;
    pdFrequency = 0.0;
    const bool found = Usable(x) && InReferenceWindow(x) && ChooseHighestPD();
    SetClockDividers();
    Describe();
    return found;
}

int FreqPlan::StepPDFrequency(int mode, double t) {
    notesText.clear();
    if (mode < 1 || mode > 3) return 0;
    const double div = (planFlags & DividerScalesDeviation) ? vcoDivider : 1.0;
    // Without a smallest N nothing limits the PD frequency from above here.
    const double nminLimit = minN > 0 ? firstChannel * div / minN : std::numeric_limits<double>::infinity();
    const double n1 = maxN + 1.0;

    if (UsesDataClock()) {
        // The data clock must not change: keep the product D R w.
        const long long product = static_cast<long long>(dividerFactor) * indexCounter * rDivider;
        int bestR = 0, bestW = 0;
        long long bestD = 0;
        double bestP = 0.0;
        if (product > 0) {
            for (int w : kIndexCounters) {
                for (int R = 1; R <= maxR - 1; ++R) {
                    if (product % (static_cast<long long>(w) * R) != 0) continue;
                    const long long D = product / (static_cast<long long>(w) * R);
                    if (D < 1 || D > maxDividerFactor) continue;
                    const double p = crystal / R;
                    bool take = false;
                    if (mode == 1) {
                        if (R < rDivider && p < maxPd && minN * p <= firstChannel)
                            take = bestR == 0 || R > bestR || (R == bestR && w > bestW);
                    } else if (mode == 2) {
                        if (R > rDivider && n1 * p >= lastChannel && minN * p <= firstChannel)
                            take = bestR == 0 || R < bestR || (R == bestR && w > bestW);
                    } else {
                        if (p < maxPd && minN * p <= firstChannel)
                            take = bestR == 0 || std::fabs(p - t) < std::fabs(bestP - t) ||
                                   (R == bestR && w > bestW);
                    }
                    if (take) {
                        bestR = R;
                        bestW = w;
                        bestD = D;
                        bestP = p;
                    }
                }
            }
        }
        if (bestR == 0) {
            static const char* const kNoStep[] = {"No larger compatible PD Frequency available\n",
                                                  "No smaller compatible PD Frequency available\n",
                                                  "No suitable PD Frequency available\n"};
            notesText += kNoStep[mode - 1];
            return 0;
        }
        rDivider = bestR;
        refDoubler = 0;
        dividerFactor = static_cast<int>(bestD);
        indexCounter = bestW;
        pdFrequency = crystal / rDivider;
        Describe();
        return 1;
    }

    // Without a data clock the larger and smaller steps keep the doubler
    // setting (the reference the R divider sees).
    const double reference = crystal * (refDoubler ? 2.0 : 1.0);

    if (mode == 1) {
        if (rDivider <= 1) {
            notesText += "R divider already at minimum\n";
        } else {
            const double p = reference / (rDivider - 1);
            if (p > maxPd) {
                notesText += WithValue("Maximum PD frequency is %s\n", maxPd);
            } else if (p > nminLimit) {
                notesText += WithValue("Due to Nmin, PD frequency cannot exceed %s\n", nminLimit);
            } else {
                --rDivider;
                pdFrequency = p;
                Describe();
            }
        }
    } else if (mode == 2) {
        if (rDivider >= maxR) {
            notesText += "R divider already at maximum\n";
        } else {
            const double p = reference / (rDivider + 1);
            if (n1 * p < lastChannel) {
                notesText += WithValue("Cannot reduce PD frequency and still achieve %s\n", lastChannel);
            } else {
                ++rDivider;
                pdFrequency = p;
                Describe();
            }
        }
    } else {
        if (!(t > 0.0) || !(crystal > 0.0) || maxR < 1) {
            notesText += "No suitable PD Frequency available\n";
            return 1;
        }
        // The R nearest the target within the chip's R counter, the PD limit,
        // Nmin and the N that reaches the last channel, from the crystal
        // itself: the doubler is off at the PD frequency this step sets.
        const double low = std::max({1.0, std::ceil(crystal / nminLimit), std::ceil(crystal / maxPd)});
        const double high = std::min(static_cast<double>(maxR),
                                     lastChannel > 0.0 ? std::floor(crystal * n1 / lastChannel) : maxR);
        if (low > high) {
            notesText += "No suitable PD Frequency available\n";
            return 1;
        }
        rDivider = static_cast<int>(std::clamp(std::floor(crystal / t + 0.5), low, high));
        refDoubler = 0;
        pdFrequency = crystal / rDivider;
        Describe();
    }
    return 1;
}

std::string FreqPlan::ChipText() const {
    return chipName.empty() ? std::string("chip") : chipName;
}

std::string FreqPlan::CrystalNote(double wanted) const {
    if (!planValid || !Usable(crystal) || !(wanted > 0.0)) return {};
    if (std::fabs(crystal - wanted) <= 1e-9 * wanted) return {};
    std::string note = "the design uses " + Hz(crystal) + " instead of " + Hz(wanted);
    const std::string why = BrokenCrystalRule(wanted);
    if (!why.empty()) note += ", because " + why;
    return note;
}

namespace {

// A ratio or a percentage inside a sentence, to `digits` significant digits.
std::string Ratio(double x, int digits = 6) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, x);
    return buffer;
}

// A frequency that is only near a wanted one: six significant digits.
std::string NearHz(double x) {
    return EngineeringText(x, "Hz", EngPrefix | EngAutoDigits, (6 << 4) | 1);
}

std::string Bps(double rate) {
    return EngineeringText(rate, "bps", EngPrefix | EngAutoDigits, (9 << 4) | 1);
}

// x is n whole times `unit` (within the rounding of a product of whole
// numbers and a rate).
bool WholeMultiple(double x, double unit) {
    const double n = x / unit;
    return std::fabs(n - std::floor(n + 0.5)) <= 1e-9 * std::max(1.0, n);
}

} // namespace

// The rules follow the data-rate searches above: first the clamps of the
// wanted crystal, then the clocks that must come out of it, in the order the
// searches test them. Every rule is tested on the wanted crystal itself, so a
// rule it keeps is never given as the reason.
std::string FreqPlan::BrokenCrystalRule(double x) const {
    const std::string chip = ChipText();
    const double nf = LargestFractionalN();
    if (!InReferenceWindow(x)) return "the " + chip + " takes a reference " + ReferenceWindowText();
    if (nf > 0.0 && x * nf < lastChannel)
        return "the " + chip + " needs at least " + Hz(lastChannel / nf) + " to reach " + Hz(lastChannel);
    if (IsFamilyA()) {
        std::string why;
        if (UsesDataClock()) why = BrokenDataClockRule(x);
        if (why.empty() && (planFlags & HasReceiver)) why = BrokenReceiverRule(x);
        return why;
    }
    if (IsFamilyB()) {
        std::string why = BrokenDemodulatorRule(x);
        if (!why.empty() || HighestPDFrom(x, nf).pd > 0.0) return why;
        return "no PD frequency the " + chip + " can make from " + Hz(x) + " (the crystal" +
               (planFlags & HasDoubler ? std::string(" or twice it") : std::string()) + " / R, R from 1 to " +
               std::to_string(maxR - 1) + ") lies " + PDWindowText() + ", as the band needs";
    }
    return {};
}

// The PD frequencies that cover the band and the chip runs, as a phrase:
// "from 19.6kHz to 3.48MHz".
std::string FreqPlan::PDWindowText() const {
    const double nf = LargestFractionalN();
    const double high = minN > 0 ? std::min(maxPd, firstChannel / minN) : maxPd;
    return "from " + Hz(nf > 0.0 ? lastChannel / nf : 0.0) + " to " + Hz(high);
}

// The GOOK and GFSK data clock: crystal = R x D x w x rate exactly, with R
// giving a usable PD frequency, D from 1 to maxDividerFactor and w one of the
// index counters.
std::string FreqPlan::BrokenDataClockRule(double x) const {
    const std::string chip = ChipText();
    const std::string clock =
        std::string(modulation == ModulationCode::GOOK ? "GOOK" : "GFSK") + " data clock";
    const double r = planDataRate;
    const double unit = static_cast<double>(kIndexCounters[0]) * r;
    if (!WholeMultiple(x, unit))
        return "the " + chip + " makes its " + clock +
               " by dividing the crystal by R x D x w (w is 16, 32, 64 or 128), so the crystal must be a "
               "whole "
               "multiple of 16 x the data rate (" +
               Hz(unit) + "), and " + Hz(x) + " is " + Ratio(x / unit) + " x " + Hz(unit);
    int lowR = 0, highR = 0;
    bool split = false;
    const double product = x / r;
    for (int R = 1; R <= maxR - 1; ++R) {
        if (!UsablePD(x / R)) continue;
        if (lowR == 0) lowR = R;
        highR = R;
        for (int w : kIndexCounters) {
            const double d = product / (static_cast<double>(w) * R);
            const long long D = RoundBound(d);
            split |= WholeMultiple(product, static_cast<double>(w) * R) && D >= 1 && D <= maxDividerFactor;
        }
    }
    if (lowR == 0) {
        const double high = minN > 0 ? std::min(maxPd, firstChannel / minN) : maxPd;
        const double nf = LargestFractionalN();
        return "the " + chip + " divides the crystal by R (1 to " + std::to_string(maxR - 1) +
               ") to the PD frequency, which must lie from " + Hz(nf > 0.0 ? lastChannel / nf : 0.0) +
               " to " + Hz(high) + " for this band, and no R does that from " + Hz(x);
    }
    if (split) return {};
    const std::string whole = Ratio(product);
    return "the " + chip + " makes its " + clock +
           " by dividing the crystal by R x D x w, so R x D x w must be " + Hz(x) + " / " + Bps(r) + " = " +
           whole + ", and no R from " + std::to_string(lowR) + " to " + std::to_string(highR) +
           " (for a PD frequency that covers the band), D from 1 to " + std::to_string(maxDividerFactor) +
           " and w of 16, 32, 64 or 128 multiply to " + whole;
}

// A transceiver's CDR clock: the crystal / i / n within the tolerance of
// 32 x rate.
std::string FreqPlan::BrokenReceiverRule(double x) const {
    const ReceiverClocks nearest = NearestReceiverClocks(planDataRate, x);
    if (ReceiverClocksFit(nearest, planDataRate)) return {};
    const double wanted = 32.0 * planDataRate;
    std::string why = "the receiver of the " + ChipText() +
                      " recovers the data with a clock of the crystal / i / n (i up to " +
                      std::to_string(maxDemodDivide) + ", the crystal / i at most " + Hz(maxClock) +
                      ", n up to " + std::to_string(maxCdrDivide) + "), which must lie within " +
                      Ratio(100.0 * clockTolerance) + "% of 32 x the data rate (" + Hz(wanted) + ")";
    if (nearest.demodDivide > 0)
        return why + ", and from " + Hz(x) + " the nearest is " + NearHz(nearest.cdrClock) + " (" +
               Ratio(100.0 * std::fabs(nearest.cdrClock - wanted) / wanted, 3) + "% off)";
    return why + ", and no i brings " + Hz(x) + " to " + Hz(maxClock) + " or less";
}

// Family B's demodulator clock: the crystal / i between 2 and 15 MHz and a
// whole multiple, up to the CDR divider's range, of 32 x rate.
std::string FreqPlan::BrokenDemodulatorRule(double x) const {
    const double unit = 32.0 * planDataRate;
    for (int i = 1; i <= maxDemodDivide - 1; ++i) {
        const double clock = x / i;
        if (clock >= 2e6 && clock <= 15e6 && WholeMultiple(clock, unit) && clock / unit <= maxCdrDivide + 0.5)
            return {};
    }
    return "the demodulator clock of the " + ChipText() + ", the crystal / i with i from 1 to " +
           std::to_string(maxDemodDivide - 1) +
           ", must lie from 2MHz to 15MHz and be a whole multiple, up to " + std::to_string(maxCdrDivide) +
           ", of 32 x the data rate (" + Hz(unit) + "), and no i gives that from " + Hz(x);
}
