/*
 * Renders an SVG picture into a pixmap at the screen's pixel density and shows it in a frameless
 * splash window. Only one window exists at a time, tracked in a file-level pointer that Current
 * returns. Timer 1 ends the window: OnTimer closes it, which deletes it, and queues the stored
 * action on the application's event loop. The pointer is cleared both there and in the destructor,
 * so Current never returns a closed window.
 */
#include "app/ui/splash_window.h"

#include "platform/ui/timers.h"
#include "platform/ui_services.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>

namespace {
// The live splash window: set by the constructor, cleared when its timer ends or it is destroyed.
CSplashWnd* g_splash = nullptr;
}

bool CSplashWnd::enableSplash = true;

CSplashWnd* CSplashWnd::Current() {
    return g_splash;
}

void CSplashWnd::ShowSplashScreen(QWidget* owner, const QString& picturePath, int milliseconds,
                                  std::function<void()> onTimerEnd) {
    // A second call while a splash exists does nothing, and its action is dropped.
    if (!enableSplash || g_splash) return;
    QSvgRenderer renderer(picturePath);
    if (!renderer.isValid() || renderer.defaultSize().isEmpty()) {
        qw::MessageBox("Failed to find Splash bitmap - check resource defines");
        return;
    }
    const qreal ratio = owner ? owner->devicePixelRatioF() : qApp->devicePixelRatio();
    // The pixmap is sized in device pixels, so a 400x300 picture at ratio 2 becomes 800x600, while
    // rendering uses logical units; this keeps the picture sharp on dense screens.
    QPixmap pixmap(renderer.defaultSize() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    {
        // The painter is scoped so it finishes before the pixmap is moved into the window.
        QPainter painter(&pixmap);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(renderer.defaultSize())));
    }
    // WA_DeleteOnClose, set in the constructor, frees this window when it closes.
    auto* splash = new CSplashWnd(owner, std::move(pixmap), std::move(onTimerEnd));
    splash->timers_->SetTimer(1, milliseconds);
    splash->show();
    // repaint paints synchronously, whereas update would only schedule the paint.
    splash->repaint();
}

CSplashWnd::CSplashWnd(QWidget* owner, QPixmap pixmap, std::function<void()> onTimerEnd)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint), picture(std::move(pixmap)),
      onTimerEnd_(std::move(onTimerEnd)) {
    g_splash = this;
    setObjectName("qw_splash");
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::ArrowCursor);
    // The logical size of the pixmap gives a window as large as the picture's default size.
    setFixedSize(picture.deviceIndependentSize().toSize());
    // The main window is not shown yet, so the splash centres on the screen.
    if (QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    timers_ = new qw::TimerSet(
        [this](int id) {
            if (id == 1) OnTimer();
        },
        this);
}

CSplashWnd::~CSplashWnd() {
    if (g_splash == this) g_splash = nullptr;
}

void CSplashWnd::OnTimer() {
    // done_ makes a repeated timer event or direct call a no-op, so the action runs at most once.
    if (done_) return;
    done_ = true;
    timers_->KillAll();
    if (g_splash == this) g_splash = nullptr;
    // The action is taken out of the member before close(), which schedules this window's
    // deletion.
    std::function<void()> action = std::move(onTimerEnd_);
    QWidget* owner = parentWidget();
    close();
    // The owner redraws the area that the splash window covered.
    if (owner) owner->update();
    // The start-up command shows modal windows: it runs from the event loop,
    // after this window is gone.
    if (action) QMetaObject::invokeMethod(qApp, std::move(action), Qt::QueuedConnection);
}

void CSplashWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture);
}
