/*
 * Clips lines and polylines to the rectangle. MoveTo records the current point and its outcode;
 * LineTo finds an entry crossing when the current point is outside and an exit crossing when p is
 * outside, and sends only the visible pieces to the device. Polyline sets batching_, so that the
 * device moves and lines collect in run_, and FlushRun hands each run over when a move breaks it
 * or the list ends. A MoveTo must come before LineTo, because current and outcode carry the state
 * between calls.
 */
#include "drawing/clipped_dc.h"

namespace {

// c + (dNum * dMul) / dDiv rounded to the nearest integer, halves away from
// zero, in 128 bits so that no product of 33-bit differences can overflow.
long long Intersect(long long c, long long dNum, long long dMul, long long dDiv) {
    // Worked example: c = 0, dNum = 10, dMul = 3, dDiv = 4 gives num = 30, q = 7 and r = 2; since
    // 2·2 ≥ 4, q becomes 8, so 7.5 rounds to 8. With num = −30, q = −7 and the signs differ, so
    // the result is −8.
    __int128 num = static_cast<__int128>(dNum) * dMul;
    __int128 q = num / dDiv, r = num % dDiv;
    __int128 absR = r < 0 ? -r : r, absD = dDiv < 0 ? -static_cast<__int128>(dDiv) : dDiv;
    if (r != 0 && 2 * absR >= absD) q += ((num < 0) != (dDiv < 0)) ? -1 : 1;
    return c + static_cast<long long>(q);
}

} // namespace

// Normalising puts left ≤ right and top ≤ bottom, which the outcode comparisons rely on.
ClippedDC::ClippedDC(qw::DeviceContext& dc, const qw::Rect& clip) : clip(qw::NormalizeRect(clip)), dc(&dc) {}

ClippedDC::~ClippedDC() = default;

// The x and y tests are independent, so a point past a corner carries two bits.
int ClippedDC::OutCode(qw::Point p) const {
    int code = 0;
    if (p.x < clip.left) {
        code |= kLeft;
    } else if (p.x > clip.right) {
        code |= kRight;
    }
    if (p.y < clip.top) {
        code |= kAboveTop;
    } else if (p.y > clip.bottom) {
        code |= kBelowBottom;
    }
    return code;
}

bool ClippedDC::CrossVertical(qw::Point c, qw::Point p, int X, qw::Point& out) const {
    long long dx = static_cast<long long>(p.x) - c.x;
    if (dx == 0) return false;
    // For example, c = (0, 0), p = (20, 10) and X = 10 give y = 0 + 10·10 / 20 = 5.
    long long y = Intersect(c.y, static_cast<long long>(p.y) - c.y, static_cast<long long>(X) - c.x, dx);
    // A crossing beyond the other two edges means the segment meets this edge's line outside the
    // rectangle.
    if (y < clip.top || y > clip.bottom) return false;
    out = {X, static_cast<int>(y)};
    return true;
}

bool ClippedDC::CrossHorizontal(qw::Point c, qw::Point p, int Y, qw::Point& out) const {
    long long dy = static_cast<long long>(p.y) - c.y;
    if (dy == 0) return false;
    long long x = Intersect(c.x, static_cast<long long>(p.x) - c.x, static_cast<long long>(Y) - c.y, dy);
    if (x < clip.left || x > clip.right) return false;
    out = {static_cast<int>(x), Y};
    return true;
}

bool ClippedDC::FindExit(qw::Point c, qw::Point p, qw::Point& out) const {
    bool found = false;
    // The vertical edge that p lies beyond is tried first; the horizontal edge is tried only if
    // that crossing misses.
    if (p.x < clip.left) {
        found = CrossVertical(c, p, clip.left, out);
    } else if (p.x > clip.right) {
        found = CrossVertical(c, p, clip.right, out);
    }
    if (!found) {
        if (p.y < clip.top) {
            found = CrossHorizontal(c, p, clip.top, out);
        } else if (p.y > clip.bottom) {
            found = CrossHorizontal(c, p, clip.bottom, out);
        }
    }
    return found;
}

void ClippedDC::MoveTo(qw::Point p) {
    current = p;
    outcode = OutCode(p);
    if (outcode == 0) DeviceMoveTo(p);
}

void ClippedDC::LineTo(qw::Point p) {
    if (outcode != 0) {
        // The current point is outside: look for where the segment enters.
        qw::Point entry;
        bool found = false;
        // The entry search uses the same order as FindExit: the left/right edge first, then
        // top/bottom.
        if (outcode & kLeft) {
            found = CrossVertical(current, p, clip.left, entry);
        } else if (outcode & kRight) {
            found = CrossVertical(current, p, clip.right, entry);
        }
        if (!found) {
            if (outcode & kAboveTop) {
                found = CrossHorizontal(current, p, clip.top, entry);
            } else if (outcode & kBelowBottom) {
                found = CrossHorizontal(current, p, clip.bottom, entry);
            }
        }
        if (Inside(p)) {
            // Without an entry (a crossing rounded just past a corner) the
            // device still moves to p, so that the next piece starts there.
            DeviceMoveTo(found ? entry : p);
            if (found) DeviceLineTo(p);
            current = p;
            outcode = 0;
            return;
        }
        // The segment misses the rectangle: nothing is drawn, and the new outcode carries on to
        // the next LineTo.
        if (!found) {
            current = p;
            outcode = OutCode(p);
            return;
        }
        // Enters and leaves again: continue from the entry as from inside.
        current = entry;
        outcode = 0;
        DeviceMoveTo(entry);
    }
    if (Inside(p)) {
        DeviceLineTo(p);
        current = p;
        return;
    }
    qw::Point exit;
    // If no exit is found, nothing is drawn toward p.
    if (FindExit(current, p, exit)) DeviceLineTo(exit);
    current = p;
    outcode = OutCode(p);
}

void ClippedDC::Polyline(const std::vector<qw::Point>& points) {
    if (points.empty()) return;
    // While batching_ is set, the device calls go into run_ instead of straight to the device.
    batching_ = true;
    MoveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) LineTo(points[i]);
    FlushRun();
    batching_ = false;
}

void ClippedDC::DeviceMoveTo(qw::Point p) {
    if (!batching_) {
        dc->MoveTo(p);
        return;
    }
    // A move ends the current run, so the pending run is flushed before a new one starts at p.
    FlushRun();
    run_.push_back(p);
}

void ClippedDC::DeviceLineTo(qw::Point p) {
    if (!batching_) {
        dc->LineTo(p);
        return;
    }
    // A line with no run yet starts the run from the device's current position.
    if (run_.empty()) run_.push_back(dc->GetCurrentPosition());
    run_.push_back(p);
}

void ClippedDC::FlushRun() {
    // A run of one segment is drawn as a plain move and line.
    if (run_.size() == 2) {
        dc->MoveTo(run_[0]);
        dc->LineTo(run_[1]);
    } else if (run_.size() > 2) {
        dc->Polyline(run_);
        // After a device polyline, the device's current position is set to the run's last point,
        // where the LineTo calls would have left it.
        dc->MoveTo(run_.back());
    } else if (run_.size() == 1) {
        // A lone move still moves the device.
        dc->MoveTo(run_[0]);
    }
    run_.clear();
}
