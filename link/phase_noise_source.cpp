#include "link/phase_noise_source.h"

#include "platform/errors.h"
#include "platform/random.h"

#include <algorithm>
#include <cmath>

PhaseNoiseSource::~PhaseNoiseSource() = default;

void PhaseNoiseSource::Configure(double samplePeriod, int length) {
    if (length < 2 || length % 2 != 0 || !(samplePeriod > 0.0))
        throw XError("Bad phase-noise length in PhaseNoiseSource::Configure", length, 0);
    mode = DensityTable;
    dt = static_cast<float>(samplePeriod);
    m = length;
    step = static_cast<float>(1.0 / (samplePeriod * length));
    table.dimension(m / 2);
    for (float& v : table) v = 0.0f;
    sequence.Release();
}

void PhaseNoiseSource::Disable() {
    mode = Off;
    table.Clear();
    sequence.Release();
}

void PhaseNoiseSource::Prepare() {
    if (mode != DensityTable || m < 2 || table.Size() != m / 2) return;
    const int h = m / 2;

    // Random phases, uniform in [0, 2 pi).
    Vector<float> a(h);
    {
        qw::R250 stream(1);
        const float twoPi = 8.0f * std::atan(1.0f);
        stream.Uniform(a.elements, h, 0.0f, twoPi);
    }
    sequence.Dimension(m);
    a[0] = 0.0f;
    qw::Cis(a.elements, sequence.Data(), h);

    // Amplitude of the component at offset i x step: its power is the
    // density times the step, on each side of the carrier. A negative density
    // (a bad fill) counts as none.
    for (int i = 1; i < h; ++i) a[i] = std::sqrt(std::max(table[i - 1], 0.0f) * step);

    // A Hermitian spectrum, so that its transform is real: the carrier, and
    // each component mirrored with the conjugate phase.
    sequence[0] = qw::ComplexF(1.0f, 0.0f);
    for (int i = 1; i < h; ++i) {
        sequence[i] *= a[i];
        sequence[m - i] = std::conj(sequence[i]);
    }
    sequence[h] = qw::ComplexF(0.0f, 0.0f);

    if (!transform || transform->Size() != m) {
        transform.reset();
        transform = std::make_unique<qw::Dft>(m, 1.0f);
    }
    transform->Forward(sequence.Data());
}

void PhaseNoiseSource::Apply(qw::ComplexF* frame, double u, int count) const {
    if (mode != DensityTable || sequence.Size() != m || m < 1 || count <= 0) return;
    int b = static_cast<int>(std::floor(m * u));
    b = std::clamp(b, 0, m - 1);
    const qw::ComplexF* s = sequence.Data();
    int done = 0;
    while (done < count) {
        const int run = std::min(count - done, m - b);
        for (int i = 0; i < run; ++i) frame[done + i] *= s[b + i];
        done += run;
        b = 0;
    }
}
