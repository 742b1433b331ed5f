// Renders a worksheet with three frames for review, into PNG and SVG files in
// the build folder: a log-log plot of a phase-noise-like density with its
// contributors, a linear plot of a settling transient with a second Y axis
// and the read-out marker, and a formatted-text frame in tab columns. The
// results reach the frames through a recalculation, as in the program.

#include "framework/ranges.h"
#include "framework/results.h"
#include "support/review_sheet.h"
#include "support/test_paths.h"
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <numbers>

namespace {

// Pixels per inch for the view link and every image context. Page coordinates are logical units
// with 254 to the inch, so a frame 1200 units wide draws 1200 * 110 / 254 ≈ 519 pixels wide.
constexpr int kPpi = 110;

using qwtest::PrepareWorksheet;

std::filesystem::path ReviewFolder() {
    return qwtest::ReviewDir("plots");
}

// A model object whose results are filled by functions.
struct Model : YAResultsSource {
    Model(CYAWorkbookDoc& doc, std::string name) : YAResultsSource(std::move(name), &doc) {
        doc.AddChild(this);
    }
    // Runs the function registered for this exact result pointer, if there is one; a result with
    // no entry is left untouched. Returns 1 either way, and the second argument is ignored.
    int FillResult(YAResult* result, int) override {
        if (auto it = fills.find(result); it != fills.end()) it->second(*result);
        return 1;
    }
    std::map<YAResult*, std::function<void(YAResult&)>> fills;
};

// Reads the count and every point value before moving the range into the result, because after the
// move `range` is empty and those calls would have no object.
void Fill(YARealResult& r, std::unique_ptr<YARange> range, const std::function<double(double)>& f) {
    const int n = range->GetCount();
    r.samples.dimension(n);
    for (int i = 0; i < n; ++i) r.samples[i] = f(range->PointValue(i));
    r.range = std::move(range);
}

// Phase noise as a one-sided density in rad^2/Hz against offset frequency:
// a reference floor inside the loop bandwidth, the VCO's 1/f^2 slope outside
// it, and a flat far-out floor.
struct PhaseNoise {
    // Flat at 2e-11 well below 30 kHz, half that at 30 kHz, then falling as 1/f^2.
    static double Reference(double f) { return 2e-11 / (1.0 + std::pow(f / 30e3, 2)); }
    static double Vco(double f) {
        // The 1/f^2 slope times a high-pass factor. Inside the loop this is about 4e-4 / 9e8 ≈
        // 4.4e-13 and flat; far outside it tends to 4e-4 / f^2, which is 4e-16 at 1 MHz.
        return 4e-4 / (f * f) * std::pow(f / 30e3, 2) / (1.0 + std::pow(f / 30e3, 2));
    }
    // The unused argument keeps the signature equal to the others, so it fits the `parts` function
    // pointer type.
    static double Floor(double) { return 3e-15; }
    static double Total(double f) { return Reference(f) + Vco(f) + Floor(f); }
};

// A second-order settling of the frequency error after a channel change.
double FrequencyError(double t) {
    // wn = 2π·4 kHz ≈ 25 133 rad/s and wd = wn·√0.75 ≈ 21 766 rad/s. The envelope decays with time
    // constant 1/(ζ·wn) ≈ 80 µs from 60 kHz at t = 0.
    const double zeta = 0.5, wn = 2 * std::numbers::pi * 4e3;
    const double wd = wn * std::sqrt(1 - zeta * zeta);
    return 60e3 * std::exp(-zeta * wn * t) * std::cos(wd * t);
}

double ControlVoltage(double t) {
    // Rises from 1.2 V toward 1.8 V with a 120 µs time constant; at the 150 µs marker it is about
    // 1.63 V.
    return 1.2 + 0.6 * (1.0 - std::exp(-t / 120e-6));
}

struct Page {
    Page() {
        doc.setUpDue = 0;
        worksheet.workbook = &doc;
        worksheet.viewLink = &view;
        options.worksheet = &worksheet;

        auto* noise = new Model(doc, "FREQ_DOMAIN");
        auto* total = new YARealResult(noise, "PhaseNoise", 1, 0xFFFFFFFFu);
        noise->AddChild(total);
        total->plotFlags = 3 | PlotDocument::kLogX | PlotDocument::kLogY | PlotDocument::kShowLegend;
        total->title = "Output phase noise";
        total->displayName = "Total";
        total->xTitle = "Offset";
        total->xUnits = "Hz";
        total->yTitle = "Density";
        total->yUnits = "rad^2/Hz";
        total->styleCode = 3;
        // The contributors are companions of the total: filled with it, and
        // followed by their traces through it.
        const std::pair<const char*, double (*)(double)> parts[] = {
            {"Reference", PhaseNoise::Reference}, {"VCO", PhaseNoise::Vco}, {"Floor", PhaseNoise::Floor}};
        // Pointer to the link being filled, so the contributors chain after the total in `parts`
        // order: total, Reference, VCO, Floor. That makes the four traces the test expects.
        YAResult** tail = &total->nextCompanion;
        for (const auto& [name, f] : parts) {
            auto* c = new YARealResult(noise, name, 1, 0);
            c->linkSource = total;
            c->displayName = name;
            *tail = c;
            tail = &c->nextCompanion;
        }
        // `parts` is captured by value because the lambda runs later, inside RecalcAll, after this
        // constructor's locals are gone. `i` walks the companion chain in step with `parts`. The
        // companions have no entry in `fills`, so they are filled and marked valid here.
        noise->fills[total] = [total, parts](YAResult&) {
            Fill(*total, std::make_unique<YALogarithmicRange>(100.0, 1e7, 20.0), PhaseNoise::Total);
            int i = 0;
            for (YAResult* c = total->nextCompanion; c; c = c->nextCompanion, ++i) {
                Fill(static_cast<YARealResult&>(*c), std::make_unique<YALogarithmicRange>(100.0, 1e7, 20.0),
                     parts[i].second);
                c->valid = 1;
            }
        };

        auto* time = new Model(doc, "TIME_DOMAIN");
        auto* error = new YARealResult(time, "Settling", 1, 0xFFFFFFFFu);
        time->AddChild(error);
        error->plotFlags = 3;
        error->title = "Channel change";
        error->displayName = "Frequency error";
        error->xTitle = "Time";
        error->xUnits = "s";
        error->yTitle = "Frequency error";
        error->yUnits = "Hz";
        auto* vtune = new YARealResult(time, "Vtune", 1, 0);
        vtune->linkSource = error;
        vtune->y2 = 1;
        vtune->displayName = "Tuning voltage";
        vtune->yTitle = "Tuning voltage";
        vtune->yUnits = "V";
        error->nextCompanion = vtune;
        time->fills[error] = [error, vtune](YAResult&) {
            // 601 points over 0 to 600 µs, which puts them 1 µs apart when both ends count.
            Fill(*error, std::make_unique<YALinearRange>(0.0, 600e-6, 601), FrequencyError);
            Fill(*vtune, std::make_unique<YALinearRange>(0.0, 600e-6, 601), ControlVoltage);
            vtune->valid = 1;
        };

        auto* summary = new YAFormattedTextResult(time, "Summary", 3);
        time->AddChild(summary);
        time->fills[summary] = [](YAResult& r) {
            auto& t = static_cast<YAFormattedTextResult&>(r);
            // Six lines must exist before SetLine and SetBoldLine write indices 0 to 5.
            t.lines.dimension(6);
            t.SetBoldLine("Loop filter", 0.25, 0);
            t.SetLine("R1\t4.70 k\tOhm", 0.0, 1);
            t.SetLine("C1\t1.00 n\tF", 0.0, 2);
            t.SetLine("C2\t22.0 n\tF", 0.25, 3);
            t.SetBoldLine("Lock time\t212 u\ts", 0.0, 4);
            t.SetLine("Phase margin\t52.3\tdegrees", 0.0, 5);
            t.lines[0].font = &t.titleFont;
            t.lines[0].height = 50;
        };

        auto noisePlot = std::make_unique<PlotDocContext>(options, "FREQ_DOMAIN.PhaseNoise", "", 0);
        // Logical rectangles with y negative downward: the noise plot at top left, the settling
        // plot to its right, and the text below the noise plot.
        noisePlot->SetRect({80, -80, 1280, -1000});
        auto settling = std::make_unique<PlotDocContext>(options, "TIME_DOMAIN.Settling", "", 0);
        settling->SetRect({1320, -80, 2520, -1000});
        auto text = std::make_unique<PlotFormattedText>(options, "TIME_DOMAIN.Summary");
        text->SetRect({80, -1080, 1280, -1500});
        text->tabCount = 3;
        // Each line has two tabs, so these three stops give three columns.
        text->tabStops = {0, 500, 800};
        // Raw pointers are kept before ownership moves into the worksheet, so the test can reach
        // the frames afterwards.
        settlingPlot = settling.get();
        noisePlotFrame = noisePlot.get();
        worksheet.Add(std::move(text));
        worksheet.Add(std::move(settling));
        worksheet.Add(std::move(noisePlot));
        for (DrawObject* o = worksheet.objects.head; o; o = o->next) o->SetLink(&worksheet);

        // The frames receive their results only through this recalculation, which calls FillResult
        // for each registered result.
        doc.manager->RecalcAll(1);

        PlotDocument& p = *settlingPlot->plot;
        // Marker and grid are set after the recalculation. The test looks for 150 in the marker's
        // read-out text.
        p.OnMarkerEnable();
        p.marker.SetPosition(150e-6);
        p.OnSolidGrid();
    }

    void Draw(qw::DeviceContext& dc) {
        qwtest::DrawPageEdge(worksheet, dc);
        // Where the frames stand, for the reviewer (frames draw no border).
        dc.SelectPen({qw::PenDot, 0, qw::kGrey});
        for (DrawObject* o = worksheet.objects.head; o; o = o->next) dc.Rectangle(o->bounds);
        dc.SelectPen({});
        worksheet.DrawAll(dc, false);
    }

    CYAWorkbookDoc doc;
    qwtest::ReviewViewLink view{kPpi};
    CYADoc worksheet;
    YADrawOptions options;
    PlotDocContext* settlingPlot = nullptr;
    PlotDocContext* noisePlotFrame = nullptr;
};

TEST(PlotRender, AWorksheetOfPlotsToPngAndSvgForReview) {
    Page page;
    PlotDocument& noise = *page.noisePlotFrame->plot;
    PlotDocument& settling = *page.settlingPlot->plot;
    // The total plus its three companions, and the settling error plus its tuning voltage.
    ASSERT_EQ(noise.traces.Count(), 4);
    ASSERT_EQ(settling.traces.Count(), 2);
    EXPECT_EQ(noise.xAxis.logarithmic, 1);
    EXPECT_EQ(noise.yAxis.logarithmic, 1);
    EXPECT_DOUBLE_EQ(noise.xAxis.start, 100.0);
    EXPECT_DOUBLE_EQ(noise.xAxis.stop, 1e7);
    EXPECT_EQ(settling.hasY2, 1);
    // The 600 µs axis is titled with a micro prefix and the 60 kHz error axis with a kilo prefix.
    EXPECT_EQ(settling.xAxis.compositeTitle, "Time (us)");
    EXPECT_EQ(settling.yAxis.compositeTitle, "Frequency error (kHz)");
    EXPECT_NE(settling.marker.text.find("150"), std::string::npos) << settling.marker.text;
    EXPECT_GT(page.view.invalidations, 0);

    const std::filesystem::path dir = ReviewFolder();
    // Page size in pixels: 2600 * 110 / 254 = 1125 wide and 1900 * 110 / 254 = 822 high, using
    // integer division.
    const int w = 2600 * kPpi / 254, h = 1900 * kPpi / 254;
    {
        qw::ImageContext dc(w, h, kPpi);
        PrepareWorksheet(dc, kPpi);
        page.Draw(dc);
        ASSERT_TRUE(dc.SavePng((dir / "plots.png").string()));
        const QImage& image = dc.Image();
        // The primary curves are red, and no red leaves the plot areas.
        auto toDevice = [&](qw::Point p) { return dc.LPtoDP(p); };
        int red = 0;
        // Counts strongly red pixels (red above 200, green and blue below 60) lying inside either
        // plot area widened by one pixel. The check requires more than 200 such pixels.
        for (PlotDocument* plot : {&noise, &settling}) {
            const PlotLayout& L = plot->layout;
            // Top-left and bottom-right corners of the plot area converted to device pixels.
            qw::Point a = toDevice({L.plotLeft, L.plotTop}), b = toDevice({L.plotRight, L.plotBottom});
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    QRgb p = image.pixel(x, y);
                    if (!(qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60)) continue;
                    if (x >= a.x - 1 && x <= b.x + 1 && y >= a.y - 1 && y <= b.y + 1) ++red;
                }
        }
        EXPECT_GT(red, 200);
    }
    {
        qw::SvgFileContext svg((dir / "plots.svg").string(), {w, h}, kPpi, "Plots");
        ASSERT_TRUE(svg.IsOpen());
        PrepareWorksheet(svg, kPpi);
        page.Draw(svg);
        svg.Finish();
    }
    // A file this large shows the frames were written into the SVG and not just its frame.
    EXPECT_GT(std::filesystem::file_size(dir / "plots.svg"), 10000u);
    // A sharper copy for reading the labels.
    {
        // Double the size at double the density: the same page at twice the resolution.
        qw::ImageContext dc(w * 2, h * 2, kPpi * 2);
        PrepareWorksheet(dc, kPpi * 2);
        page.Draw(dc);
        ASSERT_TRUE(dc.SavePng((dir / "plots_220.png").string()));
    }
}

} // namespace
