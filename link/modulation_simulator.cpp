/*
 * Builds a modulated baseband signal in buffers that move between time and frequency through one
 * shared DFT plan. The domain and pulseDomain fields record which form X/Y and G hold, so
 * ToFrequency, ToTime and PulseToFrequency transform only when needed. Setup must succeed first,
 * because every operation returns early while N is 0. A chain then makes impulse symbols, sets a
 * pulse and multiplies spectra; frequency modulations are also weighted by the PLL response and
 * integrated to phase. SimulateModulation fixes this order for each modulation code, and GetSignal
 * cuts the stretch the analyser repeats.
 */
#include "link/modulation_simulator.h"

#include "framework/shared_constants.h"
#include "link/test_data.h"

#include <algorithm>
#include <cmath>

namespace {

using qw::ComplexF;

// Complex products written out: the library operator guards against infinite
// operands at a cost these loops over a million points do not need.
inline ComplexF Mul(ComplexF a, ComplexF b) {
    return ComplexF(a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real());
}
inline ComplexF MulConj(ComplexF a, ComplexF b) {
    // Returns a times the conjugate of b, so the bin N - k gets the mirror weight of bin k.
    return ComplexF(a.real() * b.real() + a.imag() * b.imag(), a.imag() * b.real() - a.real() * b.imag());
}
// a times (0, c).
inline ComplexF MulImag(ComplexF a, float c) {
    return ComplexF(-a.imag() * c, a.real() * c);
}

// Weights bin k by f(k) and bin N - k by its conjugate, k = 1 .. N/2 - 1.
template <class F>
void WeightHermitian(ComplexF* x, int N, F f) {
    // Bins 0 and N/2 are left to the caller; for N = 8 this weights bins 1, 2, 3 and their mirrors
    // 7, 6, 5.
    for (int k = 1; k < N / 2; ++k) {
        const ComplexF h = f(k);
        x[k] = Mul(x[k], h);
        x[N - k] = MulConj(x[N - k], h);
    }
}

// Integrates a frequency spectrum to phase: bin k times -j scale / (k df).
void IntegrateSpectrum(ComplexF* x, int N, double df, double scale) {
    // Bins 0 and N/2 are untouched here; for example k = 2, df = 1, scale = 4 gives c = 2, so bin
    // 2 is multiplied by -2j and bin N - 2 by +2j.
    for (int k = 1; k < N / 2; ++k) {
        const float c = static_cast<float>(scale / (k * df));
        x[k] = MulImag(x[k], -c);
        x[N - k] = MulImag(x[N - k], c);
    }
}

} // namespace

ModSim::ModSim() = default;

ModSim::~ModSim() = default;

bool ModSim::Setup(int bitsPerSymbol, double symbolRate, int samplesPerSymbol, bool codedData,
                   bool burstMode) {
    // Written with a negated comparison, so a NaN rate is rejected too.
    if (samplesPerSymbol < 1 || samplesPerSymbol > kMaxSamplesPerSymbol || !(symbolRate > 0.0)) return false;
    // The pulling flag from the previous MakeAskSymbols decides whether the pulling and envelope
    // buffers are resized below.
    const bool pullingWasUsed = pulling;
    const int length = kSymbols * samplesPerSymbol;
    // No plan until every buffer exists, so that a failed allocation leaves a
    // simulator that does nothing rather than one that indexes short buffers.
    N = 0;
    // The plan is rebuilt only when the length changes.
    if (!transform || transform->Size() != length) {
        transform.reset();
        transform = std::make_unique<qw::Dft>(length, 1.0f / static_cast<float>(length));
    }
    X.Dimension(length);
    if (burstMode || pullingWasUsed) {
        E.dimension(length);
        Y.Dimension(length);
    }
    K = bitsPerSymbol;
    Rs = symbolRate;
    L = samplesPerSymbol;
    coded = codedData;
    burst = burstMode;
    N = length;
    domain = TimeDomain;
    decimation = 1;
    outputCount = N;
    outputStart = 0;
    if (burst || pullingWasUsed) {
        // Decimation becomes the largest power of two not above L / 32; for example L = 256 gives
        // 8 and L = 100 gives 2.
        if (L > 32) {
            while (decimation * 2 <= L / 32) decimation *= 2;
            outputCount = N / decimation;
        }
    }
    rampStart = 0;
    rampCount = 0;
    rampStride = 1;
    return true;
}

std::unique_ptr<BinaryDataSource> ModSim::StartDataSource(bool alternating) {
    std::unique_ptr<BinaryDataSource> source;
    if (alternating) {
        source = std::make_unique<clockDataSource>();
        // P is the data period that GetSignal uses to size the repeated stretch (P L samples).
        P = 512;
    } else {
        source = std::make_unique<prbsDataSource>(kRegisterLength);
        P = 511;
    }
    source->Reset();
    return source;
}

bool ModSim::MakeFskSymbols(int options, double x) {
    if (N == 0 || K < 1 || K > kMaxBitsPerSymbol) return false;
    // The alternating pattern is used only for two-level symbols.
    const std::unique_ptr<BinaryDataSource> source = StartDataSource((options & AlternatingOption) && K == 1);
    source->SetBitsPerRead(K);

    const double levels = std::ldexp(1.0, K);
    // For example K = 1, x = 1, L = 8 gives e = 16 and h = 8, so v = 0 gives +8 and v = 1 gives
    // -8, i.e. plus or minus x L.
    double e = 2.0 * x * L / (levels - 1.0);
    double h = x * L;
    if (coded) {
        e /= 2.0;
        h /= 2.0;
    }
    X.Zero();
    for (int s = 0; s < kSymbols; ++s) {
        const int v = source->NextBits();
        X[s * L] = ComplexF(static_cast<float>(h - v * e), 0.0f);
        // The second half-symbol takes the opposite level (M - 1 - v).
        if (coded) X[s * L + L / 2] = ComplexF(static_cast<float>(h - (levels - 1.0 - v) * e), 0.0f);
    }
    domain = TimeDomain;
    return true;
}

void ModSim::MakeAskSymbols(int options, double depth, double g) {
    if (N == 0) return;
    // This flag persists and also steers the next Setup's buffer sizing.
    pulling = (options & PullingOption) != 0;
    const std::unique_ptr<BinaryDataSource> source = StartDataSource((options & AlternatingOption) != 0);

    double low = L * (1.0 - depth) * g;
    double high = L * g;
    if (coded) {
        low /= 2.0;
        high /= 2.0;
    }
    const ComplexF lowValue(static_cast<float>(low), 0.0f), highValue(static_cast<float>(high), 0.0f);
    // The pulling impulses are L whether coded or not.
    const ComplexF pullValue(static_cast<float>(L), 0.0f), none(0.0f, 0.0f);
    X.Zero();
    if (pulling) {
        // Y exists only while pulling; releasing it otherwise makes HasPullingChannel false, so
        // the transforms skip it.
        Y.Dimension(N);
        Y.Zero();
    } else {
        Y.Release();
    }
    for (int s = 0; s < kSymbols; ++s) {
        const int b = source->NextSymbol();
        X[s * L] = b ? highValue : lowValue;
        if (coded) X[s * L + L / 2] = b ? lowValue : highValue;
        if (pulling) {
            // The pulling channel carries L during 0 bits and nothing during 1 bits.
            Y[s * L] = b ? none : pullValue;
            if (coded) Y[s * L + L / 2] = b ? pullValue : none;
        }
    }
    domain = TimeDomain;
}

void ModSim::SetRectangularPulse() {
    if (N == 0) return;
    G.Dimension(N);
    G.Zero();
    // A coded symbol's pulse spans only its half-symbol.
    const int w = coded ? L / 2 : L;
    const ComplexF height(coded ? 2048.0f : 1024.0f, 0.0f);
    for (int i = 0; i < w; ++i) G[i] = height;
    pulseDomain = TimeDomain;
}

void ModSim::SetRectangularPulseSpectrum() {
    if (N == 0) return;
    G.Dimension(N);
    const int w = coded ? L / 2 : L;
    G[0] = ComplexF(1.0f, 0.0f);
    for (int k = 1; k < N / 2; ++k) {
        // Each bin is sin t / t times exp(-j t), the spectrum of a w-sample rectangle starting at
        // sample 0; G[0] = 1 is the limit at t = 0, and the Nyquist bin is cleared below.
        const double t = qw::kPi * k * w / N;
        const double a = std::sin(t) / t;
        G[k] = ComplexF(static_cast<float>(a * std::cos(t)), static_cast<float>(-a * std::sin(t)));
        G[N - k] = std::conj(G[k]);
    }
    G[N / 2] = ComplexF(0.0f, 0.0f);
    pulseDomain = FrequencyDomain;
}

bool ModSim::ApplyGaussian(double BT) {
    if (N == 0) return false;
    // The rectangle is set before the BT check, so a false return leaves it unfiltered in time.
    SetRectangularPulse();
    if (!(BT > 0.0)) return false;
    PulseToFrequency();
    const double R = coded ? 2.0 * Rs : Rs;
    // The factor exp(-c f^2) equals 2^(-1/2), i.e. -3 dB, at f = BT R; R is doubled for coded data
    // because the half-symbols run at twice the rate.
    const double c = std::log(2.0) / (2.0 * BT * BT * R * R);
    const double df = FrequencyStep();
    for (int k = 1; k < N / 2; ++k) {
        const double f = k * df;
        const float g = static_cast<float>(std::exp(-c * f * f));
        G[k] *= g;
        G[N - k] *= g;
    }
    const double fn = (N / 2) * df;
    // The loop stops below N/2, so the Nyquist bin is weighted here.
    G[N / 2] *= static_cast<float>(std::exp(-c * fn * fn));
    return true;
}

void ModSim::SetRaisedCosine(double alpha) {
    if (N == 0) return;
    G.Dimension(N);
    G.Zero();
    G[0] = ComplexF(1.0f, 0.0f);
    const double b = coded ? Rs : Rs / 2.0;
    const double df = FrequencyStep();
    const double last = N / 2 - 1; // bins beyond the half spectrum would overwrite the other side
    // k1 is the last flat bin and k2 the first zero bin; with b = 512, df = 1 and alpha = 0.5,
    // bins 1..256 are 1, bins 257..768 taper (0.5 at 512), and the rest stay 0. With alpha = 0 the
    // taper loop is empty.
    const int k1 = static_cast<int>(std::clamp(std::trunc((b - b * alpha) / df), 0.0, last));
    const int k2 = static_cast<int>(std::clamp(std::trunc((b + b * alpha) / df) + 1.0, 0.0, last + 1.0));
    for (int k = 1; k <= k1; ++k) G[k] = G[N - k] = ComplexF(1.0f, 0.0f);
    for (int k = std::max(k1 + 1, 1); k <= k2 - 1; ++k) {
        const double v = (1.0 - std::sin((qw::kPi / (2.0 * alpha)) * (k * df / b - 1.0))) / 2.0;
        G[k] = G[N - k] = ComplexF(static_cast<float>(v), 0.0f);
    }
    pulseDomain = FrequencyDomain;
}

void ModSim::ApplyPulseShape() {
    // A pulse must have been set for the current N.
    if (N == 0 || G.Size() != N) return;
    ToFrequency();
    PulseToFrequency();
    // G already holds both halves of the spectrum, so all N bins are multiplied directly.
    for (int k = 0; k < N; ++k) X[k] = Mul(X[k], G[k]);
    if (HasPullingChannel())
        for (int k = 0; k < N; ++k) Y[k] = Mul(Y[k], G[k]);
}

bool ModSim::ApplyPLLResponse(const Vector<ComplexF>& H) {
    if (N == 0 || H.Size() != N / 2 + 1) return false;
    ToFrequency();
    // Bins 0 and N/2 have no mirror, so they are weighted on their own.
    X[0] = Mul(X[0], H[0]);
    X[N / 2] = Mul(X[N / 2], H[N / 2]);
    WeightHermitian(X.Data(), N, [&](int k) { return H[k]; });
    return true;
}

void ModSim::TakeRealPart(Vector<float>& out) {
    if (N == 0) return;
    out.dimension(N);
    if (domain == TimeDomain) {
        for (int i = 0; i < N; ++i) out[i] = X[i].real();
        return;
    }
    // The scratch copy keeps X as a spectrum for the next frequency-domain step.
    S.Dimension(N);
    std::copy(X.Data(), X.Data() + N, S.Data());
    transform->Backward(S.Data());
    for (int i = 0; i < N; ++i) out[i] = S[i].real();
}

void ModSim::IntegrateToPhase(double deviation) {
    if (N == 0) return;
    ToFrequency();
    IntegrateSpectrum(X.Data(), N, FrequencyStep(), deviation);
    // IntegrateSpectrum leaves bins 0 and N/2, so they are cleared here to remove the mean
    // frequency and the Nyquist term.
    X[0] = X[N / 2] = ComplexF(0.0f, 0.0f);
    ToTime();
    for (int i = 0; i < N; ++i) {
        const float p = X[i].real();
        // Every sample becomes a unit phasor, so amplitude information in X is replaced.
        X[i] = ComplexF(std::cos(p), std::sin(p));
    }
}

bool ModSim::ApplyPulling(const Vector<ComplexF>& H, Vector<float>& out, double pullingHz) {
    if (!HasPullingChannel() || H.Size() != N / 2 + 1) return false;
    ToFrequency();
    // The DC bin is cleared rather than weighted, and bin N/2 keeps its value.
    Y[0] = ComplexF(0.0f, 0.0f);
    // The loop corrects the slow part of the disturbance.
    WeightHermitian(Y.Data(), N, [&](int k) { return ComplexF(1.0f, 0.0f) - H[k]; });
    ToTime();
    out.dimension(N);
    for (int i = 0; i < N; ++i) out[i] = Y[i].real();
    // ToFrequency and ToTime also move X, so X makes the same round trip and is back in time
    // before the rotation.
    ToFrequency();
    IntegrateSpectrum(Y.Data(), N, FrequencyStep(), pullingHz);
    ToTime();
    for (int i = 0; i < N; ++i) {
        const float q = Y[i].real();
        X[i] = Mul(X[i], ComplexF(std::cos(q), std::sin(q)));
    }
    return true;
}

bool ModSim::GetSignal(Vector<ComplexF>& out, ComplexF& phasor) {
    if (N == 0) return false;
    ToTime();
    int c, d;
    if (burst) {
        c = stretchStart;
        d = stretchLength;
    } else {
        // Outside bursts the stretch is one data period starting half a period in; for example P =
        // 511 and L = 8 give d = 4088 and c = 2044.
        d = P * L;
        c = d / 2;
    }
    // The sample after the stretch must exist.
    c = std::clamp(c, 0, N - 2);
    d = std::clamp(d, 1, N - 1 - c);
    out.dimension(d);
    for (int i = 0; i < d; ++i) out[i] = X[c + i];

    // A stretch starting at (or near) zero amplitude has no phase to continue
    // from; its repetitions are left unturned.
    const std::complex<double> first(X[c].real(), X[c].imag());
    const std::complex<double> next(X[c + d].real(), X[c + d].imag());
    const double reference = std::max(std::abs(first), std::abs(next));
    if (reference > 0.0 && std::abs(first) > 1e-6 * reference) {
        // The ratio carries any change of magnitude between the two samples as well as the phase
        // turn.
        const std::complex<double> ratio = next / first;
        phasor = ComplexF(static_cast<float>(ratio.real()), static_cast<float>(ratio.imag()));
    } else {
        phasor = ComplexF(1.0f, 0.0f);
    }
    return true;
}

void ModSim::ToFrequency() {
    if (domain == FrequencyDomain) return;
    transform->Forward(X.Data());
    // Y moves with X so both always share one domain.
    if (HasPullingChannel()) transform->Forward(Y.Data());
    domain = FrequencyDomain;
}

void ModSim::ToTime() {
    if (domain == TimeDomain) return;
    transform->Backward(X.Data());
    if (HasPullingChannel()) transform->Backward(Y.Data());
    domain = TimeDomain;
}

void ModSim::PulseToFrequency() {
    if (pulseDomain == FrequencyDomain) return;
    transform->Forward(G.Data());
    pulseDomain = FrequencyDomain;
}

bool SimulateModulation(ModSim& sim, const ModulationInputs& in, ModulationWaveforms& out) {
    if (sim.Length() == 0) return false;
    const int m = in.modulation;
    const bool amplitude = ModulationCode::IsAmplitude(m);
    switch (m) {
    case ModulationCode::ASK:
        // The depth arrives in per cent and is converted to a fraction.
        sim.MakeAskSymbols(in.options, in.askDepthPercent / 100.0, 1.0);
        sim.SetRectangularPulseSpectrum();
        break;
    case ModulationCode::OOK:
        sim.MakeAskSymbols(in.options, 1.0, 1.0);
        sim.SetRectangularPulseSpectrum();
        break;
    case ModulationCode::GOOK:
        sim.MakeAskSymbols(in.options, 1.0, 1.0);
        sim.ApplyGaussian(in.bt);
        break;
    case ModulationCode::FSK:
        sim.MakeFskSymbols(in.options, 1.0);
        if (in.fskFromSpectrum) {
            sim.SetRectangularPulseSpectrum();
        } else {
            sim.SetRectangularPulse();
        }
        break;
    case ModulationCode::GFSK:
        sim.MakeFskSymbols(in.options, 1.0);
        sim.ApplyGaussian(in.bt);
        break;
    case ModulationCode::RCFSK:
        sim.MakeFskSymbols(in.options, 1.0);
        sim.SetRaisedCosine(in.alpha);
        break;
    case ModulationCode::FSK4:
        // Four levels always use the PRBS.
        sim.MakeFskSymbols(0, 3.0);
        sim.SetRectangularPulseSpectrum();
        break;
    case ModulationCode::RCFSK4:
        sim.MakeFskSymbols(0, 3.0);
        sim.SetRaisedCosine(in.alpha);
        break;
    default:
        return false;
    }

    static const Vector<qw::ComplexF> noResponse;
    // Without a response the empty vector fails the length checks, so the PLL and pulling steps do
    // nothing.
    const Vector<qw::ComplexF>& H = in.response ? *in.response : noResponse;
    out.dt = sim.SamplePeriod();
    sim.ApplyPulseShape();
    // The data waveform is taken after shaping and before any loop response.
    sim.TakeRealPart(out.data);
    if (amplitude) {
        // Pulling runs only when its option bit is set, but txScale is filled either way.
        if (in.options & ModSim::PullingOption) sim.ApplyPulling(H, out.tx, in.askPulling);
        out.txScale = std::fabs(in.askPulling);
    } else {
        sim.ApplyPLLResponse(H);
        // tx is the loop-filtered frequency, taken before it is integrated into phase.
        sim.TakeRealPart(out.tx);
        out.txScale = in.deviation;
        sim.IntegrateToPhase(in.deviation);
    }
    return true;
}
