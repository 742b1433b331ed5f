#pragma once
// The full data record of a voltage-controlled oscillator: how its frequency
// follows the tuning voltage (one of five tuning laws), its limits, tuning
// bands, output dividers, external tank inductor, catalogue figures and phase
// noise. It describes a VCO of a text library, a custom VCO, and the on-chip
// VCO carried inside a chip record, so its archive is part of the chip library
// and of the design file.

#include "elements/param_value.h"
#include "framework/containers.h"

#include <cstdint>
#include <string>

namespace qw {
class Archive;
}
class VCOShortform;

class VCONoiseModel {
public:
    enum Law { None = 0, Corner = 1, LevelAtOffset = 2, Leeson = 3, Tabled = 4 };
    static constexpr std::uint16_t kVersion = 3;

    VCONoiseModel() { SetDefaults(); }
    void SetDefaults();
    // Single-sideband phase noise at an offset (Hz), dBc/Hz; -300 where the
    // model gives no level.
    double LevelAt(double offset) const;
    void Serialize(qw::Archive& ar);
    bool operator==(const VCONoiseModel& other) const;

    int userEditable = 1; // not stored
    int law = None;
    ParamValue PNFloor;         // dBc/Hz
    ParamValue PNCorner;        // Hz (law 1)
    ParamValue PNFlickerCorner; // Hz; 0: no flicker term
    ParamValue PNLevel;         // dBc/Hz at PNOffsetFreq (law 2)
    ParamValue PNOffsetFreq;    // Hz
    ParamValue Pout;            // dBm (law 3)
    ParamValue QLoaded;         // law 3
    ParamValue NF;              // dB (law 3)
    ParamValue LeesonFreq;      // Hz (law 3)
    Vector<double> PNTable;     // rows: an offset, then one level per carrier
    double levelOffset = 0.0;   // dB subtracted from laws 1-3
    Vector<double> PNMeasFreq;  // carrier frequencies of the table's columns, Hz
};

class VCOContext {
public:
    enum TuningLaw { KvLaw = 0, TwoPoint = 1, TableLaw = 2, CentreLaw = 3, MultibandLaw = 4 };
    // Bits of `options`.
    static constexpr int OptionVCO = 0x1;
    static constexpr int OptionVCXO = 0x2;
    static constexpr int OptionSeries = 0x100;
    static constexpr int LextCanBeUnused = 0x100;
    static constexpr std::uint16_t kSchema = 7;

    class VCOTuningBand {
    public:
        void Serialize(qw::Archive& ar);
        bool operator==(const VCOTuningBand& other) const;
        // Whether the band covers frequency x (Hz).
        bool Covers(double x) const;

        std::string name;
        Vector<double> table; // interleaved (voltage, frequency) pairs
        double fmin = 0.0;    // above 0: the limits are given, not taken from the table
        double fmax = 0.0;
    };

    VCOContext() { SetDefaults(); }
    VCOContext(const VCOContext&) = default;
    VCOContext& operator=(const VCOContext&) = default;

    // The record defaults (the bands are left as they are), then the noise
    // model's defaults.
    void SetDefaults();

    double GetMinFrequency() const;
    double GetMaxFrequency() const;
    double GetMinVoltage() const;
    double GetMaxVoltage() const;
    // The tuning voltage for a frequency (Hz); false when the law gives none.
    bool TuningVoltageAt(double frequency, double& voltage) const;
    // Whether band k covers low..high (Hz) directly or through one of the
    // output dividers; sets `matchedDivider`.
    bool BandCoversRange(int k, double low, double high);
    // The band with the largest margin around low..high, or -1.
    int SelectBestBand(double low, double high) const;
    int FindBand(const std::string& name) const;
    // Shapes an on-chip VCO for the chosen configuration: with the flag, the
    // VCO runs without its external inductor.
    void ApplyChipVariant(bool withoutInductor);
    void MakeShortform(VCOShortform& summary) const;

    void Serialize(qw::Archive& ar);
    bool operator==(const VCOContext& other) const; // all stored fields

    std::string name;
    std::string auxText;
    std::string Notes;
    int userDefined = 1;
    ParamValue Fmin; // Hz
    ParamValue Fmax; // Hz
    int tuningLaw = KvLaw;
    ParamValue Kv; // Hz/V (ppm/V for a VCXO)
    ParamValue F0; // Hz at V0
    ParamValue V0;
    ParamValue V1;
    ParamValue V2;
    ParamValue F1;
    ParamValue F2;
    ParamValue Ct;              // F
    Vector<double> TuningTable; // interleaved (voltage, frequency) pairs
    Vector<double> Multiband;   // rows of 6 numbers
    int LextType = 0;           // low byte 0 none, 1 scaled, 2 table; 0x100 may be left out
    double LextL0 = 1e-9;       // H
    ParamValue LextNom;         // H
    double LextLmin = 0.0;      // H
    double LextLmax = 1e-6;     // H
    Vector<VCOTuningBand> bands;
    ParamValue DividerN;
    ParamValue DriverCurrent;
    int options = 0;
    ParamValue VCXO_Fpull; // ppm
    ParamValue slewRate;
    ParamValue OutputVpp;
    int infoFlags = 0;
    std::string Manuf;
    std::string ManufWWW;
    std::string Webpage;
    double FPull = 0.0;
    double FPush = 0.0;
    double Pwr2nd = 0.0;
    double Power = 0.0;
    double Vcc = 0.0;
    double Icc = 0.0;
    std::string auxText2; // the manufacturer's package code
    int auxInt = 0;
    double Kv_tol = 0.0;
    double Stability_ppm = 0.0;
    double Tmin = 0.0;
    double Tmax = 0.0;
    std::int32_t modelChecksum = 0;
    double matchedDivider = 1.0; // scratch, not stored
    VCONoiseModel noiseModel;

private:
    // Reads a stored record over this object's fields.
    void LoadRecord(qw::Archive& ar);
};

using VCOTuningBand = VCOContext::VCOTuningBand;
