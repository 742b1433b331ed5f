#pragma once
// The numeric parameter: every number that a user can set in a design. Beyond
// its value it remembers whether the program calculated it, the user typed it
// or a chip, VCO or op-amp library gave it (shown by the link icon and the text
// colour), checks limits, keeps an optional list of allowed values, steps by
// a chosen increment method, formats itself with SI prefixes and units, may be
// "Not Used" or switched inactive, and stores all of it in the design file.
// Its owner (the model object's data-source part) is asked before every user
// change takes effect and may refuse it.
//
// Three link states of a linkable parameter: linked (the program's value,
// window-text colour, icon 4), unlinked (the user's value in use, blue, icon
// 5) and force-linked (the user's value kept aside because the program found
// it unsuitable, red, icon 6).

#include "elements/el_list_parameter.h"
#include "framework/containers.h"
#include "framework/context_menu.h"
#include "framework/data_flow.h"

#include <cstdint>
#include <string>
#include <vector>

class ELIconSubItem;
class ParamValue;
namespace qw {
class Archive;
}

class ELDouble : public ELListParameter {
public:
    // Bits of the state word `flags` (model objects test them directly).
    enum : std::uint32_t {
        Integer = 0x1,
        LibraryUnset = 0x2, // with FromLibrary and without UserValue: counts as unset
        TemplateMark = 0x4,
        HasList = 0x8,
        SmartExponents = 0x10,
        EngMultipliers = 0x20,
        SnapStep = 0x40,
        FromLibrary = 0x100,
        Fixed = 0x200,
        Editable = 0x400,
        Linkable = 0x800,
        UserValue = 0x1000,
        Unlinked = 0x2000,
        CheckBox = 0x4000,
        Checked = 0x8000,
        Switchable = 0x10000,
        Switchable2 = 0x20000,
        Inactive = 0x40000,
        Optional = 0x200000,
        NotUsed = 0x400000,
        SignKey = 0x800000,
        MinInclusive = 0x1000000,
        MaxInclusive = 0x2000000,
        MinExclusive = 0x4000000,
        MaxExclusive = 0x8000000,
        ValueSet = 0x40000000,
    };
    // Bits of `viewFlags`.
    enum : std::uint32_t {
        KeptClickable = 0x1,
        KeptDrawn = 0x2,
        IconSwitch = 0x4,  // check box (CheckBox) or active/inactive switch (Switchable)
        IconSwitch2 = 0x8, // active/inactive switch for Switchable2
        IconOwner = 0x200, // a click goes to the owner as event 5
        IconHelp = 0x400,
    };
    // Bits of `format` above the digit count (bits 0..15).
    enum : std::uint32_t {
        FormatDecimals = 0x1000000,
        FormatAutoDigits = 0x2000000,
        FormatFixed = 0x4000000,
        FormatPowerOfTwo = 0x8000000,
    };
    enum IncrementMethod { StepNone = 0, StepAdd, StepMultiply, Step125, StepE12, StepE24, StepE48, StepE96 };
    // Menu commands.
    enum : qw::CommandId {
        CmdProperties = 32900,
        CmdWhatsThis = 32901,
        CmdOverrideLibrary = 32902,
        CmdEngMultipliers = 32903,
        CmdUserOverride = 32904,
        CmdSetUnused = 32905,
    };
    // Owner events besides committed values (HandleViewEvent kinds).
    static constexpr int kEventKey = 1;
    static constexpr int kEventIconClick = 2;
    static constexpr int kEventNotUsed = 4;
    static constexpr int kEventOwnerIcon = 5;
    // Text colours (0x00BBGGRR).
    static constexpr std::uint32_t kUserColour = 0xFF0000;   // blue
    static constexpr std::uint32_t kForcedColour = 0x0000FF; // red
    // Value lists longer than this are refused when read from a file.
    static constexpr std::int32_t kMaxListEntries = 65536;

    explicit ELDouble(std::string name = {});
    ~ELDouble() override;

    // --- YASymbol.
    int GetSymbolType() const override { return kNumericParameter; }
    int GetValueType() const override { return 1; }
    int GetNumber(double& out) const override {
        out = value;
        return 1;
    }

    // --- ELVariable.
    bool CheckDefined(std::string& messages) override;
    bool IsUnset() override;
    void SetModifiedMark(int) override {}
    void BindListRow(EdListRow* newRow) override;
    void DetachListRow() override;
    int GetSelectedId() override { return -1; }
    void BindTemplate(ELTemplate* entry, int reset) override;
    void SetEditable(bool on) override;
    int SetUserValue(double x) override;
    int GetDouble(double& out) override {
        out = value;
        return 1;
    }
    void InitFromTemplate() override;

    // --- Values.
    void SetNearestValue(double x, bool refresh);
    // 1..10 significant digits (the form bits are cleared); other counts
    // leave the format alone. Redisplays.
    void SetFormat(int digits, bool refresh);
    void SetUnits(const std::string& newUnits, bool refresh);
    // Sets the value without checks, state changes or owner questions; while
    // inactive the value goes aside (parkedValue).
    void SetValue(double x, bool refresh);
    void SetRawValue(double x) { value = x; }
    // The user's entry of a value: 1 when taken, 0 when the owner refused
    // (then nothing of the parameter has changed).
    int EnterValue(double x, bool refresh, bool notify);
    // Asks the owner about the current value; 0 when it refused.
    int NotifyOwner();
    // Switches between active and inactive (unusedValue stands in while
    // inactive), asking the owner; a refusal changes nothing.
    void SetUnused(bool inUse, bool refresh);
    void SetFromParamTable(const ParamValue& record, bool refresh);
    void SetFromParamValue(const ParamValue& record);
    void Setup(const std::string& newName, const std::string& newUnits, YAUpdateSource* newOwner, int id,
               std::uint32_t stateWord, double defaultValue);

    // Shows "--" in place of the value until the value is shown again (by
    // ShowValue, or by any new value): the program could not compute it for
    // the design as it is now. The value, and what the design file keeps,
    // stay as they were.
    void ShowNoValue();
    void ShowValue();
    bool ShowsNoValue() const;
    // Shows `x` in place of the value, in the same form, until the value is
    // shown again: what the program uses comes from elsewhere (a table) while
    // the parameter keeps what the design file stores.
    void ShowValueInstead(double x);

    // --- Link states.
    void SetCalculatedValue(double x);
    void RestoreUserValue();
    void RevertToLinked(bool notify);
    void SetNotUsed(bool notUsed, bool notify, bool refresh);
    void OverrideLibrary(bool on);
    // The program's value in place of the user's, where a change the design
    // rules tie this value to replaces it: the value shows as calculated and
    // the value cell's tip says `why` (when the user had set it).
    void ReplaceUserValue(double x, const std::string& why);
    // The user's value and state as they stand, to be given back after the
    // program has read its record or its source again (RestoreUser).
    struct UserState {
        double value = 0.0;
        double reference = 0.0;
        std::uint32_t bits = 0;
    };
    UserState SaveUser() const { return {value, referenceValue, flags & (UserValue | Unlinked)}; }
    // Gives back a saved user's value (nothing for one the user had not set).
    void RestoreUser(const UserState& saved);

    // --- Value lists.
    void SetDiscreteList(const Vector<double>& list);
    void SetDiscreteArray(int count, const double* values);
    double GetMaxValue() const;
    double GetMinValue() const;
    double NearestDiscreteValue(double x) const;
    int NearestDiscreteIndex() const;
    int GetDiscreteIndex() const;
    // direction -1: the largest entry below x; +1: the smallest above.
    bool AdjacentDiscreteValue(double& out, double x, int direction) const;
    bool IsValueAllowed(double x) const;

    // --- Display.
    void SetLabel(const std::string& text);
    std::string GetLabel() const;
    // GetLabel, or "Value" for a parameter without a label or name, as the
    // messages about its values name it.
    std::string LabelOrValue() const;
    void SetEngMultipliers(bool on);
    std::string FormatNumber(double x) const;
    // A typed or stepped number as a message quotes it: the display form
    // with all the digits it has (up to seven), without leading blanks.
    std::string FormatTypedNumber(double x) const;
    int GetIconIndex() const;
    std::uint32_t GetTextColour() const;
    void RefreshState();

    // --- Entry checks and steps.
    // Rounds an integer parameter, then tests the bounds; on a failure x
    // becomes the violated bound, the editing view is told, and false returns.
    bool CheckLimits(double& x);
    // Whether `x` lies within the bounds, as CheckLimits tests them but
    // without rounding or telling anyone (a value list is no bound here).
    bool WithinLimits(double x) const;
    // The step keys: 1 when a new value was entered.
    int Step(bool up);

    // The design-file record. Reading refuses a record of another
    // parameter's name and an overlong value list (qw::ArchiveError).
    void Serialize(qw::Archive& ar);

    // --- YAStringSource: typed text, keys and icon clicks.
    int UpdateFromView(int viewKey) override;
    int HandleViewEvent(int viewKey, int kind, int code) override;
    int GetEditKind() override;
    int HasUnits() override;
    std::string GetUnitText() override;
    std::string GetBaseUnitText() override { return units; }
    int GetAlternateText(std::string&) override { return 0; }
    // A value shown with its own digits opens for editing with all of them
    // (up to ten), so that a frequency between channels is not cut to the
    // display's seven.
    int GetEditText(std::string& out) override;
    int GetChoices(std::vector<std::string>& list) override;

    // --- Context menu.
    bool BuildContextMenu(std::vector<qw::MenuItemDef>& items) override;
    bool OnCommand(qw::CommandId id) override;
    bool HasCommand(qw::CommandId id) const override;
    bool OnUpdateCommand(qw::CmdUI& ui) override;
    // Runs the property sheet ("Edit" and "Format" pages).
    void ShowProperties();
    // The window layer's property sheet; without one nothing is shown.
    using PropertiesPresenter = void (*)(ELDouble& parameter);
    static void SetPropertiesPresenter(PropertiesPresenter presenter);

    bool Has(std::uint32_t bits) const { return (flags & bits) != 0; }

    double value = 0.0;
    std::int32_t helpId = 0;
    std::uint32_t flags = 0x40000030;
    std::uint32_t viewFlags = 0;
    std::string label;
    std::uint32_t format = 3;
    std::string units;
    float addStep = 1.0f;
    float factor = 1.1f;
    std::int32_t incrementMethod = StepMultiply;
    double referenceValue = 0.0;
    double unusedValue = 0.0;
    double parkedValue = 0.0;
    Vector<double> valueList;
    double minimum = 0.0;
    double maximum = 0.0;

protected:
    std::string IconStateTip() const override;
    bool ViewsEditable() const override { return (flags & Editable) && !(flags & NotUsed); }

private:
    // The display form bits for FormatEngineering; `forChoices` leaves out
    // automatic digits and powers of two.
    int FormBits(bool forChoices) const;
    // The display form of `x` with a digits word of FormatEngineering.
    std::string FormatWithDigits(double x, int digits) const;
    std::string BuildText() const;
    // Rebuilds the display text from the current value (never touching the
    // value kept aside while inactive) and with `refresh` shows it.
    void Redisplay(bool refresh);
    void ApplyColour();
    void ShowEditError(const std::string& message);
    void ToggleActive();
};

// The "Edit" page of the property sheet: the increment method, its factor and
// step, and smart exponents. Its own step parameter refuses steps <= 0.
class ELDoubleEditPageModel : public YAUpdateSource {
public:
    ELDoubleEditPageModel();
    // Id 1 (the step): refuses a step that is not above 0 with a message box.
    int UpdateFromView(int id) override;
    // The range check of the factor (1 to 2); the message when it fails.
    bool ValidateFactor(std::string& message) const;

    ELDouble stepParameter;
    double factor = 1.1;
    int incrementMethod = -1;
    int smartExponents = 0;
};

// The "Format" page: number form, significant digits and units.
struct ELDoubleFormatPageModel {
    enum Form { FormInteger = 0, FormScientific = 1, FormEngineering = 2 };
    // The range check of the digits (1 to 10); the message when it fails.
    bool ValidateDigits(std::string& message) const;

    int disableUnits = 0;
    int form = -1;
    int digits = 0;
    std::string units;
};

// Fills both pages from a parameter, and applies them after OK.
void LoadPropertyPages(const ELDouble& parameter, ELDoubleEditPageModel& edit,
                       ELDoubleFormatPageModel& format);
void ApplyPropertyPages(ELDouble& parameter, const ELDoubleEditPageModel& edit,
                        const ELDoubleFormatPageModel& format);

// The small dialog that asks for one number: it shows the value with SI
// prefixes and three digits in a numeric edit box bound to its own parameter.
class EditELDoubleModel : public YAUpdateSource {
public:
    // Sets the own parameter up from `value` and `units`.
    void Initialise();
    // Id 1 only: the own parameter's value is taken.
    int UpdateFromView(int id) override { return id == 1 ? 1 : 0; }
    // After OK: `value` becomes the own parameter's value.
    void Save() { value = parameter.value; }

    ELDouble parameter;
    std::string prompt;
    double value = 0.0;
    std::string units;
    std::string title;
};
