#pragma once
// The receiver of a transceiver design: the chip's receiver modes with their
// LNA and mixer settings, input IP3 and current, the recommended IF
// bandwidth, the demodulator, the estimated sensitivity and what an external
// LNA gains. In a transmitter-only design it hides itself and does nothing.

#include "elements/el_double.h"
#include "elements/el_model.h"
#include "elements/el_object.h"
#include "link/rx_modes.h"

#include <string>
#include <vector>

class LinkDesignContext;
class SimpleIniFile;
namespace qw {
class Archive;
}

class ELOReceiver : public ELObject {
public:
    enum Id {
        kAntennaGain = 1,
        kFilterLoss = 2,
        kIfFrequency = 3,
        kIfBandwidth = 4,
        kRxMode = 5,
        kLnaMode = 6,
        kLnaGain = 7,
        kMixerLinearity = 8,
        kSensitivity = 9,
        kInputIp3 = 10,
        kRxCurrent = 11,
        kDemodulator = 12,
        kExtLnaGain = 13,
        kExtLnaNf = 14,
        kExtLnaCurrent = 15,
        kSensBenefit = 16,
        kHeading = 17,
    };
    static constexpr std::uint16_t kRecordVersion = 3;
    // Bits of `receiverFlags`.
    static constexpr int kLnaGainRowShown = 0x1;
    static constexpr int kDisabled = 0x1000000;
    // Warning bits.
    static constexpr int kIndexTooLow = 0x1;
    static constexpr int kIfBandwidthTooNarrow = 0x2;
    // A correlating demodulator that is not the chip's default costs this much (dB).
    static constexpr double kNonDefaultDemodulatorPenalty = 3.0;

    ELOReceiver(YAWorkbookDocObject* document, LinkDesignContext& context);
    ~ELOReceiver() override;

    void Recompute(YARecalcManager* context, int forced) override;
    void UpdateParameterStates() override;
    void OnListViewAttached(EdListModel* view) override;
    int UpdateFromView(int id) override;
    int ReportStandingWarnings() override;

    void Serialize(qw::Archive& ar);
    // "[Rx]": LNA and mixer settings, IF bandwidth index and demodulator.
    void WriteProgrammingIni(SimpleIniFile& ini);

    // Applies the selected mode's settings and recomputes the calculated
    // sensitivity. `keepUserSensitivity` clear drops a sensitivity the user
    // typed (a new mode chosen by the user); set, it stays.
    void ApplyRxMode(bool keepUserSensitivity);
    // Loads the chip's receiver data; the mode and demodulator chosen before
    // stay chosen when the chip offers them again. Returns 1.
    int FillModeTable();
    void FillRxModeChoice();
    void UpdateExternalLNAState();
    // 1 antenna gain, 2 receiver mode, 3 sensitivity, 4 filter loss, 5 external
    // LNA gain, 6 its noise figure, 7 the sensitivity it gains (5 to 7 "N/A"
    // without an external LNA), 8 its current; else empty.
    std::string GetParameterText(int which);
    bool IsDisabled() const { return (receiverFlags & kDisabled) != 0; }

    ELModel heading;
    ELDouble antennaGain;
    ELDouble filterLoss;
    ELDouble extLnaGain;
    ELDouble extLnaNf;
    ELDouble extLnaCurrent;
    ELDouble sensBenefit;
    ELDouble ifFrequency;
    ELDouble ifBandwidth;
    ELModel rxMode;
    ELModel lnaMode;
    ELModel lnaGain;
    ELModel mixerLinearity;
    ELDouble sensitivity;
    ELDouble inputIp3;
    ELDouble rxCurrent;
    ELModel demodulator;

    int warnings = 0;
    int receiverFlags = 0;
    int reservedInt = 0;
    double reservedDouble = 0.0;
    double calculatedSensitivity = 0.0; // dBm
    int defaultDemodulator = -1;
    std::vector<RxMode> modes;
    Vector<double> fskDegradation; // (bit/s, dB) pairs, ZR414 only
    Vector<double> ookDegradation;
    RxChipData chipData; // the constants of the estimate

private:
    bool HasExternalLna() const;
    void ApplyRowStates();

    LinkDesignContext& context;
};
