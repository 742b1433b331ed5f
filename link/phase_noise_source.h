#pragma once
// The synthesiser's phase noise for the simulated spectrum: a long real
// multiplier sequence, 1 plus a noise waveform whose single-sideband density
// follows a table, built once per recalculation; every analyser frame is
// multiplied by a stretch of it from a random position.

#include "framework/containers.h"
#include "platform/dft.h"

#include <memory>

class PhaseNoiseSource {
public:
    enum Mode { Off = 0, DensityTable = 2 };

    PhaseNoiseSource() = default;
    PhaseNoiseSource(const PhaseNoiseSource&) = delete;
    PhaseNoiseSource& operator=(const PhaseNoiseSource&) = delete;
    ~PhaseNoiseSource();

    // Switches the source on with sample period dt (s) and sequence length m
    // (even, >= 2): the frequency step becomes 1 / (dt m) and the density
    // table m/2 zeros, entry j standing for the offset (j + 1) x step.
    void Configure(double dt, int m);
    // Off; the table and the sequence are released.
    void Disable();

    // Builds the multiplier sequence from the density table (linear power
    // ratio per Hz). The random phases always come from a fresh stream with
    // seed 1, so two preparations from one table give the same sequence.
    void Prepare();

    // Multiplies frame[0 .. count-1] by count consecutive values of the
    // sequence from position floor(m u) (u in [0, 1)), continuing from the
    // start of the sequence at its end. Does nothing while off or unprepared.
    void Apply(qw::ComplexF* frame, double u, int count) const;

    int GetMode() const { return mode; }
    int Length() const { return m; }
    float Step() const { return step; }
    float SamplePeriod() const { return dt; }
    Vector<float>& Table() { return table; }
    const Vector<float>& Table() const { return table; }
    const qw::ComplexBuffer& Sequence() const { return sequence; }

private:
    int mode = Off;
    float dt = 0.0f;
    int m = 0;
    float step = 0.0f;
    Vector<float> table;
    qw::ComplexBuffer sequence;
    std::unique_ptr<qw::Dft> transform;
};
