#pragma once
// The design's reference crystal oscillator: its frequency follows the
// frequency plan, its phase noise comes from the chip's auxiliary data and is
// read by the frequency-domain analysis as the reference noise.

// Phase noise of a crystal oscillator at offset f (Hz), dBc/Hz: the resonator
// passes noise inside its half bandwidth f0 / (2 QL) with the slope `exponent`
// (2: 20 dB per decade, as in Leeson's model), and a flicker corner adds a
// 1/f term: L(f) = 10 log10((1 + f0 / (2 QL f))^exponent (1 + corner / f)) + floor.
double CrystalNoiseAt(double f, double f0, double QL, double exponent, double corner, double floor);
