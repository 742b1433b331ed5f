/*
 * Implements a numeric parameter shown in a list row, whose behaviour is driven by the bits in
 * `flags` (link state, user value, value list, limits, optional use) and by `format`. User edits
 * come in through EnterValue and Step. These check limits, ask the owner's UpdateFromView and roll
 * every field back when it refuses. Program-side setters such as SetCalculatedValue,
 * ReplaceUserValue and RestoreUser change the link bits and then call SetValue; while the
 * parameter is inactive SetValue parks the value in parkedValue. Display paths end in BuildText
 * for `text` and RefreshState for icon and colour. InitFromTemplate and BindTemplate take settings
 * from an ELTemplate, and Serialize stores or reads the design-file record.
 */
#include "elements/el_double.h"

#include "elements/load_repairs.h"

#include "elements/object_templates.h"
#include "elements/param_cells.h"
#include "elements/param_value.h"
#include "framework/eng_numbers.h"
#include "platform/archive.h"
#include "platform/numbers.h"
#include "platform/record_version.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Written at the start of every record; its low byte, 2, is the version that loading checks, and
// from version 2 on the stored limits follow the value list.
constexpr std::uint16_t kRecordWord = 0x0102;
constexpr int kRecordVersion = 2;

const char* const kForcedTip =
    "Force Linked Icon: Indicates user value entered but unsuitable, program default "
    "value used. Click icon to return to linked state.";
const char* const kHelpTip = "Help Icon: click for Help";

// Measures the formatted length with a null buffer, then formats into a string of exactly that
// size; a negative result (an encoding failure) gives an empty string.
std::string Printf(const char* format, const std::string& a, const std::string& b) {
    const int n = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str());
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) std::snprintf(out.data(), out.size() + 1, format, a.c_str(), b.c_str());
    return out;
}

// The prefix letter of 1000^k for k in -5..4 (k != 0).
char PrefixLetter(int k) {
    static const char letters[] = {'f', 'p', 'n', 'u', 'm', '\0', 'k', 'M', 'G', 'T'};
    // Index k + 5: k = -2 gives 'u', k = 2 gives 'M'; k = 0 and any k outside -5..4 give '\0',
    // which callers treat as "no prefix".
    return (k >= -5 && k <= 4) ? letters[k + 5] : '\0';
}

} // namespace

ELDouble::ELDouble(std::string name) : ELListParameter(std::move(name)) {
    // The text is built at construction, so a row bound before any value is set has something to
    // show.
    text = BuildText();
}

ELDouble::~ELDouble() {
    // Detaching saves the icon cell's drawn and clickable state in viewFlags before the row is
    // released.
    if (row) DetachListRow();
}

// ---------------------------------------------------------------------------
// Display

int ELDouble::FormBits(bool forChoices) const {
    // Translates the parameter's flags and format bits into engineering-form bits; with
    // `forChoices` the power-of-two and auto-digit forms are left out, so list entries are shown
    // in the plain form.
    int form = 0;
    if (flags & Integer)
        form = (!forChoices && (format & FormatPowerOfTwo)) ? (EngInteger | EngPowerOfTwo) : EngInteger;
    if (flags & EngMultipliers) form |= EngPrefix;
    if (!forChoices && (format & FormatAutoDigits)) form |= EngAutoDigits;
    if (format & FormatDecimals) form |= EngDecimals;
    if (format & FormatFixed) form |= EngFixedPoint;
    return form;
}

std::string ELDouble::FormatNumber(double x) const {
    // The low 16 bits of `format` are the digit specification that FormatWithDigits passes on.
    return FormatWithDigits(x, static_cast<int>(format & 0xFFFF));
}

int ELDouble::GetEditText(std::string& out) {
    // A returned 0 means no separate edit text: unused parameters, list parameters and those
    // without auto digits edit their shown text. Otherwise the low digit bits are kept and the
    // high nibble is set to 10 (it holds 7 in FormatTypedNumber, where it is the most digits), so
    // the edit field can show up to ten digits.
    if ((flags & NotUsed) || !(format & FormatAutoDigits) || (flags & HasList)) return 0;
    out = WithoutPad(FormatWithDigits(value, static_cast<int>(format & 0xF) | (10 << 4)));
    return 1;
}

std::string ELDouble::FormatWithDigits(double x, int digits) const {
    std::string out;
    const int form = FormBits(false);
    FormatEngineering(out, units.c_str(), form, x, digits);
    // Without a prefix form, or in fixed point, the engineering text is used unchanged.
    if (!(form & EngPrefix) || (form & EngFixedPoint)) return out;
    // One engineering form for every value: the number, its prefix letter
    // and the unit, without the blank that stands for "no prefix"; a value
    // just below the smallest prefix's range keeps that prefix rather than
    // turning into an exponent.
    const std::size_t unitAt = out.size() - units.size();
    // Applies only when the text ends in the units, a blank precedes them and something other than
    // blanks comes before that blank. For units "Hz" and text "100 Hz": unitAt is 4, out[3] is the
    // blank, the first non-blank is at 0 < 3, so the result is "100Hz".
    if (out.size() > units.size() && out.compare(unitAt, std::string::npos, units) == 0 && unitAt > 0 &&
        out[unitAt - 1] == ' ' && out.find_first_not_of(' ') < unitAt - 1) {
        out.erase(unitAt - 1, 1);
        return out;
    }
    const double ax = std::fabs(x);
    // Reached when the text is not "number, blank, units". A value such as 5e-16 with 3 digits is
    // multiplied by 1e15 and printed with %.3g and the prefix f, giving "0.5f" followed by the
    // units; the digit count is at least 1.
    if (std::isfinite(x) && ax >= 1e-18 && ax < 1e-15)
        out = qw::CFormat("%.*gf%s", std::max(digits & 15, 1), x * 1e15, units.c_str());
    return out;
}

std::string ELDouble::FormatTypedNumber(double x) const {
    // As many digits as the number has, so that a refused 30.04 dB does not
    // read as the 30.0 dB limit it broke; seven at most, which a typed
    // frequency needs (433.9225 MHz) and which hide the single-precision
    // step factor's last digits (29 dB x 1.1 reads 31.9 dB).
    const int least = std::clamp(static_cast<int>(format & 0xF), 1, 7);
    // FormBits(true) drops auto digits, so they are added back here; the lower digit count comes
    // from the format, clamped to 1..7.
    return EngineeringText(x, units.c_str(), FormBits(true) | EngAutoDigits, least | (7 << 4));
}

std::string ELDouble::BuildText() const {
    // A parameter that is not used shows fixed text whatever its value.
    if (flags & NotUsed) return "Not Used";
    return FormatNumber(value);
}

void ELDouble::Redisplay(bool refresh) {
    // Every redisplay marks the value as set, which BindTemplate later takes as a reason to keep
    // the value rather than load the template default.
    flags |= ValueSet;
    text = BuildText();
    if (refresh) PushText();
}

// The text of a value the program could not compute, as the report shows
// a value it does not have.
constexpr const char* kNoValueText = "--";

void ELDouble::ShowNoValue() {
    // Only the shown text changes; `value` and the flags keep what the program had.
    text = kNoValueText;
    PushText();
}

void ELDouble::ShowValueInstead(double x) {
    const std::string shown = FormatNumber(x);
    // Skips the push when the text would not change, so a repeated call does not touch the views.
    if (shown == text) return;
    text = shown;
    PushText();
}

void ELDouble::ShowValue() {
    // Restores the real value only when the "--" text is shown; otherwise the text already stands.
    if (ShowsNoValue()) Redisplay(true);
}

bool ELDouble::ShowsNoValue() const {
    return text == kNoValueText;
}

std::uint32_t ELDouble::GetTextColour() const {
    // A user value on a linkable parameter is drawn in the user colour while unlinked and in the
    // forced colour while force-linked; an unlinked library value is also drawn in the user
    // colour.
    if ((flags & Linkable) && (flags & UserValue)) return (flags & Unlinked) ? kUserColour : kForcedColour;
    if ((flags & FromLibrary) && (flags & Unlinked)) return kUserColour;
    return kListWindowText;
}

void ELDouble::ApplyColour() {
    ShowColour(GetTextColour());
}

int ELDouble::GetIconIndex() const {
    // The tests run in precedence order: check box, first switch, second switch, link state, owner
    // action, then help.
    if ((viewFlags & IconSwitch) && (flags & CheckBox))
        return (flags & Checked) ? kIconChecked : kIconUnchecked;
    if ((viewFlags & IconSwitch) && (flags & Switchable))
        return (flags & Inactive) ? kIconSwitchOff : kIconSwitchOn;
    if ((viewFlags & IconSwitch2) && (flags & Switchable2))
        return (flags & Inactive) ? kIconSwitchOff : kIconSwitchOn;
    if (flags & Linkable) {
        if (!(flags & UserValue)) return kIconLinked;
        return (flags & Unlinked) ? kIconUnlinked : kIconForceLinked;
    }
    if (viewFlags & IconOwner) return kIconOwnerAction;
    if (viewFlags & IconHelp) return kIconHelp;
    return kIconNone;
}

void ELDouble::RefreshState() {
    // There is no icon cell while the parameter is not bound to a row, and then only the colour is
    // applied.
    if (iconCell) iconCell->ShowState(GetIconIndex(), (flags & Linkable) != 0);
    // The colour always follows the state, whichever way it was reached.
    ApplyColour();
}

void ELDouble::SetLabel(const std::string& newLabel) {
    label = newLabel;
    if (row) {
        // An empty label makes the row show the parameter's name, as GetLabel does.
        row->caption = label.empty() ? name : label;
        row->Invalidate();
    }
}

std::string ELDouble::GetLabel() const {
    return label.empty() ? name : label;
}

std::string ELDouble::LabelOrValue() const {
    const std::string l = GetLabel();
    return l.empty() ? std::string("Value") : l;
}

void ELDouble::SetEngMultipliers(bool on) {
    const std::uint32_t old = flags;
    if (on) {
        flags |= EngMultipliers;
    } else {
        flags &= ~EngMultipliers;
    }
    // Redisplays only when the bit actually changed.
    if (flags != old) Redisplay(1);
}

int ELDouble::HasUnits() {
    // Smart exponents count as units even when `units` is empty, since GetUnitText can supply a
    // prefix letter.
    return ((flags & SmartExponents) || !units.empty()) ? 1 : 0;
}

std::string ELDouble::GetUnitText() {
    if (!(flags & SmartExponents)) return units;
    if (!(value > 0.0) || !std::isfinite(value)) return units;
    // The prefix comes from the power of 1000: 4700 gives log10 = 3.67, k = 1 and the prefix 'k';
    // 0.5 gives -0.30 / 3, which floors to k = -1 and the prefix 'm'. Non-positive or non-finite
    // values, k = 0 and k outside the table give the bare units.
    const int k = static_cast<int>(std::floor(std::log10(value) / 3.0));
    const char prefix = PrefixLetter(k);
    if (k == 0 || prefix == '\0') return units;
    return std::string(1, prefix) + units;
}

int ELDouble::GetEditKind() {
    // 2 means pick from the list, 0 means no editing, 1 means free entry.
    if (flags & HasList) return 2;
    if (flags & Fixed) return 0;
    return 1;
}

int ELDouble::GetChoices(std::vector<std::string>& list) {
    // Returns -1 without a list; otherwise it appends one formatted entry per list value and
    // returns the index of the entry nearest the current value.
    if (!(flags & HasList)) return -1;
    const int form = FormBits(true);
    for (double entry : valueList) {
        std::string t;
        FormatEngineering(t, units.c_str(), form, entry, static_cast<int>(format & 0xFFFF));
        list.push_back(std::move(t));
    }
    return NearestDiscreteIndex();
}

std::string ELDouble::IconStateTip() const {
    // The tip follows the same link states as GetIconIndex and GetTextColour.
    if (flags & Linkable) {
        if (!(flags & UserValue)) return kLinkedTip;
        return (flags & Unlinked) ? kUnlinkedTip : kForcedTip;
    }
    if (viewFlags & IconHelp) return kHelpTip;
    return {};
}

// ---------------------------------------------------------------------------
// Values

void ELDouble::SetValue(double x, bool refresh) {
    flags |= ValueSet;
    // While inactive the value is only parked: `value` keeps the unused value and nothing is
    // redisplayed; SetUnused brings the parked value back.
    if (flags & Inactive) {
        parkedValue = x;
        return;
    }
    value = x;
    Redisplay(refresh);
}

void ELDouble::SetNearestValue(double x, bool refresh) {
    SetValue(NearestDiscreteValue(x), refresh);
}

void ELDouble::SetFormat(int digits, bool refresh) {
    // A count from 1 to 10 replaces the whole format word, which clears bits such as
    // FormatAutoDigits; any other count leaves the format unchanged and only redisplays.
    if (digits >= 1 && digits <= 10) format = static_cast<std::uint32_t>(digits);
    Redisplay(refresh);
}

void ELDouble::SetUnits(const std::string& newUnits, bool refresh) {
    units = newUnits;
    Redisplay(refresh);
}

int ELDouble::EnterValue(double x, bool refresh, bool notify) {
    // When the same finite value is entered again without notification on a used parameter, it is
    // only redisplayed and the state refreshed, without being made a user value.
    if ((flags & ValueSet) && std::isfinite(value) && value == x && !notify && !(flags & NotUsed)) {
        SetValue(value, refresh);
        RefreshState();
        return 1;
    }
    // Snapshot of everything the edit changes, so that an owner refusal restores the parameter
    // exactly.
    const std::uint32_t oldFlags = flags;
    const double oldValue = value;
    const double oldReference = referenceValue;
    const std::string oldText = text;
    const std::string oldNote = replacedNote;
    replacedNote.clear();
    flags &= ~NotUsed;
    flags |= UserValue;
    if (flags & Linkable) flags |= Unlinked;
    value = x;
    text = BuildText();
    // The reference is set before the owner is asked, so during UpdateFromView the kept user value
    // is already the new one.
    if (flags & Linkable) referenceValue = x;
    if (notify && owner) owner->editNote.clear(); // only the word on this value
    if (notify && owner && !owner->UpdateFromView(parameterId)) {
        TellEditOutcome(owner, true, GetLabel(), text);
        value = oldValue;
        text = oldText;
        referenceValue = oldReference;
        flags = oldFlags;
        replacedNote = oldNote;
        return 0;
    }
    if (notify) TellEditOutcome(owner, false, GetLabel(), text);
    // Set again after the owner's update, so the kept user value follows any value the update
    // left.
    if (flags & Linkable) referenceValue = value;
    SetValue(value, refresh);
    RefreshState();
    return 1;
}

int ELDouble::NotifyOwner() {
    if (!owner) return 1;
    if (owner->UpdateFromView(parameterId)) return 1;
    // A refused update leaves the value marked as not set.
    flags &= ~ValueSet;
    return 0;
}

void ELDouble::SetUnused(bool inUse, bool refresh) {
    const bool active = !(flags & Inactive);
    // `inUse` true means make the parameter active; when it already has that state nothing
    // happens.
    if ((inUse != 0) == active) return;
    const std::uint32_t oldFlags = flags;
    const double oldValue = value;
    const double oldParked = parkedValue;
    if (active) {
        // Going inactive parks the current value and shows the unused value; going active brings
        // the parked value back.
        parkedValue = value;
        value = unusedValue;
        flags |= Inactive;
    } else {
        value = parkedValue;
        flags &= ~Inactive;
    }
    // A refusal restores flags, value and parked value, and nothing is redisplayed.
    if (owner && !owner->UpdateFromView(parameterId)) {
        flags = oldFlags;
        value = oldValue;
        parkedValue = oldParked;
        return;
    }
    Redisplay(refresh);
    RefreshState();
}

void ELDouble::SetFromParamTable(const ParamValue& record, bool refresh) {
    if (record.flags & ParamValue::kTable) {
        flags &= ~NotUsed;
        flags |= HasList | FromLibrary | Editable;
        SetViewsEditable(true);
        valueList = record.table;
        // The reference comes from the record's own value when the table is empty, from the table
        // entry nearest the selected value when one was chosen, and otherwise from the first
        // entry.
        if (valueList.size == 0) {
            referenceValue = record.value;
        } else if (record.flags & ParamValue::kChosen) {
            referenceValue = NearestDiscreteValue(record.selected);
        } else {
            referenceValue = valueList[0];
        }
    } else {
        // A single library value is fixed: the views become read-only and Editable is cleared.
        referenceValue = record.value;
        if (flags & Editable) SetViewsEditable(false);
        flags |= FromLibrary;
        flags &= ~Editable;
    }
    SetValue(referenceValue, refresh);
}

void ELDouble::SetFromParamValue(const ParamValue& record) {
    valueList.Clear();
    flags &= ~(HasList | FromLibrary | NotUsed);
    // A defined record comes from the library; otherwise the value is the user's own, and it is
    // made editable.
    if (record.flags & ParamValue::kDefined) {
        SetFromParamTable(record, 1);
    } else {
        flags &= ~FromLibrary;
        SetValue(record.value, 1);
        if (!(flags & Editable)) SetEditable(true);
    }
    // Optional parameters take their used state from the record, without notifying the owner.
    if (flags & Optional) SetNotUsed((record.flags & ParamValue::kNotUsed) ? 1 : 0, 0, 1);
}

void ELDouble::Setup(const std::string& newName, const std::string& newUnits, YAUpdateSource* newOwner,
                     int id, std::uint32_t stateWord, double defaultValue) {
    name = newName;
    referenceValue = defaultValue;
    owner = newOwner;
    parameterId = id;
    // The whole state word is replaced, and the format is reset to 3 digits; empty units keep the
    // units already set.
    flags = stateWord;
    format = 3;
    if (!newUnits.empty()) units = newUnits;
    SetValue(defaultValue, 0);
    helpId = 0;
}

int ELDouble::SetUserValue(double x) {
    // Unlike EnterValue, the owner is not asked and nothing is rolled back.
    SetValue(x, 1);
    flags &= ~NotUsed;
    flags |= UserValue;
    if (flags & Linkable) flags |= Unlinked;
    if (flags & Linkable) referenceValue = x;
    RefreshState();
    return 1;
}

// ---------------------------------------------------------------------------
// Link states

void ELDouble::SetCalculatedValue(double x) {
    // A parameter that is not linkable ignores `x` here and only refreshes its icon and colour.
    if (flags & Linkable) {
        // A user value the program does not use any more becomes force-linked;
        // it stays in referenceValue.
        if (flags & UserValue) flags &= ~Unlinked;
        SetValue(x, 1);
    }
    RefreshState();
}

void ELDouble::ReplaceUserValue(double x, const std::string& why) {
    // Only a user value is dropped, with `why` kept as its note; otherwise the value is simply
    // replaced.
    if (flags & UserValue) {
        flags &= ~(UserValue | Unlinked);
        replacedNote = why;
    }
    SetValue(x, true);
    RefreshState();
}

void ELDouble::RestoreUser(const UserState& saved) {
    // Restores only a saved user value: this parameter's UserValue and Unlinked bits are cleared
    // and the saved bits are ORed in, before the saved value is set.
    if (!(saved.bits & UserValue)) return;
    flags = (flags & ~(UserValue | Unlinked)) | saved.bits;
    if (flags & Linkable) referenceValue = saved.reference;
    SetValue(saved.value, true);
    RefreshState();
}

void ELDouble::RestoreUserValue() {
    if ((flags & Linkable) && (flags & UserValue)) {
        replacedNote.clear();
        flags |= Unlinked;
        // The value comes back from referenceValue, where the user's value was kept while
        // force-linked.
        SetValue(referenceValue, 1);
    }
    RefreshState();
}

void ELDouble::RevertToLinked(bool notify) {
    if ((flags & Linkable) && (flags & UserValue)) {
        // Only the link bits change here; the value stays until the owner's update, if asked for,
        // computes a new one.
        flags &= ~(UserValue | Unlinked);
        replacedNote.clear(); // a word on the user's value goes with it
        ApplyColour();
        if (notify && owner) owner->UpdateFromView(parameterId);
    }
    RefreshState();
}

void ELDouble::SetNotUsed(bool notUsed, bool notify, bool refresh) {
    // Parameters that are not optional ignore this call.
    if (!(flags & Optional)) return;
    if (notUsed) {
        flags |= NotUsed;
        text = BuildText();
        // The views' editable state is reapplied from Editable in both branches.
        SetViewsEditable((flags & Editable) != 0);
        if (refresh) PushText();
        if (notify && owner) {
            // The owner hears the event before it is asked to update, in both branches.
            owner->HandleViewEvent(parameterId, kEventNotUsed, 1);
            owner->UpdateFromView(parameterId);
        }
    } else {
        flags &= ~NotUsed;
        SetViewsEditable((flags & Editable) != 0);
        Redisplay(refresh);
        if (notify && owner) {
            owner->HandleViewEvent(parameterId, kEventNotUsed, 0);
            owner->UpdateFromView(parameterId);
        }
    }
}

void ELDouble::OverrideLibrary(bool on) {
    // Nothing happens when the unlinked state already matches `on`.
    if ((on != 0) == ((flags & Unlinked) != 0)) return;
    if (on) {
        flags |= Unlinked;
        // A list parameter keeps its current entry as the reference, so switching back returns to
        // it.
        if (flags & HasList) referenceValue = value;
        SetEditable(true);
    } else {
        flags &= ~Unlinked;
        // Switching back restores the library value; the owner is updated before the text is
        // rebuilt, so the text shows the value as it stands after that update.
        value = referenceValue;
        SetEditable((flags & HasList) != 0);
        if (owner) owner->UpdateFromView(parameterId);
        text = BuildText();
    }
    ApplyColour();
    PushText();
}

void ELDouble::SetEditable(bool on) {
    if (on) {
        flags |= Editable;
    } else {
        flags &= ~Editable;
    }
    SetViewsEditable(on);
}

// ---------------------------------------------------------------------------
// Value lists

void ELDouble::SetDiscreteList(const Vector<double>& list) {
    flags |= HasList;
    // The address test keeps a list that is passed in from the parameter itself from being
    // assigned to itself.
    if (&list != &valueList) valueList = list;
}

void ELDouble::SetDiscreteArray(int count, const double* values) {
    flags |= HasList;
    // When handed its own storage the list is kept as it is; a negative count gives an empty list.
    if (values == valueList.elements) return;
    valueList.dimension(count > 0 ? count : 0);
    for (int i = 0; i < valueList.size; ++i) valueList[i] = values[i];
}

double ELDouble::GetMaxValue() const {
    // Without a list, or with an empty one, the current value is the maximum; GetMinValue works
    // the same way.
    if (!(flags & HasList) || valueList.size == 0) return value;
    double best = valueList[0];
    for (double v : valueList) best = std::max(best, v);
    return best;
}

double ELDouble::GetMinValue() const {
    if (!(flags & HasList) || valueList.size == 0) return value;
    double best = valueList[0];
    for (double v : valueList) best = std::min(best, v);
    return best;
}

double ELDouble::NearestDiscreteValue(double x) const {
    if (!(flags & HasList) || valueList.size == 0) return x;
    double best = valueList[0];
    // The first of equally near entries wins: for {1, 2} and x = 1.5 the result is 1.
    for (double v : valueList)
        if (std::fabs(v - x) < std::fabs(best - x)) best = v;
    return best;
}

int ELDouble::NearestDiscreteIndex() const {
    if (!(flags & HasList) || valueList.size == 0) return 0;
    int best = 0;
    for (int i = 1; i < valueList.size; ++i)
        if (std::fabs(valueList[i] - value) < std::fabs(valueList[best] - value)) best = i;
    return best;
}

int ELDouble::GetDiscreteIndex() const {
    if (!(flags & HasList) || valueList.size == 0) return -1;
    return NearestDiscreteIndex();
}

// Gives the nearest entry strictly above (direction 1) or strictly below (-1) `x`, so the list
// need not be sorted: for {5, 1, 2} and x = 2, up gives 5 and down gives 1; for x = 5 up finds
// nothing.
bool ELDouble::AdjacentDiscreteValue(double& out, double x, int direction) const {
    if (!(flags & HasList) || (direction != -1 && direction != 1)) return false;
    bool found = false;
    double best = 0.0;
    for (double v : valueList) {
        const bool candidate = direction > 0 ? v > x : v < x;
        if (!candidate) continue;
        if (!found || (direction > 0 ? v < best : v > best)) {
            best = v;
            found = true;
        }
    }
    if (found) out = best;
    return found;
}

bool ELDouble::IsValueAllowed(double x) const {
    // With a list only exact equality with an entry passes; without one only the inclusive limits
    // are tested.
    if (flags & HasList) {
        for (double v : valueList)
            if (v == x) return true;
        return false;
    }
    if ((flags & MinInclusive) && x < minimum) return false;
    if ((flags & MaxInclusive) && x > maximum) return false;
    return true;
}

// ---------------------------------------------------------------------------
// Checks and steps

void ELDouble::ShowEditError(const std::string& message) {
    ELStringView* view = FindEditingView();
    if (!view) return;
    ViewMessage m;
    m.kind = ViewMessage::kError;
    const std::string hint = view->GetHint();
    // With a hint, the message becomes the title and the hint the text.
    if (!hint.empty()) {
        m.title = message;
        m.text = hint;
    } else {
        m.text = message;
    }
    view->ShowMessage(m);
}

bool ELDouble::WithinLimits(double x) const {
    if ((flags & MinInclusive) && x < minimum) return false;
    if ((flags & MinExclusive) && x <= minimum) return false;
    if ((flags & MaxInclusive) && x > maximum) return false;
    if ((flags & MaxExclusive) && x >= maximum) return false;
    return true;
}

bool ELDouble::CheckLimits(double& x) {
    // Integer parameters round half up first: 2.5 becomes 3 and -2.5 becomes -2.
    if (flags & Integer) x = std::floor(x + 0.5);
    const char* failed = nullptr;
    double bound = 0.0;
    // Only the first broken rule is reported, in this order: minimum inclusive, minimum exclusive,
    // maximum inclusive, maximum exclusive.
    if ((flags & MinInclusive) && minimum > x) {
        failed = "\"%s\" must be >= %s";
        bound = minimum;
    } else if ((flags & MinExclusive) && minimum >= x) {
        failed = "\"%s\" must be > %s";
        bound = minimum;
    } else if ((flags & MaxInclusive) && x > maximum) {
        failed = "\"%s\" must be <= %s";
        bound = maximum;
    } else if ((flags & MaxExclusive) && x >= maximum) {
        failed = "\"%s\" must be < %s";
        bound = maximum;
    }
    if (!failed) {
        if (ELStringView* view = FindEditingView()) view->HideMessage();
        return true;
    }
    // The message names the number refused as well as the rule it broke.
    const std::string refused = FormatTypedNumber(x);
    // On failure `x` is set to the broken bound, and the message gives the refused number, then
    // the rule with the label and the bound.
    x = bound;
    ShowEditError(refused +
                  " is out of range: " + Printf(failed, LabelOrValue(), WithoutPad(FormatNumber(bound))));
    return false;
}

int ELDouble::Step(bool up) {
    double candidate = value;
    // A list parameter that is not unlinked steps to the adjacent entry, with no limit check; at
    // the list's end nothing changes.
    if ((flags & HasList) && !(flags & Unlinked)) {
        double entry = 0.0;
        if (!AdjacentDiscreteValue(entry, value, up ? 1 : -1)) return 0;
        return EnterValue(entry, 1, 1);
    }
    const double step = addStep;
    const double f = factor;
    switch (incrementMethod) {
    case StepAdd:
        if ((flags & SnapStep) && step != 0.0) {
            // The next multiple of the step above, or the previous one below.
            candidate = up ? std::floor(value / step + 1.01) * step : std::ceil(value / step - 1.01) * step;
        } else {
            candidate = up ? value + step : value - step;
        }
        break;
    case StepMultiply: {
        // Up always increases the value, whatever its sign.
        const bool multiply = (value < 0.0) ? !up : up;
        // For a negative value up divides: -8 with factor 2 becomes -4.
        candidate = multiply ? value * f : value / f;
        break;
    }
    case Step125:
        candidate = NextStep125(value, up);
        break;
    case StepE12:
        candidate = ::StepE12(up, value);
        break;
    case StepE24:
        candidate = ::StepE24(up, value);
        break;
    case StepE48:
        candidate = ::StepE48(up, value);
        break;
    case StepE96:
        candidate = ::StepE96(up, value);
        break;
    default:
        // An unknown increment method makes no step.
        return 0;
    }
    // A refused step changes nothing; the clamped candidate is not entered.
    if (!CheckLimits(candidate)) return 0;
    return EnterValue(candidate, 1, 1);
}

// ---------------------------------------------------------------------------
// Template binding

bool ELDouble::CheckDefined(std::string& messages) {
    // Passes when the template marks the parameter optional or when it is in use; otherwise it
    // appends one line naming the variable.
    if ((templateEntry && (templateEntry->flags & ELTemplate::kOptional)) || !(flags & NotUsed)) return true;
    messages += "Variable \"" + name + "\" must be defined\n";
    return false;
}

bool ELDouble::IsUnset() {
    if (flags & NotUsed) return true;
    // A library parameter marked unset counts as unset until the user enters a value.
    return (flags & FromLibrary) && (flags & LibraryUnset) && !(flags & UserValue);
}

void ELDouble::InitFromTemplate() {
    ELTemplate* e = templateEntry;
    if (!e) return;
    name = e->name;
    struct Map {
        std::uint32_t entryBit;
        std::uint32_t stateBits;
    };
    static const Map map[] = {
        {ELTemplate::kInteger, Integer},
        {ELTemplate::kMarkBit, TemplateMark},
        {ELTemplate::kMinInclusive, MinInclusive},
        {ELTemplate::kMinExclusive, MinExclusive},
        {ELTemplate::kMaxInclusive, MaxInclusive},
        {ELTemplate::kMaxExclusive, MaxExclusive},
        {ELTemplate::kSmartExponents, SmartExponents | EngMultipliers},
        {ELTemplate::kOptional, Optional},
        {ELTemplate::kSnapStep, SnapStep},
        {ELTemplate::kCheckIcon, CheckBox},
        {ELTemplate::kSecondIcon, Switchable2},
        {ELTemplate::kEditable, Editable},
    };
    std::uint32_t state = 0;
    for (const Map& m : map)
        if (e->flags & m.entryBit) state |= m.stateBits;
    // The state is rebuilt from the template alone, so the link, user, list and library bits are
    // all dropped; smart exponents also turn on the prefix form.
    flags = state;
    if (e->flags & ELTemplate::kHelpIcon) viewFlags |= IconHelp;
    minimum = e->minimum;
    maximum = e->maximum;
    if (e->flags & ELTemplate::kAddStep) {
        incrementMethod = StepAdd;
        addStep = static_cast<float>(e->step);
    }
    // When both step bits are set the multiply step wins, being applied last; both step sizes are
    // stored as float.
    if (e->flags & ELTemplate::kMultiplyStep) {
        incrementMethod = StepMultiply;
        factor = static_cast<float>(e->step);
    }
    label = e->label;
    format = e->format;
    units = e->units;
    helpId = e->helpId;
    referenceValue = e->defaultValue;
    SetViewsEditable((flags & Editable) != 0);
    // An optional parameter takes the default directly and starts as not used, then is marked as
    // set.
    if (flags & Optional) {
        value = e->defaultValue;
        SetNotUsed(1, 0, 1);
        flags |= ValueSet;
    } else {
        SetValue(e->defaultValue, 1);
    }
}

void ELDouble::BindTemplate(ELTemplate* entry, int reset) {
    // Rebinding the same entry without reset does nothing.
    if (entry == templateEntry && !reset) return;
    // The optional and editable bits come only from the new entry; a reset also drops the user and
    // library origin.
    flags &= ~(NotUsed | Optional | Editable);
    if (reset) flags &= ~(UserValue | FromLibrary);
    templateEntry = entry;
    if (entry) {
        if (entry->flags & ELTemplate::kOptional) flags |= Optional;
        if (entry->flags & ELTemplate::kEditable) flags |= Editable;
        if (entry->flags & ELTemplate::kAutoDigits) format |= FormatAutoDigits;
        if (entry->flags & ELTemplate::kHelpIcon) viewFlags |= IconHelp;
        helpId = entry->helpId;
        label = entry->label;
    }
    // The views can be edited for list parameters and those not from the library, whatever the
    // Editable bit says.
    SetViewsEditable((flags & HasList) || !(flags & FromLibrary));
    const double def = entry ? entry->defaultValue : 0.0;
    // The default is loaded on reset or when the value was never set, entered or taken from the
    // library; otherwise the kept value is redisplayed. Without an entry the default is 0.
    if (reset) {
        SetValue(def, 1);
        if (flags & Optional) SetNotUsed(1, 0, 1);
    } else if (!(flags & (ValueSet | UserValue | FromLibrary))) {
        if (flags & Optional) {
            value = def;
            SetNotUsed(1, 0, 1);
        } else {
            SetValue(def, 1);
        }
    } else {
        Redisplay(1);
    }
    if (row) row->caption = GetLabel();
    RefreshState();
}

// ---------------------------------------------------------------------------
// The row

void ELDouble::BindListRow(EdListRow* newRow) {
    if (!BindRowCells(newRow, GetLabel(), (flags & Editable) != 0, true, GetIconIndex())) return;
    // Restores the clickable icon saved at the last detach; the kept bits are cleared once the row
    // is bound.
    if (iconCell && (viewFlags & KeptClickable)) iconCell->iconFlags |= ELIconSubItem::kClickable;
    RefreshState();
    viewFlags &= ~(KeptClickable | KeptDrawn);
    row->helpId = helpId;
}

void ELDouble::DetachListRow() {
    if (iconCell) {
        // The icon's drawn and clickable state survive in viewFlags until the next BindListRow.
        if (iconCell->iconFlags & ELIconSubItem::kDrawn) viewFlags |= KeptDrawn;
        if (iconCell->iconFlags & ELIconSubItem::kClickable) viewFlags |= KeptClickable;
    }
    if (row) row->caption.clear();
    ReleaseRow();
}

// ---------------------------------------------------------------------------
// The design-file record

void ELDouble::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(kRecordWord);
        ar.WriteString(name);
        ar.WriteUInt32(format);
        ar.WriteDouble(value);
        ar.WriteFloat(factor);
        ar.WriteDouble(referenceValue);
        ar.WriteFloat(addStep);
        ar.WriteDouble(parkedValue);
        ar.WriteDouble(unusedValue);
        ar.WriteInt32(incrementMethod);
        ar.WriteUInt32(flags);
        ar.WriteString(units);
        ar.WriteInt32(helpId);
        // The list and the inclusive limits are written only when the flags say so, and loading
        // reads them under the same tests.
        if (flags & HasList) {
            ar.WriteInt32(valueList.size);
            for (double v : valueList) ar.WriteDouble(v);
        }
        if (flags & MinInclusive) ar.WriteDouble(minimum);
        if (flags & MaxInclusive) ar.WriteDouble(maximum);
        return;
    }
    // The low byte of the record word is the version.
    const int version =
        qw::CheckRecordVersion(ar, ar.ReadUInt16() & 0xFF, kRecordVersion, "numeric parameter record");
    std::string storedName = ar.ReadString();
    // A record belongs to the parameter it was written for: it may not rename
    // a parameter that the object and its template know by name.
    if (!name.empty() && storedName != name)
        ar.Malformed("numeric parameter \"" + storedName + "\" where \"" + name + "\" was expected");
    const std::uint32_t storedFormat = ar.ReadUInt32();
    const double storedValue = ar.ReadDouble();
    const float storedFactor = ar.ReadFloat();
    const double storedReference = ar.ReadDouble();
    const float storedAddStep = ar.ReadFloat();
    const double storedParked = ar.ReadDouble();
    const double storedUnused = ar.ReadDouble();
    const std::int32_t storedMethod = ar.ReadInt32();
    const std::uint32_t storedFlags = ar.ReadUInt32();
    std::string storedUnits = ar.ReadString();
    const std::int32_t storedHelp = ar.ReadInt32();
    Vector<double> storedList;
    if (storedFlags & HasList) {
        // The stored count is bounded by kMaxListEntries before any entry is read.
        const std::int32_t n = ar.ReadCount(kMaxListEntries, 8, "value list count");
        storedList.dimension(n);
        for (int i = 0; i < n; ++i) storedList[i] = ar.ReadDouble();
    }
    double storedMinimum = minimum;
    double storedMaximum = maximum;
    // Version 1 records carry no limits, so the current ones stay; exclusive limits are never
    // stored.
    if (version >= 2) {
        if (storedFlags & MinInclusive) storedMinimum = ar.ReadDouble();
        if (storedFlags & MaxInclusive) storedMaximum = ar.ReadDouble();
    }
    // A value that is not a number can be neither shown nor computed with;
    // older files may hold one. The parameter opens with its default and the
    // reader is told, instead of the whole design being refused.
    const double fallback = templateEntry && std::isfinite(templateEntry->defaultValue)
                                ? templateEntry->defaultValue
                            : std::isfinite(storedReference) ? storedReference
                                                             : 0.0;
    const bool repaired = !std::isfinite(storedValue) || !std::isfinite(storedParked) ||
                          !std::isfinite(storedUnused) || !std::isfinite(storedReference);
    if (repaired) {
        const std::string owned = parent && !parent->name.empty() ? parent->name + " " : std::string();
        LoadRepairs::Note("The stored value of " + owned + "\"" + storedName +
                          "\" was not a number; its default is used");
    }
    auto finite = [fallback](double x) { return std::isfinite(x) ? x : fallback; };
    // Nothing is taken before the whole record has been read.
    name = std::move(storedName);
    format = storedFormat;
    value = finite(storedValue);
    factor = storedFactor;
    referenceValue = finite(storedReference);
    addStep = storedAddStep;
    parkedValue = finite(storedParked);
    unusedValue = finite(storedUnused);
    incrementMethod = storedMethod;
    flags = storedFlags;
    units = std::move(storedUnits);
    helpId = storedHelp;
    valueList = std::move(storedList);
    minimum = storedMinimum;
    maximum = storedMaximum;
    // Redisplay without SetValue, which would put the value of an inactive
    // parameter in the place of the value it keeps aside.
    if (!(flags & NotUsed)) Redisplay(1);
    if (flags & Optional) {
        // SetNotUsed is called with the stored state, without notifying, so the views' editable
        // state follows the record.
        const bool notUsed = (flags & NotUsed) != 0;
        flags &= ~NotUsed;
        SetNotUsed(notUsed ? 1 : 0, 0, 0);
    }
    // Views already showing the parameter show what was read.
    text = BuildText();
    PushText();
    RefreshState();
}
