#pragma once
// Posted application messages as queued events on a window. A MessagePort
// belongs to one window (or any object of the user-interface thread); posting
// to it from any thread queues the message, and the owner's handler runs from
// the event loop, after the code that posted has returned. Once the port is
// gone, posts through handles that other threads still hold fail quietly.

#include "platform/messages.h"

#include <functional>
#include <memory>

class QObject;

namespace qw {

class MessagePort : public MessageTarget {
public:
    using Handler = std::function<void(const PostedMessage&)>;

    // The handler runs on the thread that creates the port.
    explicit MessagePort(Handler handler);
    ~MessagePort() override;
    MessagePort(const MessagePort&) = delete;
    MessagePort& operator=(const MessagePort&) = delete;

    bool PostMessage(const PostedMessage& msg) override;

    // A handle for other threads: it stays valid after the port is destroyed,
    // and posts through it then return false.
    std::shared_ptr<MessageTarget> Handle() const;

    // The object that receives the queued events (for tests that flush them).
    QObject* Receiver() const;

private:
    class Channel;
    class ReceiverObject;
    std::shared_ptr<Channel> channel_;
    ReceiverObject* receiver_;
};

} // namespace qw
