#pragma once
// The line a*x + b*y + c = 0 through two points, normalised so that (a, b) is
// the unit normal and a*x + b*y + c the signed distance of a point from it.

#include "platform/geometry.h"

class Line2d {
public:
    // Through A and B. When A == B the line is undefined: a, b and c stay 0
    // and the result is false.
    bool Set(qw::Point A, qw::Point B);
    double Distance(qw::Point p) const { return a * p.x + b * p.y + c; }

    double a = 0;
    double b = 0;
    double c = 0;
};
