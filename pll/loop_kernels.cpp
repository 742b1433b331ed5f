#include "pll/loop_kernels.h"

#include "framework/message_texts.h"
#include "framework/numeric_helpers.h"
#include "framework/recalc_manager.h"
#include "framework/shared_constants.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kNoNoiseDb = -300.0;

double DbToLinear(double dB) {
    return std::pow(10.0, dB / 10.0);
}

// x^n for an integer n by repeated squaring; a negative n gives the reciprocal.
double IntegerPower(double x, int n) {
    const bool negative = n < 0;
    unsigned long long e = negative ? -static_cast<long long>(n) : static_cast<long long>(n);
    double result = 1.0;
    double base = x;
    while (e > 0) {
        if (e & 1ULL) result *= base;
        base *= base;
        e >>= 1;
    }
    return negative ? 1.0 / result : result;
}

// Integral of the piecewise power law through the sweep points (f_i, y(i))
// from `low` to `high`; `low` is at or above the first point. The end values
// are interpolated on the log-log line of the segment that holds them; the
// integral stops at the last point when the sweep ends before `high`.
template <class Curve>
double IntegrateSweep(const LoopSweepState& s, double low, double high, Curve y) {
    const Vector<double>& f = s.frequency;
    const int n = s.count;
    int i = 0;
    while (i < n && f[i] <= low) ++i;
    if (i == 0 || i >= n || high <= low) return 0.0;
    double xPrev = low;
    double yPrev = f[i - 1] == low ? y(i - 1) : InterpolateLogLog(f[i - 1], y(i - 1), f[i], y(i), low);
    double sum = 0.0;
    for (; i < n && f[i] <= high; ++i) {
        sum += IntegratePowerLaw(xPrev, yPrev, f[i], y(i));
        xPrev = f[i];
        yPrev = y(i);
    }
    if (i < n && high > xPrev) {
        const double yHigh = InterpolateLogLog(f[i - 1], y(i - 1), f[i], y(i), high);
        sum += IntegratePowerLaw(xPrev, yPrev, high, yHigh);
    }
    return sum;
}

// The common limits of the band operations. False (status 4) when the band
// misses the sweep; otherwise the lower limit, raised to the first point when
// needed.
bool BandLimits(const LoopSweepState& s, double a, double b, double& low, int& status) {
    status = 0;
    if (s.count < 2 || s.frequency[s.count - 1] < a || s.frequency[0] > b) {
        status |= kBandOutside;
        return false;
    }
    low = a;
    if (s.frequency[0] > a) {
        low = s.frequency[0];
        status = kBandStartRaised;
    }
    if (!(b <= s.frequency[s.count - 1])) status |= kBandEndBeyond;
    return true;
}

// Index i with frequency[i] < f <= frequency[i + 1], walking on from `i`
// (the grid of the analyser rises, so the walk is linear overall).
int Bracket(const LoopSweepState& s, double f, int i) {
    while (i + 2 < s.count && s.frequency[i + 1] < f) ++i;
    return i;
}

ComplexD ClosedLoop(ComplexD g) {
    return g / (1.0 + g);
}

} // namespace

void LoopParts::FillFilterImpedance(const YARange& range, Vector<ComplexD>& out) const {
    out.dimension(range.GetCount());
    for (int i = 0; i < out.size; ++i) out[i] = FilterImpedance(range.PointValue(i));
}

void LoopParts::FillVcoNoise(const YARange& range, Vector<double>& dBc) const {
    dBc.dimension(range.GetCount());
    for (int i = 0; i < dBc.size; ++i) dBc[i] = VcoNoiseAt(range.PointValue(i));
}

void LoopParts::FillReferenceNoise(const YARange& range, Vector<double>& dBc) const {
    dBc.dimension(range.GetCount());
    for (int i = 0; i < dBc.size; ++i) dBc[i] = ReferenceNoiseAt(range.PointValue(i));
}

LoopSweepState::LoopSweepState() : range(1.0, 10.0, 10.0), spurRange(0.0, 1.0, kSpurCount) {}

void LoopSweepState::SetSweep(double fmin, double fmax, int pointsPerDecade) {
    range.Init(fmin, fmax, pointsPerDecade, 1);
    count = range.GetCount();
    frequency.dimension(count);
    for (int i = 0; i < count; ++i) frequency[i] = range.PointValue(i);
    loop.dimension(count);
    gainPower.dimension(count);
    vcoTerm.dimension(count);
    vcoTermPower.dimension(count);
    closedWeight.dimension(count);
    vcoDensity.dimension(count);
    referenceDensity.dimension(count);
    total.dimension(count);
    for (auto& c : contributors) c.dimension(count);
}

ComplexD OpenLoopGain(const LoopValues& v, ComplexD z, double f) {
    const double kpd = v.icp / qw::kTwoPi;
    const ComplexD vco(0.0, v.kv / f);
    return z * ((-kpd * vco) / v.totalRatio);
}

double DensityToDb(double linear) {
    return 10.0 * std::log10(std::fabs(linear) + 1e-30);
}

void ComputeLoopSweep(LoopSweepState& s, const LoopValues& v, const LoopParts& parts, double fmin,
                      double fmax, int pointsPerDecade) {
    if (!(v.pdFrequency > 0.0) || !(v.totalRatio > 0.0) || !(v.referenceDivision > 0.0) ||
        !(v.outputScale > 0.0))
        throw XRecalc(msg::kBadFreqDomainData, " No divider solution for the channel frequency");
    s.values = v;
    s.kpd = v.icp / qw::kTwoPi;
    s.SetSweep(fmin, fmax, pointsPerDecade);
    const int n = s.count;
    const double fPD = v.pdFrequency;
    const double N = v.totalRatio;
    const double D = v.outputScale;

    s.spurRange.Init(fPD, LoopSweepState::kSpurCount * fPD, LoopSweepState::kSpurCount, 0);
    s.spurLoop.dimension(LoopSweepState::kSpurCount);
    s.spurVcoTerm.dimension(LoopSweepState::kSpurCount);
    s.spurBase.dimension(LoopSweepState::kSpurCount);
    s.spurPower.dimension(LoopSweepState::kSpurCount);

    for (int i = 0; i < n; ++i) {
        const double f = s.frequency[i];
        s.vcoTerm[i] = ComplexD(0.0, v.kv / f);
        s.vcoTermPower[i] = v.kv * v.kv / (f * f);
    }
    for (int k = 0; k < LoopSweepState::kSpurCount; ++k)
        s.spurVcoTerm[k] = ComplexD(0.0, v.kv / ((k + 1) * fPD));

    const bool filter = parts.HasFilter();
    if (filter) {
        parts.FillFilterImpedance(s.range, s.loop);
        for (int k = 0; k < LoopSweepState::kSpurCount; ++k)
            s.spurLoop[k] = parts.FilterImpedance((k + 1) * fPD);
    } else {
        for (int i = 0; i < n; ++i) s.loop[i] = ComplexD(1.0, 0.0);
        for (int k = 0; k < LoopSweepState::kSpurCount; ++k) s.spurLoop[k] = ComplexD(1.0, 0.0);
    }

    // Leakage spurs. In lock the pump replaces the charge that the leakage
    // (and an op-amp's offset current) I drains in each reference period, so
    // the pump current is a train of pulses of area I / fPD at the rate fPD,
    // whose k-th harmonic has the peak amplitude 2 I. Through the filter it is
    // a tone of 2 I |Z(k fPD)| volts at the VCO, which frequency-modulates the
    // VCO with the index beta = 2 Kv I |Z| / (k fPD); each first sideband of a
    // narrow-band FM is (beta / 2)^2 relative to the carrier, so
    //   S_k = (Kv I |Z(k fPD)| / (k fPD))^2 = epsilon^2 |Icp Z Kv / (k fPD)|^2
    // with epsilon = I / Icp (Best, "Phase-Locked Loops", reference spurs;
    // narrow-band FM sidebands, Carson). The divider ratio does not enter.
    // An output divider D divides the phase deviation by D like the noise.
    const double icpAbs = std::fabs(v.icp);
    const double epsilon =
        icpAbs > 0.0 ? (std::fabs(parts.OpAmpOffset()) + std::fabs(v.leakage)) / icpAbs : 0.0;
    s.leakageRatio = epsilon * epsilon;
    for (int k = 0; k < LoopSweepState::kSpurCount; ++k) {
        s.spurLoop[k] *= s.spurVcoTerm[k];
        s.spurBase[k] = std::norm(v.icp * s.spurLoop[k]) / (D * D);
        s.spurPower[k] = s.leakageRatio * s.spurBase[k];
    }

    for (int i = 0; i < n; ++i) {
        s.loop[i] = s.loop[i] * ((-s.kpd * s.vcoTerm[i]) / N);
        s.gainPower[i] = std::norm(s.loop[i]);
        s.closedWeight[i] = 1.0 / std::norm(1.0 + s.loop[i]);
    }

    const bool vcoOff = parts.VcoNoiseOff();
    if (vcoOff) {
        for (int i = 0; i < n; ++i) s.vcoDensity[i] = kNoNoiseDb;
    } else {
        parts.FillVcoNoise(s.range, s.vcoDensity);
    }
    for (int i = 0; i < n; ++i) s.vcoDensity[i] = DbToLinear(s.vcoDensity[i]);
    double floorLin = DbToLinear(vcoOff ? kNoNoiseDb : parts.VcoFloor());

    parts.FillReferenceNoise(s.range, s.referenceDensity);
    for (int i = 0; i < n; ++i) s.referenceDensity[i] = DbToLinear(s.referenceDensity[i]);

    s.chipFloor = DbToLinear(v.fom) * fPD;

    const double nr2 = (N / v.referenceDivision) * (N / v.referenceDivision);
    auto& c = s.contributors;
    for (int i = 0; i < n; ++i) {
        const double f = s.frequency[i];
        const double e = s.closedWeight[i];
        const double g2 = s.gainPower[i];
        const double sv = filter ? parts.FilterNoiseDensity(f) : 0.0;
        c[LoopSweepState::kVco][i] = s.vcoDensity[i] * e;
        c[LoopSweepState::kRef][i] = s.referenceDensity[i] * nr2 * g2 * e;
        c[LoopSweepState::kChip][i] = s.chipFloor * N * N * g2 * e;
        c[LoopSweepState::kLoopFilter][i] = 0.5 * sv * s.vcoTermPower[i] * e;
        c[LoopSweepState::kPrescaler][i] = 0.0;
    }

    // Output division by D divides the phase deviation by D (power by D^2).
    // The VCO's own floor keeps only 1 / D: the floor is set by the output
    // stage, whose broadband noise the divider does not reduce in full.
    const double c2 = 1.0 / (D * D);
    for (int i = 0; i < n; ++i) {
        c[LoopSweepState::kVco][i] = (c[LoopSweepState::kVco][i] - floorLin) * c2 + floorLin / D;
        c[LoopSweepState::kRef][i] *= c2;
        c[LoopSweepState::kPrescaler][i] *= c2;
        c[LoopSweepState::kChip][i] *= c2;
        c[LoopSweepState::kLoopFilter][i] *= c2;
        s.total[i] = c[LoopSweepState::kRef][i] + c[LoopSweepState::kVco][i] + c[LoopSweepState::kChip][i] +
                     c[LoopSweepState::kLoopFilter][i] + c[LoopSweepState::kPrescaler][i];
    }
    s.vcoFloor = floorLin / D;
    ComputeTails(s);
}

void ComputeTails(LoopSweepState& s) {
    const int n = s.count;
    // Power-law tails from the last two points at each end. Zero or negative
    // values have no power law: the tail is then 0 rather than a logarithm of 0.
    const double lnr = std::log(s.Ratio());
    const Vector<double>& t = s.total;
    s.lowA = s.lowK = s.highA = s.highK = s.closedK = 0.0;
    s.closedB = ComplexD(0.0, 0.0);
    if (n >= 2 && lnr > 0.0) {
        const double fs = s.frequency[0];
        const double fe = s.frequency[n - 1];
        if (t[0] > 0.0 && t[1] > 0.0) {
            s.lowK = std::log(t[0] / t[1]) / lnr;
            s.lowA = t[0] * std::pow(fs, s.lowK);
        }
        if (t[n - 2] > 0.0 && t[n - 1] > 0.0) {
            s.highK = std::log(t[n - 2] / t[n - 1]) / lnr;
            s.highA = t[n - 1] * std::pow(fe, s.highK);
        }
        // The closed-loop tail continues H itself from the last point, so the
        // modulation response has no step where the sweep ends.
        const ComplexD h1 = ClosedLoop(s.loop[n - 2]);
        const ComplexD h2 = ClosedLoop(s.loop[n - 1]);
        if (std::abs(h1) > 0.0 && std::abs(h2) > 0.0) {
            s.closedK = std::log(std::abs(h1) / std::abs(h2)) / lnr;
            s.closedB = std::pow(fe, s.closedK) * h2;
        }
    }
}

void PhaseNoiseAt(const LoopValues& v, const LoopParts& parts, double record[6]) {
    const double f = record[0];
    const bool filter = parts.HasFilter();
    const ComplexD z = filter ? parts.FilterImpedance(f) : ComplexD(1.0, 0.0);
    const ComplexD g = OpenLoopGain(v, z, f);
    const double e = 1.0 / std::norm(1.0 + g);
    const double g2 = std::norm(g);

    const bool vcoOff = parts.VcoNoiseOff();
    double svco = 0.0;
    if (!vcoOff) {
        const double x = parts.VcoNoiseAt(f);
        if (x != kNoNoiseDb) svco = DbToLinear(x);
    }
    const double floorLin = DbToLinear(vcoOff ? kNoNoiseDb : parts.VcoFloor());
    const double xr = parts.ReferenceNoiseAt(f);
    const double sref = xr == kNoNoiseDb ? 0.0 : DbToLinear(xr);
    const double sv = filter ? parts.FilterNoiseDensity(f) : 0.0;

    const double D = v.outputScale;
    const double N = v.totalRatio;
    const double c2 = 1.0 / (D * D);
    const double vco = svco != 0.0 ? c2 * (svco * e - floorLin) + floorLin / D : 0.0;
    const double ref =
        sref != 0.0 ? c2 * sref * (N / v.referenceDivision) * (N / v.referenceDivision) * g2 * e : 0.0;
    const double chip = v.fom != kNoNoiseDb ? c2 * DbToLinear(v.fom) * v.pdFrequency * N * N * g2 * e : 0.0;
    const double lf = sv != 0.0 ? c2 * 0.5 * (v.kv * v.kv / (f * f)) * e * sv : 0.0;
    const double total = vco + ref + chip + lf;

    auto out = [](double x) { return x == 0.0 ? 0.0 : DensityToDb(x); };
    record[1] = out(total);
    record[2] = out(vco);
    record[3] = out(ref);
    record[4] = out(chip);
    record[5] = out(lf);
}

double IntegratePhaseNoise(const LoopSweepState& s, double a, double b, int& status) {
    double low = 0.0;
    if (!BandLimits(s, a, b, low, status)) return 0.0;
    double sum = IntegrateSweep(s, low, b, [&](int i) { return s.total[i]; });
    for (int k = 0; k < s.spurPower.size; ++k) {
        const double fk = (k + 1) * s.values.pdFrequency;
        if (fk > b) break;
        if (fk >= low) sum += s.spurPower[k];
    }
    return sum;
}

double IntegrateResidualFM(const LoopSweepState& s, double a, double b, int& status) {
    double low = 0.0;
    if (!BandLimits(s, a, b, low, status)) return 0.0;
    double sum =
        IntegrateSweep(s, low, b, [&](int i) { return s.frequency[i] * s.frequency[i] * s.total[i]; });
    for (int k = 0; k < s.spurPower.size; ++k) {
        const double fk = (k + 1) * s.values.pdFrequency;
        if (fk > b) break;
        if (fk >= low) sum += fk * fk * s.spurPower[k];
    }
    return std::sqrt(2.0 * sum);
}

double CarrierRecoveryWeight(double f, int order, double fn, double zeta, double dataCorner) {
    // Phase-error response of a second-order type-2 loop, 1 - H(s) =
    // s^2 / (s^2 + 2 zeta wn s + wn^2), squared in magnitude (Gardner,
    // "Phaselock Techniques"), behind an n-th order Butterworth data filter.
    const double f2 = f * f;
    const double fn2 = fn * fn;
    const double hcr = f2 * f2 / (f2 * f2 + (4.0 * zeta * zeta - 2.0) * fn2 * f2 + fn2 * fn2);
    return hcr / (1.0 + IntegerPower(f2 / (dataCorner * dataCorner), order));
}

double CarrierRecoveryJitter(const LoopSweepState& s, int order, double bandwidth, double zeta,
                             double dataCorner, int& status) {
    // The natural frequency that puts the loop's unity-gain point at `bandwidth`.
    const double lowLimit = bandwidth / 4.0;
    const double highLimit = 1.25 * dataCorner;
    const double m = std::sqrt(std::sqrt(4.0 * std::pow(zeta, 4) + 1.0) + 2.0 * zeta * zeta);
    const double fn = bandwidth / m;
    double low = 0.0;
    if (!BandLimits(s, lowLimit, highLimit, low, status)) return 0.0;
    // The weight, not the band, limits the integral: every segment counts.
    auto y = [&](int i) {
        return CarrierRecoveryWeight(s.frequency[i], order, fn, zeta, dataCorner) * s.total[i];
    };
    double sum = 0.0;
    double yPrev = s.count > 0 ? y(0) : 0.0;
    for (int i = 1; i < s.count; ++i) {
        const double yi = y(i);
        sum += IntegratePowerLaw(s.frequency[i - 1], yPrev, s.frequency[i], yi);
        yPrev = yi;
    }
    for (int k = 0; k < s.spurPower.size; ++k) {
        const double fk = (k + 1) * s.values.pdFrequency;
        if (fk > highLimit) break;
        if (fk >= low) sum += CarrierRecoveryWeight(fk, order, fn, zeta, dataCorner) * s.spurPower[k];
    }
    return std::sqrt(2.0 * sum);
}

void FillModulationResponse(const LoopSweepState& s, Vector<std::complex<float>>& out, int n, double df) {
    out.dimension(n < 0 ? 0 : n);
    if (n <= 0) return;
    out[0] = std::complex<float>(1.0f, 0.0f);
    if (s.count < 2) {
        for (int k = 1; k < n; ++k) out[k] = std::complex<float>(1.0f, 0.0f);
        return;
    }
    const double fs = s.frequency[0];
    const double fe = s.frequency[s.count - 1];
    const ComplexD h0 = ClosedLoop(s.loop[0]);
    // The closed loop at the two sweep points around f, worked out once per
    // interval (many bins share one) and with the division written out.
    auto closed = [](ComplexD g) {
        const double a = 1.0 + g.real(), b = g.imag(), m = a * a + b * b;
        return ComplexD((g.real() * a + g.imag() * b) / m, (g.imag() * a - g.real() * b) / m);
    };
    int i = 0, cached = -1;
    ComplexD hLow, hHigh;
    for (int k = 1; k < n; ++k) {
        const double f = k * df;
        ComplexD h;
        if (f <= fs) {
            h = 1.0 + (f / fs) * (h0 - 1.0);
        } else if (f <= fe) {
            i = Bracket(s, f, i);
            if (i != cached) {
                hLow = i == cached + 1 && cached >= 0 ? hHigh : closed(s.loop[i]);
                hHigh = closed(s.loop[i + 1]);
                cached = i;
            }
            const double t = (f - s.frequency[i]) / (s.frequency[i + 1] - s.frequency[i]);
            h = ComplexD((1.0 - t) * hLow.real() + t * hHigh.real(),
                         (1.0 - t) * hLow.imag() + t * hHigh.imag());
        } else {
            h = s.closedB / std::pow(f, s.closedK);
        }
        out[k] = std::complex<float>(static_cast<float>(h.real()), static_cast<float>(h.imag()));
    }
}

void FillPhaseNoiseDensity(const LoopSweepState& s, Vector<float>& out, int n, double df) {
    out.dimension(n < 0 ? 0 : n);
    if (n <= 0) return;
    if (s.count < 2) {
        for (int k = 0; k < n; ++k) out[k] = 0.0f;
        return;
    }
    const double fs = s.frequency[0];
    const double fe = s.frequency[s.count - 1];
    int i = 0;
    for (int k = 0; k < n; ++k) {
        const double f = (k + 1) * df;
        double y;
        if (f <= fs) {
            y = s.lowA / std::pow(f, s.lowK);
        } else if (f <= fe) {
            i = Bracket(s, f, i);
            const double t = (f - s.frequency[i]) / (s.frequency[i + 1] - s.frequency[i]);
            y = (1.0 - t) * s.total[i] + t * s.total[i + 1];
        } else {
            y = s.highA / std::pow(f, s.highK);
        }
        out[k] = static_cast<float>(y);
    }
}
