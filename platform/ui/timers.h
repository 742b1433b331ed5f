#pragma once
// Numbered timers of one window: starting a timer with a number that runs
// already restarts it, and each tick calls the owner's handler with the number.

#include <QObject>

#include <functional>
#include <map>

namespace qw {

class TimerSet : public QObject {
    Q_OBJECT
public:
    explicit TimerSet(std::function<void(int)> onTimer, QObject* parent = nullptr);
    ~TimerSet() override;

    // Starts (or restarts) timer `id` with a period in milliseconds (>= 0).
    void SetTimer(int id, int periodMs);
    void KillTimer(int id);
    void KillAll();
    bool IsRunning(int id) const { return timers_.count(id) != 0; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    std::function<void(int)> onTimer_;
    std::map<int, int> timers_; // our number -> Qt's timer id
};

} // namespace qw
