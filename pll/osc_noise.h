#pragma once
// The single-sideband phase noise of an oscillator, in dBc/Hz at an offset
// from the carrier, by one of four laws: a far-out floor with a 1/f^2 corner,
// a level measured at one offset, Leeson's oscillator formula, or a measured
// table (optionally one level column per carrier frequency, interpolated to
// the carrier in use). The first three laws may add a flicker (1/f) corner.
// The VCO owns one and shows its parameters in its own list; the frequency
// domain analysis reads it as the VCO's noise. An output divider after the
// oscillator lowers the noise it delivers by 20 log10 N.

#include "elements/el_double.h"
#include "elements/el_model.h"
#include "elements/el_object.h"
#include "framework/containers.h"

#include <cstdint>

class VCONoiseModel;
class YARange;
class YARealResult;
namespace qw {
class Archive;
}

class ELO_OscPhaseNoise : public ELObject {
public:
    enum Law { kNone = 0, kFloorCorner = 1, kLevelAtOffset = 2, kLeeson = 3, kTable = 4 };
    enum Id {
        kLaw = 101,
        kFloor = 102,
        kCorner = 103,
        kFlicker = 104,
        kLevel = 105,
        kOffset = 106,
        kResonatorPower = 107,
        kLoadedQ = 108,
        kNoiseFigure = 109,
        kTestFreq = 110,
    };
    static constexpr std::uint16_t kRecordVersion = 4;
    static constexpr int kLocked = 0x1;
    // The level that stands for "no noise".
    static constexpr double kNoNoise = -300.0;

    explicit ELO_OscPhaseNoise(YAWorkbookDocObject* document);

    // Who hears about accepted edits and under which message id validation
    // failures are logged. Without an owner the object notifies itself.
    void SetOwner(YADataSource* source, std::uint32_t aspects, int messageId);

    // The noise at an offset (Hz, above 0), dBc/Hz, without the divider's
    // reduction; -300 for law 0 and for offsets that are not positive. A law
    // id outside 0..4 throws XRecalc: no level can be given for it.
    double NoiseAt(double offset) const;
    // The far-out floor, dBc/Hz (-300 without a law).
    double GetFloor() const;
    // One value per point of `offsets` (dimensions `out`); with
    // `subtractDivider` every value is lowered by 20 log10 N.
    void FillCurve(Vector<double>& out, const YARange& offsets, bool subtractDivider) const;
    // Fills the VCO's phase-noise result over `sweep` (the analysis's offset
    // sweep; null keeps the result's own range), -300 everywhere when the
    // noise is switched off, else the curve after the divider.
    void FillVCOResult(YARealResult& result, bool noiseOff, const YARange* sweep) const;

    // The carrier (Hz) the oscillator runs at: Leeson's law takes it as its
    // oscillator frequency, a table with several carrier columns interpolates
    // its levels to it.
    void SetCarrierFrequency(double carrier);
    // The output divider ratio; below 2 means none.
    void SetOutputDivider(int N);
    // Takes a VCO record's noise model. A law id outside 0..4 throws XRecalc.
    void LoadFromRecord(const VCONoiseModel& model);

    void Serialize(qw::Archive& ar);

    // --- ELObject.
    void UpdateParameterStates() override;
    int UpdateFromView(int parameterId) override;
    int Validate(int scope) override;

    int SelectedLaw() const;
    bool IsLocked() const { return (flags & kLocked) != 0; }
    int SegmentCount() const { return segmentCount; }
    double DividerReduction() const { return dividerReduction; }

    Vector<double> table;    // rows: an offset (Hz), then one level (dBc/Hz) per carrier
    Vector<double> carriers; // carrier frequencies of the level columns, Hz
    int segmentCount = 0;
    int multiCarrier = 0;
    Vector<double> breakpoints; // upper offset of each segment, Hz
    Vector<double> slopes;      // dB per decade
    Vector<double> intercepts;  // level at 1 Hz of each segment's line
    double lastOffset = 0.0;
    double lastPower = 0.0; // linear, of the table's last level
    double dividerRatio = 1.0;
    double dividerPower = 0.0;
    double dividerReduction = 0.0;
    int flags = 0;

    ELModel law;
    ELDouble floor;
    ELDouble corner;
    ELDouble flicker;
    ELDouble level;
    ELDouble offset;
    ELDouble resonatorPower;
    ELDouble loadedQ;
    ELDouble noiseFigure;
    ELDouble testFreq;

private:
    // Rebuilds the segments from the table with the levels of carrier column
    // pair (k, k + 1) mixed by weight c (a single column: k = 0, c = 0).
    void BuildSegments(int k, double c);
    // The closed-form laws 1..3: floor, corner and flicker corner.
    bool LawTerms(double& L0, double& fc) const;
    double TableNoise(double f) const;

    YADataSource* ownerSource_ = nullptr;
    std::uint32_t ownerAspects_ = 1;
    int messageId_ = 0;
};
