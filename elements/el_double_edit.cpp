// What a user does to a numeric parameter through its views: typed text, the
// step, sign and revert keys, icon clicks, the context menu and the property
// pages.

#include "elements/el_double.h"

#include "elements/param_cells.h"
#include "framework/eng_numbers.h"
#include "platform/ui_services.h"

#include <algorithm>

namespace {
// File-wide hook shared by every ELDouble. SetPropertiesPresenter sets it and ShowProperties calls
// it; while it is null, the Properties command does nothing.
ELDouble::PropertiesPresenter propertiesPresenter = nullptr;
} // namespace

// Only view key 1, the value text, is parsed; any other key reports success at once. It returns 0
// when it refuses the entry and leaves the value as it was; otherwise it returns what EnterValue
// gives.
int ELDouble::UpdateFromView(int viewKey) {
    if (viewKey != 1) return 1;
    ELStringView* view = FindEditingView();
    const std::string typed = view ? view->GetText() : text;

    // A bare number takes the prefix with which the value is shown now.
    int exponent = 0;
    if (flags & SmartExponents) {
        // The formatted text is thrown away and only the returned exponent is kept. Without
        // SmartExponents the exponent stays 0, so a bare number is taken as it stands.
        std::string scratch;
        exponent = FormatEngineering(scratch, nullptr, EngPrefix, value, 3);
    }

    // An empty entry and the literal text "Not Used" are treated alike: an Optional parameter is
    // marked not used, and a required one is refused.
    if (typed.empty() || typed == "Not Used") {
        if (flags & Optional) {
            SetNotUsed(1, 1, 1);
            return 1;
        }
        // A required value left empty says so, rather than leaving the
        // message of an earlier entry standing.
        ShowEditError("A value is needed for \"" + LabelOrValue() + "\"");
        return 0;
    }

    std::string parsed = typed;
    double number = 0.0;
    int errorPos = -1;
    // ParseEngineering may rewrite `parsed`, and errorPos indexes into that rewritten text, not
    // into `typed`.
    if (!ParseEngineering(exponent, parsed, number, units.c_str(), errorPos)) {
        if (view) {
            ViewMessage m;
            m.kind = ViewMessage::kError;
            m.title = "Syntax Error";
            // Clamps errorPos into [0, size]. For example, parsed "12x" with errorPos 2 gives
            // "Unexpected symbols: x", and a negative position shows the whole text. Without a
            // view the message is skipped, but the entry is still refused.
            const std::size_t from = std::min(static_cast<std::size_t>(std::max(errorPos, 0)), parsed.size());
            // Reading stops at the end only after a prefix that follows an
            // exponent ("1e3k"): say which of the two has to go.
            const std::string what = from < parsed.size() ? "Unexpected symbols: " + parsed.substr(from)
                                                          : "An exponent and a prefix together: " + parsed +
                                                                " (write 1e3 or 1k, not 1e3k)";
            m.text = what + "\n" + view->GetHint();
            view->ShowMessage(m);
        }
        return 0;
    }
    // A choice from the value list stands for its entry exactly, not for the
    // rounded number its text shows.
    if ((flags & HasList) && !(flags & Unlinked)) {
        // Compares the typed text with each choice, bounded by both the choice count and
        // valueList.size. A later match overwrites an earlier one, and with no match the parsed
        // number stands.
        std::vector<std::string> choices;
        GetChoices(choices);
        for (std::size_t i = 0; i < choices.size() && i < static_cast<std::size_t>(valueList.size); ++i)
            if (choices[i] == typed) number = valueList[static_cast<int>(i)];
    }
    // A refusal here returns before EnterValue, so an out-of-limits number never reaches the
    // value.
    if (!CheckLimits(number)) return 0;
    return EnterValue(number, 1, 1);
}

void ELDouble::ToggleActive() {
    // Passes the current Inactive state: 1 while the parameter is inactive and 0 while it is
    // active.
    SetUnused((flags & Inactive) ? 1 : 0, 1);
}

int ELDouble::HandleViewEvent(int viewKey, int kind, int code) {
    // The owner gets the event first; if it handles it, nothing below runs.
    if (owner && owner->HandleViewEvent(parameterId, kind, code)) return 1;
    if (viewKey == 1 && kind == kEventKey) {
        switch (code) {
        case qw::vk::Return:
            // Return is consumed with no action of its own.
            return 1;
        case qw::vk::Space:
            if (flags & SignKey) EnterValue(-value, 1, 1);
            return 1;
        case qw::vk::Prior:
            Step(true);
            return 1;
        case qw::vk::Next:
            Step(false);
            return 1;
        case qw::vk::Home:
            // Home acts only on a user-entered value. It resets the text colour of every view,
            // then drops a library override and reverts to the linked value where those apply.
            if (flags & UserValue) {
                for (ELStringView* v = views; v; v = v->nextView) v->ResetTextColor();
                if (flags & FromLibrary) OverrideLibrary(0);
                if (flags & Linkable) RevertToLinked(1);
            }
            return 1;
        default:
            // Any other key is left unhandled (0).
            return 0;
        }
    }
    // Icon clicks are tried in a fixed order: IconSwitch, IconSwitch2, Linkable, IconOwner,
    // IconHelp. The first matching view or parameter flag consumes the click even when its inner
    // condition does nothing.
    if (viewKey == 2 && kind == kEventIconClick) {
        if (viewFlags & IconSwitch) {
            if (flags & CheckBox) {
                // A checkbox flips Checked, tells the owner, then refreshes its icon and state.
                flags ^= Checked;
                NotifyOwner();
                RefreshState();
            } else if (flags & Switchable) {
                ToggleActive();
            }
            return 1;
        }
        if (viewFlags & IconSwitch2) {
            if (flags & Switchable2) ToggleActive();
            return 1;
        }
        if (flags & Linkable) {
            if (flags & UserValue) RevertToLinked(1);
            return 1;
        }
        if (viewFlags & IconOwner) {
            if (owner) owner->HandleViewEvent(parameterId, kEventOwnerIcon, 0);
            return 1;
        }
        if (viewFlags & IconHelp) {
            if (helpId != 0) qw::ShowHelp(helpId);
            return 1;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Context menu

bool ELDouble::BuildContextMenu(std::vector<qw::MenuItemDef>& items) {
    using qw::MenuItemDef;
    // What's this appears only with a help id. Override Library appears only for a non-Fixed
    // library value, and Set Unused is hidden for a Fixed library value.
    if (helpId != 0) items.push_back(MenuItemDef::Item("What's this", CmdWhatsThis));
    items.push_back(MenuItemDef::Item("Properties", CmdProperties));
    items.push_back(MenuItemDef::Separator());
    if ((flags & FromLibrary) && !(flags & Fixed))
        items.push_back(MenuItemDef::Item("Override Library", CmdOverrideLibrary));
    if (flags & Linkable) items.push_back(MenuItemDef::Item("User Override", CmdUserOverride));
    if ((flags & Optional) && !((flags & FromLibrary) && (flags & Fixed)))
        items.push_back(MenuItemDef::Item("Set Unused", CmdSetUnused));
    items.push_back(MenuItemDef::Item("Eng Multipliers", CmdEngMultipliers));
    return true;
}

// Relies on this parameter's command ids lying in one range from CmdProperties to CmdSetUnused;
// any id outside it is left to other handlers.
bool ELDouble::HasCommand(qw::CommandId id) const {
    return id >= CmdProperties && id <= CmdSetUnused;
}

bool ELDouble::OnCommand(qw::CommandId id) {
    switch (id) {
    case CmdProperties:
        ShowProperties();
        return true;
    case CmdWhatsThis:
        if (helpId != 0) qw::ShowHelp(helpId);
        return true;
    case CmdOverrideLibrary:
        // Passes 0 when already Unlinked and 1 otherwise, so the item toggles. OnUpdateCommand
        // shows its check from Unlinked.
        if (!(flags & Fixed)) OverrideLibrary((flags & Unlinked) ? 0 : 1);
        return true;
    case CmdEngMultipliers:
        // Toggles between engineering prefixes and the other form, then redraws the value.
        flags ^= EngMultipliers;
        Redisplay(1);
        return true;
    case CmdUserOverride:
        if (flags & UserValue) RevertToLinked(1);
        return true;
    case CmdSetUnused:
        // Toggles NotUsed.
        SetNotUsed((flags & NotUsed) ? 0 : 1, 1, 1);
        return true;
    default:
        return false;
    }
}

// Properties has no case here, so this returns false for it.
bool ELDouble::OnUpdateCommand(qw::CmdUI& ui) {
    switch (ui.id) {
    case CmdWhatsThis:
        ui.Enable(helpId != 0);
        return true;
    case CmdOverrideLibrary:
        ui.SetCheck((flags & Unlinked) != 0);
        return true;
    case CmdEngMultipliers:
        ui.SetCheck((flags & EngMultipliers) != 0);
        return true;
    case CmdUserOverride:
        ui.SetCheck((flags & UserValue) != 0);
        return true;
    case CmdSetUnused:
        ui.SetCheck((flags & NotUsed) != 0);
        return true;
    default:
        return false;
    }
}

void ELDouble::SetPropertiesPresenter(PropertiesPresenter presenter) {
    propertiesPresenter = presenter;
}

void ELDouble::ShowProperties() {
    if (propertiesPresenter) propertiesPresenter(*this);
}

// ---------------------------------------------------------------------------
// Property pages

ELDoubleEditPageModel::ELDoubleEditPageModel() {
    // The step parameter starts at 1.0 and is shown with engineering prefixes.
    stepParameter.Setup("", "", this, 1, ELDouble::SmartExponents | ELDouble::EngMultipliers, 1.0);
}

int ELDoubleEditPageModel::UpdateFromView(int id) {
    if (id != 1) return 0;
    // Written as !(x > 0) so a NaN step is refused as well as zero and negative ones.
    if (!(stepParameter.value > 0.0)) {
        qw::MessageBox("Increment must be > 0");
        return 0;
    }
    return 1;
}

bool ELDoubleEditPageModel::ValidateFactor(std::string& message) const {
    // Inclusive range, so 1.0 and 2.0 pass; 2.5 sets the message and fails.
    if (factor >= 1.0 && factor <= 2.0) return true;
    message = "Enter a number between 1 and 2.";
    return false;
}

bool ELDoubleFormatPageModel::ValidateDigits(std::string& message) const {
    // Inclusive 1..10, which fits the four-bit digit field of the format word.
    if (digits >= 1 && digits <= 10) return true;
    message = "Enter an integer between 1 and 10.";
    return false;
}

void LoadPropertyPages(const ELDouble& p, ELDoubleEditPageModel& edit, ELDoubleFormatPageModel& format) {
    edit.factor = p.factor;
    edit.incrementMethod = p.incrementMethod;
    edit.stepParameter.units = p.units;
    edit.stepParameter.SetValue(p.addStep, 1);
    edit.smartExponents = p.Has(ELDouble::SmartExponents) ? 1 : 0;
    format.units = p.units;
    // The digit count is the low four bits of the format word.
    format.digits = static_cast<int>(p.format & 0xF);
    // Integer wins over EngMultipliers; with neither flag set, the form is Scientific.
    if (p.Has(ELDouble::Integer)) {
        format.form = ELDoubleFormatPageModel::FormInteger;
    } else if (p.Has(ELDouble::EngMultipliers)) {
        format.form = ELDoubleFormatPageModel::FormEngineering;
    } else {
        format.form = ELDoubleFormatPageModel::FormScientific;
    }
    format.disableUnits = 0;
}

void ApplyPropertyPages(ELDouble& p, const ELDoubleEditPageModel& edit,
                        const ELDoubleFormatPageModel& format) {
    // The step and the factor are narrowed to float when stored.
    p.addStep = static_cast<float>(edit.stepParameter.value);
    p.incrementMethod = edit.incrementMethod;
    p.factor = static_cast<float>(edit.factor);
    if (edit.smartExponents) {
        p.flags |= ELDouble::SmartExponents;
    } else {
        p.flags &= ~ELDouble::SmartExponents;
    }
    // Disabling units empties them rather than keeping the page's text.
    p.units = format.disableUnits ? std::string() : format.units;
    // Only the low four bits are replaced. For example, format 0x35 with digits 6 gives 0x36.
    p.format = (p.format & ~0xFu) | (static_cast<std::uint32_t>(format.digits) & 0xFu);
    // Runs after the SmartExponents checkbox has been applied: Integer and Scientific clear
    // SmartExponents again, so the checkbox only survives with Engineering.
    switch (format.form) {
    case ELDoubleFormatPageModel::FormInteger:
        p.flags |= ELDouble::Integer;
        p.flags &= ~(ELDouble::SmartExponents | ELDouble::EngMultipliers);
        break;
    case ELDoubleFormatPageModel::FormScientific:
        p.flags &= ~(ELDouble::Integer | ELDouble::SmartExponents | ELDouble::EngMultipliers);
        break;
    case ELDoubleFormatPageModel::FormEngineering:
        p.flags &= ~ELDouble::Integer;
        p.flags |= ELDouble::EngMultipliers;
        break;
    default:
        break;
    }
    p.SetFormat(0, 1); // redisplays; 0 leaves the format word as set above
}

void EditELDoubleModel::Initialise() {
    // Takes the model's current units and value as the parameter's starting state.
    parameter.Setup("", units, this, 1, ELDouble::SmartExponents | ELDouble::EngMultipliers, value);
}
