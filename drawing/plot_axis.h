#pragma once
// One axis of a plot: X along the bottom, Y on the left, Y2 on the right. An
// axis holds its scale (linear or logarithmic, start, stop, divisions, minor
// tics), its titles and units, the pixel range the plot lays it out on, and
// the value-to-pixel mapping derived from both. It chooses round scales by
// itself (1-2-5 steps, whole decades), applies scales the user typed, builds
// its title with an SI prefix and formats tick labels and read-outs.
//
// Pixels are worksheet logical units (y grows upwards); values are doubles.

#include "framework/containers.h"

#include <cstdint>
#include <limits>
#include <string>

// The scale settings of one axis as the axis scale page edits them and as a
// plot keeps them for undoing its last rescale.
struct AxisSettings {
    int showTitle = 0;
    int autoScale = 1;        // "Autoscale on new data"
    int logarithmic = 0;      // "Logarithmic Scale"
    int divisionsByCount = 0; // "Number of Divisions" (else "Scale / Division")
    double prefixDivisor = 1.0;
    int divisions = 10;
    int minorTicsLinear = 0;
    int minorTicsLog = 0; // 0, 3 or 9 per decade
    double scalePerDivision = 1.0;
    int centreSpan = 0;         // "Centre / Span" (else "Start / Stop")
    double startOrCentre = 1.0; // start, or the centre in centre/span mode
    double stopOrSpan = 10.0;   // stop, or the span in centre/span mode
    int engMultipliers = 1;     // "Eng Multipliers (k, M, G etc)"
    std::string units;
};

class RectPlotAxis {
public:
    // What ValueToPixel gives for a value that cannot be mapped.
    static constexpr std::int32_t kUnmappable = std::numeric_limits<std::int32_t>::min();

    // Result codes of SetLogScale and SetLinearScale.
    enum ScaleResult {
        kScaleDone = 0,
        kStartNotPositive = 1,
        kStopNotPositive = 2,
        kStopNotAboveStart = 3,
        kBadLogMinorTics = 4,
        kZeroSpan = 5,
        kStartEqualsStop = 6,
        kBadDivisions = 7,
        kTooManyMinorTics = 8,
    };

    RectPlotAxis() = default;
    virtual ~RectPlotAxis() = default;

    // Chooses a round scale covering low..high and sets auto. A linear axis
    // takes a 1-2-5 step of about a tenth of the range, at least minimumStep
    // (same unit as the values, 0 for none); a logarithmic one whole decades.
    bool AutoScale(double low, double high, double minimumStep);
    // Turns a linear axis into a logarithmic one over its range in whole
    // decades; a logarithmic axis is left alone. Auto is not changed.
    bool MakeLogarithmic();
    // Turns a logarithmic axis back into a linear one over the same start and
    // stop with the same number of divisions; a linear axis is left alone.
    void MakeLinear();
    // minorTics: 0, 3 or 9 per decade. Clears auto on success.
    int SetLogScale(double start, double stop, int minorTics);
    // a, b: start and stop, or centre and span when centreSpan is set.
    // divisions 1..50, minorTics 0..10 per division. Clears auto on success.
    int SetLinearScale(int divisions, double a, double b, bool centreSpan, int minorTics);
    // Recomputes scale, log offset and tic limit from the scale and the pixel
    // range, then the composite title, prefix divisor and label format.
    void UpdateMapping();
    void FillMinorTics();
    bool HasMinorTics() const { return minorTics >= 2 && minorTicValues.size > 0; }

    std::int32_t ValueToPixel(double x) const;
    double PixelToValue(std::int32_t p) const;

    void GetSettings(AxisSettings& s) const;
    // A refused scale leaves the axis as it was.
    void ApplySettings(const AxisSettings& s);

    std::string FormatTickLabel(double value) const;
    // A value with the axis units for read-outs, with extraDigits more digits
    // than the tick labels.
    std::string FormatValue(double value, int extraDigits) const;

    // The major tick values from start up to the tic limit, at most maxTicks.
    // A linear axis puts a value within a hundred-thousandth of a step of 0
    // at exactly 0.
    template <class F>
    void ForEachMajorTick(F&& f, int maxTicks = 1000) const {
        double v = start;
        for (int n = 0; v <= ticLimit && n < maxTicks; ++n) {
            f(v);
            if (logarithmic) {
                v *= 10.0;
            } else {
                v += step;
                if (v < step * 1e-5 && v > -step * 1e-5) v = 0.0;
            }
            if (!(v == v)) break; // NaN
        }
    }

    std::string title;
    std::int32_t titleX = 0;
    std::int32_t titleY = 0;
    std::string units;
    std::string compositeTitle;
    int showTitle = 1;
    int autoScale = 1;
    int logarithmic = 0;
    int divisionsByCount = 0;
    int engMultipliers = 1;
    double prefixDivisor = 1.0;
    int divisions = 9;
    int minorTics = 0;
    double start = 1.0;
    double stop = 10.0;
    double ticLimit = 10.001;
    int lowDecade = 0;
    int highDecade = 0;
    int labelFlags = 0;
    int labelDigits = 3;
    int centreSpan = 0;
    double centre = 5.5;
    double span = 9.0;
    std::int32_t pixelStart = 100;
    std::int32_t pixelEnd = 200;
    double scale = 0.0;
    Vector<double> minorTicValues;
    double step = 1.0;
    double logOffset = 0.0;

private:
    void LogTitleRule();
    void LinearTitleRule();
};

// 10^m by repeated squaring over the bits of |m| (inverted for negative m).
double PowerOfTen(int m);

// Repairs a record so that the axis scale page can show it; false when
// anything had to be repaired.
bool ValidateAxisSettings(AxisSettings& s);
