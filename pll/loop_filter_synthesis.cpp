#include "pll/loop_filter_synthesis.h"

#include "framework/eng_numbers.h"
#include "framework/message_texts.h"
#include "framework/recalc_manager.h"
#include "framework/shared_constants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lf {

namespace {

// The level of the open-loop gain in dB; the small floor keeps log10 finite.
double Level(std::complex<double> a) {
    return 10.0 * std::log10(std::norm(a) + 1e-12);
}

[[noreturn]] void ThrowUnbuildable(const char* name, double value, const char* unit, const char* cause) {
    const std::string shown = std::isfinite(value) && value > 0.0 ? EngineeringText(value, unit, EngPrefix, 3)
                                                                  : std::to_string(value) + " " + unit;
    throw XRecalc(msg::kLoopFilterError,
                  " " + std::string(name) + " of " + shown + " cannot be built: " + cause);
}

// C3 sits beside the VCO's input capacitance: what must be buildable is the
// capacitance at the tuning node, C3 + Cin; a C3 smaller than the smallest
// part is then left out with little change to the loop.
void CheckTuningNodeCapacitor(double c3, double cin, const char* cause) {
    if (cin > 0.0 && std::isfinite(c3) && c3 >= 0.0 && c3 + cin >= kMinCapacitance) return;
    CheckCapacitor("C3", c3, cause);
}

} // namespace

double ForwardGainPhase(std::complex<double> gain, int gainFactor) {
    const std::complex<double> j(0.0, 1.0);
    return std::arg(static_cast<double>(gainFactor) * gain * j) / qw::kDegToRad;
}

ZeroPole ZeroPoleFromMargin(double loopBandwidth, double phaseMarginDeg, double lastPole, bool hasLastPole,
                            double phiDeg) {
    const double thetaLP = hasLastPole ? std::atan(loopBandwidth / lastPole) / qw::kDegToRad : 0.0;
    const double halfAngle = (phaseMarginDeg - phiDeg + thetaLP) / 2.0 + 45.0;
    const double g = std::tan(halfAngle * qw::kDegToRad);
    // At 90 degrees tan gives a huge positive number instead of failing, so
    // the angle itself is tested as well.
    if (!(g > 0.0) || halfAngle >= 90.0 || !std::isfinite(g)) {
        if (hasLastPole)
            throw XRecalc(
                msg::kLoopFilterError,
                std::string(" Frequency of 'Last Pole' is too low, unable to synthesise loop filter"));
        throw XRecalc(msg::kInternalError, std::string(" Loop Filter - 001"));
    }
    return {loopBandwidth / g, loopBandwidth * g};
}

double MarginFromZeroPole(double loopBandwidth, double zero, double pole, double lastPole, bool hasLastPole,
                          double phiDeg) {
    if (!(pole > zero) || (hasLastPole && !(zero < lastPole)))
        throw XRecalc(msg::kLoopFilterError,
                      std::string(" Zero Frequency must be less than pole frequencies"));
    if (!(zero > 0.0))
        throw XRecalc(msg::kLoopFilterError, std::string(" Zero Frequency must be above 0 Hz"));
    const double thetaLP = hasLastPole ? std::atan(loopBandwidth / lastPole) / qw::kDegToRad : 0.0;
    return (std::atan(loopBandwidth / zero) - std::atan(loopBandwidth / pole)) / qw::kDegToRad + phiDeg -
           thetaLP;
}

Crossing FindCrossing(const OpenLoopGain& openLoop) {
    Crossing failed;
    double xLo = 0.0, lLo = 0.0, xHi = 0.0, lHi = 0.0;

    // Down by decades from 100 Hz until the gain is at least 0 dB.
    double f = 100.0;
    for (;;) {
        const std::complex<double> a = openLoop(f);
        if (std::abs(a) == 0.0) throw XRecalc(msg::kZeroLoopGain);
        const double level = Level(a);
        if (!std::isfinite(level)) return failed;
        xLo = std::log10(f);
        lLo = level;
        if (level >= 0.0) break;
        f /= 10.0;
        // A type-2 loop always has gain at low frequencies; one that does not
        // reach 0 dB by 1 uHz has no crossing worth searching for.
        if (f < 1e-6) return failed;
    }

    // Up by decades until the gain has fallen to 0 dB or below.
    f *= 10.0;
    double level = Level(openLoop(f));
    while (level > 0.0) {
        xLo = std::log10(f);
        lLo = level;
        f *= 10.0;
        if (f > 1e9) return failed;
        level = Level(openLoop(f));
        if (!std::isfinite(level)) return failed;
    }
    if (!std::isfinite(level)) return failed;
    xHi = std::log10(f);
    lHi = level;

    // Over-relaxed secant steps from the end nearer the crossing, with a
    // bisection whenever one end has been replaced twice in a row.
    bool bisectNext = false;
    bool lastWasLower = lLo < -lHi;
    for (int pass = 0; lLo - lHi > 0.5; ++pass) {
        if (pass >= 200) return failed;
        double x;
        if (bisectNext)
            x = (xLo + xHi) / 2.0;
        else if (lLo < 1.0 && lLo < -lHi)
            x = xLo + 1.2 * lLo * (xHi - xLo) / (lLo - lHi);
        else if (lHi > -1.0)
            x = xHi + 1.2 * lHi * (xHi - xLo) / (lLo - lHi);
        else
            x = (xLo + xHi) / 2.0;
        const double l = Level(openLoop(std::pow(10.0, x)));
        if (!std::isfinite(l)) return failed;
        if (l > 0.0) {
            bisectNext = lastWasLower;
            lastWasLower = true;
            xLo = x;
            lLo = l;
        } else {
            bisectNext = !lastWasLower;
            lastWasLower = false;
            xHi = x;
            lHi = l;
        }
    }

    Crossing result;
    result.frequency =
        lLo == lHi ? std::pow(10.0, xLo) : std::pow(10.0, (xHi * lLo - xLo * lHi) / (lLo - lHi));
    double margin = std::arg(openLoop(result.frequency)) / qw::kDegToRad + 180.0;
    // arg() wraps at 180 degrees: a loop whose phase has passed -180 degrees
    // has a negative margin, not one above 180.
    if (margin > 180.0) margin -= 360.0;
    result.phaseMargin = margin;
    result.converged = true;
    return result;
}

std::string CrossingText(double frequency, double phaseMarginDeg) {
    const std::string f = EngineeringText(frequency, "Hz", EngPrefix, 3);
    char margin[64];
    std::snprintf(margin, sizeof margin, "%.1f deg", phaseMarginDeg);
    return "crossover " + f + ", phase margin " + margin;
}

// ---- CubicPolynomial

void CubicPolynomial::Analyse() const {
    if (analysed_) return;
    analysed_ = true;
    if (a_ == 0.0) {
        realRoots_ = 0;
        return;
    }
    const double a = a_, b = b_, c = c_, d = d_;
    const double p = (3.0 * a * c - b * b) / (9.0 * a * a);
    const double q = (2.0 * b * b * b - 9.0 * a * b * c + 27.0 * a * a * d) / (27.0 * a * a * a);
    const double disc = 4.0 * p * p * p + q * q;
    const double shift = b / (3.0 * a);
    if (disc > 0.0) {
        realRoots_ = 1;
        const double s = std::sqrt(disc);
        const double u = std::cbrt((s - q) / 2.0);
        const double v = std::cbrt((-s - q) / 2.0);
        roots_[0] = u + v - shift;
        roots_[1] = -(u + v) / 2.0 - shift;
        roots_[2] = std::sqrt(3.0) / 2.0 * (u - v);
        return;
    }
    realRoots_ = 3;
    if (p == 0.0) {
        roots_[0] = roots_[1] = roots_[2] = -shift;
        return;
    }
    const double w = std::sqrt(-p * p * p);
    // Rounding can push the cosine argument just outside [-1, 1] near a
    // double root.
    const double theta = std::acos(std::clamp(-q / (2.0 * w), -1.0, 1.0));
    const double m = 2.0 * std::cbrt(w);
    roots_[0] = m * std::cos(theta / 3.0) - shift;
    roots_[1] = m * std::cos(theta / 3.0 + 2.0 * qw::kPi / 3.0) - shift;
    roots_[2] = m * std::cos(theta / 3.0 + 4.0 * qw::kPi / 3.0) - shift;
}

int CubicPolynomial::RealRootCount() const {
    Analyse();
    return realRoots_;
}

double CubicPolynomial::Root(int i) const {
    Analyse();
    return roots_[std::clamp(i, 0, 2)];
}

std::optional<double> CubicPolynomial::SmallestPositiveRoot() const {
    Analyse();
    if (realRoots_ == 0) return std::nullopt;
    double choice = roots_[0];
    if (realRoots_ == 3) {
        for (int i = 1; i < 3; ++i)
            if (roots_[i] > 0.0 && (choice > roots_[i] || choice <= 0.0)) choice = roots_[i];
    }
    if (choice > 0.0) return choice;
    return std::nullopt;
}

// ---- Component checks

void CheckResistor(const char* name, double value, const char* cause) {
    if (!std::isfinite(value) || !(value > 0.0) || value > kMaxResistance)
        ThrowUnbuildable(name, value, "ohm", cause);
}

void CheckCapacitor(const char* name, double value, const char* cause) {
    if (!std::isfinite(value) || value < kMinCapacitance || value > kMaxCapacitance)
        ThrowUnbuildable(name, value, "F", cause);
}

// ---- Passive third-order filter

P3CCoefficients PassiveCoefficients(const P3CParts& parts, double cin, bool r1Off, bool r2Off) {
    P3CCoefficients k;
    const double c1 = parts.c1, c2 = parts.c2, r1 = parts.r1, r2 = parts.r2;
    k.c1Eff = c1;
    k.c3Eff = parts.c3 + cin;
    const double c3 = k.c3Eff;
    k.ctot = c1 + c2 + c3;
    k.zA = r1 * c2 / k.ctot;
    k.zB = -1.0 / (qw::kTwoPi * k.ctot);
    k.zC = qw::kTwoPi * (r1 * c2 * (c1 + c3) + (c2 + c1) * c3 * r2) / k.ctot;
    k.zD = -(qw::kTwoPi * qw::kTwoPi) * r1 * r2 * c1 * c2 * c3 / k.ctot;
    k.noiseR1 = r1Off ? 0.0 : kFourKT * r1 * (c2 / k.ctot) * (c2 / k.ctot);
    k.noiseR2 = r2Off ? 0.0 : kFourKT * r2 * ((c2 + c1) / k.ctot) * ((c2 + c1) / k.ctot);
    const double shape = qw::kTwoPi * r1 * c1 * c2 / (c2 + c1);
    k.noiseShape = shape * shape;
    return k;
}

std::complex<double> PassiveImpedance(const P3CCoefficients& k, double f) {
    return std::complex<double>(k.zA, k.zB / f) / std::complex<double>(1.0 + k.zD * f * f, k.zC * f);
}

double PassiveNoise(const P3CCoefficients& k, double f) {
    const double re = k.zD * f * f + 1.0;
    const double im = k.zC * f;
    return ((k.noiseShape * f * f + 1.0) * k.noiseR2 + k.noiseR1) / (im * im + re * re);
}

namespace {

// The largest root of the C3 fraction cubic strictly inside (0, 1).
std::optional<double> SolveC3Fraction(const CubicPolynomial& cubic) {
    const int count = cubic.RealRootCount();
    if (count == 0) return std::nullopt;
    auto inside = [](double x) { return x > 0.0 && x < 1.0; };
    double choice = cubic.Root(0);
    if (count == 3) {
        for (int i = 1; i < 3; ++i) {
            const double root = cubic.Root(i);
            if (!inside(choice) || (inside(root) && root > choice)) choice = root;
        }
    }
    if (inside(choice)) return choice;
    return std::nullopt;
}

const char* const kPolesTooClose = "the pole and the last pole are too close together";

} // namespace

P3CDesign SynthesisePassive(double k, double loopBandwidth, double zero, double pole, double lastPole,
                            double cin, std::optional<double> userR2) {
    if (!(k > 0.0) || !std::isfinite(k)) throw XRecalc(msg::kZeroLoopGain);
    const double lbw = loopBandwidth;
    P3CDesign design;

    // Total capacitance that puts |G Z| at 1 at the loop bandwidth, for
    // Z = (1 + s T2) / (s Ctot (1 + s/wP)(1 + s/wLP)).
    const double ctot = k * pole * lastPole / (qw::kTwoPi * lbw * zero) *
                        std::sqrt((lbw * lbw + zero * zero) /
                                  ((lbw * lbw + pole * pole) * (lbw * lbw + lastPole * lastPole)));
    const double t2 = 1.0 / (qw::kTwoPi * zero);
    const double ts = (1.0 / pole + 1.0 / lastPole) / qw::kTwoPi;
    const double tp = 1.0 / (qw::kTwoPi * qw::kTwoPi * pole * lastPole);

    // The smallest R2 Ctot for which the C3 fraction cubic still has a root
    // in (0, 1): the cubic's discriminant in e, itself a cubic in e.
    const double a = 4.0 * tp - ts * ts;
    const double b = 4.0 * ts * ts * ts - 2.0 * t2 * ts * ts + 12.0 * t2 * tp - 18.0 * ts * tp;
    const double c = 12.0 * tp * t2 * t2 + 27.0 * tp * tp - ts * ts * t2 * t2 - 18.0 * ts * tp * t2;
    const double d = 4.0 * tp * t2 * t2 * t2;
    std::optional<double> root;
    // a vanishes (relative to its terms) when the two poles coincide; the
    // cubic then degenerates and has no usable root.
    if (std::abs(a) > 1e-12 * ts * ts) root = CubicPolynomial(a, b, c, d).SmallestPositiveRoot();
    if (root) design.r2Minimum = 1.001 * *root / ctot;

    double r2;
    if (root && userR2) {
        if (design.r2Minimum < *userR2) {
            r2 = *userR2;
            design.r2Source = R2Source::UserKept;
        } else {
            r2 = design.r2Minimum;
            design.r2Source = R2Source::Minimum;
        }
    } else {
        const double q = t2 * t2 / tp;
        const double jj = std::abs(q - t2 * ts / tp + 1.0);
        const double s = std::sqrt(jj);
        const double l = (jj + s) / q;
        const double kk = 1.0 - l - l / s;
        r2 = tp / (kk * (1.0 - kk - l) * t2 * ctot);
        design.r2Source = R2Source::Default;
    }
    CheckResistor("R2", r2, kPolesTooClose);

    // C3' / Ctot from e = R2 Ctot.
    const double e = r2 * ctot;
    const auto x = SolveC3Fraction(CubicPolynomial(e * e, -e * (e + t2), e * ts, -tp));
    if (!x) throw XRecalc(msg::kLoopFilterError, std::string("Poles too close to realise circuit"));
    const double c3Eff = *x * ctot;
    const double c1Eff = ctot * tp / (*x * e * t2);

    P3CParts& parts = design.parts;
    parts.r2 = r2;
    parts.c3 = c3Eff - cin;
    if (parts.c3 < 0.0) {
        // The VCO's input capacitance alone is more than the design needs at
        // the tuning node; the smallest part stands in and the caller warns.
        parts.c3 = 1e-15;
        design.cinTooHigh = true;
    }
    parts.c1 = c1Eff;
    parts.c2 = ctot - c1Eff - c3Eff;
    parts.r1 = t2 / parts.c2;
    CheckCapacitor("C1", parts.c1, kPolesTooClose);
    CheckCapacitor("C2", parts.c2, kPolesTooClose);
    CheckResistor("R1", parts.r1, "the zero is too low for the loop gain");
    if (!design.cinTooHigh) CheckTuningNodeCapacitor(parts.c3, cin, kPolesTooClose);
    return design;
}

P3CLoop PassiveLoopFromParts(const P3CCoefficients& k, const P3CParts& parts) {
    P3CLoop loop;
    loop.zero = 1.0 / (qw::kTwoPi * parts.r1 * parts.c2);
    const double disc = k.zC * k.zC + 4.0 * k.zD;
    if (disc < 0.0) throw XRecalc(msg::kInternalError, std::string("P3C disc < 0"));
    const double s = std::sqrt(disc);
    loop.pole = (s - k.zC) / (2.0 * k.zD);
    loop.lastPole = (-s - k.zC) / (2.0 * k.zD);
    return loop;
}

// ---- Active filter

ActiveCoefficients ActiveCoefficientsFrom(const ActiveParts& parts, double cin, const bool off[4]) {
    ActiveCoefficients k;
    k.c1Eff = parts.c1;
    k.c3Eff = parts.c3 + cin;
    k.cs = parts.c1 + parts.c2;
    k.c2 = parts.c2;
    k.r3 = parts.r3;
    k.r4 = parts.r4;
    k.t2 = parts.r1 * parts.c2;
    k.t1 = parts.r1 * parts.c1 * parts.c2 / k.cs;
    k.gain = parts.r4 / parts.r3 + 1.0;
    k.t3 = parts.r2 * k.c3Eff;
    k.zA = parts.r1 * parts.c2 * k.gain / k.cs;
    k.zB = -k.gain / (qw::kTwoPi * k.cs);
    k.zC = qw::kTwoPi * (k.t1 + k.t3);
    k.zD = -(qw::kTwoPi * qw::kTwoPi) * k.t1 * k.t3;
    const bool none[4] = {false, false, false, false};
    if (!off) off = none;
    k.noiseR1 = off[0] ? 0.0 : kFourKT * parts.r1;
    k.noiseR2 = off[1] ? 0.0 : kFourKT * parts.r2;
    k.noiseR3 = off[2] ? 0.0 : kFourKT * parts.r3;
    k.noiseR4 = off[3] ? 0.0 : kFourKT * parts.r4;
    return k;
}

std::complex<double> ActiveImpedance(const ActiveCoefficients& k, double f) {
    return std::complex<double>(k.zA, k.zB / f) / std::complex<double>(1.0 + k.zD * f * f, k.zC * f);
}

double ActiveNoise(const ActiveCoefficients& k, const OpAmpNoise& opAmp, double f) {
    const double w = qw::kTwoPi * f;
    const double en2 = opAmp.voltageNoise * opAmp.voltageNoise *
                       (opAmp.voltageCorner > 0.0 ? 1.0 + opAmp.voltageCorner / f : 1.0);
    const double in2 = opAmp.currentNoise * opAmp.currentNoise *
                       (opAmp.currentCorner > 0.0 ? 1.0 + opAmp.currentCorner / f : 1.0);
    // Impedance of the passive network at the op-amp's input.
    const std::complex<double> zp =
        std::complex<double>(k.t2 / k.cs, -1.0 / (w * k.cs)) / std::complex<double>(1.0, w * k.t1);
    const double g = k.gain;
    const double wc2 = w * k.c2;
    const double r1Term = g * g * k.noiseR1 * std::norm(zp) * wc2 * wc2 / (1.0 + (w * k.t2) * (w * k.t2));
    // The input current noise flows out of both inputs; it is summed as one
    // correlated source through R4 and through the network at V0.
    const double currentTerm = in2 * std::norm(k.r4 + g * zp);
    const double ratio = k.r4 / k.r3;
    const double sum = r1Term + currentTerm + ratio * ratio * k.noiseR3 + k.noiseR4 + k.noiseR2 + g * g * en2;
    return sum / (1.0 + (w * k.t3) * (w * k.t3));
}

ActiveDesign SynthesiseActive(double k, double loopBandwidth, double zero, double pole, double lastPole,
                              double cin, double r3, double r4, std::optional<double> userR2) {
    if (!(k > 0.0) || !std::isfinite(k)) throw XRecalc(msg::kZeroLoopGain);
    if (!(r3 > 0.0) || !(r4 >= 0.0))
        throw XRecalc(msg::kCannotDesignFilter,
                      std::string(" the gain resistors R3 and R4 must be positive"));
    const double lbw = loopBandwidth;
    ActiveDesign design;
    ActiveParts& parts = design.parts;
    parts.r3 = r3;
    parts.r4 = r4;

    const double q = k * pole * lastPole / (qw::kTwoPi * lbw * zero) *
                     std::sqrt((zero * zero + lbw * lbw) /
                               ((lbw * lbw + pole * pole) * (lastPole * lastPole + lbw * lbw)));
    if (userR2) {
        parts.r2 = *userR2;
    } else {
        // 1 / (8 pi P Cin) puts the pole of R2 with Cin alone at 4 P.
        parts.r2 = NearestE12(cin > 0.0 ? std::min(1.0 / (8.0 * qw::kPi * pole * cin), 1000.0) : 1000.0);
        design.r2Calculated = true;
    }
    CheckResistor("R2", parts.r2, "the pole is too high for the VCO input capacitance");

    const double c3Eff = 1.0 / (qw::kTwoPi * parts.r2 * pole);
    parts.c3 = c3Eff - cin;
    if (parts.c3 < 0.0) {
        parts.c3 = 1e-18;
        design.cinTooHigh = true;
    }
    const double gain = r4 / r3 + 1.0;
    parts.c1 = gain * q * zero / lastPole;
    if (parts.c1 < 0.0) throw XRecalc(msg::kCannotDesignFilter, std::string(" PD Cout too large"));
    parts.c2 = gain * q * (1.0 - zero / lastPole);
    parts.r1 = 1.0 / (qw::kTwoPi * zero * parts.c2);
    CheckCapacitor("C1", parts.c1, "the last pole is too high for the loop gain");
    CheckCapacitor("C2", parts.c2, "the zero must lie below the last pole");
    CheckResistor("R1", parts.r1, "the zero is too low for the loop gain");
    if (!design.cinTooHigh) CheckTuningNodeCapacitor(parts.c3, cin, "the pole is too high");
    return design;
}

double RequiredStageGain(double tuningVoltage, double pumpVoltageMax) {
    double g = pumpVoltageMax != 0.0 ? std::abs(tuningVoltage / (0.7 * pumpVoltageMax)) : 0.0;
    if (!std::isfinite(g) || g < 1.2) g = 1.2;
    return g;
}

double GainResistor(double gain, double r3) {
    return NearestE12((gain - 1.0) * r3);
}

// ---- Integrated filter

IntegratedCoefficients IntegratedCoefficientsFrom(const IntegratedParts& parts, double kvRatio,
                                                  double icpRatio, bool r1pOff) {
    IntegratedCoefficients k;
    const double w2 = qw::kTwoPi * qw::kTwoPi;
    // Integrating path: pump current into Cz at node A, R2pi from A to B, C2pi
    // from B to ground. Node B gives V_A = V_B (1 + s R2pi C2pi); node A then
    // gives I = V_B (s (Cz + C2pi) + s^2 R2pi Cz C2pi), so with s = j 2 pi f
    // V_B / I = 1 / (a2 f^2 + j a1 f).
    k.a1 = qw::kTwoPi * (parts.c2pi + parts.cz);
    k.a2 = -w2 * parts.r2pi * parts.cz * parts.c2pi;
    // Proportional path: pump current into R1p || C1p at node A, R2pl from A
    // to B, C2pl from B to ground: I = V_B ((1 + s R2pl C2pl)(1/R1p + s C1p)
    // + s C2pl) = V_B (b0 + j b1 f + b2 f^2).
    k.b0 = 1.0 / parts.r1p;
    k.b1 = qw::kTwoPi * (parts.r2pl / parts.r1p * parts.c2pl + parts.c1p + parts.c2pl);
    k.b2 = -w2 * parts.r2pl * parts.c1p * parts.c2pl;
    k.kCz = w2 * parts.cz * parts.cz;
    k.kC1p = w2 * parts.c1p * parts.c1p;
    k.noiseR2pi = kFourKT * parts.r2pi;
    k.noiseR1p = r1pOff ? 0.0 : kFourKT * parts.r1p;
    k.noiseR2pl = kFourKT * parts.r2pl;
    k.kvRatio = kvRatio;
    k.icpRatio = icpRatio;
    k.pathGain = kvRatio * icpRatio;
    return k;
}

std::complex<double> IntegratedImpedance(const IntegratedCoefficients& k, double f) {
    const std::complex<double> integrating = 1.0 / std::complex<double>(k.a2 * f * f, k.a1 * f);
    const std::complex<double> proportional =
        k.pathGain / std::complex<double>(k.b2 * f * f + k.b0, k.b1 * f);
    return integrating + proportional;
}

double IntegratedNoise(const IntegratedCoefficients& k, double f) {
    const double f2 = f * f;
    // R2pi's source in series with R2pi reaches node B through
    // Cz / (Cz + C2pi + s R2pi Cz C2pi); multiplied through by (2 pi f)^2.
    const double integrating = k.kCz * f2 * k.noiseR2pi / (f2 * k.a1 * k.a1 + k.a2 * k.a2 * f2 * f2);
    // R2pl's source reaches B through (1/R1p + s C1p) / D, R1p's noise current
    // 4kT/R1p = b0^2 4kT R1p through 1 / D, with D = b0 + j b1 f + b2 f^2.
    // The path tunes the VCO through its own varactor, so its voltage counts
    // at the main tuning input scaled by the ratio of the two Kv.
    const double re = k.b2 * f2 + k.b0;
    const double proportional = k.kvRatio * k.kvRatio *
                                ((k.kC1p * f2 + k.b0 * k.b0) * k.noiseR2pl + k.b0 * k.b0 * k.noiseR1p) /
                                (re * re + k.b1 * k.b1 * f2);
    return integrating + proportional;
}

int SelectModeRow(const std::vector<double>& dataRateMax, double dataRate) {
    if (dataRateMax.empty()) return -1;
    for (std::size_t m = 0; m < dataRateMax.size(); ++m)
        if (dataRate <= dataRateMax[m]) return static_cast<int>(m);
    return static_cast<int>(dataRateMax.size()) - 1;
}

} // namespace lf
