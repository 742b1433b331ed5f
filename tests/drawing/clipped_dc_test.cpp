#include "drawing/clipped_dc.h"
#include "platform/recording_dc.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using qw::Point;

struct Case {
    const char* what;
    std::vector<Point> points; // MoveTo the first, LineTo the rest
    std::vector<std::string> lines;
    int outcode;
    Point current;
};

// With the clip (0, 0, 100, 100); crossings worked out by hand.
TEST(ClippedDC, DrawsOnlyTheInsidePieces) {
    const Case cases[] = {
        {"inside", {{10, 10}, {50, 50}}, {"Line (10,10)-(50,50)"}, 0, {50, 50}},
        {"enters from the left", {{-10, 5}, {10, 5}}, {"Line (0,5)-(10,5)"}, 0, {10, 5}},
        {"crosses right through", {{-50, 50}, {150, 50}}, {"Line (0,50)-(100,50)"}, 2, {150, 50}},
        {"stays outside", {{-50, -50}, {-10, -50}}, {}, 9, {-10, -50}},
        // Out through the bottom edge, back in at x = 50 + MulDiv(10, -50, -100) = 55.
        {"leaves and returns",
         {{50, 50}, {50, 150}, {60, 50}},
         {"Line (50,50)-(50,100)", "Line (55,100)-(60,50)"},
         0,
         {60, 50}},
        {"edges are inside", {{0, 0}, {100, 100}}, {"Line (0,0)-(100,100)"}, 0, {100, 100}},
        // Diagonal through a corner region: enters the top edge at x = 10.
        {"enters through the top", {{-10, -20}, {20, 40}}, {"Line (0,0)-(20,40)"}, 0, {20, 40}},
        // Runs along the outside of the top edge: parallel, nothing drawn.
        {"parallel outside", {{-20, -5}, {120, -5}}, {}, 10, {120, -5}},
        {"right above, then down in", {{150, -50}, {50, 50}}, {"Line (100,0)-(50,50)"}, 0, {50, 50}},
    };
    for (const auto& c : cases) {
        qw::RecordingContext dc;
        ClippedDC clipped(dc, {0, 0, 100, 100});
        clipped.MoveTo(c.points[0]);
        for (std::size_t i = 1; i < c.points.size(); ++i) clipped.LineTo(c.points[i]);
        EXPECT_EQ(dc.Summary(), c.lines) << c.what;
        EXPECT_EQ(clipped.outcode, c.outcode) << c.what;
        EXPECT_EQ(clipped.current, c.current) << c.what;
    }
}

TEST(ClippedDC, MoveToTouchesTheDeviceOnlyInside) {
    qw::RecordingContext dc;
    ClippedDC clipped(dc, {100, 100, 0, 0}); // normalised by the maker
    EXPECT_EQ(clipped.clip, (qw::Rect{0, 0, 100, 100}));
    clipped.MoveTo({-5, 200});
    EXPECT_EQ(clipped.outcode, ClippedDC::kLeft | ClippedDC::kBelowBottom);
    EXPECT_EQ(dc.GetCurrentPosition(), (Point{0, 0}));
    clipped.MoveTo({40, 60});
    EXPECT_EQ(clipped.outcode, 0);
    EXPECT_EQ(dc.GetCurrentPosition(), (Point{40, 60}));
}

TEST(ClippedDC, ExtremeCoordinatesNeitherWrapNorDivideByZero) {
    // What an unmappable value (the logarithm of zero) turns into: the int
    // extremes. The pieces drawn still end on the edges.
    qw::RecordingContext dc;
    ClippedDC clipped(dc, {0, 0, 1000, 1000});
    clipped.MoveTo({500, 500});
    clipped.LineTo({500, INT_MIN}); // straight up out of the box
    clipped.LineTo({INT_MAX, INT_MIN});
    clipped.LineTo({INT_MIN, INT_MAX});
    clipped.LineTo({600, 400});
    const std::vector<std::string> expect = {
        "Line (500,500)-(500,0)",
        // From (INT_MIN, INT_MAX) to (600, 400): enters through the bottom edge
        // very near x = 600 (the slope is 2^31 / 2^31: one unit of x per unit of y).
        "Line (0,1000)-(600,400)",
    };
    ASSERT_EQ(dc.Calls().size(), 2u);
    EXPECT_EQ(dc.Calls()[0].ToString(), expect[0]);
    // The entry point lies on the box's edge.
    Point entry = dc.Calls()[1].points[0];
    EXPECT_TRUE(entry.x == 0 || entry.y == 1000) << dc.Calls()[1].ToString();
    EXPECT_GE(entry.x, 0);
    EXPECT_LE(entry.x, 1000);
    EXPECT_EQ(dc.Calls()[1].points[1], (Point{600, 400}));
    // Zero-length and vertical pieces outside: nothing, and no division.
    qw::RecordingContext dc2;
    ClippedDC c2(dc2, {0, 0, 10, 10});
    c2.MoveTo({-5, -5});
    c2.LineTo({-5, -5});
    c2.LineTo({-5, 50});
    EXPECT_TRUE(dc2.Calls().empty());
}

// The segments a recording holds, with polylines taken apart.
std::vector<std::pair<Point, Point>> Segments(const qw::RecordingContext& dc) {
    std::vector<std::pair<Point, Point>> segments;
    for (const auto& call : dc.Calls())
        for (std::size_t i = 1; i < call.points.size(); ++i)
            segments.push_back({call.points[i - 1], call.points[i]});
    return segments;
}

TEST(ClippedDC, APolylineDrawsTheSamePiecesInOneCallPerVisibleRun) {
    // A zigzag that leaves the box (0, 0, 100, 100) through the bottom twice,
    // then cuts its bottom-right corner and ends outside: three visible runs.
    const std::vector<Point> path = {{5, 50},  {20, 80}, {35, 60},  {50, 140}, {65, 70},
                                     {70, 90}, {80, 60}, {85, 130}, {120, 50}};
    qw::RecordingContext oneByOne;
    ClippedDC a(oneByOne, {0, 0, 100, 100});
    a.MoveTo(path[0]);
    for (std::size_t i = 1; i < path.size(); ++i) a.LineTo(path[i]);

    qw::RecordingContext batched;
    ClippedDC b(batched, {0, 0, 100, 100});
    b.Polyline(path);

    EXPECT_EQ(Segments(batched), Segments(oneByOne));
    // Runs: (5,50)..(35,60) then the exit, entry..(80,60) then the exit, and
    // the corner cut from the bottom edge (x 98.1) to the right edge (y 95.7).
    ASSERT_EQ(batched.Calls().size(), 3u);
    EXPECT_EQ(batched.Calls()[0].op, "Polyline");
    EXPECT_EQ(batched.Calls()[1].op, "Polyline");
    EXPECT_EQ(batched.Calls()[2].op, "Line"); // a run of one segment stays a line
    EXPECT_EQ(b.outcode, a.outcode);
    EXPECT_EQ(b.current, a.current);
    EXPECT_EQ(batched.GetCurrentPosition(), oneByOne.GetCurrentPosition());
}

} // namespace
