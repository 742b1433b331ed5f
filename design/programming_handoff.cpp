/*
 * Writes a design's register settings as an INI text beside its .qor file and starts the
 * programming program on that file. RunHandoff keeps a fixed order: derive the .txt name, check
 * that a program was found, build the text, refuse a target that is the design itself, write
 * atomically, and only then launch. BuildHandoffText calls WriteProgrammingIni and then rejects
 * any control character in what was written. ListPrograms and FindProgrammingProgram admit only
 * bare names, listed in the programming folder, that begin with the chip's name.
 */
#include "design/programming_handoff.h"

#include "design/design_context.h"
#include "framework/ini_text.h"
#include "link/wizard_data.h"
#include "platform/files.h"
#include "pll/frequency_object.h"
#include "pll/modulation_codes.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>

namespace fs = std::filesystem;

namespace handoff {

namespace {

constexpr const char* kQor = ".qor";

// Bytes are cast to unsigned so that UTF-8 bytes above 0x7F pass; only codes below 0x20 and DEL
// count.
bool HasControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

bool EndsWithExe(const std::string& name) {
    // The name must be longer than the extension, so a file named just ".exe" has no title and is
    // skipped.
    const std::string ext = kProgramExtension;
    return name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
}

// The receiver's LO offset below the channel frequency for the chips whose
// programming program takes LO words; negative: the chip has none.
double LoOffset(int chipCode) {
    // Chips not listed get -1, which WriteProgrammingIni takes as no Rx LO section.
    switch (chipCode) {
    case 4110:
    case 4111:
        return 0.2e6;
    case 4120:
    case 4121:
    case 4122:
        return 0.1e6;
    case 4150:
        return 0.0;
    default:
        return -1.0;
    }
}

} // namespace

std::string HandoffFileName(const std::string& designPath) {
    const std::string ext = kQor;
    // The match is case-exact: "radio.qor" gives "radio.txt", while "radio.QOR" or "qor" give an
    // empty name, which RunHandoff reports as needing a .qor name.
    if (designPath.size() < ext.size() ||
        designPath.compare(designPath.size() - ext.size(), ext.size(), ext) != 0)
        return {};
    return designPath.substr(0, designPath.size() - ext.size()) + ".txt";
}

bool NameStartsWithChip(const std::string& text, const std::string& chipName) {
    std::string prefix = chipName;
    const std::size_t dash = prefix.find('-');
    // A dash in first place keeps the whole name, so chip "-X" needs the prefix "-X", while
    // "ABC-12" needs only "ABC". An empty chip name matches any text.
    if (dash != std::string::npos && dash > 0) prefix.resize(dash);
    return text.compare(0, prefix.size(), prefix) == 0 && text.size() >= prefix.size();
}

bool IsBareProgramName(const std::string& name) {
    // These checks keep the name inside the programming folder once ProgramPath joins it:
    // separators or ".." would leave the folder, and ':' could start a drive.
    if (name.empty() || name == "." || HasControlCharacter(name)) return false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
    if (name.find(':') != std::string::npos) return false;
    return name.find("..") == std::string::npos;
}

std::string NormaliseFolder(const std::string& folder) {
    std::string f = folder;
    while (!f.empty() && f.back() == '\\') f.pop_back();
    while (!f.empty() && f.back() == '/') f.pop_back();
    // The test is on the input, so a folder made only of separators becomes "/". A folder "progs\"
    // becomes "progs/".
    if (folder.empty()) return {};
    return f + "/";
}

std::vector<std::string> ListPrograms(const std::string& folder, const std::string& chipName) {
    std::vector<std::string> titles;
    if (folder.empty()) return titles;
    std::error_code ec;
    // The error_code overloads turn a missing or unreadable folder into an empty list instead of
    // an exception.
    fs::directory_iterator it(fs::path(folder), ec);
    if (ec) return titles;
    for (const fs::directory_entry& entry : it) {
        std::error_code typeError;
        // A file whose type cannot be read counts as not regular and is skipped.
        if (!entry.is_regular_file(typeError)) continue;
        const std::string name = entry.path().filename().string();
        if (!EndsWithExe(name)) continue;
        const std::string title = name.substr(0, name.size() - std::string(kProgramExtension).size());
        // The title must pass the same bare-name and chip-prefix test that FindProgrammingProgram
        // applies to a stored name.
        if (IsBareProgramName(title) && NameStartsWithChip(title, chipName)) titles.push_back(title);
    }
    // Sorting makes the list independent of the order in which the file system returns entries.
    std::sort(titles.begin(), titles.end());
    return titles;
}

void FindProgrammingProgram(const std::string& folder, const std::string& chipName, std::string& programName,
                            bool& programFound) {
    programFound = false;
    // Usable means the stored name could ever run for this chip; whether it exists is decided by
    // the listing below.
    const bool usable =
        !programName.empty() && IsBareProgramName(programName) && NameStartsWithChip(programName, chipName);
    // A name that can never be run is not kept.
    if (!usable) programName.clear();
    // Without a folder nothing is found, but a usable name is kept.
    if (folder.empty()) return;
    const std::vector<std::string> listed = ListPrograms(folder, chipName);
    if (usable && std::find(listed.begin(), listed.end(), programName) != listed.end()) {
        programFound = true;
        return;
    }
    // A single listed program replaces even a usable stored name that is not listed. With two or
    // more candidates, none is chosen.
    if (listed.size() == 1) {
        programName = listed.front();
        programFound = true;
    }
    // Otherwise nothing is found; a usable stored choice stays with the
    // design, so that it is found again on the machine that has the program.
}

std::string ProgramPath(const std::string& folder, const std::string& programName) {
    // The normalised folder ends in exactly one '/', so folder "progs" and name "ABC_tool" give
    // "progs/ABC_tool.exe". An empty folder gives a bare relative name.
    return NormaliseFolder(folder) + programName + kProgramExtension;
}

bool BuildHandoffText(const std::string& designPath, QorDesignContext& context, std::string& text,
                      std::string& error) {
    // Checked before the INI is built, so the error names the path rather than a section.
    if (HasControlCharacter(designPath)) {
        error = "The design's path holds a control character and cannot be handed over.";
        return false;
    }
    try {
        SimpleIniFile ini;
        ini.SetSection("File");
        ini.SetString("path", "\"" + designPath + "\"");
        ini.SetInt("Version", 1);
        context.WriteProgrammingIni(ini);
        // The scan runs after the model writers have added their keys, so every section name, key
        // and value from the design and from each model is checked before anything is rendered.
        for (const SimpleIniFile::IniSection* s = ini.sections.head; s; s = s->next) {
            bool bad = HasControlCharacter(s->name);
            for (const SimpleIniFile::IniEntry* e = s->entries.head; e && !bad; e = e->next)
                bad = HasControlCharacter(e->name) || HasControlCharacter(e->value);
            if (bad) {
                error = "The programming settings of section \"" + s->name +
                        "\" hold a control character and cannot be handed over.";
                return false;
            }
        }
        // The caller's text changes only here; every failure leaves it as it was.
        text.clear();
        ini.Render(text);
        return true;
    } catch (const std::exception& e) {
        // Line breaks are refused as the entries are set.
        error = std::string("The programming settings hold a control character and cannot be handed over: ") +
                e.what();
        return false;
    }
}

bool RunHandoff(const std::string& designPath, QorDesignContext& context, const std::string& folder,
                const Launcher& launch, std::string& error) {
    // Each check up to the write returns before anything is written, so a refused hand-off leaves
    // no file.
    const std::string file = HandoffFileName(designPath);
    if (file.empty()) {
        error = kNeedsQorName;
        return false;
    }
    // The name is tested again because the launch joins it to the folder as a path.
    if (!context.programFound || !IsBareProgramName(context.programName)) {
        error = "No programming program has been found for this design.";
        return false;
    }
    std::string text;
    if (!BuildHandoffText(designPath, context, text, error)) return false;
    const std::string writing = "The programming settings could not be written to \"" + file + "\"";
    // A name that leads to the design itself (a link, a second hard link)
    // would lose the design to the settings.
    if (qw::IsSameFile(file, designPath)) {
        error = writing + ": that file is the design " + fs::path(designPath).filename().string() +
                ". The design is unchanged.";
        return false;
    }
    try {
        // The file is complete in place before the launch, so the program never reads a partial
        // file.
        qw::WriteFileAtomically(fs::path(file), text);
    } catch (const qw::FileError& e) {
        error = e.Sentence(writing);
        return false;
    }
    const std::string program = ProgramPath(folder, context.programName);
    std::string why;
    // An empty Launcher counts as a failed start. The written file stays, and the program receives
    // the file path as the one element of its argument vector.
    if (!launch || !launch(program, {file}, why)) {
        error = "CreateProcess failed: \"" + program + "\"" + (why.empty() ? "" : " (" + why + ")");
        return false;
    }
    return true;
}

} // namespace handoff

// The design's own keys, then its model objects' in their fixed order.
void QorDesignContext::WriteProgrammingIni(SimpleIniFile& ini) {
    // current must be set, since it is dereferenced without a test.
    const DesignSpecification& spec = *current;
    ini.SetSection("Phy");
    ini.SetString("Chip", spec.chipName);

    const ELOFrequency* f = Frequency();
    const double frequency = f ? f->frequency.value : 0.0;
    ini.SetSection("Tx");
    // Frequencies are written in MHz and the words truncated toward zero. Without a frequency
    // object all three are 0.
    ini.SetDouble("Frequency", frequency / 1e6);
    ini.SetInt("INT", f ? static_cast<int>(std::trunc(f->intWord.value)) : 0);
    ini.SetInt("FRAC", f ? static_cast<int>(std::trunc(f->fracWord.value)) : 0);

    const double loOffset = handoff::LoOffset(spec.chipCode);
    // Only chips with an LO offset get an Rx section here. A 433.92 MHz channel with a 0.2 MHz
    // offset gives LO_Frequency 433.72 and the words for 433.72 MHz, or words of 0 without a
    // frequency object.
    if (loOffset >= 0.0) {
        const double lo = frequency - loOffset;
        int intWord = 0, fracWord = 0;
        if (f) f->CalcNAndFrac(lo, intWord, fracWord);
        ini.SetSection("Rx");
        ini.SetDouble("LO_Frequency", lo / 1e6);
        ini.SetInt("LO_INT", intWord);
        ini.SetInt("LO_FRAC", fracWord);
    }

    // Returns to Phy after the Rx keys, for the modulation keys.
    ini.SetSection("Phy");
    ini.SetString("Modulation", spec.GetModulationName());
    const ELOWizData* wiz = WizData();
    const double deviation = wiz ? wiz->actualDeviation.value : 0.0;
    // The register words: the plan's, or, for the divider-record chip, those
    // its divider record gives for the design's rate and deviation.
    std::int32_t deviationCode = plan.txDeviationCode;
    std::int32_t indexCounter = plan.indexCounter, dividerFactor = plan.dividerFactor;
    // GFSK takes its data clock from D and the index counter on the chips
    // that have them; elsewhere it deviates on the linear grid.
    bool dataClock = plan.maxDividerFactor > 0;
    if (UsesDividerRecord()) {
        deviationCode = dividerRecord.DeviationCode(deviation);
        dividerRecord.DataClock(spec.dataRate, indexCounter, dividerFactor);
        // The divider-record chip always deviates on the linear grid, so its GFSK writes the FSK
        // keys.
        dataClock = false;
    }
    auto fskKeys = [&] {
        ini.SetInt("TX_FREQUENCY_DEVIATION", deviationCode);
        // Deviation is held in Hz and written in kHz, so 25000 Hz gives 25.
        ini.SetDouble("Deviation_kHz", deviation / 1000.0);
    };
    switch (spec.modulation) {
    case ModulationCode::GOOK:
        ini.SetInt("INDEX_COUNTER", indexCounter);
        ini.SetInt("DIVIDER_FACTOR", dividerFactor);
        break;
    case ModulationCode::GFSK:
        if (!dataClock) {
            fskKeys();
        } else {
            // The index counter is written as a code: 32 as 1, 64 as 2, 128 as 3, and any other
            // value as 0.
            const int code = indexCounter == 32 ? 1 : indexCounter == 64 ? 2 : indexCounter == 128 ? 3 : 0;
            ini.SetInt("INDEX_COUNTER", code);
            ini.SetInt("DIVIDER_FACTOR", dividerFactor);
            ini.SetInt("GFSK_MOD_CONTROL", plan.gfskModControl);
        }
        break;
    case ModulationCode::FSK:
    case ModulationCode::FSK3:
    case ModulationCode::FSK4:
    case ModulationCode::GFSK3:
    case ModulationCode::GFSK4:
        fskKeys();
        break;
    case ModulationCode::RCFSK:
    case ModulationCode::RCFSK3:
    case ModulationCode::RCFSK4:
        ini.SetDouble("Alpha", wiz ? wiz->alpha.value : 0.0);
        fskKeys();
        break;
    // Other modulations add no modulation keys.
    default:
        break;
    }
    // Clearing the current section before and after each writer keeps a model's keys out of
    // whatever section was left open.
    ini.ClearCurrentSection();

    auto writer = [&](Model kind) {
        const ModelLinks& entry = LinksOf(kind);
        if (entry.writeProgrammingIni) entry.writeProgrammingIni(ini);
        ini.ClearCurrentSection();
    };
    // The transmit-side models always write, in this order.
    for (Model kind : {Model::WizData, Model::CrystalOsc, Model::PLL, Model::VCO, Model::Transmitter})
        writer(kind);
    // A transmitter-only design ends here, without receiver, Rx clock or Sync keys.
    if (spec.HasDesignFlag(DesignSpecification::TransmitterOnly)) return;
    writer(Model::Receiver);
    std::int32_t bbos = plan.bbosClockDivide, demod = plan.demodClockDivide, cdr = plan.cdrClockDivide,
                 sequencer = plan.sequencerClockDivide;
    // On the divider-record chip, the receiver clock divides come from its reference and the
    // design's rate instead of from the plan.
    if (UsesDividerRecord()) {
        bbos = FreqPlan::BbosClockDivide(dividerRecord.reference);
        sequencer = FreqPlan::SequencerClockDivide(dividerRecord.reference, spec.modulation);
        dividerRecord.ReceiverClocks(spec.dataRate, ModulationCode::IsAmplitude(spec.modulation), demod, cdr);
    }
    ini.SetSection("Rx");
    ini.SetInt("BBOS_CLK_DIVIDE", bbos);
    ini.SetInt("DEMOD_CLK_DIVIDE", demod);
    ini.SetInt("CDR_CLOCK_DIVIDE", cdr);
    ini.SetInt("SEQUENCER_CLOCK_DIVIDE", sequencer);
    ini.ClearCurrentSection();
    // Sync is written last, after the Rx clock keys.
    writer(Model::Sync);
}
