#include "drawing/draw_primitives.h"
#include "drawing/draw_rectangle.h"
#include "drawing/drawing_test_support.h"
#include "drawing/plot_document.h"
#include "drawing/plot_frames.h"
#include "drawing/schematic_frame.h"
#include "drawing/worksheet.h"
#include "framework/workbook_doc.h"
#include "platform/recording_dc.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using qw::Point;

// A dot with a name, so that orders can be read back.
std::unique_ptr<DrawDot> Dot(int x, int radius = 10) {
    return std::make_unique<DrawDot>(Point{x, 0}, radius);
}

std::vector<int> CentresFromHead(const CYADoc& sheet) {
    std::vector<int> xs;
    for (DrawObject* o = sheet.objects.head; o; o = o->next) xs.push_back(static_cast<DrawDot*>(o)->centre.x);
    return xs;
}

// Remembers the view it was told about.
class ViewWatcher : public DrawDot {
public:
    void SetView(CYAView* v) override { seen = v; }
    CYAView* seen = reinterpret_cast<CYAView*>(1);
};

TEST(Worksheet, NewWorksheetIsAnEmptyLandscapePage) {
    CYADoc sheet;
    EXPECT_EQ(sheet.pageWidth, 2600);
    EXPECT_EQ(sheet.pageHeight, 1900);
    EXPECT_EQ(sheet.objects.Count(), 0);
    EXPECT_EQ(sheet.view, nullptr);
    EXPECT_FALSE(sheet.IsModified());
}

TEST(Worksheet, HitTestCyclesThroughEverythingUnderThePoint) {
    CYADoc sheet;
    sheet.Add(Dot(0)); // A
    sheet.Add(Dot(2)); // B
    sheet.Add(Dot(4)); // C, now the head
    EXPECT_TRUE(sheet.IsModified());
    DrawObject* c = sheet.HitTestObjects({2, 0}, 0, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(static_cast<DrawDot*>(c)->centre.x, 4);
    DrawObject* b = sheet.HitTestObjects({2, 0}, 0, c);
    DrawObject* a = sheet.HitTestObjects({2, 0}, 0, b);
    EXPECT_EQ(static_cast<DrawDot*>(b)->centre.x, 2);
    EXPECT_EQ(static_cast<DrawDot*>(a)->centre.x, 0);
    EXPECT_EQ(sheet.HitTestObjects({2, 0}, 0, a), c);
    // Only C under the point: after C comes C again.
    EXPECT_EQ(sheet.HitTestObjects({13, 0}, 0, c), c);
    // Nothing under the point: none, after trying each object once.
    EXPECT_EQ(sheet.HitTestObjects({500, 0}, 0, b), nullptr);
    // An object of another worksheet as the start counts as none.
    DrawDot stranger({2, 0}, 10);
    EXPECT_EQ(sheet.HitTestObjects({2, 0}, 0, &stranger), c);
}

TEST(Worksheet, CollectInRectPutsEntriesAtTheHead) {
    CYADoc sheet;
    sheet.Add(Dot(0, 5)); // tail
    sheet.Add(Dot(100, 5));
    sheet.Add(Dot(200, 5)); // head
    Slist<DrawSelectContext> entries;
    EXPECT_FALSE(sheet.CollectInRect({1000, -10, 2000, 10}, entries));
    EXPECT_EQ(entries.Count(), 0);
    EXPECT_TRUE(sheet.CollectInRect({-10, -10, 150, 10}, entries));
    ASSERT_EQ(entries.Count(), 2);
    // The object nearer the tail comes first.
    EXPECT_EQ(static_cast<DrawDot*>(entries.head->object)->centre.x, 0);
    EXPECT_EQ(static_cast<DrawDot*>(entries.head->next->object)->centre.x, 100);
    EXPECT_EQ(entries.head->copy, nullptr);
}

TEST(Worksheet, RemoveOnlyWhatIsItsOwn) {
    CYADoc sheet, other;
    sheet.Add(Dot(1));
    other.Add(Dot(2));
    sheet.SetModifiedFlag(false);
    other.SetModifiedFlag(false);
    DrawObject* foreign = other.objects.head;
    EXPECT_FALSE(sheet.RemoveAndDelete(foreign));
    EXPECT_FALSE(sheet.Remove(foreign));
    EXPECT_FALSE(sheet.IsModified());
    EXPECT_EQ(other.objects.head, foreign); // still there, not deleted

    std::unique_ptr<DrawObject> taken(sheet.objects.head);
    EXPECT_TRUE(sheet.Remove(taken.get()));
    EXPECT_TRUE(sheet.IsModified());
    EXPECT_EQ(sheet.objects.Count(), 0);
    EXPECT_TRUE(other.RemoveAndDelete(foreign));
    other.Add(Dot(3));
    other.RemoveAll();
    EXPECT_EQ(other.objects.Count(), 0);
}

TEST(Worksheet, DrawAllPaintsFromTheHeadAndCanSkipSelectedObjects) {
    CYADoc sheet;
    sheet.Add(Dot(0));
    sheet.Add(Dot(100));
    sheet.objects.head->state = 1;
    qw::RecordingContext dc;
    sheet.DrawAll(dc, false);
    ASSERT_EQ(dc.Calls().size(), 2u);
    EXPECT_EQ(dc.Calls()[0].ToString(), "Ellipse (90,-10)-(110,10)");
    dc.Clear();
    sheet.DrawAll(dc, true);
    ASSERT_EQ(dc.Calls().size(), 1u);
    EXPECT_EQ(dc.Calls()[0].ToString(), "Ellipse (-10,-10)-(10,10)");
}

TEST(Worksheet, StoringAndLoadingReversesTheOrder) {
    CYADoc sheet;
    sheet.Add(Dot(3)); // C
    sheet.Add(Dot(2)); // B
    sheet.Add(Dot(1)); // A, head
    qw::Archive out;
    sheet.Serialize(out);
    EXPECT_FALSE(sheet.IsModified());
    std::vector<std::uint8_t> expect;
    drawtest::Put16(expect, 1);
    drawtest::Put32(expect, 3);
    for (int x : {1, 2, 3}) {
        drawtest::Put16(expect, 10);
        for (std::int64_t v : {x, 0, 10, 0}) drawtest::Put32(expect, v);
    }
    EXPECT_EQ(out.Bytes(), expect);

    CYADoc once;
    qw::Archive in(out.Bytes());
    once.Serialize(in);
    EXPECT_EQ(CentresFromHead(once), (std::vector<int>{3, 2, 1}));
    EXPECT_FALSE(once.IsModified());
    qw::Archive again;
    once.Serialize(again);
    CYADoc twice;
    qw::Archive in2(again.Bytes());
    twice.Serialize(in2);
    EXPECT_EQ(CentresFromHead(twice), (std::vector<int>{1, 2, 3}));
}

TEST(Worksheet, DamagedRecordsStopTheLoadCleanly) {
    CYADoc sheet;
    sheet.Add(Dot(2));
    sheet.Add(Dot(1));
    qw::Archive out;
    sheet.Serialize(out);

    // Cut inside the second object: the first stays, the error says where.
    auto cut = out.Bytes();
    cut.resize(cut.size() - 3);
    CYADoc partial;
    partial.SetModifiedFlag(true);
    qw::Archive in(cut);
    EXPECT_THROW(partial.Serialize(in), qw::ArchiveError);
    EXPECT_EQ(CentresFromHead(partial), (std::vector<int>{1}));
    EXPECT_TRUE(partial.IsModified()); // unchanged by the failed load

    // A type code that names nothing: a load error, not a crash.
    auto badType = out.Bytes();
    badType[6] = 57;
    CYADoc other;
    qw::Archive in2(badType);
    EXPECT_THROW(other.Serialize(in2), qw::ArchiveError);
    EXPECT_EQ(other.objects.Count(), 0);

    // A count larger than the bytes can hold.
    std::vector<std::uint8_t> huge;
    drawtest::Put16(huge, 1);
    drawtest::Put32(huge, 1000000);
    CYADoc third;
    qw::Archive in3(huge);
    EXPECT_THROW(third.Serialize(in3), qw::ArchiveError);
}

// The worksheet's record, the records of the frames on it and the plot's own
// record each start with a version word: every version the reader knows
// loads, a newer one is refused as malformed.
TEST(Worksheet, RecordReadersRefuseANewerVersion) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::size_t versionAt; // offset of the version word
        std::function<void(qw::Archive&)> load;
    };
    auto stored = [](auto&& store) {
        qw::Archive out;
        store(out);
        return out.TakeBytes();
    };
    // The frames' records: type code, the rectangle's type code, frame, pen.
    constexpr std::size_t kAfterRectangle = 2 + 2 + 16 + 12;
    YADrawOptions options;
    PlotSchematic schematic(options, "PACKET_FORMAT.Schematic");
    PlotFormattedText text;
    PlotDocContext plot;
    PlotDocument document("Title");
    CYADoc sheet;
    sheet.Add(Dot(5));
    const Case cases[] = {
        {"worksheet", stored([&](qw::Archive& a) { sheet.Serialize(a); }), 0,
         [](qw::Archive& a) { CYADoc().Serialize(a); }},
        {"plot frame", drawtest::Stored(plot), kAfterRectangle, [](qw::Archive& a) { LoadDrawObject(a); }},
        {"text frame", drawtest::Stored(text), kAfterRectangle, [](qw::Archive& a) { LoadDrawObject(a); }},
        {"schematic frame", drawtest::Stored(schematic), kAfterRectangle,
         [&](qw::Archive& a) {
             a.ReadUInt16();
             PlotSchematic(options, "").Serialize(a);
         }},
        {"plot", stored([&](qw::Archive& a) { document.Serialize(a); }), 0,
         [](qw::Archive& a) { PlotDocument().Serialize(a); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.bytes.size(), c.versionAt + 1);
        const int version = c.bytes[c.versionAt] | c.bytes[c.versionAt + 1] << 8;
        for (int v = 1; v <= version; ++v) {
            std::vector<std::uint8_t> older = c.bytes;
            older[c.versionAt] = static_cast<std::uint8_t>(v);
            qw::Archive in(older);
            EXPECT_NO_THROW(c.load(in)) << "version " << v;
        }
        std::vector<std::uint8_t> newer = c.bytes;
        newer[c.versionAt] = static_cast<std::uint8_t>(version + 1);
        qw::Archive in(newer);
        try {
            c.load(in);
            ADD_FAILURE() << "a newer record was read";
        } catch (const qw::ArchiveError& e) {
            EXPECT_EQ(e.kind, qw::ArchiveError::Malformed);
        }
    }
}

TEST(Worksheet, ObjectsForgetAViewThatGoesAway) {
    CYADoc sheet;
    auto* fakeView = reinterpret_cast<CYAView*>(0x1000); // never dereferenced
    auto watcher = std::make_unique<ViewWatcher>();
    ViewWatcher* w = watcher.get();
    sheet.Add(std::move(watcher));
    EXPECT_EQ(w->seen, reinterpret_cast<CYAView*>(1)); // no view yet: not told
    sheet.SetView(fakeView);
    EXPECT_EQ(w->seen, fakeView);
    auto late = std::make_unique<ViewWatcher>();
    ViewWatcher* l = late.get();
    sheet.Add(std::move(late));
    EXPECT_EQ(l->seen, fakeView);
    sheet.ViewGone(reinterpret_cast<CYAView*>(0x2000)); // another view: nothing
    EXPECT_EQ(sheet.view, fakeView);
    sheet.ViewGone(fakeView);
    EXPECT_EQ(sheet.view, nullptr);
    EXPECT_EQ(w->seen, nullptr);
    EXPECT_EQ(l->seen, nullptr);
}

// Remembers the worksheet it was linked to and the view commands it received.
class LinkWatcher : public DrawDot {
public:
    void SetLink(CYADoc* worksheet) override { linked = worksheet; }
    int OnViewCommand(int command, int value, const YADrawOptions* options) override {
        commands.push_back({command, value});
        EXPECT_EQ(options, nullptr);
        return 0;
    }
    CYADoc* linked = nullptr;
    std::vector<std::pair<int, int>> commands;
};

// A workbook whose pages are drawing worksheets, as the design document's are.
struct DrawingWorkbook : CYAWorkbookDoc {
    YAWorkbookSheet* CreateSheet() override { return new CYADoc; }
};

TEST(Worksheet, AsAWorkbookPageItLinksAndNotifiesEveryObject) {
    DrawingWorkbook book;
    auto* sheet = dynamic_cast<CYADoc*>(book.AddSheet("Loop"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetTitle(), "Loop");
    EXPECT_EQ(sheet->workbook, &book);
    EXPECT_EQ(book.sheets.head, sheet);
    auto a = std::make_unique<LinkWatcher>();
    auto b = std::make_unique<LinkWatcher>();
    LinkWatcher* pa = a.get();
    LinkWatcher* pb = b.get();
    sheet->Add(std::move(a));
    sheet->Add(std::move(b));

    // The workbook's set-up links every page; a tree notification reaches
    // every object of every page as a numbered view command.
    book.RebuildAfterLoad();
    EXPECT_EQ(pa->linked, sheet);
    EXPECT_EQ(pb->linked, sheet);
    book.OnTreeNotify(ViewCommand::ShowTerminals, 0);
    EXPECT_EQ(pa->commands, (std::vector<std::pair<int, int>>{{ViewCommand::ShowTerminals, 0}}));
    EXPECT_EQ(pb->commands, pa->commands);
}

TEST(Worksheet, TitleAndModifiedFlagAreTheDocumentsOwn) {
    CYADoc sheet;
    qw::Document& doc = sheet;
    sheet.SetTitle("Spectrum");
    EXPECT_EQ(doc.GetTitle(), "Spectrum");
    sheet.Add(Dot(5));
    EXPECT_TRUE(doc.IsModified()); // Add marks the one flag the document has
    doc.SetModifiedFlag(false);
    EXPECT_FALSE(sheet.IsModified());
}

} // namespace
