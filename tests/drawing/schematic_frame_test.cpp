#include "drawing/schematic_frame.h"

#include "drawing/schematic_component.h"
#include "drawing/schematic_library.h"
#include "drawing/view_services.h"
#include "drawing/worksheet.h"
#include "drawing_test_support.h"
#include "framework/results.h"
#include "framework/workbook_doc.h"
#include "platform/recording_dc.h"

#include <gtest/gtest.h>

namespace {

using qw::Point;
using qw::Rect;

// A model object with a string result naming the cell to show.
struct Packet : YAResultsSource {
    explicit Packet(CYAWorkbookDoc& doc)
        : YAResultsSource("PACKET_FORMAT", &doc), schematic(this, "Schematic", 1, 0xFFFFFFFFu) {
        AddChildNotOwned(&schematic);
        doc.AddChildNotOwned(this);
        schematic.text = "Cell200";
    }
    YAStringResult schematic;
};

// Two cells: 200 x 100 and 400 x 100, each with a component "Preamble".
std::unique_ptr<YASubSchematic> Box(const std::string& name, int width) {
    auto cell = std::make_unique<YASubSchematic>();
    cell->name = name;
    cell->Append(std::make_unique<YASchTerminal>(Point{15, -15}, 1));
    cell->Append(std::make_unique<YASchTerminal>(Point{width - 15, -85}, 2));
    auto c = std::make_unique<SchematicComponent>(0);
    c->designator.SetText("Preamble");
    cell->Append(std::move(c));
    return cell;
}

class SchematicFrame : public ::testing::Test {
protected:
    SchematicFrame() {
        library.Add(Box("Cell200", 200));
        library.Add(Box("Cell400", 400));
        YASchematicLib::SetApplicationLibraries(&library, nullptr);
        sheet.workbook = &doc;
        options.worksheet = &sheet;
        doc.setUpDue = 0; // loaded
    }
    ~SchematicFrame() override { YASchematicLib::SetApplicationLibraries(nullptr, nullptr); }

    // The frame (0, 0, 1000, -500) is centred on (500, -250).
    std::unique_ptr<PlotSchematic> NewFrame(const char* name = "PACKET_FORMAT.Schematic") {
        auto frame = std::make_unique<PlotSchematic>(options, name);
        frame->SetRect({0, 0, 1000, -500});
        return frame;
    }

    YASchematicLib library;
    CYAWorkbookDoc doc;
    CYADoc sheet;
    YADrawOptions options;
};

TEST_F(SchematicFrame, ShowsTheNamedCellCentredAndFollowsTheResult) {
    Packet packet(doc);
    auto frame = NewFrame();
    EXPECT_EQ(frame->BoundResult(), &packet.schematic);
    EXPECT_EQ(frame->updateCount, 0);
    EXPECT_EQ(frame->cellName, "Cell200");
    // Cell200 spans (0, -100, 200, 0); centred in the frame it lies at (400, -300, 600, -200).
    EXPECT_EQ(frame->Cell().bounds, (Rect{400, -300, 600, -200}));
    EXPECT_EQ(frame->bounds, (Rect{0, -501, 1001, 0}));
    EXPECT_NE(frame->Cell().ShowComponent("Preamble", 2), nullptr);

    // A new text reaches the frame through the recalculation.
    packet.schematic.text = "Cell400";
    packet.NotifyChanged(1);
    EXPECT_EQ(frame->cellName, "Cell400");
    EXPECT_EQ(frame->updateCount, 1);
    EXPECT_EQ(frame->Cell().bounds, (Rect{300, -300, 700, -200}));
    // The same text again loads nothing.
    packet.NotifyChanged(1);
    EXPECT_EQ(frame->updateCount, 1);

    // A name the library lacks keeps the cell on show; the name is taken, so
    // the same text does not try again.
    packet.schematic.text = "Missing";
    packet.NotifyChanged(1);
    EXPECT_EQ(frame->cellName, "Missing");
    EXPECT_EQ(frame->updateCount, 2);
    EXPECT_EQ(frame->Cell().name, "Cell400");
    packet.NotifyChanged(1);
    EXPECT_EQ(frame->updateCount, 2);

    // Model objects may ask directly.
    packet.schematic.text = "Cell200";
    frame->UpdateFromResult();
    EXPECT_EQ(frame->Cell().name, "Cell200");
    EXPECT_EQ(frame->updateCount, 3);
}

TEST_F(SchematicFrame, BindsOnlyStringResultsAndWaitsForLoading) {
    Packet packet(doc);
    // Not a path to a result, or not to a string: nothing bound, nothing drawn.
    for (const char* name : {"PACKET_FORMAT.Nothing", "NOWHERE.Schematic", ""}) {
        auto frame = NewFrame(name);
        EXPECT_EQ(frame->BoundResult(), nullptr) << name;
        EXPECT_EQ(frame->updateCount, -1);
        qw::RecordingContext dc;
        frame->Draw(dc, false);
        EXPECT_TRUE(dc.Calls().empty());
    }
    YARealResult curve(&packet, "Curve", 2, 0);
    packet.AddChildNotOwned(&curve);
    auto notText = NewFrame("PACKET_FORMAT.Curve");
    EXPECT_EQ(notText->BoundResult(), nullptr);
    EXPECT_FALSE(notText->BindResult(&curve));
    packet.RemoveChild(&curve);

    // While the workbook loads, binding waits for the worksheet's link pass.
    doc.setUpDue = 1;
    auto waiting = NewFrame();
    EXPECT_EQ(waiting->pendingWorkbook, &doc);
    EXPECT_EQ(waiting->BoundResult(), nullptr);
    doc.setUpDue = 0;
    waiting->SetLink(&sheet);
    EXPECT_EQ(waiting->pendingWorkbook, nullptr);
    EXPECT_EQ(waiting->BoundResult(), &packet.schematic);
    EXPECT_EQ(waiting->updateCount, 0);
    EXPECT_EQ(waiting->Cell().bounds, (Rect{400, -300, 600, -200}));
}

TEST_F(SchematicFrame, AResultThatGoesFirstIsForgotten) {
    auto packet = std::make_unique<Packet>(doc);
    auto frame = NewFrame();
    ASSERT_NE(frame->BoundResult(), nullptr);
    packet.reset();
    EXPECT_EQ(frame->BoundResult(), nullptr);
    frame->UpdateFromResult(); // nothing to read
    EXPECT_EQ(frame->updateCount, 0);
}

TEST_F(SchematicFrame, BoundsCentringCopiesAndHandles) {
    Packet packet(doc);
    auto frame = NewFrame();
    // A frame narrower than 2 after the +1/-1 is widened to 3.
    frame->SetRect({100, -100, 100, -100});
    EXPECT_EQ(frame->bounds, (Rect{99, -102, 102, -99}));
    frame->SetRect({0, 0, 1000, -500});

    // Moving a side by its handle centres the cell in the new frame.
    frame->SaveOrigin(5, {});
    frame->MoveHandle(5, {2000, -250}); // the right side
    EXPECT_EQ(frame->Cell().bounds, (Rect{900, -300, 1100, -200}));
    frame->MoveHandle(20, {0, 0}); // not the frame's
    EXPECT_EQ(frame->frame.right, 2000);

    // A copy shows the same cell but follows nothing.
    auto clone = frame->Clone(true);
    auto& copy = static_cast<PlotSchematic&>(*clone);
    EXPECT_EQ(copy.Cell().name, "Cell200");
    EXPECT_NE(&copy.Cell(), &frame->Cell());
    EXPECT_EQ(copy.BoundResult(), nullptr);
    EXPECT_EQ(copy.inputs, nullptr);
    packet.schematic.text = "Cell400";
    packet.NotifyChanged(1);
    EXPECT_EQ(copy.Cell().name, "Cell200");
    EXPECT_EQ(frame->Cell().name, "Cell400");

    // Taking the copy's frame back re-centres; the worksheet is not marked.
    copy.Offset({0, -1000});
    sheet.SetModifiedFlag(false);
    EXPECT_TRUE(frame->AssignFrom(copy, &sheet));
    EXPECT_FALSE(sheet.IsModified());
    EXPECT_EQ(frame->Cell().bounds, (Rect{800, -1300, 1200, -1200}));
    EXPECT_FALSE(frame->AssignFrom(copy, &sheet));
    // View commands do not reach the cell.
    frame->OnViewCommand(ViewCommand::ShowTerminals, 0, nullptr);
    for (DrawObject* c = frame->Cell().children.head; c; c = c->next)
        if (c->GetTypeCode() == DrawTypeCode::SchTerminal) {
            EXPECT_TRUE(static_cast<YASchTerminal*>(c)->visible);
        }
}

TEST_F(SchematicFrame, ArchiveRecord) {
    auto frame = NewFrame("PACKET_FORMAT.Schematic");
    frame->penWidth = 2;
    frame->lineColour = 0x00FF00;
    std::vector<std::uint8_t> bytes = drawtest::Stored(*frame);
    std::vector<std::uint8_t> expected;
    drawtest::Put16(expected, 11);
    drawtest::Put16(expected, 11);
    for (int v : {0, -500, 1000, 0, 2, 0, 0x00FF00}) drawtest::Put32(expected, v); // the frame, normalised
    drawtest::Put16(expected, 1);
    drawtest::Put32(expected, 0);
    for (std::string s : {"PACKET_FORMAT.Schematic", ""}) {
        expected.push_back(static_cast<std::uint8_t>(s.size()));
        expected.insert(expected.end(), s.begin(), s.end());
    }
    for (int v : {2, 0, 0x00FF00}) drawtest::Put32(expected, v);
    EXPECT_EQ(bytes, expected);

    // Read back into a frame of its worksheet, the result binds when the
    // worksheet links its objects.
    Packet packet(doc);
    PlotSchematic loaded(YADrawOptions{}, "");
    qw::Archive ar(bytes);
    ASSERT_EQ(ar.ReadUInt16(), 11);
    loaded.Serialize(ar);
    EXPECT_TRUE(ar.AtEnd());
    EXPECT_EQ(loaded.resultName, "PACKET_FORMAT.Schematic");
    EXPECT_EQ(loaded.frame, (Rect{0, -500, 1000, 0}));
    EXPECT_EQ(loaded.penWidth, 2);
    EXPECT_EQ(loaded.BoundResult(), nullptr);
    loaded.SetLink(&sheet);
    EXPECT_EQ(loaded.BoundResult(), &packet.schematic);
    EXPECT_EQ(loaded.Cell().bounds, (Rect{400, -300, 600, -200}));
    bytes.resize(bytes.size() - 1);
    qw::Archive shortAr(bytes);
    shortAr.ReadUInt16();
    EXPECT_THROW(loaded.Serialize(shortAr), qw::ArchiveError);
}

class Views : public ViewServices {
public:
    Views() { ViewServices::SetInstance(this); }
    ~Views() override { ViewServices::SetInstance(nullptr); }
    void InvalidateLogical(CYAView*, const Rect& r) override { rects.push_back(r); }
    void InvalidateAll(CYAView*) override {}
    std::unique_ptr<qw::DeviceContext> CreateMeasuringContext(CYAView*) override { return nullptr; }
    void TrackPopupMenu(CYAView*, Point, int menu) override { menus.push_back(menu); }
    std::vector<Rect> rects;
    std::vector<int> menus;
};

TEST_F(SchematicFrame, RepaintsItsAreaAndOffersTheCopyMenu) {
    Views views;
    static int token;
    auto* view = reinterpret_cast<CYAView*>(&token);
    Packet packet(doc);
    auto frame = NewFrame();
    sheet.view = view;
    frame->SetView(view);
    qw::RecordingContext dc;
    frame->Draw(dc, true);
    EXPECT_TRUE(dc.Calls().empty());
    ASSERT_EQ(views.rects.size(), 1u);
    EXPECT_EQ(views.rects[0], (Rect{0, -500, 1000, 0}));
    packet.schematic.text = "Cell400";
    frame->UpdateFromResult();
    EXPECT_EQ(views.rects.size(), 2u);
    EXPECT_TRUE(frame->OnContextMenu({5, 5}, view));
    EXPECT_EQ(views.menus, (std::vector<int>{155}));
    sheet.view = nullptr;
}

} // namespace
