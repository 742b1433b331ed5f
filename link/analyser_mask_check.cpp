/*
 * Builds the analyser's limit line as a flat list of (x, level arriving, level leaving) triples
 * and counts the trace points above it. For the table mask kind the line is built at absolute
 * frequencies, shifted up by the carrier frequency, and then shifted back onto offsets. The
 * counter walks the line's segments in step with the trace.
 */
#include "link/analyser_mask_check.h"

#include <algorithm>

bool BuildAnalyserLimitLine(const LibSpecAnMask& mask, double first, double last, std::vector<double>& line) {
    line.clear();
    if (!(first < last)) return false;
    // Only type 1 is shifted, and it needs a positive carrier. For example, with a carrier of
    // 868e6 the offsets -1e5 .. 1e5 become 867.9e6 .. 868.1e6. Every other type keeps shift 0.
    const bool absolute = mask.maskType == 1;
    const double shift = absolute ? mask.carrierFrequency : 0.0;
    if (absolute && !(shift > 0.0)) return false;
    const double start = first + shift, stop = last + shift;
    bool built = false;
    switch (mask.maskType) {
    case 1:
        built = mask.BuildTableLimitLine(start, stop, line);
        break;
    case 3:
        built = mask.BuildBandLimitLine(start, stop, line);
        break;
    case 4:
        built = mask.BuildTrapezoidLimitLine(start, stop, line);
        break;
    case 5:
        built = mask.BuildMirroredLimitLine(start, stop, line);
        break;
    default:
        break;
    }
    // Fewer than six values is fewer than two triples, which cannot make a segment; the line is
    // then left empty.
    if (!built || line.size() < 6) {
        line.clear();
        return false;
    }
    // Only each triple's x moves back onto the offset axis; the levels stay as built.
    for (std::size_t i = 0; i + 2 < line.size(); i += 3) line[i] -= shift;
    return true;
}

// The line must hold at least two triples and the trace at least one point, else nothing is
// counted.
int CountMaskViolations(const TraceData& trace, const std::vector<double>& line) {
    const std::size_t triples = line.size() / 3;
    if (triples < 2 || trace.count < 1) return 0;
    int violations = 0;
    std::size_t k = 0;
    for (int i = 0; i < trace.count; ++i) {
        const double x = trace.X(i);
        // k only moves forward, so the segment search assumes trace X rises with i.
        if (x < line[0] || x > line[3 * (triples - 1)]) continue;
        while (k + 2 < triples && line[3 * (k + 1)] < x) ++k;
        const double x0 = line[3 * k], x1 = line[3 * (k + 1)];
        const double leaving = line[3 * k + 2], arriving = line[3 * (k + 1) + 1];
        // The limit is straight interpolation within the segment; a vertical step (x1 == x0) takes
        // the leaving level. Example: x0 = 0 leaving -30, x1 = 10 arriving -50, x = 5 gives -40.
        double limit = x1 > x0 ? leaving + (arriving - leaving) * (x - x0) / (x1 - x0) : leaving;
        // At an inner step the lower of the two levels holds at the step
        // itself; the line's own ends carry no level beyond them.
        if (x == x1 && k + 2 < triples) limit = std::min(limit, line[3 * (k + 1) + 2]);
        // The 1e-9 margin lets a point that lies on the line within rounding pass.
        if (trace.values[i] > limit + 1e-9) ++violations;
    }
    return violations;
}
