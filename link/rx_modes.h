#pragma once
// The built-in receiver data of the transceiver chips: the receiver modes with
// their LNA and mixer settings, the constants of the sensitivity estimate, the
// selectable IF bandwidths, the IF frequency and the demodulators offered for
// each modulation. The receiver object loads them when the chip changes.
//
// The sensitivity estimate follows the usual noise-limited form
//   S = 10 log10(B) - 174 dBm/Hz + NF + (Eb/N0 or S/N needed)
// with the noise bandwidth taken as the data rate (plus a fixed term for the
// FSK discriminators); the chip constants fold the noise figure and the
// demodulator's required signal-to-noise ratio together.

#include "elements/object_templates.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qw {
class Archive;
}

// One receiver mode.
struct RxMode {
    std::string name;
    std::int32_t lnaMode = 0;        // index of the "LNA Mode" option
    std::int32_t lnaGain = 0;        // index of the "LNA Gain" option
    std::int32_t mixerLinearity = 0; // index of the "Mixer Linearity" option
    double sensitivity = 0.0;        // dBm; only the difference to the first mode is used
    double inputIp3 = 0.0;           // dBm
    double current = 0.0;            // A

    static constexpr std::uint16_t kRecordVersion = 1;
    // The record of the design file: version, name, three ints, three doubles.
    void Serialize(qw::Archive& ar);
};

// The receiver data of one chip.
struct RxChipData {
    std::vector<RxMode> modes;
    double kFsk = 0.0; // dB
    double bFsk = 0.0; // Hz, added to the data rate for the FSK noise bandwidth
    double kOok = 0.0; // dB
    double nfRx = 5.0; // receiver noise figure, dB
    bool lnaGainRow = false;
    std::vector<double> ifBandwidths; // Hz
    double ifFrequency = 0.0;         // Hz
    bool auxDegradation = false;      // kFsk and kOok come from the chip's rate tables
};

// The demodulators of a chip for one modulation code; empty when the chip
// offers none for it (then `defaultId` is -1).
struct DemodulatorTable {
    std::vector<CStringWithID> entries;
    int defaultId = -1;
};

// The data of a transceiver chip by chip code; false for any other code
// (the transmitter chips have no receiver).
bool GetRxChipData(int chipCode, RxChipData& out);
DemodulatorTable GetDemodulators(int chipCode, int modulationCode);

// Loss of sensitivity of a frequency-shift receiver at modulation index h
// against the optimum index 0.7, in dB (0 dB at h = 0.7); 0 for the
// amplitude modulations (codes 0 to 2). h must be positive.
double FskIndexDegradation(int modulationCode, double h);

// The receiver's noise-limited sensitivity in dBm for a data rate (bit/s,
// positive) and a modulation, before the mode offset and the index
// degradation. `askDepthPercent` is the amplitude-modulation depth for ASK:
// a shallower depth leaves less signal difference to detect, so it costs
// 20 log10(100 / depth) dB; it is held inside 1 .. 100 %. `fsk` is set for the
// frequency-shift and spread-spectrum codes 3 to 12. Codes outside 0 .. 12
// give 0.
double NoiseLimitedSensitivity(int modulationCode, double dataRate, double askDepthPercent,
                               const RxChipData& chip, bool& fsk);

// The sensitivity gained by an external LNA in front of the receiver (Friis):
// -10 log10(F_lna / F_rx + (1 - 1 / F_rx) / G_lna) dB, noise figures and gain
// in dB.
double ExternalLnaBenefit(double lnaNoiseFigureDb, double lnaGainDb, double rxNoiseFigureDb);
