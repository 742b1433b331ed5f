// Review pictures of the loop filters: for one synthesised design of each
// filter type, the open-loop gain |G Z| (dB) and phase against offset
// frequency, with the 0 dB crossing marked and the requested bandwidth and
// margin written beside it. The pictures go to build/review/loop_filters/.
// The test also checks what the pictures show: the crossing found on the
// plotted curve lies at the loop bandwidth the filter reports.

#include "../../support/fake_design_context.h"
#include "../../support/test_paths.h"
#include "elements/object_templates.h"
#include "elements/template_source.h"
#include "platform/files.h"
#include "pll/loop_filter_active.h"
#include "pll/loop_filter_integrated.h"
#include "pll/loop_filter_manager.h"
#include "pll/loop_filter_passive.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <string>

namespace {

using cd = std::complex<double>;

// The using-declaration makes DesignContext::SetLinks public here, so the test can attach the two
// Stand objects as the PLL and Frequency models; the constructors are inherited unchanged.
class ReviewContext : public qwtest::FakeDesignContext {
public:
    using DesignContext::SetLinks;
    using FakeDesignContext::FakeDesignContext;
};

// A plain model object with one parameter, standing in for the PLL and the
// channel of the integrated filter's design.
class Stand : public ELObject {
public:
    // The one parameter is declared under the name the caller passes (Icp or Frequency) and then
    // given its value.
    Stand(YAWorkbookDocObject* document, const char* name, double value) : ELObject("STAND", document) {
        DeclareParameter(parameter, name, 1);
        parameter.SetValue(value, 0);
    }
    // The integrated filter's loopGainTerm captures the pll Stand by reference and reads this
    // value on each call, so changing it later also changes the gain.
    ELDouble parameter;
};

// The three vectors run in parallel: entry i of each belongs to the same sample.
struct Curve {
    std::vector<double> f, gainDb, phaseDeg;
};

Curve Sweep(const std::function<cd(double)>& openLoop) {
    Curve c;
    // 601 samples, 100 per decade, so neighbouring frequencies differ by a factor of 10^(1/100),
    // about 2.3%. For example, i = 300 gives 10^5 = 100 kHz.
    for (int i = 0; i <= 600; ++i) {
        const double f = std::pow(10.0, 2.0 + 6.0 * i / 600.0); // 100 Hz .. 100 MHz
        const cd a = openLoop(f);
        c.f.push_back(f);
        // A gain of magnitude 10 gives 20 dB, and a magnitude of 0.1 gives -20 dB.
        c.gainDb.push_back(20.0 * std::log10(std::abs(a)));
        double phase = std::arg(a) * 180.0 / M_PI;
        // Unwrapped, so the phase falls on below -180 degrees.
        if (!c.phaseDeg.empty())
            while (phase - c.phaseDeg.back() > 180.0) phase -= 360.0;
        // Only upward jumps are undone. If the previous sample was -179 degrees and arg now
        // returns +179, the difference is 358, so the stored value becomes -181.
        c.phaseDeg.push_back(phase);
    }
    return c;
}

// The first 0 dB crossing of the sampled curve, interpolated in log f.
double CrossingOf(const Curve& c) {
    // The search needs a sample strictly above 0 dB followed by one at or below it. A curve that
    // starts below 0 dB, or never crosses, falls through to 0.0.
    for (std::size_t i = 1; i < c.f.size(); ++i)
        if (c.gainDb[i - 1] > 0.0 && c.gainDb[i] <= 0.0) {
            // t is the fraction of the step taken before the crossing. Gains of 3 dB and -1 dB
            // give t = 3/4, which places the crossing three quarters of the way along the step in
            // log f.
            const double t = c.gainDb[i - 1] / (c.gainDb[i - 1] - c.gainDb[i]);
            return std::pow(10.0, std::log10(c.f[i - 1]) + t * (std::log10(c.f[i]) - std::log10(c.f[i - 1])));
        }
    // A result of 0 makes the ratio test in the caller fail rather than pass.
    return 0.0;
}

// The gain pane runs from y 60 to 340 and the phase pane from 380 to 640. The 40-pixel gap around
// mid keeps the two traces apart.
void Draw(const Curve& c, double crossing, double margin, const std::string& title, const std::string& path) {
    const int w = 1000, h = 700, left = 90, right = 910, top = 60, mid = 360, bottom = 640;
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font("DejaVu Sans");
    font.setPixelSize(14);
    p.setFont(font);
    // Maps the sweep's decades 2 to 8 onto the plot width: x(100) = 90, x(1e5) = 500, x(1e8) =
    // 910.
    auto x = [&](double f) { return left + (std::log10(f) - 2.0) / 6.0 * (right - left); };
    // yGain(120) = 60, yGain(0) = 200 and yGain(-120) = 340.
    auto yGain = [&](double db) { return top + (120.0 - db) / 240.0 * (mid - 20 - top); }; // +120 .. -120 dB
    auto yPhase = [&](double deg) {
        // yPhase(-90) = 380, yPhase(-180) = 510 and yPhase(-270) = 640.
        return mid + 20 + (-90.0 - deg) / 180.0 * (bottom - mid - 20);
    }; // -90 .. -270

    p.drawText(left, 30, QString::fromStdString(title));
    p.setPen(QPen(QColor(210, 210, 210), 1));
    // Each grid loop switches to black for its label and back to grey afterwards, so the next grid
    // line is drawn grey again.
    for (int d = 2; d <= 8; ++d) {
        p.drawLine(QPointF(x(std::pow(10.0, d)), top), QPointF(x(std::pow(10.0, d)), bottom));
        p.setPen(Qt::black);
        p.drawText(QPointF(x(std::pow(10.0, d)) - 14, bottom + 20), QString("1e%1").arg(d));
        p.setPen(QPen(QColor(210, 210, 210), 1));
    }
    for (int db = -120; db <= 120; db += 40) {
        p.drawLine(QPointF(left, yGain(db)), QPointF(right, yGain(db)));
        p.setPen(Qt::black);
        p.drawText(QPointF(20, yGain(db) + 5), QString("%1 dB").arg(db));
        p.setPen(QPen(QColor(210, 210, 210), 1));
    }
    for (int deg = -90; deg >= -270; deg -= 45) {
        p.drawLine(QPointF(left, yPhase(deg)), QPointF(right, yPhase(deg)));
        p.setPen(Qt::black);
        p.drawText(QPointF(20, yPhase(deg) + 5), QString("%1 deg").arg(deg));
        p.setPen(QPen(QColor(210, 210, 210), 1));
    }
    p.setPen(QPen(Qt::black, 1));
    // Drawn after the grey grid so the black 0 dB reference lies on top of it.
    p.drawLine(QPointF(left, yGain(0)), QPointF(right, yGain(0)));
    p.drawText(QPointF(right - 170, bottom + 40), "Offset frequency (Hz)");

    QPainterPath gain, phase;
    for (std::size_t i = 0; i < c.f.size(); ++i) {
        // Clamping holds out-of-range samples on the edge of their own pane. A gain of +150 dB
        // stays at y 60 instead of being drawn above the pane.
        const QPointF g(x(c.f[i]), std::clamp(yGain(c.gainDb[i]), double(top), double(mid - 20)));
        const QPointF ph(x(c.f[i]), std::clamp(yPhase(c.phaseDeg[i]), double(mid + 20), double(bottom)));
        if (i == 0) {
            gain.moveTo(g);
            phase.moveTo(ph);
        } else {
            gain.lineTo(g);
            phase.lineTo(ph);
        }
    }
    p.setPen(QPen(QColor(200, 0, 0), 2));
    p.drawPath(gain);
    p.setPen(QPen(QColor(0, 0, 200), 2));
    p.drawPath(phase);

    // The crossing: a vertical line through both panes and the margin
    // above -180 degrees.
    p.setPen(QPen(QColor(0, 140, 0), 1, Qt::DashLine));
    p.drawLine(QPointF(x(crossing), top), QPointF(x(crossing), bottom));
    p.setPen(QPen(QColor(0, 140, 0), 2));
    p.drawEllipse(QPointF(x(crossing), yGain(0)), 5, 5);
    // A 45 degree margin puts the green bar from -180 up to -135 degrees.
    const double phaseAt = margin - 180.0;
    p.drawLine(QPointF(x(crossing), yPhase(-180.0)), QPointF(x(crossing), yPhase(phaseAt)));
    p.drawText(QPointF(x(crossing) + 8, yGain(0) - 10),
               QString("0 dB at %1 kHz").arg(crossing / 1e3, 0, 'f', 2));
    p.drawText(QPointF(x(crossing) + 8, yPhase(phaseAt) + 20),
               QString("phase margin %1 deg").arg(margin, 0, 'f', 2));
    p.end();
    // An ASSERT inside a void helper leaves only Draw. The failure is recorded, and the loop in
    // the test carries on.
    ASSERT_TRUE(image.save(QString::fromStdString(path)));
}

} // namespace

TEST(LoopFilterReview, OpenLoopGainAndPhaseOfEachFilterType) {
    ELObjTemplateManager templates;
    // The templates are read and installed globally before any filter manager is built. They are
    // uninstalled at the end, after both manager blocks have closed.
    ReadTemplateSource(qw::ReadFileText(qwtest::SourceDir() / "data/templates/loop_filters.txt"), templates);
    SetTemplateManager(&templates);
    qwtest::FakeDesignDocument doc;
    ReviewContext context(&doc.owner);
    Stand pll(&doc.owner, "Icp", 1e-3);
    Stand channel(&doc.owner, "Frequency", 915e6);
    DesignContext::ModelLinks pllLinks, channelLinks;
    pllLinks.node = &pll;
    channelLinks.node = &channel;
    context.SetLinks(DesignContext::Model::PLL, pllLinks);
    context.SetLinks(DesignContext::Model::Frequency, channelLinks);
    // Icp 1 mA, Kv 20 MHz/V, N 868 for the designed filters.
    context.rules.loopGainTerm = [](double f) { return 1e-3 / (2 * M_PI) * 20e6 / (cd(0, 1) * f * 868.0); };
    // The 100 kHz default matches the bandwidth named in the picture titles and the bandwidth the
    // crossing is checked against.
    context.rules.defaultLoopBandwidth = 100e3;
    const auto dir = qwtest::ReviewDir("loop_filters");
    {
        // Each manager lives in its own block, so it is destroyed before the integrated filter's
        // manager is made.
        ELO_LoopFilterManager manager(&doc.owner, context);
        for (int type : {1, 2}) {
            manager.SetFilterType(type, 0);
            ELO_LoopFilter& f = *manager.Filter();
            // The filter is recomputed before the sweep, which then reads its current ForwardGain
            // and GetImpedance.
            f.Recompute(&doc.manager, 1);
            const Curve c = Sweep([&](double x) { return f.ForwardGain(x) * f.GetImpedance(x); });
            const double crossing = CrossingOf(c);
            // The crossing must lie within 1% of the reported loopBandwidth. The samples are 2.3%
            // apart, so this test depends on the interpolation in CrossingOf.
            EXPECT_NEAR(crossing / f.loopBandwidth.value, 1.0, 0.01) << type;
            const cd a = f.ForwardGain(crossing) * f.GetImpedance(crossing);
            // The margin is the open-loop phase plus 180. For example, arg = -135 degrees gives
            // 45.
            const double margin = std::arg(a) * 180.0 / M_PI + 180.0;
            EXPECT_NEAR(margin, 45.0, 0.5) << type;
            Draw(c, crossing, margin, f.GetTypeName() + ": designed for 100 kHz and 45 deg (last pole 1 MHz)",
                 (dir / (f.GetTypeName() + "_open_loop.png")).string());
        }
    }
    // The integrated filter of the chip with the on-chip filter, with its
    // first mode's values typed in (Icp 0.5 mA, Kv 82.5 MHz/V, N 915/26).
    context.spec.chipCode = 4140;
    // Capturing pll by reference means the gain uses the 0.5 mA set below, not the 1 mA the Stand
    // was built with.
    context.rules.loopGainTerm = [&](double f) {
        return pll.parameter.value / (2 * M_PI) * 82.5e6 / (cd(0, 1) * f * (915.0 / 26.0));
    };
    {
        ELO_LoopFilterManager manager(&doc.owner, context);
        manager.SetFilterType(3, 0);
        auto& f = static_cast<ELO_LoopFilterIntegrated&>(*manager.Filter());
        // The charge-pump current and the component values are all typed in before Recompute, so
        // the recompute starts from them.
        pll.parameter.SetValue(0.5e-3, 0);
        const std::pair<ELDouble*, double> values[] = {
            {&f.icpLpf, 0.5e-3}, {&f.r1p, 820.0},   {&f.c1p, 1.1e-9}, {&f.cz, 120e-9},
            {&f.r2pi, 180.0},    {&f.c2pi, 6.8e-9}, {&f.r2pl, 10e3},  {&f.c2pl, 68e-12}};
        for (const auto& [p, v] : values) p->SetValue(v, 0);
        f.table.kvTable = Vector<double>();
        f.coefficients.kvRatio = 0.2;
        f.Recompute(&doc.manager, 0);
        const Curve c = Sweep([&](double x) { return f.ForwardGain(x) * f.GetImpedance(x); });
        const double crossing = CrossingOf(c);
        // Only the bandwidth is checked here. The margin drawn is the filter's own phaseMargin,
        // not a value measured from the curve.
        EXPECT_NEAR(crossing / f.loopBandwidth.value, 1.0, 0.01);
        Draw(c, crossing, f.phaseMargin.value, "Integrated: mode \"Narrow\" of the chip table at 915 MHz",
             (dir / "Integrated_open_loop.png").string());
    }
    // Clears the global template manager, so later tests do not see this test's templates.
    SetTemplateManager(nullptr);
}
