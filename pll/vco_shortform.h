#pragma once
// The summary of one VCO: enough of its data record to decide whether it can
// serve a band (with or without an output divider or an external tank
// inductor) and to list it, without parsing its library model. Summaries are
// kept in a cache beside each VCO library; a chip's on-chip VCO has one too.

#include "framework/containers.h"
#include "pll/library_row_links.h"

#include <cstdint>
#include <string>

namespace qw {
class Archive;
}
class PLLContext;

class VCOShortform : public LibraryRowLinks {
public:
    struct TuningRange {
        double fmin = 0.0; // Hz
        double fmax = 0.0; // Hz
    };

    // What LextRange answers for one inductance: the scaled tuning figures, and
    // the inductance itself, or -1 when it lies outside what the part allows.
    struct LextResult {
        double Kv = 0.0;
        double fmin = 0.0;
        double fmax = 0.0;
        double L = -1.0;
    };

    // Bits of `infoFlags`: which optional catalogue figures are given.
    enum InfoFlag {
        HasManufacturerWWW = 0x1,
        HasWebpage = 0x2,
        HasPhaseNoise = 0x4,
        HasPower = 0x8,
        HasCt = 0x10,
        HasVcc = 0x20,
        HasIcc = 0x40,
        HasFPush = 0x80,
        HasFPull = 0x100,
        HasPwr2nd = 0x200,
        HasPackageCode = 0x400,
        HasStability = 0x800,
        HasTemperatureRange = 0x1000,
    };
    // Bits of `options`.
    static constexpr int OptionVCO = 0x1;
    static constexpr int OptionVCXO = 0x2;
    static constexpr int OptionSeries = 0x100; // F1 and F2 given for a VCXO
    // Bits of `lextType` above its low byte.
    static constexpr int LextCanBeUnused = 0x100;
    // Bits of `matchWord`.
    static constexpr int MatchPending = 0x100;    // loaded, no match yet
    static constexpr int MatchNoInductor = 0x200; // the match needs no external inductor
    static constexpr int MatchNoDivider = 0xFF;   // low byte: no divider option was used

    static constexpr std::uint16_t kVersion = 4;

    // The ".sfm" record.
    void Serialize(qw::Archive& ar);

    // Whether the VCO can serve `req` (its fLower..fUpper band), trying the
    // output dividers from option `firstDivider` on (an index outside the
    // divider list means "no divider"). With `checkVoltage` the tuning
    // voltages the band needs must be reachable. On success `matchWord` says
    // which divider option was used and whether the inductor may be left out,
    // and `fittedLext` holds the inductance the match chose (-1 for none).
    bool MatchContext(int firstDivider, const PLLContext& req, bool checkVoltage);

    // External-inductor maths. L in henries.
    double LextScale(double L) const;
    LextResult LextRange(double L) const;
    // The inductance that puts the band flo..fhi (Hz, before the divider N)
    // inside the tuning range; -1 when none does.
    double FitLext(double N, double fhi, double flo) const;

    // Divider option index of the last match, or -1 when it used none.
    int MatchedDividerIndex() const;
    bool MatchNeedsNoInductor() const { return (matchWord & MatchNoInductor) != 0; }

    // Link columns: 0 the product page; the manufacturer column (when shown)
    // and the library column the manufacturer's address.
    const std::string* LinkAddress(int column) const override;

    int infoFlags = 0;
    std::string manufacturer;
    std::string vcoName;
    std::string manufacturerWWW;
    int manufacturerShown = 0; // memory only
    std::string webpage;
    double fmin = 0.0;       // Hz
    double fmax = 0.0;       // Hz
    double Vmin = 0.0;       // V
    double Vmax = 0.0;       // V
    double Kv = 0.0;         // Hz/V (ppm/V for a VCXO)
    double Ct = 0.0;         // F
    double noiseAt10k = 0.0; // dBc/Hz, with HasPhaseNoise
    double Power = 0.0;
    double reserved = 0.0;
    double Vcc = 0.0;
    double Icc = 0.0;
    double FPush = 0.0;
    double FPull = 0.0;
    double Pwr2nd = 0.0;
    double F0 = 0.0;     // VCXO group
    double vcxoKv = 0.0; // Hz/V at the matched centre
    double VCXO_Fpull = 0.0;
    double Stability_ppm = 0.0;
    double Tmin = 0.0;
    double Tmax = 0.0;
    int options = 0;
    std::string packageCode;
    int reservedInt = 0;
    int lextType = 0;
    double L0 = 0.0;
    double Lnom = 0.0;
    double Lmin = 0.0;
    double Lmax = 0.0;
    double fittedLext = -1.0;      // memory only
    Vector<double> lextInductance; // the inductor table of Lext type 2
    Vector<double> lextFmin;
    Vector<double> lextFmax;
    Vector<double> lextKv;
    Vector<int> dividers;
    int matchWord = MatchPending; // memory only
    Vector<TuningRange> tuningRanges;
    int rowIndex = -1;           // memory only
    std::string libraryTitle;    // memory only
    int manufacturerColumn = -1; // memory only
    int libraryColumn = -1;      // memory only
    VCOShortform* next = nullptr;

private:
    bool RangeTest(double lo, double hi, const PLLContext& req, bool checkVoltage) const;
};
