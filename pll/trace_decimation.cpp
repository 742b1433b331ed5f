/*
 * Sets up the sampler's two modes. In decimating mode it writes each finished interval into two
 * slots: x gets the interval's start and midpoint, and each trace gets its minimum then maximum,
 * or its last value twice when it received none.
 */
#include "pll/trace_decimation.h"

VectorSampler::VectorSampler() {
    Reset();
}

void VectorSampler::SetDirect(std::vector<double>* x, double spacing) {
    xs = x;
    capacity = x ? static_cast<int>(x->size()) : 0;
    minSpacing = spacing;
    decimating = false;
    Reset();
}

void VectorSampler::SetDecimating(std::vector<double>* x, double from, double to, int count) {
    xs = x;
    capacity = x ? static_cast<int>(x->size()) : 0;
    decimating = true;
    bins = count > 0 ? count : 1;
    x0 = from;
    x1 = to;
    Reset();
}

int VectorSampler::AddYVector(std::vector<double>* y) {
    if (yCount >= kMaxTraces) return -1;
    ys[yCount] = y;
    return yCount++;
}

void VectorSampler::Reset() {
    lastX = -1e300;
    index = -1;
    force = true;
    if (!decimating) return;
    binCount = 0;
    index = 0;
    minY.fill(1e300);
    maxY.fill(-1e300);
    currentY.fill(0);
    // For example, x0 0, x1 10 and 5 bins give halfWidth 1, so the first interval is [0, 2).
    halfWidth = (x1 - x0) / (2.0 * bins);
    binStart = x0;
    binEnd = x0 + 2 * halfWidth;
}

void VectorSampler::CommitBin() {
    const int b = binCount;
    (*xs)[2 * b] = binStart;
    (*xs)[2 * b + 1] = binStart + halfWidth;
    for (int i = 0; i < yCount; ++i) {
        std::vector<double>& y = *ys[i];
        // A minimum above the maximum means no sample reached this trace since the last commit.
        const bool empty = minY[i] > maxY[i];
        // A y vector shorter than x is skipped here, not overrun.
        if (2 * b + 1 < static_cast<int>(y.size())) {
            y[2 * b] = empty ? currentY[i] : minY[i];
            y[2 * b + 1] = empty ? currentY[i] : maxY[i];
        }
        minY[i] = 1e300;
        maxY[i] = -1e300;
    }
    binCount = b + 1;
    index = 2 * binCount;
    // After the first commit in the example above, binStart is 2 and binEnd is 4.
    binStart = 2 * binCount * halfWidth + x0;
    binEnd = binStart + 2 * halfWidth;
}
