#include "link/radio_link.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

bool Positive(double x) {
    return x > 0.0 && std::isfinite(x);
}

bool GeometryUsable(int model, const LinkGeometry& g) {
    switch (model) {
    case kFreeSpace:
        return Positive(g.wavelength);
    case kPlaneEarth:
        return Positive(g.txHeight) && Positive(g.rxHeight);
    case kPathLossExponent:
        return Positive(g.wavelength) && Positive(g.exponent);
    default:
        return false;
    }
}

} // namespace

double AllowedPathGain(const LinkBudgetTerms& t, double linkMargin, double fadeMargin) {
    return linkMargin + fadeMargin - (t.txPower + t.txAntennaGain + t.rxAntennaGain) + t.sensitivity;
}

double LinkMarginForPathGain(const LinkBudgetTerms& t, double pathGain, double fadeMargin) {
    return t.txPower + t.txAntennaGain + pathGain + t.rxAntennaGain - fadeMargin - t.sensitivity;
}

bool RangeForPathGain(int model, double pathGain, const LinkGeometry& g, double& range) {
    if (!GeometryUsable(model, g) || !std::isfinite(pathGain)) return false;
    const double a = std::pow(10.0, pathGain / 20.0); // amplitude ratio
    double d = 0.0;
    switch (model) {
    case kFreeSpace:
        d = g.wavelength / (4.0 * kPi * a);
        break;
    case kPlaneEarth:
        d = std::sqrt(g.txHeight * g.rxHeight / a);
        break;
    default:
        d = std::pow(g.wavelength * g.wavelength / (16.0 * kPi * kPi * a * a), 1.0 / g.exponent);
        break;
    }
    if (!Positive(d)) return false;
    range = d;
    return true;
}

bool PathGainForRange(int model, double range, const LinkGeometry& g, double& pathGain) {
    if (!GeometryUsable(model, g) || !Positive(range)) return false;
    switch (model) {
    case kFreeSpace:
        pathGain = 20.0 * std::log10(g.wavelength / (4.0 * kPi * range));
        break;
    case kPlaneEarth:
        pathGain = 20.0 * std::log10(g.txHeight * g.rxHeight / (range * range));
        break;
    default:
        pathGain = 20.0 * std::log10(g.wavelength / (4.0 * kPi)) - 10.0 * g.exponent * std::log10(range);
        break;
    }
    return true;
}
