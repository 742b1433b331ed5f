#pragma once
// The numerical core of the frequency-domain PLL analysis: open- and
// closed-loop response of a charge-pump PLL over a logarithmic sweep of offset
// frequencies, the output phase-noise density split by contributor, the
// reference (leakage) spurs, power-law tails beyond the sweep, and the point and
// band operations on that sweep (phase noise at one offset, integrated phase
// noise, residual FM, jitter through a carrier-recovery loop, and the
// modulation response and noise density on the spectrum analyser's grid).
//
// Conventions: offsets in Hz; densities single-sideband relative to the
// carrier, linear per Hz inside, dBc/Hz at the boundaries; -300 dBc/Hz stands
// for "no noise". Nothing here knows a model object: the loop's scalars come in
// a LoopValues record and its curves through the LoopParts interface, so the
// kernels run on synthetic loops as well as on a design.

#include "framework/containers.h"
#include "framework/ranges.h"

#include <array>
#include <complex>

using ComplexD = std::complex<double>;

// The scalars of the loop at the analysed channel.
struct LoopValues {
    double pdFrequency = 0.0;       // fPD, Hz
    double vcoFrequency = 0.0;      // fVCO, Hz
    double totalRatio = 1.0;        // N = fVCO / fPD
    double referenceDivision = 1.0; // R
    double outputScale = 1.0;       // D = VCO multiplier x VCO divider (VCO to output)
    double kv = 0.0;                // VCO sensitivity at fVCO, Hz/V
    double icp = 0.0;               // charge-pump current, A
    double leakage = 0.0;           // charge-pump leakage current, A
    double fom = -300.0;            // chip phase-noise figure of merit, dBc/Hz normalised to 1 Hz
};

// The curves of the loop's parts. The model objects answer them for a design;
// tests give closed forms.
class LoopParts {
public:
    virtual ~LoopParts() = default;

    // False when the design has no current loop filter: the kernels then use a
    // transimpedance of 1 + 0j and no filter noise.
    virtual bool HasFilter() const = 0;
    // The filter's transimpedance from pump current to VCO tuning voltage, V/A.
    virtual ComplexD FilterImpedance(double f) const = 0;
    // The same at every point of a range; the default asks point by point.
    virtual void FillFilterImpedance(const YARange& range, Vector<ComplexD>& out) const;
    // Noise voltage density at the VCO's tuning input, V^2/Hz.
    virtual double FilterNoiseDensity(double f) const = 0;
    // The op-amp's offset current into the loop (A); 0 without an op-amp.
    virtual double OpAmpOffset() const { return 0.0; }

    // The VCO's phase noise is switched off.
    virtual bool VcoNoiseOff() const = 0;
    // Free-running VCO phase noise at the VCO (before any output divider), dBc/Hz.
    virtual double VcoNoiseAt(double f) const = 0;
    virtual void FillVcoNoise(const YARange& range, Vector<double>& dBc) const;
    // The VCO's far-out noise floor, dBc/Hz.
    virtual double VcoFloor() const = 0;
    // Reference oscillator phase noise, dBc/Hz.
    virtual double ReferenceNoiseAt(double f) const = 0;
    virtual void FillReferenceNoise(const YARange& range, Vector<double>& dBc) const;
};

// Bits of the range status of the band operations.
enum LoopBandStatus {
    kBandStartRaised = 1, // the lower limit lay below the sweep and was raised to its first point
    kBandEndBeyond = 2,   // the upper limit lies beyond the sweep
    kBandOutside = 4,     // the band lies wholly outside the sweep; the result is 0
};

// Everything one sweep computes. Rebuilt by ComputeLoopSweep; the band
// operations read only `frequency`, `total`, the tails and the spurs, so tests
// may fill those by hand after SetSweep.
struct LoopSweepState {
    static constexpr int kSpurCount = 10;
    enum Contributor { kVco = 0, kRef, kChip, kLoopFilter, kPrescaler, kContributorCount };

    LoopSweepState();

    // Lays the sweep out from fmin to fmax (Hz, 0 < fmin < fmax) at
    // `pointsPerDecade` and sizes every per-point vector to the point count.
    void SetSweep(double fmin, double fmax, int pointsPerDecade);
    // The sweep's ratio between neighbouring points.
    double Ratio() const { return range.ratio; }

    LoopValues values;
    double kpd = 0.0; // Icp / 2 pi, A/rad

    YALogarithmicRange range;
    int count = 0;
    Vector<double> frequency;                                   // the sweep points, Hz
    Vector<ComplexD> loop;                                      // Z(f) after the impedance fill, then G(f)
    Vector<double> gainPower;                                   // |G|^2
    Vector<ComplexD> vcoTerm;                                   // (0, Kv / f)
    Vector<double> vcoTermPower;                                // Kv^2 / f^2
    Vector<double> closedWeight;                                // E = 1 / |1 + G|^2
    Vector<double> vcoDensity;                                  // dBc/Hz, then linear
    Vector<double> referenceDensity;                            // dBc/Hz, then linear
    Vector<double> total;                                       // output density, linear
    std::array<Vector<double>, kContributorCount> contributors; // output densities, linear
    double vcoFloor = 0.0;                                      // linear, after output scaling

    // Tails: total ~ lowA / f^lowK below the sweep and highA / f^highK above it;
    // closed-loop response ~ closedB / f^closedK above it.
    double lowA = 0.0, lowK = 0.0;
    ComplexD closedB{0.0, 0.0};
    double closedK = 0.0;
    double highA = 0.0, highK = 0.0;

    double chipFloor = 0.0; // 10^(FOM / 10) x fPD

    // Reference spurs at k fPD, k = 1 .. 10.
    YALinearRange spurRange;
    Vector<ComplexD> spurLoop;    // Z(k fPD) x (0, Kv / (k fPD)), V/A x Hz/V / Hz
    Vector<ComplexD> spurVcoTerm; // (0, Kv / (k fPD))
    Vector<double> spurBase;      // |Icp x spurLoop|^2 / D^2
    double leakageRatio = 0.0;    // epsilon^2, epsilon = (|I_op| + |I_leak|) / Icp
    Vector<double> spurPower;     // S_k = epsilon^2 x spurBase, relative to the carrier
};

// Runs the whole sweep for one channel: transfer functions, contributors,
// output scaling, spurs and tails. `pointsPerDecade` >= 1.
void ComputeLoopSweep(LoopSweepState& state, const LoopValues& values, const LoopParts& parts, double fmin,
                      double fmax, int pointsPerDecade);

// Fits the power-law tails of the total density (both ends) and of the
// closed-loop response (above the sweep) to the last two points at each end.
// A zero or negative value at an end leaves that tail 0.
void ComputeTails(LoopSweepState& state);

// The open-loop gain G(f) = Kpd Kv Z(f) / (j f N).
ComplexD OpenLoopGain(const LoopValues& values, ComplexD z, double f);

// The phase noise at one offset: record[0] is the offset f (read); record[1 ..
// 5] receive the total, VCO, Ref, Chip and Loop Filter densities in dBc/Hz.
// A contributor that is exactly 0 is written as 0, not as a logarithm.
void PhaseNoiseAt(const LoopValues& values, const LoopParts& parts, double record[6]);

// Integral of the total density from a to b (Hz) plus the spur powers inside
// the band: half the mean-square phase deviation in rad^2. `status` receives
// LoopBandStatus bits.
double IntegratePhaseNoise(const LoopSweepState& state, double a, double b, int& status);

// RMS frequency deviation (Hz) from a to b: sqrt(2 x integral of f^2 L(f)).
double IntegrateResidualFM(const LoopSweepState& state, double a, double b, int& status);

// RMS phase error (rad) left by a carrier-recovery loop of natural order 2 with
// unity-gain bandwidth `bandwidth` (Hz) and damping `zeta`, behind a data
// filter of order `order` with corner `dataCorner` (Hz).
double CarrierRecoveryJitter(const LoopSweepState& state, int order, double bandwidth, double zeta,
                             double dataCorner, int& status);

// The closed-loop response H = G / (1 + G) that modulates the VCO, on the
// analyser's grid: out[k] = H(k df) for k = 0 .. n - 1, with H(0) = 1 (the loop
// passes DC whole). Inside the sweep H is interpolated linearly in f; below it
// a straight line from 1 at DC to the first point; above it the power-law tail.
void FillModulationResponse(const LoopSweepState& state, Vector<std::complex<float>>& out, int n, double df);

// The total output density (linear, per Hz) on the analyser's grid:
// out[i] = L((i + 1) df), i = 0 .. n - 1, with the tails outside the sweep.
void FillPhaseNoiseDensity(const LoopSweepState& state, Vector<float>& out, int n, double df);

// The carrier-recovery weight W(f) = H_cr(f) / (1 + (f / fd)^(2 order)).
double CarrierRecoveryWeight(double f, int order, double fn, double zeta, double dataCorner);

// dBc/Hz of a linear density, with the 1e-30 floor that keeps log(0) away.
double DensityToDb(double linear);
