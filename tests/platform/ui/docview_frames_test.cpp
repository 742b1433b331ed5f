#include "platform/ui/frame_window.h"
#include "platform/ui_services.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct EditView : QLineEdit, qw::View {};

// A view that shows one of its pages, as a tabbed workbook does.
struct PagesView : QWidget, qw::View {
    qw::View* ViewToActivate() override { return shown ? static_cast<qw::View*>(shown) : this; }
    EditView* shown = nullptr;
};

TEST(Frames, AClickMakesTheActiveViewAndTheCaptionFollowsItsDocument) {
    QApplication::setApplicationName("Quenwick");
    qw::FrameWindow frame;
    qw::Document d1, d2, d3;
    d1.SetTitle("First");
    d2.SetTitle("Second");
    d3.SetTitle("Page");
    auto* splitter = new qw::PaneSplitter(Qt::Horizontal);
    auto* v1 = new EditView;
    auto* v2 = new EditView;
    auto* pages = new PagesView;
    auto* page = new EditView;
    page->setParent(pages);
    v1->SetDocument(&d1);
    v2->SetDocument(&d2);
    page->SetDocument(&d3);
    splitter->addWidget(v1);
    splitter->addWidget(v2);
    splitter->addWidget(pages);
    frame.setCentralWidget(splitter);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));

    QTest::mouseClick(v2, Qt::LeftButton);
    EXPECT_EQ(frame.GetActiveView(), v2);
    EXPECT_EQ(frame.windowTitle(), "Second - Quenwick");
    // The focus alone, which the toolkit also moves by itself, activates nothing.
    v1->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(v1->hasFocus());
    EXPECT_EQ(frame.GetActiveView(), v2);
    QTest::mouseClick(v1, Qt::LeftButton);
    EXPECT_EQ(frame.GetActiveView(), v1);
    EXPECT_EQ(frame.GetActiveDocument(), &d1);
    EXPECT_EQ(frame.windowTitle(), "First - Quenwick");
    EXPECT_EQ(qw::FrameWindow::Of(v1), &frame);

    // A click into the view of pages, or into its page, activates the page
    // it shows at the time of asking, and itself while it shows none.
    QTest::mouseClick(pages, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(frame.GetActiveView(), pages);
    pages->shown = page;
    EXPECT_EQ(frame.GetActiveView(), page);
    EXPECT_EQ(frame.GetActiveDocument(), &d3);
    QTest::mouseClick(v1, Qt::LeftButton);
    QTest::mouseClick(page, Qt::LeftButton);
    EXPECT_EQ(frame.GetActiveView(), page);
    pages->shown = nullptr;
    delete page;
    EXPECT_EQ(frame.GetActiveView(), pages);
}

TEST(Frames, ClosingAsksModifiedDocumentsAndCancelKeepsTheWindow) {
    qw::HeadlessPresenter& p = qw::GetHeadlessPresenter();
    qw::FrameWindow frame;
    qw::Document doc;
    doc.SetTitle("Design1");
    auto* v = new EditView;
    v->SetDocument(&doc);
    frame.setCentralWidget(v);
    frame.show();

    doc.SetModifiedFlag();
    p.answer = qw::MsgResult::Cancel;
    p.messages.clear();
    EXPECT_FALSE(frame.close());
    EXPECT_TRUE(frame.isVisible());
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].text, "Save changes to Design1?");

    p.answer = qw::MsgResult::No;
    EXPECT_TRUE(frame.close());
    p.answer.reset();
}

TEST(Frames, SplitterPanesGetIdealSizesMinimumsAndMayCollapse) {
    QWidget host;
    host.resize(400, 1000);
    qw::PaneSplitter rows(Qt::Vertical, &host);
    rows.addWidget(new QWidget);
    rows.addWidget(new QWidget);
    rows.SetPaneInfo(0, 800, 100);
    rows.SetPaneInfo(1, 100, 0);
    rows.resize(400, 1000);
    host.show();
    rows.RecalcLayout();
    const int room = rows.ClientExtent();
    EXPECT_EQ(rows.PaneSize(0), 800);
    EXPECT_EQ(rows.PaneSize(1), room - 800); // the last pane takes what remains
    int current = 0, minimum = -1;
    rows.GetPaneInfo(0, current, minimum);
    EXPECT_EQ(minimum, 100);

    rows.SetPaneSizes({room, 0}); // a pane with minimum 0 collapses
    EXPECT_EQ(rows.PaneSize(1), 0);
    rows.SetPaneSizes({50, room - 50}); // the upper pane keeps its minimum
    EXPECT_GE(rows.PaneSize(0), 100);
}

} // namespace
