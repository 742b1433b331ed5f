/*
 * Shows a balloon tip after a delay. Show stores the text and anchor point, then starts a one-shot
 * timer in the timer set. When the timer fires, OnTimer calls Appear, which sizes the window to
 * Layout's shape, masks it to that outline and moves it so the tail points at the anchor. A
 * hide-on-move tip then checks the cursor every watchPeriod ms and hides once the cursor has left
 * where it rested. paintEvent rebuilds the same Layout, so the painted outline matches the mask.
 */
#include "framework/ui/info_tip.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QRegion>

CXInfoTip::CXInfoTip(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint), timers_([this](int id) { OnTimer(id); }) {
    setObjectName("qw_info_tip");
    setAttribute(Qt::WA_ShowWithoutActivating);
    // TextBlock measures with font(), so the text is measured and drawn in the application font.
    setFont(QApplication::font());
    cursorPosition = [] { return QCursor::pos(); };
    hide();
}

// Example: a 100x30 block with no icon gives w = 114 and h = 44, so height = 59 and the tail's tip
// is at (7, 52), 7 pixels above the bottom.
CXInfoTip::Shape CXInfoTip::Layout(QSize block, QSize iconSize) {
    int w = block.width() + 2 * kMargin;
    int h = block.height() + 2 * kMargin;
    if (!iconSize.isEmpty()) {
        // The 5 pixels are the gap between icon and text, which paintEvent repeats as kMargin + 5
        // = 12.
        w += iconSize.width() + 5;
        h = std::max(h, iconSize.height());
    }
    Shape s;
    s.width = w;
    s.height = h + kTail;
    s.path.addRoundedRect(QRectF(0, 0, w, h), kMargin / 2.0, kMargin / 2.0);
    QPainterPath tail;
    tail.addPolygon(
        QPolygonF({QPointF(kMargin, h - kMargin), QPointF(kMargin, h + 8), QPointF(15, h - kMargin)}));
    tail.closeSubpath();
    s.path = s.path.united(tail);
    return s;
}

void CXInfoTip::SetIcon(const QIcon& i, QSize size) {
    icon = i;
    iconSize = size;
}

QSize CXInfoTip::TextBlock() const {
    return QFontMetrics(font())
        .boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop, text)
        .size();
}

void CXInfoTip::Show(const QString& t, std::optional<QPoint> point, bool hideOnMove) {
    text = t;
    position = point ? *point : cursorPosition();
    // A new Show cancels a pending appearance or a running watch from the previous tip, so the
    // delay starts again.
    timers_.KillAll();
    timers_.SetTimer(hideOnMove ? kShowAndWatch : kShowOnly, delay);
}

void CXInfoTip::Appear() {
    Shape s = Layout(TextBlock(), icon.isNull() ? QSize() : iconSize);
    resize(s.width, s.height);
    // The mask leaves the corners outside the rounded rectangle and tail transparent.
    setMask(QRegion(s.path.toFillPolygon().toPolygon()));
    // The tail's tip (kMargin, h + 8) lands on `position`.
    move(position.x() - kMargin, position.y() - s.height + kMargin);
    show();
    raise();
    update();
}

void CXInfoTip::OnTimer(int id) {
    // Each timer fires once; only the watch is armed again below.
    timers_.KillTimer(id);
    if (id == kShowAndWatch || id == kShowOnly) {
        Appear();
        if (id == kShowAndWatch) {
            // The watch compares with where the mouse rested when the tip
            // appeared, not with the point the tail marks: a tip over a list
            // cell stays while the mouse stays still.
            cursorAtShow_ = cursorPosition();
            timers_.SetTimer(kWatch, watchPeriod);
        }
    } else if (id == kWatch) {
        if (cursorPosition() != cursorAtShow_) {
            hide();
        } else {
            timers_.SetTimer(kWatch, watchPeriod);
        }
    }
}

void CXInfoTip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Shape s = Layout(TextBlock(), icon.isNull() ? QSize() : iconSize);
    p.fillPath(s.path, background);
    p.setPen(QPen(palette().color(QPalette::WindowText), 1));
    p.drawPath(s.path);
    int left = kMargin;
    if (!icon.isNull()) {
        icon.paint(&p, QRect(QPoint(kMargin, kMargin), iconSize));
        // The text starts 5 pixels after an icon drawn at kMargin, matching the width Layout
        // added.
        left = iconSize.width() + 12;
    }
    p.setPen(palette().color(QPalette::ToolTipText));
    p.drawText(QRect(left, kMargin, s.width, s.height), Qt::AlignLeft | Qt::AlignTop, text);
}
