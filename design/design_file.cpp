/*
 * Writes a design as a header (the title string, the file version word, a second version word and
 * a reserved word), then the program choice string, then QorDesignContext::Serialize. Serialize
 * writes its own record version, the options, the specification, the plan, the divider record and
 * each model's record in kStoredModels order. Loading checks the header, refuses newer files, runs
 * the same Serialize in reading mode and requires that every byte has been consumed. Saving builds
 * the whole byte image in memory before any file is touched. Every failure becomes a sentence that
 * names the file.
 */
#include "design/design_file.h"

#include "design/design_context.h"
#include "elements/load_repairs.h"
#include "platform/archive.h"
#include "platform/files.h"
#include "pll/loop_filter.h"
#include "pll/loop_filter_manager.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <unistd.h>

namespace {

// First string of every file; ReadHeader compares it exactly.
constexpr const char* kTitle = "Quenwick";
// Loading refuses a header version above this. It is separate from the context's kRecordVersion,
// which Serialize writes and reads on its own.
constexpr std::uint16_t kFileVersion = 2;
// Each record version is written before its record; reading discards it.
constexpr std::uint16_t kPlanRecordVersion = 1;
constexpr std::uint16_t kDividerRecordVersion = 1;

// The model records in the order the design keeps its objects; the report is
// rebuilt on opening and never stored.
constexpr DesignContext::Model kStoredModels[] = {
    DesignContext::Model::WizData,
    DesignContext::Model::RadioLink,
    DesignContext::Model::CrystalOsc,
    DesignContext::Model::PLL,
    DesignContext::Model::LoopFilterManager,
    DesignContext::Model::LockDetect,
    DesignContext::Model::VCO,
    DesignContext::Model::OutputMatching,
    DesignContext::Model::Transmitter,
    DesignContext::Model::Receiver,
    DesignContext::Model::PacketFormat,
    DesignContext::Model::Sync,
    DesignContext::Model::PowerCons,
    DesignContext::Model::Frequency,
    DesignContext::Model::SpectrumAnalyser,
    DesignContext::Model::FreqDomain,
    DesignContext::Model::TimeDomain,
};

// One function for both directions. The read order must mirror the write order field for field:
// three doubles, nine int32s, three strings, then planMode. Changing one side alone shifts every
// later field in the file.
void SerializePlan(qw::Archive& ar, FreqPlan& plan) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(kPlanRecordVersion);
        ar.WriteDouble(plan.crystal);
        ar.WriteDouble(plan.planDataRate);
        ar.WriteDouble(plan.pdFrequency);
        for (std::int32_t v :
             {plan.rDivider, plan.refDoubler, plan.dividerFactor, plan.indexCounter, plan.bbosClockDivide,
              plan.demodClockDivide, plan.cdrClockDivide, plan.sequencerClockDivide, plan.planValid})
            ar.WriteInt32(v);
        ar.WriteString(plan.errorText);
        ar.WriteString(plan.reportText);
        ar.WriteString(plan.notesText);
        ar.WriteInt32(plan.planMode);
        return;
    }
    ar.ReadUInt16(); // version 1 is the only layout
    plan.crystal = ar.ReadDouble();
    plan.planDataRate = ar.ReadDouble();
    plan.pdFrequency = ar.ReadDouble();
    for (std::int32_t* v :
         {&plan.rDivider, &plan.refDoubler, &plan.dividerFactor, &plan.indexCounter, &plan.bbosClockDivide,
          &plan.demodClockDivide, &plan.cdrClockDivide, &plan.sequencerClockDivide, &plan.planValid})
        *v = ar.ReadInt32();
    plan.errorText = ar.ReadString();
    plan.reportText = ar.ReadString();
    plan.notesText = ar.ReadString();
    plan.planMode = ar.ReadInt32();
}

// Layout: int32 chipCode, six doubles in the listed order, int32 spare. As with the plan, both
// branches must change together.
void SerializeDivider(qw::Archive& ar, DividerRecord& d) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(kDividerRecordVersion);
        ar.WriteInt32(d.chipCode);
        for (double v : {d.reference, d.rValue, d.pdFrequency, d.loopDivider, d.stepDivider, d.multiplier})
            ar.WriteDouble(v);
        ar.WriteInt32(d.spare);
        return;
    }
    ar.ReadUInt16(); // version 1 is the only layout
    d.chipCode = ar.ReadInt32();
    for (double* v : {&d.reference, &d.rValue, &d.pdFrequency, &d.loopDivider, &d.stepDivider, &d.multiplier})
        *v = ar.ReadDouble();
    d.spare = ar.ReadInt32();
}

// EndOfFile means truncated; every other kind is reported as damaged. Example: offset 120, field
// "loop filter" gives "... is damaged: loop filter is not valid (at byte 120)."
std::string DescribeArchiveError(const std::string& path, const qw::ArchiveError& e) {
    const std::string at = " (at byte " + std::to_string(e.offset) + ", reading " + e.field + ")";
    if (e.kind == qw::ArchiveError::EndOfFile)
        return "The design file \"" + path + "\" is truncated: it ends before the design is complete" + at +
               ".";
    return "The design file \"" + path + "\" is damaged: " + e.field + " is not valid" + " (at byte " +
           std::to_string(e.offset) + ").";
}

// Reads the title and the two version words. False when they are not a
// design's: an empty or short file, another title, or version words that no
// release writes (a file version below 1 or a negative second word); only a
// design's header has a version worth naming.
bool ReadHeader(qw::Archive& ar, std::int16_t& version, std::int16_t& second) {
    try {
        // A wrong title returns before any version is read. An empty or short file throws here and
        // lands in the catch below.
        if (ar.ReadString() != kTitle) return false;
        // Read unsigned, then cast: 65535 becomes -1 and 40000 becomes negative, so such words
        // fail the check at the end and the file is treated as not a design, rather than as a
        // newer one.
        version = static_cast<std::int16_t>(ar.ReadUInt16());
        second = static_cast<std::int16_t>(ar.ReadUInt16());
    } catch (const qw::ArchiveError&) {
        return false;
    }
    return version >= 1 && second >= 0;
}

// Why the file `path` could not be read, as the end of a sentence: told from
// what is at `path` now, else in the reader's own words.
std::string ReadFailureReason(const std::string& path, const std::string& readerSaid) {
    // The error_code overload keeps status from throwing.
    std::error_code ec;
    const std::filesystem::file_type type = std::filesystem::status(path, ec).type();
    if (type == std::filesystem::file_type::not_found) return "there is no such file";
    if (type == std::filesystem::file_type::directory) return "it is a folder";
    // Reached only when something exists at the path and it is not a folder; errno from access
    // supplies the reason text.
    if (::access(path.c_str(), R_OK) != 0)
        return "you may not read it (" + std::string(std::strerror(errno)) + ")";
    // The file exists and is readable, so the reader's own message is kept.
    return readerSaid;
}

// `text` ending in a full stop.
std::string WholeSentence(std::string text) {
    // Empty text stays empty. Example: "bad" becomes "bad.", while "bad." is unchanged.
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
}

} // namespace

void QorDesignContext::Serialize(qw::Archive& ar) {
    const bool storing = ar.IsStoring();
    // Storing always writes kRecordVersion. Reading takes the file's value, which selects the
    // divider and loop-filter layouts below.
    std::uint16_t version = kRecordVersion;
    if (storing)
        ar.WriteUInt16(version);
    else
        version = ar.ReadUInt16();
    options.Serialize(ar);
    current->Serialize(ar);
    if (!storing) {
        // Nothing can be planned or drawn for a design without its chip.
        if (!current->chipRecord) ar.Malformed("chip record (the design holds none)");
        // Runs only after the chip record has been checked.
        LoadChipAuxData();
    }
    SerializePlan(ar, plan);
    // Applied to the plan just read, before the chip and specification are set on it below.
    if (!storing) plan.Reset();
    // Version-1 files have no divider record, so dividerRecord keeps what the context already
    // held.
    if (version >= 2) SerializeDivider(ar, dividerRecord);
    // The divider grids and the plan's chip limits are derived, never stored.
    if (UsesDividerRecord()) {
        dividerRecord.SetFromSpecification(*current);
    } else {
        plan.SetChip(current->chipRecord.get(), current->chipCode);
        plan.SetFromSpecification(current->firstChannel, current->lastChannel, current->vcoDivider,
                                  current->modulation);
    }
    for (Model kind : kStoredModels) {
        if (!storing && version < 2 && kind == Model::LoopFilterManager) {
            // Version-1 designs stored only the passive filter's own record.
            if (ELO_LoopFilterManager* manager = LoopFilterManager()) {
                // Version 1 stored none of the manager's own fields. They take fixed values and
                // the passive type is chosen, so Filter() has an object to read the stored filter
                // record into.
                manager->reserved1 = 0;
                manager->reserved2 = 0.0;
                manager->SetFilterType(ELO_LoopFilterManager::kPassive, 0);
                if (manager->Filter() == nullptr) ar.Malformed("loop filter");
                manager->Filter()->SerializeFilter(ar);
            }
            continue;
        }
        // An object the design does not hold has no record.
        const ModelLinks& entry = LinksOf(kind);
        // The loop order is the file order. A skipped entry writes and reads nothing, so both
        // directions stay aligned.
        if (entry.serialize) entry.serialize(ar);
    }
}

namespace {

// Mirrors LoadDesignBytes. ReadHeader takes the title and the two version words, then the reserved
// word and the program name are read in turn.
void WriteDesign(qw::Archive& ar, QorDesignContext& context) {
    ar.WriteString(kTitle);
    ar.WriteUInt16(kFileVersion);
    ar.WriteUInt16(0);
    ar.WriteUInt16(0);
    ar.WriteString(context.programChoice);
    context.Serialize(ar);
}

} // namespace

// bytes is assigned only on success; any std::exception raised while writing becomes the error
// text.
bool SaveDesignBytes(QorDesignContext& context, std::vector<std::uint8_t>& bytes, std::string& error) {
    try {
        qw::Archive ar;
        WriteDesign(ar, context);
        bytes = ar.TakeBytes();
        return true;
    } catch (const std::exception& e) {
        error = e.what();
    }
    return false;
}

// Copies the plan and divider, then assigns them back whether or not the write succeeded, undoing
// what Serialize derives.
bool SaveDesignBytesAsIs(QorDesignContext& context, std::vector<std::uint8_t>& bytes, std::string& error) {
    const FreqPlan plan = context.Plan();
    const DividerRecord divider = context.Divider();
    const bool saved = SaveDesignBytes(context, bytes, error);
    context.MutablePlan() = plan;
    context.MutableDivider() = divider;
    return saved;
}

bool SaveDesignFile(const std::string& path, QorDesignContext& context, std::string& error) {
    // Only the file name appears in the prefix: "/x/a.qor" gives "a.qor could not be saved".
    const std::string saving = std::filesystem::path(path).filename().string() + " could not be saved";
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!SaveDesignBytes(context, bytes, why)) {
        std::error_code ec;
        // No file has been written yet, so any existing file is untouched. Example: why "bad
        // record" gives "a.qor could not be saved: bad record. The file that was there is
        // unchanged."
        const bool kept = std::filesystem::exists(path, ec);
        error = saving + ": " + why + (why.empty() || why.back() == '.' ? "" : ".") +
                (kept ? " The file that was there is unchanged." : "");
        return false;
    }
    try {
        // A qw::ReadOnlyFileError is rethrown to the caller. Any other qw::FileError is turned
        // into error text.
        qw::WriteFileAtomically(std::filesystem::path(path), bytes.data(), bytes.size());
        return true;
    } catch (const qw::ReadOnlyFileError&) {
        // The document offers another name.
        throw;
    } catch (const qw::FileError& e) {
        error = e.Sentence(saving);
    }
    return false;
}

bool LoadDesignFile(const std::string& path, QorDesignContext& context, std::string& error) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = qw::ReadFileBytes(std::filesystem::path(path));
    } catch (const std::exception& e) {
        // The reason is judged from what is at the path now, not only from the reader's exception.
        error = WholeSentence("The design file \"" + path +
                              "\" could not be read: " + ReadFailureReason(path, e.what()));
        return false;
    }
    return LoadDesignBytes(std::move(bytes), path, context, error);
}

bool LoadDesignBytes(std::vector<std::uint8_t> bytes, const std::string& path, QorDesignContext& context,
                     std::string& error) {
    try {
        qw::Archive ar(std::move(bytes), path);
        std::int16_t version = 0;
        std::int16_t second = 0;
        if (!ReadHeader(ar, version, second)) {
            error = "The file \"" + path + "\" is not a Quenwick design file.";
            return false;
        }
        // Versions 1 and 2 with second word 0 are accepted. Version 3, or 2 with second word 1
        // ("file version 2.1"), is refused.
        if (version > static_cast<std::int16_t>(kFileVersion) || second > 0) {
            error = "The design file \"" + path +
                    "\" was written by a newer version of Quenwick (file version " + std::to_string(version) +
                    "." + std::to_string(second) + ") and cannot be opened.";
            return false;
        }
        // WriteDesign always writes 0 here.
        ar.ReadUInt16(); // reserved
        std::string programName = ar.ReadString();
        // The file's program name fills both fields, and programFound is cleared.
        context.programName = programName;
        context.programChoice = std::move(programName);
        context.programFound = false;
        // Made before Serialize reads the design; its texts reach the context only after a
        // complete read with no trailing bytes.
        LoadRepairs repairs;
        context.Serialize(ar);
        // Trailing data counts as damage. Example: 4 bytes left gives "4 unexpected bytes follow
        // the design."
        if (!ar.AtEnd()) {
            error = "The design file \"" + path + "\" is damaged: " + std::to_string(ar.Remaining()) +
                    " unexpected bytes follow the design.";
            return false;
        }
        context.NoteRepairs(repairs.texts);
        return true;
    } catch (const qw::ArchiveError& e) {
        // Archive errors get the truncated-or-damaged message with its byte offset; any other
        // exception keeps its own text.
        error = DescribeArchiveError(path, e);
    } catch (const std::exception& e) {
        error = WholeSentence("The design file \"" + path + "\" could not be opened: " + e.what());
    }
    return false;
}
