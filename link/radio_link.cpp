/*
 * Works out a radio link's budget in both directions. The free functions turn a link margin and
 * fade margin into the path gain they allow, or a path gain into the margin it leaves, and convert
 * between path gain and range under the free-space, plane-earth or path-loss-exponent model. On
 * each Recompute, ELORadioLink takes transmit power, antenna gains and effective sensitivity from
 * the transmitter and receiver, and the wavelength from the design frequency. It then writes
 * either the range or the link margin as a calculated value, depending on the calc mode, and fills
 * the schematic labels. FillResult builds the budget table and notes from the terms and path gain
 * that Recompute left behind.
 */
#include "link/radio_link.h"

#include "drawing/schematic_frame.h"
#include "drawing/view.h"
#include "framework/eng_numbers.h"
#include "framework/recalc_manager.h"
#include "framework/shared_constants.h"
#include "link/link_design_context.h"
#include "link/link_model_support.h"
#include "link/receiver.h"
#include "link/transmitter.h"
#include "link/wizard_data.h"
#include "platform/archive.h"
#include "platform/numbers.h"
#include "pll/design_spec.h"

#include <cmath>
#include <numbers>

namespace {

// True only for a finite value above zero. NaN fails the comparison and isfinite rejects positive
// infinity, so unusable geometry or an overflowed result is refused.
bool Positive(double x) {
    return x > 0.0 && std::isfinite(x);
}

// Each model checks only what its formula uses. Plane earth needs both antenna heights but no
// wavelength, free space needs only the wavelength, and the exponent model needs the wavelength
// and a positive exponent. Any other model id is unusable, which is how both conversions below
// turn down models outside 1 .. 3.
bool GeometryUsable(int model, const LinkGeometry& g) {
    switch (model) {
    case kFreeSpace:
        return Positive(g.wavelength);
    case kPlaneEarth:
        return Positive(g.txHeight) && Positive(g.rxHeight);
    case kPathLossExponent:
        return Positive(g.wavelength) && Positive(g.exponent);
    default:
        return false;
    }
}

} // namespace

// This solves the margin equation for the path gain. Worked example: P = 10 dBm, Gt = Gr = 0 dB, S
// = -100 dBm, LM = 10 dB and FM = 5 dB give 10 + 5 - 10 - 100 = -95 dB, so the path may lose 95
// dB.
double AllowedPathGain(const LinkBudgetTerms& t, double linkMargin, double fadeMargin) {
    return linkMargin + fadeMargin - (t.txPower + t.txAntennaGain + t.rxAntennaGain) + t.sensitivity;
}

// This is the exact inverse of AllowedPathGain: with the same terms and a path gain of -95 dB it
// gives 10 - 95 - 5 + 100 = 10 dB back.
double LinkMarginForPathGain(const LinkBudgetTerms& t, double pathGain, double fadeMargin) {
    return t.txPower + t.txAntennaGain + pathGain + t.rxAntennaGain - fadeMargin - t.sensitivity;
}

// The dB path gain becomes an amplitude ratio, the square root of the model's power ratio, and
// each formula is solved for d at that ratio. Free space at 300 MHz (wavelength 1 m) and -60 dB: a
// = 0.001, so d = 1 / (4 pi 0.001) = 79.6 m. Plane earth with both antennas at 10 m and -80 dB: a
// = 0.0001, so d = sqrt(100 / 0.0001) = 1000 m. The exponent form takes the n-th root of lambda^2
// / (16 pi^2 a^2); with n = 2 it matches free space.
bool RangeForPathGain(int model, double pathGain, const LinkGeometry& g, double& range) {
    if (!GeometryUsable(model, g) || !std::isfinite(pathGain)) return false;
    const double a = std::pow(10.0, pathGain / 20.0); // amplitude ratio
    double d = 0.0;
    switch (model) {
    case kFreeSpace:
        d = g.wavelength / (4.0 * qw::kPi * a);
        break;
    case kPlaneEarth:
        d = std::sqrt(g.txHeight * g.rxHeight / a);
        break;
    default:
        d = std::pow(g.wavelength * g.wavelength / (16.0 * qw::kPi * qw::kPi * a * a), 1.0 / g.exponent);
        break;
    }
    // A very large gain makes a infinite and d zero, and a very negative gain makes a zero and d
    // infinite. Both are refused here, so the caller's range keeps its old value.
    if (!Positive(d)) return false;
    range = d;
    return true;
}

// These are the forward forms of the three models in dB; the exponent model splits off the
// wavelength term from -10 n log10(d). Checking the example above, a 1 m wavelength and 79.6 m
// give 20 log10(1 / 1000) = -60 dB.
bool PathGainForRange(int model, double range, const LinkGeometry& g, double& pathGain) {
    if (!GeometryUsable(model, g) || !Positive(range)) return false;
    switch (model) {
    case kFreeSpace:
        pathGain = 20.0 * std::log10(g.wavelength / (4.0 * qw::kPi * range));
        break;
    case kPlaneEarth:
        pathGain = 20.0 * std::log10(g.txHeight * g.rxHeight / (range * range));
        break;
    default:
        pathGain = 20.0 * std::log10(g.wavelength / (4.0 * qw::kPi)) - 10.0 * g.exponent * std::log10(range);
        break;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The link-budget model object.

namespace {

// Display format that Recompute and UpdateParameterStates give the fade and link margins.
constexpr std::uint32_t kOneDecimal = ELDouble::FormatFixed | 1u;

std::string Db(double x, const char* unit) {
    std::string out;
    FormatEngineering(out, unit, EngDecimals, x, 1);
    return out;
}

} // namespace

// Each parameter is declared with its Id, so view edits come back through UpdateFromView with that
// id. The three results are members, so they are added as children the object does not own.
ELORadioLink::ELORadioLink(YAWorkbookDocObject* document, LinkDesignContext& context)
    : ELObject("RADIO_LINK", document), schematicName(this, "LinkSchematic", kSchematicResult, 0xFFFFFFFFu),
      linkCalc(this, "LinkCalc", kLinkCalcResult), linkComments(this, "LinkComments", kCommentsResult),
      context(context) {
    DeclareParameter(heading, "Radio Link", kHeading);
    DeclareParameter(calcMode, "Calc. Mode", kCalcMode);
    DeclareParameter(propModel, "Prop. Model", kPropModel);
    DeclareParameter(txHeight, "Tx height", kTxHeight);
    DeclareParameter(rxHeight, "Rx height", kRxHeight);
    DeclareParameter(exponent, "Exponent", kExponent);
    DeclareParameter(range, "Range", kRange);
    DeclareParameter(fadeMargin, "Fade Margin", kFadeMargin);
    DeclareParameter(linkMargin, "Link Margin", kLinkMargin);
    // Until the budget has been worked out the diagram has no values.
    schematicName.text = "Link02";
    schematicName.autoFill = 1;
    AddChildNotOwned(&schematicName);
    AddChildNotOwned(&linkCalc);
    AddChildNotOwned(&linkComments);

    // The context keeps callbacks that capture this; the destructor unregisters them, so the
    // context never calls into a destroyed object.
    LinkDesignContext::ModelLinks links;
    links.node = this;
    links.connectSources = [this] { ConnectSources(); };
    links.serialize = [this](qw::Archive& ar) { Serialize(ar); };
    context.Register(this, std::move(links));
}

ELORadioLink::~ELORadioLink() {
    context.Unregister(this);
}

void ELORadioLink::ConnectSources() {
    linkmodel::FollowModels(
        *this, context,
        {DesignContext::Model::WizData, DesignContext::Model::Transmitter, DesignContext::Model::Receiver});
}

void ELORadioLink::SetSchematicPlot(PlotSchematic* plot) {
    schematic.Bind(plot);
}

// Order matters here. The disabled check comes first so a design without a receiver shows nothing,
// labels are attached before they get new text, and the budget terms are gathered before either
// calculation uses them.
void ELORadioLink::Recompute(YARecalcManager* run, int) {
    const DesignSpecification& spec = context.Spec();
    // The receiver's presence is checked again only when a reload is requested; otherwise the
    // kDisabled bit left in linkFlags by an earlier pass decides.
    if (linkmodel::ReloadRequested(spec)) {
        if (linkmodel::DisableWithoutReceiver(*this, heading, linkFlags, kDisabled, spec)) return;
    }
    if (IsDisabled()) return;
    AttachSchematicLabels();
    fadeMargin.format = kOneDecimal;
    linkMargin.format = kOneDecimal;

    ELOTransmitter* tx = context.Transmitter();
    ELOReceiver* rx = context.Receiver();
    const bool extLna = spec.HasDesignFlag(DesignSpecification::ExternalLna);
    // A missing transmitter or receiver contributes 0 for its terms rather than stopping the
    // calculation.
    terms.txPower = tx ? tx->GetOutputPower() : 0.0;
    terms.txAntennaGain = tx ? tx->antennaGain.value : 0.0;
    terms.rxAntennaGain = rx ? rx->antennaGain.value : 0.0;
    // The external LNA's benefit lowers the effective sensitivity and the filter loss raises it.
    // For example, -105 dBm with a 3 dB benefit and 2 dB filter loss gives -106 dBm; without the
    // LNA it gives -103 dBm.
    terms.sensitivity =
        rx ? rx->sensitivity.value - (extLna ? rx->sensBenefit.value : 0.0) + rx->filterLoss.value : 0.0;

    const double f = linkmodel::NumberOr(context, DesignContext::Model::Frequency, "Frequency", 0.0);
    LinkGeometry g;
    // The wavelength is 3e8 m/s over the frequency, so 300 MHz gives 1 m. A missing or
    // non-positive frequency leaves 0, which free space and the exponent model refuse; plane earth
    // needs no wavelength and still works.
    g.wavelength = f > 0.0 ? 3e8 / f : 0.0;
    g.txHeight = txHeight.value;
    g.rxHeight = rxHeight.value;
    g.exponent = exponent.value;
    const int model = propModel.GetSelectedId();

    const int mode = calcMode.GetSelectedId();
    if (mode == kRangeForMargin) {
        range.SetEditable(false);
        linkMargin.SetEditable(true);
        pathGain = AllowedPathGain(terms, linkMargin.value, fadeMargin.value);
        // For a model id outside 1 .. 3 no conversion is tried and the range becomes 1. When the
        // conversion fails, the current range is written back and the logged line is the only
        // sign.
        double d = 1.0;
        if (model >= kFreeSpace && model <= kPathLossExponent && !RangeForPathGain(model, pathGain, g, d)) {
            linkmodel::LogLine(run, "Radio link: no range can be found for this propagation model and its "
                                    "antenna heights or exponent");
            d = range.value;
        }
        range.ReplaceUserValue(d, "Calculated for the link margin (Calc. Mode \"" + calcMode.text + "\")");
    } else if (mode == kMarginForRange) {
        range.SetEditable(true);
        linkMargin.SetEditable(false);
        // When the range cannot be converted, or the model id is outside 1 .. 3, pathGain keeps
        // the value of the last successful calculation and the margin is worked out from it.
        if (model >= kFreeSpace && model <= kPathLossExponent &&
            !PathGainForRange(model, range.value, g, pathGain))
            linkmodel::LogLine(run, "Radio link: the path loss cannot be found for this range, propagation "
                                    "model and antenna heights or exponent");
        linkMargin.ReplaceUserValue(LinkMarginForPathGain(terms, pathGain, fadeMargin.value),
                                    "Calculated for the range (Calc. Mode \"" + calcMode.text + "\")");
    }
    // In both modes, range and link margin lose Linkable and have their state refreshed after the
    // editability changes above.
    for (ELDouble* p : {&range, &linkMargin}) {
        p->flags &= ~ELDouble::Linkable;
        p->RefreshState();
    }
    fadeMargin.SetValue(fadeMargin.value, 1);
    linkMargin.SetValue(linkMargin.value, 1);

    // The number passed to GetParameterText picks each text. For the receiver, 1 is antenna gain,
    // 2 the mode, 3 sensitivity, 4 filter loss, and 5 and 6 the external LNA gain and noise
    // figure. A missing object leaves its labels empty.
    ELOWizData* wiz = context.WizData();
    labels[kDataRateLabel].SetText(wiz ? wiz->GetDataRateText() : std::string());
    labels[kTxAntennaGainLabel].SetText(tx ? tx->GetParameterText(1) : std::string());
    labels[kTxFilterLabel].SetText(tx ? tx->GetParameterText(2) : std::string());
    labels[kRxAntennaGainLabel].SetText(rx ? rx->GetParameterText(1) : std::string());
    labels[kRxFilterLabel].SetText(rx ? rx->GetParameterText(4) : std::string());
    labels[kRxModeLabel].SetText(rx ? rx->GetParameterText(2) : std::string());
    labels[kSensitivityLabel].SetText(rx ? rx->GetParameterText(3) : std::string());
    // Without an external PA or LNA, the component labels read unused and their figures a dash
    // instead of parameter text.
    if (spec.HasDesignFlag(DesignSpecification::ExternalPa)) {
        labels[kExtPaLabel].SetText("");
        labels[kExtPaGainLabel].SetText(tx ? tx->GetParameterText(3) : std::string());
    } else {
        labels[kExtPaLabel].SetText("unused");
        labels[kExtPaGainLabel].SetText("-");
    }
    if (extLna) {
        labels[kExtLnaLabel].SetText("");
        labels[kExtLnaGainLabel].SetText(rx ? rx->GetParameterText(5) : std::string());
        labels[kExtLnaNfLabel].SetText(rx ? rx->GetParameterText(6) : std::string());
    } else {
        labels[kExtLnaLabel].SetText("unused");
        labels[kExtLnaGainLabel].SetText("-");
        labels[kExtLnaNfLabel].SetText("-");
    }
}

// Runs only while the frame reports an unlabelled cell, and MarkLabelled at the end stops it
// repeating, so each newly loaded drawing is labelled once. Each key is shown with a display mode,
// and if the cell returns a view, the label source is attached to it. The external PA and LNA
// parts get different modes depending on whether the design has them.
void ELORadioLink::AttachSchematicLabels() {
    YASubSchematic* const unlabelled = schematic.UnlabelledCell();
    if (!unlabelled) return;
    YASubSchematic& cell = *unlabelled;
    const DesignSpecification& spec = context.Spec();
    const bool extPa = spec.HasDesignFlag(DesignSpecification::ExternalPa);
    const bool extLna = spec.HasDesignFlag(DesignSpecification::ExternalLna);
    auto attach = [&cell](const char* key, int mode, YAStringSource& text) {
        if (ELStringView* view = cell.ShowComponent(key, mode)) text.AttachView(view);
    };
    attach("Tx Data", 1, labels[kDataRateLabel]);
    attach("TxFilter", 1, labels[kTxFilterLabel]);
    attach("RxFilter", 1, labels[kRxFilterLabel]);
    attach("TxAntGain", 1, labels[kTxAntennaGainLabel]);
    attach("RxAntGain", 1, labels[kRxAntennaGainLabel]);
    attach("Receiver Mode", 1, labels[kRxModeLabel]);
    attach("Receiver Sensitivity", 1, labels[kSensitivityLabel]);
    attach("TxAntHeight", 1, txHeight);
    attach("RxAntHeight", 1, rxHeight);
    attach("Distance", 1, range);
    attach("Ext PA", extPa ? 11 : 9, labels[kExtPaLabel]);
    attach("ExtPA_gain", extPa ? 1 : 0, labels[kExtPaGainLabel]);
    attach("Ext LNA", extLna ? 11 : 9, labels[kExtLnaLabel]);
    attach("ExtLNA_gain", extLna ? 1 : 0, labels[kExtLnaGainLabel]);
    attach("ExtLNA_NF", extLna ? 1 : 0, labels[kExtLnaNfLabel]);
    // This runs after the heights were attached with mode 1, so it overrides their display to
    // match the propagation model.
    ShowHeightLabels();
    schematic.MarkLabelled();
}

// Without a bound plot and cell, or with a model id outside 1 .. 3, the drawing is left as it is.
// The height components get mode 1 only for plane earth, the one model whose formula uses heights,
// and mode 0 otherwise.
void ELORadioLink::ShowHeightLabels() {
    if (!schematic.plot || !schematic.plot->cell) return;
    const int model = propModel.GetSelectedId();
    if (model < kFreeSpace || model > kPathLossExponent) return;
    const int mode = model == kPlaneEarth ? 1 : 0;
    schematic.plot->Cell().ShowComponent("TxAntHeight", mode);
    schematic.plot->Cell().ShowComponent("RxAntHeight", mode);
    if (schematic.plot->view) schematic.plot->view->Repaint();
}

void ELORadioLink::UpdateParameterStates() {
    fadeMargin.format = kOneDecimal;
    linkMargin.format = kOneDecimal;
    // The heading row is shown only while the object is enabled, and rows are laid out again only
    // when ShowRow reports a change.
    if (linkmodel::ShowRow(heading, !IsDisabled())) linkmodel::RelayoutRows(*this);
}

void ELORadioLink::OnListViewAttached(EdListModel* view) {
    if (view) UpdateParameterStates();
}

// A propagation-model change updates the height labels before the change is announced. The
// heading, non-positive ids and ids above kCalcMode up to kTemplateIds are ignored with 0. Every
// other id, including the calc mode and ids past kTemplateIds, notifies a change and returns 1.
int ELORadioLink::UpdateFromView(int id) {
    if (id == kPropModel) {
        ShowHeightLabels();
    } else if (id == kHeading || id <= 0 || (id > kCalcMode && id <= linkmodel::kTemplateIds)) {
        return 0;
    }
    NotifyChanged(1);
    return 1;
}

int ELORadioLink::FillResult(YAResult* result, int) {
    switch (result->kind) {
    case kSchematicResult:
        // Link01 replaces the Link02 placeholder set in the constructor even while the object is
        // disabled; only the frame refresh below depends on being enabled.
        schematicName.text = "Link01";
        // The frame shows the worked-out diagram at once and gets its labels,
        // rather than waiting for the next recalculation.
        if (!IsDisabled() && schematic.plot && schematic.plot->cellName != schematicName.text &&
            schematic.plot->BoundResult()) {
            schematic.plot->UpdateFromResult();
            AttachSchematicLabels();
        }
        return 1;
    case kLinkCalcResult:
        // A disabled object has no budget to show: no stale figures.
        if (IsDisabled()) return 0;
        FillLinkCalc();
        return 1;
    case kCommentsResult:
        if (IsDisabled()) return 0;
        FillLinkComments();
        return 1;
    default:
        return 0;
    }
}

// Sizing to 0 rows and then to 12 drops all old lines. Rows shift with the mode: a known mode puts
// its heading on row 0, and the path-loss row, present only for margin-for-range, pushes later
// rows down through k++. Range-for-margin fills rows 0 .. 10 and margin-for-range rows 0 .. 9; any
// other mode fills rows 0 .. 6.
void ELORadioLink::FillLinkCalc() {
    YAFormattedTextResult& t = linkCalc;
    t.lines.dimension(0);
    t.lines.dimension(12);
    const int mode = calcMode.GetSelectedId();
    int r = 0;
    if (mode == kRangeForMargin) {
        t.SetLine(qw::CFormat("Calculate Range for %s Link Margin", linkMargin.text.c_str()), 0, 0);
        r = 1;
    } else if (mode == kMarginForRange) {
        t.SetLine(qw::CFormat("Calculate Link Margin for %s Range", range.text.c_str()), 0, 0);
        r = 1;
    }
    t.SetLine("Propagation Model\t" + propModel.text, 0, r);
    t.SetBoldLine("Link Budget", 0, r + 1);
    t.SetLine("Average Tx Power\t" + Db(terms.txPower, "dBm"), 0, r + 2);
    t.SetLine("Tx Antenna Gain\t" + labels[kTxAntennaGainLabel].text, 0, r + 3);
    int k = r + 4;
    if (mode == kMarginForRange) t.SetLine("Path Loss\t" + Db(pathGain, "dB"), 0, k++);
    t.SetLine("Rx Antenna Gain\t" + labels[kRxAntennaGainLabel].text, 0, k);
    t.SetLine("Rx Sensitivity\t" + Db(terms.sensitivity, "dBm"), 0, k + 1);
    t.SetLine("Fade margin\t" + fadeMargin.text, 0, k + 2);
    if (mode == kRangeForMargin) {
        t.SetLine("Link margin\t" + linkMargin.text, 0, k + 3);
        t.SetLine("Allowable Path Loss\t" + Db(pathGain, "dB"), 0, k + 4);
        t.SetBoldLine("Range\t" + range.text, 0, k + 5);
    } else if (mode == kMarginForRange) {
        t.SetBoldLine("Link margin\t" + linkMargin.text, 0, k + 3);
    }
}

// The external PA note takes row 1 and pushes the LNA note to row 2; without a PA note, the LNA
// note is on row 1. Each note is left out when its transmitter or receiver is missing.
void ELORadioLink::FillLinkComments() {
    YAFormattedTextResult& t = linkComments;
    t.lines.dimension(0);
    t.lines.dimension(8);
    t.SetBoldLine("Notes", 0, 0);
    const DesignSpecification& spec = context.Spec();
    int line = 1;
    if (spec.HasDesignFlag(DesignSpecification::ExternalPa) && context.Transmitter())
        t.SetLine("Tx power includes " + context.Transmitter()->GetParameterText(3) +
                      " boost from external PA",
                  0, line++);
    if (spec.HasDesignFlag(DesignSpecification::ExternalLna) && context.Receiver())
        t.SetLine("Sensitivity improved " + context.Receiver()->GetParameterText(7) + " from external LNA", 0,
                  line);
}

// Storing always writes kRecordVersion, and loading must read the fields in the same order. A
// record before version 2 has no calc mode, so it loads as margin-for-range; the fields from
// propModel on are common to every version.
void ELORadioLink::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(kRecordVersion);
        ar.WriteInt32(linkFlags);
        calcMode.Serialize(ar);
    } else {
        const int version = ar.ReadUInt16();
        linkFlags = ar.ReadInt32();
        if (version >= 2)
            calcMode.Serialize(ar);
        else
            calcMode.SelectId(kMarginForRange);
    }
    propModel.Serialize(ar);
    txHeight.Serialize(ar);
    rxHeight.Serialize(ar);
    exponent.Serialize(ar);
    range.Serialize(ar);
    fadeMargin.Serialize(ar);
    linkMargin.Serialize(ar);
}
