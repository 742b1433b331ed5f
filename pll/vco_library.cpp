/*
 * Reads VCO models written in the library model language into VCOContext records, and keeps a
 * short-form cache of summaries for each library. ParseModel resets the record, defines the named
 * constants, parses the model's statements and hands the parser to ReadKeys. ReadKeys reads the
 * keys, picks the tuning law, derives the VCXO values, then reads the tuning tables and the noise
 * model. Any failed check throws BadSyntax through KeyError, which ParseModel reports when the
 * model came from a library file. VCOLibraryFolder lists the ".lib" files and orders them by
 * "searchOrder.txt". It compiles each library into an archive of summaries, reads them back from a
 * current cache or compiles again, and LoadLibraries filters them against a design's requirements.
 */
#include "pll/vco_library.h"

#include "elements/app_folders.h"
#include "elements/char_stream.h"
#include "elements/library_reporter.h"
#include "elements/shortform_cache.h"
#include "elements/symbol_parser.h"
#include "platform/archive.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "pll/pll_context.h"
#include "pll/vco_record.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A failed key check: the message and detail are empty, so the user sees
// "Syntax Error in model <name>: ".
[[noreturn]] void KeyError() {
    // Every check in ReadKeys and the helpers it calls ends here; ParseModel catches the exception
    // and either reports it or passes it on.
    throw BadSyntax("", -1, "");
}

bool Present(SymbolParser& p, const char* name) {
    return p.symbols.Find(name) != nullptr;
}

double NumberOr(SymbolParser& p, const char* name, double def) {
    // For example, NumberOr(p, "fscale", 1.0) gives 1.0 for a model with no fscale key.
    return Present(p, name) ? p.GetNumber(name) : def;
}

bool IsNumberList(SymbolParser& p, const char* name) {
    return p.IsVector(name);
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Checks an interleaved (voltage, frequency) table, scales its frequencies and
// returns it: an even count of at least 4 numbers, voltages not decreasing.
Vector<double> TuningTableOf(const Vector<double>& raw, double fscale) {
    int n = raw.Size();
    // Rejects an odd count or fewer than two pairs: {0, 100, 5} fails.
    if (n < 4 || n % 2 != 0) KeyError();
    Vector<double> table = raw;
    for (int i = 0; i < n; i += 2) {
        // Compares each voltage with the one two places back, so equal voltages pass and only a
        // drop fails.
        if (i >= 2 && table[i] < table[i - 2]) KeyError();
        // Only the odd positions (frequencies) are scaled: {0, 100, 5, 200} with fscale 1e6
        // becomes {0, 1e8, 5, 2e8}.
        table[i + 1] *= fscale;
    }
    return table;
}

void ReadNoiseModel(SymbolParser& p, VCONoiseModel& noise) {
    // The keys are tested in a fixed order and the last one present wins. PNTable beats QLoaded,
    // which beats PNOffsetFreq, which beats PNCorner, so a model with both PNCorner and QLoaded
    // reads as Leeson.
    int law = VCONoiseModel::None;
    if (Present(p, "PNCorner")) law = VCONoiseModel::Corner;
    if (Present(p, "PNOffsetFreq")) law = VCONoiseModel::LevelAtOffset;
    if (Present(p, "QLoaded")) law = VCONoiseModel::Leeson;
    if (Present(p, "PNTable")) law = VCONoiseModel::Tabled;
    noise.law = law;
    switch (law) {
    case VCONoiseModel::Corner:
        // The noise keys are read with factor 1.0, so a model's fscale does not apply to them.
        noise.PNCorner.ReadFromSymbol("PNCorner", p, 100000.0, 1.0);
        noise.PNFloor.ReadFromSymbol("PNFloor", p, -160.0, 1.0);
        noise.PNFlickerCorner.ReadFromSymbol("PNFlickerCorner", p, 0.0, 1.0);
        break;
    case VCONoiseModel::LevelAtOffset: {
        noise.PNOffsetFreq.ReadFromSymbol("PNOffsetFreq", p, 10000.0, 1.0);
        noise.PNLevel.ReadFromSymbol("PNLevel", p, -100.0, 1.0);
        noise.PNFlickerCorner.ReadFromSymbol("PNFlickerCorner", p, 0.0, 1.0);
        noise.PNFloor.ReadFromSymbol("PNFloor", p, -160.0, 1.0);
        // The 1/f^2 region needs a level above the floor at a positive offset;
        // anything else would give no finite curve.
        double offset = noise.PNOffsetFreq.value;
        // Written as a negated comparison so that a NaN offset is rejected as well.
        if (!(offset > 0.0)) KeyError();
        double excess = noise.PNLevel.value - noise.PNFloor.value;
        double flicker = noise.PNFlickerCorner.value;
        // A flicker corner takes away its share of the level. With the corner equal to the offset,
        // 10·log10(2) ≈ 3.01 dB comes off: a level of -100 over a floor of -160 leaves 56.99 dB,
        // which passes.
        if (flicker > 0.0) excess -= 10.0 * std::log10(flicker / offset + 1.0);
        if (!(excess > 0.0)) KeyError();
        break;
    }
    case VCONoiseModel::Leeson:
        noise.Pout.ReadFromSymbol("Pout", p, 0.0, 1.0);
        noise.NF.ReadFromSymbol("NF", p, 6.0, 1.0);
        noise.QLoaded.ReadFromSymbol("QLoaded", p, 30.0, 1.0);
        noise.LeesonFreq.ReadFromSymbol("LeesonFreq", p, 100000000.0, 1.0);
        // The Leeson law divides by the loaded Q, so 0, a negative value or a NaN is refused.
        if (!(noise.QLoaded.value > 0.0)) KeyError();
        break;
    case VCONoiseModel::Tabled: {
        noise.PNFloor.ReadFromSymbol("PNFloor", p, -160.0, 1.0);
        // A PNTable that is not a number list leaves the Tabled law with only its floor and no
        // table.
        if (!IsNumberList(p, "PNTable")) break;
        int carriers = 1;
        if (IsNumberList(p, "PNMeasFreq")) {
            p.GetVectorElement("PNMeasFreq", noise.PNMeasFreq);
            // One level column per measured carrier; without PNMeasFreq there is a single column.
            carriers = noise.PNMeasFreq.Size();
            if (carriers == 0) KeyError();
        }
        Vector<double> table;
        p.GetVectorElement("PNTable", table);
        const int width = carriers + 1;
        // Each row is an offset followed by one level per carrier. With 2 carriers the width is 3,
        // so 9 numbers make 3 rows and 8 numbers are refused.
        if (table.Size() < width || table.Size() % width != 0) KeyError();
        // Offsets rise strictly from above 0: equal or zero offsets would give
        // segments of no width.
        double previous = 0.0;
        for (int r = 0; r < table.Size(); r += width) {
            if (!(table[r] > previous)) KeyError();
            previous = table[r];
            for (int c = 1; c < width; ++c)
                if (table[r + c] < -300.0 || table[r + c] > 0.0) KeyError();
        }
        noise.PNTable = std::move(table);
        break;
    }
    default:
        break;
    }
}

void ReadTables(SymbolParser& p, VCOContext& r, double fscale) {
    if (Present(p, "TuningBands")) {
        Vector<std::string> names;
        p.GetTuningBands(names);
        // The band count comes from the table items, not from the name list; no items is an error.
        int count = p.GetTuningTableSize();
        if (count <= 0) KeyError();
        ParamValue lower, upper;
        lower.ReadFromSymbolOptional("BandFmin", p, 0.0, fscale);
        upper.ReadFromSymbolOptional("BandFmax", p, 0.0, fscale);
        // A limit list shorter than the bands gives limits only to the bands
        // it reaches; a single number counts as a list of one.
        auto limit = [](const ParamValue& v, int i) {
            if (v.IsNotUsed()) return 0.0;
            if (v.HasTable()) return i < v.table.Size() ? v.table[i] : 0.0;
            return i == 0 ? v.value : 0.0;
        };
        r.bands.dimension(count);
        for (int i = 0; i < count; ++i) {
            VCOTuningBand& band = r.bands[i];
            // A name list shorter than the bands names the rest by number.
            band.name = i < names.Size() ? names[i] : "Band " + std::to_string(i + 1);
            Symbol* item = p.GetTuningTableItem(i);
            // Every band item must be a plain number list; a missing item or any other type fails
            // the model.
            if (!item || item->GetType() != Symbol::NumberVector) KeyError();
            Vector<double> raw;
            item->GetVector(raw);
            band.table = TuningTableOf(raw, fscale);
            band.fmin = limit(lower, i);
            band.fmax = limit(upper, i);
        }
    } else {
        // A model without bands has its band list emptied, and its TuningTable is optional.
        r.bands.dimension(0);
        if (IsNumberList(p, "TuningTable")) {
            Vector<double> raw;
            p.GetVectorElement("TuningTable", raw);
            r.TuningTable = TuningTableOf(raw, fscale);
        }
    }
    if (IsNumberList(p, "Multiband")) {
        Vector<double> m;
        p.GetVectorElement("Multiband", m);
        // Multiband rows have 6 numbers each, and at least two rows are needed: 12, 18, … are
        // accepted, while 6 or 14 fail.
        if (m.Size() < 12 || m.Size() % 6 != 0) KeyError();
        // The layout of every row is chosen by the first row's second number. When it is 0,
        // columns 3 and 4 of each row are scaled; otherwise columns 1, 3 and 5 are.
        bool byOffset = m[1] == 0.0;
        for (int row = 0; row < m.Size(); row += 6) {
            if (byOffset) {
                m[row + 3] *= fscale;
                m[row + 4] *= fscale;
            } else {
                m[row + 1] *= fscale;
                m[row + 3] *= fscale;
                m[row + 5] *= fscale;
            }
        }
        r.Multiband = std::move(m);
    }
}

void ReadKeys(SymbolParser& p, VCOContext& r) {
    const double fscale = NumberOr(p, "fscale", 1.0);
    const bool vcxo = Present(p, "VCXO_Fpull");
    const bool hasKv = Present(p, "Kv");
    const bool hasF1 = Present(p, "F1");

    if (Present(p, "Notes") && p.IsString("Notes")) r.Notes = p.GetString("Notes");
    // A VCXO's Kv is read with factor 1.0 and default 1.0, because it is turned into a frequency
    // slope further down.
    r.Kv.ReadFromSymbol("Kv", p, vcxo ? 1.0 : 10000000.0, vcxo ? 1.0 : fscale);
    r.F0.ReadFromSymbol("F0", p, 100000000.0, fscale);
    r.V0.ReadFromSymbol("V0", p, 0.0, 1.0);
    r.F1.ReadFromSymbol("F1", p, 100000000.0, fscale);
    r.F2.ReadFromSymbol("F2", p, 200000000.0, fscale);
    r.V1.ReadFromSymbol("V1", p, 0.0, 1.0);
    r.V2.ReadFromSymbol("V2", p, 5.0, 1.0);
    r.Fmin.ReadFromSymbolOptional("Fmin", p, 0.0, fscale);
    r.Fmax.ReadFromSymbolOptional("Fmax", p, 1e15, fscale);
    r.VCXO_Fpull.ReadFromSymbol("VCXO_Fpull", p, 0.0, 1.0);
    r.slewRate.ReadFromSymbol("slewRate", p, 0.0, 1.0);
    r.OutputVpp.ReadFromSymbol("OutputVpp", p, 0.0, 1.0);
    // The option bits are merged only after the law is chosen, so they add to the bits the law
    // sets and do not replace them.
    const int optionBits = TruncToInt(NumberOr(p, "options", 0.0));
    r.Ct.ReadFromSymbol("Ct", p, 0.0, 1.0);
    // The infoFlags bits record which optional keys the model gave; Ct sets its bit even though a
    // default is read anyway.
    if (Present(p, "Ct")) r.infoFlags |= 0x10;
    r.LextType = TruncToInt(NumberOr(p, "LextType", 0.0));
    r.LextL0 = NumberOr(p, "LextL0", 0.0);
    r.LextNom.ReadFromSymbol("LextNom", p, 0.0, 1.0);
    r.LextLmin = NumberOr(p, "LextLmin", 0.0);
    r.LextLmax = NumberOr(p, "LextLmax", 0.0);
    r.DividerN.ReadFromSymbolOptional("DividerN", p, 0.0, 1.0);
    r.DriverCurrent.ReadFromSymbolOptional("DriverCurrent", p, 0.0, 1.0);
    if (Present(p, "Manuf")) r.Manuf = p.GetString("Manuf");
    if (Present(p, "ManufWWW")) {
        r.ManufWWW = p.GetString("ManufWWW");
        r.infoFlags |= 0x1;
    }
    if (Present(p, "Webpage")) {
        r.Webpage = p.GetString("Webpage");
        r.infoFlags |= 0x2;
    }
    // Each optional figure present is multiplied by its factor and sets its info bit; absent ones
    // leave the record's default and their bit clear.
    struct Figure {
        const char* key;
        double* field;
        double scale;
        int info;
    } figures[] = {{"Power", &r.Power, 1.0, 0x8},
                   {"Pwr2nd", &r.Pwr2nd, 1.0, 0x200},
                   {"FPush", &r.FPush, fscale, 0x80},
                   {"FPull", &r.FPull, fscale, 0x100},
                   {"Vcc", &r.Vcc, 1.0, 0x20},
                   {"Icc", &r.Icc, 1.0, 0x40},
                   {"Kv_tol", &r.Kv_tol, fscale, 0x10000},
                   {"Stability_ppm", &r.Stability_ppm, 1.0, 0x800}};
    for (const Figure& f : figures) {
        if (!Present(p, f.key)) continue;
        *f.field = p.GetNumber(f.key) * f.scale;
        r.infoFlags |= f.info;
    }
    // The temperature range counts only when both ends are given; a lone Tmin or Tmax is ignored.
    if (Present(p, "Tmin") && Present(p, "Tmax")) {
        r.Tmin = p.GetNumber("Tmin");
        r.Tmax = p.GetNumber("Tmax");
        r.infoFlags |= 0x1000;
    }

    // Tuning law and options.
    bool lawFound = false;
    // A VCXO always takes the centre law; having both F1 and F2 adds the series option.
    if (vcxo) {
        r.options = Present(p, "F1") && Present(p, "F2") ? VCOContext::OptionVCXO | VCOContext::OptionSeries
                                                         : VCOContext::OptionVCXO;
        r.tuningLaw = VCOContext::CentreLaw;
        lawFound = true;
    } else {
        if (hasKv) {
            // Kv with F1 gives the centre law, and Kv alone the Kv law. The table keys checked
            // next override either, and Multiband overrides everything: Kv plus TuningTable reads
            // as the table law.
            r.tuningLaw = hasF1 ? VCOContext::CentreLaw : VCOContext::KvLaw;
            lawFound = true;
        } else if (hasF1) {
            r.tuningLaw = VCOContext::TwoPoint;
            lawFound = true;
        }
        if (Present(p, "TuningTable") || Present(p, "TuningBands")) {
            r.tuningLaw = VCOContext::TableLaw;
            lawFound = true;
        }
        if (Present(p, "Multiband")) {
            r.tuningLaw = VCOContext::MultibandLaw;
            lawFound = true;
        }
    }
    // A model naming no law key fails here.
    if (!lawFound) KeyError();
    r.options |= optionBits;
    // A model whose options name neither VCO nor VCXO counts as a VCO.
    if (!(r.options & (VCOContext::OptionVCO | VCOContext::OptionVCXO))) r.options |= VCOContext::OptionVCO;

    // Runs whenever the options hold the VCXO bit, whether it was set by VCXO_Fpull above or by
    // the model's options key.
    if (r.options & VCOContext::OptionVCXO) {
        const double span = r.V2.value - r.V1.value;
        const double pull = r.VCXO_Fpull.value;
        if (r.options & VCOContext::OptionSeries) {
            // Series: Kv = 2·pull/span unless Kv was given. A pull of 50 over 0–5 V gives Kv 20,
            // and a zero span gives 0.
            if (!hasKv) r.Kv.SetValue(span != 0.0 ? 2.0 * pull / span : 0.0);
        } else {
            // F1 and F2 sit pull ppm either side of F0. With F0 = 100 MHz and pull 50 they are
            // 99.995 MHz and 100.005 MHz, and over 5 V Kv becomes 2000 Hz/V.
            r.F1.SetValue(r.F0.value * (1.0 - pull * 1e-6));
            r.F2.SetValue(r.F0.value * (1.0 + pull * 1e-6));
            if (!hasKv) {
                r.Kv.SetValue(span != 0.0 ? (r.F2.value - r.F1.value) / span : 0.0);
            } else {
                // A given Kv is taken per million of F0: Kv 20 at 100 MHz becomes 2000.
                r.Kv.SetValue(r.Kv.value * r.F0.value * 1e-6);
            }
        }
    }

    // Tuning tables are read only for a model without VCXO_Fpull; every model reads a noise model.
    if (!vcxo) ReadTables(p, r, fscale);
    ReadNoiseModel(p, r.noiseModel);
}

} // namespace

// ---- Models ---------------------------------------------------------------------

void VCOLibManager::BeforeScan() {
    // The integrated-VCO name has no file behind it, so it is cleared before a scan.
    if (fileName == kIntegratedLibrary) fileName.clear();
}

std::string VCOLibManager::GetFolder() const {
    return GetAppFolder(AppFolderVco);
}

int VCOLibManager::ReadModel(const std::string& name, YALibraryManager& library, VCOContext& record) {
    // The name is set first so that a model that is missing or unreadable still carries it.
    record.name = name;
    int i = library.FindModel(name);
    if (i < 0) return 0;
    std::string text;
    if (!library.ReadBlock(i, text) || text.empty()) return 0;
    return ParseModel(text, record, library);
}

int VCOLibManager::ParseModel(const std::string& text, VCOContext& record, YALibraryManager& library) {
    // The record is reset so that keys the model omits fall back to defaults; the checksum is
    // taken over the raw text.
    record.SetDefaults();
    record.userDefined = 0;
    record.noiseModel.userEditable = 0;
    record.modelChecksum = static_cast<std::int32_t>(ModelTextChecksum(text));
    try {
        CharStream stream(text);
        SymbolParser parser(stream);
        // The constants are defined before parsing so that the model text can use them as numbers,
        // in either case for TRUE and FALSE.
        for (const auto& [constant, value] : {std::pair<const char*, double>{"TRUE", 1},
                                              {"FALSE", 0},
                                              {"true", 1},
                                              {"false", 0},
                                              {"SERIES", 256},
                                              {"OP_SINE", 4096},
                                              {"OP_HCMOS", 8192},
                                              {"OP_LVDS", 16384},
                                              {"OP_PECL", 32768},
                                              {"LEXT_CAN_BE_UNUSED", 256}})
            parser.DefineNumber(constant, true, value);
        parser.SkipCR();
        parser.Advance(false); // the model line's keyword is not compared
        // The model's name may be written quoted or as a bare name.
        record.name = parser.token == TOKEN_STRING ? parser.ExpectString() : parser.ExpectName();
        parser.SkipCR();
        parser.ParseStatements();
        ReadKeys(parser, record);
        return 1;
    } catch (const BadSyntax& e) {
        // When the model came from a library file, the record is left as far as ReadKeys got, and
        // 0 is returned after the report.
        if (library.path.empty()) throw;
        GetLibraryReporter().ShowMessage(qw::CFormat("Syntax Error in model %s: %s %s", record.name.c_str(),
                                                     e.message.c_str(), e.detail.c_str()));
    }
    return 0;
}

// ---- The library folder ---------------------------------------------------------------

std::vector<std::string> VCOLibraryFolder::LibraryTitles() const {
    std::vector<std::string> titles;
    std::error_code ec;
    // Iteration stops at the first error, so an unreadable folder gives an empty or partial list.
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        // The extension is compared without regard to case, so "A.LIB" counts.
        if (Lower(it->path().extension().string()) != ".lib") continue;
        titles.push_back(it->path().stem().string());
    }
    // The sort is by plain byte order, so upper-case titles come before lower-case ones.
    std::sort(titles.begin(), titles.end());
    return titles;
}

std::vector<std::string> VCOLibraryFolder::SearchOrder() const {
    std::vector<std::string> remaining = LibraryTitles();
    std::vector<std::string> ordered;
    const fs::path orderFile = folder_ / "searchOrder.txt";
    std::error_code ec;
    if (fs::exists(orderFile, ec)) {
        std::ifstream in(orderFile);
        if (!in) {
            GetLibraryReporter().ShowMessage(qw::CFormat("Unable to open %s", orderFile.string().c_str()));
            return remaining;
        }
        std::string word;
        // Titles are read as whitespace-separated words and matched without regard to case. A word
        // that names no library, or one already taken, is skipped.
        while (in >> word && !word.empty()) {
            // A title listed twice keeps its first place.
            auto it = std::find_if(remaining.begin(), remaining.end(),
                                   [&word](const std::string& t) { return Lower(t) == Lower(word); });
            if (it == remaining.end()) continue;
            ordered.push_back(*it);
            remaining.erase(it);
        }
    }
    // Libraries not named in the order file follow in alphabetical order.
    ordered.insert(ordered.end(), remaining.begin(), remaining.end());
    return ordered;
}

std::vector<std::uint8_t> VCOLibraryFolder::Compile(const std::string& title) {
    Status("Compiling library: " + title);
    VCOLibManager library;
    library.Open(LibraryPath(title).string());
    qw::Archive cache;
    // The count written always equals the number of summaries written after it, and is 0 when the
    // library has no index.
    cache.WriteInt32(library.indexed ? library.count : 0);
    for (int i = 0; library.indexed && i < library.count; ++i) {
        VCOContext record;
        if (!VCOLibManager::ReadModel(library.names[static_cast<std::size_t>(i)], library, record)) {
            // A model that does not read still takes its place, with defaults.
            record = VCOContext();
            record.name = library.names[static_cast<std::size_t>(i)];
        }
        VCOShortform summary;
        record.MakeShortform(summary);
        summary.Serialize(cache);
    }
    return cache.TakeBytes();
}

bool VCOLibraryFolder::CompileLibrary(const std::string& title) {
    return !qw::WriteShortformCache(LibraryPath(title), Compile(title)).empty();
}

void VCOLibraryFolder::UpdateShortformCaches() {
    for (const std::string& title : LibraryTitles()) {
        const fs::path library = LibraryPath(title);
        // Either current cache is enough; only a library with neither is compiled again.
        if (qw::IsCacheCurrent(qw::CacheBesideLibrary(library), library) ||
            qw::IsCacheCurrent(qw::CacheInUserFolder(library), library))
            continue;
        CompileLibrary(title);
    }
}

bool VCOLibraryFolder::ParseCache(const std::vector<std::uint8_t>& bytes, const std::string& title,
                                  std::vector<VCOShortform>& out) const {
    try {
        qw::Archive ar(bytes);
        // A record takes more than 100 bytes, which bounds a damaged count.
        std::int32_t count = ar.ReadInt32();
        // A count of 5000 in a 5000-byte cache is cut to 50. Summaries are appended to out only
        // after all of them have read, so a failure leaves out as it was.
        if (count < 0) return false;
        count = std::min<std::int32_t>(count, static_cast<std::int32_t>(bytes.size() / 100));
        std::vector<VCOShortform> read(static_cast<std::size_t>(count));
        for (VCOShortform& s : read) {
            s.Serialize(ar);
            s.libraryTitle = title;
        }
        out.insert(out.end(), read.begin(), read.end());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<VCOShortform> VCOLibraryFolder::ReadShortforms(const std::string& title) {
    std::vector<VCOShortform> out;
    const fs::path library = LibraryPath(title);
    // The cache beside the library is tried before the one in the user folder.
    for (const fs::path& cache : {qw::CacheBesideLibrary(library), qw::CacheInUserFolder(library)}) {
        if (!qw::IsCacheCurrent(cache, library)) continue;
        try {
            if (ParseCache(qw::ReadFileBytes(cache, 64u << 20), title, out)) return out;
        } catch (const qw::FileError&) {
        }
        out.clear();
    }
    // Missing, stale, unreadable or damaged: compile again, and list from
    // memory even when the cache cannot be written anywhere.
    std::vector<std::uint8_t> bytes = Compile(title);
    // Whether the write succeeds or not, the list below comes from the bytes in memory.
    qw::WriteShortformCache(library, bytes);
    out.clear();
    ParseCache(bytes, title, out);
    return out;
}

std::vector<VCOShortform> VCOLibraryFolder::LoadLibraries(const PLLContext& req, int optionsMask,
                                                          bool checkVoltage) {
    std::vector<VCOShortform> kept;
    for (const std::string& title : SearchOrder()) {
        Status("Searching library: " + title);
        for (VCOShortform& s : ReadShortforms(title)) {
            // A summary is kept only when its options share at least one bit with the mask and
            // MatchContext accepts it.
            if (!(s.options & optionsMask)) continue;
            if (!s.MatchContext(-1, req, checkVoltage)) continue;
            s.next = nullptr;
            kept.push_back(s);
        }
    }
    return kept;
}
