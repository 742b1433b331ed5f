/*
 * Computes an oscillator's single-sideband phase noise in dBc/Hz at a given offset, using the law
 * selected in `law`. For laws 1..3, LawTerms reduces the parameters to a floor L0 and a corner fc,
 * and NoiseAt adds the 1/f^2 term and the optional flicker term. The table law instead walks line
 * segments that BuildSegments cuts from `table`, with a 1/f^2 tail after the last row.
 * LoadFromRecord and Serialize build the segments from the first carrier column, so
 * SetCarrierFrequency must follow them to interpolate to another carrier. SetOutputDivider stores
 * the reduction that FillCurve subtracts, and edits pass through Validate before the owner is
 * notified.
 */
#include "pll/osc_noise.h"

#include "framework/message_texts.h"
#include "framework/ranges.h"
#include "framework/recalc_manager.h"
#include "framework/results.h"
#include "platform/archive.h"
#include "pll/vco_record.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The laws offered before (or without) a template: ids are what the design
// file and the VCO records store.
const CStringWithID kLawTable[] = {
    {0, "None"}, {1, "Floor and Corner"}, {2, "Level at Offset"}, {3, "Leeson"}, {4, "Measured Table"},
};

// Validate refuses a flicker corner above this value.
constexpr double kMaxFlickerCorner = 10e6; // Hz

// The XRecalc carries the caller's message id so the failure is logged with the owner's other
// messages.
[[noreturn]] void UnknownLaw(int id, int messageId) {
    throw XRecalc(messageId, "Phase Noise: unknown noise law " + std::to_string(id));
}

} // namespace

// Each parameter is declared with its Id so that UpdateFromView and Validate can address it by
// number.
ELO_OscPhaseNoise::ELO_OscPhaseNoise(YAWorkbookDocObject* document) : ELObject("PHASE_NOISE", document) {
    DeclareParameter(law, "Phase Noise", kLaw);
    DeclareParameter(floor, "PN Floor", kFloor);
    DeclareParameter(corner, "Corner Freq.", kCorner);
    DeclareParameter(flicker, "Flicker Corner", kFlicker);
    DeclareParameter(level, "PN Level", kLevel);
    DeclareParameter(offset, "  at frequency", kOffset);
    DeclareParameter(resonatorPower, "Resonator Power", kResonatorPower);
    DeclareParameter(loadedQ, "Loaded Q", kLoadedQ);
    DeclareParameter(noiseFigure, "Noise Figure", kNoiseFigure);
    DeclareParameter(testFreq, "Test Freq.", kTestFreq);
    // All five laws are offered here and law 1 is selected; UpdateParameterStates later drops the
    // table law while the object is unlocked.
    law.SetIdTable(kLawTable, 5, kFloorCorner);
    // Values a law needs are never left at 0 before a record or a template
    // supplies them: the same figures as a library model that omits them.
    floor.SetValue(-160.0, 0);
    corner.SetValue(100e3, 0);
    level.SetValue(-100.0, 0);
    offset.SetValue(10e3, 0);
    noiseFigure.SetValue(6.0, 0);
    loadedQ.SetValue(30.0, 0);
    testFreq.SetValue(100e6, 0);
    // The two dB levels step by adding 2.0 per increment.
    for (ELDouble* stepped : {&floor, &level}) {
        stepped->incrementMethod = ELDouble::StepAdd;
        stepped->addStep = 2.0f;
    }
    // This message id holds until SetOwner replaces it.
    messageId_ = msg::kBadTuningLaw;
}

void ELO_OscPhaseNoise::SetOwner(YADataSource* source, std::uint32_t aspects, int messageId) {
    ownerSource_ = source;
    ownerAspects_ = aspects;
    messageId_ = messageId;
}

int ELO_OscPhaseNoise::SelectedLaw() const {
    // GetSelectedId is reached through const_cast because this method is const.
    return const_cast<ELModel&>(law).GetSelectedId();
}

// Returns false, leaving L0 and fc untouched, for law 0, the table law and any other id.
bool ELO_OscPhaseNoise::LawTerms(double& L0, double& fc) const {
    switch (SelectedLaw()) {
    case kFloorCorner:
        L0 = floor.value;
        fc = corner.value;
        return true;
    case kLevelAtOffset: {
        L0 = floor.value;
        // This solves NoiseAt's curve for fc so that it passes through `level` at `offset`. For
        // example, floor -160, level -100, offset 10e3 and no flicker give d = 60 and excess ≈
        // 1e6, so fc ≈ 10 MHz.
        double d = level.value - floor.value;
        if (flicker.value > 0.0) d -= 10.0 * std::log10(flicker.value / offset.value + 1.0);
        // A level that does not rise above the floor (with its flicker term)
        // leaves no 1/f^2 region; Validate reports it, and the curve is the
        // floor instead of the square root of a negative number.
        const double excess = std::pow(10.0, d / 10.0) - 1.0;
        fc = excess > 0.0 ? offset.value * std::sqrt(excess) : 0.0;
        return true;
    }
    case kLeeson:
        // Leeson: floor F k T / Ps with kT = -174 dBm/Hz less 3 dB for one
        // sideband; the resonator's half bandwidth f0 / 2QL sets the corner.
        L0 = noiseFigure.value - 177.0 - resonatorPower.value;
        // For example, 100e6 Hz with QL 30 gives fc ≈ 1.67 MHz. A Q that is not positive gives fc
        // 0, so the curve is the bare floor.
        fc = loadedQ.value > 0.0 ? testFreq.value / (2.0 * loadedQ.value) : 0.0;
        return true;
    default:
        return false;
    }
}

// The first segment whose upper breakpoint reaches f gives the level, as a line in log10 f. An
// offset below the first row lies on the first segment's extended line.
double ELO_OscPhaseNoise::TableNoise(double f) const {
    for (int i = 0; i < segmentCount; ++i)
        if (breakpoints[i] >= f) return slopes[i] * std::log10(f) + intercepts[i];
    // Beyond the table: a 1/f^2 fall from the last measured point that levels
    // out at the floor.
    const double L0 = floor.value;
    const double floorPower = std::pow(10.0, L0 / 10.0);
    // m makes the tail pass through the last row. For example, floor -160 and a last level of -140
    // at 1 MHz give m = 1e12 × 99. At 10 MHz that yields -160 + 10 log10(1.99) ≈ -157. When the
    // floor is not below the last level, m is 0 and the tail is flat at the floor.
    const double m = floorPower < lastPower ? lastOffset * lastOffset * (lastPower / floorPower - 1.0) : 0.0;
    return L0 + 10.0 * std::log10(m / (f * f) + 1.0);
}

double ELO_OscPhaseNoise::NoiseAt(double f) const {
    const int id = SelectedLaw();
    // An unknown law throws before the offset is looked at.
    if (id < kNone || id > kTable) UnknownLaw(id, messageId_);
    // The negated comparison also sends a NaN offset to kNoNoise.
    if (id == kNone || !(f > 0.0)) return kNoNoise;
    if (id == kTable) return TableNoise(f);
    double L0 = 0.0, fc = 0.0;
    // Only ids 1..3 reach this point, and LawTerms fills both terms for each of them.
    LawTerms(L0, fc);
    // For example, floor -160, fc 100e3 and f 10e3 give -160 + 10 log10(101) ≈ -140.
    double L = L0 + 10.0 * std::log10(1.0 + (fc / f) * (fc / f));
    // For example, a 1e3 Hz flicker corner adds 10 log10(11) ≈ 10.4 dB at 100 Hz.
    if (flicker.value != 0.0) L += 10.0 * std::log10(1.0 + flicker.value / f);
    return L;
}

// Matches the L0 that LawTerms gives for the Leeson law. Law 1, law 2 and the table's tail all
// level out at the floor parameter.
double ELO_OscPhaseNoise::GetFloor() const {
    switch (SelectedLaw()) {
    case kFloorCorner:
    case kLevelAtOffset:
    case kTable:
        return floor.value;
    case kLeeson:
        return noiseFigure.value - 177.0 - resonatorPower.value;
    default:
        return kNoNoise;
    }
}

void ELO_OscPhaseNoise::FillCurve(Vector<double>& out, const YARange& offsets, bool subtractDivider) const {
    const int n = offsets.GetCount();
    out.dimension(n);
    // The reduction is 20 log10 N, so a divider of 4 lowers every point by about 12.04 dB.
    const double lower = subtractDivider ? dividerReduction : 0.0;
    for (int i = 0; i < n; ++i) out[i] = NoiseAt(offsets.PointValue(i)) - lower;
}

void ELO_OscPhaseNoise::FillVCOResult(YARealResult& result, bool noiseOff, const YARange* sweep) const {
    result.plotFlags |= 0x200000;
    if (sweep) result.range = sweep->Clone();
    // If neither the sweep nor the result supplies a range, a default logarithmic range from 100
    // to 10e6 is created.
    if (!result.range) result.range = std::make_unique<YALogarithmicRange>(100.0, 10e6, 10.0);
    const YARange& r = *result.range;
    if (noiseOff) {
        result.samples.dimension(r.GetCount());
        for (double& s : result.samples) s = kNoNoise;
    } else {
        FillCurve(result.samples, r, true);
    }
    result.xTitle = "Offset Frequency";
    result.yTitle = "SSB Phase Noise (dBc/Hz)";
}

// Each row of `table` is one offset followed by one level per carrier column. With three carriers,
// for example, a row is four values. Integer division drops any incomplete last row.
void ELO_OscPhaseNoise::BuildSegments(int k, double c) {
    const int columns = multiCarrier ? carriers.Size() : 1;
    const int width = columns + 1;
    const int rows = table.Size() / width;
    segmentCount = rows > 1 ? rows - 1 : 0;
    if (segmentCount == 0) {
        breakpoints.Clear();
        slopes.Clear();
        intercepts.Clear();
        if (rows == 1) {
            lastOffset = table[0];
            // A single row yields no segments, but it still anchors TableNoise's tail, taken from
            // column k without mixing.
            lastPower = std::pow(10.0, table[1 + k] / 10.0);
        }
        return;
    }
    auto levelOf = [&](int row) {
        const double* r = &table[row * width + 1];
        // With c 0.25 and columns at -100 and -104, the mixed level is -101.
        return columns > 1 ? (1.0 - c) * r[k] + c * r[k + 1] : r[0];
    };
    breakpoints.dimension(segmentCount);
    slopes.dimension(segmentCount);
    intercepts.dimension(segmentCount);
    for (int i = 0; i < segmentCount; ++i) {
        const double f0 = table[i * width], f1 = table[(i + 1) * width];
        const double L0 = levelOf(i), L1 = levelOf(i + 1);
        breakpoints[i] = f1;
        if (f0 > 0.0 && f1 > 0.0 && f0 != f1) {
            // The slope is in dB per decade. For example, rows (1e3, -80) and (1e4, -100) give
            // slope -20 and intercept -20, which reproduces -100 at 1e4.
            slopes[i] = (L0 - L1) / std::log10(f0 / f1);
            intercepts[i] = L0 - slopes[i] * std::log10(f0);
        } else {
            // Two rows at one offset (or an offset of 0) span no decade: the
            // segment is held flat at its upper level instead of a division
            // by zero.
            slopes[i] = 0.0;
            intercepts[i] = L1;
        }
    }
    // The last row's offset and its linear power anchor TableNoise's 1/f^2 tail.
    lastOffset = table[(rows - 1) * width];
    lastPower = std::pow(10.0, levelOf(rows - 1) / 10.0);
}

void ELO_OscPhaseNoise::SetCarrierFrequency(double x) {
    // The Leeson law only takes the frequency as its test frequency and leaves the table segments
    // as they are.
    if (SelectedLaw() == kLeeson) {
        testFreq.ReplaceUserValue(x, "The Leeson law takes the channel frequency");
        return;
    }
    if (!multiCarrier) return;
    const int n = carriers.Size();
    int k = 0;
    double c = 0.0;
    // A carrier that is not positive, is NaN, or lies below the first column uses column 0 alone.
    // A carrier at or above the last column uses the last column (pair n-2, n-1 with weight 1).
    if (!(x > 0.0) || x < carriers[0]) {
        k = 0;
        c = 0.0;
    } else if (x >= carriers[n - 1]) {
        k = n - 2;
        c = 1.0;
    } else {
        while (k + 2 < n && !(carriers[k] < x && x <= carriers[k + 1])) ++k;
        const double span = carriers[k + 1] - carriers[k];
        // Two equal carrier frequencies span nothing, so the upper column is taken whole.
        c = span > 0.0 ? (x - carriers[k]) / span : 1.0;
    }
    BuildSegments(k, c);
}

// N = 8 gives a power ratio of 9.03 dB and a noise reduction of 18.06 dB. Any N below 2, including
// 0 and negative values, restores the undivided state.
void ELO_OscPhaseNoise::SetOutputDivider(int N) {
    if (N < 2) {
        dividerRatio = 1.0;
        dividerPower = 0.0;
        dividerReduction = 0.0;
        return;
    }
    dividerRatio = N;
    dividerPower = 10.0 * std::log10(static_cast<double>(N));
    dividerReduction = 20.0 * std::log10(static_cast<double>(N));
}

void ELO_OscPhaseNoise::LoadFromRecord(const VCONoiseModel& m) {
    // A non-empty measured table forces the table law whatever law the record names. The id is
    // checked before any member changes, so a throw leaves the object as it was.
    const int id = m.PNTable.Size() > 0 ? kTable : m.law;
    if (id < kNone || id > kTable) UnknownLaw(id, messageId_);
    testFreq.SetFromParamValue(m.LeesonFreq);
    noiseFigure.SetFromParamValue(m.NF);
    corner.SetFromParamValue(m.PNCorner);
    flicker.SetFromParamValue(m.PNFlickerCorner);
    floor.SetFromParamValue(m.PNFloor);
    level.SetFromParamValue(m.PNLevel);
    offset.SetFromParamValue(m.PNOffsetFreq);
    resonatorPower.SetFromParamValue(m.Pout);
    loadedQ.SetFromParamValue(m.QLoaded);
    table = m.PNTable;
    // A locked table law must be selectable even when an earlier unlocked
    // state removed it from the choices.
    if (!law.SelectId(id)) {
        law.SetIdTable(kLawTable, 5, id);
    }
    carriers = m.PNMeasFreq;
    // Segments are built from column 0; a later SetCarrierFrequency mixes in the channel's carrier
    // columns.
    multiCarrier = carriers.Size() > 1 ? 1 : 0;
    BuildSegments(0, 0.0);
    // A record that is not user-editable locks the law and the flicker corner.
    if (m.userEditable == 0)
        flags |= kLocked;
    else
        flags &= ~kLocked;
    // This runs after the flags are set so that the new lock state decides what is editable.
    UpdateParameterStates();
}

void ELO_OscPhaseNoise::UpdateParameterStates() {
    const bool locked = IsLocked();
    // While unlocked, the table law is removed from the choices and the law and flicker corner
    // become editable.
    if (!locked) law.RemoveId(kTable);
    law.SetEditable(!locked);
    flicker.SetEditable(!locked);
}

int ELO_OscPhaseNoise::UpdateFromView(int id) {
    if (id == kLaw || (id >= kFloor && id <= kTestFreq)) {
        // A rejected parameter edit returns 0 without notifying anyone. A change of law skips
        // validation.
        if (id != kLaw && Validate(id) == 0) return 0;
        YADataSource* target = ownerSource_ ? ownerSource_ : static_cast<YADataSource*>(this);
        // With an owner, the owner hears about the change under its aspects; without one, the
        // object notifies itself with aspect 1.
        target->NotifyChanged(ownerSource_ ? ownerAspects_ : 1);
        return 1;
    }
    return 0;
}

int ELO_OscPhaseNoise::Validate(int scope) {
    int ok = 1;
    auto check = [&](bool failing, int id, const char* message) {
        // Each failing check passes the running result to ReportError and keeps what it returns.
        // Every check runs whichever law is selected.
        if (failing) ok = ReportError(scope, message, id, messageId_, ok);
    };
    check(corner.value <= 0.0, kCorner, "Phase Noise: Corner Freq must be > 0");
    check(flicker.value < 0.0, kFlicker, "Phase Noise: Flicker Corner Freq must be >= 0");
    check(flicker.value > kMaxFlickerCorner, kFlicker, "Phase Noise: Flicker Corner Freq must be <= 10MHz");
    check(offset.value <= 0.0, kOffset, "Phase Noise: Offset Freq must be > 0");
    check(loadedQ.value <= 0.0, kLoadedQ, "Phase Noise: Loaded Q must be > 0");
    check(noiseFigure.value <= 0.0, kNoiseFigure, "Phase Noise: Noise Figure must be > 0dB");
    check(testFreq.value <= 0.0, kTestFreq, "Phase Noise: Test Freq must be > 0");
    const int id = SelectedLaw();
    check(id < kNone || id > kTable, kLaw, "Phase Noise: unknown noise law");
    // The offset must be positive before it can divide the flicker corner. A non-positive offset
    // has already been reported above.
    if (id == kLevelAtOffset && offset.value > 0.0) {
        // The measured level must stand above the floor (and its flicker
        // term) for a 1/f^2 region to exist; the edited one of the three
        // values is refused.
        double d = level.value - floor.value;
        if (flicker.value > 0.0) d -= 10.0 * std::log10(flicker.value / offset.value + 1.0);
        // An edit of any other parameter, and a validation scope that is not one of these three,
        // charges the level.
        const int culprit = (scope == kFloor || scope == kFlicker || scope == kOffset) ? scope : kLevel;
        check(!(d > 0.0), culprit, "Phase Noise: PN Level must be above PN Floor");
    }
    return ok;
}

void ELO_OscPhaseNoise::Serialize(qw::Archive& ar) {
    // Storing and loading use this order, so both branches must list the parameters the same way.
    ELDouble* const ordered[] = {&testFreq, &noiseFigure, &corner,         &flicker, &floor,
                                 &level,    &offset,      &resonatorPower, &loadedQ};
    if (ar.IsStoring()) {
        ar.WriteUInt16(kRecordVersion);
        ar.WriteInt32(flags);
        ar.WriteDouble(dividerReduction);
        ar.WriteDouble(dividerRatio);
        ar.WriteDouble(dividerPower);
        law.Serialize(ar);
        for (ELDouble* p : ordered) p->Serialize(ar);
        table.Serialize(ar);
        carriers.Serialize(ar);
        return;
    }
    const std::uint16_t version = ar.ReadUInt16();
    int newFlags = 0;
    double reduction = 0.0, ratio = 1.0, power = 0.0;
    // Records before version 4 carry no flags, and records before version 2 carry no divider.
    if (version >= 4) newFlags = ar.ReadInt32();
    if (version >= 2) reduction = ar.ReadDouble();
    if (version >= 4) {
        ratio = ar.ReadDouble();
        power = ar.ReadDouble();
    } else {
        // Old records derive ratio and power from the reduction. For example, 12.04 dB gives a
        // ratio of 4 and a power of 6.02 dB.
        ratio = reduction > 0.0 ? std::pow(10.0, reduction / 20.0) : 1.0;
        power = reduction > 0.0 ? reduction / 2.0 : 0.0;
    }
    if (!std::isfinite(reduction) || !std::isfinite(ratio) || !std::isfinite(power))
        ar.Malformed("phase-noise divider");
    law.Serialize(ar);
    for (ELDouble* p : ordered) p->Serialize(ar);
    // The table and carriers are read into locals and are committed only after every read,
    // together with the flags and divider values.
    Vector<double> newTable;
    Vector<double> newCarriers;
    newTable.Serialize(ar);
    // Records before version 3 hold only single-column tables.
    if (version >= 3) newCarriers.Serialize(ar);
    flags = newFlags;
    dividerReduction = reduction;
    dividerRatio = ratio;
    dividerPower = power;
    table = std::move(newTable);
    carriers = std::move(newCarriers);
    multiCarrier = carriers.Size() > 1 ? 1 : 0;
    if (table.Size() > 0) {
        // A table whose length does not fit its carrier columns cannot be
        // cut into rows.
        if (table.Size() % ((multiCarrier ? carriers.Size() : 1) + 1) != 0) ar.Malformed("phase-noise table");
        BuildSegments(0, 0.0);
    } else {
        // An empty table clears the segment count and the multi-carrier flag, so TableNoise goes
        // straight to its tail.
        multiCarrier = 0;
        segmentCount = 0;
    }
}
