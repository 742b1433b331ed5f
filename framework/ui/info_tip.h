#pragma once
// A small balloon with a multi-line text (and optionally an icon) whose tail
// points at a point of the screen. It appears after a short delay; a tip shown
// with hide-on-move disappears once the mouse has moved.

#include "platform/ui/timers.h"

#include <QIcon>
#include <QPainterPath>
#include <QWidget>

#include <functional>
#include <optional>

class CXInfoTip : public QWidget {
    Q_OBJECT
public:
    enum TimerId { kShowAndWatch = 1, kShowOnly = 2, kWatch = 3 };
    static constexpr int kWatchPeriodMs = 1500;
    static constexpr int kMargin = 7; // pixels around the text, and the tail's inset
    static constexpr int kTail = 15;  // the extra height the tail takes

    // The balloon's geometry for a text block of the given size.
    struct Shape {
        int width = 0;  // w
        int height = 0; // h + kTail
        QPainterPath path;
    };
    static Shape Layout(QSize textBlock, QSize icon);

    explicit CXInfoTip(QWidget* owner = nullptr);

    // Shows `text` with the tail at `point` (the cursor position when none),
    // after `delay` ms; with hideOnMove the tip goes once the mouse moves.
    void Show(const QString& text, std::optional<QPoint> point = std::nullopt, bool hideOnMove = false);
    void SetIcon(const QIcon& icon, QSize size);

    // Where the mouse is; replaceable so that tests can move it.
    std::function<QPoint()> cursorPosition;

    QString text;
    QPoint position;
    int delay = 10;
    int watchPeriod = kWatchPeriodMs; // how often a hide-on-move tip looks at the mouse (ms)
    QIcon icon;
    QSize iconSize;
    QColor background{255, 255, 225};
    bool IsTimerRunning(int id) const { return timers_.IsRunning(id); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnTimer(int id);
    void Appear();
    QSize TextBlock() const;
    qw::TimerSet timers_;
    QPoint cursorAtShow_; // where the mouse rested when the tip appeared
};
