/*
 * Checks LogWindowBuffer, a stream buffer that holds output in a put area and hands it to a
 * LogTextTarget. It does so when the area fills or the stream flushes, and it drops carriage
 * returns.
 */
#include "framework/log_buffer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Keeps each appended piece separately, so tests can count the pieces as well as check the joined
// text.
struct Collect : LogTextTarget {
    void AppendLogText(std::string_view t) override { pieces.emplace_back(t); }
    std::string All() const {
        std::string s;
        for (auto& p : pieces) s += p;
        return s;
    }
    std::vector<std::string> pieces;
};

TEST(LogWindowBuffer, CarriageReturnsAreDroppedAndFlushesAppend) {
    Collect log;
    LogWindowBuffer buffer(&log);
    std::ostream out(&buffer);
    out << "\tLoop gain low\r\n";
    EXPECT_TRUE(log.pieces.empty()); // still in the put area
    out.flush();
    EXPECT_EQ(log.All(), "\tLoop gain low\n");
    // Only carriage returns were written, and once they are dropped this flush appends no piece at
    // all.
    out << "\r\r" << std::flush;
    EXPECT_EQ(log.pieces.size(), 1u); // nothing left to append
}

TEST(LogWindowBuffer, LongTextGoesOutInPutAreaSizedPiecesWithNothingLost) {
    Collect log;
    LogWindowBuffer buffer(&log);
    std::ostream out(&buffer);
    std::string text;
    for (int i = 0; i < 250; ++i) text.push_back(static_cast<char>('a' + i % 26));
    out << text;
    // Three overflows sent 3 x 80 characters; 10 wait in the put area.
    ASSERT_EQ(log.pieces.size(), 3u);
    EXPECT_EQ(log.pieces[0].size(), LogWindowBuffer::kPutArea);
    out << std::flush;
    EXPECT_EQ(log.All(), text);
    // sputc stores x in the emptied put area and returns it; pubsync then appends it as its own
    // piece and returns 0.
    EXPECT_EQ(buffer.sputc('x'), 'x');
    EXPECT_EQ(buffer.pubsync(), 0);
    EXPECT_EQ(log.pieces.back(), "x");
}

} // namespace
