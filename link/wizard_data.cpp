/*
 * Holds the design's top-level choices as parameter rows and keeps them in step with the design
 * context, which owns the design record. The constructor declares the rows and registers
 * serialize, INI and data-rate hooks with the context; the destructor unregisters them.
 * ReadSpecification copies the record into the rows and keeps a user choice when the re-read
 * selection matches it. Recompute reloads on request and derives the achievable deviation and
 * modulation index. UpdateFromView and HandleViewEvent push edits back to the context, refusing
 * bad values with an editNote, and Serialize writes a version and then the rows in a fixed order.
 */
#include "link/wizard_data.h"

#include "framework/eng_numbers.h"
#include "framework/ini_text.h"
#include "framework/list_row_extras.h"
#include "framework/param_list.h"
#include "link/link_design_context.h"
#include "link/link_model_support.h"
#include "platform/archive.h"
#include "platform/messages.h"
#include "pll/chip_record.h"
#include "pll/design_spec.h"

#include <cmath>

namespace {

// The parts of a refusal: the field's name in quotes and a value as the
// field shows it (without the column's leading pad).
std::string Quoted(const ELDouble& field) {
    return "\"" + field.GetLabel() + "\"";
}
std::string Shown(const ELDouble& field, double value) {
    std::string text = field.FormatNumber(value);
    // FormatNumber pads on the left; if the text were all spaces, find_first_not_of gives npos and
    // the erase clears the whole string.
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

// Significant-digit display: at least `low`, at most `high` digits.
constexpr std::uint32_t Digits(int low, int high) {
    // The low digit count fills the lowest four bits and the high count the next four, so
    // Digits(3, 7) is FormatAutoDigits | 0x3 | 0x70; a count above 15 would spill into the other's
    // bits.
    return ELDouble::FormatAutoDigits | static_cast<std::uint32_t>(low) |
           (static_cast<std::uint32_t>(high) << 4);
}
constexpr std::uint32_t kOneDecimal = ELDouble::FormatFixed | 1u;

// Sets editability, drops Linkable and applies the format and icon, then passes the current value
// through SetValue again so the row is handled under the new format before its state is refreshed.
void SetFixedRow(ELDouble& p, std::uint32_t format, bool editable, bool icon) {
    p.SetEditable(editable);
    p.flags &= ~ELDouble::Linkable;
    p.format = format;
    if (icon)
        p.viewFlags |= ELDouble::IconOwner;
    else
        p.viewFlags &= ~ELDouble::IconOwner;
    p.SetValue(p.value, 1);
    p.RefreshState();
}

// The band choice whose nominal frequency (an entry such as "433 MHz") lies
// nearest the centre of the channels; -1 when no entry names a frequency.
int NearestBand(const ELModel& band, double centre) {
    // The distance is the absolute log of the frequency ratio, so it compares ratios: a centre of
    // 434 MHz against "433 MHz" gives about 0.0023 and against "868 MHz" about 0.69, so the 433
    // MHz entry wins. Entries that do not parse, or give a value that is not above zero, are
    // skipped. On a tie the earlier entry stays, because the test is strict. The centre must be
    // positive for the log.
    int best = -1;
    double bestDistance = 0.0;
    for (int i = 0; i < band.CountEntries(); ++i) {
        std::string text = band.EntryText(i);
        double nominal = 0.0;
        int errorPos = -1;
        if (!ParseEngineering(0, text, nominal, "Hz", errorPos) || !(nominal > 0.0)) continue;
        const double distance = std::fabs(std::log(centre / nominal));
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

ELOWizData::ELOWizData(YAWorkbookDocObject* document, LinkDesignContext& context)
    : ELObject("WIZ_DATA", document), context(context) {
    DeclareParameter(chip, "Qor Chip", kChip);
    DeclareParameter(frequency, "Frequency", kFrequency);
    DeclareParameter(minFreq, "Min Freq", kMinFreq);
    DeclareParameter(maxFreq, "Max Freq", kMaxFreq);
    DeclareParameter(channelSpacing, "Channel Spc", kChannelSpacing);
    DeclareParameter(dataRate, "Data Rate", kDataRate);
    DeclareParameter(modulation, "Modulation", kModulation);
    DeclareParameter(actualDepth, "Actual Depth", kActualDepth);
    DeclareParameter(desiredDepth, "Desired Depth", kDesiredDepth);
    DeclareParameter(actualDeviation, "Actual Dev.", kActualDeviation);
    DeclareParameter(modulationIndex, "Modulation Index", kModulationIndex);
    DeclareParameter(desiredDeviation, "Desired Dev.", kDesiredDeviation);
    DeclareParameter(bt, "BT", kBT);
    DeclareParameter(alpha, "alpha", kAlpha);
    DeclareParameter(basebandCoding, "Baseband Coding", kBasebandCoding);

    LinkDesignContext::ModelLinks links;
    links.node = this;
    // The lambdas capture this, which is why the destructor unregisters the object from the
    // context.
    links.serialize = [this](qw::Archive& ar) { Serialize(ar); };
    links.writeProgrammingIni = [this](SimpleIniFile& ini) { WriteProgrammingIni(ini); };
    LinkDesignContext::WizDataHooks hooks;
    hooks.basebandCoding = [this] { return GetBasebandCoding(); };
    hooks.setDataRate = [this](double rate) { dataRate.SetValue(rate, 1); };
    context.Register(this, std::move(links), std::move(hooks));
}

ELOWizData::~ELOWizData() {
    context.Unregister(this);
}

// Chip and band are read-only here. The data rate is editable only when the context quantises
// rates, and it carries its icon unless the design has the divider-record flag. BT is hidden and
// alpha offers just 0.5 and 0.7.
void ELOWizData::UpdateParameterStates() {
    const DesignSpecification& spec = context.Spec();
    chip.SetEditable(false);
    chip.flags |= ELModel::OwnerIcon;
    chip.RefreshState();
    frequency.SetEditable(false);
    for (ELDouble* p : {&minFreq, &maxFreq, &channelSpacing}) SetFixedRow(*p, Digits(3, 7), false, true);
    static const double kAlphas[] = {0.5, 0.7};
    alpha.SetDiscreteArray(2, kAlphas);
    SetFixedRow(dataRate, Digits(3, 7), context.IsDataRateQuantised(),
                !spec.HasDesignFlag(DesignSpecification::DividerRecordPath));
    modulation.SetEditable(true);
    SetFixedRow(actualDepth, kOneDecimal, false, false);
    SetFixedRow(desiredDepth, kOneDecimal, true, false);
    SetFixedRow(actualDeviation, Digits(3, 4), false, false);
    SetFixedRow(desiredDeviation, Digits(3, 4), true, false);
    linkmodel::ShowRow(bt, false);
    alpha.SetEditable(true);
    alpha.flags &= ~ELDouble::Linkable;
    modulationIndex.SetEditable(false);
    modulationIndex.flags &= ~ELDouble::Linkable;
}

void ELOWizData::Recompute(YARecalcManager*, int) {
    if (linkmodel::ReloadRequested(context.Spec())) ReadSpecification();
    const int code = context.Spec().modulation;
    // With factor 2 the index is 2 x deviation / rate: code 3 with a 20 kHz deviation at 10 kbit/s
    // gives 4. Codes outside 3 to 11 return early and leave deviation and index as they were.
    double factor = 0.0;
    // The three-level forms swing between the same outer tones as the
    // two-level ones, one symbol per bit, so their index has the same factor.
    if (code >= 3 && code <= 8)
        factor = 2.0;
    else if (code >= 9 && code <= 11)
        factor = 4.0;
    else
        return;
    // Direction 0 asks the context for the deviation nearest the desired one. A data rate of zero
    // or below leaves the index unchanged.
    actualDeviation.SetValue(context.QuantiseDeviation(desiredDeviation.value, 0), 1);
    if (dataRate.value > 0.0) modulationIndex.SetValue(factor * actualDeviation.value / dataRate.value, 1);
}

void ELOWizData::ReadSpecification() {
    const DesignSpecification& spec = context.Spec();
    // The record holds what the user chose here: a choice read again as it
    // was stays the user's.
    const ELModel::UserState chosenBand = frequency.SaveUser();
    const ELModel::UserState chosenModulation = modulation.SaveUser();
    chip.SelectText(spec.chipName, 1);
    // Only an ordered range with a positive first channel moves the band selection, which also
    // keeps the centre positive for NearestBand.
    if (spec.firstChannel > 0.0 && spec.lastChannel >= spec.firstChannel) {
        const int band = NearestBand(frequency, (spec.firstChannel + spec.lastChannel) / 2.0);
        if (band >= 0) frequency.SelectIndex(band, 1);
        if (frequency.text == chosenBand.text) frequency.RestoreUser(chosenBand);
    }
    minFreq.SetValue(spec.firstChannel, 1);
    maxFreq.SetValue(spec.lastChannel, 1);
    channelSpacing.SetValue(spec.channelSpacing, 1);
    dataRate.SetValue(spec.dataRate, 1);
    // Without a chip record there is nothing to filter by: offer every modulation.
    const int mask = spec.GetModulationMask();
    // A mask of 0 means there is no chip record to filter by.
    modulation.SetOptionFilter(mask != 0 ? static_cast<std::uint32_t>(mask) : 0x1FFFu);
    modulation.SelectText(spec.GetModulationName(), 1);
    if (modulation.text == chosenModulation.text) modulation.RestoreUser(chosenModulation);
    Notify(kModulation, 1);
    desiredDepth.SetValue(spec.desiredDepth, 1);
    desiredDeviation.SetValue(spec.desiredDeviation, 1);
}

void ELOWizData::MarkModified() {
    if (document) document->SetModifiedFlag(1);
}

// Returns 1 when the edit is taken and 0 when it is refused. Most refusals leave a reason in
// editNote.
int ELOWizData::UpdateFromView(int id) {
    switch (id) {
    case kMinFreq:
    case kMaxFreq:
    case kChannelSpacing:
    case kActualDepth:
    case kActualDeviation:
    case kBT:
    case kAlpha:
    case kBasebandCoding:
        NotifyChanged(1);
        return 1;
    case kDataRate: {
        // This matches UpdateParameterStates, which makes the row editable only when rates are
        // quantised.
        if (!context.IsDataRateQuantised()) {
            editNote =
                Quoted(dataRate) + " is set by the frequency plan for this chip: use the Frequency Worksheet";
            return 0;
        }
        // The chip takes the rate nearest to the typed one, and says so.
        const double typed = dataRate.value;
        // For example, a typed 9600 on a grid whose nearest rate is 9615 is sent to the context as
        // 9615, the row is set to 9615 and the note names both values. If SetDataRate fails, the
        // edit is refused without a note. The document is marked modified only when the rate
        // differs from the record's previous one.
        const double q = context.QuantiseDataRate(typed, 0);
        if (!(q > 0.0)) {
            editNote = Quoted(dataRate) + " " + Shown(dataRate, typed) + " is outside what the chip can do";
            return 0;
        }
        const double before = context.Spec().dataRate;
        if (!context.SetDataRate(q)) return 0;
        if (typed != q) {
            dataRate.SetValue(q, 0);
            editNote = Quoted(dataRate) + " " + Shown(dataRate, typed) +
                       " is not a rate the chip can do: " + Shown(dataRate, q) + ", the nearest, is taken";
        }
        if (q != before) MarkModified();
        return 1;
    }
    case kModulation:
        MarkModified();
        context.SetModulationByName(modulation.text);
        return 1;
    case kDesiredDepth:
        // A full depth would need an infinitely low ASK level.
        if (!(desiredDepth.value > 0.0 && desiredDepth.value < 100.0)) {
            editNote = Quoted(desiredDepth) + " " + Shown(desiredDepth, desiredDepth.value) +
                       " must lie between 0% and 100%";
            return 0;
        }
        MarkModified();
        context.SetDesiredDepth(desiredDepth.value);
        return 1;
    case kDesiredDeviation:
        MarkModified();
        context.SetDesiredDeviation(desiredDeviation.value);
        return 1;
    default:
        // Ids above linkmodel::kTemplateIds belong to template rows and are just notified and
        // accepted; any other unknown id is refused.
        return id > linkmodel::kTemplateIds ? (NotifyChanged(1), 1) : 0;
    }
}

void ELOWizData::PostCommand(int command) {
    if (document) document->PostToView(qw::WM_COMMAND_POST, command, 0);
}

int ELOWizData::HandleViewEvent(int id, int kind, int key) {
    // Page Up steps in direction 1 and Page Down in direction -1; other keys are not handled here.
    const bool pageKey = key == qw::vk::Prior || key == qw::vk::Next;
    const int direction = key == qw::vk::Prior ? 1 : -1;
    if (kind == ELDouble::kEventOwnerIcon) {
        switch (id) {
        case kChip:
        case kMinFreq:
        case kMaxFreq:
        case kChannelSpacing:
            PostCommand(kCmdDesignProperties);
            return 1;
        case kDataRate:
            PostCommand(kCmdFrequencyWorksheet);
            return 1;
        // The product link opens only when a chip record exists and has a non-empty link; the
        // click counts as handled either way.
        case kProductLink: {
            const SynthChipContext* record = context.Spec().chipRecord.get();
            if (record && !record->productLink.empty()) qw::OpenWebAddress(record->productLink);
            return 1;
        }
        default:
            return 0;
        }
    }
    if (kind != ELDouble::kEventKey || !pageKey) return 0;
    if (id == kDataRate) {
        // Only the divider-record chip has a data-rate grid to step along;
        // elsewhere the quantiser answers 0, which is no rate at all.
        if (!context.Spec().HasDesignFlag(DesignSpecification::DividerRecordPath)) return 1;
        const double q = context.QuantiseDataRate(dataRate.value, direction);
        if (q > 0.0) {
            dataRate.SetValue(q, 1);
            // After stepping, the value goes through the same path as a typed edit, so the context
            // and the modified flag are updated in the same way.
            UpdateFromView(kDataRate);
        }
        return 1;
    }
    if (id == kDesiredDeviation) {
        const double q = context.QuantiseDeviation(desiredDeviation.value, direction);
        if (q > 0.0) {
            desiredDeviation.SetValue(q, 1);
            UpdateFromView(kDesiredDeviation);
        }
        return 1;
    }
    return 0;
}

int ELOWizData::GetBasebandCoding() {
    // Any selection other than id 2, including none, counts as 1.
    return basebandCoding.GetSelectedId() == 2 ? 2 : 1;
}

void ELOWizData::WriteProgrammingIni(SimpleIniFile& ini) {
    ini.SetSection("Phy");
    // A data rate of 4800 with coding 2 writes a BaudRate of 9600.
    ini.SetDouble("BaudRate", dataRate.value * GetBasebandCoding());
    ini.ClearCurrentSection();
}

// Storing and loading walk the rows in the same order, so a row can be added only at a point both
// directions share. The loaded version is read and then ignored.
void ELOWizData::Serialize(qw::Archive& ar) {
    if (ar.IsStoring())
        ar.WriteUInt16(kRecordVersion);
    else
        (void)ar.ReadUInt16(); // every version has this layout
    chip.Serialize(ar);
    frequency.Serialize(ar);
    minFreq.Serialize(ar);
    maxFreq.Serialize(ar);
    channelSpacing.Serialize(ar);
    dataRate.Serialize(ar);
    if (ar.IsLoading()) {
        // The stored selection indexes the chip's own modulations: offer
        // those before it is read, as the design record is read by now.
        const int mask = context.Spec().GetModulationMask();
        modulation.SetOptionFilter(mask != 0 ? static_cast<std::uint32_t>(mask) : 0x1FFFu);
    }
    modulation.Serialize(ar);
    desiredDepth.Serialize(ar);
    desiredDeviation.Serialize(ar);
    actualDepth.Serialize(ar);
    actualDeviation.Serialize(ar);
    modulationIndex.Serialize(ar);
    bt.Serialize(ar);
    alpha.Serialize(ar);
    basebandCoding.Serialize(ar);
}
