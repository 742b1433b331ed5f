/*
 * Builds the normalised line through two points from their coordinate differences, refusing
 * coincident points.
 */
#include "drawing/line2d.h"

#include <cmath>

bool Line2d::Set(qw::Point A, qw::Point B) {
    a = static_cast<double>(A.y) - B.y;
    b = static_cast<double>(B.x) - A.x;
    c = -(b * A.y + A.x * a);
    double n = std::sqrt(a * a + b * b);
    if (n == 0) return false;
    a /= n;
    b /= n;
    c /= n;
    return true;
}
