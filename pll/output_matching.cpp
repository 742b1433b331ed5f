/*
 * Holds a built-in table of frequency bands, each with its edges and the ten matching-part values
 * of the transceiver network. Free functions pick the network type from the chip code and the
 * transmitter-only flag, decide which parts that network has, and find the band that holds the
 * channel span. ELO_OutputMatching registers with the DesignContext to be serialized. When
 * recomputed, ApplyBand selects the network, binds schematic labels, loads the band's values, sets
 * row visibility and tells the schematic how to show each part.
 */
#include "pll/output_matching.h"

#include "framework/param_list.h"
#include "platform/archive.h"
#include "platform/record_version.h"
#include "pll/design_context.h"
#include "pll/design_spec.h"

namespace {

// These unit factors let the band table be written in nH, pF and MHz.
constexpr double nH = 1e-9;
constexpr double pF = 1e-12;
constexpr double MHz = 1e6;

const MatchingBand kBands[] = {
    {120 * MHz,
     150 * MHz,
     {100 * nH, 200 * nH, 130 * nH, 150 * nH, 12 * pF, 18 * pF, 10 * pF, 15 * pF, 15 * pF, 15 * pF}},
    {310 * MHz,
     350 * MHz,
     {30 * nH, 56 * nH, 47 * nH, 51 * nH, 5.6 * pF, 10 * pF, 6.8 * pF, 6.8 * pF, 6.8 * pF, 6.8 * pF}},
    {400 * MHz,
     440 * MHz,
     {18 * nH, 36 * nH, 30 * nH, 27 * nH, 4.7 * pF, 8.2 * pF, 4.7 * pF, 5.6 * pF, 5.6 * pF, 5.6 * pF}},
    {440 * MHz,
     470 * MHz,
     {15 * nH, 33 * nH, 27 * nH, 24 * nH, 3.9 * pF, 8.2 * pF, 4.7 * pF, 5.6 * pF, 5.6 * pF, 5.6 * pF}},
    {470 * MHz,
     510 * MHz,
     {13 * nH, 30 * nH, 20 * nH, 18 * nH, 3.9 * pF, 8.2 * pF, 3.9 * pF, 5.6 * pF, 5.6 * pF, 5.6 * pF}},
    {862 * MHz,
     870 * MHz,
     {4.3 * nH, 8.7 * nH, 6.8 * nH, 5.1 * nH, 2.7 * pF, 8.2 * pF, 3 * pF, 0, 3.9 * pF, 0}},
    {902 * MHz,
     928 * MHz,
     {4.3 * nH, 8.7 * nH, 6.8 * nH, 5.1 * nH, 2.7 * pF, 8.2 * pF, 3 * pF, 0, 3.9 * pF, 0}},
};

} // namespace

const char* const kMatchingDesignators[kMatchingValueCount] = {"L31", "L32", "L33", "L34", "C31",
                                                               "C32", "C33", "C34", "C35", "C36"};

const MatchingBand* MatchingBands(int& count) {
    // The count is taken from the array's size, so new bands need no other change.
    count = static_cast<int>(sizeof kBands / sizeof kBands[0]);
    return kBands;
}

const MatchingBand* FindMatchingBand(double firstChannel, double lastChannel) {
    const MatchingBand* found = nullptr;
    for (const MatchingBand& b : kBands)
        if (firstChannel >= b.low && lastChannel <= b.high) found = &b;
    return found;
}

int MatchingNetworkFor(bool transmitterOnly, int chipCode) {
    // The chip with code 4140 always uses the integrated network, even in a transmitter-only
    // design.
    if (chipCode == 4140) return kMatchingIntegrated;
    return transmitterOnly ? kMatchingTransmitter : kMatchingTransceiver;
}

std::array<bool, kMatchingValueCount> MatchingParts(int networkType) {
    std::array<bool, kMatchingValueCount> parts{};
    if (networkType == kMatchingTransceiver) parts.fill(true);
    // The integrated network, and any other type, leaves every part false.
    if (networkType == kMatchingTransmitter)
        parts[0] = parts[1] = parts[4] = parts[5] = true; // L31 L32 C31 C32
    return parts;
}

// ---------------------------------------------------------------------------

ELO_OutputMatching::ELO_OutputMatching(YAWorkbookDocObject* document, DesignContext& ctx)
    : ELObject("OUTPUT_MATCHING", document), context(ctx) {
    DeclareParameter(type, "Type", kType);
    // Value i gets parameter id kFirstValue + i, so ids 1..10 follow the designator order.
    for (int i = 0; i < kMatchingValueCount; ++i)
        DeclareParameter(values[i], kMatchingDesignators[i], kFirstValue + i);
    DesignContext::ModelLinks links;
    links.node = this;
    links.serialize = [this](qw::Archive& ar) { Serialize(ar); };
    // The serialize callback captures this, which is why the destructor must unregister.
    ctx.Register(this, std::move(links));
}

ELO_OutputMatching::~ELO_OutputMatching() {
    context.Unregister(this);
}

void ELO_OutputMatching::UpdateParameterStates() {
    type.SetEditable(false);
    for (ELDouble& v : values) v.SetEditable(false);
}

int ELO_OutputMatching::UpdateFromView(int id) {
    // Edits of part values return 0; every other id returns 1, and ids above 65536 also send a
    // change notification.
    if (id >= kFirstValue && id <= kLastValue) return 0;
    if (id > 65536) NotifyChanged(1);
    return 1;
}

void ELO_OutputMatching::Recompute(YARecalcManager*, int forced) {
    // The band is reapplied only when forced or when the specification carries a change flag in
    // its reload mask.
    if (forced || context.Spec().HasChangeFlag(DesignSpecification::kReloadMask)) ApplyBand();
}

void ELO_OutputMatching::ApplyBand() {
    const DesignSpecification& spec = context.Spec();
    const bool txOnly = spec.HasDesignFlag(DesignSpecification::TransmitterOnly);
    const int network = MatchingNetworkFor(txOnly, spec.chipCode);
    type.SelectId(network);
    type.SetEditable(false);
    const std::array<bool, kMatchingValueCount> parts = MatchingParts(network);

    if (bindSchematicLabels) {
        std::vector<std::pair<std::string, YAStringSource*>> labels;
        for (int i = 0; i < kMatchingValueCount; ++i)
            if (parts[i]) labels.emplace_back(kMatchingDesignators[i], &values[i]);
        bindSchematicLabels(labels);
    }

    // The band table holds the values of the transceiver network; a
    // transmitter-only design has no tabled values, so its network is shown
    // without values rather than with a row of zeros.
    const MatchingBand* band = txOnly ? nullptr : FindMatchingBand(spec.firstChannel, spec.lastChannel);
    hasBand = band != nullptr;
    for (int i = 0; i < kMatchingValueCount; ++i) values[i].SetValue(band ? band->values[i] : 0.0, 1);

    if (network != kMatchingIntegrated) {
        for (int i = 0; i < kMatchingValueCount; ++i)
            if (values[i].row) values[i].row->shown = hasBand && parts[i] ? 1 : 0;
        if (listView) listView->UpdateLayout();
    }
    if (showComponent)
        for (int i = 0; i < kMatchingValueCount; ++i)
            if (parts[i])
                showComponent(kMatchingDesignators[i], hasBand ? kShowWithValue : kShowWithoutValue);
}

void ELO_OutputMatching::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(1);
    } else {
        // The read goes through ReadRecordVersion against version 1 before the fields that follow.
        qw::ReadRecordVersion(ar, 1, "output matching record");
    }
    type.Serialize(ar);
    for (ELDouble& v : values) v.Serialize(ar);
}

int ELO_OutputMatching::Notify(int, int kind) {
    // Only kind 1 triggers a relayout, and 0 is returned in every case.
    if (kind == 1 && listView) listView->UpdateLayout();
    return 0;
}
