/*
 * Holds one design's specification: the band and channel layout, chip choice, VCO, loop filter and
 * op-amp, modulation and external gains, plus an owned chip record and two VCO records, custom and
 * library. Setters such as SetBand and SetChipName keep derived fields and design flags in step
 * with what they store. Modulation lookups go through the chip record's modulation list.
 * CopyValues copies only the plain fields, and Clone adds deep copies of the three records.
 * Serialize writes one versioned record and reads it back; version-1 records have their design
 * bits migrated out of the change flags and their missing fields defaulted.
 */
#include "pll/design_spec.h"

#include "elements/library_object.h"
#include "platform/archive.h"
#include "pll/chip_table.h"
#include "pll/modulation_codes.h"
#include "pll/pll_setup.h"

#include <algorithm>
#include <cmath>

namespace {

// The type word is kept in two places, the record's userDefined and its noise model's
// userEditable; callers pass 1 for the custom record and 0 for the library record.
std::unique_ptr<VCOContext> NewVcoRecord(int typeWord) {
    auto vco = std::make_unique<VCOContext>();
    vco->userDefined = typeWord;
    vco->noiseModel.userEditable = typeWord;
    return vco;
}

// A chip-record limit that the chip really has: neither "not used" nor a
// mere default.
bool IsChipFigure(const ParamValue& value) {
    // Both bits are tested in one call, so a value carrying either flag is not taken as a chip
    // figure.
    return !value.Has(ParamValue::kNotUsed | ParamValue::kDefault);
}

} // namespace

// A new specification always has a chip record and both VCO records; only a load whose chip flag
// is 0, or a Clone of a specification lacking a record, leaves one null.
DesignSpecification::DesignSpecification()
    : chipRecord(std::make_unique<SynthChipContext>()), libraryVco(NewVcoRecord(0)),
      customVco(NewVcoRecord(1)) {}

DesignSpecification::~DesignSpecification() = default;

// Copies every plain field but leaves this object's chip record and VCO records as they were;
// Clone is the call that copies those too.
void DesignSpecification::CopyValues(const DesignSpecification& from) {
    changeFlags = from.changeFlags;
    designFlags = from.designFlags;
    templateName = from.templateName;
    chipName = from.chipName;
    chipCode = from.chipCode;
    bandLower = from.bandLower;
    bandUpper = from.bandUpper;
    channelWidth = from.channelWidth;
    firstChannel = from.firstChannel;
    lastChannel = from.lastChannel;
    channelSpacing = from.channelSpacing;
    crystalFrequency = from.crystalFrequency;
    vcoSource = from.vcoSource;
    customKv = from.customKv;
    vcoModelName = from.vcoModelName;
    vcoLibraryName = from.vcoLibraryName;
    vcoMultiplier = from.vcoMultiplier;
    vcoDivider = from.vcoDivider;
    counterSeesVco = from.counterSeesVco;
    fracModulus = from.fracModulus;
    optionPdFrequency = from.optionPdFrequency;
    loopFilterType = from.loopFilterType;
    opAmpChoice = from.opAmpChoice;
    opAmpModel = from.opAmpModel;
    opAmpLibrary = from.opAmpLibrary;
    opAmpSupplyPos = from.opAmpSupplyPos;
    opAmpSupplyNeg = from.opAmpSupplyNeg;
    dataRate = from.dataRate;
    modulation = from.modulation;
    desiredDepth = from.desiredDepth;
    desiredDeviation = from.desiredDeviation;
    modulationFamily = from.modulationFamily;
    lockDetectType = from.lockDetectType;
    extPaGain = from.extPaGain;
    extLnaGain = from.extLnaGain;
    extLnaNoiseFigure = from.extLnaNoiseFigure;
}

std::unique_ptr<DesignSpecification> DesignSpecification::Clone() const {
    auto copy = std::make_unique<DesignSpecification>();
    copy->CopyValues(*this);
    // Records are copied deeply, so copy and original can be edited apart; a missing record stays
    // missing.
    copy->chipRecord = chipRecord ? chipRecord->Clone() : nullptr;
    copy->libraryVco = libraryVco ? std::make_unique<VCOContext>(*libraryVco) : nullptr;
    copy->customVco = customVco ? std::make_unique<VCOContext>(*customVco) : nullptr;
    return copy;
}

int DesignSpecification::ChannelCount(double band, double width) {
    // The negated comparisons also catch NaN, so a zero, negative or NaN band or width gives one
    // channel.
    if (!(band > 0.0) || !(width > 0.0)) return 1;
    const double fit = band / width;
    // Band edges typed as decimal fractions of a megahertz may land a rounding
    // step short of a whole number of channels; a few parts per billion let
    // such a band keep its last channel, far below any real overshoot.
    const double n = std::floor(fit + std::min(4e-9 * fit, 1e-3));
    // Example: a 1 MHz band with 25 kHz width gives fit 40 and 40 channels, and a rounded fit of
    // 39.9999999 still gives 40 since the slack is 1.6e-7. The clamp to 1..1e9 keeps the int cast
    // in range.
    return n < 1.0 ? 1 : n > 1e9 ? 1000000000 : static_cast<int>(n);
}

void DesignSpecification::SetBand(double lower, double upper, double width) {
    bandLower = lower;
    bandUpper = upper;
    channelWidth = width;
    channelSpacing = width;
    const int n = ChannelCount(upper - lower, width);
    // Channels sit half a width in from the lower edge at spacing equal to the width. Example: 100
    // to 101 MHz with 200 kHz width gives 5 channels, first 100.1 MHz, last 100.9 MHz.
    firstChannel = lower + width / 2.0;
    lastChannel = firstChannel + (n - 1) * width;
    // SingleChannel is cleared as well as set, so it follows the latest band.
    if (n == 1)
        designFlags |= SingleChannel;
    else
        designFlags &= ~SingleChannel;
}

bool DesignSpecification::IsKnownChipName(const std::string& name) {
    // The chip table is built on first use, so this check works before anything else has filled
    // it.
    if (ZelChipType::table.Size() == 0) ZelChipType::InitChipTable();
    int code = 0;
    return ZelChipType::LookupChipCode(name, code);
}

void DesignSpecification::SetChipName(const char* name) {
    // An empty name chooses no chip; only a stored name of a chip that this
    // program does not list falls back to the first transmitter chip.
    if (!name || !*name) {
        chipCode = 0;
        chipName.clear();
        return;
    }
    // The divider-record flag is cleared here and set again only for ZR414, so switching away from
    // that chip drops it; the empty-name return above leaves the flag untouched.
    designFlags &= ~DividerRecordPath;
    chipName = name;
    if (ZelChipType::table.Size() == 0) ZelChipType::InitChipTable();
    int code = 0;
    // Stored designs may name a chip this program no longer lists; they keep
    // opening as the first transmitter chip.
    if (!ZelChipType::LookupChipCode(chipName, code)) code = ChipCode::ZR401;
    chipCode = code;
    if (chipCode == ChipCode::ZR414) designFlags |= DividerRecordPath;
}

bool DesignSpecification::IsTransmitterChip() const {
    return chipCode == ChipCode::ZR401 || chipCode == ChipCode::ZR402 || chipCode == ChipCode::ZR403 ||
           chipCode == ChipCode::ZR404;
}

std::string DesignSpecification::GetLoopFilterTypeName() const {
    return ::GetLoopFilterTypeName(loopFilterType);
}

std::string DesignSpecification::GetModulationName() const {
    return ModulationCode::Name(modulation);
}

int DesignSpecification::FamilyOf(int code, int keep) {
    // A code that is neither amplitude nor frequency keeps the family passed in.
    if (ModulationCode::IsAmplitude(code)) return 0;
    if (ModulationCode::IsFrequency(code)) return 1;
    return keep;
}

void DesignSpecification::SetModulationByName(const std::string& name) {
    const int remembered = modulation;
    // -1 marks "no match": with no chip record or no entry of that name the earlier code is
    // restored, and the family is then recomputed from whichever code stands.
    modulation = -1;
    if (chipRecord) {
        for (const ModType& entry : chipRecord->modulations) {
            if (entry.name == name) {
                modulation = entry.code;
                break;
            }
        }
    }
    if (modulation == -1) modulation = remembered;
    modulationFamily = FamilyOf(modulation, modulationFamily);
}

std::vector<std::string> DesignSpecification::GetModulationNames() const {
    std::vector<std::string> names;
    if (!chipRecord) return names;
    // Walking codes in ascending order yields names sorted by code, one per code (the first entry
    // carrying it); codes outside 0..kCount-1 are left out.
    for (int code = 0; code < ModulationCode::kCount; ++code) {
        for (const ModType& entry : chipRecord->modulations) {
            if (entry.code == code) {
                names.push_back(entry.name);
                break;
            }
        }
    }
    return names;
}

int DesignSpecification::GetModulationMask() const {
    int mask = 0;
    if (!chipRecord) return mask;
    for (const ModType& entry : chipRecord->modulations)
        if (entry.code >= 0 && entry.code < ModulationCode::kCount) mask |= 1 << entry.code;
    return mask;
}

void DesignSpecification::GetTuningVoltageRange(double& low, double& high) const {
    // Without an external VCO, or with a filter type other than passive (1) or active (2), the
    // range is 0..3 V.
    if (!HasDesignFlag(ExternalVco) || (loopFilterType != 1 && loopFilterType != 2)) {
        low = 0.0;
        high = 3.0;
        return;
    }
    if (loopFilterType == 1) {
        if (!chipRecord) {
            low = 0.0;
            high = 3.0;
            return;
        }
        const SynthChipContext& chip = *chipRecord;
        // A limit flagged not used or default is ignored. Low then falls back to 0 V. High falls
        // back to the chip's tuningVoltageMax when its capability flag applies, else to 3 V.
        low = IsChipFigure(chip.cpOutMin) ? chip.cpOutMin.value : 0.0;
        if (IsChipFigure(chip.cpOutMax))
            high = chip.cpOutMax.value;
        else if (chip.capabilityFlags & SynthChipContext::TuningVoltageMaxApplies)
            high = chip.tuningVoltageMax;
        else
            high = 3.0;
        return;
    }
    // Active filter: the op-amp's rails bound the tuning voltage.
    if (opAmpChoice == 0) {
        // Op-amp choice 0 gives a fixed ±15 V; choices 1 and 2 take the stored supply rails.
        low = -15.0;
        high = 15.0;
    } else if (opAmpChoice == 1 || opAmpChoice == 2) {
        low = opAmpSupplyNeg;
        high = opAmpSupplyPos;
    }
}

void DesignSpecification::MigrateVersion1Flags() {
    // Each pair is a version-1 bit in changeFlags and the design flag it becomes.
    static constexpr std::int32_t moves[][2] = {
        {0x8, SingleChannel},     {0x10, TransmitterOnly}, {0x40, ChipOptionFlag},
        {0x80, CrystalSpecified}, {0x4, ChipLocked},
    };
    // Starting from zero means only migrated bits survive, and each moved bit leaves changeFlags.
    // Example: changeFlags 0x18 becomes 0, with SingleChannel and TransmitterOnly set.
    designFlags = 0;
    for (const auto& move : moves) {
        if (changeFlags & move[0]) {
            changeFlags &= ~move[0];
            designFlags |= move[1];
        }
    }
}

void DesignSpecification::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        // The store order is the file layout the loading branch reads field by field, so both
        // branches must change together. The fields from designFlags to extLnaNoiseFigure are what
        // version 2 adds after lockDetectType.
        ar.WriteUInt16(kRecordVersion);
        ar.WriteInt32(changeFlags);
        ar.WriteString(templateName);
        ar.WriteString(chipName);
        ar.WriteInt32(chipCode);
        for (double v : {bandLower, bandUpper, channelWidth, firstChannel, lastChannel, channelSpacing})
            ar.WriteDouble(v);
        ar.WriteInt32(vcoDivider);
        ar.WriteInt32(counterSeesVco);
        ar.WriteInt32(fracModulus);
        ar.WriteDouble(optionPdFrequency);
        ar.WriteDouble(dataRate);
        ar.WriteInt32(modulation);
        ar.WriteDouble(desiredDepth);
        ar.WriteDouble(desiredDeviation);
        ar.WriteInt32(modulationFamily);
        ar.WriteInt32(lockDetectType);
        ar.WriteInt32(designFlags);
        ar.WriteDouble(crystalFrequency);
        ar.WriteInt32(vcoMultiplier);
        ar.WriteInt32(vcoSource);
        ar.WriteDouble(customKv);
        ar.WriteString(vcoModelName);
        ar.WriteString(vcoLibraryName);
        ar.WriteInt32(loopFilterType);
        ar.WriteInt32(opAmpChoice);
        ar.WriteString(opAmpModel);
        ar.WriteString(opAmpLibrary);
        for (double v : {opAmpSupplyPos, opAmpSupplyNeg, extPaGain, extLnaGain, extLnaNoiseFigure})
            ar.WriteDouble(v);
        // A 0/1 word tells the reader whether a chip record follows, since the record may be null.
        ar.WriteInt32(chipRecord ? 1 : 0);
        if (chipRecord) chipRecord->Serialize(ar);
        // Both records always exist after construction; a specification
        // that lost one still writes a readable file.
        (customVco ? *customVco : *NewVcoRecord(1)).Serialize(ar);
        (libraryVco ? *libraryVco : *NewVcoRecord(0)).Serialize(ar);
        return;
    }

    // Plain fields take their values as they are read. Every version of 2 or higher is read with
    // the full layout, and anything below 2 takes the migration branch.
    const std::uint16_t version = ar.ReadUInt16();
    changeFlags = ar.ReadInt32();
    templateName = ar.ReadString();
    chipName = ar.ReadString();
    chipCode = ar.ReadInt32();
    bandLower = ar.ReadDouble();
    bandUpper = ar.ReadDouble();
    channelWidth = ar.ReadDouble();
    firstChannel = ar.ReadDouble();
    lastChannel = ar.ReadDouble();
    channelSpacing = ar.ReadDouble();
    vcoDivider = ar.ReadInt32();
    counterSeesVco = ar.ReadInt32();
    fracModulus = ar.ReadInt32();
    optionPdFrequency = ar.ReadDouble();
    dataRate = ar.ReadDouble();
    modulation = ar.ReadInt32();
    desiredDepth = ar.ReadDouble();
    desiredDeviation = ar.ReadDouble();
    modulationFamily = ar.ReadInt32();
    lockDetectType = ar.ReadInt32();
    if (version >= 2) {
        designFlags = ar.ReadInt32();
        crystalFrequency = ar.ReadDouble();
        vcoMultiplier = ar.ReadInt32();
        vcoSource = ar.ReadInt32();
        customKv = ar.ReadDouble();
        vcoModelName = ar.ReadString();
        vcoLibraryName = ar.ReadString();
        loopFilterType = ar.ReadInt32();
        opAmpChoice = ar.ReadInt32();
        opAmpModel = ar.ReadString();
        opAmpLibrary = ar.ReadString();
        opAmpSupplyPos = ar.ReadDouble();
        opAmpSupplyNeg = ar.ReadDouble();
        extPaGain = ar.ReadDouble();
        extLnaGain = ar.ReadDouble();
        extLnaNoiseFigure = ar.ReadDouble();
    } else {
        // Version-1 records kept the design bits among the change bits and
        // had none of the later fields.
        designFlags = 0;
        MigrateVersion1Flags();
        // Version-1 fields get fixed defaults here. crystalFrequency, vcoSource, customKv and the
        // model and library names are not read or set, so they keep their values from before the
        // load.
        opAmpSupplyPos = 15.0;
        opAmpSupplyNeg = -15.0;
        vcoMultiplier = 1;
        loopFilterType = 1;
        opAmpChoice = 0;
        extPaGain = 10.0;
        extLnaGain = 10.0;
        extLnaNoiseFigure = 3.0;
    }
    const std::int32_t hasChip = ar.ReadInt32();
    // Any other flag value is reported through the archive as malformed rather than guessed at.
    if (hasChip != 0 && hasChip != 1) ar.Malformed("chip-record flag");
    if (hasChip == 1) {
        // An existing record is reset to defaults and reused, so the stored record is read over
        // defaults rather than over the previous chip's values.
        if (chipRecord)
            chipRecord->SetDefaults();
        else
            chipRecord = std::make_unique<SynthChipContext>();
        chipRecord->Serialize(ar);
    } else {
        chipRecord.reset();
    }
    // Both VCO records are read into fresh objects and installed only after both reads finish, so
    // a throw leaves the previous records. Version 1 gets new default ones instead.
    if (version >= 2) {
        auto custom = NewVcoRecord(1);
        custom->Serialize(ar);
        auto library = NewVcoRecord(0);
        library->Serialize(ar);
        customVco = std::move(custom);
        libraryVco = std::move(library);
    } else {
        customVco = NewVcoRecord(1);
        libraryVco = NewVcoRecord(0);
    }
}
