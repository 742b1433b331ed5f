#pragma once
// Collects the sampled traces of a transient simulation into fixed-size
// vectors: one x vector (time) and up to ten y vectors. Direct mode thins the
// samples to a minimum x spacing; decimating mode keeps, for each of a fixed
// number of x intervals, the minimum and the maximum of every trace, so that a
// plot of a very long run still shows its envelope (two points per interval).

#include <array>
#include <vector>

class VectorSampler {
public:
    static constexpr int kMaxTraces = 10;

    VectorSampler();

    // Direct mode on `x` (its size is the capacity), thinning to `minSpacing`.
    void SetDirect(std::vector<double>* x, double minSpacing);
    // Decimating mode on `x` over [x0, x1) in `bins` intervals.
    void SetDecimating(std::vector<double>* x, double x0, double x1, int bins);
    // Registers a y vector of the same size as x; returns its trace index, or
    // -1 when ten are registered already.
    int AddYVector(std::vector<double>* y);
    void Reset();

    // Direct mode: returns 1 when x was written at `Index()`, 0 when the
    // vectors are full. The caller writes the y values at `Index()`.
    int AddPoint(double x);
    // As AddPoint, but the following point opens a new slot too.
    int AddEventPoint(double x);

    // Decimating mode: x of the next sample. Commits every interval that ends
    // at or before x, so that the time axis follows x however long a step is;
    // an interval in which a trace received no value holds its last value.
    void AddMinMaxX(double x);
    void AddMinMaxY(double y, int trace);

    // The sampling calls come once per simulation step: they are defined
    // inline below.

    bool Decimating() const { return decimating; }
    // Direct mode: the last written slot (-1 before any). Decimating mode:
    // twice the committed intervals, the count of written slots.
    int Index() const { return index; }
    int BinCount() const { return binCount; }

private:
    void CommitBin();

    std::vector<double>* xs = nullptr;
    double lastX = -1e300;
    bool force = true;
    int index = -1;
    int capacity = 0;
    double minSpacing = 0;
    int yCount = 0;
    std::array<std::vector<double>*, kMaxTraces> ys{};
    std::array<double, kMaxTraces> currentY{};
    bool decimating = false;
    int bins = 0;
    int binCount = 0;
    double lastAddedX = 0;
    std::array<double, kMaxTraces> minY{};
    std::array<double, kMaxTraces> maxY{};
    double binStart = 0;
    double binEnd = 0;
    double halfWidth = 0;
    double x0 = 0;
    double x1 = 0;
};

inline int VectorSampler::AddPoint(double x) {
    if (!xs) return 0;
    if (force || x - lastX > minSpacing) {
        // The first point leaves force set, so the second opens its own slot.
        force = index < 0;
        if (index >= 0) lastX = (*xs)[index];
        if (index + 1 >= capacity) return 0;
        ++index;
    }
    if (index < 0) return 0;
    (*xs)[index] = x;
    return 1;
}

inline int VectorSampler::AddEventPoint(double x) {
    const int written = AddPoint(x);
    force = true;
    return written;
}

inline void VectorSampler::AddMinMaxX(double x) {
    lastAddedX = x;
    while (x >= binEnd && binCount < bins && 2 * binCount + 1 < capacity) CommitBin();
}

inline void VectorSampler::AddMinMaxY(double y, int trace) {
    if (trace < 0 || trace >= yCount) return;
    currentY[trace] = y;
    if (y < minY[trace]) minY[trace] = y;
    if (y > maxY[trace]) maxY[trace] = y;
}
