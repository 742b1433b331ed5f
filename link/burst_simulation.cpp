// Burst simulation on the modulation simulator's sequences: X holds the
// transmitted frequency (Hz), Y the frequency pulling of the PA level (Hz) and
// E the envelope relative to the full amplitude. The PLL filters the frequency
// steps, the loop removes the slow part of the pulling, and the total
// frequency is integrated to the phase of the burst signal.
//
// Every write is bounded by its segment and by the sequence, so a ramp
// longer than its segment, a long dead time or a level outside the amplitude
// table shortens what is drawn instead of writing past the buffers.

#include "link/modulation_simulator.h"

#include <algorithm>
#include <cmath>

namespace {

using qw::ComplexF;

inline ComplexF Mul(ComplexF a, ComplexF b) {
    return ComplexF(a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real());
}
inline ComplexF MulConj(ComplexF a, ComplexF b) {
    return ComplexF(a.real() * b.real() + a.imag() * b.imag(), a.imag() * b.real() - a.real() * b.imag());
}

// The ramp record with its indexes brought inside the amplitude table.
struct Levels {
    explicit Levels(const BurstRamp& ramp) : ramp(ramp) {
        const int count = ramp.amplitudes.Size();
        lowest = count > 0 ? std::clamp(ramp.lowest, 0, count - 1) : 0;
        selected = count > 0 ? std::clamp(ramp.selected, 0, count - 1) : 0;
        full = count > 0 ? ramp.amplitudes[selected] : 1.0;
    }
    // Envelope of level l relative to the full amplitude. Without a table the
    // PA is simply off between bursts.
    float Relative(int l) const {
        if (ramp.amplitudes.Size() == 0 || !(full > 0.0)) return 0.0f;
        return static_cast<float>(ramp.amplitudes[l] / full);
    }
    // The pulling of level l, or `current` when the table has no such entry.
    float Pulling(int l, float current) const {
        if (l < 0 || l >= ramp.pulling.Size()) return current;
        return static_cast<float>(ramp.pulling[l]);
    }

    const BurstRamp& ramp;
    int lowest;
    int selected;
    double full;
};

// Between the bursts the PA rests at its lowest level, with that level's
// pulling: N samples of envelope `E` and pulling channel `Y` start there.
void StartAtLowestLevel(const Levels& levels, int N, Vector<float>& E, qw::ComplexBuffer& Y) {
    E.dimension(N);
    Y.Dimension(N);
    const float floor = levels.Relative(levels.lowest);
    const float pull = levels.Pulling(levels.lowest, 0.0f);
    for (int i = 0; i < N; ++i) {
        E[i] = floor;
        Y[i] = ComplexF(pull, 0.0f);
    }
}

} // namespace

void ModSim::SetUpRamp(const BurstRamp& ramp) {
    ramping = ramp.hasRamp && ramp.enabled;
    if (!ramping || N == 0) {
        rampDivisor = rampStep = rampLength = 0;
        return;
    }
    rampDivisor = ramp.stepsPerSymbol;
    if (rampDivisor > 0) {
        rampStep = L / rampDivisor;
    } else if (ramp.stepTime > 0.0) {
        // A chip that gives its ramp as a time per step.
        rampStep =
            static_cast<int>(std::clamp(std::round(ramp.stepTime * L * Rs), 0.0, static_cast<double>(N)));
    } else {
        rampStep = 0;
    }
    const Levels levels(ramp);
    const long long steps = std::max(0, levels.selected - levels.lowest - 1);
    rampLength = static_cast<int>(std::min<long long>(steps * rampStep, N));
}

void ModSim::FillBurstSegment(const BurstRamp& ramp, int start, int length, int dead, float F) {
    const int end = std::clamp(start + length, 0, N);
    start = std::clamp(start, 0, N);
    for (int i = start; i < end; ++i) X[i] = ComplexF(F, 0.0f);

    const Levels levels(ramp);
    float pull = levels.Pulling(levels.lowest, 0.0f);
    int cursor = start;
    auto write = [&](long long count, float envelope, float pulling) {
        const int n = static_cast<int>(std::clamp<long long>(count, 0, end - cursor));
        for (int i = 0; i < n; ++i) {
            E[cursor + i] = envelope;
            Y[cursor + i] = ComplexF(pulling, 0.0f);
        }
        cursor += n;
    };

    write(dead, levels.Relative(levels.lowest), pull);
    if (ramping && levels.selected >= levels.lowest) {
        for (int l = levels.lowest; l <= levels.selected; ++l) {
            pull = levels.Pulling(l, pull);
            write(rampStep, levels.Relative(l), pull);
        }
    }
    pull = levels.Pulling(levels.selected, pull);
    write(static_cast<long long>(start) + length - rampLength - cursor, 1.0f, pull);
    if (ramping && levels.lowest < levels.selected - 1) {
        for (int l = levels.selected - 1; l >= levels.lowest + 1; --l) {
            pull = levels.Pulling(l, pull);
            write(rampStep, levels.Relative(l), pull);
        }
    }
}

void ModSim::PlaceRampWindow(int start, int count, int pre) {
    // Keep the window inside the sequence; the pre-trigger count follows a
    // start that had to move, so the time axis stays right.
    const int clamped = std::clamp(start, 0, N);
    pre -= clamped - start;
    rampStart = clamped;
    rampCount = std::clamp(count - (clamped - start), 0, N - clamped);
    preTrigger = std::max(pre, 0);
    rampStride = 1;
}

bool ModSim::MakePABurst(const BurstRamp& ramp, const Vector<ComplexF>& H, int options, BurstOutputs& out) {
    if (N == 0 || H.Size() != N / 2 + 1) return false;
    const int g = N / 8;
    outputStart = 2 * g;
    outputCount = 4 * g / decimation;
    SetUpRamp(ramp);
    PlaceRampWindow(3 * g - (rampLength + L), 2 * (rampLength + L), rampLength + L);

    const Levels levels(ramp);
    out.fullAmplitude = levels.full;
    StartAtLowestLevel(levels, N, E, Y);
    X.Zero();
    FillBurstSegment(ramp, 3 * g, 2 * g, 0, 0.0f);

    pulling = (options & PullingOption) != 0;
    domain = TimeDomain;
    ProcessBurst(H, out);
    burst = true;
    stretchStart = 2 * g;
    stretchLength = 4 * g;
    return true;
}

bool ModSim::MakeFrequencyBurst(const BurstRamp& ramp, const Vector<ComplexF>& H, float deltaF,
                                double deadTime, int options, BurstOutputs& out) {
    if (N == 0 || H.Size() != N / 2 + 1) return false;
    const Levels levels(ramp);
    out.fullAmplitude = levels.full;
    const int Q = N / 4;
    const double deadSamples = std::floor(L * deadTime + 0.5);
    const int dead = static_cast<int>(std::clamp(deadSamples, 0.0, static_cast<double>(Q)));
    outputStart = Q;
    outputCount = 2 * Q / decimation;
    SetUpRamp(ramp);
    PlaceRampWindow(2 * Q - (rampLength + L), dead + 2 * (rampLength + L), rampLength + L);

    StartAtLowestLevel(levels, N, E, Y);
    const float frequency[4] = {-deltaF, deltaF, -deltaF, deltaF};
    for (int s = 0; s < 4; ++s) FillBurstSegment(ramp, s * Q, Q, dead, frequency[s]);

    pulling = (options & PullingOption) != 0;
    domain = TimeDomain;
    ProcessBurst(H, out);
    burst = true;
    stretchStart = Q;
    stretchLength = 2 * Q;
    return true;
}

void ModSim::ProcessBurst(const Vector<ComplexF>& H, BurstOutputs& out) {
    const double df = FrequencyStep();
    // The PLL filters the frequency steps; the loop removes the slow part of
    // the pulling.
    transform->Forward(X.Data());
    X[N / 2] = ComplexF(0.0f, 0.0f);
    for (int k = 1; k < N / 2; ++k) {
        X[k] = Mul(X[k], H[k]);
        X[N - k] = MulConj(X[N - k], H[k]);
    }
    transform->Backward(X.Data());
    if (pulling) {
        transform->Forward(Y.Data());
        Y[0] = ComplexF(0.0f, 0.0f);
        for (int k = 1; k < N / 2; ++k) {
            const ComplexF h = ComplexF(1.0f, 0.0f) - H[k];
            Y[k] = Mul(Y[k], h);
            Y[N - k] = MulConj(Y[N - k], h);
        }
        transform->Backward(Y.Data());
        for (int i = 0; i < N; ++i) Y[i] += X[i];
    } else {
        for (int i = 0; i < N; ++i) Y[i] = X[i];
    }

    out.amplitude.dimension(std::max(outputCount, 0));
    for (int i = 0; i < out.amplitude.Size(); ++i) {
        const long long t = outputStart + static_cast<long long>(i) * decimation;
        out.amplitude[i] = t < N ? E[static_cast<int>(t)] : 0.0f;
    }
    out.frequency.dimension(rampCount);
    out.ramp.dimension(rampCount);
    for (int u = 0; u < rampCount; ++u) {
        out.frequency[u] = Y[rampStart + u].real();
        out.ramp[u] = E[rampStart + u];
    }

    // Total frequency (Hz) to phase (radians): bin k times -j / (k df); 0 Hz
    // and the Nyquist bin are left as they are.
    transform->Forward(Y.Data());
    for (int k = 1; k < N / 2; ++k) {
        const float c = static_cast<float>(1.0 / (k * df));
        Y[k] = ComplexF(Y[k].imag() * c, -Y[k].real() * c);
        Y[N - k] = ComplexF(-Y[N - k].imag() * c, Y[N - k].real() * c);
    }
    transform->Backward(Y.Data());
    for (int i = 0; i < N; ++i) {
        const float p = Y[i].real();
        X[i] = ComplexF(E[i] * std::cos(p), E[i] * std::sin(p));
    }
    domain = TimeDomain;
}
