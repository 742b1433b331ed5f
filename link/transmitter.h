#pragma once
// The transmitter's power amplifier: output levels per PA setting, the ASK
// low level that gives a wanted modulation depth, the average output power of
// each modulation, the PA ramp and the frequency pulling that each PA setting
// causes in the VCO.

#include "elements/el_double.h"
#include "elements/el_model.h"
#include "elements/el_object.h"
#include "framework/containers.h"
#include "link/burst_simulation.h"

#include <string>

class LinkDesignContext;
class SimpleIniFile;
namespace qw {
class Archive;
}

// The PA ramp as the burst simulation reads it. Pulling values are relative
// frequency changes (df / f); BurstRampInHz turns them into hertz.
struct PARampRecord {
    int tablePresent = 0;      // the chip's data has a ramp table
    int active = 0;            // a ramp applies
    int kind = 0;              // 1: steps per bit; 2: a fixed step time
    int stepsPerBit = 0;       // kind 1
    double stepTime = 0.0;     // kind 2, s
    Vector<double> amplitudes; // 10^(P/20) per PA setting
    Vector<double> pulling;    // relative frequency change per PA setting
    int startSetting = 0;
    int paSetting = -1;
    double rampTime = 0.0; // s
};

// The ramp in the burst simulation's terms, pulling converted to hertz at the
// carrier frequency.
BurstRamp BurstRampInHz(const PARampRecord& ramp, double carrierHz);

// The relative pulling of the VCO at PA setting s of the chips with a
// sine-shaped pulling law (an empirical fit over the 64 settings); setting 0
// and below is the PA switched off.
double PaSettingPulling(int setting);

// The pulling table of a chip for `settings` PA settings. Chips that pull
// only when the PA is off get one non-zero entry; the 64-setting chips the
// sine law; chip 4140 its measured table `measured` as it stands. False for a
// chip with no pulling data (the table is left alone).
bool BuildPullingTable(int chipCode, int settings, const Vector<double>& measured, Vector<double>& pulling);

// The ramp of the record for a ramp setting r, a PA setting and a data rate
// (bit/s). Sets active, kind, steps, step time and ramp time by chip.
void ComputePaRamp(int chipCode, int rampSetting, double dataRate, PARampRecord& ramp);

// The ASK low level: the list entry of `levels` nearest to the level that
// gives `depthPercent` below `high`, or the next lower entry when that is
// `high` itself. `reachable` is false when no entry lies below (the low level
// is then `high`). The depth is held below 100 % (a full depth would ask for
// an infinitely low level).
struct AskLevels {
    double low = 0.0;
    double achievedDepth = 0.0; // per cent of the high amplitude
    bool reachable = true;
};
AskLevels ChooseAskLowLevel(const ELDouble& levels, double high, double depthPercent);

// The achieved depth of two levels in dBm: (1 - 10^((L - H)/20)) x 100.
double AskDepth(double highDbm, double lowDbm);

// The average conducted output power (dBm) of a modulation code: ASK the mean
// power of the two levels, OOK the peak less 3.01 dB (on half the time), GOOK
// less 6.02 dB, the constant-envelope codes 3 to 12 the level itself; then
// less the filter loss plus the external PA gain. 0 for other codes.
double AverageOutputPower(int modulationCode, double high, double low, double filterLoss, double extPaGain);

// ---------------------------------------------------------------------------
// The transmitter model object: the PA levels and currents of the chip's
// auxiliary data, the level the user picks (and the low level for ASK), the
// ramp, antenna gain, filter loss, an external PA and the test data pattern.

class ELOTransmitter : public ELObject {
public:
    enum Id {
        kPaLevel = 1,
        kAntennaGain = 2,
        kFilterLoss = 3,
        kPaLevelLow = 4,
        kDataPattern = 5,
        kPaRamp = 6,
        kExtPaGain = 7,
        kExtPaCurrent = 8,
        kPaOutput = 9,
    };
    enum PaMode { kAskMode = 1, kOokMode = 2, kFskMode = 3, kDsssMode = 4 };
    static constexpr int kAlternatingPattern = 100;
    static constexpr std::uint16_t kRecordVersion = 2;
    // Warning bits.
    static constexpr int kDepthUnreachable = 0x1;
    static constexpr int kPatternNotBinary = 0x2;

    ELOTransmitter(YAWorkbookDocObject* document, LinkDesignContext& context);
    ~ELOTransmitter() override;

    void Recompute(YARecalcManager* context, int forced) override;
    void UpdateParameterStates() override;
    void OnListViewAttached(EdListModel* view) override;
    int UpdateFromView(int id) override;
    int ReportStandingWarnings() override;

    void Serialize(qw::Archive& ar);
    // "[Tx] PALevel" (and "PALevelLow" for ASK): PA settings, list indexes.
    void WriteProgrammingIni(SimpleIniFile& ini);

    // Average conducted output power, dBm.
    double GetOutputPower();
    // Radiated peak power, W.
    double GetRadiatedPower();
    // Transmit supply current, A.
    double GetSupplyCurrent();
    // 1 antenna gain, 2 filter loss, 3 external PA gain ("N/A" without one),
    // 4 external PA current; else empty.
    std::string GetParameterText(int which);
    // Frequency change from the ASK high to the low level, Hz.
    double GetAskFrequencyPull();
    // The ramp for the burst simulation, pulling in hertz.
    BurstRamp GetBurstRamp() const { return BurstRampInHz(ramp, channelFrequency); }

    bool SetPAMode();
    void DetectPAOutputVariants();
    void LoadPATables();
    void UpdateExternalPAState();

    ELModel paOutput;
    ELDouble paLevel;
    ELDouble paLevelLow;
    ELDouble paRamp;
    ELDouble antennaGain;
    ELDouble extPaGain;
    ELDouble extPaCurrent;
    ELDouble filterLoss;
    ELModel dataPattern;

    int warnings = 0;
    int outputVariants = 0; // bit 0: the chip has single-ended and differential PA tables
    int paMode = kFskMode;
    double achievedDepth = 0.0; // per cent
    int reserved = 0;
    double channelFrequency = 0.0; // Hz
    Vector<double> supplyCurrent;  // (dBm, mA) pairs
    PARampRecord ramp;

private:
    bool HasExternalPa() const;
    void ApplyRowStates();

    LinkDesignContext& context;
    bool lowRowShown = false;
};
