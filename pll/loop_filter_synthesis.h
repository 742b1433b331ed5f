#pragma once
// The mathematics of the loop filters, free of model objects: zero and pole
// placement from a bandwidth and phase margin, the search for the open-loop
// 0 dB crossing, the component synthesis, impedance and noise of the passive
// third-order filter, of the active filter with its op-amp stage and of the
// chip's integrated dual-path filter, and a small cubic-equation solver.
//
// The loop is the textbook charge-pump PLL (Gardner, "Phaselock Techniques";
// Banerjee, "PLL Performance, Simulation and Design"): open-loop gain
// A(f) = G(f) Z(f), where G(f) = Icp Kv / (j f N) is the forward gain (A/V)
// and Z(f) the filter's transimpedance (V/A), so A is dimensionless. Frequencies in Hz, components in ohm and
// F.
//
// Failures throw XRecalc with the program's message ids (210 loop-filter
// error, 211 zero loop gain, 212 internal error, 215 unable to design).

#include "framework/shared_constants.h"

#include <complex>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lf {

// The program's angle constants.
using qw::kPi;
using qw::kTwoPi;
// 4kT at 290 K, V^2/Hz per ohm.
constexpr double kFourKT = 1.6008e-20;
// Component values beyond these are not buildable; a synthesis that asks for
// one reports why instead of showing it.
constexpr double kMaxResistance = 100e6;  // ohm
constexpr double kMinCapacitance = 1e-12; // F
constexpr double kMaxCapacitance = 1.0;   // F

using OpenLoopGain = std::function<std::complex<double>(double f)>;

// Phase (degrees) that the forward gain G adds beyond the ideal -90 degrees of
// an integrator: arg(k G j). 0 for the ordinary charge-pump gain term.
double ForwardGainPhase(std::complex<double> gain, int gainFactor);

struct ZeroPole {
    double zero = 0.0;
    double pole = 0.0;
};

// Zero and pole placed symmetrically (in log frequency) about the loop
// bandwidth so that the phase peaks there at the requested margin:
// g = tan((PM - phi + thetaLP)/2 + 45 deg), zero = LBW/g, pole = LBW g, with
// thetaLP = atan(LBW/lastPole) when there is a last pole. Throws XRecalc 210
// (with a last pole) or 212 (without) when g is not positive.
ZeroPole ZeroPoleFromMargin(double loopBandwidth, double phaseMarginDeg, double lastPole, bool hasLastPole,
                            double phiDeg);
// The margin of a given zero and pole at the loop bandwidth:
// atan(LBW/zero) - atan(LBW/pole) + phi - thetaLP. Throws XRecalc 210 unless
// zero < pole (and zero < lastPole with a last pole).
double MarginFromZeroPole(double loopBandwidth, double zero, double pole, double lastPole, bool hasLastPole,
                          double phiDeg);

struct Crossing {
    double frequency = 1.0;   // Hz; 1 when the search failed
    double phaseMargin = 0.0; // degrees, arg(A(fc)) + 180
    bool converged = false;
};

// The 0 dB crossing of |A(f)|: decade search from 100 Hz (down while the gain
// is below 0 dB, then up while above), refined by an over-relaxed secant and
// bisection in log frequency until the bracket spans 0.5 dB, finished by a
// linear interpolation of the level in log frequency. Throws XRecalc 211 when
// |A| is exactly 0 during the downward search. Fails (converged false) when
// the gain is still above 0 dB beyond 1 GHz, below 0 dB down to 1 uHz, or the
// level is not a number.
Crossing FindCrossing(const OpenLoopGain& openLoop);

// A crossing as the log and the report state it: "crossover 24.0kHz, phase
// margin 22.6 deg".
std::string CrossingText(double frequency, double phaseMarginDeg);

// a x^3 + b x^2 + c x + d = 0 by Cardano's formula and, for three real roots,
// the trigonometric form (Abramowitz and Stegun 3.8.2).
class CubicPolynomial {
public:
    CubicPolynomial(double a, double b, double c, double d) : a_(a), b_(b), c_(c), d_(d) {}
    virtual ~CubicPolynomial() = default;

    // 0 when the leading coefficient is zero (not a cubic), else 1 or 3.
    int RealRootCount() const;
    // Root i (0..2). With one real root, slot 0 holds it and slots 1 and 2 the
    // real and imaginary parts of the complex pair.
    double Root(int i) const;
    // The smallest positive real root, if any.
    std::optional<double> SmallestPositiveRoot() const;

private:
    void Analyse() const;
    double a_, b_, c_, d_;
    mutable bool analysed_ = false;
    mutable int realRoots_ = 0;
    mutable double roots_[3] = {0.0, 0.0, 0.0};
};

// ---- Passive third-order filter.
// C1 from V0 to ground, R1 + C2 from V0 to ground, R2 from V0 to V2, C3 (with
// the VCO input capacitance Cin in parallel) from V2 to ground.
struct P3CParts {
    double c1 = 0.0, c2 = 0.0, c3 = 0.0, r1 = 0.0, r2 = 0.0;
};

struct P3CCoefficients {
    double c1Eff = 0.0, c3Eff = 0.0, ctot = 0.0;
    double zA = 0.0, zB = 0.0, zC = 0.0, zD = 0.0;
    double noiseR1 = 0.0, noiseR2 = 0.0, noiseShape = 0.0;
};

// The coefficients of Z(f) = (zA + j zB/f) / (1 + zD f^2 + j zC f) and of the
// noise; a resistor switched off (`r1Off`, `r2Off`) adds no noise.
P3CCoefficients PassiveCoefficients(const P3CParts& parts, double cin, bool r1Off = false,
                                    bool r2Off = false);
std::complex<double> PassiveImpedance(const P3CCoefficients& k, double f);
double PassiveNoise(const P3CCoefficients& k, double f);

// Where the synthesised R2 came from.
enum class R2Source { Default, UserKept, Minimum };

struct P3CDesign {
    P3CParts parts;
    R2Source r2Source = R2Source::Default;
    // The smallest usable R2 (1.001 r / Ctot), 0 when the cubic has no
    // positive root.
    double r2Minimum = 0.0;
    // Cin alone exceeds the C3' the design needs: C3 is 1e-15 F and the loop
    // is not exactly the one asked for.
    bool cinTooHigh = false;
};

// Components for a loop of forward-gain magnitude K = |G(LBW)| with its 0 dB
// crossing at LBW, zero Z, pole P and last pole LP; `userR2` is a resistor
// value the user typed. Throws XRecalc 211 (K = 0) and 210 (poles too close,
// or a component that cannot be built).
P3CDesign SynthesisePassive(double k, double loopBandwidth, double zero, double pole, double lastPole,
                            double cin, std::optional<double> userR2);

// Zero and poles of given passive components (component mode).
struct P3CLoop {
    double zero = 0.0, pole = 0.0, lastPole = 0.0;
};
// Throws XRecalc 212 "P3C disc < 0" for complex poles.
P3CLoop PassiveLoopFromParts(const P3CCoefficients& k, const P3CParts& parts);

// ---- Active filter: C1 and R1 + C2 at the pump, a non-inverting stage of
// gain G = 1 + R4/R3, then R2 into C3 (with Cin) at the VCO.
struct ActiveParts {
    double c1 = 0.0, c2 = 0.0, c3 = 0.0, r1 = 0.0, r2 = 0.0, r3 = 0.0, r4 = 0.0;
};

struct OpAmpNoise {
    double voltageNoise = 0.0;  // V/sqrt(Hz)
    double currentNoise = 0.0;  // A/sqrt(Hz)
    double voltageCorner = 0.0; // Hz, 1/f corner; 0 for none
    double currentCorner = 0.0; // Hz
};

struct ActiveCoefficients {
    double c1Eff = 0.0, c3Eff = 0.0, cs = 0.0, gain = 1.0;
    double t1 = 0.0, t2 = 0.0, t3 = 0.0;
    double zA = 0.0, zB = 0.0, zC = 0.0, zD = 0.0;
    double noiseR1 = 0.0, noiseR2 = 0.0, noiseR3 = 0.0, noiseR4 = 0.0;
    double r3 = 0.0, r4 = 0.0, c2 = 0.0;
};

// `off` switches each resistor's noise off (R1..R4).
ActiveCoefficients ActiveCoefficientsFrom(const ActiveParts& parts, double cin, const bool off[4] = nullptr);
std::complex<double> ActiveImpedance(const ActiveCoefficients& k, double f);
// Output noise density (V^2/Hz at the tuning input) of the four resistors and
// the op-amp's voltage and current noise (each with its 1/f corner).
double ActiveNoise(const ActiveCoefficients& k, const OpAmpNoise& opAmp, double f);

struct ActiveDesign {
    ActiveParts parts; // r3, r4 as given
    bool r2Calculated = false;
    bool cinTooHigh = false;
};

// Components for the loop of forward gain K at LBW with the stage gain of
// the given R3, R4. `userR2` is a value the user typed. Throws XRecalc 211,
// 215 or 210 (a component that cannot be built).
ActiveDesign SynthesiseActive(double k, double loopBandwidth, double zero, double pole, double lastPole,
                              double cin, double r3, double r4, std::optional<double> userR2);
// The stage gain the tuning range needs: |Vt / (0.7 Vcp)|, at least 1.2.
double RequiredStageGain(double tuningVoltage, double pumpVoltageMax);
// R4 for that gain over R3, on the E12 series.
double GainResistor(double gain, double r3);

// ---- Integrated dual-path filter: an integrating path (pump current into
// Cz, R2pi to C2pi) and a proportional path (pump current into R1p || C1p,
// R2pl to C2pl) that tunes the VCO through its own varactor.
struct IntegratedParts {
    double icpLpf = 0.0, cz = 0.0, r2pi = 0.0, c2pi = 0.0, c1p = 0.0, r1p = 0.0, r2pl = 0.0, c2pl = 0.0;
};

struct IntegratedCoefficients {
    double a1 = 0.0, a2 = 0.0, b0 = 0.0, b1 = 0.0, b2 = 0.0;
    double kCz = 0.0, kC1p = 0.0;
    double noiseR2pi = 0.0, noiseR1p = 0.0, noiseR2pl = 0.0;
    double kvRatio = 1.0, icpRatio = 1.0, pathGain = 1.0;
};

// `kvRatio` is the proportional path's Kv over the main Kv at the VCO
// frequency; `icpRatio` its pump current over the PLL's.
IntegratedCoefficients IntegratedCoefficientsFrom(const IntegratedParts& parts, double kvRatio,
                                                  double icpRatio, bool r1pOff = false);
std::complex<double> IntegratedImpedance(const IntegratedCoefficients& k, double f);
double IntegratedNoise(const IntegratedCoefficients& k, double f);
// The mode row for a data rate: the first row whose maximum rate is at least
// the rate, else the last row; -1 for an empty table.
int SelectModeRow(const std::vector<double>& dataRateMax, double dataRate);

// Checks a synthesised component: positive, finite and within the buildable
// range; throws XRecalc 210 naming the component and `cause` otherwise.
void CheckResistor(const char* name, double value, const char* cause);
void CheckCapacitor(const char* name, double value, const char* cause);

} // namespace lf
