#pragma once
// The hub of one design document: it owns the current specification (and the
// pending one while a wizard hands one over), the frequency plan, the divider
// record, the options and the chip's auxiliary data; it makes a specification
// current and plans its frequencies; it links the model objects and answers
// the design rules they ask for.
//
// Calls into the model objects go through the hooks they registered; the
// dialogs go through DesignUi (without one every dialog counts as cancelled)
// and the message boxes through the platform's presenter.

#include "link/link_design_context.h"
#include "pll/design_options.h"
#include "pll/design_spec.h"
#include "pll/freq_plan.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DesignUi;
class ELTemplateLibrary;
class SimpleIniFile;
namespace qw {
class Archive;
}

class QorDesignContext : public LinkDesignContext {
public:
    // Message texts of the design.
    static constexpr const char* kMissingAuxDataFile = "Missing auxData.ldr file";
    static constexpr const char* kMissingAuxData = "Missing Aux Data for %s";
    static constexpr const char* kNoPlan =
        "Unfortunately Quenwick cannot find a suitable combination"
        " of frequencies to meet your specified data rate and reference frequencies"
        " The Frequency Wizard will now run so that you can adjust these";
    static constexpr const char* kError801 =
        "An internal error has occurred.  You should close this design."
        " Try to design with slightly different frequencies, if this problem persists"
        " please contact support and report Error 801";
    static constexpr const char* kNoChip = "No chip has been chosen for this design.";
    static constexpr const char* kNoChipRecord =
        "This design holds no data for its chip %s, so its frequencies cannot be planned."
        " Choose the chip again in Design Properties.";

    // `document` is the design document's object part. `auxDataPath` is the
    // chip aux-data library; empty: "auxData.ldr" in the resource folder.
    explicit QorDesignContext(YAWorkbookDocObject* document, std::string auxDataPath = {});
    ~QorDesignContext() override;

    // The window layer's dialogs; null: every dialog counts as cancelled.
    void SetUi(DesignUi* ui) { ui_ = ui; }

    // --- The design.
    const DesignSpecification& Spec() const override { return *current; }
    const FreqPlan& Plan() const override { return plan; }
    const DividerRecord& Divider() const override { return dividerRecord; }
    const DesignOptions& Options() const override { return options; }
    LibraryObject* ChipAuxData() const override { return chipAuxData.get(); }
    // Write access for the document, the design file and the dialogs.
    DesignSpecification& Current() { return *current; }
    FreqPlan& MutablePlan() { return plan; }
    DividerRecord& MutableDivider() { return dividerRecord; }
    DesignOptions& MutableOptions() { return options; }
    // Hands over a specification to be made current by ApplySpecification.
    void SetPending(std::unique_ptr<DesignSpecification> spec) { pending = std::move(spec); }
    DesignSpecification* Pending() const { return pending.get(); }

    // --- Set-up.
    // Rebuilds the chip's aux data for the current chip name; reports a
    // missing library or model and leaves the aux data null.
    void LoadChipAuxData();
    // The data-flow links between the registered model objects.
    void LinkModelObjects();
    // Takes the chip and band of the current specification into the plan (or
    // the divider record of the divider-record chip). A specification without
    // a chip record is refused with a message (false) and the plan is left.
    bool RefreshPlanFromSpecification();
    // apply 1: makes the pending specification current and plans it; 0:
    // discards it. Returns 1 when a specification was made current. A pending
    // specification without a chip, or without its chip record, is refused
    // (message; the current one stays) and discarded.
    int ApplySpecification(int apply);
    // The Options command: 1 when the option word changed.
    int EditOptions();

    // --- Design rules.
    std::string GetChipName() const override { return current->chipName; }
    std::string GetFrequencyText() const override;
    bool IsDataRateQuantised() const override;
    bool IsFrequencyInBand(double f) const override;
    double GetChannelStep() const override;
    double RoundToChannel(double f) const override;
    bool GetPLLSetup(double f, PLLSetup& setup) const override;
    std::complex<double> LoopGainTerm(double offsetHz) const override;
    double DefaultLoopBandwidth() const override;
    double GetBandCentre() const override;
    double TuningVoltageAtMaxFrequency() const override;
    double QuantiseDeviation(double deviation, int direction) override;
    double QuantiseDataRate(double rate, int direction) override;
    double SignalBandwidth() const override;
    double ReceiverBandwidth() const override;

    // --- Setters.
    void SetLockDetectType(int type) override;
    void SetDesiredDepth(double percent) override;
    void SetDesiredDeviation(double hz) override;
    int SetDataRate(double rate) override;
    void SetModulationByName(const std::string& name) override;
    void RequestRecalcAll() override;
    int RunFrequencyWizard() override;

    // --- The design file and the programming hand-off.
    // The context's record: options, specification, plan, divider record and
    // the model objects' records. Loading also rebuilds the chip's aux data,
    // the plan's derived members and the divider grids; it throws
    // qw::ArchiveError on a short or malformed record, after which the
    // context holds a partly read design and must be discarded.
    static constexpr std::uint16_t kRecordVersion = 2;
    void Serialize(qw::Archive& ar);
    // The design's keys of the hand-off file and those of its model objects.
    void WriteProgrammingIni(SimpleIniFile& ini);
    // The programming program of this design (a bare name) and whether it
    // was found in the programming folder.
    std::string programName;
    bool programFound = false;
    // The program the design file names: the one it was read with, or the
    // user's choice in Configure Programming. A program taken because it is
    // the only one for the chip is used but not stored, so that finding it
    // is no change to save.
    std::string programChoice;

    // The design document redraws its schematic from the design record; empty
    // while the document has no schematic.
    std::function<void(const DesignSpecification&)> updateSchematic;
    // The library's path as opened (empty when it could not be indexed).
    std::string AuxDataPath() const;

    // What reading the design file repaired (stored values that were not
    // numbers, replaced by their defaults): each text is logged as a warning
    // once, after the next recalculation.
    void NoteRepairs(const std::vector<std::string>& texts);
    const std::vector<std::string>& PendingRepairs() const { return repairs_; }
    // Why the plan did not take the crystal the design specifies (the
    // frequency plan's note), logged once after the next recalculation;
    // empty when it took it.
    const std::string& PendingCrystalNote() const { return crystalNote_; }
    // A value that a change of the design's properties may move: its label,
    // its text before the change and how to read its text now.
    struct MovedValue {
        std::string label;
        std::string before;
        std::function<std::string()> now;
    };
    // After the next recalculation the log says once which of `values` the
    // change `cause` (what the user changed) moved, from what to what.
    void NoteMovedValues(std::vector<MovedValue> values, std::string cause);
    // After the next recalculation the log says once, as a warning, why the
    // VCO cannot reach the channels the change `cause` moved (`problem` says
    // it then; empty: it reaches them).
    void NoteVcoReach(std::function<std::string()> problem, std::string cause);
    int ReportStandingWarnings() override;

private:
    // A warning said as every model message is: in the log, else in a box.
    void SayWarning(int messageId, const std::string& detail);
    void Report(const std::string& text);
    bool UsesDividerRecord() const { return current->HasDesignFlag(DesignSpecification::DividerRecordPath); }
    // Runs the Frequency Wizard dialog; false when there is no window layer.
    bool RunWizardDialog();

    DesignUi* ui_ = nullptr;
    std::unique_ptr<ELTemplateLibrary> chipDataLibrary;
    std::unique_ptr<LibraryObject> chipAuxData;
    std::unique_ptr<DesignSpecification> current;
    std::unique_ptr<DesignSpecification> pending;
    FreqPlan plan;
    DividerRecord dividerRecord;
    DesignOptions options;
    std::vector<std::string> repairs_;
    std::string crystalNote_;
    std::vector<MovedValue> movedValues_;
    std::string moveCause_;
    std::function<std::string()> vcoReach_;
    std::string reachCause_;
};
