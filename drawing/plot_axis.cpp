/*
 * Implements the axis's scale logic. On success each scale setter fixes start, stop, divisions and
 * minor tics, then calls UpdateMapping. UpdateMapping derives the pixel mapping and tic limit and
 * runs the title rule for the mode, which sets the prefix divisor, label flags and digits that the
 * formatters read. Logarithmic ranges are whole decades, kept in lowDecade and highDecade.
 * GetSettings, ApplySettings and ValidateAxisSettings move and repair AxisSettings records.
 */
#include "drawing/plot_axis.h"

#include "framework/eng_numbers.h"
#include "platform/numbers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// SI prefix letters of the thousands groups -5 .. 4; group 0 has none.
const char* PrefixLetter(int group) {
    // Indexed by group + 5, so -5 gives femto, 0 the empty string and 4 tera.
    static const char* const letters[] = {"f", "p", "n", "u", "m", "", "k", "M", "G", "T"};
    if (group < -5 || group > 4) return "";
    return letters[group + 5];
}

bool IsFinite(double x) {
    return std::isfinite(x);
}

// floor/ceil of a logarithm as an int, or false when it is not a sane number.
bool ToDecade(double v, int& out) {
    // Refuses NaN and the minus infinity that log10 gives for zero; the ±400 bound keeps the int
    // cast in range.
    if (!IsFinite(v) || v < -400.0 || v > 400.0) return false;
    out = static_cast<int>(v);
    return true;
}

} // namespace

double PowerOfTen(int m) {
    // Negated as long long so that the most negative int cannot overflow. Example m = 5, bits 101:
    // result takes 10, square grows to 10^4, and the top bit makes 10^5.
    unsigned bits = static_cast<unsigned>(m < 0 ? -static_cast<long long>(m) : m);
    double result = 1.0;
    double square = 10.0;
    while (bits) {
        if (bits & 1u) result *= square;
        square *= square;
        bits >>= 1;
    }
    return m < 0 ? 1.0 / result : result;
}

bool RectPlotAxis::AutoScale(double low, double high, double minimumStep) {
    if (!IsFinite(minimumStep) || minimumStep < 0.0) minimumStep = 0.0;
    if (!logarithmic) {
        // Nothing sensible can be chosen for limits that are not numbers; the
        // scale stays as it is.
        if (!IsFinite(low) || !IsFinite(high)) {
            autoScale = 1;
            return true;
        }
        centreSpan = 0;
        double g = (high - low) / 10.0;
        if (!(g > minimumStep)) g = minimumStep;
        // A zero range, or one below about 1e-11 of the values' magnitude, gives no usable step;
        // the limits widen by five tenths of |high| each way (5 when high is 0). Example low =
        // high = 3: g = 0.3, limits 1.5..4.5, step 0.5, six divisions.
        if (g == 0.0 || (std::fabs(low) + std::fabs(high)) * 1e-11 > g) {
            g = std::fabs(high) * 0.1;
            if (g == 0.0) g = 1.0;
            low -= 5.0 * g;
            high += 5.0 * g;
        }
        double l = std::log10(g);
        double m = std::floor(l);
        double f = l - m;
        // The decade fraction picks the mantissa: below about log10 1.2 gives 1, log10 2 gives 2,
        // log10 5 gives 5, else 10. Example range 0..7: g = 0.7, m = -1, f = 0.845, step 1, seven
        // divisions.
        double mantissa = f < 0.08 ? 1.0 : f < 0.302 ? 2.0 : f < 0.699 ? 5.0 : 10.0;
        int mi = 0;
        double newStep = ToDecade(m, mi) ? mantissa * PowerOfTen(mi) : 0.0;
        if (!(newStep > 0.0) || !IsFinite(newStep)) {
            autoScale = 1;
            return true;
        }
        step = newStep;
        start = std::floor(low / step) * step;
        stop = std::ceil(high / step) * step;
        divisions = static_cast<int>(std::floor((stop - start) / step + 0.5));
        minorTics = 0;
        minorTicValues.Clear();
        UpdateMapping();
        autoScale = 1;
        return true;
    }

    double lowValue;
    // A non-positive or NaN high has no logarithm, so the range becomes 1..10; a non-positive low
    // is taken one decade below high.
    if (!(high > 0.0)) {
        high = 10.0;
        lowValue = 1.0;
    } else {
        lowValue = low > 0.0 ? low : high * 0.1;
    }
    int ld = 0, hd = 0;
    if (!ToDecade(std::floor(std::log10(lowValue)), ld) || !ToDecade(std::ceil(std::log10(high)), hd)) {
        autoScale = 1;
        return true;
    }
    // Example low = high = 100: ld = hd = 2, so the axis is widened to 10..1000.
    if (ld == hd) {
        ++hd;
        --ld;
    }
    lowDecade = ld;
    highDecade = hd;
    stop = PowerOfTen(hd);
    start = PowerOfTen(ld);
    // The count of decades; adding 0.5 before flooring absorbs a logarithm that falls just short
    // of a whole number.
    divisions = static_cast<int>(std::floor(std::log10(stop / start) + 0.5));
    // One or two decades get 2..9 as minor tics, three or four get 2 and 5, more get none.
    minorTics = divisions < 3 ? 9 : divisions <= 4 ? 3 : 0;
    FillMinorTics();
    UpdateMapping();
    autoScale = 1;
    return true;
}

bool RectPlotAxis::MakeLogarithmic() {
    if (logarithmic) return true;
    if (!(stop > 0.0)) {
        stop = 10.0;
        start = 1.0;
    }
    if (!(start > 0.0)) start = stop * 0.1;
    logarithmic = 1;
    int hd = 1, ld = 0;
    if (!ToDecade(std::ceil(std::log10(stop)), hd) || !ToDecade(std::floor(std::log10(start)), ld)) {
        hd = 1;
        ld = 0;
    }
    // A range inside one power of ten (start = stop = 10^n) still gets a decade.
    if (hd <= ld) hd = ld + 1;
    // The decades are kept with the scale, so that the title rule sees the
    // range the axis now has.
    lowDecade = ld;
    highDecade = hd;
    stop = PowerOfTen(hd);
    start = PowerOfTen(ld);
    divisions = static_cast<int>(std::floor(std::log10(stop / start) + 0.5));
    minorTics = divisions < 4 ? 9 : divisions == 4 ? 3 : 0;
    UpdateMapping();
    return true;
}

void RectPlotAxis::MakeLinear() {
    if (!logarithmic) return;
    logarithmic = 0;
    // A count below 1 becomes 10 so the step stays finite. Example: logarithmic 1..1000 in 3
    // divisions becomes linear 1..1000 with a step of 333.
    if (divisions < 1) divisions = 10;
    // The step of a logarithmic axis is stale; ticks follow the new one.
    step = (stop - start) / divisions;
    minorTics = 0;
    minorTicValues.Clear();
    UpdateMapping();
}

int RectPlotAxis::SetLogScale(double newStart, double newStop, int minor) {
    if (!(newStop > 0.0) || !IsFinite(newStop)) return kStopNotPositive;
    if (!(newStart > 0.0) || !IsFinite(newStart)) return kStartNotPositive;
    if (newStop <= newStart) return kStopNotAboveStart;
    if (minor != 0 && minor != 3 && minor != 9) return kBadLogMinorTics;
    int hd = 0, ld = 0;
    // Each limit gets 0.01 of a decade of slack before it adds another decade. Example 98..1020:
    // 3.009 - 0.01 ceils to 3, 1.991 + 0.01 floors to 2, giving 100..1000.
    if (!ToDecade(std::ceil(std::log10(newStop) - 0.01), hd) ||
        !ToDecade(std::floor(std::log10(newStart) + 0.01), ld))
        return kStopNotPositive;
    // Start and stop rounded into one decade would leave no range to map.
    if (hd <= ld) hd = ld + 1;
    logarithmic = 1;
    highDecade = hd;
    stop = PowerOfTen(hd);
    lowDecade = ld;
    start = PowerOfTen(ld);
    divisions = static_cast<int>(std::floor(std::log10(stop / start) + 0.5));
    minorTics = minor;
    UpdateMapping();
    autoScale = 0;
    FillMinorTics();
    return kScaleDone;
}

int RectPlotAxis::SetLinearScale(int newDivisions, double a, double b, bool centreSpanMode, int minor) {
    if (!IsFinite(a) || !IsFinite(b)) return kStartEqualsStop;
    if (centreSpanMode) {
        if (b == 0.0) return kZeroSpan;
    } else if (a == b) {
        return kStartEqualsStop;
    }
    // No division at all would make the step infinite.
    if (newDivisions > 50 || newDivisions < 1) return kBadDivisions;
    if (minor > 10) return kTooManyMinorTics;
    logarithmic = 0;
    if (centreSpanMode) {
        centre = a;
        span = b;
        start = a - b / 2.0;
        stop = a + b / 2.0;
        centreSpan = 1;
    } else {
        start = a;
        stop = b;
        centreSpan = 0;
    }
    divisions = newDivisions;
    minorTics = minor;
    // Set before FillMinorTics, which spaces the minor values from it; example 0..10 in 4
    // divisions gives 2.5.
    step = (stop - start) / divisions;
    // Minor values left from an earlier scale would be drawn on this one.
    minorTicValues.Clear();
    FillMinorTics();
    UpdateMapping();
    autoScale = 0;
    return kScaleDone;
}

void RectPlotAxis::UpdateMapping() {
    const double pixels = static_cast<double>(pixelEnd) - static_cast<double>(pixelStart);
    if (logarithmic) {
        // Pixels per unit of natural log. Example 1..100 over pixels 100..200: scale = 100 / ln
        // 100 ≈ 21.7, logOffset = 100, so 10 maps to about 150.
        scale = pixels / std::log(stop / start);
        // A zero or non-finite range leaves scale 0: PixelToValue then answers 0 and finite values
        // collapse onto one pixel.
        if (!IsFinite(scale)) scale = 0.0;
        logOffset = pixelStart - std::log(start) * scale;
        if (!IsFinite(logOffset)) logOffset = pixelStart;
        // The tic limit sits just beyond stop so that rounding in ForEachMajorTick's repeated
        // multiplying or adding does not drop the last tick.
        ticLimit = stop * 1.0000001;
        LogTitleRule();
    } else {
        scale = pixels / (stop - start);
        if (!IsFinite(scale)) scale = 0.0;
        ticLimit = stop + step * 0.001;
        LinearTitleRule();
    }
}

void RectPlotAxis::LogTitleRule() {
    labelDigits = 1;
    prefixDivisor = 1.0;
    if (units.empty()) {
        compositeTitle = title;
        labelFlags = engMultipliers ? 1 : 0;
        return;
    }
    // Both decades in one thousands group, e.g. 10^3..10^5 giving k: the prefix goes into the
    // title. Integer division truncates toward zero, so decades -2..2 all land in group 0 and get
    // no prefix.
    if (lowDecade / 3 == highDecade / 3) {
        labelFlags = 0;
        int group = lowDecade / 3;
        const char* letter = PrefixLetter(group);
        if (*letter) {
            compositeTitle = title + " (" + letter + units + ")";
            prefixDivisor = PowerOfTen(PrefixExponent(*letter));
        } else {
            compositeTitle = title + " (" + units + ")";
        }
        return;
    }
    labelFlags = engMultipliers ? 1 : 0;
    compositeTitle = title + " (" + units + ")";
}

void RectPlotAxis::LinearTitleRule() {
    // Dividing by 1.2 lets an end a little past a power of a thousand keep the lower prefix: stop
    // 1100 gives no prefix, stop 1500 gives k.
    const double v = std::fmax(std::fabs(start), std::fabs(stop)) / 1.2;
    prefixDivisor = 1.0;
    if (units.empty()) {
        labelFlags = (v > 1000.0 || v < 0.001) && engMultipliers ? 1 : 0;
        compositeTitle = title;
    } else {
        double g = std::floor(std::log10(v) / 3.0);
        const char* letter = (IsFinite(g) && g >= -5.0 && g <= 4.0) ? PrefixLetter(static_cast<int>(g)) : "";
        if (*letter) {
            labelFlags = 0;
            compositeTitle = title + " (" + letter + units + ")";
            prefixDivisor = PowerOfTen(PrefixExponent(*letter));
        } else {
            labelFlags = engMultipliers ? 1 : 0;
            compositeTitle = title + " (" + units + ")";
        }
    }

    // Decimals for the tick labels: enough to show the step's first one or
    // two significant digits.
    const double s = step / prefixDivisor;
    if (std::fabs(s) < 1000.0) {
        // Example step 0.25, padded to "0.250000" with the dot at 5: the first nonzero digit is at
        // 6, the 5 after it moves k to 7, the following 0 does not, so 2 decimals. Step 2 gives
        // -1, clamped to 0.
        std::string text = qw::CFormat("%12.6f", s);
        const int n = static_cast<int>(text.size());
        const char* dot = std::strchr(text.c_str(), '.');
        int p = dot ? static_cast<int>(dot - text.c_str()) : n;
        int k = 0;
        while (k < n && !(text[k] >= '1' && text[k] <= '9')) ++k;
        int i = k + 1;
        if (i < n && text[i] == '.') ++i;
        if (i < n && text[i] != '0') k = i;
        ++i;
        if (i < n && text[i] == '.') ++i;
        if (i < n && text[i] != '0') k = i - 1;
        int digits = k - p;
        labelDigits = digits < 0 ? 0 : digits > 4 ? 4 : digits;
        labelFlags |= EngDecimals;
    } else {
        // For large steps: one more than the rounded log of the larger end over the step, clamped
        // 0..8. Example end 50000 and step 5000: log10 10 = 1, giving 2.
        double d = std::floor(std::log10(v * 1.2 / step) + 0.5) + 1.0;
        labelDigits = IsFinite(d) ? static_cast<int>(std::fmin(std::fmax(d, 0.0), 8.0)) : 1;
    }
}

void RectPlotAxis::FillMinorTics() {
    if (minorTics < 2 || divisions < 1) return;
    if (logarithmic && minorTics != 3 && minorTics != 9) return;
    // minorTics - 1 values per division: linear 5 over 4 divisions gives 16; logarithmic 3 gives 2
    // and 5 per decade, 9 gives 2..9, so 8.
    minorTicValues.dimension((minorTics - 1) * divisions);
    int n = 0;
    if (!logarithmic) {
        const double sub = step / minorTics;
        for (int j = 0; j < divisions; ++j)
            for (int k = 1; k < minorTics; ++k) minorTicValues[n++] = start + j * step + k * sub;
        return;
    }
    for (int d = 0; d < divisions; ++d) {
        const double b = start * PowerOfTen(d);
        if (minorTics == 3) {
            minorTicValues[n++] = 2.0 * b;
            minorTicValues[n++] = 5.0 * b;
        } else {
            for (int k = 2; k <= 9; ++k) minorTicValues[n++] = k * b;
        }
    }
}

std::int32_t RectPlotAxis::ValueToPixel(double x) const {
    double p;
    if (logarithmic) {
        p = std::trunc(std::log(x) * scale + logOffset);
    } else {
        p = std::trunc((x - start) * scale) + pixelStart;
    }
    if (!IsFinite(p) || p < -2147483648.0 || p > 2147483647.0) return kUnmappable;
    return static_cast<std::int32_t>(p);
}

double RectPlotAxis::PixelToValue(std::int32_t p) const {
    if (scale == 0.0) return 0.0;
    if (logarithmic) return std::exp((p - logOffset) / scale);
    return (p - pixelStart) / scale + start;
}

void RectPlotAxis::GetSettings(AxisSettings& s) const {
    s.showTitle = showTitle;
    s.units = units;
    s.prefixDivisor = prefixDivisor;
    s.autoScale = autoScale;
    s.centreSpan = centreSpan;
    s.logarithmic = logarithmic;
    s.engMultipliers = engMultipliers;
    s.divisionsByCount = divisionsByCount;
    s.divisions = divisions;
    s.minorTicsLinear = minorTics;
    s.minorTicsLog = minorTics;
    if (centreSpan) {
        s.stopOrSpan = span;
        s.startOrCentre = centre;
        s.scalePerDivision = span / divisions;
    } else {
        s.stopOrSpan = stop;
        s.startOrCentre = start;
        if (divisions > 0) s.scalePerDivision = (stop - start) / divisions;
    }
}

void RectPlotAxis::ApplySettings(const AxisSettings& s) {
    showTitle = s.showTitle;
    // Units and flags are set before the scale so that UpdateMapping's title rule uses them; the
    // prefix divisor copied here is recomputed whenever the scale is accepted.
    units = s.units;
    prefixDivisor = s.prefixDivisor;
    engMultipliers = s.engMultipliers;
    divisionsByCount = s.divisionsByCount;
    if (s.logarithmic) {
        SetLogScale(s.startOrCentre, s.stopOrSpan, s.minorTicsLog);
    } else {
        SetLinearScale(s.divisions, s.startOrCentre, s.stopOrSpan, s.centreSpan != 0, s.minorTicsLinear);
    }
    autoScale = s.autoScale;
}

std::string RectPlotAxis::FormatTickLabel(double value) const {
    std::string out;
    FormatEngineering(out, nullptr, labelFlags, value / prefixDivisor, labelDigits);
    return out;
}

std::string RectPlotAxis::FormatValue(double value, int extraDigits) const {
    std::string out;
    FormatEngineering(out, units.c_str(), labelFlags | (engMultipliers ? EngPrefix : 0), value,
                      labelDigits + extraDigits);
    return out;
}

bool ValidateAxisSettings(AxisSettings& s) {
    bool ok = true;
    if (s.logarithmic) {
        if (s.centreSpan) {
            s.centreSpan = 0;
            ok = false;
        }
        if (!(s.startOrCentre > 0.0)) {
            s.startOrCentre = std::fabs(s.startOrCentre);
            ok = false;
        }
        // A non-positive stop takes its magnitude if that exceeds start, else a decade above
        // start: start 2 with stop -50 gives 50, with stop -1 gives 20.
        if (!(s.stopOrSpan > 0.0)) {
            double a = std::fabs(s.stopOrSpan);
            s.stopOrSpan = a > s.startOrCentre ? a : s.startOrCentre * 10.0;
            ok = false;
        }
    } else {
        double r;
        if (s.centreSpan) {
            if (!(s.stopOrSpan > 0.0)) {
                s.stopOrSpan = std::fabs(s.startOrCentre);
                if (s.stopOrSpan == 0.0) s.stopOrSpan = 1.0;
                ok = false;
            }
            r = s.stopOrSpan;
        } else {
            if (s.startOrCentre >= s.stopOrSpan) {
                s.stopOrSpan = s.startOrCentre + std::fabs(s.startOrCentre) + std::fabs(s.stopOrSpan);
                if (!(s.stopOrSpan > s.startOrCentre)) s.stopOrSpan = s.startOrCentre + 1.0;
                ok = false;
            }
            r = s.stopOrSpan - s.startOrCentre;
        }
        if (s.divisionsByCount) {
            if (s.divisions < 1 || s.divisions > 50) {
                s.divisions = 10;
                ok = false;
            }
            s.scalePerDivision = r / s.divisions;
        } else {
            // The rounded count must fall in 1..50. Example range 10 at 2.5 per division gives 4;
            // at 0.1 it gives 100, so the record falls back to 10 divisions of 1.
            double n = s.scalePerDivision > 0.0 ? std::floor(r / s.scalePerDivision + 0.5) : 0.0;
            if (s.scalePerDivision > 0.0 && n >= 1.0 && n <= 50.0) {
                s.divisions = static_cast<int>(n);
            } else {
                s.divisions = 10;
                s.scalePerDivision = r / 10.0;
                ok = false;
            }
        }
    }
    if (s.minorTicsLog != 0 && s.minorTicsLog != 3 && s.minorTicsLog != 9) {
        s.minorTicsLog = 0;
        ok = false;
    }
    return ok;
}
