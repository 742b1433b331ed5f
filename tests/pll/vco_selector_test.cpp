#include "pll/vco_selector.h"

#include "../elements/elements_test_support.h"
#include "../support/test_paths.h"
#include "pll/pll_context.h"
#include "pll/vco_library.h"
#include "pll_objects_support.h"
#include "shipped_vco_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using ShippedFolder = plltest::ShippedVcoFolder;

using plltest::Band;

std::vector<std::string> Listed(const VCOSelectorGuide& guide) {
    std::vector<std::string> names;
    for (int i = 0; i < guide.Count(); ++i)
        names.push_back(guide.Row(i)->libraryTitle + "/" + guide.Row(i)->vcoName);
    return names;
}

TEST(VCOSelector, ShippedLibrariesFilteredInSearchOrder) {
    ShippedFolder shipped;
    // 860-870 MHz. HRF-V868 tunes 835-905 MHz; OD-1730 (1650-1800 MHz behind
    // dividers 2 and 4) serves it at N = 2 (1720-1740 MHz); OD-880B's low band
    // 820-875 MHz covers it; OD-V940L's 900-980 MHz does not; HRF-V915 starts
    // at 880 MHz. HalvardRF comes first by searchOrder.txt.
    PLLContext req = Band(860e6, 870e6);
    VCOSelectorGuide guide(req);
    std::vector<std::string> status;
    guide.Fill(shipped.folder, [&](const std::string& s) { status.push_back(s); });
    EXPECT_EQ(Listed(guide), (std::vector<std::string>{"HalvardRF/HRF-V868", "OrrinDevices/OD-1730",
                                                       "OrrinDevices/OD-880B"}));
    ASSERT_GE(status.size(), 3u);
    EXPECT_EQ(status.front(), "Searching for libraries");
    EXPECT_NE(std::find(status.begin(), status.end(), "Compiling library: HalvardRF"), status.end());
    EXPECT_EQ(status.back(), "Searching library: OrrinDevices");
    EXPECT_EQ(guide.Row(1)->MatchedDividerIndex(), 0); // divide by 2

    // The search order file decides which library comes first.
    std::ofstream(fs::path(shipped.temp.Path()) / "searchOrder.txt") << "OrrinDevices HalvardRF\n";
    guide.Fill(shipped.folder);
    EXPECT_EQ(Listed(guide).front(), "OrrinDevices/OD-1730");

    // Reference oscillators pulled by a voltage are never VCOs to the mask:
    // a 26 MHz band finds neither of the shipped crystal oscillators.
    PLLContext crystalBand = Band(25.9999e6, 26.0001e6);
    VCOSelectorGuide crystals(crystalBand);
    crystals.Fill(shipped.folder);
    EXPECT_EQ(crystals.Count(), 0);
    crystals.optionsMask = VCOShortform::OptionVCXO;
    crystals.Fill(shipped.folder);
    EXPECT_EQ(Listed(crystals), (std::vector<std::string>{"OrrinDevices/OD-X26S"}));

    // No library matches far outside the parts' ranges: an empty table and
    // no choice.
    PLLContext far = Band(5e9, 5.1e9);
    VCOSelectorGuide none(far);
    none.Fill(shipped.folder);
    EXPECT_EQ(none.Count(), 0);
    none.Choose(nullptr);
    EXPECT_EQ(none.Chosen(), nullptr);
}

TEST(VCOSelector, TuningVoltageCheck) {
    // 800-900 MHz over 0-5 V: 820-840 MHz needs 1.0-2.0 V, 820-860 MHz needs
    // up to 3.0 V; with a 2.0 V limit only the first passes the check.
    qwtest::TempFolder temp;
    temp.Write("Lin.lib", ".model \"LIN\"\nfscale = 1e6\nF1 = 800\nV1 = 0\nF2 = 900\nV2 = 5\n.endmodel\n");
    VCOLibraryFolder folder(temp.Path());
    struct Case {
        double hi;
        bool check;
        int count;
    };
    for (const Case& c : {Case{840e6, true, 1}, Case{860e6, true, 0}, Case{860e6, false, 1}}) {
        PLLContext req = Band(820e6, c.hi);
        req.tuningVoltageMax = 2.0;
        VCOSelectorGuide guide(req);
        guide.checkVoltage = c.check;
        guide.Fill(folder);
        EXPECT_EQ(guide.Count(), c.count) << c.hi << " " << c.check;
    }
}

TEST(VCOSelector, ColumnsAndCells) {
    const Vector<ColumnData> columns = VCOSelectorGuide::Columns(VCOSelectorGuide::kModeVCO);
    ASSERT_EQ(columns.Size(), 16);
    EXPECT_EQ(columns[0].title, "Part #");
    EXPECT_EQ(columns[2].title, "Fmin\n(MHz)");
    EXPECT_EQ(columns[7].tooltip, "Phase Noise at 10kHz (dBc/Hz)");
    EXPECT_EQ(columns[15].tooltip, "Manufacturer's Package code");
    int shown = 0;
    for (const ColumnData& c : columns) shown += c.visible;
    EXPECT_EQ(shown, 11);
    EXPECT_EQ(columns[11].visible, 0);
    EXPECT_EQ(columns[1].sortKind, ColumnData::kTextNoCase);
    EXPECT_EQ(columns[3].sortKind, ColumnData::kFloat);

    // "%.0f" from 100 up, two significant digits below.
    struct Number {
        double x;
        const char* text;
    };
    for (const Number& n :
         {Number{868.4, "868"}, Number{100, "100"}, Number{-160.2, "-160"}, Number{12.34, "12"},
          Number{2.5, "2.5"}, Number{0.012, "0.012"}, Number{99.9, "1e+02"}})
        EXPECT_EQ(VCOSelectorGuide::FormatNumber(n.x), n.text) << n.x;

    VCOShortform s;
    s.vcoName = "X";
    s.libraryTitle = "L";
    s.fmin = 835e6;
    s.fmax = 905e6;
    s.Kv = 17.5e6;
    s.Vmin = 0.5;
    s.Vmax = 4.5;
    s.Ct = 12e-12;
    s.Icc = 0.012;
    s.noiseAt10k = -104.5;
    PLLContext req;
    VCOSelectorGuide guide(req);
    std::vector<std::string> cells = guide.CellTexts(s);
    ASSERT_EQ(cells.size(), 16u);
    EXPECT_EQ(cells[0], "X");
    EXPECT_EQ(cells[1], "L");
    EXPECT_EQ(cells[2], "835");
    EXPECT_EQ(cells[3], "905");
    EXPECT_EQ(cells[4], "18");
    EXPECT_EQ(cells[5], "0.5");
    // Figures without their info flag stay empty.
    for (int i = 7; i < 16; ++i) EXPECT_EQ(cells[i], "") << i;
    s.infoFlags = VCOShortform::HasPhaseNoise | VCOShortform::HasCt | VCOShortform::HasIcc;
    cells = guide.CellTexts(s);
    EXPECT_EQ(cells[7], "-104");
    EXPECT_EQ(cells[9], "12");
    EXPECT_EQ(cells[11], "12"); // amperes shown in mA
}

} // namespace
