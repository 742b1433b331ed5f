/*
 * Presenters for the new-design wizard's pages, all sharing one WizardRun that holds the design
 * specification, the chip catalogue and the refuse and confirm callbacks. Each page loads its
 * fields in InitPage and RefreshPage, either from the chosen template's defaults (UseDefaults) or
 * from the stored specification. It then takes typed values one at a time through UpdateFromView
 * and writes them back in ValidateAndStore, setting a message when it refuses. Later pages read
 * what earlier ones stored (channels, transmitter-only flag, data rate, chip record, VCO divider,
 * loop filter type), so the pages must be stored in order. Chips are filtered by matching each
 * chip's shortform against PLLContext requirements built from the stored channels.
 */
#include "design/wizard_pages.h"

#include "elements/chip_library.h"
#include "elements/library_object.h"
#include "elements/template_library.h"
#include "framework/eng_numbers.h"
#include "framework/message_texts.h"
#include "framework/numeric_helpers.h"
#include "platform/ui_services.h"
#include "pll/freq_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const char* const kModulationNames[] = {"ASK",   "OOK",    "GOOK", "FSK",   "GFSK",   "RCFSK", "3FSK",
                                        "3GFSK", "3RCFSK", "4FSK", "4GFSK", "4RCFSK", "DSSS1"};

int ModulationIndex(const std::string& name) {
    // Linear search over the 13 names; unknown or empty names give -1. Callers compare the index
    // against ranges: 0 is ASK, 3 to 5 are FSK, GFSK and RCFSK, 6 to 8 the three-level kinds, and
    // 9 to 11 the four-level kinds.
    for (int i = 0; i < 13; ++i)
        if (name == kModulationNames[i]) return i;
    return -1;
}

std::string Format(const char* pattern, const std::string& a, const std::string& b = {},
                   const std::string& c = {}) {
    // Patterns hold at most three "%s", all filled from program texts.
    std::string out;
    const std::string* args[] = {&a, &b, &c};
    int next = 0;
    // Each "%s" takes the next argument and any other character is copied as it is, so a fourth
    // "%s" stays literal; Format("%s to %s", "1", "2") gives "1 to 2".
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 's' && next < 3) {
            out += *args[next++];
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

const char* const kNoChips = "There are no chips in the library that meet your requirements";

// The chip's entry for the modulation named `name`; null when it has none.
const ModType* FindModulation(const SynthChipContext& chip, const std::string& name) {
    for (const ModType& entry : chip.modulations)
        if (entry.name == name) return &entry;
    return nullptr;
}

// The chip runs the modulation `name` at `rate` (bit/s); a modulation the
// chip data does not list has no range to hold.
bool RateFits(const SynthChipContext& chip, const std::string& name, double rate) {
    const ModType* entry = FindModulation(chip, name);
    // Both bounds are inclusive, so a rate equal to minRate or maxRate fits.
    return !entry || (rate >= entry->minRate && rate <= entry->maxRate);
}

} // namespace

std::string WizardEng(double value, const char* unit) {
    // As many digits as the value has (up to nine), so that 433.92 MHz and
    // 26 MHz both read as typed.
    return EngineeringText(value, unit, EngPrefix, CountSignificantDigits(value, 9));
}

const SynthChipContext* WizardChipCatalogue::Find(const std::string& name) const {
    for (const SynthChipContext& chip : chips)
        if (chip.chipName == name) return &chip;
    return nullptr;
}

// Loads every chip the library directory lists and leaves out any chip whose record fails to load.
// A directory that fails to load gives an empty catalogue, which later pages report as "no chips".
WizardChipCatalogue LoadWizardChipCatalogue() {
    WizardChipCatalogue catalogue;
    EncChipLibManager library;
    library.baseName = "Marrowind";
    library.loaded = library.LoadDirectory();
    if (!library.loaded) return catalogue;
    std::vector<std::string> names;
    library.ListChips(names);
    for (const std::string& name : names) {
        SynthChipContext chip;
        if (library.LoadChipRecord(name, chip)) catalogue.chips.push_back(std::move(chip));
    }
    return catalogue;
}

bool WizardRun::TemplateNumber(const char* name, double& out) const {
    // When no template object is loaded, out is not touched, so a default set by the caller stays.
    return spec.templateDefaults && spec.templateDefaults->GetDouble(name, out);
}

bool WizardRun::TemplateText(const char* name, std::string& out) const {
    return spec.templateDefaults && spec.templateDefaults->GetString(name, out);
}

// The requirements come from the stored channel range, not from the band edges. Only the chip list
// passes withCrystal, so a user's crystal narrows which chips are listed but not the rate limits
// or the candidate configurations.
PLLContext WizardRun::Requirements(bool withCrystal) const {
    PLLContext req;
    req.fLower = spec.firstChannel;
    req.fUpper = spec.lastChannel;
    if (spec.HasDesignFlag(DesignSpecification::SingleChannel)) req.SetFlag4();
    req.SetKindOne();
    // Cleared here so that the reference constraint comes only from the branch below.
    req.requirementFlags &= ~PLLContext::FixedReference;
    if (withCrystal && spec.HasDesignFlag(DesignSpecification::CrystalSpecified)) {
        req.requirementFlags |= PLLContext::FixedReference;
        req.reference = spec.crystalFrequency;
    }
    return req;
}

// --- Typed values -----------------------------------------------------------

int WizardPresenter::UpdateFromView(int id) {
    // inUpdate_ makes any call that arrives while one is in progress return 0, so a change
    // notification raised while a value is being applied does not recurse.
    ELDouble* p = Parameter(id);
    if (!p || inUpdate_) return 0;
    struct Busy {
        bool& flag;
        explicit Busy(bool& f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    };
    bool taken = false;
    {
        // Busy clears the flag when this block ends, even on an exception, and before changed()
        // runs, so a refresh started from changed can take updates again.
        Busy busy(inUpdate_);
        message.clear();
        taken = UpdateFromView(id, p->value);
        // A refusal without a message stays silent, as the dB and rail range checks do. Otherwise
        // the message goes to run.refuse when it is set, and to a warning box when it is not.
        if (!taken && !message.empty()) {
            if (run.refuse) {
                run.refuse(message);
            } else {
                qw::MessageBox(message, qw::MsgButtons::Ok, qw::MsgIcon::Warning);
            }
        }
    }
    if (taken && changed) changed();
    return taken ? 1 : 0;
}

// The base presenter takes no typed values; pages with parameters override both this and
// Parameter.
bool WizardPresenter::UpdateFromView(int, double) {
    return false;
}

ELDouble* WizardPresenter::Parameter(int) {
    return nullptr;
}

void WizardPresenter::SetUpParameter(ELDouble& p, int id, const char* label, const char* units,
                                     std::uint32_t flags, double value) {
    p.Setup("", units, this, id, flags, value);
    p.SetLabel(label);
    // At least three significant digits, more as the value holds, up to
    // seven (433.82 MHz, 434.7875 MHz, 20.0 MHz/V).
    p.format = ELDouble::FormatAutoDigits | 0x73u;
    p.SetFormat(0, 0);
}

namespace {

// Pushes a field's value into its control; each page's ShowValues uses it after RefreshPage has
// changed the fields.
void Show(ELDouble& p, double value) {
    p.SetValue(value, 1);
}

} // namespace

// --- Template page ----------------------------------------------------------

WizardTemplatePage::WizardTemplatePage(WizardRun& run, std::string libraryPath)
    : WizardPresenter(run), libraryPath_(std::move(libraryPath)) {}

WizardTemplatePage::~WizardTemplatePage() = default;

void WizardTemplatePage::RefreshPage() {
    // The template library is opened once and kept. A failed open leaves an empty index, so only
    // "default" is listed.
    if (!library_) {
        library_ = std::make_unique<ELTemplateLibrary>("WizardDefaults");
        if (library_->Open(libraryPath_) != 1) library_->ClearIndex();
    }
    // A new design without a template object gets one here, so that Select has an object to fill.
    if (run.spec.HasChangeFlag(DesignSpecification::NewDesign) && !run.spec.templateDefaults)
        run.spec.templateDefaults = library_->NewObject();
    // Entry 0 is always "default", and a library model with the same name is not listed a second
    // time.
    entries.assign(1, "default");
    for (const std::string& name : library_->names)
        if (name != "default") entries.push_back(name);
    // Each refresh returns to entry 0, which replaces any loaded template object with an empty
    // one.
    Select(0);
}

void WizardTemplatePage::Select(int index) {
    if (index < 0 || index >= static_cast<int>(entries.size())) return;
    selected = index;
    if (run.spec.templateDefaults && library_) {
        // A fresh object, so that values of the template chosen before do not
        // linger in one that leaves them out.
        run.spec.templateDefaults = library_->NewObject();
        if (index > 0)
            library_->LoadModel(run.spec.templateDefaults.get(), entries[static_cast<std::size_t>(index)]);
    }
    description.clear();
    if (index == 0) return;
    // The band and rate line needs all five values; if any is missing, only the description text
    // is shown.
    std::string desc;
    run.TemplateText("desc", desc);
    if (!desc.empty()) description = desc + "\r\n";
    double lower, upper, width, rate;
    std::string modulation;
    if (run.TemplateNumber("FLower", lower) && run.TemplateNumber("FUpper", upper) &&
        run.TemplateNumber("FChWidth", width) && run.TemplateNumber("dataRate", rate) &&
        run.TemplateText("modulation", modulation)) {
        description += Format("  for %s to %s band in %s channels\r\n", WizardEng(lower, "Hz"),
                              WizardEng(upper, "Hz"), WizardEng(width, "Hz"));
        description += Format("  Data Rate = %s using %s modulation", WizardEng(rate, "bps"), modulation);
    }
}

bool WizardTemplatePage::ValidateAndStore() {
    DesignSpecification& spec = run.spec;
    // Entry 0 ("default") clears the template name and the chosen flag.
    if (selected <= 0) {
        spec.templateName.clear();
        spec.changeFlags &= ~DesignSpecification::TemplateChosen;
    } else {
        spec.templateName = entries[static_cast<std::size_t>(selected)];
        spec.changeFlags |= DesignSpecification::TemplateChosen;
    }
    // Every pass through this page unlocks the chip. FixedCrystal is set only when the template's
    // fixedRef is exactly 1.
    spec.designFlags &= ~DesignSpecification::ChipLocked;
    double fixedRef = 0.0;
    if (run.TemplateNumber("fixedRef", fixedRef) && fixedRef == 1.0)
        spec.designFlags |= DesignSpecification::FixedCrystal;
    else
        spec.designFlags &= ~DesignSpecification::FixedCrystal;
    return true;
}

// --- Frequency page ---------------------------------------------------------

WizardFrequencyPage::WizardFrequencyPage(WizardRun& run) : WizardPresenter(run) {
    // The fields' starting values seed the controls. The loop index is both the parameter id and
    // the index into the messages in UpdateFromView.
    const double values[] = {lower, upper, width, crystal};
    const char* const labels[] = {"Lower Band Edge", "Upper Band Edge", "Channel Width", "Crystal Frequency"};
    for (int id = 0; id < 4; ++id)
        SetUpParameter(parameters[static_cast<std::size_t>(id)], id, labels[id], "Hz",
                       ELDouble::SmartExponents | ELDouble::EngMultipliers, values[id]);
}

ELDouble* WizardFrequencyPage::Parameter(int id) {
    return id >= 0 && id < 4 ? &parameters[static_cast<std::size_t>(id)] : nullptr;
}

void WizardFrequencyPage::ShowValues() {
    Show(parameters[0], lower);
    Show(parameters[1], upper);
    Show(parameters[2], width);
    Show(parameters[3], crystal);
}

void WizardFrequencyPage::InitPage() {
    specifyCrystal = false;
    // A stored design keeps its crystal choice. With defaults, the crystal counts as specified
    // exactly when the template has Fref, and that value overwrites the stored crystal frequency
    // so that RefreshPage shows it.
    if (!run.UseDefaults()) {
        specifyCrystal = run.spec.HasDesignFlag(DesignSpecification::CrystalSpecified);
    } else if (run.spec.templateDefaults) {
        double fref;
        specifyCrystal = run.TemplateNumber("Fref", fref);
        if (specifyCrystal) run.spec.crystalFrequency = fref;
    }
}

void WizardFrequencyPage::RefreshPage() {
    if (run.UseDefaults()) {
        run.TemplateNumber("FLower", lower);
        run.TemplateNumber("FUpper", upper);
        run.TemplateNumber("FChWidth", width);
    } else {
        lower = run.spec.bandLower;
        upper = run.spec.bandUpper;
        width = run.spec.channelWidth;
    }
    // The crystal always comes from the specification, on both paths.
    crystal = run.spec.crystalFrequency;
    // Editing is disabled when the template fixed the crystal in ValidateAndStore of the template
    // page.
    crystalEnabled = !run.spec.HasDesignFlag(DesignSpecification::FixedCrystal);
}

bool WizardFrequencyPage::UpdateFromView(int id, double value) {
    static const char* const kMessages[] = {"Lower Band Edge Freq must be > 0",
                                            "Upper Band Edge Freq must be > 0", "Channel Width must be > 0",
                                            "Crystal Freq must be > 0"};
    if (id < 0 || id > 3) return false;
    // Written as !(value > 0.0) so that NaN is refused along with zero and negative values.
    if (!(value > 0.0)) {
        message = kMessages[id];
        return false;
    }
    double* fields[] = {&lower, &upper, &width, &crystal};
    *fields[id] = value;
    return true;
}

bool WizardFrequencyPage::SingleChannel() {
    // For a single channel the width becomes the whole band: 433.05 MHz to 434.79 MHz gives 1.74
    // MHz. Equal or reversed edges are refused.
    if (upper - lower > 0.0) {
        width = upper - lower;
        return true;
    }
    message = "Upper Edge Frequency must be > Lower Edge Frequency";
    return false;
}

bool WizardFrequencyPage::ValidateAndStore() {
    const double d = upper - lower;
    const double w = width;
    // The width may exceed the band by up to 1 Hz: for a band of 1000 Hz, 1000.5 Hz passes (999.5
    // <= 1000) and 1001.5 Hz is refused.
    if (d <= 0.0 || w - 1.0 > d) {
        message = "Either FLower >= FUpper or \nChannel Width > FUpper - FLower";
        caption = "ERROR";
        return false;
    }
    DesignSpecification& spec = run.spec;
    // Only whole channels inside the band; a width up to 1 Hz wider than the
    // band still gives the one channel the user asked for. A stored design
    // whose band and width are left as they were keeps the channels it was
    // saved with.
    const bool sameBand = lower == spec.bandLower && upper == spec.bandUpper && w == spec.channelWidth &&
                          spec.lastChannel > 0.0;
    // SetBand recomputes the stored channels from the new band and width.
    if (!sameBand) spec.SetBand(lower, upper, w);
    if (specifyCrystal) {
        spec.designFlags |= DesignSpecification::CrystalSpecified;
        spec.crystalFrequency = crystal;
    } else {
        spec.designFlags &= ~DesignSpecification::CrystalSpecified;
    }
    return true;
}

// --- Data-rate page ---------------------------------------------------------

WizardDataRatePage::WizardDataRatePage(WizardRun& run) : WizardPresenter(run) {
    const std::uint32_t eng = ELDouble::SmartExponents | ELDouble::EngMultipliers;
    // Only ids 1 to 4 are set up here, matching the range Parameter accepts.
    SetUpParameter(parameters[1], 1, "Data Rate", "bps", eng, dataRate);
    // Decibels take no SI prefixes; the gains lie in (0, 30] dB and the noise
    // figure in (0, 20] dB.
    const struct {
        int id;
        const char* label;
        double value, maximum;
    } amplifiers[] = {{2, "PA Gain", paGain, 30.0},
                      {3, "LNA Gain", lnaGain, 30.0},
                      {4, "LNA Noise Figure", lnaNoiseFigure, 20.0}};
    for (const auto& a : amplifiers) {
        ELDouble& p = parameters[static_cast<std::size_t>(a.id)];
        SetUpParameter(p, a.id, a.label, "dB", 0, a.value);
        p.flags |= ELDouble::MinExclusive | ELDouble::MaxInclusive;
        p.minimum = 0.0;
        p.maximum = a.maximum;
    }
}

ELDouble* WizardDataRatePage::Parameter(int id) {
    return id >= 1 && id <= 4 ? &parameters[static_cast<std::size_t>(id)] : nullptr;
}

void WizardDataRatePage::ShowValues() {
    Show(parameters[1], dataRate);
    Show(parameters[2], paGain);
    Show(parameters[3], lnaGain);
    Show(parameters[4], lnaNoiseFigure);
}

void WizardDataRatePage::InitPage() {
    const DesignSpecification& spec = run.spec;
    if (!run.UseDefaults()) {
        // A stored design brings its flags back into the page's switches.
        transceiver = !spec.HasDesignFlag(DesignSpecification::TransmitterOnly);
        externalPa = spec.HasDesignFlag(DesignSpecification::ExternalPa);
        externalLna = spec.HasDesignFlag(DesignSpecification::ExternalLna);
        return;
    }
    transceiver = false;
    if (spec.templateDefaults) {
        std::string chip;
        if (run.TemplateText("chip", chip))
            transceiver = chip.find("ZR41") != std::string::npos || chip.find("ZR42") != std::string::npos;
        double unused;
        externalLna = run.TemplateNumber("bExtLNA", unused);
        externalPa = run.TemplateNumber("bExtPA", unused);
    }
    // A locked chip overrides both sources: the design is a transceiver exactly when the chip is
    // not a transmitter chip.
    if (spec.HasDesignFlag(DesignSpecification::ChipLocked)) transceiver = !spec.IsTransmitterChip();
}

void WizardDataRatePage::RefreshPage() {
    const DesignSpecification& spec = run.spec;
    if (run.UseDefaults()) {
        if (spec.templateDefaults) {
            // 9600 bps is the starting value before the template's rate is read.
            dataRate = 9600.0;
            run.TemplateNumber("dataRate", dataRate);
        }
    } else {
        dataRate = spec.dataRate;
        paGain = spec.extPaGain;
        lnaGain = spec.extLnaGain;
        lnaNoiseFigure = spec.extLnaNoiseFigure;
    }
    const bool locked = spec.HasDesignFlag(DesignSpecification::ChipLocked);
    // With a locked chip only the switch that matches the chip stays enabled; unlocked, both do.
    transmitterEnabled = !locked || !transceiver;
    transceiverEnabled = !locked || transceiver;
    ComputeMaxRates();
    // A rate of zero or one above the limit is clamped to MaxRate(): 250000 bps against a MaxRate
    // of 100000 becomes 100000.
    if (dataRate == 0.0 || dataRate > MaxRate()) dataRate = MaxRate();
}

void WizardDataRatePage::ComputeMaxRates() {
    const DesignSpecification& spec = run.spec;
    if (spec.HasDesignFlag(DesignSpecification::ChipLocked)) {
        // A locked chip's own maximum serves both groups; with no chip record it is 0.
        const double rate = spec.chipRecord ? spec.chipRecord->maxDataRate : 0.0;
        maxTransmitterRate = maxTransceiverRate = rate;
        return;
    }
    maxTransmitterRate = maxTransceiverRate = 0.0;
    const PLLContext req = run.Requirements(false);
    for (const SynthChipContext& chip : run.chips.chips) {
        // Chips with a receiver feed the transceiver maximum and all others the transmitter
        // maximum. A chip no faster than its group's best so far is skipped before the shortform
        // match is built.
        double& groupMax = chip.hasReceiver != 0 ? maxTransceiverRate : maxTransmitterRate;
        if (chip.maxDataRate <= groupMax) continue;
        PLLChipShortform summary;
        chip.MakeShortform(summary);
        if (summary.MatchContext(req)) groupMax = chip.maxDataRate;
    }
}

void WizardDataRatePage::SetTransceiver(bool on) {
    transceiver = on;
}

std::string WizardDataRatePage::MaxRateText() const {
    const DesignSpecification& spec = run.spec;
    const double rate = MaxRate();
    if (spec.HasDesignFlag(DesignSpecification::ChipLocked))
        return Format("Max data rate for the %s is %s", spec.chipName, WizardEng(rate, "bps"));
    // A rate of 0 means no chip in the catalogue matched the channels.
    if (rate <= 0.0) return "There are no chips in the Library that meet your requirements";
    if (!transceiver)
        return Format("Max data rate for transmit only chips covering the specified frequency range is %s",
                      WizardEng(rate, "bps"));
    return Format("Max data rate for transceiver chips covering the specified frequency range is %s",
                  WizardEng(rate, "bps"));
}

bool WizardDataRatePage::UpdateFromView(int id, double value) {
    switch (id) {
    case 1:
        if (!(value > 0.0)) {
            message = "Data Rate must be > 0";
            return false;
        }
        dataRate = value;
        return true;
    case 2:
    case 3:
        // Out-of-range dB values are refused with no message, so UpdateFromView(id) shows nothing
        // for them.
        if (!(value > 0.0 && value <= 30.0)) return false;
        (id == 2 ? paGain : lnaGain) = value;
        return true;
    case 4:
        if (!(value > 0.0 && value <= 20.0)) return false;
        lnaNoiseFigure = value;
        return true;
    default:
        return false;
    }
}

bool WizardDataRatePage::ValidateAndStore() {
    DesignSpecification& spec = run.spec;
    // MaxRate() stays 0 when no chip matched, and the page is refused before any flag is stored.
    if (MaxRate() <= 0.0) {
        message = kNoChips;
        return false;
    }
    auto setFlag = [&spec](std::int32_t bit, bool on) {
        if (on)
            spec.designFlags |= bit;
        else
            spec.designFlags &= ~bit;
    };
    setFlag(DesignSpecification::TransmitterOnly, !transceiver);
    setFlag(DesignSpecification::ExternalLna, externalLna);
    setFlag(DesignSpecification::ExternalPa, externalPa);
    // A locked chip is checked against its own record, and is not checked at all when the record
    // is missing. Otherwise the rate is checked against the group maximum.
    if (spec.HasDesignFlag(DesignSpecification::ChipLocked)) {
        if (spec.chipRecord && dataRate > spec.chipRecord->maxDataRate) {
            message = Format("Data rate of %s is too high for %s", WizardEng(dataRate, "bps"), spec.chipName);
            return false;
        }
    } else if (dataRate > MaxRate()) {
        message = Format("Data rate of %s is too high for any available chip", WizardEng(dataRate, "bps"));
        return false;
    }
    spec.dataRate = dataRate;
    spec.extPaGain = paGain;
    spec.extLnaGain = lnaGain;
    spec.extLnaNoiseFigure = lnaNoiseFigure;
    return true;
}

// --- Chip page --------------------------------------------------------------

WizardChipPage::WizardChipPage(WizardRun& run) : WizardPresenter(run) {
    SetUpParameter(deviationParameter, 1, "Desired Deviation", "Hz",
                   ELDouble::SmartExponents | ELDouble::EngMultipliers, deviation);
    SetUpParameter(depthParameter, 2, "Desired Depth", "%", 0, depth);
}

ELDouble* WizardChipPage::Parameter(int id) {
    return id == 1 ? &deviationParameter : id == 2 ? &depthParameter : nullptr;
}

ELDouble* WizardChipPage::FieldParameter() {
    switch (field) {
    case Field::Depth:
        return &depthParameter;
    case Field::Deviation:
        return &deviationParameter;
    default:
        return nullptr;
    }
}

void WizardChipPage::ShowValues() {
    Show(deviationParameter, deviation);
    Show(depthParameter, depth);
}

void WizardChipPage::RefreshPage() {
    DesignSpecification& spec = run.spec;
    std::string name = spec.chipName;
    std::string modulationName = spec.GetModulationName();
    if (run.UseDefaults()) {
        depth = 50.0;
        // The default deviation is half the data rate (9600 bps gives 4800 Hz). A template's
        // modDev takes precedence over its modIndex, and modIndex m gives dataRate times m.
        deviation = spec.dataRate / 2.0;
        if (spec.templateDefaults) {
            name.clear();
            run.TemplateText("chip", name);
            double value;
            // vcoDiv goes into the specification at once, because SelectChip preselects the
            // configuration whose divider equals spec.vcoDivider.
            if (run.TemplateNumber("vcoDiv", value)) spec.vcoDivider = static_cast<std::int32_t>(value);
            modulationName.clear();
            run.TemplateText("modulation", modulationName);
            run.TemplateNumber("modDepth", depth);
            if (run.TemplateNumber("modDev", value))
                deviation = value;
            else if (run.TemplateNumber("modIndex", value))
                deviation = spec.dataRate * value;
        }
    } else {
        depth = spec.desiredDepth;
        deviation = spec.desiredDeviation;
    }
    // Set before the chip list is filled so that SelectChip keeps this modulation if the selected
    // chip offers it.
    modulation = modulationName;
    FillChipList(name);
    SelectModulation(modulationName);
}

void WizardChipPage::FillChipList(const std::string& preselect) {
    const DesignSpecification& spec = run.spec;
    chipNames.clear();
    const PLLContext req = run.Requirements(true);
    // hasReceiver must equal exactly 1 for a transceiver design and 0 for a transmitter-only one.
    // A chip must also match the channels and crystal and reach the stored data rate.
    const int wantReceiver = spec.HasDesignFlag(DesignSpecification::TransmitterOnly) ? 0 : 1;
    for (const SynthChipContext& chip : run.chips.chips) {
        if (chip.hasReceiver != wantReceiver) continue;
        PLLChipShortform summary;
        chip.MakeShortform(summary);
        if (!summary.MatchContext(req) || chip.maxDataRate < spec.dataRate) continue;
        chipNames.push_back(chip.chipName);
    }
    whyEmpty.clear();
    if (chipNames.empty()) {
        whyEmpty = "There are no chips in the library that meet your requirements: no ";
        whyEmpty += wantReceiver ? "transceiver" : "transmit only";
        whyEmpty +=
            " chip covers " + WizardEng(spec.firstChannel, "Hz") + " to " + WizardEng(spec.lastChannel, "Hz");
        if (spec.HasDesignFlag(DesignSpecification::CrystalSpecified))
            whyEmpty += " from a " + WizardEng(spec.crystalFrequency, "Hz") + " crystal";
        whyEmpty += " at " + WizardEng(spec.dataRate, "bps") +
                    ". Go Back and change the band, crystal, design type "
                    "or data rate.";
    }
    // The preselected chip is kept if it is still listed; otherwise the first listed chip is used,
    // or an empty name when none fits, which clears the chip.
    const bool found = std::find(chipNames.begin(), chipNames.end(), preselect) != chipNames.end();
    SelectChip(found ? preselect : (chipNames.empty() ? std::string() : chipNames.front()));
}

void WizardChipPage::SelectChip(const std::string& name) {
    DesignSpecification& spec = run.spec;
    const SynthChipContext* record = name.empty() ? nullptr : run.chips.Find(name);
    chip = record ? name : std::string();
    configurations.clear();
    showConfigurations = false;
    showOutputDivider = false;
    modulations.clear();
    chipDescription.clear();
    if (!record) {
        // No chip fits: the design record names no chip and holds no record,
        // rather than an unknown name standing for some other chip.
        spec.SetChipName("");
        spec.chipRecord.reset();
        chipCode = 0;
        spec.designFlags &= ~DesignSpecification::ExternalVco;
        SelectModulation({});
        return;
    }
    spec.SetChipName(name.c_str());
    // The specification gets its own copy of the catalogue record.
    spec.chipRecord = std::make_unique<SynthChipContext>(*record);
    chipCode = spec.chipCode;
    chipDescription = record->summaryText1;
    if (record->integratedVCO)
        spec.designFlags &= ~DesignSpecification::ExternalVco;
    else
        spec.designFlags |= DesignSpecification::ExternalVco;
    summary_ = PLLChipShortform();
    record->MakeShortform(summary_);
    summary_.MatchContext(run.Requirements(false));
    // The list of configurations is shown for any count other than exactly one, zero included.
    showConfigurations = summary_.candidateCount != 1;
    if (chipCode == ChipCode::ZR412_V) {
        // The output divider starts at the one that puts the VCO inside its
        // tuning range for these channels: the chip's match names the VCO's
        // whole divider, twice the output divider. 1 when the match names none.
        showOutputDivider = true;
        // A first candidate with divider 4 gives output divider 2, and the VCO then runs at 4x.
        const bool halves = summary_.candidateCount > 0 && summary_.candidates[0].divider >= 4;
        SelectOutputDivider(halves ? 2 : 1);
    }
    configuration = 0;
    if (showConfigurations) {
        for (int i = 0; i < summary_.candidateCount; ++i) {
            const CandidateConfig& c = summary_.candidates[i];
            std::string line =
                c.divider < 2 ? "VCO Divider bypassed" : "VCO Divider = " + std::to_string(c.divider);
            line += "  :  ";
            if (c.lext > 0.0)
                line += "VCO Lext = " + WizardEng(c.lext, "H");
            else if (c.configFlags & CandidateConfig::LextNotNeeded)
                line += "VCO Lext unused";
            configurations.push_back(line);
        }
        // The configuration whose divider equals the stored vcoDivider is preselected; if none
        // matches, the first one is.
        for (int i = 0; i < summary_.candidateCount; ++i)
            if (summary_.candidates[i].divider == spec.vcoDivider) {
                configuration = i;
                break;
            }
    }
    modulations = spec.GetModulationNames();
    const std::string keep = modulation;
    if (std::find(modulations.begin(), modulations.end(), keep) != modulations.end()) {
        SelectModulation(keep);
        return;
    }
    // Another chip's modulation: the first that runs at the design's data
    // rate, else the first of the list (which Next then refuses, saying why).
    std::string first = modulations.empty() ? std::string() : modulations.front();
    for (const std::string& name : modulations)
        if (RateFits(*record, name, spec.dataRate)) {
            first = name;
            break;
        }
    SelectModulation(first);
}

void WizardChipPage::SelectModulation(const std::string& name) {
    modulation = name;
    // The modulation is written into the specification only while a chip record exists.
    if (run.spec.chipRecord && !name.empty()) run.spec.SetModulationByName(name);
    const int index = ModulationIndex(name);
    field = Field::None;
    fieldLabel.clear();
    note.clear();
    // ASK asks for a depth and indexes 3 to 11 for a deviation; OOK, GOOK and DSSS1 leave no
    // field.
    if (index == 0) {
        field = Field::Depth;
        fieldLabel = "Desired Depth:";
    } else if (index >= 3 && index <= 11) {
        field = Field::Deviation;
        fieldLabel = "Desired Deviation:";
        if (index >= 6 && index <= 8) note = "The three output frequencies are Fo - dev, Fo, Fo + dev";
        if (index >= 9) note = "The four output frequencies are Fo - 3*dev, Fo - dev, Fo + dev, Fo + 3*dev";
    }
    UpdateModulationIndex();
    UpdateCrystalNote();
}

void WizardChipPage::UpdateCrystalNote() {
    crystalNote.clear();
    const DesignSpecification& spec = run.spec;
    // No note is made without a specified crystal, a chip or a modulation, or when
    // DividerRecordPath is set.
    if (!spec.HasDesignFlag(DesignSpecification::CrystalSpecified) || !spec.chipRecord || chip.empty() ||
        modulation.empty() || spec.HasDesignFlag(DesignSpecification::DividerRecordPath))
        return;
    // The same plan the design will make from this page's choices.
    FreqPlan plan;
    if (!plan.SetChip(spec.chipRecord.get(), spec.chipCode)) return;
    plan.SetFromSpecification(spec.firstChannel, spec.lastChannel, spec.vcoDivider, spec.modulation);
    if (!plan.SolveDataRateMode(spec.dataRate, spec.crystalFrequency)) return;
    const std::string why = plan.CrystalNote(spec.crystalFrequency);
    if (!why.empty()) crystalNote = "The specified crystal cannot be used: " + why + ".";
}

void WizardChipPage::UpdateModulationIndex() {
    const int index = ModulationIndex(modulation);
    indexText.clear();
    // Shown only for FSK, GFSK and RCFSK: a deviation of 4800 Hz at 9600 bps gives 2 × 4800 / 9600
    // = 1.00.
    if (index >= 3 && index <= 5 && run.spec.dataRate > 0.0) {
        char text[64];
        std::snprintf(text, sizeof text, "Modulation Index = %5.2f", 2.0 * deviation / run.spec.dataRate);
        indexText = text;
    }
}

void WizardChipPage::SelectOutputDivider(int divider) {
    outputDivider = divider;
    // The text shows twice the divider: divider 2 reads "VCO runs at 4x output frequency".
    outputDividerNote = "VCO runs at " + std::to_string(2 * divider) + "x output frequency";
}

bool WizardChipPage::UpdateFromView(int id, double value) {
    if (id == 1) {
        if (!(value > 0.0)) {
            message = "Deviation must be > 0";
            return false;
        }
        deviation = value;
        UpdateModulationIndex();
        return true;
    }
    if (id == 2) {
        if (!(value > 0.0 && value <= 100.0)) {
            message = "Modulation depth must be > 0 and <= 100%";
            return false;
        }
        depth = value;
        return true;
    }
    return false;
}

bool WizardChipPage::OfferFinish() {
    // Finish is offered only when a chip is chosen and it has an integrated VCO; SelectChip sets
    // ExternalVco otherwise.
    return !chip.empty() && !run.spec.HasDesignFlag(DesignSpecification::ExternalVco);
}

bool WizardChipPage::ValidateAndStore() {
    DesignSpecification& spec = run.spec;
    const SynthChipContext* record = chip.empty() ? nullptr : run.chips.Find(chip);
    if (!record) {
        // whyEmpty says which requirement left the list empty, where there is one.
        message = whyEmpty.empty() ? kNoChips : whyEmpty;
        return false;
    }
    // The chip's fastest rate let it into the list; the modulation chosen
    // may allow less (and every one has a slowest rate), and the frequency
    // plan holds the rate to that modulation's range.
    if (const ModType* entry = FindModulation(*record, modulation);
        entry && !RateFits(*record, modulation, spec.dataRate)) {
        const bool high = spec.dataRate > entry->maxRate;
        message = Format(high ? "Data rate of %s is too high for %s with the %s"
                              : "Data rate of %s is too low for %s with the %s",
                         WizardEng(spec.dataRate, "bps"), modulation, chip) +
                  (high ? " (at most " + WizardEng(entry->maxRate, "bps")
                        : " (at least " + WizardEng(entry->minRate, "bps")) +
                  ")";
        return false;
    }
    spec.SetChipName(chip.c_str());
    // The record is copied again only when the chip has changed, so a record already held for this
    // chip is kept.
    if (!spec.chipRecord || spec.chipRecord->chipName != chip)
        spec.chipRecord = std::make_unique<SynthChipContext>(*record);
    // A chip whose reference range is a single value forces that frequency. Without a specified
    // crystal it is taken silently. A different specified crystal needs confirmation, and with no
    // confirm callback it is accepted.
    if (record->refMin.value == record->refMax.value) {
        const double needed = record->refMax.value;
        if (!spec.HasDesignFlag(DesignSpecification::CrystalSpecified)) {
            spec.crystalFrequency = needed;
        } else if (spec.crystalFrequency != needed) {
            const std::string question = Format(
                "%s requires a reference frequency of %s. Click OK to accept, or CANCEL to change chip", chip,
                WizardEng(needed, "Hz"));
            if (run.confirm && !run.confirm(question)) return false;
            spec.crystalFrequency = needed;
        }
    }
    spec.fracModulus = static_cast<std::int32_t>(record->modulus.value);
    summary_ = PLLChipShortform();
    record->MakeShortform(summary_);
    summary_.MatchContext(run.Requirements(false));
    const CandidateConfig fallback;
    int pick = configuration;
    // The user's pick counts only when the list offered a real choice (two or more candidates) and
    // it is in range; otherwise candidate 0 is used.
    if (summary_.candidateCount < 2 || pick < 0 || pick >= summary_.candidateCount) pick = 0;
    // With no candidates, a default-constructed configuration stands in.
    const CandidateConfig& candidate = summary_.candidateCount > 0 ? summary_.candidates[pick] : fallback;
    if (spec.chipRecord->prescaler.HasTable()) {
        ParamValue& p = spec.chipRecord->prescaler;
        p.value = candidate.prescaler;
        p.selected = candidate.prescaler;
        p.flags = (p.flags | ParamValue::kChosen | ParamValue::kTable) &
                  ~(ParamValue::kDefault | ParamValue::kReserved);
    }
    // For ZR412_V the divider comes from the page's output divider and the VCO multiplier is 2, so
    // the candidate's divider and options are ignored.
    if (spec.chipCode == ChipCode::ZR412_V) {
        spec.vcoMultiplier = 2;
        spec.vcoDivider = outputDivider;
        spec.counterSeesVco = 1;
        spec.optionPdFrequency = 0.0;
        spec.designFlags &= ~DesignSpecification::ChipOptionFlag;
    } else {
        spec.vcoMultiplier = 1;
        spec.vcoDivider = candidate.divider;
        spec.counterSeesVco = candidate.configFlags & CandidateConfig::CounterSeesVCO;
        spec.optionPdFrequency = candidate.pdFrequency;
        if (candidate.configFlags & CandidateConfig::LextNotNeeded)
            spec.designFlags |= DesignSpecification::ChipOptionFlag;
        else
            spec.designFlags &= ~DesignSpecification::ChipOptionFlag;
    }
    // An integrated loop filter forces type 3. Leaving such a chip resets a type-3 design to type
    // 1 with the default op-amp choice and ±15 V rails.
    if (record->featureFlags & SynthChipContext::IntegratedLoopFilter) {
        spec.loopFilterType = 3;
    } else if (spec.loopFilterType == 3) {
        spec.loopFilterType = 1;
        spec.opAmpChoice = 0;
        spec.opAmpSupplyPos = 15.0;
        spec.opAmpSupplyNeg = -15.0;
    }
    spec.SetModulationByName(modulation);
    spec.desiredDepth = depth;
    spec.desiredDeviation = deviation;
    return true;
}

// --- Loop-filter page -------------------------------------------------------

WizardLoopFilterPage::WizardLoopFilterPage(
    WizardRun& run, std::vector<std::string> opAmpLibraries,
    std::function<std::vector<std::string>(const std::string&)> opAmpModels)
    : WizardPresenter(run), libraries(std::move(opAmpLibraries)), opAmpModels_(std::move(opAmpModels)) {
    // Shown by name, whatever order the folder lists them in.
    std::sort(libraries.begin(), libraries.end());
    // The supply rails lie within -30 V to 30 V.
    const struct {
        ELDouble* p;
        int id;
        const char* label;
        double value;
    } rails[] = {{&railNegParameter, 1, "V-", railNeg}, {&railPosParameter, 2, "V+", railPos}};
    for (const auto& r : rails) {
        SetUpParameter(*r.p, r.id, r.label, "V", 0, r.value);
        r.p->flags |= ELDouble::MinInclusive | ELDouble::MaxInclusive;
        r.p->minimum = -30.0;
        r.p->maximum = 30.0;
    }
}

ELDouble* WizardLoopFilterPage::Parameter(int id) {
    return id == 1 ? &railNegParameter : id == 2 ? &railPosParameter : nullptr;
}

void WizardLoopFilterPage::ShowValues() {
    Show(railNegParameter, railNeg);
    Show(railPosParameter, railPos);
}

std::string WizardLoopFilterPage::TypeName() const {
    return type == 2 ? "Amplified_P2C" : "CPP_3C";
}

void WizardLoopFilterPage::InitPage() {
    if (run.UseDefaults()) {
        opAmpChoice = 0;
        railPos = 15.0;
        railNeg = -15.0;
    } else {
        opAmpChoice = run.spec.opAmpChoice;
        railPos = run.spec.opAmpSupplyPos;
        railNeg = run.spec.opAmpSupplyNeg;
    }
}

void WizardLoopFilterPage::RefreshPage() {
    std::string name;
    if (run.UseDefaults()) {
        name = "CPP_3C";
        run.TemplateText("LoopFilter", name);
    } else {
        name = run.spec.GetLoopFilterTypeName();
    }
    // Names map to codes 1, 2 or 3 and anything else to 0; anything but 1 or 2, Integ_ZR414
    // included, becomes 1. The result is stored in the specification at once.
    int code = name == "CPP_3C" ? 1 : name == "Amplified_P2C" ? 2 : name == "Integ_ZR414" ? 3 : 0;
    if (code != 1 && code != 2) code = 1;
    type = code;
    run.spec.loopFilterType = code;
    if (libraries.empty()) {
        models.clear();
        library.clear();
        model.clear();
        opAmpChoice = 0;
    } else {
        const bool known =
            std::find(libraries.begin(), libraries.end(), run.spec.opAmpLibrary) != libraries.end();
        // The stored library is kept if it is still present; otherwise the first library by name
        // is used.
        SelectLibrary(known ? run.spec.opAmpLibrary : libraries.front());
    }
    UpdateControls();
}

void WizardLoopFilterPage::SelectLibrary(const std::string& name) {
    library = name;
    run.spec.opAmpLibrary = name;
    models = opAmpModels_ ? opAmpModels_(name) : std::vector<std::string>();
    const bool known = std::find(models.begin(), models.end(), run.spec.opAmpModel) != models.end();
    // The stored model is kept if the library still has it; otherwise the first model is used, or
    // none.
    model = known ? run.spec.opAmpModel : (models.empty() ? std::string() : models.front());
    run.spec.opAmpModel = model;
}

void WizardLoopFilterPage::UpdateControls() {
    const bool active = type == 2;
    // The type arrows are disabled at each end of kTypes.
    prevEnabled = type != kTypes[0];
    nextEnabled = type != kTypes[1];
    opAmpRadiosEnabled = active && !libraries.empty();
    noteShown = active;
    // The rails are enabled for the amplified filter whenever an op amp is chosen (choice other
    // than 0); the library lists only for choice 2.
    railsEnabled = active && opAmpChoice != 0;
    combosEnabled = active && opAmpChoice == 2 && !libraries.empty();
    if (libraries.empty()) {
        opAmpRadiosEnabled = false;
        railsEnabled = false;
    }
}

void WizardLoopFilterPage::StepType(int direction) {
    // Any type other than kTypes[1] counts as index 0, and stepping past either end stays at that
    // end.
    const int index = type == kTypes[1] ? 1 : 0;
    const int to = std::clamp(index + direction, 0, 1);
    type = kTypes[to];
    UpdateControls();
}

void WizardLoopFilterPage::SetOpAmpChoice(int choice) {
    // Without libraries only choice 0 is accepted; other choices are ignored.
    if (libraries.empty() && choice != 0) return;
    opAmpChoice = choice;
    UpdateControls();
}

bool WizardLoopFilterPage::UpdateFromView(int id, double value) {
    if (id != 1 && id != 2) return false;
    if (value < -30.0 || value > 30.0) return false;
    // The new rail is checked against the other one: V- of 20 with V+ of 15 is refused, while
    // equal rails pass.
    const double neg = id == 1 ? value : railNeg;
    const double pos = id == 2 ? value : railPos;
    if (neg > pos) {
        message = "Power supply V+ must be greater than V-";
        return false;
    }
    railNeg = neg;
    railPos = pos;
    return true;
}

bool WizardLoopFilterPage::ValidateAndStore() {
    DesignSpecification& spec = run.spec;
    spec.loopFilterType = type;
    // The library name is already stored by SelectLibrary.
    spec.opAmpModel = model;
    spec.opAmpChoice = opAmpChoice;
    spec.opAmpSupplyPos = railPos;
    spec.opAmpSupplyNeg = railNeg;
    return true;
}

// --- VCO page ---------------------------------------------------------------

WizardVcoPage::WizardVcoPage(
    WizardRun& run, std::vector<std::string> vcoLibraries,
    std::function<std::vector<std::string>(const std::string&)> readModels,
    std::function<bool(const std::string&, const std::string&, VCOContext&)> readModel)
    : WizardPresenter(run), libraries(std::move(vcoLibraries)), readModels_(std::move(readModels)),
      readModel_(std::move(readModel)) {
    std::sort(libraries.begin(), libraries.end());
    // Kv is kept above 0.
    SetUpParameter(kvParameter, 1, "Kv", "Hz/V", ELDouble::SmartExponents | ELDouble::EngMultipliers, kv);
    kvParameter.flags |= ELDouble::MinExclusive;
    kvParameter.minimum = 0.0;
}

ELDouble* WizardVcoPage::Parameter(int id) {
    return id == 1 ? &kvParameter : nullptr;
}

void WizardVcoPage::ShowValues() {
    Show(kvParameter, kv);
}

double WizardVcoPage::F1() const {
    // The VCO frequency at the first channel is the channel times the divider times the
    // multiplier: 433.92 MHz × 2 × 1 gives 867.84 MHz.
    return run.spec.firstChannel * run.spec.vcoDivider * run.spec.vcoMultiplier;
}

double WizardVcoPage::F2() const {
    return run.spec.lastChannel * run.spec.vcoDivider * run.spec.vcoMultiplier;
}

void WizardVcoPage::InitPage() {
    // A stored design keeps its VCO source; with defaults the choice starts at 1.
    choice = run.UseDefaults() ? 1 : run.spec.vcoSource;
}

void WizardVcoPage::RefreshPage() {
    DesignSpecification& spec = run.spec;
    if (!run.UseDefaults()) {
        kv = spec.customKv;
    } else {
        double vmin = 0.0, vmax = 5.0;
        spec.GetTuningVoltageRange(vmin, vmax);
        // The amplified filter (type 2) uses 0 to 5 V whatever range the specification gives.
        if (spec.loopFilterType == 2) {
            vmin = 0.0;
            vmax = 5.0;
        }
        const double f1 = F1(), f2 = F2();
        // The swing is at least 4% of F1, and doubled. F1 400 MHz and F2 404 MHz give max(4, 16) ×
        // 2 = 32 MHz; over 5 V that is 6.4 MHz/V, rounded up to two significant digits. A template
        // Kv can only raise the result.
        const double swing = std::max(f2 - f1, 0.04 * f1) * 2.0;
        // A tuning range that tops out at 0 V or below gives no slope to
        // divide by: keep the Kv the page already shows.
        if (vmax > 0.0) kv = RoundUpTwoSignificant(swing / vmax);
        centreFrequency = (f1 + f2) / 2.0;
        centreVoltage = (vmin + vmax) / 2.0;
        centreComputed = true;
        double templateKv;
        if (run.TemplateNumber("Kv", templateKv) && templateKv > kv) kv = templateKv;
    }
    // Without VCO libraries the page warns and forces the custom choice.
    if (libraries.empty()) {
        message = ProgramMessages().GetString(msg::kNoVcoLibraries);
        choice = 1;
        models.clear();
    } else {
        const bool known =
            std::find(libraries.begin(), libraries.end(), spec.vcoLibraryName) != libraries.end();
        SelectLibrary(known ? spec.vcoLibraryName : libraries.front());
    }
    SetChoice(choice);
}

void WizardVcoPage::SelectLibrary(const std::string& name) {
    library = name;
    run.spec.vcoLibraryName = name;
    models = readModels_ ? readModels_(name) : std::vector<std::string>();
    const bool known = std::find(models.begin(), models.end(), run.spec.vcoModelName) != models.end();
    SelectModel(known ? run.spec.vcoModelName : (models.empty() ? std::string() : models.front()));
}

void WizardVcoPage::SelectModel(const std::string& name) {
    model = name;
    run.spec.vcoModelName = name;
    // libraryVco is created on first use. A failed or empty read sets its tuningLaw to -1 and
    // clears the model, which makes UpdateInfo skip it.
    if (!run.spec.libraryVco) run.spec.libraryVco = std::make_unique<VCOContext>();
    VCOContext record;
    if (!name.empty() && readModel_ && readModel_(library, name, record)) {
        *run.spec.libraryVco = std::move(record);
    } else {
        run.spec.libraryVco->tuningLaw = -1;
        model.clear();
    }
    UpdateInfo();
}

void WizardVcoPage::SetChoice(int c) {
    // The library choice (0) is possible only when libraries exist.
    choice = libraries.empty() ? 1 : c;
    libraryControlsEnabled = choice == 0;
    kvEnabled = choice == 1;
    UpdateInfo();
}

void WizardVcoPage::UpdateInfo() {
    // info is left as it was unless the library choice has a model that was read.
    if (choice != 0 || !run.spec.libraryVco || run.spec.libraryVco->tuningLaw < 0) return;
    const VCOContext& vco = *run.spec.libraryVco;
    info.clear();
    if (!vco.Notes.empty()) info = vco.Notes + "\n";
    info += "   VCO Frequency range from " + WizardEng(vco.GetMinFrequency(), "Hz") + " to " +
            WizardEng(vco.GetMaxFrequency(), "Hz");
    auto line = [&](double f) {
        double v = 0.0;
        if (vco.TuningVoltageAt(f, v)) {
            info += "\n   VCO Frequency of " + WizardEng(f, "Hz") +
                    " requires Vt = " + EngineeringText(v, "V", EngPrefix, 3);
        } else {
            info += "\n** VCO Frequency of " + WizardEng(f, "Hz") + " is out of VCO range **";
        }
    };
    // F2 is always checked; F1 is checked only for a multi-channel design.
    line(F2());
    if (!run.spec.HasDesignFlag(DesignSpecification::SingleChannel)) line(F1());
}

bool WizardVcoPage::UpdateFromView(int id, double value) {
    if (id != 1 || !(value > 0.0)) return false;
    kv = value;
    return true;
}

bool WizardVcoPage::ValidateAndStore() {
    DesignSpecification& spec = run.spec;
    spec.customKv = kv;
    // Marks a value as given by the user by clearing its not-used, default and reserved flags.
    auto given = [](ParamValue& p, double value) {
        p.value = value;
        p.flags &= ~(ParamValue::kNotUsed | ParamValue::kDefault | ParamValue::kReserved);
    };
    if (choice == 0) {
        spec.vcoSource = 0;
        // The library VCO's record is already in libraryVco from SelectModel.
        spec.vcoModelName = model;
    } else {
        spec.vcoSource = 1;
        if (!spec.customVco) spec.customVco = std::make_unique<VCOContext>();
        given(spec.customVco->Kv, kv);
        // The centre point is stored only when RefreshPage computed it on the defaults path;
        // otherwise customVco's F0 and V0 stay as they were.
        if (centreComputed) {
            given(spec.customVco->F0, centreFrequency);
            given(spec.customVco->V0, centreVoltage);
        }
    }
    return true;
}
