// The drawing view's window driven by Qt's test events: dragging with
// snapping, inverting feedback that leaves no trace, copies on the clipboard,
// printing to a PDF page of the worksheet's size and the preview control.

#include "drawing/draw_primitives.h"
#include "drawing/draw_rectangle.h"
#include "drawing/draw_text.h"
#include "drawing/ui/view_window.h"
#include "drawing/ui/viewer.h"
#include "drawing/worksheet.h"
#include "platform/clipboard_text.h"
#include "platform/recording_dc.h"
#include "platform/ui/print_setup_dialog.h"
#include "platform/ui/printing.h"
#include "support/pdf_page.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMimeData>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

namespace {

using qw::Point;
using qw::Rect;

// The offscreen screen has fewer than 110 pixels per inch, so the view draws
// an inch (254 units) 110 pixels wide: a unit is 110 / 254 pixels.
int Px(int units) {
    return static_cast<int>(std::lround(units * 110.0 / 254.0));
}
QPoint Device(Point logical) {
    return QPoint(Px(logical.x), Px(-logical.y));
}

class FramedText : public YADrawRectangle {
public:
    FramedText() = default;
    bool CanCopyText() const override { return true; }
    void CopyText() override { qw::PutTextOnClipboard("Range\t12.5 km"); }
    std::unique_ptr<DrawObject> Clone(bool) const override {
        return std::unique_ptr<DrawObject>(new FramedText(*this));
    }

private:
    FramedText(const FramedText&) = default;
};

struct Window {
    Window() : window(&sheet) {
        window.resize(900, 700);
        window.show();
        window.OnInitialUpdate();
        QApplication::processEvents();
    }
    QWidget* Surface() { return window.viewport(); }
    // How many pixels of the screen a full repaint changes: none when every
    // inverted mark was removed again.
    int PixelsChangedByARepaint() {
        QImage before = window.Screen().copy();
        window.Controller().Repaint();
        const QImage& after = window.Screen();
        if (before.size() != after.size()) return -1;
        int changed = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                if (before.pixel(x, y) != after.pixel(x, y)) ++changed;
        return changed;
    }

    CYADoc sheet;
    CYAViewWindow window;
};

TEST(DrawingViewWindow, DragMovesAnObjectByTheSnappedAmount) {
    ASSERT_LE(QWidget().logicalDpiX(), 110);
    Window w;
    auto owned = std::make_unique<DrawLine>(Point{254, -254}, Point{762, -254}, qw::PenSolid);
    DrawLine* line = owned.get();
    w.sheet.Add(std::move(owned));
    w.window.Invalidate(nullptr);
    QApplication::processEvents();

    QTest::mouseClick(w.Surface(), Qt::LeftButton, {}, Device({508, -254}));
    ASSERT_EQ(w.window.Controller().state, CYAView::Selected);
    EXPECT_TRUE(w.window.hasFocus());
    EXPECT_EQ(w.PixelsChangedByARepaint(), 0);

    // Pressed on the line at pixel (220, 110) = (508, -254), snapped to
    // (500, -250); released at pixel (260, 130) = (600.4, -300.2), snapped to
    // (600, -300): a move of (100, -50).
    QPoint from(220, 110), to(260, 130);
    QTest::mousePress(w.Surface(), Qt::LeftButton, {}, from);
    ASSERT_EQ(w.window.Controller().state, CYAView::HandleDrag);
    QTest::mouseMove(w.Surface(), QPoint(240, 120));
    QTest::mouseMove(w.Surface(), to);
    QTest::mouseRelease(w.Surface(), Qt::LeftButton, {}, to);
    EXPECT_EQ(w.window.Controller().state, CYAView::Selected);
    EXPECT_EQ(line->start, (Point{254, -254})); // the copy moved, not the line
    // Every mark drawn during the drag was removed again.
    EXPECT_EQ(w.PixelsChangedByARepaint(), 0);

    // A click on empty paper commits.
    QTest::mouseClick(w.Surface(), Qt::LeftButton, {}, QPoint(700, 600));
    EXPECT_EQ(w.window.Controller().state, CYAView::Idle);
    EXPECT_EQ(line->start, (Point{354, -304}));
    EXPECT_EQ(line->end, (Point{862, -304}));
    EXPECT_TRUE(w.sheet.IsModified());
    EXPECT_EQ(w.PixelsChangedByARepaint(), 0);
}

TEST(DrawingViewWindow, RubberBandAndRectangleHandlesLeaveNoTrace) {
    Window w;
    auto owned = std::make_unique<YADrawRectangle>();
    owned->frame = {254, -254, 762, -508};
    owned->RecalcBounds();
    YADrawRectangle* rect = owned.get();
    w.sheet.Add(std::move(owned));
    w.window.Invalidate(nullptr);
    QApplication::processEvents();

    // A band around the rectangle selects it.
    QTest::mousePress(w.Surface(), Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(w.Surface(), QPoint(200, 150));
    QTest::mouseMove(w.Surface(), QPoint(400, 300));
    QTest::mouseRelease(w.Surface(), Qt::LeftButton, {}, QPoint(400, 300));
    ASSERT_EQ(w.window.Controller().state, CYAView::Selected);
    EXPECT_EQ(w.PixelsChangedByARepaint(), 0);

    // Its corner (762, -508) at pixel (330, 220) dragged 22 pixels right.
    QTest::mousePress(w.Surface(), Qt::LeftButton, {}, Device({762, -508}));
    ASSERT_EQ(w.window.Controller().state, CYAView::HandleDrag);
    QTest::mouseMove(w.Surface(), Device({762, -508}) + QPoint(11, 0));
    QTest::mouseMove(w.Surface(), Device({762, -508}) + QPoint(22, 0));
    QTest::mouseRelease(w.Surface(), Qt::LeftButton, {}, Device({762, -508}) + QPoint(22, 0));
    EXPECT_EQ(w.PixelsChangedByARepaint(), 0);
    // Escape puts it back and shows it as it was.
    QTest::keyClick(&w.window, Qt::Key_Escape);
    EXPECT_EQ(w.window.Controller().state, CYAView::Idle);
    EXPECT_EQ(rect->frame, (Rect{254, -254, 762, -508}));
    EXPECT_EQ(w.PixelsChangedByARepaint(), 0);
}

TEST(DrawingViewWindow, TextMovesAsItsInvertedImage) {
    Window w;
    auto owned = std::make_unique<YADrawText>(Point{254, -254}, "Loop filter", kTextLeft | kTextBottom);
    YADrawText* text = owned.get();
    w.sheet.Add(std::move(owned));
    w.window.Invalidate(nullptr);
    QApplication::processEvents();
    ASSERT_FALSE(qw::IsRectEmpty(text->bounds));
    QPoint inside = Device({text->bounds.left + 5, text->bounds.top + 5});

    QTest::mouseClick(w.Surface(), Qt::LeftButton, {}, inside);
    ASSERT_EQ(w.window.Controller().state, CYAView::Selected);
    // Smoothed text painted out leaves soft edges: the selection has the
    // screen painted anew.
    QApplication::processEvents();
    QImage shown = w.window.Screen().copy();
    QTest::mousePress(w.Surface(), Qt::LeftButton, {}, inside);
    QTest::mouseMove(w.Surface(), inside + QPoint(30, 0));
    QTest::mouseMove(w.Surface(), inside + QPoint(55, 22));
    EXPECT_NE(w.window.Screen(), shown); // the inverted image has moved
    QTest::mouseRelease(w.Surface(), Qt::LeftButton, {}, inside + QPoint(55, 22));
    // Image, outline and anchor pixel were each drawn twice at every old place.
    EXPECT_EQ(w.PixelsChangedByARepaint(), 0);
    EXPECT_NE(w.window.Screen(), shown);
    QTest::keyClick(&w.window, Qt::Key_Escape);
    EXPECT_EQ(text->anchor, (Point{254, -254}));
}

TEST(DrawingViewWindow, TabReachesTheViewAndCyclesUnderTheClick) {
    Window w;
    auto a = std::make_unique<DrawLine>(Point{254, -254}, Point{762, -254}, qw::PenSolid);
    auto b = std::make_unique<DrawLine>(Point{508, 0}, Point{508, -508}, qw::PenSolid);
    DrawObject* first = a.get();
    DrawObject* second = b.get();
    w.sheet.Add(std::move(a));
    w.sheet.Add(std::move(b));
    QTest::mouseClick(w.Surface(), Qt::LeftButton, {}, Device({508, -254}));
    CYAView& view = w.window.Controller();
    ASSERT_EQ(view.selection.entries.head->object, second);
    QTest::keyClick(&w.window, Qt::Key_Tab);
    EXPECT_EQ(view.selection.entries.head->object, first);
    EXPECT_TRUE(w.window.hasFocus());
    QTest::keyClick(&w.window, Qt::Key_Tab);
    EXPECT_EQ(view.selection.entries.head->object, second);
}

TEST(DrawingViewWindow, AMenuKeepsTheSelectionAndLosingTheFocusCommitsIt) {
    Window w;
    auto owned = std::make_unique<DrawLine>(Point{254, -254}, Point{762, -254}, qw::PenSolid);
    w.sheet.Add(std::move(owned));
    QTest::mouseClick(w.Surface(), Qt::LeftButton, {}, Device({508, -254}));
    ASSERT_EQ(w.window.Controller().state, CYAView::Selected);
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(&w.window, &popup);
    EXPECT_EQ(w.window.Controller().state, CYAView::Selected);
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&w.window, &away);
    EXPECT_EQ(w.window.Controller().state, CYAView::Idle);
}

TEST(DrawingViewWindow, CopyPutsSvgPngAndText) {
    Window w;
    auto owned = std::make_unique<FramedText>();
    owned->frame = {0, 0, 999, -499}; // bounds (0, -500, 1000, 0)
    owned->RecalcBounds();
    w.sheet.Add(std::move(owned));
    w.window.Invalidate(nullptr);
    QApplication::processEvents();
    QApplication::clipboard()->clear();

    QTest::mouseClick(w.Surface(), Qt::LeftButton, {}, Device({0, -250}));
    ASSERT_EQ(w.window.Controller().state, CYAView::Selected);
    QTest::keyClick(&w.window, Qt::Key_C, Qt::ControlModifier);

    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QString("Range\t12.5 km"));
    QByteArray svg = data->data("image/svg+xml");
    EXPECT_TRUE(svg.contains("<svg"));
    // 1001 x 499 units at 254 units per inch.
    EXPECT_TRUE(svg.contains("width=\"100.1mm\"") || svg.contains("viewBox=\"0 0 1001 499\""))
        << svg.left(400).data();
    QImage png = QImage::fromData(data->data("image/png"), "PNG");
    ASSERT_FALSE(png.isNull());
    // 1001 and 499 units at 110 / 254 pixels per unit: 433.5 and 216.1.
    EXPECT_EQ(png.width(), 434);
    EXPECT_EQ(png.height(), 216);
    EXPECT_TRUE(data->hasImage());
    // The frame's outline is in the picture: its left column is dark.
    EXPECT_LT(qGray(png.pixel(0, 100)), 128);

    // Ctrl+Insert copies too; idle, nothing is copied.
    QApplication::clipboard()->clear();
    QTest::keyClick(&w.window, Qt::Key_Insert, Qt::ControlModifier);
    data = QApplication::clipboard()->mimeData();
    EXPECT_TRUE(data && !data->data("image/png").isEmpty());
    QTest::keyClick(&w.window, Qt::Key_Escape);
    QApplication::clipboard()->clear();
    QTest::keyClick(&w.window, Qt::Key_C, Qt::ControlModifier);
    data = QApplication::clipboard()->mimeData();
    EXPECT_TRUE(!data || data->data("image/png").isEmpty());
}

TEST(DrawingViewWindow, PrintsTheWorksheetPageToPdf) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Window w;
    w.sheet.Add(std::make_unique<DrawLine>(Point{0, 0}, Point{2600, -1900}, qw::PenSolid));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    QString path = dir.filePath("sheet.pdf");
    printer.setOutputFileName(path);
    w.window.SetUpPrinter(printer);
    ASSERT_TRUE(w.window.PrintTo(printer));

    const std::optional<QSizeF> size = qwtest::PdfPageSize(path);
    ASSERT_TRUE(size.has_value());
    // 260 mm = 2600 / 254 inch = 737.01 pt; 190 mm = 538.58 pt.
    EXPECT_NEAR(size->width(), 2600.0 / 254.0 * 72.0, 0.5);
    EXPECT_NEAR(size->height(), 1900.0 / 254.0 * 72.0, 0.5);

    // The page is drawn at 254 units per printer inch.
    qw::RecordingContext dc({6000, 5000}, printer.resolution(), true);
    w.window.Controller().OnPrepareDC(dc, true);
    EXPECT_EQ(dc.LPtoDP(Point{254, -254}), (Point{printer.resolution(), printer.resolution()}));
}

// The print preview shows the page scaled down: a thin line stays thin
// there (its width is the printer's, scaled with the page).
TEST(DrawingViewWindow, ThePrintPreviewShowsThinLinesThin) {
    Window w;
    w.sheet.Add(std::make_unique<DrawLine>(Point{200, -950}, Point{2400, -950}, qw::PenSolid));
    QPrinter printer(QPrinter::HighResolution);
    w.window.SetUpPrinter(printer);
    QPrintPreviewWidget preview(&printer);
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested,
                     [&](QPrinter* p) { w.window.PrintTo(*p); });
    preview.resize(800, 600);
    preview.show();
    preview.fitInView();
    preview.updatePreview();
    QApplication::processEvents();
    const QImage shot = preview.grab().toImage();
    // The dark run down the middle column, around the page's middle (away
    // from the page's shadow), is the line.
    int run = 0, longest = 0;
    for (int y = shot.height() / 4; y < shot.height() * 3 / 4; ++y) {
        run = qGray(shot.pixel(shot.width() / 2, y)) < 128 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_GE(longest, 1);
    EXPECT_LE(longest, 3);
}

// Puts the shared printer setting back after a test that changed it.
struct SharedSettingScope {
    ~SharedSettingScope() {
        qw::SetPrintSettingListener(nullptr);
        qw::SharedPrintSetting() = qw::PrintSetting{};
    }
};

TEST(DrawingViewWindow, PrintSetupChoosesThePaperAndOrientationOfWorksheets) {
    SharedSettingScope scope;
    std::vector<qw::PrintSetting> stored;
    qw::SetPrintSettingListener([&stored](const qw::PrintSetting& s) { stored.push_back(s); });

    // The user picks A3 and landscape in Print Setup and clicks OK.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<qw::PrintSetupDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Print Setup");
        d->grab().save(QString::fromStdString((qwtest::ReviewDir("fidelity") / "print_setup.png").string()));
        d->paperBox->setFocus();
        const int a3 = d->paperBox->findData("A3");
        ASSERT_GE(a3, 0);
        // Home then Down steps through the list to A3 as the keyboard would.
        QTest::keyClick(d->paperBox, Qt::Key_Home);
        for (int i = 0; i < a3; ++i) QTest::keyClick(d->paperBox, Qt::Key_Down);
        QTest::mouseClick(d->findChild<QRadioButton*>("qw_landscape"), Qt::LeftButton);
        QTest::mouseClick(d->buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    ASSERT_TRUE(qw::RunPrintSetup(nullptr));
    EXPECT_EQ(qw::SharedPrintSetting().paper, "A3");
    EXPECT_EQ(qw::SharedPrintSetting().orientation, qw::PageOrientation::Landscape);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], qw::SharedPrintSetting());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Window w; // a 2600 x 1900 worksheet, which alone would print on 260 x 190 mm
    w.sheet.Add(std::make_unique<DrawLine>(Point{0, 0}, Point{2600, -1900}, qw::PenSolid));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = dir.filePath("a3.pdf");
    printer.setOutputFileName(path);
    w.window.SetUpPrinter(printer);
    ASSERT_TRUE(w.window.PrintTo(printer));
    auto size = qwtest::PdfPageSize(path);
    ASSERT_TRUE(size.has_value());
    // A3 is 297 x 420 mm: turned, 420 / 25.4 x 72 = 1190.55 pt wide and
    // 297 / 25.4 x 72 = 841.89 pt high.
    EXPECT_NEAR(size->width(), 420.0 / 25.4 * 72.0, 0.5);
    EXPECT_NEAR(size->height(), 297.0 / 25.4 * 72.0, 0.5);

    // Cancel leaves the setting as it was.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<qw::PrintSetupDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->paperBox->currentData().toString(), "A3");
        EXPECT_TRUE(d->findChild<QRadioButton*>("qw_landscape")->isChecked());
        QTest::mouseClick(d->findChild<QRadioButton*>("qw_portrait"), Qt::LeftButton);
        QTest::mouseClick(d->buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    EXPECT_FALSE(qw::RunPrintSetup(nullptr));
    EXPECT_EQ(qw::SharedPrintSetting().orientation, qw::PageOrientation::Landscape);
    EXPECT_EQ(stored.size(), 1u);
}

TEST(DrawingViewWindow, PreviewFitsThePageAndIgnoresTheMouse) {
    CYADoc sheet;
    sheet.pageWidth = 900;
    sheet.pageHeight = 500;
    auto owned = std::make_unique<DrawLine>(Point{0, -250}, Point{900, -250}, qw::PenSolid);
    sheet.Add(std::move(owned));
    YAViewer viewer;
    viewer.resize(300, 200);
    viewer.show();
    viewer.document = &sheet;
    viewer.CreateView();
    ASSERT_NE(viewer.view, nullptr);
    EXPECT_EQ(viewer.view->property("controlId").toInt(), YAViewer::kViewId);
    EXPECT_EQ(viewer.view->geometry(), viewer.contentsRect());
    EXPECT_FALSE(viewer.view->isEnabled());
    CYAView& view = viewer.view->Controller();
    EXPECT_EQ(view.fitMode, 1);
    QApplication::processEvents();
    QSize client = viewer.view->viewport()->size();
    qw::RecordingContext dc({client.width(), client.height()}, 96);
    view.OnPrepareDC(dc);
    EXPECT_EQ(dc.LPtoDP(Point{900, -500}), (Point{client.width(), client.height()}));

    QTest::mouseClick(viewer.view->viewport(), Qt::LeftButton, {},
                      QPoint(client.width() / 2, client.height() / 2));
    EXPECT_EQ(view.state, CYAView::Idle);

    // Resized, the page still fills the control.
    viewer.resize(400, 150);
    QApplication::processEvents();
    client = viewer.view->viewport()->size();
    view.OnPrepareDC(dc);
    EXPECT_EQ(dc.LPtoDP(Point{900, -500}), (Point{client.width(), client.height()}));
}

} // namespace
