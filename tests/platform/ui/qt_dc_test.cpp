#include "platform/ui/qt_dc.h"
#include "support/worksheet_mapping.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using qw::ImageContext;
using qw::MapMode;
using qw::Point;
using qw::Rect;
using qw::Size;

using qwtest::PrepareWorksheet;

bool IsDark(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y)) < 128;
}

// The bounding box of the dark pixels, (left, top, right, bottom) inclusive;
// all -1 when there are none.
QRect InkBox(const QImage& image) {
    int l = image.width(), t = image.height(), r = -1, b = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (IsDark(image, x, y)) {
                l = std::min(l, x);
                t = std::min(t, y);
                r = std::max(r, x);
                b = std::max(b, y);
            }
    return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

qw::Font Arial(int height) {
    qw::Font f;
    f.face = "Arial";
    f.height = height;
    return f;
}

// Reference values come from the font file's own tables, read by
// tests/support/ttf_metrics.py: "Arial" is drawn with its pinned stand-in,
// Liberation Sans, which has 2048 units per em, ascender 1854, descender -434
// (cell 2288 units), and "Hello" advances 4667 units; an "H" advances 1479
// units with side bearings of 168 and 167.

TEST(QtFonts, TheWorksheetFaceResolvesToThePinnedFace) {
    // Without installed fonts Qt draws boxes and still reports sizes, so the
    // family is what must be checked. The stand-in is chosen by the program,
    // not by the machine's font configuration, so other installed faces that
    // also claim to replace "Arial" change nothing.
    EXPECT_EQ(qw::PinnedFamily("Arial"), "Liberation Sans");
    EXPECT_EQ(qw::ResolvedFamily(Arial(30)), "Liberation Sans");
    EXPECT_EQ(qw::ResolvedFamily(qw::DefaultGuiFont()), "DejaVu Sans");
    QFont bold = qw::ToQFont(qw::Font{"Arial", 40, 700});
    EXPECT_EQ(bold.weight(), QFont::Bold);
    // Cell 30: em = 30 * 2048 / 2288 = 26.85 units, made at 16 sub-units per unit.
    EXPECT_EQ(qw::ToQFont(Arial(30)).pixelSize(), 430);
    // A negative height is the em size itself.
    EXPECT_EQ(qw::ToQFont(Arial(-25)).pixelSize(), 400);
}

TEST(QtFonts, EveryClassicFaceHasAPackagedStandIn) {
    // Names as the layouts and records spell them, in any letter case.
    const std::pair<const char*, const char*> cases[] = {
        {"Arial", "Liberation Sans"},
        {"ARIAL", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"MS Serif", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"Symbol", "DejaVu Sans"},
        {"DejaVu Serif", "DejaVu Serif"},
    };
    for (const auto& [face, pinned] : cases) {
        EXPECT_EQ(qw::PinnedFamily(face), pinned) << face;
        EXPECT_EQ(qw::ResolvedFamily(qw::Font{face, 30, 400}), pinned) << face;
    }
}

TEST(QtFonts, MetricsAreInLogicalUnitsAndTheSameOnEveryDevice) {
    // Cell 30: ascent 30 * 1854 / 2288 = 24.31 -> 24; "Hello" 4667 * 26.85 / 2048 = 61.2 -> 61.
    ImageContext screen(1126, 823, 110);
    PrepareWorksheet(screen, 110);
    screen.SelectFont(Arial(30));
    qw::TextMetrics m = screen.GetTextMetrics();
    EXPECT_EQ(m.height, 30);
    EXPECT_EQ(m.ascent, 24);
    EXPECT_EQ(m.descent, 6);
    EXPECT_EQ(m.internalLeading, 3); // 30 - em 26.85
    EXPECT_GT(m.aveCharWidth, 10);
    EXPECT_LT(m.aveCharWidth, 20);
    EXPECT_EQ(screen.GetTextExtent("Hello"), (Size{61, 30}));

    // Cell 300: ascent 243.1 -> 243, "Hello" 611.9 -> 612.
    screen.SelectFont(Arial(300));
    EXPECT_EQ(screen.GetTextMetrics().ascent, 243);
    EXPECT_EQ(screen.GetTextExtent("Hello"), (Size{612, 300}));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qw::PdfFileContext pdf(dir.filePath("m.pdf").toStdString(), {2600, 1900});
    ASSERT_TRUE(pdf.IsOpen());
    PrepareWorksheet(pdf, pdf.GetDeviceCaps(qw::DeviceCap::LogPixelsX));
    pdf.SelectFont(Arial(30));
    EXPECT_EQ(pdf.GetTextExtent("Hello"), (Size{61, 30}));
    EXPECT_EQ(pdf.GetTextMetrics().height, 30);
}

TEST(QtText, AlignmentFlagsPlaceTheText) {
    // A 1:1 mapping and a cell of 100 pixels: em 89.51, ascent 81.03, descent
    // 18.97; "HHHH" advances 4 * 1479 / 2048 * 89.51 = 258.6 pixels, and an H
    // stands on the baseline with side bearings of 168 / 2048 * 89.51 = 7.3.
    struct Case {
        unsigned align;
        Point at;
        int inkLeft, inkRight, inkBottom; // expected, +-2 pixels
    };
    const Case cases[] = {
        {qw::TextAlignLeft | qw::TextAlignTop, {20, 20}, 27, 271, 100},          // baseline 101.0
        {qw::TextAlignRight | qw::TextAlignBaseline, {400, 150}, 149, 392, 149}, // starts at 141.4
        {qw::TextAlignCentre | qw::TextAlignBottom, {250, 250}, 128, 372, 230},  // baseline 231.0
    };
    for (const auto& c : cases) {
        ImageContext dc(500, 300);
        dc.SelectFont(Arial(100));
        dc.SetBkMode(qw::BkMode::Transparent);
        dc.SetTextAlign(c.align);
        dc.TextOut(c.at, "HHHH");
        QRect ink = InkBox(dc.Image());
        ASSERT_FALSE(ink.isNull()) << c.align;
        EXPECT_NEAR(ink.left(), c.inkLeft, 2) << c.align;
        EXPECT_NEAR(ink.right(), c.inkRight, 2) << c.align;
        EXPECT_NEAR(ink.bottom(), c.inkBottom, 2) << c.align;
    }
}

TEST(QtText, EscapementTurnsTheTextCounterClockwise) {
    ImageContext dc(300, 400);
    qw::Font f = Arial(40);
    f.escapement = 900; // reads upwards
    dc.SelectFont(f);
    dc.SetTextAlign(qw::TextAlignLeft | qw::TextAlignBaseline);
    dc.TextOut({150, 350}, "HHHHHH");
    QRect ink = InkBox(dc.Image());
    ASSERT_FALSE(ink.isNull());
    EXPECT_GT(ink.height(), 3 * ink.width());
    EXPECT_LE(ink.bottom(), 350); // starts at the reference point and goes up
    EXPECT_LE(ink.right(), 151);  // the glyphs stand left of the baseline
}

TEST(QtText, OpaqueBackgroundFillsTheCell) {
    ImageContext dc(200, 100);
    dc.SelectFont(Arial(40));
    dc.SetBkColor(qw::MakeRGB(0, 0, 0));
    dc.SetTextColor(qw::kWhite);
    dc.TextOut({10, 10}, "ii");
    // The cell from (10, 10), 40 high, is black around the letters.
    EXPECT_TRUE(IsDark(dc.Image(), 11, 11));
    EXPECT_TRUE(IsDark(dc.Image(), 11, 48));
    EXPECT_FALSE(IsDark(dc.Image(), 11, 51));
}

TEST(QtLines, TheEndPointIsNotPainted) {
    ImageContext dc(20, 20);
    dc.MoveTo({2, 5});
    dc.LineTo({10, 5});
    for (int x = 2; x < 10; ++x) EXPECT_TRUE(IsDark(dc.Image(), x, 5)) << x;
    EXPECT_FALSE(IsDark(dc.Image(), 10, 5));
    dc.Polyline({{2, 12}, {10, 12}, {10, 18}});
    EXPECT_TRUE(IsDark(dc.Image(), 10, 12)); // the corner
    EXPECT_TRUE(IsDark(dc.Image(), 10, 17));
    EXPECT_FALSE(IsDark(dc.Image(), 10, 18)); // the last point
}

TEST(QtLines, WorksheetUnitsLandOnTheMappedPixels) {
    // One inch at 110 pixels per inch: logical (0, -254)..(254, -254) is the
    // device row 110 from x 0 to 109.
    ImageContext dc(200, 200, 110);
    PrepareWorksheet(dc, 110);
    dc.MoveTo({0, -254});
    dc.LineTo({254, -254});
    EXPECT_TRUE(IsDark(dc.Image(), 0, 110));
    EXPECT_TRUE(IsDark(dc.Image(), 109, 110));
    EXPECT_FALSE(IsDark(dc.Image(), 110, 110));
    EXPECT_FALSE(IsDark(dc.Image(), 50, 109));
    EXPECT_FALSE(IsDark(dc.Image(), 50, 111));
    // A pen of 10 units is 10 * 110 / 254 = 4.3 -> 4 pixels wide.
    dc.SelectPen({qw::PenSolid, 10, qw::kBlack});
    dc.MoveTo({100, -400});
    dc.LineTo({300, -400}); // device row 173
    int dark = 0;
    for (int y = 165; y < 182; ++y) dark += IsDark(dc.Image(), 80, y);
    EXPECT_EQ(dark, 4);
}

TEST(QtShapes, RectanglesAndEllipsesLeaveOutTheirRightAndBottomEdges) {
    ImageContext dc(24, 24);
    dc.SelectBrush(qw::Brush::Hollow());
    dc.Rectangle({2, 2, 8, 6});
    EXPECT_TRUE(IsDark(dc.Image(), 2, 2));
    EXPECT_TRUE(IsDark(dc.Image(), 7, 5));
    EXPECT_FALSE(IsDark(dc.Image(), 8, 2));
    EXPECT_FALSE(IsDark(dc.Image(), 2, 6));
    EXPECT_FALSE(IsDark(dc.Image(), 4, 4)); // hollow
    dc.SelectBrush(qw::Brush::Solid(qw::kBlack));
    dc.Ellipse({10, 10, 20, 20});
    EXPECT_TRUE(IsDark(dc.Image(), 15, 15));
    EXPECT_TRUE(IsDark(dc.Image(), 19, 15));
    EXPECT_FALSE(IsDark(dc.Image(), 20, 15));
    EXPECT_FALSE(IsDark(dc.Image(), 15, 20));
}

TEST(QtShapes, ArcsRunCounterClockwiseAsSeen) {
    ImageContext dc(102, 102);
    // From the right end to the left end of a circle: the upper half.
    dc.Arc({0, 0, 101, 101}, {100, 50}, {0, 50});
    EXPECT_TRUE(IsDark(dc.Image(), 50, 0) || IsDark(dc.Image(), 50, 1));
    EXPECT_FALSE(IsDark(dc.Image(), 50, 99) || IsDark(dc.Image(), 50, 100));
    // With y up the same call still draws the half that is up on the screen.
    ImageContext up(102, 102);
    up.SetMapMode(MapMode::Anisotropic);
    up.SetWindowExt({1, -1});
    up.SetViewportExt({1, 1});
    up.SetViewportOrg({0, 101});
    up.Arc({0, 101, 101, 0}, {100, 51}, {0, 51});
    EXPECT_TRUE(IsDark(up.Image(), 50, 0) || IsDark(up.Image(), 50, 1));
    EXPECT_FALSE(IsDark(up.Image(), 50, 99) || IsDark(up.Image(), 50, 100));
}

TEST(QtRasterOps, InvertingTwiceRestoresTheImage) {
    ImageContext dc(60, 60);
    dc.SelectBrush(qw::Brush::Solid(qw::MakeRGB(30, 160, 90)));
    dc.Rectangle({5, 5, 40, 40});
    dc.SetTextAlign(0);
    dc.SelectFont(Arial(20));
    dc.TextOut({10, 30}, "Ab");
    const QImage before = dc.Image().copy();

    dc.SetROP2(qw::Rop2::NotXorPen);
    dc.SelectPen({qw::PenDot, 1, qw::MakeRGB(173, 134, 75)});
    dc.SelectBrush(qw::Brush::Solid(qw::kWhite)); // leaves the inside as it is
    for (int pass = 0; pass < 2; ++pass) {
        dc.Rectangle({2, 3, 50, 45});
        dc.Polyline({{0, 0}, {30, 50}, {59, 10}});
        if (pass == 0) {
            EXPECT_NE(dc.Image(), before);
        }
    }
    EXPECT_EQ(dc.Image(), before);

    dc.SetROP2(qw::Rop2::CopyPen);
    dc.SelectBrush(qw::Brush::Solid(qw::kLightGrey));
    dc.PatBlt({10, 10, 20, 20}, qw::BltOp::PatInvert);
    EXPECT_NE(dc.Image(), before);
    dc.PatBlt({10, 10, 20, 20}, qw::BltOp::PatInvert);
    EXPECT_EQ(dc.Image(), before);

    // A white-on-black image combined twice by XOR.
    auto mem = dc.CreateCompatible(16, 8);
    mem->FillRect({0, 0, 16, 8}, qw::Brush::Solid(qw::kBlack));
    mem->SetPixel({3, 3}, qw::kWhite);
    dc.BitBlt({20, 20, 36, 28}, *mem, {0, 0}, qw::BltOp::SrcInvert);
    EXPECT_NE(dc.Image().pixel(23, 23), before.pixel(23, 23));
    EXPECT_EQ(dc.Image().pixel(24, 23), before.pixel(24, 23)); // black XOR leaves it
    dc.BitBlt({20, 20, 36, 28}, *mem, {0, 0}, qw::BltOp::SrcInvert);
    EXPECT_EQ(dc.Image(), before);
}

TEST(QtClip, ClippingStopsDrawingOutsideTheBox) {
    ImageContext dc(40, 40);
    dc.IntersectClipRect({10, 10, 20, 20});
    EXPECT_EQ(dc.GetClipBox(), (Rect{10, 10, 20, 20}));
    dc.MoveTo({0, 15});
    dc.LineTo({40, 15});
    EXPECT_FALSE(IsDark(dc.Image(), 5, 15));
    EXPECT_TRUE(IsDark(dc.Image(), 15, 15));
    EXPECT_FALSE(IsDark(dc.Image(), 25, 15));
}

TEST(QtFiles, SvgPdfAndPrinterOutputsAreWritten) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string svgPath = dir.filePath("a.svg").toStdString();
    {
        qw::SvgFileContext svg(svgPath, {2600, 1900}, 254, "test");
        ASSERT_TRUE(svg.IsOpen());
        PrepareWorksheet(svg, 254);
        svg.SelectFont(Arial(30));
        svg.TextOut({100, -100}, "Hello");
        svg.MoveTo({0, 0});
        svg.LineTo({2600, -1900});
    }
    QFile svgFile(QString::fromStdString(svgPath));
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    QByteArray svgText = svgFile.readAll();
    EXPECT_TRUE(svgText.contains("<svg"));
    EXPECT_TRUE(svgText.contains("Hello")); // text stays text
    EXPECT_TRUE(svgText.contains("Liberation Sans"));

    const QString pdfPath = dir.filePath("a.pdf");
    {
        qw::PdfFileContext pdf(pdfPath.toStdString(), {2600, 1900}, 600);
        ASSERT_TRUE(pdf.IsOpen());
        // 260 mm at 600 dpi: 260 / 25.4 * 600 = 6141.7 device units.
        EXPECT_NEAR(pdf.DeviceSize().cx, 6142, 1);
        PrepareWorksheet(pdf, 600);
        pdf.TextOut({100, -100}, "Hello");
    }
    QFile pdfFile(pdfPath);
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdfFile.readAll().startsWith("%PDF"));

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("p.pdf"));
    {
        qw::PrinterContext pc(printer);
        ASSERT_TRUE(pc.IsOpen());
        EXPECT_TRUE(pc.IsPrinting());
        EXPECT_EQ(pc.GetDeviceCaps(qw::DeviceCap::LogPixelsX), printer.resolution());
        pc.TextOut({100, 100}, "Hello");
    }
    EXPECT_TRUE(QFile::exists(dir.filePath("p.pdf")));
}

} // namespace
