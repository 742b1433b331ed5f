#include "link/spectrum_engine.h"

#include "framework/shared_constants.h"
#include "link/spectrum_frame_loops.h"
#include "platform/random.h"

#include <algorithm>
#include <cmath>

namespace {

// Window table; index = window type.
constexpr WindowShape kShapes[] = {
    {0.88, 1.0, 1.0},      // rectangular
    {1.3, 1.36, 0.54},     // Hamming
    {1.44, 1.5, 0.5},      // Hann
    {1.9, 2.0, 0.35875},   // Blackman-Harris, four terms
    {1.79, 1.9, 0.357923}, // Gaussian, exp(-24.5 c^2 / M^2)
};
constexpr WindowShape kOtherShape = {1.0, 1.0, 1.0};

double Coefficient(int type, int i, int M) {
    const double a = 2.0 * qw::kPi / M;
    switch (type) {
    case FFTSpectrumAnalyser::Rectangular:
        return 1.0;
    case FFTSpectrumAnalyser::Hamming:
        return 0.54 - 0.46 * std::cos(a * i);
    case FFTSpectrumAnalyser::Hann:
        return 0.5 - 0.5 * std::cos(a * i);
    case FFTSpectrumAnalyser::BlackmanHarris:
        return 0.35875 - 0.48829 * std::cos(a * i) + 0.14128 * std::cos(2.0 * a * i) -
               0.01168 * std::cos(3.0 * a * i);
    case FFTSpectrumAnalyser::Gaussian: {
        const double c = i - M / 2; // M / 2 in integers, as the record is centred on it
        return std::exp(-24.5 * c * c / (static_cast<double>(M) * M));
    }
    default:
        return 1.0;
    }
}

} // namespace

const WindowShape& FFTSpectrumAnalyser::Shape(int type) {
    if (type >= Rectangular && type <= Gaussian) return kShapes[type];
    return kOtherShape;
}

FFTSpectrumAnalyser::FFTSpectrumAnalyser() : noise(std::make_unique<PhaseNoiseSource>()) {}

FFTSpectrumAnalyser::~FFTSpectrumAnalyser() = default;

void FFTSpectrumAnalyser::SetWindowType(int type) {
    if (type >= Rectangular && type <= Gaussian) windowType = type;
}

bool FFTSpectrumAnalyser::PlanRecord(double samplePeriod, int* recordLength) {
    if (!(samplePeriod > 0.0) || !(rbw > 0.0) || !(span > 0.0)) return false;
    // The record length that gives the requested resolution with this window.
    const double record = std::floor(Shape(windowType).resolution / (samplePeriod * rbw));
    // At least 32 points across the span.
    const double minimum = std::trunc(32.0 / (samplePeriod * span));
    if (!std::isfinite(record) || !std::isfinite(minimum)) return false;
    const double wanted = std::max(record, minimum);
    if (record < 1.0 || wanted > static_cast<double>(1 << (kMaxPlanExponent + 1))) return false;

    int m = static_cast<int>(record);
    if (m % 2 != 0) ++m;
    const int q = std::max(m, static_cast<int>(minimum));
    // The logarithm is rounded to single precision first, so that an exact
    // power of two usually plans the next size up (1024 -> 2048).
    const float lnq = static_cast<float>(std::log(static_cast<double>(q)));
    const int l = static_cast<int>(std::ceil(static_cast<double>(lnq) / std::log(2.0)));
    if (l > kMaxPlanExponent) return false;

    dt = samplePeriod;
    M = m;
    NF = 1 << std::max(l, 0);
    binSpacing = 1.0 / (samplePeriod * NF);
    halfSpan = static_cast<int>(std::floor(span * 0.5 / binSpacing));
    if (coefficientsType != windowType || coefficients.Size() != M || M == 0) BuildWindow(M);
    if (recordLength) *recordLength = M;
    return true;
}

void FFTSpectrumAnalyser::BuildWindow(int m) {
    const WindowShape& shape = Shape(windowType);
    resolutionFactor = shape.resolution;
    if (windowType < Rectangular || windowType > Gaussian || m < 0) return;
    coefficients.dimension(m);
    for (int i = 0; i < m; ++i) coefficients[i] = static_cast<float>(Coefficient(windowType, i, m));
    noiseBandwidthFactor = shape.noiseBandwidth;
    coefficientsType = windowType;
}

void FFTSpectrumAnalyser::ResetAccumulators() {
    auto reset = [this](Vector<float>& acc, bool wanted) {
        if (!wanted) {
            acc.Clear();
            return;
        }
        acc.dimension(NF);
        for (float& v : acc) v = 0.0f;
    };
    reset(maxAcc, (detector & MaxHold) != 0);
    reset(sumAcc, (detector & Average) != 0);
    frames = 0;
}

bool FFTSpectrumAnalyser::AccumulateFrame(const qw::ComplexF* signal, int n, qw::ComplexF phasor, int start) {
    if (NF < kMinFrame || NF > kMaxFrame) return false;
    if (M < 1 || M > NF || coefficients.Size() != M) return false;
    if (!signal || n < 1 || start < 0 || start >= n) return false;
    // Only accumulators made for this plan are filled; a detector switched on
    // since the last reset waits for the next one.
    const bool toMax = (detector & MaxHold) && maxAcc.Size() == NF;
    const bool toSum = (detector & Average) && sumAcc.Size() == NF;
    if (!toMax && !toSum) return false;

    const double gain = Shape(coefficientsType).coherentGain;
    const float scale = static_cast<float>(1.0 / (gain * M));
    if (!transform || transformSize != NF || transformWindow != windowType || transformRecord != M) {
        transform.reset();
        transform = std::make_unique<qw::Dft>(NF, scale);
        transformSize = NF;
        transformWindow = windowType;
        transformRecord = M;
    }
    if (frame.Size() != NF) {
        frame.Dimension(NF);
        frameWritten = 0;
    }
    spectrum.Dimension(NF);

    // Windowed record; the signal repeats from its start, each repetition
    // turned by the phasor so that the repeated signal continues in phase.
    const spectrumloops::Kernels& loops = spectrumloops::Chosen(NF);
    float* out = reinterpret_cast<float*>(frame.Data());
    const float* w = coefficients.elements;
    float rr = 1.0f, ri = 0.0f;
    int j = 0;
    int a = start;
    while (j < M) {
        const int run = std::min(M - j, n - a);
        const float* in = reinterpret_cast<const float*>(signal + a);
        if (rr == 1.0f && ri == 0.0f) {
            loops.window(out + 2 * j, w + j, in, run);
        } else {
            loops.windowRotated(out + 2 * j, w + j, in, run, rr, ri);
        }
        j += run;
        a += run;
        if (a == n) {
            const float nr = rr * phasor.real() - ri * phasor.imag();
            const float ni = rr * phasor.imag() + ri * phasor.real();
            rr = nr;
            ri = ni;
            a = 0;
        }
    }
    // The transform leaves its input alone, so the zeros beyond the record
    // only need renewing where a longer record wrote before.
    if (frameWritten > M) std::fill(out + 2 * M, out + 2 * frameWritten, 0.0f);
    frameWritten = M;

    if (noise->GetMode() == PhaseNoiseSource::DensityTable) {
        const double u = qw::ThreadRandom15().Next() / 32768.0;
        noise->Apply(frame.Data(), u, M);
    }

    // The forward scale is applied to the power, in the same pass that
    // accumulates it.
    transform->ForwardUnscaled(frame.Data(), spectrum.Data());
    const float s2 = scale * scale;
    const float* x = reinterpret_cast<const float*>(spectrum.Data());
    float* mx = toMax ? maxAcc.elements : nullptr;
    float* sm = toSum ? sumAcc.elements : nullptr;
    if (mx && sm) {
        loops.accumulateBoth(x, mx, sm, NF, s2);
    } else if (mx) {
        loops.accumulateMax(x, mx, NF, s2);
    } else {
        loops.accumulateSum(x, sm, NF, s2);
    }
    ++frames;
    return true;
}

Vector<float>& FFTSpectrumAnalyser::ConfigureNoise(int L, double samplePeriod, double* step, int* count) {
    const int m = std::max(2 * NF, 512 * std::max(L, 1));
    noise->Configure(samplePeriod, m);
    if (step) *step = noise->Step();
    if (count) *count = m / 2;
    return noise->Table();
}

void FFTSpectrumAnalyser::DisableNoise() {
    noise->Disable();
}

bool FFTSpectrumAnalyser::ComputeTrace(TraceData& trace, MeasurementMarkers& markers) {
    valid = 0;
    markers.flags |= kMarkersPending;

    const bool maxHold = (detector & MaxHold) != 0;
    const bool average = !maxHold && (detector & Average) != 0;
    const Vector<float>& acc = maxHold ? maxAcc : sumAcc;
    if ((!maxHold && !average) || NF < 2 || acc.Size() != NF || !(binSpacing > 0.0)) {
        trace.first = trace.last = 0.0;
        trace.count = 0;
        trace.values.Clear();
        return false;
    }

    // Never more bins than one side of the transform holds, even when the
    // span grew after the plan was made (or a new plan was refused).
    const double wanted = std::floor(span * 0.5 / binSpacing);
    const int b = static_cast<int>(std::clamp(wanted, 0.0, static_cast<double>(NF / 2 - 1)));
    trace.first = -b * binSpacing;
    trace.last = b * binSpacing;
    trace.count = 2 * b + 1;
    trace.values.dimension(trace.count);

    // Value i of the trace comes from bin `bin(i)`: the negative frequencies
    // first, then 0 Hz, then the positive frequencies.
    auto bin = [&](int i) { return i < b ? NF - b + i : i - b; };
    // With no frame yet the sums are all zero: an empty average, not 0 / 0.
    const double k = frames > 0 ? frames : 1;
    const double A = level;
    double* y = trace.values.elements;
    for (int i = 0; i < trace.count; ++i) {
        const float v = acc[bin(i)];
        switch (unitMode) {
        case Linear:
        case FieldStrength:
            y[i] = maxHold ? std::sqrt(v) * A : std::sqrt(v * A * A / k);
            break;
        case Decibels:
            y[i] = maxHold ? 10.0 * std::log10(v + 1e-30) + A : 10.0 * std::log10(v / k + 1e-30) + A;
            break;
        default:
            y[i] = 0.0;
            break;
        }
    }

    if (measurementCode != NoMeasurement) Measure(markers, trace);

    trace.flags |= kTraceFlags;
    if (unitMode == FieldStrength) {
        trace.flags |= kTraceFieldStrength;
    } else {
        trace.flags &= ~static_cast<unsigned>(kTraceFieldStrength);
    }
    if (unitMode != previousUnitMode) {
        trace.flags |= kTraceUnitModeChanged;
    } else {
        trace.flags &= ~static_cast<unsigned>(kTraceUnitModeChanged);
    }
    previousUnitMode = unitMode;
    trace.xTitle = "Frequency";
    trace.yTitle = title;
    trace.xUnit = "Hz";
    trace.yUnit = unit;
    return true;
}

bool FFTSpectrumAnalyser::FillWindowResult(TraceData& result) {
    if (M < 1 || NF < 1 || coefficients.Size() != M || !(binSpacing > 0.0)) return false;
    const int n = 8 * NF;
    if (response.Size() != n || responseRbw != rbw || responseSpan != span ||
        responseWindow != coefficientsType || responseSize != n || responseRecord != M) {
        qw::ComplexBuffer z(n);
        for (int i = 0; i < M; ++i) z[i] = qw::ComplexF(coefficients[i], 0.0f);
        const double gain = Shape(coefficientsType).coherentGain;
        qw::Dft transform8(n, static_cast<float>(1.0 / (gain * M)));
        transform8.Forward(z.Data());
        response.dimension(n);
        for (int i = 0; i < n; ++i)
            response[i] = static_cast<float>(20.0 * std::log10(std::abs(z[i]) + 1e-30));
        responseRbw = rbw;
        responseSpan = span;
        responseWindow = coefficientsType;
        responseSize = n;
        responseRecord = M;
    }

    // Eighth-bin steps across half the span on each side.
    const double wanted = std::floor(span * 4.0 / binSpacing);
    const int c = static_cast<int>(std::clamp(wanted, 0.0, static_cast<double>(n / 2 - 1)));
    result.first = -c * binSpacing / 8.0;
    result.last = c * binSpacing / 8.0;
    result.count = 2 * c + 1;
    result.values.dimension(result.count);
    for (int i = 0; i < c; ++i) result.values[i] = response[n - c + i];
    result.values[c] = response[0];
    for (int i = 0; i < c; ++i) result.values[c + 1 + i] = response[i + 1];
    result.flags |= kTraceFlags;
    result.xTitle = "Frequency";
    result.yTitle = "Power";
    result.xUnit = "Hz";
    result.yUnit = "dB";
    return true;
}
