#pragma once
// The design's synthesiser: the frequency it is designed at, the reference
// counter, doubler and phase-detector frequency that the design rules derive
// for it, the charge-pump current among the chip's choices (scaled by the set
// resistor on chips that have one) and the chip's phase-noise figure of merit.
// The loop filters and analyses read "Icp", "Phase Noise FOM" and "Design
// Freq"; the loop gain uses the phase-detector gain.

#include "elements/el_double.h"
#include "elements/el_model.h"
#include "elements/el_object.h"
#include "framework/containers.h"

#include <cstdint>

class DesignContext;
class SimpleIniFile;
namespace qw {
class Archive;
}

// The centre of a channel range (Hz): geometric for a range wider than 1.3:1,
// else arithmetic.
double ChannelRangeCentre(double firstChannel, double lastChannel);

class ELO_PLL : public ELObject {
public:
    enum Id {
        kHeader = -1,
        kDesignFreq = 1,
        kRCounter = 2,
        kRefDoubler = 3,
        kPdFreq = 4,
        kIcp = 5,
        kLeakage = 6,
        kSpareChoice = 7,
        kBand = 8,
        kVcoAdjust = 9,
        kPhaseNoiseFom = 10,
    };
    static constexpr std::uint16_t kRecordVersion = 2;
    static constexpr int kFrequencyWorksheetCommand = 33043;

    // Registers with `context`, which must outlive the object.
    ELO_PLL(YAWorkbookDocObject* document, DesignContext& context);
    ~ELO_PLL() override;

    // "Icp" / 2 pi, A per radian.
    virtual double GetPhaseDetectorGain() const;

    // Takes the chip's charge pump, figure of merit and counter rows.
    void ApplyChipData();
    // Sets the counters and PD frequency from the design rules' set-up of the
    // design frequency.
    void UpdateCounters();
    void Serialize(qw::Archive& ar);
    // Section "PLL": the reference divider, doubler, charge-pump index and,
    // for chips with a dual-modulus prescaler, the prescaler in use.
    void WriteProgrammingIni(SimpleIniFile& ini) const;

    // --- ELObject.
    void UpdateParameterStates() override;
    int UpdateFromView(int parameterId) override;
    int HandleViewEvent(int parameterId, int kind, int key) override;
    void Recompute(YARecalcManager* context, int forced) override;

    bool RCounterShown() const { return rCounterShown_; }
    bool RefDoublerShown() const { return refDoublerShown_; }

    std::int32_t auxInt = 0;
    double rsetValue = 1000.0; // ohm
    Vector<double> icpBaseValues;
    ELModel header;
    ELDouble designFreq;
    ELDouble rCounter;
    ELModel refDoubler;
    ELDouble pdFreq;
    ELDouble icp;
    ELDouble phaseNoiseFom;
    ELDouble leakage; // charge-pump leakage, A; not listed
    ELModel spareChoice;
    ELModel band;
    ELModel vcoAdjust;
    double cpOutMax = 5.0; // V
    double cpOutMin = 0.0; // V

private:
    void ShowRows();
    void SetHeaderText(const std::string& text);

    DesignContext& context_;
    bool rCounterShown_ = true;
    bool refDoublerShown_ = false;
};
