#pragma once
// The over-the-air packet: preamble, sync word, payload and checksum. How
// long it lasts and how likely it arrives intact at a bit error rate.

#include "elements/el_double.h"
#include "elements/el_model.h"
#include "elements/el_object.h"
#include "framework/results.h"
#include "link/link_model_support.h"

#include <array>
#include <string>

class LinkDesignContext;
class PlotSchematic;
namespace qw {
class Archive;
}

// Seconds for the bits at `dataRate` bit/s; 0 when the rate is not positive.
double PacketDuration(double preambleBits, double syncBits, double payloadBits, double checksumBits,
                      double dataRate);

// Probability that m independent bits, each wrong with probability p, all
// arrive right: (1 - p)^m (a negative m gives the reciprocal of (1 - p)^|m|).
double ErrorFreeProbability(double p, int bits);

// Total frequency offset between a transmitter and a receiver that both run
// from crystals of the same stability: each may be `stabilityPpm` off, in
// opposite directions, so 2 x stability x carrier (Hz).
double CrystalFrequencyOffset(double carrierHz, double stabilityPpm);

// ---------------------------------------------------------------------------
// The packet-format model object: preamble, sync word, payload and checksum
// lengths on the packet drawing, the error analysis at a bit error rate and
// the frequency offset the crystals allow. Disabled in a transmitter-only
// design.
class ELOPacketFormat : public ELObject {
public:
    enum Id { kFreqOffset = 1, kPreamble = 2, kPayload = 3, kChecksum = 4, kAnalysisBer = 5, kHeading = 6 };
    enum ResultId { kSchematicResult = 1, kErrorAnalysisResult = 2, kAfcResult = 3 };
    enum Label { kPreambleLabel, kSyncLabel, kPayloadLabel, kChecksumLabel, kLabelCount };
    static constexpr std::uint16_t kRecordVersion = 1;
    static constexpr int kDisabled = 0x10000000;

    ELOPacketFormat(YAWorkbookDocObject* document, LinkDesignContext& context);
    ~ELOPacketFormat() override;

    // Links the object to the design context, the crystal, the frequency and
    // the sync-word objects.
    void ConnectSources();
    // The packet worksheet's frame (bound to "PACKET_FORMAT.Schematic").
    void SetSchematicPlot(PlotSchematic* plot);

    void UpdateParameterStates() override;
    void OnListViewAttached(EdListModel* view) override;
    void Recompute(YARecalcManager* context, int forced) override;
    int UpdateFromView(int id) override;
    int FillResult(YAResult* result, int context) override;
    void Serialize(qw::Archive& ar);

    void AttachPacketLabels();
    void FillErrorAnalysis();
    void FillAfcResults();
    bool IsDisabled() const { return (packetFlags & kDisabled) != 0; }

    ELModel heading;
    ELDouble freqOffset;
    ELDouble preamble;
    ELDouble payload;
    ELDouble checksum;
    ELDouble analysisBer;

    YAStringResult schematicName;
    YAFormattedTextResult errorAnalysis;
    YAFormattedTextResult afcResults;

    int packetFlags = 0;
    int syncBits = 0; // the sync word's length while detection is on, else 0
    linkmodel::SchematicFrame schematic;
    std::array<YAStringSource, kLabelCount> labels;

private:
    LinkDesignContext& context;
};
