#pragma once
// Posted application messages. A window that receives deferred work implements
// MessageTarget; posting never runs the handler inside the caller, it queues the
// message for the target's event loop. Posting is thread-safe.

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace qw {

// The application message numbers, kept from the old message map so that the
// analyser's worker and the documents agree on them.
enum AppMessage : std::uint32_t {
    WM_APP_TASK_LINK = 0x8001, // a hyperlink clicked in a rich-text page
    WM_APP_RECALC = 0x8002,    // run the incremental recalculation
    WM_APP_ANALYSER = 0x8004,  // a spectrum analyser has a new spectrum
    WM_COMMAND_POST = 0x0111,  // a menu command posted for later routing
};

struct PostedMessage {
    PostedMessage() = default;
    PostedMessage(std::uint32_t message, std::intptr_t wParam = 0, std::intptr_t lParam = 0,
                  std::string text = {})
        : message(message), wParam(wParam), lParam(lParam), text(std::move(text)) {}

    std::uint32_t message = 0;
    std::intptr_t wParam = 0;
    std::intptr_t lParam = 0;
    // A text the message carries by value (the target of a clicked link), so
    // that nothing the receiver reads can die while the message is queued.
    std::string text;
};

class MessageTarget {
public:
    virtual ~MessageTarget() = default;
    // Queues the message; returns false when the target can no longer accept it.
    virtual bool PostMessage(const PostedMessage& msg) = 0;
};

// An in-memory queue, used where no window exists (tests, headless tools).
class MemoryMessageQueue : public MessageTarget {
public:
    bool PostMessage(const PostedMessage& msg) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (refuse_) return false;
        queue_.push_back(msg);
        return true;
    }
    // Removes and returns the oldest message; false when the queue is empty.
    bool Take(PostedMessage& out) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.empty()) return false;
        out = queue_.front();
        queue_.pop_front();
        return true;
    }
    std::size_t Size() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return queue_.size();
    }
    // Makes later posts fail, as a destroyed window would.
    void SetRefuse(bool refuse) {
        std::lock_guard<std::mutex> lock(mutex_);
        refuse_ = refuse;
    }

private:
    mutable std::mutex mutex_;
    std::deque<PostedMessage> queue_;
    bool refuse_ = false;
};

} // namespace qw
