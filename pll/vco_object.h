#pragma once
// The design's VCO: the model object that shows the VCO record of the design
// (the chip's on-chip VCO, a library VCO or a custom one) as parameters, keeps
// its tuning law consistent and answers frequency at a voltage, voltage at a
// frequency and the tuning sensitivity Kv at a frequency for the analyses.

#include "framework/containers.h"

#include <string>

// A tuning law given as a table of tuning sensitivity against frequency: the
// on-chip VCOs whose Kv varies across the band. The frequency follows
// df/dV = Kv(f) from the point (V0, f0); Kv is interpolated linearly between
// the table's frequencies and held at its end values outside them, so on each
// piece dV = df / (a + b f) integrates in closed form to a logarithm.
class KvTableLaw {
public:
    // Takes interleaved (frequency Hz, Kv Hz/V) pairs. False, with the reason,
    // unless there are at least two pairs (an even count of at least 4
    // numbers), the frequencies rise strictly and every Kv is above 0.
    bool Set(const Vector<double>& interleaved, std::string& why);
    bool IsUsable() const { return freqs_.Size() >= 2; }

    // Kv at a frequency (Hz/V), held at the ends.
    double KvAt(double f) const;
    // The tuning voltage (V) at frequency f, for the law through (V0, f0).
    double VoltageAt(double f, double V0, double f0) const;
    // The frequency (Hz) at voltage V, for the law through (V0, f0); never
    // below 0.
    double FrequencyAt(double V, double V0, double f0) const;

private:
    // The integral of df / Kv(f) from the first table frequency to f (V).
    double Integral(double f) const;

    Vector<double> freqs_;
    Vector<double> kvs_;
    Vector<double> cumulative_; // Integral at each table frequency
};
