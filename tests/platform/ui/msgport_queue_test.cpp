/*
 * Tests MessagePort, which queues PostedMessage values and hands them to its handler from the
 * event loop, never inside the posting call. The tests cover delivery order and text, posts from
 * worker threads through a shared handle, and a handle that outlives its port. In that last case,
 * posts are refused and already queued messages are not handled.
 */
#include "platform/ui/message_port.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using qw::MessagePort;
using qw::PostedMessage;

TEST(MessagePort, PostedMessagesRunLaterInOrderWithTheirText) {
    std::vector<PostedMessage> seen;
    MessagePort port([&](const PostedMessage& m) { seen.push_back(m); });
    EXPECT_TRUE(port.PostMessage({qw::WM_APP_RECALC, 0, 0, {}}));
    EXPECT_TRUE(port.PostMessage({qw::WM_APP_TASK_LINK, 0, 0, "task3"}));
    EXPECT_TRUE(seen.empty()); // nothing runs inside the poster
    // Delivers the events already posted to the port's receiver synchronously, so the handler
    // results can be checked right after.
    QCoreApplication::sendPostedEvents(port.Receiver());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, qw::WM_APP_RECALC);
    EXPECT_EQ(seen[1].message, qw::WM_APP_TASK_LINK);
    EXPECT_EQ(seen[1].text, "task3");
}

TEST(MessagePort, PostsFromWorkerThreadsAllArriveOnTheOwnerThread) {
    const auto owner = std::this_thread::get_id();
    int count = 0;
    bool wrongThread = false;
    MessagePort port([&](const PostedMessage& m) {
        wrongThread |= std::this_thread::get_id() != owner;
        count += static_cast<int>(m.lParam);
    });
    std::shared_ptr<qw::MessageTarget> handle = port.Handle();
    std::vector<std::thread> workers;
    // Four threads times 250 posts, each with lParam 1, must sum to exactly 1000.
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([handle] {
            for (int i = 0; i < 250; ++i) handle->PostMessage({qw::WM_APP_ANALYSER, 0, 1, {}});
        });
    for (auto& w : workers) w.join();
    // qWaitFor keeps processing events for up to 5000 ms until the count reaches 1000.
    EXPECT_TRUE(QTest::qWaitFor([&] { return count == 1000; }, 5000));
    EXPECT_FALSE(wrongThread);
}

TEST(MessagePort, AHandleOutlivingItsPortRefusesPostsAndQueuedMessagesAreDropped) {
    int handled = 0;
    std::shared_ptr<qw::MessageTarget> handle;
    {
        MessagePort port([&](const PostedMessage&) { ++handled; });
        handle = port.Handle();
        // Accepted while the port exists, yet the port's destruction at the closing brace keeps
        // this message from ever reaching the handler.
        EXPECT_TRUE(handle->PostMessage({qw::WM_APP_ANALYSER, 0, 1, {}}));
    }
    EXPECT_FALSE(handle->PostMessage({qw::WM_APP_ANALYSER, 0, 1, {}}));
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, 0);
}

} // namespace
