#pragma once
// Inputs and outputs of the burst simulation: a transmitter switching on and
// off (a PA burst) or hopping between two frequencies (a frequency burst).

#include "framework/containers.h"

// The transmitter's power-amplifier ramp, as the burst simulation reads it.
// Levels are indexes into the amplitude table (PA settings).
struct BurstRamp {
    bool hasRamp = false; // the chip's data holds a PA ramp table
    bool enabled = false; // the transmitter's ramp setting is on
    // A ramp step lasts L / stepsPerSymbol samples (L samples per symbol).
    // 0 when the chip gives a step time instead.
    int stepsPerSymbol = 0;
    // Seconds per ramp step, used when stepsPerSymbol is 0; 0 for no ramp.
    double stepTime = 0.0;
    Vector<double> amplitudes; // output amplitude per level (linear; its square in mW)
    Vector<double> pulling;    // frequency pulling per level, Hz; may be empty
    int lowest = 0;            // the level the ramp starts from
    int selected = 0;          // the level in use
};

// What a burst leaves for the analyser's burst results.
struct BurstOutputs {
    Vector<float> amplitude; // envelope (relative to `fullAmplitude`), decimated
    Vector<float> frequency; // total instantaneous frequency around the rising edge, Hz
    Vector<float> ramp;      // envelope around the rising edge
    double fullAmplitude = 1.0;
};
