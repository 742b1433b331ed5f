// Draws a worksheet with one of each drawing object (and the component
// symbols, and a clipped curve) into PNG, SVG and PDF files in the build
// folder for review, and checks the text layout with a font that really
// resolves.

#include "drawing/clipped_dc.h"
#include "drawing/cpt_graphics.h"
#include "drawing/draw_primitives.h"
#include "drawing/draw_rectangle.h"
#include "drawing/draw_text.h"
#include "drawing/font_manager.h"
#include "drawing/worksheet.h"
#include "platform/ui/qt_dc.h"

#include "support/test_paths.h"
#include "support/worksheet_mapping.h"
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>

namespace {

using qw::Point;
using qw::Rect;

using qwtest::PrepareWorksheet;

std::filesystem::path ReviewFolder() {
    return qwtest::ReviewDir("drawing");
}

class FontScope {
public:
    FontScope() { YAFontManager::SetInstance(&manager_); }
    ~FontScope() { YAFontManager::SetInstance(nullptr); }

private:
    YAFontManager manager_;
};

// A small cross marking a text's anchor.
std::unique_ptr<DrawObject> AnchorMark(Point p) {
    return std::make_unique<DrawPolyLine>(
        std::vector<Point>{{p.x - 10, p.y}, {p.x + 10, p.y}, {p.x, p.y}, {p.x, p.y + 10}, {p.x, p.y - 10}}, 1,
        qw::PenSolid, qw::MakeRGB(220, 0, 0));
}

void AddText(CYADoc& sheet, Point at, const std::string& text, int flags, int role = 2,
             qw::Colour colour = qw::kBlack) {
    sheet.Add(AnchorMark(at));
    sheet.Add(std::make_unique<YADrawText>(at, text, flags, colour, role));
}

void BuildReviewSheet(CYADoc& sheet) {
    AddText(sheet, {100, -60}, "Drawing objects: one of each", kTextLeft | kTextTop, 4);

    // Lines: styles, widths and arrow heads; labels to their right.
    const struct {
        int flags;
        int style;
        qw::Colour colour;
        const char* label;
    } lines[] = {
        {1, qw::PenSolid, qw::kBlack, "solid"},
        {1, qw::PenDash, qw::kBlack, "dash"},
        {1, qw::PenDot, qw::kBlack, "dot"},
        {5, qw::PenSolid, qw::MakeRGB(0, 0, 200), "width 5"},
        {1 | kArrowStart, qw::PenSolid, qw::kBlack, "start head"},
        {1 | kArrowEnd, qw::PenSolid, qw::kBlack, "end head"},
        {1 | kArrowMid, qw::PenSolid, qw::kBlack, "midpoint head"},
        {1 | kArrowMidReversed, qw::PenSolid, qw::kBlack, "midpoint reversed"},
        {1 | kArrowStart | kArrowEnd | kArrowLarge, qw::PenSolid, qw::MakeRGB(0, 128, 0), "large heads"},
    };
    int y = -220;
    for (const auto& l : lines) {
        auto line = std::make_unique<DrawLine>(Point{500, y}, Point{100, y}, l.style); // drawn right to left
        line->flags = l.flags;
        line->colour = l.colour;
        sheet.Add(std::move(line));
        sheet.Add(
            std::make_unique<YADrawText>(Point{540, y}, l.label, kTextLeft | kTextMiddle, qw::kBlack, 0));
        y -= 70;
    }
    // A slanted arrow and a vertical one.
    auto slanted = std::make_unique<DrawLine>(Point{100, -1150}, Point{400, -900}, qw::PenSolid);
    slanted->flags = 1 | kArrowEnd;
    sheet.Add(std::move(slanted));
    auto vertical = std::make_unique<DrawLine>(Point{500, -900}, Point{500, -1150}, qw::PenSolid);
    vertical->flags = 1 | kArrowStart | kArrowMid;
    sheet.Add(std::move(vertical));

    // Polyline and dots.
    std::vector<Point> zigzag;
    for (int i = 0; i <= 8; ++i) zigzag.push_back({900 + 60 * i, i % 2 ? -300 : -220});
    sheet.Add(std::make_unique<DrawPolyLine>(zigzag, 2, qw::PenSolid, qw::MakeRGB(160, 0, 160)));
    for (int i = 0; i < 4; ++i)
        sheet.Add(std::make_unique<DrawDot>(Point{930 + 120 * i, -400}, 3 + 4 * i,
                                            i == 3 ? qw::MakeRGB(200, 0, 0) : 0));

    // A rectangle with texts placed by each alignment inside it.
    auto frame = std::make_unique<YADrawRectangle>(YADrawOptions{});
    frame->SetHandlePoint(6, {900, -500});
    frame->SetHandlePoint(3, {1700, -1150});
    frame->RecalcBounds();
    sheet.Add(std::move(frame));
    AddText(sheet, {950, -550}, "left, top", kTextLeft | kTextTop);
    AddText(sheet, {1650, -550}, "right, top", kTextRight | kTextTop);
    AddText(sheet, {1300, -700}, "centre, middle", kTextCentre | kTextMiddle, 3, qw::MakeRGB(0, 0, 200));
    AddText(sheet, {950, -1100}, "left, bottom", kTextLeft | kTextBottom);
    AddText(sheet, {1650, -1100}, "Three lines\nof text, with an\n\nempty run", kTextRight | kTextBottom, 1);
    AddText(sheet, {1300, -900}, "Text1 20  Text5 50", kTextCentre | kTextMiddle | kTextSingleLine, 0);
}

// Everything that is not a worksheet object: symbols and a clipped curve.
void DrawExtras(qw::DeviceContext& dc) {
    qw::Font label;
    label.height = 20;
    dc.SelectFont(label);
    dc.SetBkMode(qw::BkMode::Transparent);
    dc.SetTextAlign(qw::TextAlignCentre | qw::TextAlignTop);

    auto place = [&](YACptGraphic& g, Point origin, int orientation, const char* name) {
        g.SetOrigin(origin);
        g.SetOrientation(orientation);
        g.Draw(dc, qw::kBlack, 1.0, false);
        Rect r = g.GetRect();
        dc.TextOut({(r.left + r.right) / 2, r.top - 15}, name);
    };
    YAResistorGraphic r0, r1;
    YAInductorGraphic l0, l1;
    YACapacitorGraphic c0, c1;
    place(r0, {100, -1350}, 0, "R 0");
    place(r1, {300, -1450}, 1, "R 1");
    place(l0, {400, -1350}, 0, "L 0");
    place(l1, {600, -1450}, 1, "L 1");
    place(c0, {700, -1350}, 0, "C 0");
    place(c1, {900, -1450}, 1, "C 1");
    YAGndGraphic g[5];
    for (int i = 0; i < 4; ++i) place(g[i], {1050 + 110 * i, -1400}, i, "GND");
    g[4].variant = 1;
    place(g[4], {1500, -1400}, 0, "bar");
    YAVCOGraphic vco;
    place(vco, {1600, -1400}, 0, "VCO");
    YAVCOGraphic half;
    half.variant = 1;
    half.SetOrigin({1850, -1400});
    half.Draw(dc, qw::MakeRGB(0, 0, 200), 0.5, false);
    YASchPinGraphic pins[4];
    for (int i = 0; i < 4; ++i) place(pins[i], {2200, -1400}, i, "");
    YAResistorGraphic outlined;
    outlined.SetOrigin({100, -1700});
    outlined.DrawOutline(dc, qw::kBlack, 1.0);

    // A sine of two periods clipped to a box it overflows.
    Rect box{1850, -1150, 2450, -500};
    dc.SelectPen({qw::PenDot, 1, qw::kGrey});
    dc.SelectBrush(qw::Brush::Hollow());
    dc.Rectangle(box);
    dc.SelectPen({qw::PenSolid, 3, qw::MakeRGB(200, 0, 0)});
    ClippedDC clipped(dc, box);
    for (int i = 0; i <= 200; ++i) {
        double t = i / 200.0;
        Point p{1750 + static_cast<int>(800 * t),
                -825 + static_cast<int>(400 * std::sin(4 * std::numbers::pi * t))};
        if (i == 0) {
            clipped.MoveTo(p);
        } else {
            clipped.LineTo(p);
        }
    }
    dc.SelectPen({});
}

void DrawPage(CYADoc& sheet, qw::DeviceContext& dc) {
    // The page's edge, as a frame just inside it.
    dc.SelectPen({qw::PenSolid, 0, qw::kLightGrey});
    dc.SelectBrush(qw::Brush::Hollow());
    dc.Rectangle({0, 0, sheet.pageWidth, -sheet.pageHeight});
    dc.SelectPen({});
    sheet.DrawAll(dc, false);
    DrawExtras(dc);
}

TEST(WorksheetRender, TextsMeasureWithTheRealFont) {
    FontScope fonts;
    const YAFontManager& m = *YAFontManager::Instance();
    for (int role = 0; role < 9; ++role)
        EXPECT_EQ(qw::ResolvedFamily(*m.GetFont(role)), "Liberation Sans") << role;

    // Role 2 is a 30-unit cell of Liberation Sans, the stand-in for "Arial":
    // "Hello" is 61 units wide (4667 font units at an em of 26.85;
    // tests/support/ttf_metrics.py) and 30 high.
    qw::ImageContext dc(1126, 823, 110);
    PrepareWorksheet(dc, 110);
    YADrawText hello({1000, -500}, "Hello", kTextCentre | kTextMiddle);
    hello.UpdateBounds(dc);
    EXPECT_EQ(hello.bounds, (Rect{970, -515, 1031, -485})); // x 1000 - 61 / 2, y -500 -+ 15
    YADrawText twoLines({0, 0}, "Hello\nHello", kTextLeft | kTextTop);
    twoLines.UpdateBounds(dc);
    EXPECT_EQ(twoLines.lineHeight, 30);
    EXPECT_EQ(twoLines.bounds, (Rect{0, -60, 61, 0}));

    // The letters land inside the measured box on the image: device box of
    // (970, -515, 1031, -485) at 110 / 254 is x 420..446, y 210..223.
    hello.Draw(dc, false);
    const QImage& image = dc.Image();
    int inside = 0, outside = 0;
    for (int y = 195; y < 240; ++y)
        for (int x = 400; x < 470; ++x) {
            if (qGray(image.pixel(x, y)) >= 128) continue;
            bool in = x >= 419 && x <= 447 && y >= 209 && y <= 224;
            (in ? inside : outside)++;
        }
    EXPECT_GT(inside, 40);
    EXPECT_EQ(outside, 0);
}

TEST(WorksheetRender, OneOfEachObjectToPngSvgAndPdfForReview) {
    FontScope fonts;
    CYADoc sheet;
    BuildReviewSheet(sheet);
    const std::filesystem::path dir = ReviewFolder();

    // The screen at 110 pixels per inch: 2600 x 1900 units are 1126 x 823 pixels.
    const std::string png = (dir / "worksheet.png").string();
    {
        qw::ImageContext dc(1126, 823, 110);
        PrepareWorksheet(dc, 110);
        DrawPage(sheet, dc);
        ASSERT_TRUE(dc.SavePng(png));
        const QImage& image = dc.Image();
        // The rectangle's left edge, 900 units in: x = 389.8 -> 390, from
        // y 500 to 1150 units down (217..498 pixels).
        EXPECT_LT(qGray(image.pixel(390, 300)), 128);
        // The clipped curve never leaves its box (x 801..1061, y 217..498).
        for (int y = 0; y < image.height(); ++y)
            for (int x = 1062; x < image.width(); ++x) {
                QRgb p = image.pixel(x, y);
                ASSERT_FALSE(qRed(p) > 150 && qGreen(p) < 80 && qBlue(p) < 80) << x << "," << y;
            }
    }
    // The symbols close up: the band y -1250 .. -1800 at 400 pixels per inch.
    {
        qw::ImageContext dc(3900, 870, 400);
        PrepareWorksheet(dc, 400);
        dc.SetViewportOrg({0, -1969}); // -1250 units = 1968.5 pixels down
        DrawExtras(dc);
        ASSERT_TRUE(dc.SavePng((dir / "symbols.png").string()));
    }
    const std::string svg = (dir / "worksheet.svg").string();
    {
        qw::SvgFileContext dc(svg, {2600, 1900}, 254, "Worksheet review");
        ASSERT_TRUE(dc.IsOpen());
        PrepareWorksheet(dc, 254);
        DrawPage(sheet, dc);
    }
    const std::string pdf = (dir / "worksheet.pdf").string();
    {
        qw::PdfFileContext dc(pdf, {2600, 1900}, 600, "Worksheet review");
        ASSERT_TRUE(dc.IsOpen());
        PrepareWorksheet(dc, 600);
        DrawPage(sheet, dc);
    }
    for (const auto& path : {png, svg, pdf}) {
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        EXPECT_GT(std::filesystem::file_size(path), 1000u) << path;
    }
    QFile svgFile(QString::fromStdString(svg));
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(svgFile.readAll().contains("centre, middle"));
}

} // namespace
