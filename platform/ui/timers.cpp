/*
 * Keeps one map from the caller's timer numbers to Qt's timer ids: SetTimer stops any timer under
 * the number before starting another, and timerEvent finds the Qt id in the map and passes the
 * caller's number to the callback; ids not in the map go to QObject.
 */
#include "platform/ui/timers.h"

#include <QTimerEvent>

namespace qw {

TimerSet::TimerSet(std::function<void(int)> onTimer, QObject* parent)
    : QObject(parent), onTimer_(std::move(onTimer)) {}

TimerSet::~TimerSet() {
    KillAll();
}

void TimerSet::SetTimer(int id, int periodMs) {
    KillTimer(id);
    timers_[id] = startTimer(std::max(periodMs, 0));
}

void TimerSet::KillTimer(int id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    killTimer(it->second);
    timers_.erase(it);
}

void TimerSet::KillAll() {
    for (auto& [id, qtId] : timers_) killTimer(qtId);
    timers_.clear();
}

void TimerSet::timerEvent(QTimerEvent* event) {
    for (auto& [id, qtId] : timers_) {
        if (qtId == event->timerId()) {
            int ours = id;
            if (onTimer_) onTimer_(ours);
            return;
        }
    }
    QObject::timerEvent(event);
}

} // namespace qw
