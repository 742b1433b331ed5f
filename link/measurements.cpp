// The measurements that the spectrum analyser makes on its trace: bandwidths
// at a level, occupied bandwidth, peak, adjacent-channel power and the levels
// at two offsets. Each leaves r1 .. r3, the valid flag, a hint naming the
// remedy when it cannot measure, and marker data for the plot.

#include "link/spectrum_engine.h"

#include <algorithm>
#include <cmath>

namespace {

const char* const kIncreaseSpan = "Increase Span to measure %s";
const char* const kIncreaseSpanAcp = "Increase span to measure %s";
const char* const kDecreaseRbw = "Decrease RBW to measure %s";
const char* const kUseConducted = "Use Conducted Pwr for %s";

void SetMarkers(MeasurementMarkers& markers, std::initializer_list<double> values) {
    markers.values.dimension(static_cast<int>(values.size()));
    int i = 0;
    for (double v : values) markers.values[i++] = v;
}

// A measured band on the plot: each edge at its level, a whisker a twentieth
// of the span outside it, and `top`, the height the edges are drawn to.
void SetBandMarkers(MeasurementMarkers& markers, const TraceData& trace, double f1, double level1, double top,
                    double f2, double level2) {
    markers.hasData = 1;
    const double W = 0.05 * (trace.last - trace.first);
    SetMarkers(markers, {f1 - W, level1, f1, top, f2, level2, f2 + W});
}

double Largest(const TraceData& trace) {
    return *std::max_element(trace.values.begin(), trace.values.begin() + trace.count);
}

} // namespace

void FFTSpectrumAnalyser::Measure(MeasurementMarkers& markers, const TraceData& trace) {
    valid = 0;
    hint.clear();
    markers.flags &= ~static_cast<unsigned>(kMarkersPending);
    markers.flags |= kMarkersReady;
    markers.hasData = 0;
    if (trace.count < 1 || trace.values.Size() < trace.count) return;

    switch (measurementCode) {
    case RelativeBandwidth:
    case AbsoluteBandwidth:
        MeasureBandwidthAtLevel(markers, trace);
        break;
    case OccupiedBandwidth:
        MeasureOccupiedBandwidth(markers, trace);
        break;
    case PeakValue:
        r1 = Largest(trace);
        valid = 1;
        break;
    case AdjacentChannelPower:
        MeasureAdjacentChannels(markers, trace);
        break;
    case OffsetLevels:
        MeasureOffsetLevels(markers, trace);
        break;
    default:
        break;
    }
}

// The outermost crossings of a threshold, interpolated linearly between the
// trace points on either side.
void FFTSpectrumAnalyser::MeasureBandwidthAtLevel(MeasurementMarkers& markers, const TraceData& trace) {
    const int n = trace.count;
    const double* y = trace.values.elements;
    const double dx = trace.Step();
    const bool db = unitMode == Decibels;
    const double X = measureX;

    const double P = Largest(trace);
    markers.kind = MeasurementMarkers::Bandwidth;
    double T = X;
    double E = db ? X + 3.0 : X * 1.414; // the level the plot draws the edge markers to
    if (measurementCode == RelativeBandwidth) {
        if (db) {
            T = P + X;
            E = T + std::min(-X, 3.0);
        } else {
            T = P * std::pow(10.0, X / 20.0);
            E = std::min(P, 1.414 * T);
        }
    }

    bool lowFound = false, highFound = false;
    double f1 = 0.0, f2 = 0.0;
    if (T > y[0] && T < P) {
        for (int i = 1; i < n; ++i) {
            if (y[i] > T) {
                f1 = trace.X(i - 1) + (T - y[i - 1]) / (y[i] - y[i - 1]) * dx;
                lowFound = true;
                break;
            }
        }
    }
    if (T > y[n - 1] && T < P) {
        for (int k = n - 2; k >= 0; --k) {
            if (y[k] > T) {
                f2 = trace.X(k) + (T - y[k]) / (y[k + 1] - y[k]) * dx;
                highFound = true;
                break;
            }
        }
    }
    if (lowFound && highFound) {
        r1 = f2 - f1;
        valid = 1;
        SetBandMarkers(markers, trace, f1, T, E, f2, T);
    } else {
        hint = kIncreaseSpan;
        markers.hasData = 0;
    }
}

// The band that leaves (100 - X) / 2 per cent of the trace's power outside on
// each side, with the edge placed inside the point where the running sum
// crosses the share.
void FFTSpectrumAnalyser::MeasureOccupiedBandwidth(MeasurementMarkers& markers, const TraceData& trace) {
    markers.kind = MeasurementMarkers::Bandwidth;
    const double q = (1.0 - measureX / 100.0) / 2.0;
    if (unitMode != Decibels) {
        hint = kUseConducted;
        return;
    }
    const int n = trace.count;
    const double* y = trace.values.elements;
    const double dx = trace.Step();
    Vector<double> p(n);
    double total = 0.0;
    for (int i = 0; i < n; ++i) {
        p[i] = std::pow(10.0, y[i] / 10.0);
        total += p[i];
    }
    const double Q = total * q;

    bool lowFound = false, highFound = false;
    double f1 = 0.0, f2 = 0.0, level1 = 0.0, level2 = 0.0;
    double R = p[0];
    if (R < Q && n > 1) {
        for (int i = 1; i < n; ++i) {
            R += p[i];
            if (R > Q) {
                const double u = (R - Q) / p[i];
                f1 = trace.X(i) - u * dx;
                level1 = (1.0 - u) * y[i] + u * y[i - 1];
                lowFound = true;
                break;
            }
        }
    }
    double U = p[n - 1];
    if (U < Q) {
        for (int k = n - 2; k >= 1; --k) {
            U += p[k];
            if (U > Q) {
                const double u = (U - Q) / p[k];
                f2 = trace.X(k) + u * dx;
                level2 = (1.0 - u) * y[k] + u * y[k + 1];
                highFound = true;
                break;
            }
        }
    }
    if (lowFound && highFound) {
        r1 = f2 - f1;
        valid = 1;
        SetBandMarkers(markers, trace, f1, level1, (level1 + level2) / 2.0 + 3.0, f2, level2);
    } else {
        hint = kDecreaseRbw;
    }
}

// Power in the main channel and the two adjacent channels: the mean power
// density of the points inside each channel times the channel width over the
// window's noise bandwidth.
void FFTSpectrumAnalyser::MeasureAdjacentChannels(MeasurementMarkers& markers, const TraceData& trace) {
    const double s = channelSpacing;
    const double w = channelWidth;
    markers.kind = MeasurementMarkers::ChannelEdges;
    const double edge[6] = {-s - w / 2, -s + w / 2, -w / 2, w / 2, s - w / 2, s + w / 2};
    SetMarkers(markers, {edge[0], edge[1], edge[2], edge[3], edge[4], edge[5]});
    // The range is symmetric, so reaching the lowest edge reaches them all.
    if (!(trace.first <= edge[0])) {
        hint = kIncreaseSpanAcp;
        markers.hasData = 0;
        return;
    }
    if (unitMode != Decibels) {
        hint = kUseConducted;
        return;
    }

    double sum[3] = {0.0, 0.0, 0.0};
    int count[3] = {0, 0, 0};
    for (int i = 0; i < trace.count; ++i) {
        const double x = trace.X(i);
        const double p = std::pow(10.0, trace.values[i] / 10.0);
        for (int c = 0; c < 3; ++c) {
            const double lo = edge[2 * c], hi = edge[2 * c + 1];
            // A channel narrower than the point spacing takes the first point
            // beyond its upper edge.
            if ((x > lo && x <= hi) || (x > hi && count[c] == 0)) {
                sum[c] += p;
                ++count[c];
            }
        }
    }
    const double S = w / ((noiseBandwidthFactor / resolutionFactor) * rbw);
    double power[3];
    for (int c = 0; c < 3; ++c) {
        const double mean = count[c] > 0 ? sum[c] / count[c] : 0.0;
        power[c] = 10.0 * std::log10(std::fabs(S * mean) + 1e-10);
    }
    r1 = power[0];
    r2 = power[1];
    r3 = power[2];
    valid = 1;
    markers.hasData = 1;
}

// The trace's value at two offsets, interpolated linearly.
void FFTSpectrumAnalyser::MeasureOffsetLevels(MeasurementMarkers& markers, const TraceData& trace) {
    markers.kind = MeasurementMarkers::OffsetLevels;
    const bool hasLower = trace.Contains(lowerOffset);
    const bool hasUpper = trace.Contains(upperOffset);
    if (!(hasLower && hasUpper)) {
        hint = kIncreaseSpan;
        markers.hasData = (hasLower || hasUpper) ? 1 : 0;
    }
    r1 = r2 = kNotMeasured;

    const int n = trace.count;
    const double* y = trace.values.elements;
    const double dx = trace.Step();
    auto levelAt = [&](double offset, double* out) {
        if (!(trace.first <= offset)) return false;
        for (int i = 1; i < n; ++i) {
            const double x = trace.X(i);
            if (x > offset) {
                *out = y[i - 1] + (y[i] - y[i - 1]) * (offset - trace.X(i - 1)) / dx;
                return true;
            }
        }
        return false;
    };
    const bool lowFound = levelAt(lowerOffset, &r1);
    const bool highFound = levelAt(upperOffset, &r2);
    if (!lowFound && !highFound) return;
    valid = 1;
    markers.hasData = 1;
    SetMarkers(markers, {lowFound ? 1.0 : 0.0, lowerOffset, r1, highFound ? 1.0 : 0.0, upperOffset, r2});
}
