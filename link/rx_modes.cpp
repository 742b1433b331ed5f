/*
 * Supplies the built-in receiver data of each transceiver chip code and the arithmetic of the
 * sensitivity estimate. GetRxChipData picks a mode table and the estimate constants for a chip,
 * and GetDemodulators lists the demodulators that chip offers for one modulation code.
 * NoiseLimitedSensitivity, FskIndexDegradation and ExternalLnaBenefit turn those constants into dB
 * figures. The tables are constant and no function keeps state, so the calls can come in any
 * order.
 */
#include "link/rx_modes.h"

#include "platform/archive.h"

#include <algorithm>
#include <cmath>

// Storing writes the version first. Loading reads into a temporary and moves it into *this only
// after every field is read, so a read that ends in an exception leaves *this as it was.
void RxMode::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(kRecordVersion);
        ar.WriteString(name);
        ar.WriteInt32(lnaMode);
        ar.WriteInt32(lnaGain);
        ar.WriteInt32(mixerLinearity);
        ar.WriteDouble(sensitivity);
        ar.WriteDouble(inputIp3);
        ar.WriteDouble(current);
        return;
    }
    RxMode read;
    (void)ar.ReadUInt16(); // every version has the same layout
    read.name = ar.ReadString();
    read.lnaMode = ar.ReadInt32();
    read.lnaGain = ar.ReadInt32();
    read.mixerLinearity = ar.ReadInt32();
    read.sensitivity = ar.ReadDouble();
    read.inputIp3 = ar.ReadDouble();
    read.current = ar.ReadDouble();
    *this = std::move(read);
}

namespace {

// The general-purpose modes of the wideband receivers.
const RxMode kModesA[] = {
    {"High Sens (def)", 0, 3, 0, -110.5, -35, 0.021}, {"Rx Mode2", 1, 2, 0, -104, -15.9, 0.02},
    {"Low Current", 1, 1, 0, -91, -3.2, 0.019},       {"High Linearity", 1, 1, 1, -101, 6.8, 0.019},
    {"Rx Mode 5", 1, 2, 1, -98, -8.25, 0.02},         {"Rx Mode 6", 0, 3, 1, -105, -28.8, 0.021},
};

// The same settings on the lower-current revision.
const RxMode kModesB[] = {
    {"High Sens (def)", 0, 3, 0, -112.5, -35, 0.0201}, {"Rx Mode2", 1, 2, 0, -105.8, -15.9, 0.019},
    {"Low Current", 1, 1, 0, -92.2, -3.2, 0.0176},     {"High Linearity", 1, 1, 1, -102.5, 6.8, 0.0176},
    {"Rx Mode 5", 1, 2, 1, -99, -8.25, 0.019},         {"Rx Mode 6", 0, 3, 1, -105, -28.8, 0.0201},
};

// The narrowband receivers.
const RxMode kModesC[] = {
    {"High Sens (def)", 0, 3, 0, -118, -24, 0.0246}, {"En Lin, High Gain", 0, 3, 1, -114.5, -20, 0.0246},
    {"Med Gain", 1, 2, 0, -112, -13.5, 0.0221},      {"En Lin, Med Gain", 1, 2, 1, -105.5, -9, 0.0221},
    {"Low Gain", 1, 3, 0, -100, -5, 0.0221},         {"En Lin, Low Gain", 1, 3, 1, -92.3, -3, 0.0221},
};

const RxMode kModesD[] = {
    {"Default", 0, 0, 0, -110.5, -12.2, 0.0128},
};

// N is deduced from the array, so each table is copied whole, whatever its length.
template <std::size_t N>
std::vector<RxMode> Modes(const RxMode (&table)[N]) {
    return std::vector<RxMode>(table, table + N);
}

} // namespace

// d starts from the struct defaults (nfRx 5 dB, kOok 0, no LNA gain row). out is assigned only for
// a known code, so it is left untouched when the function returns false.
bool GetRxChipData(int chipCode, RxChipData& out) {
    RxChipData d;
    switch (chipCode) {
    case 4110:
    case 4111:
        // The two codes share constants and differ only in their mode table: 4110 gets kModesA and
        // 4111 gets kModesB.
        d.modes = chipCode == 4110 ? Modes(kModesA) : Modes(kModesB);
        d.kFsk = 10.0;
        d.bFsk = 1450.0;
        d.kOok = 13.9;
        d.lnaGainRow = true;
        d.ifBandwidths = {100000, 150000, 200000};
        d.ifFrequency = 200000;
        break;
    case 4120:
    case 4121:
    case 4122:
        d.modes = Modes(kModesC);
        d.kFsk = 9.7;
        d.bFsk = 80.0;
        d.kOok = 0.0;
        d.lnaGainRow = true;
        // 4121 gets the narrower set of IF bandwidths, while 4120 and 4122 share the wider one.
        d.ifBandwidths = chipCode == 4121 ? std::vector<double>{9000, 13500, 18500}
                                          : std::vector<double>{12500, 18750, 25000};
        d.ifFrequency = 100000;
        break;
    case 4130:
    case 4150:
    case 4210:
        d.modes = Modes(kModesA);
        d.kFsk = 10.0;
        d.bFsk = 1000.0;
        d.kOok = 0.0;
        d.nfRx = chipCode == 4210 ? 10.0 : 5.0;
        d.ifBandwidths = {600000, 900000, 1200000};
        d.ifFrequency = 0.0;
        break;
    case 4140:
        // kFsk and kOok stay at their default of 0 here, and auxDegradation marks that they come
        // from elsewhere.
        d.modes = Modes(kModesD);
        d.bFsk = 1000.0;
        d.auxDegradation = true;
        d.ifBandwidths = {100000, 150000, 200000, 300000};
        d.ifFrequency = 0.0;
        break;
    default:
        return false;
    }
    out = std::move(d);
    return true;
}

// The lambda replaces the entries and the default together. A pair with no branch, for example
// chip 4130 with code 0, returns an empty table with defaultId -1.
DemodulatorTable GetDemodulators(int chipCode, int modulationCode) {
    DemodulatorTable t;
    auto set = [&t](std::initializer_list<CStringWithID> entries, int defaultId) {
        t.entries.assign(entries.begin(), entries.end());
        t.defaultId = defaultId;
    };
    const int m = modulationCode;
    switch (chipCode) {
    case 4110:
    case 4111:
        if (m >= 0 && m <= 2)
            set({{2, "ASK/OOK"}}, 2);
        else if (m >= 3 && m <= 5)
            set({{0, "Linear"}, {1, "Correlator"}}, 1);
        break;
    case 4120:
    case 4121:
    case 4122:
        if (m >= 3 && m <= 5)
            set({{0, "2FSK Linear"}, {1, "2FSK Correl."}}, 1);
        else if (m >= 6 && m <= 8)
            set({{2, "3FSK Demod"}}, 2);
        else if (m >= 9 && m <= 11)
            set({{3, "4FSK Demod"}}, 3);
        break;
    case 4130:
    case 4140:
        if (m == 1)
            set({{2, "ASK/OOK"}}, 2);
        else if (m == 3 || m == 4)
            set({{0, "FSK/GFSK"}}, 0);
        break;
    case 4150:
        if (m == 3 || m == 4) set({{0, "Linear"}, {1, "Correlator"}}, 1);
        break;
    case 4210:
        if (m == 3 || m == 4 || m == 12) set({{0, "Linear"}, {1, "Correlator"}}, 1);
        break;
    default:
        break;
    }
    return t;
}

double FskIndexDegradation(int modulationCode, double h) {
    // The negated comparison also rejects a NaN h. Example: h = 0.35 gives a = 0.5, then (4 +
    // 1.333) / 2.25 = 2.37, which is about 3.75 dB.
    if (modulationCode < 3 || modulationCode > 12 || !(h > 0.0)) return 0.0;
    // An empirical fit of a non-coherent discriminator's loss against the
    // index, normalised to its optimum at h = 0.7 (a = 1 gives 2.25).
    const double a = h / 0.7;
    return 10.0 * std::log10((1.0 / (4.0 * std::pow(a, 4)) + 4.0 * a / (a + 1.0)) / 2.25);
}

double NoiseLimitedSensitivity(int modulationCode, double dataRate, double askDepthPercent,
                               const RxChipData& chip, bool& fsk) {
    fsk = false;
    // A data rate that is zero, negative or NaN gives 0 and leaves fsk false.
    if (!(dataRate > 0.0)) return 0.0;
    // kTB at 290 K is -174 dBm/Hz; 10.9 dB is the signal-to-noise ratio a
    // detector needs for a bit error rate near 1e-3.
    const double base = -174.0 + 10.9;
    switch (modulationCode) {
    case 0: {
        // Example: a 50 % depth adds -20 log10(0.5), about 6.02 dB.
        const double depth = std::clamp(askDepthPercent, 1.0, 100.0);
        return 10.0 * std::log10(dataRate) + base + chip.kOok - 20.0 * std::log10(depth / 100.0);
    }
    case 1:
        return 10.0 * std::log10(dataRate) + base + chip.kOok;
    case 2:
        // Gaussian-shaped OOK spends half its energy in the edges.
        return 10.0 * std::log10(dataRate) + base + chip.kOok + 3.0;
    default:
        if (modulationCode >= 3 && modulationCode <= 12) {
            fsk = true;
            // Example: chip 4110 at 10000 bit/s gives 10 log10(11450) = 40.59 dB, then 40.59 -
            // 163.1 + 10 = -112.5 dBm.
            return 10.0 * std::log10(dataRate + chip.bFsk) + base + chip.kFsk;
        }
        return 0.0;
    }
}

// Example: an LNA with 1 dB noise figure and 15 dB gain in front of a 5 dB receiver gives 1.259 /
// 3.162 + 0.684 / 31.62 = 0.420, which is about 3.77 dB gained.
double ExternalLnaBenefit(double lnaNoiseFigureDb, double lnaGainDb, double rxNoiseFigureDb) {
    const double fRx = std::pow(10.0, rxNoiseFigureDb / 10.0);
    const double fLna = std::pow(10.0, lnaNoiseFigureDb / 10.0);
    const double gLna = std::pow(10.0, lnaGainDb / 10.0);
    return -10.0 * std::log10(fLna / fRx + (1.0 - 1.0 / fRx) / gLna);
}
