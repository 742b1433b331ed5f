// Renders the design schematic of every chip, and every diagram that the
// worksheets' schematic frames show, from the built libraries into PNG files
// in the build folder for review, with representative values attached to the
// labels as the model objects attach them. With the real font, no label may
// run into another label, a symbol or a wire of another component.

#include "drawing/design_schematic.h"
#include "drawing/draw_primitives.h"
#include "drawing/draw_text.h"
#include "drawing/font_manager.h"
#include "drawing/schematic_component.h"
#include "drawing/schematic_frame.h"
#include "drawing/schematic_library.h"
#include "drawing/schematic_test_support.h"
#include "platform/ui/qt_dc.h"
#include "support/worksheet_mapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using qw::Point;
using qw::Rect;

// Builds the review folder beside the staging folder's parent and creates it on each call;
// create_directories leaves an existing folder alone, so both tests can call this.
std::filesystem::path ReviewFolder() {
    std::filesystem::path dir = drawtest::StageDir().parent_path() / "review" / "schematics";
    std::filesystem::create_directories(dir);
    return dir;
}

// Installs a font manager instance and loads the circuit and chip libraries before each test, then
// makes both the application's libraries. TearDown resets those global pointers before the
// fixture's members are destroyed, so no later test sees a library or font manager that no longer
// exists.
class Libraries : public ::testing::Test {
protected:
    void SetUp() override {
        YAFontManager::SetInstance(&fonts_);
        circuits_ = std::make_unique<YASchematicLib>(drawtest::CircuitLibraryPath().string());
        chips_ = std::make_unique<YASchematicLib>(drawtest::ChipLibraryPath().string());
        // A fatal failure in SetUp stops the test body from running, so a library that failed to
        // load ends the test here instead of failing later inside Find or Layout.
        ASSERT_GT(circuits_->Count(), 0)
            << circuits_->path << " " << circuits_->openFailed << circuits_->LoadError();
        ASSERT_GT(chips_->Count(), 0) << "schChipDat.lib was not built";
        YASchematicLib::SetApplicationLibraries(circuits_.get(), chips_.get());
    }
    void TearDown() override {
        YASchematicLib::SetApplicationLibraries(nullptr, nullptr);
        YAFontManager::SetInstance(nullptr);
    }

    // Attaches a text to a component's value label, as a model object does.
    void Attach(YASubSchematic& cell, const std::string& key, const std::string& text, int mode = 1) {
        // ShowComponent returns the component's label, or null when the cell has no component with
        // that key. The source is kept in sources_ so it stays attached while the page is drawn
        // and checked.
        ELStringView* label = cell.ShowComponent(key, mode);
        ASSERT_NE(label, nullptr) << cell.name << " has no component " << key;
        auto source = std::make_unique<YAStringSource>();
        source->SetText(text);
        source->AttachView(label);
        sources_.push_back(std::move(source));
    }

    YAFontManager fonts_;
    std::unique_ptr<YASchematicLib> circuits_, chips_;
    std::vector<std::unique_ptr<YAStringSource>> sources_;
};

using qwtest::PrepareWorksheet;

// --- Overlap check ----------------------------------------------------------------

// What an object puts on the page: label boxes, symbol rectangles and the
// straight strokes of wires and outlines.
struct Ink {
    // Only one half is used, as chosen by stroke: box for labels and symbols, from and to for
    // strokes.
    Rect box;       // labels and symbols
    Point from, to; // strokes
    bool stroke;
    // Ink with the same owner is never checked against itself, so a component's label may sit on
    // its own symbol.
    int owner; // the parts of one component may touch each other
    bool label;
    std::string what;
};

// The comparisons are strict, so boxes that only share an edge do not count: {0, 0, 10, 10} and
// {10, 0, 20, 10} fail on 10 < 10. Both boxes need top numerically below bottom.
bool Overlap(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Whether a stroke passes through a box, sampled every unit along it.
bool Crosses(const Rect& box, Point a, Point b) {
    // One sample per unit along the longer axis. A zero-length stroke gives steps 0 and tests its
    // single point. Example: (0, 5) to (20, 5) against box {5, 0, 10, 10} takes 20 steps, and the
    // sample at x 6 lies inside. A stroke running exactly along an edge never counts.
    int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    for (int i = 0; i <= steps; ++i) {
        double t = steps ? static_cast<double>(i) / steps : 0.0;
        double x = a.x + t * (b.x - a.x), y = a.y + t * (b.y - a.y);
        if (x > box.left && x < box.right && y > box.top && y < box.bottom) return true;
    }
    return false;
}

// A label's box is a little taller than its letters.
Rect Letters(const Rect& box) {
    // Example: {100, 200, 300, 240} becomes {101, 204, 299, 236}. Neighbouring lines of text may
    // then touch without a collision.
    return {box.left + 1, box.top + 4, box.right - 1, box.bottom - 4};
}

// Raises owner once per object, so every piece of ink from one component or polyline shares a
// number. The lambda reads owner when it runs, after the increment. A hidden component or an
// unhandled type still uses up a number but adds no ink.
void Collect(DrawObject& object, int& owner, std::vector<Ink>& ink) {
    ++owner;
    auto stroke = [&](Point a, Point b, const char* what) {
        ink.push_back({{}, a, b, true, owner, false, what});
    };
    switch (object.GetTypeCode()) {
    case DrawTypeCode::SchematicComponent: {
        auto& c = static_cast<SchematicComponent&>(object);
        if (c.IsHidden()) return;
        if (c.symbol)
            ink.push_back({c.symbol->GetRect(), {}, {}, false, owner, false, c.GetLinkKey() + " symbol"});
        for (ComponentText* t : {&c.designator, &c.value})
            if (t->visible && !t->text.empty())
                ink.push_back({Letters(t->box), {}, {}, false, owner, true, "label \"" + t->text + "\""});
        return;
    }
    case DrawTypeCode::Text:
        ink.push_back({Letters(object.bounds),
                       {},
                       {},
                       false,
                       owner,
                       true,
                       "text \"" + static_cast<YADrawText&>(object).text + "\""});
        return;
    case DrawTypeCode::Line: {
        auto& l = static_cast<DrawLine&>(object);
        stroke(l.start, l.end, "wire");
        return;
    }
    case DrawTypeCode::PolyLine: {
        auto& p = static_cast<DrawPolyLine&>(object);
        // A polyline of count points gives count - 1 strokes; a count of 0 or 1 gives none.
        for (int i = 0; i + 1 < p.count; ++i) stroke(p.points[i], p.points[i + 1], "outline");
        return;
    }
    default:
        return;
    }
}

// Every label that runs into anything of another object.
std::vector<std::string> Collisions(const std::vector<Ink>& ink) {
    // Only labels are tested, so symbols crossing wires or each other are never reported. Two
    // labels are compared once, from the lower index, so each such pair yields one message.
    std::vector<std::string> found;
    for (std::size_t i = 0; i < ink.size(); ++i) {
        if (!ink[i].label) continue;
        for (std::size_t j = 0; j < ink.size(); ++j) {
            const Ink& other = ink[j];
            if (i == j || ink[i].owner == other.owner || (other.label && j < i)) continue;
            bool hit =
                other.stroke ? Crosses(ink[i].box, other.from, other.to) : Overlap(ink[i].box, other.box);
            if (hit) found.push_back(ink[i].what + " meets " + other.what);
        }
    }
    return found;
}

// Casts every part to YASubSchematic without checking its type, and numbers owners on from the
// cells' children into the wires.
std::vector<Ink> InkOf(std::initializer_list<DrawObject*> parts, const Slist<DrawObject>* wires = nullptr) {
    std::vector<Ink> ink;
    int owner = 0;
    for (DrawObject* part : parts) {
        auto* cell = static_cast<YASubSchematic*>(part);
        for (DrawObject* o = cell->children.head; o; o = o->next) Collect(*o, owner, ink);
    }
    if (wires)
        for (DrawObject* w = wires->head; w; w = w->next) Collect(*w, owner, ink);
    return ink;
}

// --- Design schematics ------------------------------------------------------------------

struct ChipCase {
    const char* name;
    int code;
    bool transmitter;
    bool separateVco;
    bool lext;
    int lockType;
    const char* loopFilter;
};

// Each chip with a lock-detect output and a loop filter it offers.
const ChipCase kChips[] = {
    {"ZR401", 4010, true, true, false, 3, "CPP_3C"},
    {"ZR402", 4020, true, true, false, 1, "CPP_3C"},
    {"ZR403", 4030, true, true, false, 3, "Amplified_P2C"},
    {"ZR404", 4040, true, true, false, 0, "CPP_3C"},
    {"ZR411", 4110, false, true, false, 2, "Amplified_P2C"},
    {"ZR411_1", 4111, false, true, false, 2, "CPP_3C"},
    {"ZR412", 4120, false, false, true, 2, "CPP_3C"},
    {"ZR412-N", 4121, false, false, true, 3, "Amplified_P2C"},
    {"ZR412-V", 4122, false, false, false, 2, "CPP_3C"},
    {"ZR413", 4130, false, true, false, 0, "CPP_3C"},
    {"ZR414", 4140, false, false, false, 3, "Integ_ZR414"},
    {"ZR415", 4150, false, true, false, 2, "Amplified_P2C"},
    {"ZR421", 4210, false, true, false, 3, "CPP_3C"},
};

// For each chip, builds a schematic from its specification, lays it out, attaches values and draws
// it to a PNG. It then checks that the drawing lies on the page and that no label of a shown cell
// collides with anything.
TEST_F(Libraries, DesignSchematicOfEveryChipToPngForReview) {
    const std::filesystem::path dir = ReviewFolder();
    for (const ChipCase& chip : kChips) {
        SCOPED_TRACE(chip.name);
        SchematicSpecification spec;
        spec.chipName = chip.name;
        spec.chipCode = chip.code;
        spec.designFlags = (chip.transmitter ? SchematicSpecification::kTransmitterOnly : 0) |
                           (chip.separateVco ? SchematicSpecification::kSeparateVco : 0);
        spec.lockDetectType = chip.lockType;
        spec.loopFilterTypeName = chip.loopFilter;
        // Only ZR414 (code 4140) has the integrated loop filter flag; it is also the only chip
        // without antenna matching below.
        spec.chipFeatureFlags = chip.code == 4140 ? SchematicSpecification::kIntegratedLoopFilter : 0;
        QorSchematic sheet(nullptr);
        sheet.UpdateFromSpecification(spec);
        ASSERT_EQ(sheet.Layout(), 1);

        // Values as the model objects attach them.
        Attach(*sheet.crystal, "Crystal", "26MHz");
        // Values go on the loop filter only when the layout shows it. Amplified_P2C filters also
        // get R3 and R4, seven parts in all.
        if (!(sheet.flags & QorSchematic::kLoopFilterHidden)) {
            std::map<std::string, std::string> parts = {
                {"R1", "6.8k"}, {"R2", "22k"}, {"C1", "1.5nF"}, {"C2", "15nF"}, {"C3", "330pF"}};
            if (std::string(chip.loopFilter) == "Amplified_P2C") {
                parts["R3"] = "1k";
                parts["R4"] = "2.2k";
            }
            for (const auto& [key, text] : parts) Attach(*sheet.loopFilter, key, text);
        }
        if (chip.separateVco) {
            Attach(*sheet.vco, "VCO", "VX-433 25MHz/V");
            Attach(*sheet.vco, "Ct", "12pF");
        }
        if (chip.lext) Attach(*sheet.chip, "Lext", "8.2nH");
        // Lock-detect parts get values for lock types 1 and 2 only; types 0 and 3 get none.
        if (chip.lockType == 1 || chip.lockType == 2) {
            Attach(*sheet.lockDetect, "R20", "1k");
            Attach(*sheet.lockDetect, "R21", "160k");
            Attach(*sheet.lockDetect, "C20", "250pF");
        }
        // Transmitters get four matching parts and receivers ten. A key starting with L gets an
        // inductance, any other a capacitance: L33 gets "15nH", C35 gets "4.7pF".
        if (chip.code != 4140) {
            std::vector<std::string> matching = {"L31", "L32", "C31", "C32"};
            if (!chip.transmitter)
                for (const char* k : {"L33", "L34", "C33", "C34", "C35", "C36"}) matching.push_back(k);
            for (const std::string& key : matching)
                Attach(*sheet.antenna, key, key[0] == 'L' ? "15nH" : "4.7pF", 9);
        }

        // The page at 200 pixels per inch: 2600 x 1900 units are 2047 x 1496 pixels.
        qw::ImageContext dc(2047, 1496, 200);
        PrepareWorksheet(dc, 200);
        dc.SelectPen({qw::PenSolid, 0, qw::kLightGrey});
        dc.SelectBrush(qw::Brush::Hollow());
        // The page runs from y 0 down to y -1900, because y grows upward in these units.
        dc.Rectangle({0, 0, 2600, -1900});
        dc.SelectPen({});
        sheet.Draw(dc, false);
        ASSERT_TRUE(dc.SavePng((dir / ("design_" + std::string(chip.name) + ".png")).string()));

        // Everything on the page, clear of its edge, and no label in the way.
        EXPECT_GE(sheet.bounds.left, 10);
        // In these bounds top is numerically below bottom, so these checks keep the drawing
        // between x 10 and 2600 and between y -1900 and 0.
        EXPECT_LE(sheet.bounds.right, 2600);
        EXPECT_LE(sheet.bounds.bottom, 0);
        EXPECT_GE(sheet.bounds.top, -1900);
        std::vector<DrawObject*> parts;
        std::vector<Ink> ink;
        int owner = 0;
        for (int bit : {QorSchematic::kChipCell, QorSchematic::kLoopFilterCell, QorSchematic::kLockDetectCell,
                        QorSchematic::kVcoCell, QorSchematic::kCrystalCell, QorSchematic::kAntennaCell}) {
            if (!sheet.IsCellShown(bit)) continue;
            // Maps each cell bit to its member; any bit not matched earlier falls through to the
            // antenna.
            YASubSchematic* cell = bit == QorSchematic::kChipCell         ? sheet.chip.get()
                                   : bit == QorSchematic::kLoopFilterCell ? sheet.loopFilter.get()
                                   : bit == QorSchematic::kLockDetectCell ? sheet.lockDetect.get()
                                   : bit == QorSchematic::kVcoCell        ? sheet.vco.get()
                                   : bit == QorSchematic::kCrystalCell    ? sheet.crystal.get()
                                                                          : sheet.antenna.get();
            for (DrawObject* o = cell->children.head; o; o = o->next) Collect(*o, owner, ink);
        }
        // Wires come after all cells, and each wire has its own owner, so a label crossing any
        // wire is reported.
        for (DrawObject* w = sheet.wires.head; w; w = w->next) Collect(*w, owner, ink);
        for (const std::string& c : Collisions(ink)) ADD_FAILURE() << c;
        // Drops this case's sources while the sheet holding their labels still exists, so the next
        // chip starts with none.
        sources_.clear();
    }
}

// --- Diagrams in frames ------------------------------------------------------------------

TEST_F(Libraries, FrameDiagramsToPngForReview) {
    const std::filesystem::path dir = ReviewFolder();
    struct Diagram {
        const char* cell;
        Rect frame;
        std::map<std::string, std::string> values;
    };
    // Shared by the eight power-cycle diagrams, whose cells name the same timing components.
    const std::map<std::string, std::string> power = {
        {"Tx", "10ms"}, {"Idle / Rx", "250ms"}, {"RxA", "5ms"}, {"Sleep Time", "2s"}, {"Deep Sleep", "1h"}};
    const Diagram diagrams[] = {
        {"Link01",
         {0, 0, 2000, -700},
         {{"Tx Data", "38.4kbps"},
          {"TxFilter", "1.5dB"},
          {"RxFilter", "2dB"},
          {"TxAntGain", "0dBi"},
          {"RxAntGain", "2dBi"},
          {"Receiver Mode", "Mode 3"},
          {"Receiver Sensitivity", "-108dBm"},
          {"TxAntHeight", "1.5m"},
          {"RxAntHeight", "10m"},
          {"Distance", "850m"},
          {"Ext PA", "unused"},
          {"Ext LNA", "unused"}}},
        {"Link02", {0, 0, 2000, -700}, {}},
        {"PacketFormat",
         {0, 0, 1400, -400},
         {{"Preamble", "32 bits"}, {"Sync Word", "16 bits"}, {"Payload", "256 bits"}, {"CRC", "16 bits"}}},
        {"PC_TxRx", {100, 0, 1800, -700}, power},
        {"PC_TxRx_D", {100, 0, 1800, -700}, power},
        {"PC_RxTxRx", {100, 0, 1800, -700}, power},
        {"PC_RxTxRx_D", {100, 0, 1800, -700}, power},
        {"PC_Tx", {100, 0, 1800, -700}, power},
        {"PC_Tx_D", {100, 0, 1800, -700}, power},
        {"PC_Rx", {100, 0, 1800, -700}, power},
        {"PC_Rx_D", {100, 0, 1800, -700}, power},
        {"SA_CondPower", {0, -1100, 1150, -1700}, {}},
        {"SA_FieldStrength", {0, -1100, 1150, -1700}, {}},
    };
    // Each diagram's cell is copied from the circuit library into a plot frame of the given
    // rectangle. Values are attached only to keys the cell has: ShowComponent with mode 2 checks
    // that the key exists, then Attach shows it with mode 1. An empty value map draws the bare
    // cell.
    for (const Diagram& d : diagrams) {
        SCOPED_TRACE(d.cell);
        const YASubSchematic* source = circuits_->Find(d.cell);
        ASSERT_NE(source, nullptr);
        YADrawOptions options;
        PlotSchematic frame(options, "");
        frame.SetRect(d.frame);
        frame.Cell().CopyFrom(*source);
        for (const auto& [key, text] : d.values)
            if (frame.Cell().ShowComponent(key, 2)) Attach(frame.Cell(), key, text);
        // Computed after the values are attached, so the fit check below uses bounds that include
        // them.
        frame.RecalcBounds();

        qw::ImageContext dc(2047, 1496, 200);
        PrepareWorksheet(dc, 200);
        dc.SelectPen({qw::PenDot, 0, qw::kLightGrey});
        dc.SelectBrush(qw::Brush::Hollow());
        // The frames are written with top 0 and bottom negative; normalizing orders the corners
        // before drawing the dotted outline.
        dc.Rectangle(qw::NormalizeRect(d.frame));
        dc.SelectPen({});
        frame.Draw(dc, false);
        ASSERT_TRUE(dc.SavePng((dir / ("frame_" + std::string(d.cell) + ".png")).string()));

        // The cell fits its frame, and no label is in the way.
        const Rect& cell = frame.Cell().bounds;
        // The fit check compares against the normalized frame, whose top is numerically below its
        // bottom, as the cell's bounds are.
        Rect f = qw::NormalizeRect(d.frame);
        EXPECT_GE(cell.left, f.left);
        EXPECT_LE(cell.right, f.right);
        EXPECT_GE(cell.top, f.top);
        EXPECT_LE(cell.bottom, f.bottom);
        // Only the cell's children are checked here; no wire list is passed.
        for (const std::string& c : Collisions(InkOf({&frame.Cell()}))) ADD_FAILURE() << c;
        sources_.clear();
    }
}

} // namespace
