#pragma once
// The choice parameter: a design parameter whose value is one text out of a
// set (a modulation, a loop-filter type, a receiver mode, a library model, a
// selector of a template), or a free text. The entries come from one of three
// sources: a list of options (with "none", "ideal" and "custom" put in front
// on request), an array, or a table of texts with ids. Like the numeric
// parameter it may be linked (the program chooses) or unlinked (the user
// chose), asks its owner before a user's choice takes effect, shows an icon
// and stores itself in the design file.

#include "elements/el_list_parameter.h"
#include "elements/object_templates.h"
#include "framework/containers.h"
#include "framework/context_menu.h"
#include "framework/data_flow.h"

#include <cstdint>
#include <string>
#include <vector>

class ELIconSubItem;
namespace qw {
class Archive;
}

class ELModel : public ELListParameter {
public:
    // Bits of the state word `flags`.
    enum : std::uint32_t {
        ListMode = 0x1,
        WithCustom = 0x2,
        WithIdeal = 0x4,
        WithNone = 0x8,
        Check1 = 0x10,
        Check1State = 0x20,
        Check2 = 0x40,
        Check2State = 0x80,
        Editable = 0x200,
        ArrayMode = 0x1000,
        IdMode = 0x2000,
        UserChoice = 0x8000,
        Linkable = 0x10000,
        Unlinked = 0x20000,
        OwnerIcon = 0x40000,
        HelpIcon = 0x80000,
        HasAlternate = 0x4000000,
        NotifySelect = 0x80000000,
    };
    static constexpr qw::CommandId kWhatsThis = 32902;
    static constexpr int kRecordVersion = 2;
    // Option lists longer than this are refused when read from a file.
    static constexpr std::uint32_t kMaxOptions = 4096;

    explicit ELModel(std::string name = {});
    ~ELModel() override;

    // --- YASymbol.
    int GetSymbolType() const override { return kChoiceParameter; }
    int GetValueType() const override { return 4; }
    int GetNumber(double&) const override { return 0; }

    // --- ELVariable.
    bool CheckDefined(std::string& messages) override;
    bool IsUnset() override { return text.empty(); }
    void SetModifiedMark(int value) override;
    void BindListRow(EdListRow* newRow) override;
    void DetachListRow() override;
    // The id of the selected table entry; -1 when there is none.
    int GetSelectedId() override;
    void BindTemplate(ELTemplate* entry, int reset) override;
    void SetEditable(bool on) override;
    int SetValueText(const std::string& value) override { return SelectText(value, 1); }
    int GetValueText(std::string& out) override {
        out = text;
        return 1;
    }
    void InitFromTemplate() override;

    // --- Selection.
    // The owner-checked selection of a text for the user: 1 when taken.
    int SetTextValue(const std::string& value, bool refresh);
    int SelectId(int id);
    void SetOptions(const std::vector<std::string>* list, bool refresh);
    int SelectText(const std::string& value, bool refresh);
    int SelectIndex(int index, bool refresh);
    void SelectIdeal(bool refresh) { SelectText("ideal", refresh); }
    void SelectCustom(bool refresh) { SelectText("custom", refresh); }
    void SelectNone(bool refresh) { SelectText("none", refresh); }
    void SetCheckState1(bool on, bool refresh);
    void SetCheckState2(bool on, bool refresh);
    int FindAndSelectText(const std::string& value);
    int FindText(const std::string& value) const;

    // --- The id table.
    void SetIdTable(const CStringWithID* entries, int count, int id);
    // Removes an entry that is not the selected one; the selection stays on
    // its entry.
    int RemoveId(int id);
    void SetOptionFilter(std::uint32_t mask);

    // --- The user's choice across the program's own selections.
    struct UserState {
        std::string text;
        std::uint32_t bits = 0;
    };
    UserState SaveUser() const { return {text, flags & (UserChoice | Unlinked)}; }
    // After the program rebuilt the entries or read its record again: selects
    // the saved text with the user's state when the entries still hold it.
    // False, and the selection as it is, for a choice the user had not made
    // or one the entries lost.
    bool RestoreUser(const UserState& saved);
    // The program has selected another entry in place of the user's choice
    // `saved`, as a change it is tied to asks: the value cell's tip says `why`.
    void NoteReplaced(const UserState& saved, const std::string& why);

    // --- Link states.
    int SetCalculatedChoice(int id);
    void RevertToLinked();
    void RefreshState();
    int GetIconIndex() const;
    // 1 when the next (or previous) entry was chosen.
    int Step(bool next);

    // The design-file record; reading refuses another parameter's record and
    // overlong lists (qw::ArchiveError).
    void Serialize(qw::Archive& ar);

    // --- YAStringSource.
    int UpdateFromView(int viewKey) override;
    int HandleViewEvent(int viewKey, int kind, int code) override;
    int GetEditKind() override;
    int HasUnits() override { return 0; }
    std::string GetUnitText() override { return {}; }
    int GetAlternateText(std::string& out) override;
    int GetChoices(std::vector<std::string>& list) override;

    // --- Context menu: "What's this".
    bool BuildContextMenu(std::vector<qw::MenuItemDef>& items) override;
    bool OnCommand(qw::CommandId id) override;
    bool HasCommand(qw::CommandId id) const override { return id == kWhatsThis; }

    bool Has(std::uint32_t bits) const { return (flags & bits) != 0; }
    // The number of entries of the active source.
    int CountEntries() const;
    std::string EntryText(int index) const;

    std::uint32_t flags = 0;
    std::string label;
    std::string alternateText;
    std::int32_t helpId = 0;
    std::vector<std::string> options;
    std::vector<std::string> optionArray;
    std::uint32_t optionMask = 0;
    Vector<CStringWithID> idTable;
    std::int32_t selectedIndex = 0;
    std::string userText;
    std::int32_t userId = -1;

protected:
    std::string IconStateTip() const override;
    bool ViewsEditable() const override { return (flags & Editable) != 0; }

private:
    void ApplyColour();
    void SelectLast(bool byText, int id);
    void NotifyOwnerOfSelection();
    void TakeUserChoice();
    void KeepSelectionInRange();
    // The check box behind `stateBit` (set means off): tells the owner
    // `onEvent` or `offEvent` when the state changes and updates the icon.
    void SetCheckState(std::uint32_t stateBit, int onEvent, int offEvent, bool on, bool refresh);
};
