/*
 * Reads spectrum-analyser masks and measurements from a library and turns a mask into a limit line
 * over a frequency range. After parsing, AfterParse checks the mask's Type and data table and sets
 * maskType, leaving it 0 for a rejected mask. BuildLimitLine dispatches on maskType to one of four
 * builders. Each builder writes points as triples of frequency, arriving level and leaving level,
 * so a jump in the line is a single point with two different levels.
 */
#include "elements/spectrum_masks.h"

#include "framework/results.h"
#include "platform/numbers.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// One line point: frequency x, the level the line arrives at, and the level it leaves at.
void Push(std::vector<double>& out, double x, double in, double leave) {
    out.push_back(x);
    out.push_back(in);
    out.push_back(leave);
}

// A number taken as an int by truncation; values outside the int range give
// `fallback`.
int Truncated(double v, int fallback) {
    double t = std::trunc(v);
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) return fallback;
    return static_cast<int>(t);
}

} // namespace

// ---- Mask -----------------------------------------------------------------------

LibSpecAnMask::LibSpecAnMask(std::string name) : LibraryObject(std::move(name)) {
    // The fields are registered as children without handing over ownership, and the destructor
    // removes the same seven.
    for (YASymbol* field :
         std::initializer_list<YASymbol*>{&data, &level, &param, &type, &description, &options, &distance})
        AddChildNotOwned(field);
}

LibSpecAnMask::~LibSpecAnMask() {
    links.reset();
    for (YASymbol* field :
         std::initializer_list<YASymbol*>{&data, &level, &param, &type, &description, &options, &distance})
        RemoveChild(field);
}

bool LibSpecAnMask::CheckTable(std::string& problem) const {
    const Vector<double>& v = data.values;
    const bool defined = !(data.fieldFlags & LibVariable::kUndefined);
    // An undefined table counts as empty, and a plain number counts as a table of one.
    const int n = !defined ? 0 : (data.fieldFlags & LibVariable::kVector) ? v.Size() : 1;
    auto at = [&](int i) { return (data.fieldFlags & LibVariable::kVector) ? v[i] : data.value; };
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(at(i))) {
            problem = "the table holds a value that is not a finite number";
            return false;
        }
    }
    switch (maskType) {
    case 1:
        if (n < 2 || n % 2 != 0) {
            problem = "type 1 needs pairs of frequency and level";
            return false;
        }
        for (int i = 2; i < n; i += 2)
            if (at(i) < at(i - 2)) {
                problem = "type 1 frequencies must ascend";
                return false;
            }
        return true;
    case 3:
        if (n < 4 || n % 4 != 0) {
            problem = "type 3 needs groups of low and high frequency and their levels";
            return false;
        }
        for (int i = 0; i < n; i += 4)
            if (!(at(i) < at(i + 1))) {
                problem = "type 3 segments need a low frequency below the high one";
                return false;
            }
        return true;
    case 4:
        if (n != 5) {
            problem = "type 4 needs the five values f1, a1, f2, a2, a3";
            return false;
        }
        if (!(0 < at(0) && at(0) < at(2))) {
            problem = "type 4 needs 0 < f1 < f2";
            return false;
        }
        return true;
    case 5:
        if (n < 3 || n % 3 != 0) {
            problem = "type 5 needs triples of offset and two levels";
            return false;
        }
        for (int i = 0; i < n; i += 3)
            if (at(i) < 0 || (i >= 3 && at(i) < at(i - 3))) {
                problem = "type 5 offsets must be zero or more and ascend";
                return false;
            }
        return true;
    default:
        return true; // types 2 and 6 draw no line
    }
}

void LibSpecAnMask::AfterParse(std::string& errors) {
    // An undefined Type, or one outside 1..6, leaves maskType at 0, and BuildLimitLine then draws
    // nothing. Types 2 and 6 pass but also draw nothing.
    maskType = (type.fieldFlags & LibVariable::kUndefined) ? 0 : Truncated(type.value, 0);
    if (maskType < 1 || maskType > 6) {
        maskType = 0;
        errors += qw::CFormat("Bad Type in Mask: \"%s\"\n", name.c_str());
        return;
    }
    optionBits = Truncated(options.value, 0);
    std::string problem;
    if (!CheckTable(problem)) {
        maskType = 0;
        errors += qw::CFormat("Bad data table in Mask: \"%s\" - %s\n", name.c_str(), problem.c_str());
    }
}

bool LibSpecAnMask::CheckDistance(std::string& message, double measuringDistance) const {
    // Only a field-strength mask is tied to a distance, matched within 0.01: a mask for 3 m
    // accepts 3.005 but not 10.
    if (!(optionBits & kFieldStrength) || std::fabs(measuringDistance - distance.value) < 0.01) return true;
    message = qw::CFormat("Mask \"%s\" specified for Field Strength at Distance %6.1fm", name.c_str(),
                          distance.value);
    return false;
}

void LibSpecAnMask::BuildLimitLine(const YARange* range, YARealResult* result) const {
    if (!result) return;
    // With no range given, the result's own range is used. With neither, the result is left
    // untouched.
    if (!range) range = result->GetRange();
    if (!range) return;
    const double start = range->GetStart();
    const double stop = range->GetStop();
    std::vector<double> line;
    bool built = false;
    switch (maskType) {
    case 1:
        built = BuildTableLimitLine(start, stop, line);
        break;
    case 3:
        built = BuildBandLimitLine(start, stop, line);
        break;
    case 4:
        built = BuildTrapezoidLimitLine(start, stop, line);
        break;
    case 5:
        built = BuildMirroredLimitLine(start, stop, line);
        break;
    default:
        return;
    }
    // The result is made a visible overlay before the build is checked, so a failed build still
    // leaves it marked as an overlay, but invalid.
    result->plotFlags &= ~YAResult::kTraceHidden;
    result->plotFlags |= YAResult::kOverlayMode;
    result->auxiliary = 1;
    if (!built) {
        result->valid = 0;
        return;
    }
    result->samples.dimension(static_cast<int>(line.size()));
    for (std::size_t i = 0; i < line.size(); ++i) result->samples[static_cast<int>(i)] = line[i];
    result->valid = 1;
}

bool LibSpecAnMask::BuildTableLimitLine(double start, double stop, std::vector<double>& out) const {
    const Vector<double>& v = data.values;
    const int n = v.Size() / 2;
    // The range must overlap the span of table frequencies, or there is no line. Trace with pairs
    // (10,-30), (20,-40), (30,-50) over 15..25: 10 is skipped, the line jumps from 0 to -40 at 15,
    // keeps -40 through 20, leaves out 30, and ends at 25 leaving -40 for 0.
    if (n < 1 || !(start < v[2 * (n - 1)] && v[0] < stop)) return false;
    bool inside = false;
    double leaving = 0.0;
    double before = v[1];
    for (int j = 0; j < n; ++j) {
        const double x = v[2 * j];
        const double l = v[2 * j + 1];
        if (x < start) {
            before = l;
            continue;
        }
        if (x > stop) break;
        if (!inside) {
            Push(out, start, 0.0, l);
            Push(out, x, l, l);
            inside = true;
        } else {
            Push(out, x, leaving, l);
        }
        leaving = l;
    }
    if (!inside) {
        // The span lies between two pairs: the level that leaves the pair
        // before it holds across the whole span.
        Push(out, start, 0.0, before);
        Push(out, stop, before, 0.0);
        return true;
    }
    Push(out, stop, leaving, 0.0);
    return true;
}

bool LibSpecAnMask::LookupBandLevel(double x, int rule, double& result) const {
    const Vector<double>& v = data.values;
    const int segments = v.Size() / 4;
    for (int s = 0; s < segments; ++s) {
        const double xLow = v[4 * s], xHigh = v[4 * s + 1], lLow = v[4 * s + 2], lHigh = v[4 * s + 3];
        if (!(xLow <= x && x <= xHigh)) continue;
        // Inside a segment the level is interpolated linearly; a zero-width segment gives its low
        // level.
        result = xHigh > xLow ? lLow + (lHigh - lLow) * (x - xLow) / (xHigh - xLow) : lLow;
        // At the exact end of a segment that has a next one, rule 0 takes the mean of this high
        // level and the next low level, 1 the larger, 2 the smaller, and any other rule the
        // interpolated value. Levels -40 and -30 give -35, -30 and -40.
        if (x == xHigh && s + 1 < segments) {
            const double next = v[4 * (s + 1) + 2];
            switch (rule) {
            case 0:
                result = (lHigh + next) / 2;
                break;
            case 1:
                result = std::max(lHigh, next);
                break;
            case 2:
                result = std::min(lHigh, next);
                break;
            default:
                break;
            }
        }
        return true;
    }
    return false;
}

bool LibSpecAnMask::BuildBandLimitLine(double start, double stop, std::vector<double>& out) const {
    double inBand = 0.0;
    // The in-band level is the band table's level at the carrier, and a carrier outside every
    // segment gives no line.
    if (!LookupBandLevel(carrierFrequency, optionBits & kBoundaryRuleMask, inBand)) return false;
    // level is taken in decibels as an amplitude ratio: -20 makes the outside level a tenth of the
    // in-band one.
    const double outside = inBand * std::pow(10.0, 0.05 * level.value);
    // The band is 0.25% of the carrier wide below 900 MHz and 0.5% from there up, centred on zero
    // offset: a 100 MHz carrier gives ±125 kHz.
    const double w = carrierFrequency * (carrierFrequency < 900000000.0 ? 0.0025 : 0.005);
    const double lo = -w / 2, hi = w / 2;
    // The start's level depends on which side of the band edges it lies, and each edge inside the
    // range adds a jump between the outside and in-band levels.
    Push(out, start, 0.0, (start <= lo || start >= hi) ? outside : inBand);
    if (start <= lo && lo <= stop) Push(out, lo, outside, inBand);
    if (start <= hi && hi <= stop) Push(out, hi, inBand, outside);
    Push(out, stop, (stop >= hi || stop <= lo) ? outside : inBand, 0.0);
    return true;
}

bool LibSpecAnMask::BuildTrapezoidLimitLine(double start, double stop, std::vector<double>& out) const {
    const Vector<double>& v = data.values;
    if (v.Size() < 5) return false;
    const double f1 = v[0], a1 = v[1], f2 = v[2], a2 = v[3], a3 = v[4];
    const double r = referenceLevel;
    // Beyond f2 the mask holds the higher of the relative level r + a2 and the absolute floor a3.
    const double floorLevel = std::max(r + a2, a3);
    auto maskAt = [&](double x) {
        const double ax = std::fabs(x);
        if (ax < f1) return r;
        // Between f1 and f2 the level runs linearly from r + a1 to r + a2: with r 0, f1 10, a1
        // -20, f2 20 and a2 -40, offset 15 gives -30.
        if (ax <= f2) return ((ax - f1) * (r + a2) - (ax - f2) * (r + a1)) / (f2 - f1);
        return floorLevel;
    };
    Push(out, start, 0.0, maskAt(start));
    auto between = [&](double x) { return start < x && x < stop; };
    // The mask is symmetric about zero offset, and each corner strictly inside the range adds a
    // jump point.
    if (between(-f2)) Push(out, -f2, floorLevel, r + a2);
    if (between(-f1)) Push(out, -f1, r + a1, r);
    if (between(f1)) Push(out, f1, r, r + a1);
    if (between(f2)) Push(out, f2, r + a2, floorLevel);
    const double g = maskAt(stop);
    Push(out, stop, g, g);
    return true;
}

bool LibSpecAnMask::BuildMirroredLimitLine(double start, double stop, std::vector<double>& out) const {
    const Vector<double>& v = data.values;
    const int m = v.Size() / 3;
    if (m < 1) return false;
    auto x = [&](int k) { return v[3 * k]; };
    auto before = [&](int k) { return v[3 * k + 1]; };
    auto after = [&](int k) { return v[3 * k + 2]; };
    // The range must start below the largest offset and reach above the smallest, or there is no
    // line.
    if (!(start < x(m - 1) && x(0) < stop)) return false;
    const bool gap = x(0) > 0; // no triple at the carrier: the path breaks there
    const int first = gap ? 0 : 1;
    // The negative side is walked from the outermost offset inward, with the two levels swapped
    // because the line runs toward the carrier there. With offsets 0, 10, 20 the points fall at
    // -20, -10, 0, 10, 20, and the carrier's triple appears once.
    for (int k = m - 1; k >= first; --k) Push(out, -x(k), after(k), before(k));
    Push(out, gap ? -x(0) : x(0), before(0), after(0));
    for (int k = first; k < m; ++k) Push(out, x(k), before(k), after(k));
    return true;
}

// ---- Measurement ------------------------------------------------------------------

LibSpecAnMeas::LibSpecAnMeas() : LibraryObject("SpectrumAnalyserMeasurement") {
    for (YASymbol* field : std::initializer_list<YASymbol*>{
             &Description, &Nickname, &Configuration, &SignalMode, &Distance, &RBW, &Span, &Detector,
             &NumTraces, &VideoFilter, &Measurement, &RelativeLevel, &AbsoluteLevel, &PercentBW,
             &ChannelSpacing, &ChannelWidth, &Mask, &Type, &Flags})
        AddChildNotOwned(field);
}

LibSpecAnMeas::~LibSpecAnMeas() {
    links.reset();
    for (YASymbol* field : std::initializer_list<YASymbol*>{
             &Description, &Nickname, &Configuration, &SignalMode, &Distance, &RBW, &Span, &Detector,
             &NumTraces, &VideoFilter, &Measurement, &RelativeLevel, &AbsoluteLevel, &PercentBW,
             &ChannelSpacing, &ChannelWidth, &Mask, &Type, &Flags})
        RemoveChild(field);
}

// ---- Mask library -------------------------------------------------------------------

void LibrarySpecAnMask::ListMasks(int bits, std::vector<std::string>& list) {
    LibSpecAnMask mask(objectName);
    // One mask object is reused for every name, bound to the library root's template when there is
    // one.
    if (root && root->objectTemplate) {
        mask.BindTemplate(root->objectTemplate);
    } else {
        mask.BindTemplate(nullptr);
    }
    for (int i = 0; i < count; ++i) {
        // A mask that does not load keeps the options of the previous one, so
        // it is never listed.
        if (!LoadModel(&mask, names[static_cast<std::size_t>(i)])) continue;
        // A mask is listed only when it has every requested option bit, so bits 0 lists every mask
        // that loads.
        if ((mask.optionBits & bits) == bits) list.push_back(names[static_cast<std::size_t>(i)]);
    }
}
