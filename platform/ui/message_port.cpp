#include "platform/ui/message_port.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <mutex>

namespace qw {
namespace {

QEvent::Type AppMessageEventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

class AppMessageEvent : public QEvent {
public:
    explicit AppMessageEvent(const PostedMessage& msg) : QEvent(AppMessageEventType()), message(msg) {}
    PostedMessage message;
};

} // namespace

class MessagePort::ReceiverObject : public QObject {
public:
    explicit ReceiverObject(Handler handler) : handler_(std::move(handler)) {}
    bool event(QEvent* e) override {
        if (e->type() != AppMessageEventType()) return QObject::event(e);
        if (handler_) handler_(static_cast<AppMessageEvent*>(e)->message);
        return true;
    }

private:
    Handler handler_;
};

// Shared between the port and the handles other threads hold. The receiver is
// cleared under the lock before it is destroyed, so a post either reaches a
// live receiver's queue (and is discarded with it) or fails.
class MessagePort::Channel : public MessageTarget {
public:
    explicit Channel(QObject* receiver) : receiver_(receiver) {}
    bool PostMessage(const PostedMessage& msg) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!receiver_) return false;
        QCoreApplication::postEvent(receiver_, new AppMessageEvent(msg));
        return true;
    }
    void Detach() {
        std::lock_guard<std::mutex> lock(mutex_);
        receiver_ = nullptr;
    }

private:
    std::mutex mutex_;
    QObject* receiver_;
};

MessagePort::MessagePort(Handler handler) : receiver_(new ReceiverObject(std::move(handler))) {
    channel_ = std::make_shared<Channel>(receiver_);
}

MessagePort::~MessagePort() {
    channel_->Detach();
    delete receiver_; // discards the events still queued for it
}

bool MessagePort::PostMessage(const PostedMessage& msg) {
    return channel_->PostMessage(msg);
}

std::shared_ptr<MessageTarget> MessagePort::Handle() const {
    return channel_;
}

QObject* MessagePort::Receiver() const {
    return receiver_;
}

} // namespace qw
