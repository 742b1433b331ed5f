/*
 * Works out how long a packet lasts on air, how likely it is to arrive intact at a chosen bit
 * error rate, and how far apart two crystals may put the carrier, and shows these on a packet
 * worksheet. ELOPacketFormat registers its ConnectSources and Serialize callbacks with the
 * LinkDesignContext when it is built and unregisters in its destructor. Recompute pulls the
 * carrier frequency and crystal stability from other models, writes the calculated offset, labels
 * the drawing and caches the sync word's bit count in syncBits. FillErrorAnalysis and the
 * power-consumption object both read that cached count, so they see the value from the last
 * Recompute.
 */
#include "link/packet_format.h"

#include "drawing/schematic_frame.h"
#include "framework/eng_numbers.h"
#include "link/link_design_context.h"
#include "link/link_model_support.h"
#include "link/sync_word.h"
#include "platform/archive.h"
#include "platform/numbers.h"
#include "pll/design_spec.h"

#include <cmath>

double PacketDuration(double preambleBits, double syncBits, double payloadBits, double checksumBits,
                      double dataRate) {
    // The negated test also turns a NaN rate into 0, which a plain `dataRate <= 0.0` would let
    // through. Example: 16 + 16 + 64 + 16 = 112 bits at 1000 bit/s gives 0.112 s.
    if (!(dataRate > 0.0)) return 0.0;
    return (1.0 / dataRate) * (checksumBits + (payloadBits + (preambleBits + syncBits)));
}

double ErrorFreeProbability(double p, int bits) {
    // Example: p = 0.001 over 80 bits gives 0.999^80 ≈ 0.923.
    return std::pow(1.0 - p, bits);
}

double CrystalFrequencyOffset(double carrierHz, double stabilityPpm) {
    // Example: 868 MHz with 20 ppm crystals gives 868e6 × 40 / 1e6 = 34720 Hz.
    return carrierHz * (2.0 * stabilityPpm) / 1e6;
}

// ---------------------------------------------------------------------------
// The packet-format model object.

ELOPacketFormat::ELOPacketFormat(YAWorkbookDocObject* document, LinkDesignContext& context)
    : ELObject("PACKET_FORMAT", document), schematicName(this, "Schematic", kSchematicResult, 0xFFFFFFFFu),
      errorAnalysis(this, "ErrorAnalysis", kErrorAnalysisResult), afcResults(this, "AFCResults", kAfcResult),
      context(context) {
    // These ids match the Id enum. UpdateFromView treats only kFreqOffset..kAnalysisBer as edits,
    // so a change to the heading row (id 6) triggers no recalculation.
    DeclareParameter(heading, "Data Format", kHeading);
    DeclareParameter(freqOffset, "Freq Offset", kFreqOffset);
    DeclareParameter(preamble, "Preamble Len", kPreamble);
    DeclareParameter(payload, "Payload Bits", kPayload);
    DeclareParameter(checksum, "Checksum Bits", kChecksum);
    DeclareParameter(analysisBer, "Analysis BER", kAnalysisBer);
    schematicName.text = "PacketFormat";
    schematicName.autoFill = 1;
    AddChildNotOwned(&schematicName);
    AddChildNotOwned(&errorAnalysis);
    AddChildNotOwned(&afcResults);

    LinkDesignContext::ModelLinks links;
    links.node = this;
    links.connectSources = [this] { ConnectSources(); };
    links.serialize = [this](qw::Archive& ar) { Serialize(ar); };
    // The lambdas capture `this`, so the registration must be removed in the destructor before the
    // object goes away.
    context.Register(this, std::move(links));
}

ELOPacketFormat::~ELOPacketFormat() {
    context.Unregister(this);
}

void ELOPacketFormat::ConnectSources() {
    YADataLink::Connect(this, &context, 0xFFFFFFFFu, 1);
    linkmodel::FollowModels(
        *this, context,
        {DesignContext::Model::CrystalOsc, DesignContext::Model::Frequency, DesignContext::Model::Sync});
}

void ELOPacketFormat::SetSchematicPlot(PlotSchematic* plot) {
    schematic.Bind(plot);
}

void ELOPacketFormat::UpdateParameterStates() {
    // The Linkable flag is set before RefreshState so that the refreshed state takes account of
    // it.
    freqOffset.flags |= ELDouble::Linkable;
    freqOffset.RefreshState();
    // ShowRow reports whether the heading's visibility changed, so the rows are laid out again
    // only on a real change.
    if (linkmodel::ShowRow(heading, !IsDisabled())) linkmodel::RelayoutRows(*this);
}

void ELOPacketFormat::OnListViewAttached(EdListModel* view) {
    if (view) UpdateParameterStates();
}

void ELOPacketFormat::Recompute(YARecalcManager*, int) {
    const DesignSpecification& spec = context.Spec();
    if (linkmodel::ReloadRequested(spec)) {
        // On a reload this may set kDisabled in packetFlags, and the rest of the calculation is
        // then skipped at once.
        if (linkmodel::DisableWithoutReceiver(*this, heading, packetFlags, kDisabled, spec)) return;
    }
    if (IsDisabled()) return;
    AttachPacketLabels();

    // A missing frequency or stability falls back to 0, which makes the calculated offset 0 Hz.
    const double f = linkmodel::NumberOr(context, DesignContext::Model::Frequency, "Frequency", 0.0);
    const double stability = linkmodel::NumberOr(context, DesignContext::Model::CrystalOsc, "Stability", 0.0);
    linkmodel::SetCalculated(freqOffset, CrystalFrequencyOffset(f, stability));

    // The cast truncates, so a value of 15.9 is labelled "15 bits".
    auto bits = [](const ELDouble& p) { return qw::CFormat("%d bits", static_cast<int>(p.value)); };
    labels[kPreambleLabel].SetText(bits(preamble));
    labels[kPayloadLabel].SetText(bits(payload));
    labels[kChecksumLabel].SetText(bits(checksum));
    ELOSync* sync = context.Sync();
    // syncBits is 0 when there is no sync object or its detection is off. That one value drives
    // the sync label, the sync lines of the error analysis and the bit count used for air time.
    syncBits = sync && sync->DetectionOn() ? sync->WordLength() : 0;
    labels[kSyncLabel].SetText(qw::CFormat("%d bits", syncBits));
}

void ELOPacketFormat::AttachPacketLabels() {
    YASubSchematic* const unlabelled = schematic.UnlabelledCell();
    if (!unlabelled) return;
    YASubSchematic& cell = *unlabelled;
    // The keys are in Label enum order, so index i fills labels[i]. A component that the cell does
    // not show leaves its label without a view.
    const char* keys[kLabelCount] = {"Preamble", "Sync Word", "Payload", "CRC"};
    for (int i = 0; i < kLabelCount; ++i)
        if (ELStringView* view = cell.ShowComponent(keys[i], 1))
            labels[static_cast<std::size_t>(i)].AttachView(view);
    // Marking the cell stops later Recompute calls from attaching the views again.
    schematic.MarkLabelled();
}

int ELOPacketFormat::UpdateFromView(int id) {
    // Edits to the five numeric parameters, and to ids past kTemplateIds, notify a change. Any
    // other id returns 0.
    if ((id >= kFreqOffset && id <= kAnalysisBer) || id > linkmodel::kTemplateIds) {
        NotifyChanged(1);
        return 1;
    }
    return 0;
}

int ELOPacketFormat::FillResult(YAResult* result, int) {
    switch (result->kind) {
    case kSchematicResult:
        schematicName.text = "PacketFormat";
        return 1;
    case kErrorAnalysisResult:
        // A disabled object has no budget to show: no stale figures.
        if (IsDisabled()) return 0;
        FillErrorAnalysis();
        return 1;
    case kAfcResult:
        if (IsDisabled()) return 0;
        FillAfcResults();
        return 1;
    default:
        return 0;
    }
}

void ELOPacketFormat::FillErrorAnalysis() {
    YAFormattedTextResult& t = errorAnalysis;
    // Shrinking to 0 before growing to 12 drops the previous report's lines.
    t.lines.dimension(0);
    t.lines.dimension(12);
    const double rate = context.Spec().dataRate;
    const double duration = PacketDuration(preamble.value, syncBits, payload.value, checksum.value, rate);
    t.SetBoldLine("Total Packet Duration = " + EngineeringText(duration, "s", EngPrefix, 3), 0.5, 0);
    t.SetBoldLine("Error Analysis at BER = " + WithoutPad(analysisBer.text), 0, 1);
    const double p = analysisBer.value;
    double ps = 1.0;
    int line = 2;
    if (syncBits > 0) {
        ELOSync* sync = context.Sync();
        // ps stays 1 when there is no sync word, so the combined figure below equals pe.
        ps = sync ? sync->DetectProbability(p) : 1.0;
        // Above 0.999 a fifth decimal is shown, so that a value like 0.99995 does not print as
        // 1.0000.
        t.SetLine(qw::CFormat(ps > 0.999 ? "  Probability of Sync Detection      %.5f"
                                         : "  Probability of Sync Detection      %.4f",
                              ps),
                  0, line++);
    }
    // Only payload and checksum bits must be error-free. Example: 64 + 16 = 80 bits at BER 0.001
    // gives about 0.9231.
    const int m = static_cast<int>(payload.value) + static_cast<int>(checksum.value);
    const double pe = ErrorFreeProbability(p, m);
    t.SetLine(qw::CFormat("  Probability of Error Free payload and CRC      %.4f", pe), 0, line++);
    if (syncBits > 0) {
        t.SetLine("  Probability of Sync Detection,", 0, line++);
        // Example: ps = 0.98 with pe = 0.9231 gives about 0.9046.
        t.SetLine(qw::CFormat("    Error Free Payload and CRC      %.4f", pe * ps), 0, line);
    }
}

void ELOPacketFormat::FillAfcResults() {
    YAFormattedTextResult& t = afcResults;
    t.lines.dimension(0);
    t.lines.dimension(12);
    t.SetBoldLine("AFC Analysis", 0, 0);
    t.SetLine("  Total Frequency Offset from Tx and Rx:  " + freqOffset.text, 0, 1);
    t.SetLine("  Some form of AFC IS / ISN'T recommended TBA", 0, 2);
    t.SetLine("  To use internal AFC you need a preamble length of TBA bits", 0, 3);
    t.SetLine("", 0, 4);
    t.SetBoldLine("Clock recovery Synchronisation", 0, 5);
    t.SetLine("  The minimum recommended preamble length is TBA bits", 0, 6);
}

void ELOPacketFormat::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(kRecordVersion);
        ar.WriteInt32(packetFlags);
    } else {
        (void)ar.ReadUInt16(); // every version has this layout
        packetFlags = ar.ReadInt32();
    }
    freqOffset.Serialize(ar);
    preamble.Serialize(ar);
    payload.Serialize(ar);
    checksum.Serialize(ar);
    analysisBer.Serialize(ar);
}
