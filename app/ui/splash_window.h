#pragma once
// The splash window: the start-up picture, centred on the screen, shown once
// per run while the main window comes up. When its timer ends it closes and
// runs the action it was given (the application's start-up command).

#include <QPixmap>
#include <QWidget>

#include <functional>

namespace qw {
class TimerSet;
}

class CSplashWnd : public QWidget {
    Q_OBJECT
public:
    // Shows the splash window unless `enableSplash` is off or one exists. A
    // picture that cannot be read gives "Failed to find Splash bitmap - check
    // resource defines" and no window (and so no action).
    static void ShowSplashScreen(QWidget* owner, const QString& picturePath, int milliseconds,
                                 std::function<void()> onTimerEnd);
    // The splash window while it exists.
    static CSplashWnd* Current();
    // Whether the command line allows a splash window.
    static bool enableSplash;

    ~CSplashWnd() override;
    // The end of the timer: the window closes, then the action runs from the
    // event loop.
    void OnTimer();

    QPixmap picture;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CSplashWnd(QWidget* owner, QPixmap picture, std::function<void()> onTimerEnd);
    std::function<void()> onTimerEnd_;
    qw::TimerSet* timers_;
    bool done_ = false;
};
