#pragma once
// The design's top-level choices in the parameter list: chip, band, channel
// spacing, data rate, modulation with its depth or deviation, the pulse
// shaping and the baseband coding. Edits go back to the design context, which
// owns the design record; the object also derives the deviation the chip can
// really produce and the modulation index that follows from it.

#include "elements/el_double.h"
#include "elements/el_model.h"
#include "elements/el_object.h"

#include <string>

class LinkDesignContext;
class SimpleIniFile;
namespace qw {
class Archive;
}

class ELOWizData : public ELObject {
public:
    enum Id {
        kChip = 1,
        kFrequency = 2,
        kMinFreq = 3,
        kMaxFreq = 4,
        kChannelSpacing = 5,
        kDataRate = 6,
        kModulation = 7,
        kActualDepth = 8,
        kDesiredDepth = 9,
        kActualDeviation = 10,
        kDesiredDeviation = 11,
        kBT = 12,
        kAlpha = 13,
        kBasebandCoding = 14,
        kModulationIndex = 15,
        kProductLink = 16, // a template row may carry it
    };
    // Menu commands the icons post to the design's window.
    static constexpr int kCmdDesignProperties = 33041;
    static constexpr int kCmdFrequencyWorksheet = 33043;
    static constexpr std::uint16_t kRecordVersion = 1;

    ELOWizData(YAWorkbookDocObject* document, LinkDesignContext& context);
    ~ELOWizData() override;

    void UpdateParameterStates() override;
    void Recompute(YARecalcManager* context, int forced) override;
    // Copies the design record into the parameters.
    void ReadSpecification();
    int UpdateFromView(int id) override;
    int HandleViewEvent(int id, int kind, int key) override;

    // The design-file record.
    void Serialize(qw::Archive& ar);
    // "[Phy] BaudRate": the symbol rate, twice the data rate with a coding
    // that doubles it.
    void WriteProgrammingIni(SimpleIniFile& ini);

    // 2 when the baseband coding doubles the symbol rate, else 1.
    int GetBasebandCoding();
    // The text the "Data Rate" row shows.
    std::string GetDataRateText() const { return dataRate.text; }

    ELModel chip;
    ELModel frequency;
    ELDouble minFreq;
    ELDouble maxFreq;
    ELDouble channelSpacing;
    ELDouble dataRate;
    ELModel modulation;
    ELDouble actualDepth;
    ELDouble desiredDepth;
    ELDouble actualDeviation;
    ELDouble modulationIndex;
    ELDouble desiredDeviation;
    ELDouble bt;
    ELDouble alpha;
    ELModel basebandCoding;

private:
    void PostCommand(int command);
    void MarkModified();

    LinkDesignContext& context;
};
