#pragma once
// The link budget between a transmitter and a receiver: the path gain (the
// negative of the path loss, dB) that a link margin allows, the range that
// path gain reaches under a propagation model, and back from a range to the
// link margin.
//
// Propagation models (path gain as a power ratio):
//   free space (Friis):            (lambda / (4 pi d))^2
//   plane earth (two-ray, far):    (h_t h_r / d^2)^2
//   path-loss exponent n:          (lambda / (4 pi))^2 / d^n
// Sources: Friis, "A note on a simple transmission formula", Proc. IRE 1946;
// the plane-earth and exponent forms as in Rappaport, "Wireless
// Communications", ch. 4 (two-ray model and log-distance path loss).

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

enum PropagationModel { kFreeSpace = 1, kPlaneEarth = 2, kPathLossExponent = 3 };

// The budget terms, in dBm and dB.
struct LinkBudgetTerms {
    double txPower = 0.0;       // conducted transmit power, dBm
    double txAntennaGain = 0.0; // dB
    double rxAntennaGain = 0.0; // dB
    double sensitivity = 0.0;   // effective receiver sensitivity, dBm
};

// The geometry a model needs; lengths in metres.
struct LinkGeometry {
    double wavelength = 0.0;
    double txHeight = 0.0;
    double rxHeight = 0.0;
    double exponent = 2.0;
};

// The path gain (dB) that leaves `linkMargin` and `fadeMargin` (dB) over:
// LM + FM - (P + Gt + Gr) + S.
double AllowedPathGain(const LinkBudgetTerms& terms, double linkMargin, double fadeMargin);

// The link margin (dB) at a path gain: P + Gt + PG + Gr - FM - S.
double LinkMarginForPathGain(const LinkBudgetTerms& terms, double pathGain, double fadeMargin);

// The range (m) at which the model's path gain equals `pathGain` dB. False,
// leaving `range` alone, for a model outside 1 .. 3 or geometry it cannot use
// (a wavelength, height or exponent that is not positive).
bool RangeForPathGain(int model, double pathGain, const LinkGeometry& geometry, double& range);

// The model's path gain (dB) at `range` m. False, leaving `pathGain` alone,
// for a model outside 1 .. 3, a range that is not positive or geometry it
// cannot use.
bool PathGainForRange(int model, double range, const LinkGeometry& geometry, double& pathGain);

// ---------------------------------------------------------------------------
// The link-budget model object: the range a link margin allows, or the
// margin a range leaves, between the design's transmitter and receiver; the
// link schematic's labels and the budget texts. Disabled in a
// transmitter-only design.
class ELORadioLink : public ELObject {
public:
    enum Id {
        kPropModel = 1,
        kTxHeight = 2,
        kRxHeight = 3,
        kRange = 4,
        kFadeMargin = 5,
        kLinkMargin = 6,
        kExponent = 7,
        kHeading = 8,
        kCalcMode = 9,
    };
    enum CalcMode { kRangeForMargin = 1, kMarginForRange = 2 };
    enum ResultId { kSchematicResult = 1, kLinkCalcResult = 2, kCommentsResult = 3 };
    enum Label {
        kDataRateLabel,
        kTxFilterLabel,
        kTxAntennaGainLabel,
        kRxFilterLabel,
        kRxAntennaGainLabel,
        kRxModeLabel,
        kSensitivityLabel,
        kExtPaLabel,
        kExtPaGainLabel,
        kExtLnaLabel,
        kExtLnaGainLabel,
        kExtLnaNfLabel,
        kLabelCount
    };
    static constexpr std::uint16_t kRecordVersion = 2;
    static constexpr int kDisabled = 0x10000000;

    ELORadioLink(YAWorkbookDocObject* document, LinkDesignContext& context);
    ~ELORadioLink() override;

    // Links the object to the wizard data, transmitter and receiver.
    void ConnectSources();
    // The link worksheet's schematic frame (bound to "RADIO_LINK.LinkSchematic");
    // null while there is none.
    void SetSchematicPlot(PlotSchematic* plot);

    void Recompute(YARecalcManager* context, int forced) override;
    void UpdateParameterStates() override;
    void OnListViewAttached(EdListModel* view) override;
    int UpdateFromView(int id) override;
    int FillResult(YAResult* result, int context) override;
    void Serialize(qw::Archive& ar);

    void AttachSchematicLabels();
    void ShowHeightLabels();
    void FillLinkCalc();
    void FillLinkComments();
    bool IsDisabled() const { return (linkFlags & kDisabled) != 0; }

    ELModel heading;
    ELModel calcMode;
    ELModel propModel;
    ELDouble txHeight;
    ELDouble rxHeight;
    ELDouble exponent;
    ELDouble range;
    ELDouble fadeMargin;
    ELDouble linkMargin;

    YAStringResult schematicName;
    YAFormattedTextResult linkCalc;
    YAFormattedTextResult linkComments;

    int linkFlags = 0;
    linkmodel::SchematicFrame schematic;
    LinkBudgetTerms terms;
    double pathGain = 0.0; // dB
    std::array<YAStringSource, kLabelCount> labels;

private:
    LinkDesignContext& context;
};
