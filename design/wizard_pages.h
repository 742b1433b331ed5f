#pragma once
// The rules of the new-design wizard's pages: the defaults each page starts
// from, what it accepts, and what it writes into the design specification when
// the user leaves it with Next or Finish. Toolkit-free; the widgets of
// design/ui/ show these values and forward the user's actions.
//
// Common rule: a page entered moving forward in a new design (Design
// Properties not running) takes its defaults from the chosen design template;
// a page entered by Back, or in Design Properties, shows what the
// specification holds.

#include "design/wizard_nav.h"
#include "elements/el_double.h"
#include "pll/chip_record.h"
#include "pll/chip_shortform.h"
#include "pll/design_spec.h"
#include "pll/pll_context.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ELTemplateLibrary;

// Engineering text of a value ("433.92MHz", "9.6kbps") as the pages show it.
std::string WizardEng(double value, const char* unit);

// The chips of the chip library, in library order.
struct WizardChipCatalogue {
    std::vector<SynthChipContext> chips;
    const SynthChipContext* Find(const std::string& name) const;
};
// Reads the application's chip library ("Marrowind" in the chip folder); an
// unreadable library gives an empty catalogue.
WizardChipCatalogue LoadWizardChipCatalogue();

// What the pages of one run share.
struct WizardRun {
    WizardRun(DesignSpecification& spec, const WizardChipCatalogue& chips, WizardSheet* sheet = nullptr)
        : spec(spec), chips(chips), sheet(sheet) {}
    DesignSpecification& spec;
    const WizardChipCatalogue& chips;
    WizardSheet* sheet = nullptr; // its forward flag; null: always forward
    // Asked with a question that has OK and Cancel; true for OK. Unset: OK.
    std::function<bool(const std::string&)> confirm;
    // Shows why a typed value was refused. Unset: a message box.
    std::function<void(const std::string&)> refuse;

    bool EnteredForward() const { return !sheet || sheet->Forward(); }
    // Entered moving forward in a new design: take the template's defaults.
    bool UseDefaults() const {
        return EnteredForward() && !spec.HasChangeFlag(DesignSpecification::PropertiesEdited);
    }
    bool TemplateNumber(const char* name, double& out) const;
    bool TemplateText(const char* name, std::string& out) const;
    // The requirements the chips are matched against: the channel range, one
    // channel, fractional-N chips, and with `withCrystal` the crystal.
    PLLContext Requirements(bool withCrystal) const;
};

// Every page keeps the text of its last refusal for the window to show.
//
// A page's numbers are numeric parameters, which its numeric edit boxes show:
// the parameter parses what is typed (prefixes and units, "2.5k"), checks its
// own limits, steps on Page Up and Page Down, and then asks the page, its
// owner, by parameter id. The page's rule accepts the value into the page or
// refuses it with its message; a refused value leaves the parameter and the
// page as they were.
class WizardPresenter : public WizardPageRules, public YAUpdateSource {
public:
    explicit WizardPresenter(WizardRun& run) : run(run) {}
    WizardRun& run;
    std::string message;
    std::string caption; // "ERROR" or the program's title
    // Called after the page took a typed value (dependent texts follow it).
    std::function<void()> changed;

    // A typed or stepped value of the parameter `id`, through the page's rule
    // below; a refusal's message is shown (WizardRun::refuse).
    int UpdateFromView(int id) override;
    // The page's rule for a value of parameter `id`: true takes it into the
    // page, false refuses it (with `message` when the user is told why).
    virtual bool UpdateFromView(int id, double value);
    // The page's parameter of `id`; null when there is none.
    virtual ELDouble* Parameter(int id);
    // Shows the page's current values in its parameters (and so in the boxes).
    virtual void ShowValues() {}

protected:
    // Sets up a numeric parameter of the page owned by the page; `label` is
    // the name the field's messages give it ("Lower Band Edge").
    void SetUpParameter(ELDouble& p, int id, const char* label, const char* units, std::uint32_t flags,
                        double value);

private:
    // A refusal's message box takes the focus from the box being committed,
    // which would commit the same text again underneath it.
    bool inUpdate_ = false;
};

// ---------------------------------------------------------------------------
// Design template (new designs only).
class WizardTemplatePage : public WizardPresenter {
public:
    WizardTemplatePage(WizardRun& run, std::string libraryPath);
    ~WizardTemplatePage() override;
    void RefreshPage() override;
    bool ValidateAndStore() override;
    // Loads the template of entry `index` of `entries` and describes it.
    void Select(int index);

    std::vector<std::string> entries; // "default" first, then the library's models
    int selected = -1;
    std::string description;

private:
    std::string libraryPath_;
    std::unique_ptr<ELTemplateLibrary> library_;
};

// ---------------------------------------------------------------------------
// Operating frequency: band, channel width, crystal.
class WizardFrequencyPage : public WizardPresenter {
public:
    explicit WizardFrequencyPage(WizardRun& run);
    void InitPage() override;
    void RefreshPage() override;
    bool ValidateAndStore() override;
    // A typed value of field `id` (0 lower edge, 1 upper edge, 2 channel
    // width, 3 crystal); false refuses it with `message`.
    using WizardPresenter::UpdateFromView;
    bool UpdateFromView(int id, double value) override;
    ELDouble* Parameter(int id) override;
    void ShowValues() override;
    // "Single Channel": the channel width becomes the band.
    bool SingleChannel();

    double lower = 0.1e9;
    double upper = 0.13e9;
    double width = 20e3;
    double crystal = 10e6;
    bool specifyCrystal = false;
    bool crystalEnabled = true;         // false for a template with a fixed crystal
    std::array<ELDouble, 4> parameters; // by id
};

// ---------------------------------------------------------------------------
// Design type, external amplifiers and data rate.
class WizardDataRatePage : public WizardPresenter {
public:
    explicit WizardDataRatePage(WizardRun& run);
    void InitPage() override;
    void RefreshPage() override;
    bool ValidateAndStore() override;
    // Ids: 1 data rate, 2 PA gain, 3 LNA gain, 4 LNA noise figure.
    using WizardPresenter::UpdateFromView;
    bool UpdateFromView(int id, double value) override;
    ELDouble* Parameter(int id) override;
    void ShowValues() override;
    // The radio buttons: updates the maximum-rate text only.
    void SetTransceiver(bool transceiver);
    double MaxRate() const { return transceiver ? maxTransceiverRate : maxTransmitterRate; }
    std::string MaxRateText() const;

    bool transceiver = false;
    bool externalPa = false;
    bool externalLna = false;
    bool transmitterEnabled = true; // the radio buttons (a locked chip fixes its type)
    bool transceiverEnabled = true;
    double dataRate = 0.0;
    double paGain = 10.0;
    double lnaGain = 10.0;
    double lnaNoiseFigure = 3.0;
    double maxTransmitterRate = 0.0;
    double maxTransceiverRate = 0.0;
    std::array<ELDouble, 5> parameters; // by id (0 unused)

private:
    void ComputeMaxRates();
};

// ---------------------------------------------------------------------------
// Chip, modulation, deviation or depth, VCO configuration.
class WizardChipPage : public WizardPresenter {
public:
    // What the shared numeric field shows for a modulation.
    enum class Field { None, Depth, Deviation };

    explicit WizardChipPage(WizardRun& run);
    void RefreshPage() override;
    bool ValidateAndStore() override;
    bool OfferFinish() override;
    // Ids: 1 desired deviation, 2 desired depth.
    using WizardPresenter::UpdateFromView;
    bool UpdateFromView(int id, double value) override;
    ELDouble* Parameter(int id) override;
    void ShowValues() override;
    // The parameter the shared numeric field shows; null when hidden.
    ELDouble* FieldParameter();
    void SelectChip(const std::string& name);
    void SelectModulation(const std::string& name);
    void SelectOutputDivider(int divider);

    // The chips that fit the requirements; `whyEmpty` says why when none.
    std::vector<std::string> chipNames;
    std::string whyEmpty;
    std::string chip;
    int chipCode = 0;
    std::string chipDescription;
    std::vector<std::string> modulations;
    std::string modulation;
    Field field = Field::None;
    std::string fieldLabel;
    std::string note;
    std::string indexText; // empty when hidden
    // With a crystal specified: the crystal the design will plan on instead
    // and why, when the chip cannot use the one given at the data rate with
    // the chosen modulation; empty (and hidden) otherwise.
    std::string crystalNote;
    std::vector<std::string> configurations; // shown when not exactly one candidate
    bool showConfigurations = false;
    int configuration = 0;
    bool showOutputDivider = false;
    int outputDivider = 1;
    std::string outputDividerNote;
    double deviation = 0.0;
    double depth = 50.0;
    ELDouble deviationParameter;
    ELDouble depthParameter;

private:
    void FillChipList(const std::string& preselect);
    void UpdateModulationIndex();
    void UpdateCrystalNote();
    PLLChipShortform summary_;
};

// ---------------------------------------------------------------------------
// Loop filter and op-amp.
class WizardLoopFilterPage : public WizardPresenter {
public:
    // `opAmpLibraries`: the titles of the op-amp folder's libraries; the
    // models of a library come from `opAmpModels`.
    WizardLoopFilterPage(WizardRun& run, std::vector<std::string> opAmpLibraries,
                         std::function<std::vector<std::string>(const std::string&)> opAmpModels);
    void InitPage() override;
    void RefreshPage() override;
    bool ValidateAndStore() override;
    // Ids: 1 V-, 2 V+.
    using WizardPresenter::UpdateFromView;
    bool UpdateFromView(int id, double value) override;
    ELDouble* Parameter(int id) override;
    void ShowValues() override;
    void StepType(int direction); // +1 "Next >>", -1 "<< Prev"
    void SetOpAmpChoice(int choice);
    void SelectLibrary(const std::string& name);
    std::string TypeName() const;

    static constexpr int kTypes[2] = {1, 2};
    int type = 1;
    int opAmpChoice = 0;
    double railPos = 15.0;
    double railNeg = -15.0;
    std::vector<std::string> libraries;
    std::vector<std::string> models;
    std::string library;
    std::string model;
    bool prevEnabled = false;
    bool nextEnabled = true;
    // Enabled states that follow the type and the op-amp choice.
    bool opAmpRadiosEnabled = false;
    bool railsEnabled = false;
    bool combosEnabled = false;
    bool noteShown = false;
    ELDouble railNegParameter;
    ELDouble railPosParameter;

private:
    void UpdateControls();
    std::function<std::vector<std::string>(const std::string&)> opAmpModels_;
};

// ---------------------------------------------------------------------------
// VCO: a library model or a custom VCO given by Kv.
class WizardVcoPage : public WizardPresenter {
public:
    // `libraries`: the VCO libraries' titles; `readModels` lists a library's
    // models that fit the band; `readModel` reads one into a record (false
    // when it cannot).
    WizardVcoPage(WizardRun& run, std::vector<std::string> libraries,
                  std::function<std::vector<std::string>(const std::string&)> readModels,
                  std::function<bool(const std::string&, const std::string&, VCOContext&)> readModel);
    void InitPage() override;
    void RefreshPage() override;
    bool ValidateAndStore() override;
    // Id 1: Kv.
    using WizardPresenter::UpdateFromView;
    bool UpdateFromView(int id, double value) override;
    ELDouble* Parameter(int id) override;
    void ShowValues() override;
    void SetChoice(int choice); // 0 from library, 1 custom
    void SelectLibrary(const std::string& name);
    void SelectModel(const std::string& name);
    // The VCO frequencies of the first and last channel.
    double F1() const;
    double F2() const;

    int choice = 1;
    double kv = 10e6;
    bool centreComputed = false;
    double centreFrequency = 0.0;
    double centreVoltage = 0.0;
    std::vector<std::string> libraries;
    std::vector<std::string> models;
    std::string library;
    std::string model;
    std::string info;
    bool libraryControlsEnabled = false;
    bool kvEnabled = true;
    ELDouble kvParameter;

private:
    void UpdateInfo();
    std::function<std::vector<std::string>(const std::string&)> readModels_;
    std::function<bool(const std::string&, const std::string&, VCOContext&)> readModel_;
};
