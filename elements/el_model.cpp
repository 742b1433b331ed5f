/*
 * A choice parameter whose entries come from a string list, a string array or an id table, chosen
 * by the ListMode, ArrayMode and IdMode flags in that order; with none set, it holds free text.
 * The selection is the pair selectedIndex and text, kept in step by the Select and Find methods. A
 * choice from a view goes through SetTextValue, which asks the owner's UpdateFromView to accept it
 * and rolls back if it refuses. A choice the user makes sets UserChoice, plus Unlinked when the
 * parameter is Linkable; together these give the linked, unlinked and force-linked states that
 * drive the icon, colour and tip. Template binding fills the id table, and Serialize writes and
 * reads a versioned record.
 */
#include "elements/el_model.h"

#include "elements/el_double.h"
#include "elements/param_cells.h"
#include "platform/archive.h"
#include "platform/record_version.h"
#include "platform/ui_services.h"

#include <algorithm>
#include <cmath>

namespace {

// Tip for the force-linked state: UserChoice set without Unlinked.
const char* const kForcedTip =
    "Force Linked Icon: Indicates user value entered but unsuitable, program default value used";

// A template's default value taken as an integer index or id.
int AsInteger(double v) {
    // Non-finite or out-of-int values give -1, which callers treat as out of range and so fall
    // back to index 0. In range the value truncates toward zero: 2.7 gives 2 and -0.5 gives 0.
    if (!std::isfinite(v) || v < -2147483648.0 || v > 2147483647.0) return -1;
    return static_cast<int>(v);
}

} // namespace

ELModel::ELModel(std::string name) : ELListParameter(std::move(name)) {}

ELModel::~ELModel() {
    // Lets go of a row still bound so its cells stop referring to this parameter.
    if (row) DetachListRow();
}

// ---------------------------------------------------------------------------
// Entries

int ELModel::CountEntries() const {
    // When several mode bits are set, ListMode wins, then ArrayMode. With no mode there are no
    // entries.
    if (flags & ListMode) return static_cast<int>(options.size());
    if (flags & ArrayMode) return static_cast<int>(optionArray.size());
    if (flags & IdMode) return idTable.size;
    return 0;
}

std::string ELModel::EntryText(int index) const {
    // An out-of-range index gives empty text. The id table below is reached only in IdMode, since
    // otherwise the count is 0 and the range check returns first.
    if (index < 0 || index >= CountEntries()) return {};
    if (flags & ListMode) return options[static_cast<std::size_t>(index)];
    if (flags & ArrayMode) return optionArray[static_cast<std::size_t>(index)];
    return idTable[index].text;
}

int ELModel::FindText(const std::string& value) const {
    const int n = CountEntries();
    // Returns the first matching entry, or -1 if none matches.
    for (int i = 0; i < n; ++i)
        if (EntryText(i) == value) return i;
    return -1;
}

int ELModel::GetSelectedId() {
    // Reads the id table whatever the mode; an index outside it gives -1.
    if (selectedIndex < 0 || selectedIndex >= idTable.size) return -1;
    return idTable[selectedIndex].id;
}

void ELModel::KeepSelectionInRange() {
    const int n = CountEntries();
    // For example, with 3 entries an index of 5 becomes 2; with no entries it becomes 0.
    if (selectedIndex >= n) selectedIndex = n > 0 ? n - 1 : 0;
    if (selectedIndex < 0) selectedIndex = 0;
}

void ELModel::ApplyColour() {
    std::uint32_t colour = kListWindowText;
    // Only a Linkable user choice is coloured: unlinked gets the user colour and force-linked the
    // forced colour; everything else uses the list text colour.
    if ((flags & Linkable) && (flags & UserChoice))
        colour = (flags & Unlinked) ? ELDouble::kUserColour : ELDouble::kForcedColour;
    ShowColour(colour);
}

// ---------------------------------------------------------------------------
// Selection

int ELModel::FindAndSelectText(const std::string& value) {
    // In any entry mode the text must match an entry, or nothing changes and 0 is returned. Free
    // text is accepted as given.
    if (flags & (ListMode | ArrayMode | IdMode)) {
        const int i = FindText(value);
        if (i < 0) return 0;
        selectedIndex = i;
    }
    text = value;
    return 1;
}

int ELModel::SelectText(const std::string& value, bool refresh) {
    // UserChoice is cleared even when the text is not found, so a caller that must keep it
    // restores flags itself, as SetTextValue does.
    flags &= ~UserChoice;
    if (!FindAndSelectText(value)) return 0;
    if (refresh) PushText();
    return 1;
}

int ELModel::SelectIndex(int index, bool refresh) {
    flags &= ~UserChoice;
    // UserChoice is cleared before the range check, so a refused index still drops it.
    if (!(flags & (ListMode | ArrayMode | IdMode)) || index < 0 || index >= CountEntries()) return 0;
    selectedIndex = index;
    text = EntryText(index);
    // The owner is told only in pure id-table mode with NotifySelect set.
    if ((flags & IdMode) && !(flags & (ListMode | ArrayMode)) && (flags & NotifySelect) && owner)
        owner->Notify(parameterId, 1);
    if (refresh) PushText();
    return 1;
}

int ELModel::SelectId(int id) {
    for (int i = 0; i < idTable.size; ++i) {
        if (idTable[i].id != id) continue;
        // Selects the first entry with this id; an unknown id leaves the selection and returns 0.
        SelectIndex(i, 1);
        return 1;
    }
    return 0;
}

void ELModel::NotifyOwnerOfSelection() {
    if ((flags & NotifySelect) && owner) owner->Notify(parameterId, 1);
}

int ELModel::SetTextValue(const std::string& value, bool refresh) {
    const int oldIndex = selectedIndex;
    const std::string oldText = text;
    const std::uint32_t oldFlags = flags;
    // The selection is tried without repainting; restoring flags then undoes SelectText's clearing
    // of UserChoice.
    if (SelectText(value, 0)) {
        flags = oldFlags;
        NotifyOwnerOfSelection();
        if (owner) owner->editNote.clear(); // only the word on this choice
        // With no owner the choice is always accepted. Otherwise the owner's UpdateFromView
        // decides, and a refusal puts back the old index and text.
        if (!owner || owner->UpdateFromView(parameterId)) {
            TellEditOutcome(owner, false, label.empty() ? name : label, text);
            if (refresh) PushText();
            return 1;
        }
        TellEditOutcome(owner, true, label.empty() ? name : label, text);
        selectedIndex = oldIndex;
        text = oldText;
        // The rows were shown for the refused choice: show them for the old one.
        NotifyOwnerOfSelection();
        return 0;
    }
    // The text matched no entry, so index and text are put back.
    selectedIndex = oldIndex;
    text = oldText;
    return 0;
}

void ELModel::SetOptions(const std::vector<std::string>* list, bool refresh) {
    flags &= ~UserChoice;
    // A null list gives an empty one. Each extra is inserted at the front, so with all three and
    // list {"a"} the result is none, ideal, custom, a.
    options = list ? *list : std::vector<std::string>();
    if (flags & WithCustom) options.insert(options.begin(), "custom");
    if (flags & WithIdeal) options.insert(options.begin(), "ideal");
    if (flags & WithNone) options.insert(options.begin(), "none");
    if (options.empty()) {
        selectedIndex = 0;
        text.clear();
        if (refresh) PushText();
        return;
    }
    // If the current text is still present, only its index moves and nothing is repainted.
    // Otherwise the first entry is taken.
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (options[i] != text) continue;
        selectedIndex = static_cast<int>(i);
        return;
    }
    selectedIndex = 0;
    text = options[0];
    if (refresh) PushText();
}

// Turning on clears the state bit and sends onEvent to the owner; turning off sets it and sends
// offEvent. Nothing happens, not even an icon update, when the state is already as asked.
void ELModel::SetCheckState(std::uint32_t stateBit, int onEvent, int offEvent, bool on, bool refresh) {
    bool changed = false;
    if (on && (flags & stateBit)) {
        flags &= ~stateBit;
        if (owner) owner->HandleViewEvent(parameterId, onEvent, 0);
        changed = true;
    } else if (!on && !(flags & stateBit)) {
        flags |= stateBit;
        if (owner) owner->HandleViewEvent(parameterId, offEvent, 0);
        changed = true;
    }
    if (!changed || !iconCell) return;
    iconCell->iconIndex = GetIconIndex();
    if (refresh) iconCell->Refresh();
}

void ELModel::SetCheckState1(bool on, bool refresh) {
    SetCheckState(Check1State, 1, 2, on, refresh);
}

void ELModel::SetCheckState2(bool on, bool refresh) {
    SetCheckState(Check2State, 3, 4, on, refresh);
}

// ---------------------------------------------------------------------------
// The id table

void ELModel::SelectLast(bool byText, int id) {
    // Scans every entry, so the last match wins; for example, ids {5,7,5} with id 5 give index 2.
    // With no match the index is 0, and with an empty table the text is empty.
    selectedIndex = 0;
    for (int i = 0; i < idTable.size; ++i)
        if (byText ? idTable[i].text == text : idTable[i].id == id) selectedIndex = i;
    text = idTable.size > 0 ? idTable[selectedIndex].text : std::string();
}

void ELModel::SetIdTable(const CStringWithID* entries, int count, int id) {
    flags |= IdMode;
    // A negative count gives an empty table.
    idTable.dimension(count > 0 ? count : 0);
    for (int i = 0; i < idTable.size; ++i) idTable[i] = entries[i];
    SelectLast(false, id);
    PushText();
    // A single entry leaves nothing to pick, so the views are editable only with two or more.
    SetEditable(idTable.size > 1);
}

int ELModel::RemoveId(int id) {
    // Refuses when fewer than two entries remain or when the id is the selected one; otherwise
    // removes the first entry with that id.
    if (idTable.size < 2 || id == GetSelectedId()) return 0;
    int at = -1;
    for (int i = 0; i < idTable.size && at < 0; ++i)
        if (idTable[i].id == id) at = i;
    if (at < 0) return 0;
    Vector<CStringWithID> rest(idTable.size - 1);
    for (int i = 0, j = 0; i < idTable.size; ++i)
        if (i != at) rest[j++] = idTable[i];
    idTable = std::move(rest);
    // The selection stays on its entry.
    if (at < selectedIndex) --selectedIndex;
    KeepSelectionInRange();
    return 1;
}

void ELModel::SetOptionFilter(std::uint32_t mask) {
    optionMask = mask;
    // The mask is always stored, but the table is refilled only for an Options template. The
    // selection then follows the current text, falling back to index 0.
    if (templateEntry && templateEntry->type == ELTemplate::Options)
        templateEntry->FillOptions(idTable, mask);
    SelectLast(true, 0);
    PushText();
    SetEditable(idTable.size > 1);
}

// ---------------------------------------------------------------------------
// Link states

int ELModel::SetCalculatedChoice(int id) {
    // A non-linkable parameter ignores the program's choice and returns 0. A user choice loses
    // Unlinked, so it becomes force-linked.
    if (!(flags & Linkable)) return 0;
    if (flags & UserChoice) flags &= ~Unlinked;
    // An id that is not in the table leaves the selection, and a user's choice
    // stays force-linked.
    const int found = SelectId(id);
    RefreshState();
    return found;
}

void ELModel::RevertToLinked() {
    // Acts only on a Linkable user choice. It clears both link bits and lets the owner recompute
    // from this parameter; the selection itself is not changed here.
    if (!(flags & Linkable) || !(flags & UserChoice)) return;
    flags &= ~(UserChoice | Unlinked);
    ApplyColour();
    if (owner) owner->UpdateFromView(parameterId);
    RefreshState();
}

int ELModel::GetIconIndex() const {
    // Priority order: check icon, second icon, the three link states, owner action, help, none.
    if (flags & Check1) return (flags & Check1State) ? kIconChecked : kIconUnchecked;
    if (flags & Check2) return (flags & Check2State) ? kIconSwitchOff : kIconSwitchOn;
    if (flags & Linkable) {
        if (!(flags & UserChoice)) return kIconLinked;
        return (flags & Unlinked) ? kIconUnlinked : kIconForceLinked;
    }
    if (flags & OwnerIcon) return kIconOwnerAction;
    if (flags & HelpIcon) return kIconHelp;
    return kIconNone;
}

void ELModel::RefreshState() {
    // Colour is reapplied only for Linkable parameters.
    if (iconCell) iconCell->ShowState(GetIconIndex(), (flags & Linkable) != 0);
    if (flags & Linkable) ApplyColour();
}

bool ELModel::RestoreUser(const UserState& saved) {
    // Fails and changes nothing unless the saved state was a user choice and, in an entry mode,
    // its text still exists.
    if (!(saved.bits & UserChoice)) return false;
    if ((flags & (ListMode | ArrayMode | IdMode)) && FindText(saved.text) < 0) return false;
    FindAndSelectText(saved.text);
    // Clears the two link bits, then ORs in every saved bit.
    flags = (flags & ~(UserChoice | Unlinked)) | saved.bits;
    userText = text;
    if (flags & IdMode) userId = GetSelectedId();
    PushText();
    RefreshState();
    return true;
}

void ELModel::NoteReplaced(const UserState& saved, const std::string& why) {
    // A note is kept only when a user choice was replaced by different text.
    if ((saved.bits & UserChoice) && text != saved.text) replacedNote = why;
}

void ELModel::TakeUserChoice() {
    // Setting a value again clears the note. Unlinked marks that the program uses the user's
    // choice.
    replacedNote.clear();
    flags |= UserChoice;
    if (flags & Linkable) flags |= Unlinked;
    userText = text;
    if (flags & IdMode) userId = GetSelectedId();
    RefreshState();
}

int ELModel::Step(bool next) {
    // Next moves forward one entry. At either end it returns 0 with no change, and the owner may
    // still refuse the step through SetTextValue.
    const int i = selectedIndex + (next ? 1 : -1);
    if (i < 0 || i >= CountEntries()) return 0;
    if (!SetTextValue(EntryText(i), 1)) return 0;
    TakeUserChoice();
    return 1;
}

// ---------------------------------------------------------------------------
// Views

int ELModel::UpdateFromView(int viewKey) {
    if (viewKey != 1) return 1;
    ELStringView* view = FindEditingView();
    const std::string chosen = view ? view->GetText() : text;
    // The same text counts as accepted without becoming a user choice.
    if (chosen == text) return 1;
    const std::uint32_t oldFlags = flags;
    if (!SetTextValue(chosen, 1)) {
        flags = oldFlags;
        return 0;
    }
    TakeUserChoice();
    return 1;
}

int ELModel::HandleViewEvent(int viewKey, int kind, int code) {
    if (viewKey == 1 && kind == 1) {
        switch (code) {
        case 0x21: // Page Up
            // The key's result is returned, so at the first or last entry it is left unhandled.
            return Step(false);
        case 0x22: // Page Down
            return Step(true);
        case 0x24: // Home
            // Home is consumed even when there is nothing to revert.
            if ((flags & UserChoice) && (flags & Linkable)) RevertToLinked();
            return 1;
        default:
            return 0;
        }
    }
    if (viewKey == 2 && kind == 2) {
        if (flags & Check1) {
            // Passing the current bit as `on` flips it, so each click toggles the state.
            SetCheckState1((flags & Check1State) ? 1 : 0, 1);
        } else if (flags & Check2) {
            SetCheckState2((flags & Check2State) ? 1 : 0, 1);
        } else if (flags & Linkable) {
            // Only a choice the user made and the program uses goes back; a
            // force-linked one reverts with the Home key.
            if ((flags & UserChoice) && (flags & Unlinked)) RevertToLinked();
        } else if (flags & OwnerIcon) {
            // Event 5 asks the owner to act on its icon.
            if (owner) owner->HandleViewEvent(parameterId, 5, 0);
        } else if (flags & HelpIcon) {
            if (helpId != 0) qw::ShowHelp(helpId);
        } else {
            return 0;
        }
        return 1;
    }
    return 0;
}

std::string ELModel::IconStateTip() const {
    if (flags & Linkable) {
        if (!(flags & UserChoice)) return kLinkedTip;
        return (flags & Unlinked) ? kUnlinkedTip : kForcedTip;
    }
    // The help tip uses the label, or the name when the label is empty.
    if (flags & HelpIcon) return "Help Icon: click for Help on \"" + (label.empty() ? name : label) + "\"";
    return {};
}

int ELModel::GetEditKind() {
    // 2 for a parameter with an entry list, 1 for free text.
    return (flags & (ListMode | ArrayMode | IdMode)) ? 2 : 1;
}

int ELModel::GetAlternateText(std::string& out) {
    // Given only when HasAlternate is set and the alternate text is not empty.
    if (!(flags & HasAlternate) || alternateText.empty()) return 0;
    out = alternateText;
    return 1;
}

int ELModel::GetChoices(std::vector<std::string>& list) {
    const int n = CountEntries();
    // Appends to the list without clearing it and returns the selected index.
    for (int i = 0; i < n; ++i) list.push_back(EntryText(i));
    return selectedIndex;
}

bool ELModel::BuildContextMenu(std::vector<qw::MenuItemDef>& items) {
    // Only one item, and only with a help id. It always returns true.
    if (helpId != 0) items.push_back(qw::MenuItemDef::Item("What's this", kWhatsThis));
    return true;
}

bool ELModel::OnCommand(qw::CommandId id) {
    if (id != kWhatsThis) return false;
    if (helpId != 0) qw::ShowHelp(helpId);
    return true;
}

void ELModel::SetEditable(bool on) {
    if (on) {
        flags |= Editable;
    } else {
        flags &= ~Editable;
    }
    // Keeps the flag and the editability of every view in step.
    SetViewsEditable(on);
}

// ---------------------------------------------------------------------------
// Template binding and rows

bool ELModel::CheckDefined(std::string& messages) {
    if (!templateEntry) return true;
    switch (templateEntry->type) {
    case ELTemplate::String:
        // A required String template needs non-empty text unless the user chose a value. Failures
        // append to `messages`, and any unknown template type fails.
        if (!(templateEntry->flags & ELTemplate::kOptional) && !(flags & UserChoice) && text.empty()) {
            messages += "Variable \"" + name + "\" must be defined\n";
            return false;
        }
        return true;
    case ELTemplate::Options:
    case ELTemplate::Selector:
        return true;
    default:
        return false;
    }
}

void ELModel::SetModifiedMark(int value) {
    // Only 1 sets NotifySelect; no value ever clears it.
    if (value == 1) flags |= NotifySelect;
}

void ELModel::InitFromTemplate() {
    ELTemplate* e = templateEntry;
    if (!e) return;
    name = e->name;
    helpId = e->helpId;
    label = e->label;
    // The announcing mark comes from the template links, not the template.
    std::uint32_t state = flags & NotifySelect;
    if (e->flags & ELTemplate::kCheckIcon) state |= Check1;
    if (e->flags & ELTemplate::kSecondIcon) state |= Check2;
    if (e->flags & ELTemplate::kEditable) state |= Editable;
    if (e->flags & ELTemplate::kHelpIcon) state |= HelpIcon;
    flags = state;
    switch (e->type) {
    // String templates return early, without the editable update below.
    case ELTemplate::String:
        text = e->defaultText;
        PushText();
        return;
    case ELTemplate::Options: {
        flags |= IdMode;
        optionMask = e->optionMask;
        e->FillOptions(idTable, optionMask);
        // An Options default is an index; a Selector default is an id, matched by SelectLast.
        const int index = AsInteger(e->defaultValue);
        selectedIndex = (index >= 0 && index < idTable.size) ? index : 0;
        break;
    }
    case ELTemplate::Selector:
        flags |= IdMode;
        e->FillSelections(idTable);
        SelectLast(false, AsInteger(e->defaultValue));
        break;
    default:
        return;
    }
    text = idTable.size > 0 ? idTable[selectedIndex].text : std::string();
    PushText();
    SetEditable(idTable.size > 1);
}

void ELModel::BindTemplate(ELTemplate* entry, int reset) {
    // Rebinding the same entry without reset does nothing. Reset drops the user's choice.
    if (entry == templateEntry && !reset) return;
    templateEntry = entry;
    flags &= ~Editable;
    if (reset) flags &= ~UserChoice;
    if (!entry) {
        RefreshState();
        return;
    }
    label = entry->label;
    if (entry->flags & ELTemplate::kHelpIcon) flags |= HelpIcon;
    switch (entry->type) {
    case ELTemplate::String:
        // A String parameter keeps a user's text and takes the default only otherwise.
        if (!(flags & UserChoice)) {
            text = entry->defaultText;
            PushText();
        }
        SetEditable((entry->flags & ELTemplate::kEditable) != 0);
        break;
    case ELTemplate::Options: {
        flags |= IdMode;
        entry->FillOptions(idTable, optionMask);
        // Reset takes the default index; otherwise the selection follows the current text.
        if (reset) {
            const int index = AsInteger(entry->defaultValue);
            selectedIndex = (index >= 0 && index < idTable.size) ? index : 0;
            text = idTable.size > 0 ? idTable[selectedIndex].text : std::string();
        } else {
            SelectLast(true, 0);
        }
        PushText();
        SetEditable(idTable.size > 1);
        break;
    }
    case ELTemplate::Selector:
        flags |= IdMode;
        entry->FillSelections(idTable);
        if (reset) {
            const int index = AsInteger(entry->defaultValue);
            selectedIndex = (index >= 0 && index < idTable.size) ? index : 0;
            text = idTable.size > 0 ? idTable[selectedIndex].text : std::string();
        } else if (flags & UserChoice) {
            SelectLast(true, 0);
        } else {
            SelectLast(false, AsInteger(entry->defaultValue));
        }
        PushText();
        SetEditable(idTable.size > 1);
        break;
    default:
        break;
    }
    if (row) row->caption = label.empty() ? name : label;
    RefreshState();
}

void ELModel::BindListRow(EdListRow* newRow) {
    // Binding a null row fails, and then nothing else is set.
    if (!BindRowCells(newRow, label.empty() ? name : label, (flags & Editable) != 0, false, GetIconIndex()))
        return;
    RefreshState();
    row->helpId = helpId;
}

void ELModel::DetachListRow() {
    ReleaseRow();
}

// ---------------------------------------------------------------------------
// The design-file record

void ELModel::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        // Load reads the fields back in exactly this order.
        ar.WriteUInt16(kRecordVersion);
        ar.WriteUInt32(flags);
        ar.WriteString(text);
        ar.WriteString(name);
        ar.WriteInt32(selectedIndex);
        ar.WriteInt32(helpId);
        ar.WriteStringList(options);
        ar.WriteStringList(optionArray);
        return;
    }
    const int version = qw::ReadRecordVersion(ar, kRecordVersion, "choice parameter record");
    const std::uint32_t storedFlags = ar.ReadUInt32();
    std::string storedText = ar.ReadString();
    std::string storedName = ar.ReadString();
    // A named parameter reports a record carrying another name as malformed; an unnamed one
    // accepts any.
    if (!name.empty() && storedName != name)
        ar.Malformed("choice parameter \"" + storedName + "\" where \"" + name + "\" was expected");
    const std::int32_t storedIndex = ar.ReadInt32();
    const std::int32_t storedHelp = ar.ReadInt32();
    std::vector<std::string> storedOptions = ar.ReadStringList(kMaxOptions);
    std::vector<std::string> storedArray;
    // Version 1 records have no array, so the current optionArray is kept.
    if (version >= 2) storedArray = ar.ReadStringList(kMaxOptions);
    // Nothing is taken before the whole record has been read.
    flags = storedFlags;
    name = std::move(storedName);
    selectedIndex = storedIndex;
    helpId = storedHelp;
    options = std::move(storedOptions);
    if (version >= 2) optionArray = std::move(storedArray);
    // The text is set first so free text survives. A match in the entries then moves the index to
    // that entry, overriding the stored index.
    text = storedText;
    FindAndSelectText(storedText);
    // A stored index that the entries no longer have is brought back in range.
    // Entries that the owner builds itself (an id table) are not there yet:
    // the stored index stands until they are.
    if (CountEntries() > 0) KeepSelectionInRange();
    PushText();
    RefreshState();
}
