// Review pictures of the transient analysis: the frequency error (log scale)
// and the tuning voltage of an 860 -> 870 MHz channel change, through a
// synthesised passive and an active loop filter, with the 1 kHz lock time
// marked. Written to build/review/time_domain/.

#include "../time_design_fixture.h"
#include "pll/loop_filter_active.h"
#include "tests/support/test_paths.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// One plot panel: x in microseconds, y linear or log10.
void DrawPanel(QPainter& p, const QRect& box, const std::vector<double>& t, const std::vector<double>& y,
               bool logY, const QString& title, const QString& yUnits, double lockTime) {
    p.setPen(Qt::black);
    p.drawRect(box);
    p.drawText(box.adjusted(0, -22, 0, 0), Qt::AlignTop | Qt::AlignHCenter, title);
    // In log mode, values below 1e-3 are raised to 1e-3, so log10 stays finite at -3.
    auto value = [&](double v) { return logY ? std::log10(std::max(v, 1e-3)) : v; };
    double lo = 1e300, hi = -1e300;
    for (double v : y) {
        lo = std::min(lo, value(v));
        hi = std::max(hi, value(v));
    }
    // Log bounds are widened to whole decades, one grid row each. A range from 0.3 to 5.7 becomes
    // 0 to 6.
    if (logY) {
        lo = std::floor(lo);
        hi = std::ceil(hi);
    }
    // A flat trace would make hi equal lo and divide by zero in py. Adding one unit gives it a
    // span.
    if (hi <= lo) hi = lo + 1;
    const double t0 = t.front(), t1 = t.back();
    auto px = [&](double x) { return box.left() + (x - t0) / (t1 - t0) * box.width(); };
    auto py = [&](double v) { return box.bottom() - (value(v) - lo) / (hi - lo) * box.height(); };
    // Grid and labels.
    p.setPen(QColor(210, 210, 210));
    for (int i = 1; i < 10; ++i) {
        const int x = box.left() + box.width() * i / 10;
        p.drawLine(x, box.top(), x, box.bottom());
    }
    // Rows are one per decade in log mode and fixed at five on a linear scale.
    const int rows = logY ? static_cast<int>(hi - lo) : 5;
    for (int i = 1; i < rows; ++i) {
        const int yy = box.bottom() - box.height() * i / rows;
        p.drawLine(box.left(), yy, box.right(), yy);
    }
    p.setPen(Qt::black);
    // Six time labels at fifths of the span, in microseconds. A 1 ms run gives 0, 200, 400, 600,
    // 800 and 1000.
    for (int i = 0; i <= 10; i += 2) {
        const double x = t0 + (t1 - t0) * i / 10;
        p.drawText(QRectF(px(x) - 40, box.bottom() + 4, 80, 16), Qt::AlignHCenter,
                   QString::number(x * 1e6, 'g', 3));
    }
    p.drawText(QRectF(box.left(), box.bottom() + 20, box.width(), 16), Qt::AlignHCenter, "Time (us)");
    for (int i = 0; i <= rows; ++i) {
        const double v = lo + (hi - lo) * i / rows;
        const QString label = logY ? QString("1e%1").arg(v) : QString::number(v, 'g', 4);
        p.drawText(QRectF(box.left() - 74, box.bottom() - box.height() * i / rows - 8, 70, 16),
                   Qt::AlignRight | Qt::AlignVCenter, label);
    }
    p.save();
    // The painter is moved left of the box and turned -90 degrees, so the units read upward. save
    // and restore undo the turn before the trace is drawn.
    p.translate(box.left() - 86, box.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-80, -8, 160, 16), Qt::AlignCenter, yUnits);
    p.restore();
    // Trace.
    p.setPen(QPen(QColor(0, 70, 170), 1.2));
    for (size_t i = 1; i < t.size(); ++i) p.drawLine(QPointF(px(t[i - 1]), py(y[i - 1])), QPointF(px(t[i]), py(y[i])));
    // A lock time of 0 means no valid 1 kHz lock, and then no marker is drawn.
    if (lockTime > 0) {
        p.setPen(QPen(QColor(200, 0, 0), 1.5, Qt::DashLine));
        p.drawLine(QPointF(px(lockTime), box.top()), QPointF(px(lockTime), box.bottom()));
        p.drawText(QPointF(px(lockTime) + 4, box.top() + 14),
                   QString("lock to 1 kHz: %1 us").arg(lockTime * 1e6, 0, 'f', 1));
    }
}

void Picture(timetest::TimeDesign& d, const char* name, const char* filterName) {
    // The stop time is fixed at 1 ms and flagged as a user value before the recompute.
    d.time.stopTime.SetValue(1e-3, 0);
    d.time.stopTime.flags |= ELDouble::UserValue;
    d.time.Recompute(&d.doc.manager, 1);
    ASSERT_EQ(d.time.LastOutcome(), TransientOutcome::Complete);
    const TransientTraces& tr = d.time.Traces();
    ASSERT_GT(tr.time.size(), 10u);
    std::vector<double> error;
    // The error is measured against the 870 MHz target. In the log panel, any value below 1e-3 Hz
    // is shown at 1e-3.
    for (double f : tr.frequency) error.push_back(std::abs(f - 870e6) + 1e-14);
    // An invalid lock time becomes 0, which fails the check below but still lets the picture be
    // drawn, without a marker.
    const double lock = d.report.stats.frequencyLock1.valid ? d.report.stats.frequencyLock1.time : 0.0;
    EXPECT_GT(lock, 0.0);

    QImage image(900, 720, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    p.setFont(font);
    p.drawText(QRect(0, 6, 900, 20), Qt::AlignHCenter,
               QString("Channel change 860 -> 870 MHz, fPD 1 MHz, %1 loop filter").arg(filterName));
    // Both panels share the time axis and the same lock marker.
    DrawPanel(p, QRect(110, 60, 760, 260), tr.time, error, true, "Abs Frequency Error", "Hz", lock);
    DrawPanel(p, QRect(110, 410, 760, 260), tr.time, tr.nodeVoltage, false, "Tuning voltage (state 2)", "V",
              lock);
    p.end();
    const auto path = qwtest::ReviewDir("time_domain") / name;
    ASSERT_TRUE(image.save(QString::fromStdString(path.string())));
}

} // namespace

TEST(TimeDomainReview, ChannelChangeThroughPassiveAndActiveFilters) {
    {
        timetest::TimeDesign d;
        d.Synthesise(20e3);
        Picture(d, "channel_change_passive.png", "passive third-order");
    }
    {
        timetest::TimeDesign d;
        // The filter type is chosen before Synthesise, so the design is made for that filter.
        ASSERT_TRUE(d.manager.SetFilterType(2, 0));
        d.Synthesise(20e3);
        Picture(d, "channel_change_active.png", "active (ideal op-amp)");
    }
}
