#pragma once
// Integer points and rectangles in logical drawing units, as the drawing code
// and the text forms of drawing objects use them.

namespace qw {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

// Edges, not a corner and a size; the drawing code keeps them normalised.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const Rect&) const = default;
};

} // namespace qw
