/*
 * Tests the rich-text page in a workbook tab. It loads an RTF file whose angle-bracket link tags
 * the view marks on load, then checks that a click on a link reaches the document's message
 * handler only after the event loop runs. It also checks that a click queued before a reload keeps
 * its target text and that a failed load empties the page. Further tests stream a report built
 * line by line into the report page and let a viewer dialog create a view for a standalone page.
 */
#include "wb_fixture.h"

#include "framework/rich_text_report.h"
#include "framework/ui/rich_edit_view.h"
#include "platform/files.h"

#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace {

// A workbook with a task page whose links are marked when it loads.
struct TaskBook : wbtest::Workbook {
    // Only "Summary" goes to the base fixture; the Tasks tab is added on top of it when the
    // worksheets are built.
    TaskBook() : wbtest::Workbook({"Summary"}) {}
    void BuildWorksheets() override {
        wbtest::Workbook::BuildWorksheets();
        tasks = AddRichEditTab("Tasks", true, 0);
        // The flag is set here, before any LoadFile, so the first load already turns the link tags
        // into entries of the view's links list.
        tasks->flags |= YARichEditDoc::kMarkLinks;
    }
    YARichEditDoc* tasks = nullptr;
};

// Yields null when the page has no view or its view is another kind, which each caller asserts
// against.
YARichEditView* ViewOf(YARichEditDoc* page) {
    return dynamic_cast<YARichEditView*>(page->view);
}

// Places a cursor two characters past the link's start, so the click lands inside the link text
// rather than on its first character.
QPoint PointInLink(YARichEditView* view, const qw::HyperlinkRecord& link) {
    QTextCursor c(view->document());
    c.setPosition(static_cast<int>(link.start) + 2);
    return view->cursorRect(c).center();
}

TEST(RichTextPage, LinksAreMarkedOnLoadAndAClickReachesTheDocument) {
    QTemporaryDir dir;
    // The first tag quotes a target and the second has none, which the test expects to come out as
    // an empty target; neither tag appears in the plain text.
    const std::string page = R"({\rtf1{\fonttbl{\f0 DejaVu Sans;}}\f0\fs20 Step 1\par )"
                             R"(Go on with <a "task3">Next task</a> or <a href>stay</a>.\par})";
    // The file lives in the temporary directory, which is removed when dir goes out of scope.
    qw::WriteFileAtomically(dir.filePath("tasks.rtf").toStdString(), page);

    TaskBook doc;
    YAWorkbookFrame frame(&doc);
    frame.resize(900, 600);
    frame.show();
    frame.InitialUpdateFrame();
    // doc.tasks is only set once BuildWorksheets has run during the frame's initial update.
    ASSERT_NE(doc.tasks, nullptr);
    ASSERT_TRUE(doc.tasks->LoadFile(dir.filePath("tasks.rtf").toStdString()));
    YARichEditView* view = ViewOf(doc.tasks);
    ASSERT_NE(view, nullptr);
    frame.workbookView->tabStrip->SelectTabByName("Tasks");
    // Lets the tab switch and its layout finish, so cursor rectangles used for clicking are real
    // screen positions.
    QApplication::processEvents();

    // Each \par ends a line, and the link tags are gone, leaving only their visible text.
    EXPECT_EQ(view->toPlainText().toStdString(), "Step 1\nGo on with Next task or stay.\n");
    ASSERT_EQ(view->links.size(), 2u);
    EXPECT_EQ(view->links[0].target, "task3");
    EXPECT_EQ(view->links[1].target, "");
    EXPECT_TRUE(view->isReadOnly());

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, PointInLink(view, view->links[0]));
    EXPECT_TRUE(doc.links.empty()); // posted, not run inside the click
    QApplication::processEvents();
    // The entry is the message id and the link target, as the fixture's OnDocMessage joins them.
    EXPECT_EQ(doc.links, (std::vector<std::string>{"32769:task3"}));

    // A click queued before the page is loaded again still carries its text.
    view->ActivateLink(0);
    ASSERT_TRUE(doc.tasks->LoadFile(dir.filePath("tasks.rtf").toStdString()));
    // Delivers the click queued before the reload, after the links list has been rebuilt.
    QApplication::processEvents();
    EXPECT_EQ(doc.links.back(), "32769:task3");

    // A page that cannot be read is empty afterwards.
    EXPECT_FALSE(doc.tasks->LoadFile(dir.filePath("missing.rtf").toStdString()));
    // The failed load returns false and leaves neither text nor links from the earlier page.
    EXPECT_TRUE(view->toPlainText().toStdString().empty());
    EXPECT_TRUE(view->links.empty());
}

TEST(RichTextPage, ManyLinksContextMenuAndReports) {
    wbtest::Window w({"Summary"});
    ASSERT_NE(w.doc.reportDoc, nullptr);
    YARichEditView* report = ViewOf(w.doc.reportDoc);
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->HasContextMenu());
    // Any nonzero value turns the context menu off.
    w.doc.reportDoc->noContextMenu = 1;
    EXPECT_FALSE(report->HasContextMenu());

    // A report built line by line and streamed into the page.
    RichTextReport builder;
    builder.Begin();
    builder.SetBold(1);
    builder.AddLine("PLL report");
    builder.SetBold(0);
    for (int i = 0; i < 12; ++i)
        builder.AddLine("<a \"t" + std::to_string(i) + "\">link " + std::to_string(i) + "</a>");
    builder.Append("}\n");
    ASSERT_TRUE(builder.StreamIn(*w.doc.reportDoc));
    // Streaming alone is followed here by an explicit marking pass that fills the links list.
    report->MarkHyperlinks(true);
    // Twelve links are indexed 0 to 11, so the last one carries the target "t11".
    ASSERT_EQ(report->links.size(), 12u); // more than ten links all work
    EXPECT_EQ(report->links[11].target, "t11");
    QTextCursor title = report->document()->find("PLL report");
    ASSERT_FALSE(title.isNull());
    // Bold was switched on only around the title line, so the link lines below it stay normal
    // weight.
    EXPECT_EQ(title.charFormat().fontWeight(), QFont::Bold);
    QTextCursor body = report->document()->find("link 3");
    EXPECT_EQ(body.charFormat().fontWeight(), QFont::Normal);

    // Without marking, clicks go nowhere.
    report->MarkHyperlinks(false);
    EXPECT_EQ(report->controlId, 0);
}

TEST(RichTextPage, ViewerShowsAPageInADialog) {
    YARichEditDoc page;
    page.SetRtf(R"({\rtf1 Welcome})");
    QWidget dialog;
    YARichEdViewer viewer(&dialog);
    viewer.resize(300, 200);
    // With no document set, CreateView returns without creating a view.
    viewer.CreateView(); // no document: nothing
    EXPECT_EQ(viewer.view, nullptr);
    viewer.document = &page;
    viewer.CreateView();
    ASSERT_NE(viewer.view, nullptr);
    EXPECT_EQ(viewer.view->toPlainText().toStdString(), "Welcome");
    // Creating the view also stores it in the page, linking the two both ways.
    EXPECT_EQ(page.view, viewer.view);
    EXPECT_EQ(viewer.frame->size(), QSize(300, 200));
}

} // namespace
