// The parameter list's tree (groups, "+" boxes, depth, order, what is shown
// and expanded) is the design's, not its history's: a design opened from its
// file shows the tree it had before it was saved, with the chip's own VCO, a
// custom VCO and a library VCO, on transmitters and transceivers, and after
// Design Properties changed the VCO and changed it back.

#include "new_design_fixture.h"

#include "design/design_file.h"
#include "design/design_models.h"
#include "elements/param_cells.h"
#include "pll/pll_object.h"
#include "pll/vco_object.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace designtest;

// One line per row, depth first: indentation for the depth, the caption,
// "[+]" or "[-]" for a collapsed or an expanded row with rows under it,
// whether it is hidden, and the icon its icon cell shows.
void Tree(const EdListRow* row, int depth, std::vector<std::string>& out) {
    for (; row; row = row->next) {
        std::string line = std::string(2 * depth, ' ') + row->caption;
        if (row->children.head) line += row->IsExpanded() ? " [-]" : " [+]";
        if (!row->shown) line += " (hidden)";
        if (const auto* icon = dynamic_cast<const ELIconSubItem*>(row->GetSubItem(2));
            icon && icon->iconIndex)
            line += " icon " + std::to_string(icon->iconIndex);
        out.push_back(line);
        Tree(row->children.head, depth + 1, out);
    }
}

std::vector<std::string> Tree(const EdListModel& list) {
    std::vector<std::string> lines;
    Tree(list.rows.head, 0, lines);
    return lines;
}

// The captions of the rows right under `row`.
std::vector<std::string> Children(const EdListRow* row) {
    std::vector<std::string> captions;
    for (const EdListRow* r = row ? row->children.head : nullptr; r; r = r->next)
        captions.push_back(r->caption);
    return captions;
}

// The typical design of `chip`, with the library VCO `libraryVco` when one
// is named.
std::function<std::unique_ptr<DesignSpecification>()> Specification(const std::string& chip,
                                                                    const char* libraryVco) {
    std::shared_ptr<VCOContext> vco = libraryVco ? LibraryVco(libraryVco) : nullptr;
    EXPECT_TRUE(!libraryVco || vco) << libraryVco;
    return [chip, libraryVco, vco] {
        auto spec = TypicalSpecification(chip, ChipRecord(chip));
        if (spec && vco) UseLibraryVco(*spec, libraryVco, *vco);
        return spec;
    };
}

// A design opened as File > Open opens it: the file read, its path taken,
// then the views' set-up with the list.
struct OpenedDesign {
    explicit OpenedDesign(const fs::path& path) : doc((qwtest::StageDir() / "res").string()) {
        ok = doc.OnOpenDocument(path);
        if (!ok) return;
        doc.SetPathName(path);
        doc.listModel = &list;
        doc.RegisterLogView(&log);
        doc.RebuildAfterLoad();
    }
    EdListModel list;
    RecordingLog log;
    QuenwickDoc doc;
    bool ok = false;
};

class ListTree : public ::testing::Test {
protected:
    ListTree() {
        QuenwickDoc::Services().saveDesignFile = SaveDesignFile;
        QuenwickDoc::Services().loadDesignFile = LoadDesignFile;
        dir = fs::temp_directory_path() / ("qw_list_tree_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    ~ListTree() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
        TakeMessages();
    }
    // Saves `d` and opens the file again; the opened design's tree.
    std::vector<std::string> TreeAfterSaveAndOpen(NewDesign& d) {
        const fs::path path = dir / "design.qor";
        EXPECT_TRUE(d.doc.OnSaveDocument(path));
        OpenedDesign opened(path);
        EXPECT_TRUE(opened.ok);
        return Tree(opened.list);
    }
    ProgramData program;
    fs::path dir;
};

TEST_F(ListTree, AnOpenedDesignShowsTheTreeItWasSavedWith) {
    // Every chip's typical design: transmitters (ZR401-ZR404) and
    // transceivers, with a custom VCO or the chip's own (ZR412, ZR414), and a
    // library VCO on a transmitter and a transceiver.
    struct Case {
        const char* chip;
        const char* libraryVco;
    };
    const Case cases[] = {
        {"ZR401", nullptr},   {"ZR402", nullptr},    {"ZR403", nullptr},    {"ZR404", nullptr},
        {"ZR411", nullptr},   {"ZR411_1", nullptr},  {"ZR412", nullptr},    {"ZR412-N", nullptr},
        {"ZR412-V", nullptr}, {"ZR413", nullptr},    {"ZR414", nullptr},    {"ZR415", nullptr},
        {"ZR421", nullptr},   {"ZR401", "HRF-V433"}, {"ZR421", "HRF-V868"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chip) + (c.libraryVco ? std::string(" ") + c.libraryVco : ""));
        NewDesign d(Specification(c.chip, c.libraryVco));
        ASSERT_TRUE(d.ok);
        const std::vector<std::string> made = Tree(d.list);
        EXPECT_EQ(TreeAfterSaveAndOpen(d), made);

        // The tuning rows sit under the "PLL" row; an external VCO's name row
        // stands after it with the phase-noise rows under it, an on-chip
        // VCO's leads the rows under "PLL".
        const ELO_VCO& vco = *d.doc.Models().vco;
        const EdListRow* pllRow = d.doc.Models().pll->blockLink
                                      ? d.list.FindRow(d.doc.Models().pll->blockLink->FirstRowIndex())
                                      : nullptr;
        ASSERT_NE(pllRow, nullptr);
        ASSERT_NE(vco.name.row, nullptr);
        const std::vector<std::string> underPll = Children(pllRow);
        EXPECT_NE(std::find(underPll.begin(), underPll.end(), "Tuning Law"), underPll.end());
        if (vco.IsExternal()) {
            EXPECT_EQ(pllRow->next, vco.name.row);
            EXPECT_EQ(vco.name.row->parent, pllRow->parent);
        } else {
            EXPECT_EQ(pllRow->children.head, vco.name.row);
        }
        EXPECT_EQ(Children(vco.name.row).front(), "Phase Noise Model");
    }
}

TEST_F(ListTree, ChangingTheVcoAndBackGivesTheTreeOfAFreshDesign) {
    // ZR412 with its own VCO: Design Properties makes it drive a library VCO,
    // then its own again. Each tree is that of a new design made so, and
    // opening the saved design shows it again.
    NewDesign own("ZR412");
    NewDesign library(Specification("ZR412", "HRF-V868"));
    ASSERT_TRUE(own.ok && library.ok);
    NewDesign d("ZR412");
    ASSERT_TRUE(d.ok);

    std::shared_ptr<VCOContext> record = LibraryVco("HRF-V868");
    ASSERT_NE(record, nullptr);
    QuenwickDoc::Services().runDesignWizard = [record](DesignSpecification& pending) {
        UseLibraryVco(pending, "HRF-V868", *record);
        return true;
    };
    ASSERT_TRUE(d.doc.EditDesignProperties());
    ASSERT_TRUE(d.doc.Models().vco->IsExternal());
    EXPECT_EQ(Tree(d.list), Tree(library.list));
    EXPECT_EQ(TreeAfterSaveAndOpen(d), Tree(d.list));

    QuenwickDoc::Services().runDesignWizard = [](DesignSpecification& pending) {
        pending.designFlags &= ~DesignSpecification::ExternalVco;
        return true;
    };
    ASSERT_TRUE(d.doc.EditDesignProperties());
    ASSERT_FALSE(d.doc.Models().vco->IsExternal());
    EXPECT_EQ(Tree(d.list), Tree(own.list));
    EXPECT_EQ(TreeAfterSaveAndOpen(d), Tree(d.list));
}

} // namespace
