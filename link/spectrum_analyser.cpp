#include "link/spectrum_analyser.h"

#include "elements/load_repairs.h"
#include "framework/eng_numbers.h"
#include "framework/message_texts.h"
#include "framework/recalc_services.h"
#include "framework/shared_constants.h"
#include "framework/workbook_doc.h"
#include "link/link_design_context.h"
#include "link/link_model_support.h"
#include "platform/archive.h"
#include "platform/messages.h"
#include "pll/design_spec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

const double ELOSpectrumAnalyser::kSpanTable[kSpanValues] = {
    1000, 3000, 10000, 20000, 50000, 100000, 200000, 500000, 1000000, 3000000, 10000000};

namespace {

constexpr const char* kNone = "none";

// The band edges, in Hz, where a type-1 preset uses the stricter level
// (the broadcast bands), bounds included.
constexpr double kBroadcastBands[][2] = {{47e6, 74e6}, {87.5e6, 118e6}, {174e6, 230e6}, {470e6, 862e6}};

// Why a value the user had set was replaced by the preset test `name`.
std::string SetByPreset(const std::string& name) {
    return "Set by the preset test \"" + name + "\"";
}

} // namespace

ELOSpectrumAnalyser::ELOSpectrumAnalyser(YAWorkbookDocObject* document, LinkDesignContext& context)
    : ELOSpectrumAnalyser(document, context, Services{}) {}

ELOSpectrumAnalyser::ELOSpectrumAnalyser(YAWorkbookDocObject* document, LinkDesignContext& context,
                                         Services services)
    : ELObject("SPEC_ANALYSER", document), worker(engine, services.worker), context(context),
      services_(std::move(services)) {
    // The first analyser of the run fills the shared bandwidth table.
    FillRBWTable();
    Init(services_);
}

void ELOSpectrumAnalyser::Init(Services) {
    DeclareParameter(analyserOn, "Spect. Analyzer", kAnalyserOn);
    DeclareParameter(presetTest, "Preset Test", kPresetTest);
    DeclareParameter(configuration, "Configuration", kConfiguration);
    DeclareParameter(distance, "Distance", kDistance);
    DeclareParameter(signalMode, "Signal Mode", kSignalMode);
    DeclareParameter(pulling, "Pulling", kPulling);
    DeclareParameter(deltaF, "delta F", kDeltaF);
    DeclareParameter(deadTime, "dead time", kDeadTime);
    DeclareParameter(window, "Window", kWindow);
    DeclareParameter(rbwChoice, "RBW", kRbw);
    DeclareParameter(span, "Span", kSpan);
    DeclareParameter(detector, "Detector", kDetector);
    DeclareParameter(numTraces, "Num Traces", kNumTraces);
    DeclareParameter(videoFilter, "Video Filter", kVideoFilter);
    DeclareParameter(measurement, "Measurement", kMeasurement);
    DeclareParameter(relLevel, "Rel. Level", kRelLevel);
    DeclareParameter(signalLevel, "Signal Level", kSignalLevel);
    DeclareParameter(containing, "containing", kContaining);
    DeclareParameter(channelSpacing, "Channel Spc", kChannelSpacing);
    DeclareParameter(channelWidth, "Channel Width", kChannelWidth);
    DeclareParameter(upperChannel, "Upper Channel", kUpperChannel);
    DeclareParameter(lowerChannel, "Lower Channel", kLowerChannel);
    DeclareParameter(displayMask, "Display Mask", kDisplayMask);
    // The first-version record's resolution bandwidth: no name, no row.
    rbwVersion1.owner = static_cast<YADataSource*>(this);

    if (auto* doc = dynamic_cast<CYAWorkbookDoc*>(ELObject::document))
        registrationIndex = doc->RegisterObject(this);

    auto library = [this](const char* name) {
        return services_.libraryFolder.empty()
                   ? std::string(name)
                   : (std::filesystem::path(services_.libraryFolder) / name).string();
    };
    measurementLibrary.Open(library("SpecAnMeas.ldr"));
    maskLibrary.Open(library("SpecAnMask.ldr"));
    preset.BindTemplate(nullptr);
    mask.BindTemplate(nullptr);

    // Placeholders in the order views find them; the text and the set-up
    // diagram name are real results from the start.
    struct Declared {
        const char* name;
        int kind;
    };
    const Declared placeholders[] = {
        {"Spectrum", kSpectrum},   {"WindowRes", kWindowRes}, {"Data", kData},
        {"DataEye", kDataEye},     {"TxDataEye", kTxDataEye}, {"BurstAmp", kBurstAmp},
        {"BurstRamp", kBurstRamp}, {"BurstFreq", kBurstFreq}, {"PLLResponse", kPLLResponse},
        {"PLLNoise", kPLLNoise}};
    for (const Declared& d : placeholders) AddChild(new YAResult(this, d.name, d.kind, 0));
    textResults = new YAFormattedTextResult(this, "TextResults", kTextResults);
    AddChild(textResults);
    configDiagResult = new YAStringResult(this, "ConfigDiag", kConfigDiag, 0xFFFFFFFFu);
    configDiagResult->autoFill = 1;
    AddChild(configDiagResult);

    span.SetDiscreteArray(kSpanValues, kSpanTable);
    SetNumTracesTable();
    resolutionBandwidth = 1000.0;

    worker.SetPoster([this] { return PostProgress(); });

    DesignContext::ModelLinks links(this, [this] { ConnectSources(); });
    links.serialize = [this](qw::Archive& ar) { Serialize(ar); };
    context.Register(this, std::move(links));
}

ELOSpectrumAnalyser::~ELOSpectrumAnalyser() {
    // The worker leaves after the frame in hand and is joined before the
    // engine and the signal it reads go; a worker never started costs nothing.
    worker.Stop();
    if (auto* doc = dynamic_cast<CYAWorkbookDoc*>(ELObject::document)) doc->UnregisterObject(this);
    context.Unregister(this);
}

void ELOSpectrumAnalyser::SetNumTracesTable() {
    double traces[16];
    for (int i = 0; i < 16; ++i) traces[i] = static_cast<double>(1 << i);
    numTraces.SetDiscreteArray(16, traces);
}

void ELOSpectrumAnalyser::ConnectSources() {
    YADataLink::Connect(this, &context, 0xFFFFFFFFu, 1);
    linkmodel::FollowModels(*this, context,
                            {DesignContext::Model::FreqDomain, DesignContext::Model::WizData,
                             DesignContext::Model::Transmitter, DesignContext::Model::Frequency});
}

bool ELOSpectrumAnalyser::PostProgress() {
    const qw::PostedMessage message(qw::WM_APP_ANALYSER, registrationIndex, kProgressEvent);
    if (services_.poster) return services_.poster->PostMessage(message);
    if (registrationIndex < 0 || !ELObject::document) return false;
    return ELObject::document->PostToView(message.message, message.wParam, message.lParam) != 0;
}

void ELOSpectrumAnalyser::Say(const std::string& text) {
    queuedMessages.push_back(text);
}

void ELOSpectrumAnalyser::ShowQueuedMessages(YARecalcManager* run) {
    std::vector<std::string> texts;
    texts.swap(queuedMessages);
    for (const std::string& text : texts) {
        messageLog.push_back(text);
        if (run && run->logView) {
            linkmodel::LogLine(run, text);
        } else if (!run && ELObject::document) {
            if (qw::RecalcUi* ui = ELObject::document->GetRecalcUi()) ui->ShowMessage(text);
        }
    }
}

// ---------------------------------------------------------------------------
// Parameter states

void ELOSpectrumAnalyser::UpdateParameterStates() {
    SetRBWChoices();
    span.SetDiscreteArray(kSpanValues, kSpanTable);
    SetNumTracesTable();

    if (!preset.objectTemplate) preset.BindTemplate(nullptr);
    if (!mask.objectTemplate) mask.BindTemplate(nullptr);
    presetTest.flags |= ELModel::ListMode | ELModel::WithNone;
    std::vector<std::string> names;
    for (int i = 0; i < measurementLibrary.count; ++i) names.push_back(measurementLibrary.names[i]);
    const ELModel::UserState chosenPreset = presetTest.SaveUser();
    const std::string shown = presetTest.text;
    presetTest.SetOptions(&names, 1);
    if (!shown.empty()) presetTest.SelectText(shown, 1);
    presetTest.RestoreUser(chosenPreset);
    presetTest.SetEditable(true);

    // Channel Spc and Channel Width are automatic unless a preset test
    // sets them (choosing "none" makes them automatic again).
    for (ELDouble* automatic : {&deltaF, &channelSpacing, &channelWidth}) {
        if (PresetInForce() && automatic != &deltaF) continue;
        automatic->flags |= ELDouble::Linkable;
        automatic->RefreshState();
    }
    for (ELDouble* offset : {&upperChannel, &lowerChannel}) {
        offset->incrementMethod = ELDouble::StepAdd;
        offset->addStep = 60000.0f;
    }
    RefreshMaskChoices();
    LockPresetFields();
}

int ELOSpectrumAnalyser::UpdateFromView(int id) {
    std::uint32_t aspect = 0;
    switch (id) {
    case kWindow:
    case kSpan:
    case kDetector:
    case kNumTraces:
    case kVideoFilter:
    case kDistance:
    case kAnalyserOn:
    case kPulling:
    case 20:
    case kDeltaF:
    case kDeadTime:
    case kSignalMode:
        aspect = kAspectSettings;
        break;
    case kRbw:
        SelectRBWById();
        aspect = kAspectSettings;
        break;
    case kConfiguration:
        ApplyConfiguration();
        aspect = kAspectSettings;
        break;
    case kMeasurement:
    case kRelLevel:
    case kSignalLevel:
    case kContaining:
    case kChannelSpacing:
    case kChannelWidth:
    case kUpperChannel:
    case kLowerChannel:
        aspect = kAspectMeasurement;
        break;
    case kPresetTest:
        ApplyPreset();
        aspect = kAspectSettings;
        break;
    case kDisplayMask:
        LoadMask();
        aspect = kAspectMask;
        break;
    default:
        if (id > linkmodel::kTemplateIds) {
            aspect = kAspectAll;
            break;
        }
        return 0;
    }
    // Outside a recalculation and with no lock held: a queued text can be shown now.
    ShowQueuedMessages(nullptr);
    NotifyChanged(aspect);
    return 1;
}

int ELOSpectrumAnalyser::ReportStandingWarnings() {
    if (standingWarnings & kWarnChannelWidth) linkmodel::ReportWarning(*this, msg::kChannelWidthOverSpacing);
    return standingWarnings != 0;
}

// ---------------------------------------------------------------------------
// Resolution bandwidth and span

void ELOSpectrumAnalyser::SetRBWChoices() {
    const Vector<RBW>& table = RBWTable();
    std::vector<CStringWithID> rows(static_cast<std::size_t>(table.Size()));
    for (int i = 0; i < table.Size(); ++i) {
        rows[static_cast<std::size_t>(i)].id = table[i].code;
        rows[static_cast<std::size_t>(i)].text = table[i].label;
    }
    const ELModel::UserState chosen = rbwChoice.SaveUser();
    rbwChoice.SetIdTable(rows.data(), table.Size(), 5);
    SelectNearestRBW(true, resolutionBandwidth);
    // The user's entry stays (of two entries of one bandwidth, the nearest
    // is the first).
    if (rbwChoice.RestoreUser(chosen)) SelectRBWById();
}

bool ELOSpectrumAnalyser::SelectNearestRBW(bool allowCispr, double target) {
    double best = 1e9;
    const RBW* found = nullptr;
    for (const RBW& row : RBWTable()) {
        const double distance = std::fabs(target - row.hz);
        if (distance < best && (!row.cispr || allowCispr)) {
            best = distance;
            found = &row;
        }
    }
    // Nothing within reach: the stored bandwidth stays as it is.
    if (!found) return false;
    rbwChoice.SelectId(found->code);
    resolutionBandwidth = found->hz;
    return true;
}

void ELOSpectrumAnalyser::SelectRBWById() {
    const int id = rbwChoice.GetSelectedId();
    for (const RBW& row : RBWTable()) {
        if (row.code == id) {
            resolutionBandwidth = row.hz;
            return;
        }
    }
}

double ELOSpectrumAnalyser::RBWAtOrAbove(double x) {
    for (const RBW& row : RBWTable())
        if (x <= row.hz && row.cispr == 0) return row.hz;
    return 0.0;
}

double ELOSpectrumAnalyser::SpanAtOrAbove(double x) {
    for (double s : kSpanTable)
        if (x <= s) return s;
    return 0.0;
}

void ELOSpectrumAnalyser::AutoSpan(double factor, double minimum) {
    const double target = context.SignalBandwidth() * factor + minimum;
    const double s = SpanAtOrAbove(target);
    span.SetUserValue(s > 0.0 ? s : kSpanTable[kSpanValues - 1]);
}

// ---------------------------------------------------------------------------
// Configuration, masks and presets

double ELOSpectrumAnalyser::FieldStrengthToDbm(double v, double d) {
    // Field strength E at distance d from a radiated power P: E = sqrt(30 P) / d.
    // No field at all is "nothing", 1e-30 mW (-300 dBm), not minus infinity.
    const double milliwatts = d * v * v * d / 30.0 * 1000.0;
    return 10.0 * std::log10(std::max(milliwatts, kNoPowerMilliwatts));
}

double ELOSpectrumAnalyser::DbmToFieldStrength(double dBm, double d) {
    if (!(d > 0.0)) d = 1.0;
    return std::sqrt(std::pow(10.0, dBm * 0.1 - 3.0) * 30.0) / d;
}

void ELOSpectrumAnalyser::ApplyConfiguration() {
    const int config = configuration.GetSelectedId();
    const double d = distance.value;
    const double v = signalLevel.value;
    // A converted level stays a number inside the parameter's own limits, so
    // that what the row shows is what the design file can hold.
    auto store = [this](double x) {
        const double low = signalLevel.Has(ELDouble::MinInclusive) ? signalLevel.minimum : -1e300;
        const double high = signalLevel.Has(ELDouble::MaxInclusive) ? signalLevel.maximum : 1e300;
        if (std::isnan(x)) x = low;
        signalLevel.SetValue(std::clamp(x, low, high), 1);
    };
    if (config == 1 && signalLevel.units == "V/m") {
        signalLevel.flags &= ~static_cast<std::uint32_t>(0x30);
        signalLevel.SetUnits("dBm", 0);
        store(FieldStrengthToDbm(v, d));
    } else if (config == 2 && signalLevel.units == "dBm") {
        signalLevel.flags |= 0x30;
        signalLevel.SetUnits("V/m", 0);
        store(DbmToFieldStrength(v, d));
    } else {
        return;
    }
    RefreshMaskChoices();
}

bool ELOSpectrumAnalyser::PresetInForce() {
    return !presetTest.text.empty() && presetTest.text != kNone;
}

void ELOSpectrumAnalyser::RefreshMaskChoices() {
    displayMask.flags |= ELModel::ListMode | ELModel::WithNone;
    const int config = configuration.GetSelectedId();
    const int bits = config == 1 ? 4 : config == 2 ? 8 : 0;
    std::vector<std::string> names;
    maskLibrary.ListMasks(bits, names);
    // The mask in use stays while the configuration lists it; one that the
    // configuration does not list gives way to "none".
    const ELModel::UserState chosen = displayMask.SaveUser();
    const std::string shown = displayMask.text;
    displayMask.SetOptions(&names, 1);
    if (shown.empty() || shown == kNone || !displayMask.SelectText(shown, 1))
        displayMask.SelectText(kNone, 1);
    if (!displayMask.RestoreUser(chosen))
        displayMask.NoteReplaced(chosen, "The configuration \"" + configuration.text + "\" has no such mask");
    // A preset test in force keeps the mask it set locked.
    displayMask.SetEditable(!names.empty() && !PresetInForce());
    maskNone = displayMask.text == kNone ? 1 : 0;
}

bool ELOSpectrumAnalyser::LoadMask() {
    maskNone = displayMask.text == kNone || displayMask.text.empty() ? 1 : 0;
    if (maskNone) return true;
    if (maskLibrary.fileName.empty() || !maskLibrary.LoadModel(&mask, displayMask.text)) {
        // The name must not stay selected as if the mask applied.
        Say("Mask Syntax Error");
        displayMask.SelectText(kNone, 1);
        maskNone = 1;
        return false;
    }
    return true;
}

bool ELOSpectrumAnalyser::PresetAccepts(ELVariable& p, double v) {
    if (!std::isfinite(v)) return false;
    if (auto* number = dynamic_cast<ELDouble*>(&p)) return number->WithinLimits(v);
    const int id = static_cast<int>(v);
    if (&p == &configuration || &p == &detector) return id == 1 || id == 2;
    if (&p == &measurement) return id >= 0 && id <= 6;
    // A bandwidth selects the nearest entry of the table.
    if (&p == &rbwChoice) return v > 0.0 && v < 1e9;
    return true;
}

bool ELOSpectrumAnalyser::PresetValue(const char* field, ELVariable& p, double& v, bool say) {
    if (!preset.GetDouble(field, v)) return false;
    if (PresetAccepts(p, v)) return true;
    if (say) {
        std::string label = p.name, given, kept;
        if (auto* number = dynamic_cast<ELDouble*>(&p)) {
            label = number->LabelOrValue();
            given = WithoutPad(number->FormatNumber(v));
            kept = WithoutPad(number->FormatNumber(number->value));
        } else {
            char text[32];
            std::snprintf(text, sizeof text, "%g", v);
            given = text;
            if (auto* choice = dynamic_cast<ELModel*>(&p)) kept = WithoutPad(choice->text);
        }
        Say("The preset test \"" + presetTest.text + "\" sets " + label + " to " + given +
            ", which is out of range: " + label + " keeps " + kept);
    }
    return false;
}

std::vector<ELVariable*> ELOSpectrumAnalyser::PresetFixedFields() {
    std::vector<ELVariable*> fixed;
    if (!PresetInForce()) return fixed;
    const struct {
        const char* field;
        ELVariable* parameter;
    } fields[] = {{"Configuration", &configuration},
                  {"Distance", &distance},
                  {"RBW", &rbwChoice},
                  {"Span", &span},
                  {"Detector", &detector},
                  {"Measurement", &measurement},
                  {"RelativeLevel", &relLevel},
                  {"AbsoluteLevel", &signalLevel},
                  {"PercentBW", &containing},
                  {"ChannelSpacing", &channelSpacing}};
    double v = 0.0;
    for (const auto& f : fields)
        if (PresetValue(f.field, *f.parameter, v, false)) fixed.push_back(f.parameter);
    // Without a width of its own the preset gives the channel spacing's.
    if (!preset.GetDouble("ChannelWidth", v) || PresetAccepts(channelWidth, v))
        fixed.push_back(&channelWidth);
    fixed.push_back(&displayMask);
    return fixed;
}

void ELOSpectrumAnalyser::LockPresetFields() {
    for (ELVariable* p : PresetFixedFields()) p->SetEditable(false);
}

bool ELOSpectrumAnalyser::ApplyPreset(bool reading) {
    // What the preset sets takes the place of what the user had set there.
    const std::string why = SetByPreset(presetTest.text);
    double v = 0.0;
    // A value outside the field's limits is said and leaves the field as it is.
    auto given = [this, &v](const char* field, ELVariable& p) { return PresetValue(field, p, v, true); };
    auto number = [this, &why, &given, &v](ELDouble& p, const char* field) {
        if (!given(field, p)) return;
        p.flags &= ~ELDouble::Linkable;
        p.ReplaceUserValue(v, why);
    };
    auto choice = [&why, &given, &v](ELModel& p, const char* field) {
        if (!given(field, p)) return false;
        const ELModel::UserState chosen = p.SaveUser();
        p.SelectId(static_cast<int>(v));
        p.NoteReplaced(chosen, why);
        return true;
    };
    auto unlock = [this] {
        for (ELVariable* p : std::initializer_list<ELVariable*>{
                 &configuration, &distance, &rbwChoice, &span, &detector, &numTraces, &measurement, &relLevel,
                 &signalLevel, &containing, &channelSpacing, &channelWidth, &displayMask})
            p->SetEditable(true);
        // The mask is chosen only where the configuration lists masks.
        displayMask.SetEditable(displayMask.CountEntries() > 1);
    };
    // "none": every field the presets set is the user's again.
    auto release = [this, &unlock] {
        unlock();
        for (ELDouble* p : {&distance, &span, &numTraces, &relLevel, &signalLevel, &containing})
            p->flags &= ~ELDouble::Linkable;
        for (ELDouble* p : {&channelSpacing, &channelWidth}) {
            p->flags |= ELDouble::Linkable;
            p->RefreshState();
        }
        presetFlags = 0;
        presetType = 0;
        presetNickname.clear();
    };
    if (presetTest.text == kNone || presetTest.text.empty()) {
        release();
        return true;
    }
    if (measurementLibrary.fileName.empty() || !measurementLibrary.LoadModel(&preset, presetTest.text)) {
        // Back to "none" as a whole: the fields a preset locked (a design
        // saved with it) must not stay locked under "none".
        Say("The preset test \"" + presetTest.text + "\" could not be loaded");
        presetTest.SelectText(kNone, 1);
        release();
        return false;
    }
    // A field this preset leaves alone (or gives a value it refuses) is the
    // user's, whatever an earlier preset fixed; this one's are fixed below.
    unlock();
    std::string nickname;
    if (preset.GetString("Nickname", nickname) && !nickname.empty()) presetNickname = nickname;
    if (choice(configuration, "Configuration")) ApplyConfiguration();
    if (preset.GetDouble("SignalMode", v)) {
        const ELModel::UserState chosen = signalMode.SaveUser();
        signalMode.SelectId(static_cast<int>(v));
        signalMode.NoteReplaced(chosen, why);
    }
    number(distance, "Distance");
    if (given("RBW", rbwChoice)) {
        const ELModel::UserState chosen = rbwChoice.SaveUser();
        SelectNearestRBW(true, v);
        rbwChoice.NoteReplaced(chosen, why);
    }
    number(span, "Span");
    choice(detector, "Detector");
    if (given("NumTraces", numTraces)) {
        numTraces.flags &= ~ELDouble::Linkable;
        numTraces.ReplaceUserValue(numTraces.NearestDiscreteValue(v), why);
    }
    choice(measurement, "Measurement");
    number(relLevel, "RelativeLevel");
    number(signalLevel, "AbsoluteLevel");
    number(containing, "PercentBW");
    number(channelSpacing, "ChannelSpacing");
    if (preset.GetDouble("ChannelWidth", v)) {
        number(channelWidth, "ChannelWidth");
    } else {
        channelWidth.flags &= ~ELDouble::Linkable;
        channelWidth.ReplaceUserValue(channelSpacing.value, why);
    }
    std::string maskName;
    preset.GetString("Mask", maskName);
    const ELModel::UserState chosenMask = displayMask.SaveUser();
    if (maskName.empty() || !displayMask.SelectText(maskName, 1)) displayMask.SelectText(kNone, 1);
    displayMask.NoteReplaced(chosenMask, why);
    if (!maskName.empty() && displayMask.text != maskName)
        Say("The mask \"" + maskName + "\" of the preset is not in the mask library");
    LoadMask();
    presetFlags = preset.GetDouble("Flags", v) ? static_cast<int>(v) : 0;
    presetType = preset.GetDouble("Type", v) ? static_cast<int>(v) : 0;
    if (presetType != 0 && !reading) ApplyPresetType();
    LockPresetFields();
    return true;
}

std::vector<ELVariable*> ELOSpectrumAnalyser::PresetTypeValues() {
    switch (presetType) {
    case 1:
        return {&span, &signalLevel};
    case 2:
    case 7:
    case 10:
    case 11:
        return {&span};
    case 3:
        return {&span, &channelSpacing, &channelWidth};
    case 4:
    case 5:
    case 6:
    case 9:
        return {&rbwChoice, &span};
    case 13:
        return {&upperChannel, &lowerChannel};
    default:
        return {};
    }
}

void ELOSpectrumAnalyser::ApplyPresetType() {
    const double f = linkmodel::NumberOr(context, DesignContext::Model::Frequency, "Frequency", 0.0);
    const double w = context.Spec().channelWidth;
    const double B = context.SignalBandwidth();
    auto bandwidthSetup = [this](double g) {
        double R = RBWAtOrAbove(g * 0.01);
        if (R == 0.0) R = RBWTable()[RBWTable().Size() - 1].hz;
        SelectNearestRBW(false, R);
        AutoSpan(2.0, 4.0 * R);
    };
    auto fraction = [f] { return f > 900e6 ? f * 0.005 : f * 0.0025; };
    const std::string why = SetByPreset(presetTest.text);
    switch (presetType) {
    case 1: {
        AutoSpan(2.0, 0.0);
        bool broadcast = false;
        for (const auto& band : kBroadcastBands)
            if (f >= band[0] && f <= band[1]) broadcast = true;
        signalLevel.ReplaceUserValue(broadcast ? -54.0 : -36.0, why);
        break;
    }
    case 2:
    case 7:
        AutoSpan(2.0, 0.0);
        break;
    case 3: {
        const double s = SpanAtOrAbove(3.0 * w);
        span.ReplaceUserValue(s > 0.0 ? s : kSpanTable[kSpanValues - 1], why);
        channelSpacing.ReplaceUserValue(w, why);
        channelWidth.ReplaceUserValue(w, why);
        break;
    }
    case 4:
        bandwidthSetup(fraction());
        break;
    case 5:
    case 6:
    case 9:
        bandwidthSetup(B);
        break;
    case 10:
    case 11: {
        const double s = SpanAtOrAbove(2.0 * fraction());
        span.ReplaceUserValue(s > 0.0 ? s : kSpanTable[kSpanValues - 1], why);
        break;
    }
    case 13:
        upperChannel.ReplaceUserValue(w + 60000.0, why);
        lowerChannel.ReplaceUserValue(w + 60000.0, why);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// The design-file record

void ELOSpectrumAnalyser::Serialize(qw::Archive& ar) {
    // The parameters in their stored order; version 1 ends after the mask.
    auto parameters = [&](int version) {
        for (ELModel* m : {&analyserOn, &presetTest, &configuration}) m->Serialize(ar);
        distance.Serialize(ar);
        window.Serialize(ar);
        rbwVersion1.Serialize(ar);
        span.Serialize(ar);
        detector.Serialize(ar);
        numTraces.Serialize(ar);
        videoFilter.Serialize(ar);
        measurement.Serialize(ar);
        relLevel.Serialize(ar);
        signalLevel.Serialize(ar);
        containing.Serialize(ar);
        channelSpacing.Serialize(ar);
        channelWidth.Serialize(ar);
        displayMask.Serialize(ar);
        if (version < 2) return;
        signalMode.Serialize(ar);
        deltaF.Serialize(ar);
        deadTime.Serialize(ar);
        pulling.Serialize(ar);
        upperChannel.Serialize(ar);
        lowerChannel.Serialize(ar);
    };
    if (ar.IsStoring()) {
        ar.WriteUInt16(kRecordVersion);
        ar.WriteDouble(resolutionBandwidth);
        rbwVersion1.SetRawValue(resolutionBandwidth);
        // The first version's RBW parameter also says which entry is chosen
        // (two entries may share a bandwidth) and whether the user chose it:
        // the choice itself has no record of its own.
        rbwVersion1.referenceValue = rbwChoice.GetSelectedId() + 1.0;
        if (rbwChoice.Has(ELModel::UserChoice))
            rbwVersion1.flags |= ELDouble::UserValue;
        else
            rbwVersion1.flags &= ~ELDouble::UserValue;
        parameters(kRecordVersion);
        // Saving stores the analyser as it is: nothing is re-applied here.
        return;
    }
    const int version = ar.ReadUInt16();
    if (version < 1 || version > kRecordVersion)
        ar.Malformed("spectrum analyser record version " + std::to_string(version));
    const double rbw = version >= 2 ? ar.ReadDouble() : 0.0;
    parameters(version);
    resolutionBandwidth = version >= 2 ? rbw : rbwVersion1.value;
    // The bandwidth sizes the record and the plan. One that is not a number
    // (or none at all) opens as the analyser's own default; the parameters'
    // records repair their values themselves.
    if (!std::isfinite(resolutionBandwidth) || resolutionBandwidth <= 0.0) {
        LoadRepairs::Note("The stored resolution bandwidth of the spectrum analyser was not usable; " +
                          RBWTable()[2].label + " is used");
        resolutionBandwidth = RBWTable()[2].hz;
    }

    // After loading only: the stored configuration and preset are applied
    // again, for their lists and locks and the values the preset's fields
    // lock. What was set by the user, or by the preset type as the user's
    // (the span), and what the preset leaves free (Num Traces, Signal Mode,
    // the channel offsets, set after it) stands as stored.
    struct Stored {
        ELVariable* parameter;
        double value;
        double reference;
        std::string text;
        std::uint32_t userBits;
    };
    SetRBWChoices();
    const double storedRbw = rbwVersion1.referenceValue - 1.0;
    if (storedRbw >= 0.0 && storedRbw < 1e6 && rbwChoice.SelectId(static_cast<int>(storedRbw)))
        SelectRBWById();
    if (rbwVersion1.Has(ELDouble::UserValue)) {
        rbwChoice.flags |= ELModel::UserChoice;
        rbwChoice.RefreshState();
    }
    std::vector<Stored> stored;
    for (ELModel* m : {&analyserOn, &presetTest, &configuration, &rbwChoice, &detector, &measurement,
                       &displayMask, &signalMode, &window, &videoFilter, &pulling})
        stored.push_back({m, 0.0, 0.0, m->text, m->flags & (ELModel::UserChoice | ELModel::Unlinked)});
    for (ELDouble* d : {&distance, &span, &numTraces, &relLevel, &signalLevel, &containing, &channelSpacing,
                        &channelWidth, &deltaF, &deadTime, &upperChannel, &lowerChannel})
        stored.push_back(
            {d, d->value, d->referenceValue, {}, d->flags & (ELDouble::UserValue | ELDouble::Unlinked)});
    ApplyConfiguration();
    ApplyPreset(true);
    const std::vector<ELVariable*> derived = PresetTypeValues();
    // Only a value the preset's own fields lock comes from the preset.
    auto fromPreset = [&derived](const Stored& s, bool editable) {
        return !editable && !s.userBits &&
               std::find(derived.begin(), derived.end(), s.parameter) == derived.end();
    };
    for (const Stored& s : stored) {
        if (auto* m = dynamic_cast<ELModel*>(s.parameter)) {
            if (fromPreset(s, m->Has(ELModel::Editable))) continue;
            if (!s.text.empty() && m->text != s.text) m->SelectText(s.text, 1);
            m->flags = (m->flags & ~(ELModel::UserChoice | ELModel::Unlinked)) | s.userBits;
            m->replacedNote.clear();
            m->RefreshState();
        } else if (auto* d = dynamic_cast<ELDouble*>(s.parameter)) {
            if (fromPreset(s, d->Has(ELDouble::Editable))) continue;
            d->SetValue(s.value, 1);
            d->referenceValue = s.reference;
            d->flags = (d->flags & ~(ELDouble::UserValue | ELDouble::Unlinked)) | s.userBits;
            d->replacedNote.clear();
            d->RefreshState();
        }
    }
    // The stored entry (the bandwidth the preset type chose from the design
    // among them) is the one in use, and the bandwidth is its own.
    const std::uint32_t chosen = rbwChoice.flags & (ELModel::UserChoice | ELModel::Unlinked);
    if (storedRbw >= 0.0 && storedRbw < 1e6) rbwChoice.SelectId(static_cast<int>(storedRbw));
    rbwChoice.flags |= chosen;
    SelectRBWById();
    LoadMask();
    LockPresetFields();
}
