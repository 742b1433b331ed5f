/*
 * Reads a chip's readable source text into a SynthChipContext and checks the result against what
 * the chip family must satisfy. ReadChipSource walks the text line by line, tracks the current
 * section, and for each "key = value" line builds a field map of the current section's object,
 * finds the key, and lets Assign parse the text into the typed field. Modulation rows and VCO
 * bands are first collected in standard vectors and copied into the record's Vectors only once the
 * whole text has parsed. LoadChipSource adds file reading and a path prefix to errors, and
 * CheckChipRecord runs separately on a finished record.
 */
#include "pll/chip_source.h"

#include "platform/files.h"
#include "platform/numbers.h"
#include "pll/chip_record.h"
#include "pll/chip_table.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <variant>
#include <vector>

namespace {

using Target = std::variant<std::string*, int*, double*, ParamValue*, Vector<double>*>;
using FieldMap = std::map<std::string, Target, std::less<>>;

// Trailing '\r' is dropped too, so files with CRLF line ends parse like LF files.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The line without its comment: '#' outside double quotes starts one.
std::string_view StripComment(std::string_view line) {
    // Each double quote flips the state and there is no escape, so in `name = "a#b"  # note` the
    // first '#' is kept and the second starts the comment.
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == '#' && !quoted) return line.substr(0, i);
    }
    return line;
}

bool ParseNumber(std::string_view text, double& value) {
    return qw::ParseDoubleExact(text, value);
}

// Accepts an optional '-', then a 0x or 0X prefix for hexadecimal, and the digits must use up the
// whole text, so "12 kHz" or "0x" alone fail.
bool ParseInteger(std::string_view text, int& value) {
    text = Trim(text);
    int base = 10;
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    long long v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) return false;
    if (negative) v = -v;
    // The range runs up to 0xFFFFFFFF so that hexadecimal masks fit. Values above INT32_MAX keep
    // their 32-bit pattern: 0xFFFFFFFF becomes -1 and 0x80000000 becomes INT32_MIN. In-range
    // values are then set directly.
    if (v < INT32_MIN || v > 0xFFFFFFFFll) return false;
    value = static_cast<int>(static_cast<std::int64_t>(v) & 0xFFFFFFFFll);
    if (v <= INT32_MAX) value = static_cast<int>(v);
    return true;
}

// The braces are required and each comma-separated item is trimmed before parsing. "{4, 8}" gives
// 4 and 8, and "{}" gives an empty list that still counts as success.
bool ParseList(std::string_view text, std::vector<double>& out) {
    text = Trim(text);
    if (text.size() < 2 || text.front() != '{' || text.back() != '}') return false;
    text = Trim(text.substr(1, text.size() - 2));
    out.clear();
    if (text.empty()) return true;
    while (true) {
        std::size_t comma = text.find(',');
        double v;
        if (!ParseNumber(Trim(text.substr(0, comma)), v)) return false;
        out.push_back(v);
        // The item after the last comma ends the list.
        if (comma == std::string_view::npos) return true;
        text = text.substr(comma + 1);
    }
}

Vector<double> ToVector(const std::vector<double>& values) {
    Vector<double> v(static_cast<int>(values.size()));
    for (int i = 0; i < v.Size(); ++i) v[i] = values[static_cast<std::size_t>(i)];
    return v;
}

// Assigns one value to its field; false when the text does not fit the field.
bool Assign(const Target& target, std::string_view text) {
    // Dispatches on which pointer the field holds. A ParamValue is reached only after the other
    // four alternatives have been ruled out.
    if (auto s = std::get_if<std::string*>(&target)) {
        // Only a matching pair of outer quotes is removed. A text with a single quote keeps it.
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
            text = text.substr(1, text.size() - 2);
        **s = std::string(text);
        return true;
    }
    if (auto i = std::get_if<int*>(&target)) return ParseInteger(text, **i);
    if (auto d = std::get_if<double*>(&target)) return ParseNumber(text, **d);
    if (auto v = std::get_if<Vector<double>*>(&target)) {
        std::vector<double> values;
        if (!ParseList(text, values)) return false;
        **v = ToVector(values);
        return true;
    }
    ParamValue& pv = *std::get<ParamValue*>(target);
    // "notused" empties any table and marks the value as a default that the part does not have.
    if (text == "notused") {
        pv.table.dimension(0);
        pv.flags = ParamValue::kNotUsed | ParamValue::kDefault;
        return true;
    }
    // A braced list becomes the value's table of allowed values. Unlike a plain list field, an
    // empty list is rejected here.
    if (!text.empty() && text.front() == '{') {
        std::vector<double> values;
        if (!ParseList(text, values) || values.empty()) return false;
        pv.table = ToVector(values);
        pv.flags = ParamValue::kDefined | ParamValue::kTable;
        return true;
    }
    double x;
    // Any other text must be a single number, which becomes the value through SetValue.
    if (!ParseNumber(text, x)) return false;
    pv.SetValue(x);
    return true;
}

// The keys are the names written in the source. The map holds addresses into `c`, so it is only
// valid while that object lives, which is why ReadChipSource rebuilds it for each line.
FieldMap ChipFields(SynthChipContext& c) {
    return {
        {"auxText1", &c.auxText1},
        {"chipName", &c.chipName},
        {"productLink", &c.productLink},
        {"schematicName", &c.schematicName},
        {"summaryText1", &c.summaryText1},
        {"secondLink", &c.secondLink},
        {"summaryText2", &c.summaryText2},
        {"prescaler", &c.prescaler},
        {"prescalerNMin", &c.prescalerNMin},
        {"nCounterBits", &c.nCounterBits},
        {"nMax", &c.nMax},
        {"nMin", &c.nMin},
        {"nCodeList", &c.nCodeList},
        {"rfMax", &c.rfMax},
        {"rfMin", &c.rfMin},
        {"prescalerFMax", &c.prescalerFMax},
        {"isFractionalN", &c.isFractionalN},
        {"fracAux", &c.fracAux},
        {"modulus", &c.modulus},
        {"rCounterBits", &c.rCounterBits},
        {"rMin", &c.rMin},
        {"rMax", &c.rMax},
        {"refMax", &c.refMax},
        {"refMin", &c.refMin},
        {"cpOutMin", &c.cpOutMin},
        {"cpOutMax", &c.cpOutMax},
        {"pdMax", &c.pdMax},
        {"icpSetType", &c.icpSetType},
        {"icpRsetScale", &c.icpRsetScale},
        {"icpRsetOffset", &c.icpRsetOffset},
        {"rsetNominal", &c.rsetNominal},
        {"icp", &c.icp},
        {"phaseNoiseFOM", &c.phaseNoiseFOM},
        {"lockDetectMask", &c.lockDetectMask},
        {"hasReceiver", &c.hasReceiver},
        {"maxDataRate", &c.maxDataRate},
        {"featureFlags", &c.featureFlags},
        {"capabilityFlags", &c.capabilityFlags},
        {"tuningVoltageMax", &c.tuningVoltageMax},
        {"summaryValue1", &c.summaryValue1},
        {"summaryValue2", &c.summaryValue2},
        {"summaryValue3", &c.summaryValue3},
    };
}

FieldMap ModulationFields(ModType& m) {
    return {{"name", &m.name},
            {"code", &m.code},
            {"maxRate", &m.maxRate},
            {"minRate", &m.minRate},
            {"rateClockLimit", &m.rateClockLimit}};
}

FieldMap VCOFields(VCOContext& v) {
    return {
        {"name", &v.name},
        {"Notes", &v.Notes},
        {"Fmin", &v.Fmin},
        {"Fmax", &v.Fmax},
        {"tuningLaw", &v.tuningLaw},
        {"Kv", &v.Kv},
        {"F0", &v.F0},
        {"V0", &v.V0},
        {"V1", &v.V1},
        {"V2", &v.V2},
        {"F1", &v.F1},
        {"F2", &v.F2},
        {"Ct", &v.Ct},
        {"TuningTable", &v.TuningTable},
        {"Multiband", &v.Multiband},
        {"LextType", &v.LextType},
        {"LextL0", &v.LextL0},
        {"LextNom", &v.LextNom},
        {"LextLmin", &v.LextLmin},
        {"LextLmax", &v.LextLmax},
        {"DividerN", &v.DividerN},
        {"DriverCurrent", &v.DriverCurrent},
        {"options", &v.options},
        {"Manuf", &v.Manuf},
        {"ManufWWW", &v.ManufWWW},
        {"Webpage", &v.Webpage},
    };
}

// Band keys fill the band most recently added by a [band] header.
FieldMap BandFields(VCOTuningBand& b) {
    return {{"name", &b.name}, {"table", &b.table}, {"fmin", &b.fmin}, {"fmax", &b.fmax}};
}

FieldMap NoiseFields(VCONoiseModel& n) {
    return {
        {"law", &n.law},
        {"PNFloor", &n.PNFloor},
        {"PNCorner", &n.PNCorner},
        {"PNFlickerCorner", &n.PNFlickerCorner},
        {"PNLevel", &n.PNLevel},
        {"PNOffsetFreq", &n.PNOffsetFreq},
        {"Pout", &n.Pout},
        {"QLoaded", &n.QLoaded},
        {"NF", &n.NF},
        {"LeesonFreq", &n.LeesonFreq},
        {"PNTable", &n.PNTable},
        {"levelOffset", &n.levelOffset},
        {"PNMeasFreq", &n.PNMeasFreq},
    };
}

// Indexed by modulation code. With 13 names, the valid codes are 0 through 12, and CheckChipRecord
// requires each row's name to equal its code's entry exactly.
const char* const kModulationNames[] = {"ASK",   "OOK",    "GOOK", "FSK",   "GFSK",   "RCFSK", "3FSK",
                                        "3GFSK", "3RCFSK", "4FSK", "4GFSK", "4RCFSK", "DSSS1"};

} // namespace

bool ReadChipSource(std::string_view text, SynthChipContext& chip, std::string& error) {
    // Everything is parsed into a local record, and `chip` is replaced only on success. On any
    // failure `chip` keeps its old contents and `error` reads "line N: message".
    SynthChipContext c;
    std::vector<ModType> modulations;
    std::vector<VCOTuningBand> bands;
    std::string section;
    // Counts every line, including blank and comment lines, so N matches the line in an editor.
    int lineNumber = 0;
    auto fail = [&](const std::string& message) {
        error = "line " + std::to_string(lineNumber) + ": " + message;
        return false;
    };
    while (!text.empty()) {
        ++lineNumber;
        std::size_t eol = text.find('\n');
        std::string_view line = Trim(StripComment(text.substr(0, eol)));
        // A last line without '\n' is still read, and the loop then ends.
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        if (line.empty()) continue;
        if (line.front() == '[') {
            if (line.back() != ']') return fail("a section name must end with ']'");
            section = std::string(Trim(line.substr(1, line.size() - 2)));
            // Each [modulation] header appends a new row, and the keys that follow fill that
            // newest row.
            if (section == "modulation") {
                modulations.emplace_back();
            } else if (section == "vco") {
                if (c.integratedVCO) return fail("a second [vco] section");
                c.integratedVCO = std::make_unique<VCOContext>();
                VCOContext& v = *c.integratedVCO;
                // A chip's own VCO is marked as not user defined, with a noise model that cannot
                // be edited.
                v.userDefined = 0;
                v.noiseModel.userEditable = 0;
                v.Fmin.flags = v.Fmax.flags = ParamValue::kNotUsed | ParamValue::kDefault;
            } else if (section == "band" || section == "noise") {
                if (!c.integratedVCO) return fail("[" + section + "] before [vco]");
                // A repeated [noise] or [chip] section writes into the same object again. Only
                // [band] and [modulation] add new entries.
                if (section == "band") bands.emplace_back();
            } else if (section != "chip") {
                return fail("unknown section [" + section + "]");
            }
            continue;
        }
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return fail("expected \"key = value\"");
        std::string key(Trim(line.substr(0, eq)));
        std::string_view value = Trim(line.substr(eq + 1));
        // The map is built anew for each line because emplace_back may move earlier rows. A map
        // kept from an earlier line could point into freed storage.
        FieldMap fields;
        if (section == "chip") {
            fields = ChipFields(c);
        } else if (section == "modulation") {
            fields = ModulationFields(modulations.back());
        } else if (section == "vco") {
            fields = VCOFields(*c.integratedVCO);
        } else if (section == "band") {
            fields = BandFields(bands.back());
        } else if (section == "noise") {
            fields = NoiseFields(c.integratedVCO->noiseModel);
        } else {
            // Reached for keys that come before any section header, while `section` is still
            // empty.
            return fail("a value outside any section");
        }
        auto field = fields.find(key);
        if (field == fields.end()) return fail("unknown key \"" + key + "\" in [" + section + "]");
        // A key given twice keeps its last value.
        if (!Assign(field->second, value)) return fail("bad value for \"" + key + "\"");
    }
    // Rows are copied in the order their sections appeared.
    c.modulations.dimension(static_cast<int>(modulations.size()));
    for (int i = 0; i < c.modulations.Size(); ++i)
        c.modulations[i] = modulations[static_cast<std::size_t>(i)];
    if (c.integratedVCO) {
        c.integratedVCO->bands.dimension(static_cast<int>(bands.size()));
        for (int i = 0; i < c.integratedVCO->bands.Size(); ++i)
            c.integratedVCO->bands[i] = bands[static_cast<std::size_t>(i)];
    }
    chip = std::move(c);
    return true;
}

// File read errors come back as the FileError's text. Parse errors get the path in front, as in
// "path: line N: message".
bool LoadChipSource(const std::filesystem::path& file, SynthChipContext& chip, std::string& error) {
    std::string text;
    try {
        text = qw::ReadFileText(file);
    } catch (const qw::FileError& e) {
        error = e.what();
        return false;
    }
    if (!ReadChipSource(text, chip, error)) {
        error = file.string() + ": " + error;
        return false;
    }
    return true;
}

bool CheckChipRecord(const SynthChipContext& chip, std::string& error) {
    // Filled here because the lookup scans the static table, which is empty until it is
    // initialised.
    ZelChipType::InitChipTable();
    int code = 0;
    if (!ZelChipType::LookupChipCode(chip.chipName, code)) {
        error = "\"" + chip.chipName + "\" is not a chip of the chip table";
        return false;
    }
    // Codes 4010 through 4040 are the first four rows of the chip table. Those chips must have
    // hasReceiver 0, and every other chip must have 1.
    bool transmitter = code >= 4010 && code <= 4040;
    if (chip.hasReceiver != (transmitter ? 0 : 1)) {
        error = chip.chipName + ": hasReceiver does not match the chip family";
        return false;
    }
    if (chip.modulations.Size() == 0) {
        error = chip.chipName + ": no modulations";
        return false;
    }
    double highest = 0.0;
    for (const ModType& m : chip.modulations) {
        // The range test comes first, so the name table is indexed only with 0 to 12.
        if (m.code < 0 || m.code > 12 || m.name != kModulationNames[m.code]) {
            error = chip.chipName + ": modulation \"" + m.name + "\" does not match its code";
            return false;
        }
        // Written as a negation so that NaN rates also fail.
        if (!(m.minRate > 0.0 && m.minRate <= m.maxRate)) {
            error = chip.chipName + ": modulation " + m.name + " has no valid rate range";
            return false;
        }
        highest = std::max(highest, m.maxRate);
    }
    // Uses exact equality. maxDataRate must be written with the same figure as the largest
    // maxRate, for example both 100000, not 1e5 and 100000.1.
    if (chip.maxDataRate != highest) {
        error = chip.chipName + ": maxDataRate is not the highest modulation rate";
        return false;
    }
    if (chip.integratedVCO) {
        const VCONoiseModel& n = chip.integratedVCO->noiseModel;
        // Samples the model at the five decade offsets from 1e2 to 1e6. A single infinite or NaN
        // level rejects the record.
        for (double offset : {1e2, 1e3, 1e4, 1e5, 1e6}) {
            double level = n.LevelAt(offset);
            if (!std::isfinite(level)) {
                error = chip.chipName + ": the on-chip VCO's noise model gives no finite level";
                return false;
            }
        }
    }
    return true;
}
