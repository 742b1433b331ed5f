#include "pll/crystal_object.h"

#include <cmath>

double CrystalNoiseAt(double f, double f0, double QL, double exponent, double corner, double floor) {
    const double resonator = std::pow(1.0 + f0 / (2.0 * QL * f), exponent);
    return 10.0 * std::log10(resonator * (1.0 + corner / f)) + floor;
}
