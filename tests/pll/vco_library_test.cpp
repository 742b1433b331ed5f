#include "pll/vco_library.h"
#include "tests/support/test_paths.h"

#include "../elements/elements_test_support.h"
#include "elements/bad_syntax.h"
#include "elements/library_reporter.h"
#include "elements/shortform_cache.h"
#include "platform/archive.h"
#include "platform/files.h"
#include "pll/pll_context.h"
#include "pll/vco_record.h"
#include "pll_objects_support.h"

#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The source tree as the build names it: __FILE__ may be relative to the
// build folder (a compiler cache rewrites paths), not to where tests run.
fs::path SourceDir() {
    return qwtest::SourceDir();
}

using Reporter = qwtest::RecordingReporter;

// Parses one model text with no library file behind it: a syntax error comes
// back as an exception.
VCOContext Parse(const std::string& statements) {
    VCOContext record;
    VCOLibManager none;
    VCOLibManager::ParseModel(".model \"T-1\"\n" + statements + ".endmodel\n", record, none);
    return record;
}

bool Refused(const std::string& statements) {
    try {
        Parse(statements);
    } catch (const BadSyntax&) {
        return true;
    }
    return false;
}

class Folder {
public:
    Folder() {
        path = fs::temp_directory_path() /
               ("qw-vco-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        fs::create_directories(path / "cache");
        qw::SetShortformCacheFolder(path / "cache");
        SetLibraryReporter(&reporter);
    }
    ~Folder() {
        SetLibraryReporter(nullptr);
        qw::SetShortformCacheFolder({});
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    void Write(const std::string& name, const std::string& text) {
        qw::WriteFileAtomically(path / name, text);
    }

    fs::path path;
    Reporter reporter;
    static inline int serial = 0;
};

std::string Model(const std::string& name, const std::string& body) {
    return ".model \"" + name + "\"\n" + body + ".endmodel\n\n";
}

using plltest::Band;

std::vector<std::string> Names(const std::vector<VCOShortform>& list) {
    std::vector<std::string> names;
    for (const VCOShortform& s : list) names.push_back(s.vcoName);
    return names;
}

} // namespace

TEST(VCOLibrary, TuningLawFromTheKeysGiven) {
    const struct {
        const char* keys;
        int law;
    } cases[] = {
        {"Kv = 1e7\n", VCOContext::KvLaw},
        {"Kv = 1e7\nF1 = 4e8\n", VCOContext::CentreLaw},
        {"F1 = 4e8\n", VCOContext::TwoPoint},
        {"F1 = 4e8\nTuningTable = {0, 4e8, 5, 5e8}\n", VCOContext::TableLaw},
        {"Multiband = {0, 0, 0, 1, 2, 3, 0, 0, 0, 4, 5, 6}\n", VCOContext::MultibandLaw},
    };
    for (const auto& c : cases) EXPECT_EQ(Parse(c.keys).tuningLaw, c.law) << c.keys;
    EXPECT_TRUE(Refused("V1 = 1\n")); // no tuning law at all

    VCOContext r = Parse("Kv = 1e7\nManuf = \"M\"\nPower = 3\nKv_tol = 2\n");
    EXPECT_EQ(r.name, "T-1");
    EXPECT_EQ(r.userDefined, 0);
    EXPECT_EQ(r.options, VCOContext::OptionVCO);
    EXPECT_EQ(r.infoFlags, 0x8 | 0x10000);
    EXPECT_NE(r.modelChecksum, 0);
    EXPECT_EQ(r.Fmax.flags, ParamValue::kNotUsed | ParamValue::kDefault | ParamValue::kDefined);
}

TEST(VCOLibrary, ScalesAndVCXOs) {
    // fscale multiplies frequencies only.
    VCOContext r = Parse("fscale = 1e6\nKv = 20\nF0 = 433.92\nV0 = 1.5\nPNOffsetFreq = 1e4\nPNLevel = -90\n");
    EXPECT_DOUBLE_EQ(r.F0.value, 433920000.0);
    EXPECT_DOUBLE_EQ(r.Kv.value, 20e6);
    EXPECT_EQ(r.V0.value, 1.5);
    EXPECT_EQ(r.noiseModel.PNOffsetFreq.value, 1e4);
    EXPECT_EQ(r.noiseModel.law, VCONoiseModel::LevelAtOffset);

    // 50 ppm around 20 MHz: F1 and F2 19.999 and 20.001 MHz, Kv = 2000 Hz over 0-5 V.
    r = Parse("VCXO_Fpull = 50\nF0 = 20e6\n");
    EXPECT_EQ(r.options, VCOContext::OptionVCXO);
    EXPECT_EQ(r.tuningLaw, VCOContext::CentreLaw);
    EXPECT_NEAR(r.F1.value, 19.999e6, 1e-6);
    EXPECT_NEAR(r.F2.value, 20.001e6, 1e-6);
    EXPECT_NEAR(r.Kv.value, 2000.0 / 5.0, 1e-9);

    r = Parse("VCXO_Fpull = 50\nF0 = 26e6\nF1 = 25.9987e6\nF2 = 26.0013e6\nV1 = 0.5\nV2 = 2.5\n");
    EXPECT_EQ(r.options, VCOContext::OptionVCXO | VCOContext::OptionSeries);
    EXPECT_DOUBLE_EQ(r.Kv.value, 50.0); // 2 * 50 ppm / 2 V
}

TEST(VCOLibrary, TablesAndBands) {
    VCOContext r = Parse("fscale = 1e6\nTuningBands = {\"Lo\", \"Hi\"}\nTuningTable.dim = 2\n"
                         "TuningTable[0] = {0.5, 820, 2.5, 875}\nTuningTable[1] = {0.5, 870, 2.5, 935}\n"
                         "BandFmax = {870, 930}\n");
    ASSERT_EQ(r.bands.Size(), 2);
    EXPECT_EQ(r.bands[1].name, "Hi");
    EXPECT_EQ(r.bands[1].table[3], 935e6);
    EXPECT_EQ(r.bands[1].table[2], 2.5); // voltages are not scaled
    EXPECT_EQ(r.bands[0].fmax, 870e6);
    EXPECT_EQ(r.bands[0].fmin, 0.0);

    r = Parse("fscale = 1e6\nMultiband = {0, 0, 0, 10, 400, 2.5, 0, 0, 0, 10, 500, 2.5}\n");
    EXPECT_EQ(r.Multiband[3], 10e6); // second number 0: columns 3 and 4 scaled
    EXPECT_EQ(r.Multiband[4], 400e6);
    EXPECT_EQ(r.Multiband[5], 2.5);

    EXPECT_TRUE(Refused("TuningTable = {0, 4e8, 2, 4.5e8, 1, 5e8}\n")); // voltages 0, 2, 1
    EXPECT_TRUE(Refused("TuningTable = {0, 4e8, 2, 4.5e8, 3}\n"));      // five numbers
    EXPECT_TRUE(Refused("Multiband = {0, 0, 0, 1, 2, 3}\n"));           // one row
}

TEST(VCOLibrary, NoiseLawsThatWouldGiveNoFiniteLevelAreRefused) {
    EXPECT_FALSE(Refused("Kv = 1e7\nPNOffsetFreq = 1e4\nPNLevel = -90\nPNFloor = -160\n"));
    EXPECT_TRUE(Refused("Kv = 1e7\nPNOffsetFreq = 1e4\nPNLevel = -160\nPNFloor = -160\n"));
    EXPECT_TRUE(Refused("Kv = 1e7\nPNOffsetFreq = 1e4\nPNLevel = -170\nPNFloor = -160\n"));
    EXPECT_TRUE(Refused("Kv = 1e7\nPNOffsetFreq = 0\nPNLevel = -90\n"));
    EXPECT_TRUE(Refused("Kv = 1e7\nQLoaded = 0\n"));
    EXPECT_FALSE(Refused("Kv = 1e7\nPNTable = {1e3, -80, 1e4, -100}\n"));
    EXPECT_TRUE(Refused("Kv = 1e7\nPNTable = {1e3, -80, 1e3, -100}\n")); // equal offsets
    EXPECT_TRUE(Refused("Kv = 1e7\nPNTable = {0, -80, 1e4, -100}\n"));   // zero offset
    EXPECT_TRUE(Refused("Kv = 1e7\nPNTable = {1e3, -80, 1e4, 5}\n"));    // level above 0
    EXPECT_TRUE(Refused("Kv = 1e7\nPNTable = {1e3, -80, 1e4}\n"));       // odd count
    EXPECT_TRUE(Refused("Kv = 1e7\nPNMeasFreq = {}\nPNTable = {1e3, -80}\n"));
}

TEST(VCOLibrary, ModelsReadFromALibraryFile) {
    Folder folder;
    folder.Write("Lib.lib", Model("Good", "Kv = 1e7\n") + Model("Bad", "V1 = 1\n"));
    VCOLibManager lib;
    ASSERT_EQ(lib.Open((folder.path / "Lib.lib").string()), 1);
    VCOContext record;
    EXPECT_EQ(VCOLibManager::ReadModel("Good", lib, record), 1);
    EXPECT_EQ(VCOLibManager::ReadModel("Bad", lib, record), 0);
    ASSERT_EQ(folder.reporter.messages.size(), 1u);
    EXPECT_EQ(folder.reporter.messages[0], "Syntax Error in model Bad:  ");
    EXPECT_EQ(VCOLibManager::ReadModel("Absent", lib, record), 0);
    EXPECT_EQ(record.name, "Absent");

    VCOLibManager integrated;
    EXPECT_EQ(integrated.Open(VCOLibManager::kIntegratedLibrary), 0);
}

TEST(VCOLibrary, SearchOrder) {
    Folder folder;
    for (const char* title : {"A", "B", "C"})
        folder.Write(std::string(title) + ".lib", Model("M", "Kv = 1e7\n"));
    fs::create_directory(folder.path / "D.lib"); // a folder, not a library
    VCOLibraryFolder vco(folder.path);
    EXPECT_EQ(vco.SearchOrder(), (std::vector<std::string>{"A", "B", "C"}));
    folder.Write("searchOrder.txt", "b\n  a  missing b\n");
    EXPECT_EQ(vco.SearchOrder(), (std::vector<std::string>{"B", "A", "C"}));
}

TEST(VCOLibrary, CachesAreCompiledWhenStaleAndRebuiltWhenDamaged) {
    Folder folder;
    folder.Write("A.lib", Model("A1", "fscale = 1e6\nF1 = 800\nF2 = 900\n") + Model("A2", "V1 = 1\n"));
    VCOLibraryFolder vco(folder.path);
    std::vector<std::string> shown;
    vco.status = [&shown](const std::string& s) { shown.push_back(s); };

    vco.UpdateShortformCaches();
    fs::path cache = folder.path / "A.sfm";
    ASSERT_TRUE(fs::exists(cache));
    EXPECT_EQ(shown, std::vector<std::string>{"Compiling library: A"});
    std::vector<VCOShortform> read = vco.ReadShortforms("A");
    EXPECT_EQ(Names(read), (std::vector<std::string>{"A1", "A2"})); // a model that fails still has its place
    EXPECT_EQ(read[0].libraryTitle, "A");
    EXPECT_EQ(read[0].fmax, 900e6);
    EXPECT_EQ(read[0].matchWord, VCOShortform::MatchPending);

    // A library older than its cache is not compiled again; a newer one is.
    shown.clear();
    fs::last_write_time(folder.path / "A.lib", fs::last_write_time(cache) - std::chrono::seconds(10));
    vco.UpdateShortformCaches();
    EXPECT_TRUE(shown.empty());
    fs::last_write_time(folder.path / "A.lib", fs::last_write_time(cache) + std::chrono::seconds(10));
    vco.UpdateShortformCaches();
    EXPECT_EQ(shown.size(), 1u);

    // A current cache whose count promises 1000 records: the count is bounded
    // by the file length, the short file fails, and the cache is compiled again.
    std::vector<std::uint8_t> bytes = qw::ReadFileBytes(cache);
    bytes[0] = 0xE8;
    bytes[1] = 0x03;
    qw::WriteFileAtomically(cache, bytes.data(), bytes.size());
    fs::last_write_time(folder.path / "A.lib", fs::last_write_time(cache));
    EXPECT_EQ(Names(vco.ReadShortforms("A")), (std::vector<std::string>{"A1", "A2"}));
    EXPECT_EQ(qw::ReadFileBytes(cache)[0], 2);

    // A library folder that cannot take the cache: the user's cache folder can.
    fs::remove(cache);
    fs::create_directory(cache);
    EXPECT_TRUE(vco.CompileLibrary("A"));
    EXPECT_TRUE(fs::is_regular_file(qw::CacheInUserFolder(folder.path / "A.lib")));
    EXPECT_EQ(vco.ReadShortforms("A").size(), 2u);
}

TEST(VCOLibrary, ShippedLibraries) {
    Folder folder;
    for (const auto& entry : fs::directory_iterator(SourceDir() / "data" / "vco"))
        fs::copy_file(entry.path(), folder.path / entry.path().filename());
    VCOLibraryFolder vco(folder.path);
    EXPECT_EQ(vco.SearchOrder(), (std::vector<std::string>{"HalvardRF", "OrrinDevices"}));

    int models = 0;
    for (const std::string& title : vco.SearchOrder()) {
        VCOLibManager lib;
        ASSERT_EQ(lib.Open(vco.LibraryPath(title).string()), 1) << title;
        for (const std::string& name : lib.names) {
            VCOContext record;
            EXPECT_EQ(VCOLibManager::ReadModel(name, lib, record), 1) << name;
            ++models;
        }
    }
    EXPECT_EQ(models, 12);
    EXPECT_TRUE(folder.reporter.messages.empty());

    // Hand-worked from the models' ranges: at 433 MHz the 405-465 MHz part,
    // the 1650-1800 MHz part behind its divide-by-4 and the inductor-tuned
    // part (about 10 nH); at 868 MHz the 835-905 MHz part, the 1650-1800 MHz
    // part behind its divide-by-2 and the low band of the two-band part.
    EXPECT_EQ(Names(vco.LoadLibraries(Band(433.05e6, 434.79e6), VCOShortform::OptionVCO, false)),
              (std::vector<std::string>{"HRF-V433", "OD-1730", "OD-LX400"}));
    PLLContext at868 = Band(868.0e6, 868.6e6);
    at868.tuningVoltageMax = 2.0;
    std::vector<VCOShortform> found = vco.LoadLibraries(at868, VCOShortform::OptionVCO, true);
    EXPECT_EQ(Names(found), (std::vector<std::string>{"HRF-V868", "OD-1730", "OD-880B"}));
    EXPECT_EQ(found[1].MatchedDividerIndex(), 0);
    // The crystal oscillators answer only to their own mask.
    EXPECT_EQ(Names(vco.LoadLibraries(Band(20e6, 20e6), VCOShortform::OptionVCXO, false)),
              (std::vector<std::string>{"OD-X20"}));
}
