#pragma once
// The spectrum analyser's engine: windowed, zero-padded transforms of the
// simulated complex baseband signal, accumulated per bin as a max hold or an
// average the way a swept analyser with a given resolution bandwidth and
// detector would show them, and the measurements made on the resulting trace.
//
// Not thread-safe by itself: the analyser object serialises every call under
// its lock (frames on its worker, traces on the user-interface thread).

#include "framework/containers.h"
#include "link/phase_noise_source.h"
#include "platform/dft.h"

#include <memory>
#include <string>

// Option bits of a published result that the engine sets (their meaning is
// the plot's).
enum SpectrumResultFlags : unsigned {
    kTraceFlags = 0x100003,           // every trace the engine fills
    kTraceFieldStrength = 0x40,       // unit mode 2
    kMarkersPending = 0x4000000,      // the measurement companion awaits markers
    kMarkersReady = 0x80000,          // set on the companion by every measurement
    kTraceUnitModeChanged = 0x8000000 // the plot rebuilds the trace and its axes
};

// What a real-valued result receives: samples over an evenly spaced axis from
// `first` to `last` (count points), option bits and axis texts. The analyser
// copies it into its published result.
struct TraceData {
    double first = 0.0;
    double last = 0.0;
    int count = 0;
    Vector<double> values;
    unsigned flags = 0;
    std::string xTitle, yTitle, xUnit, yUnit;

    double Step() const { return count > 1 ? (last - first) / (count - 1) : 0.0; }
    double X(int i) const { return first + i * Step(); }
    bool Contains(double x) const { return count > 0 && x >= first && x <= last; }
};

// Marker data of the trace's measurement companion.
struct MeasurementMarkers {
    enum Kind { None = 0, Bandwidth = 2, ChannelEdges = 3, OffsetLevels = 4 };
    int kind = None;
    Vector<double> values;
    int hasData = 0;
    unsigned flags = 0;
};

// One row of the window table. Resolution factor: the -3 dB bandwidth in bins
// of the record; noise-bandwidth factor: the equivalent noise bandwidth in
// bins; coherent gain: the mean of the coefficients. The factors are the
// analyser's calibration constants and are used as they stand.
struct WindowShape {
    double resolution;
    double noiseBandwidth;
    double coherentGain;
};

class FFTSpectrumAnalyser {
public:
    enum WindowType { Rectangular = 0, Hamming = 1, Hann = 2, BlackmanHarris = 3, Gaussian = 4 };
    enum Detector { MaxHold = 1, Average = 2 };
    enum UnitMode { NoUnits = 0, Linear = 1, FieldStrength = 2, Decibels = 3 };
    enum MeasurementCode {
        NoMeasurement = 0,
        RelativeBandwidth = 2, // bandwidth at X dB below the peak
        AbsoluteBandwidth = 3, // bandwidth at the level X
        OccupiedBandwidth = 4, // bandwidth holding X per cent of the power
        PeakValue = 5,
        AdjacentChannelPower = 6,
        OffsetLevels = 7 // levels at a lower and an upper offset
    };
    // The largest record a plan accepts, and the frame sizes a frame accepts.
    static constexpr int kMaxPlanExponent = 20;
    static constexpr int kMinFrame = 32;
    static constexpr int kMaxFrame = 2000000;
    // r1 or r2 of the offset-level measurement when that offset was not measured.
    static constexpr double kNotMeasured = 2e100;

    static const WindowShape& Shape(int windowType);

    FFTSpectrumAnalyser();
    FFTSpectrumAnalyser(const FFTSpectrumAnalyser&) = delete;
    FFTSpectrumAnalyser& operator=(const FFTSpectrumAnalyser&) = delete;
    virtual ~FFTSpectrumAnalyser();

    // --- Settings, written by the analyser between frames ---
    std::string title;      // y-axis title of the trace
    std::string unit;       // y-axis unit of the trace
    int unitMode = NoUnits; // UnitMode
    double level = 0.0;     // carrier level: dBm in mode 3, V/m in the linear modes
    double rbw = 1000.0;    // requested resolution bandwidth, Hz (> 0)
    double span = 100000.0; // Hz (> 0)
    int detector = MaxHold; // Detector bits

    // Window type 0 .. 4 (WindowType); other values are ignored.
    void SetWindowType(int type);
    int GetWindowType() const { return windowType; }

    // Measurement set-up.
    int measurementCode = NoMeasurement;
    double measureX = 0.0;       // dB below the peak, absolute level, or per cent
    double channelSpacing = 0.0; // Hz, adjacent-channel power
    double channelWidth = 0.0;   // Hz, adjacent-channel power
    double lowerOffset = 0.0;    // Hz (negative), offset levels
    double upperOffset = 0.0;    // Hz, offset levels
    // Measurement results.
    double r1 = 0.0, r2 = 0.0, r3 = 0.0;
    int valid = 0;
    std::string hint; // a format with one %s for the measurement's name, or empty

    // --- Operations ---

    // Plans record length M and transform size NF for the sample period dt (s)
    // and the current window, RBW and span. Refuses (false, nothing changed)
    // when the transform would need more than 2^20 points or the settings give
    // no finite plan.
    bool PlanRecord(double dt, int* recordLength = nullptr);
    // The M coefficients and the factors of the current window type.
    void BuildWindow(int M);
    // Accumulators for the current detector bits, zeroed; frames := 0.
    void ResetAccumulators();
    // One frame of M samples from signal[start ...] into the accumulators; the
    // signal (n samples) repeats, each repetition turned by the phasor. False
    // (nothing accumulated) when the plan gives no valid frame, the start is
    // outside the signal, or no accumulator is ready.
    bool AccumulateFrame(const qw::ComplexF* signal, int n, qw::ComplexF phasor, int start);
    // Switches the phase-noise source on for L samples per symbol and sample
    // period dt, and returns its density table (count values over the
    // frequency step) for the caller to fill before PhaseNoiseSource::Prepare.
    Vector<float>& ConfigureNoise(int L, double dt, double* step, int* count);
    void DisableNoise();
    PhaseNoiseSource& Noise() { return *noise; }

    // Fills the trace from the accumulators (the max hold when both detector
    // bits are set) and runs the measurement on it. The trace covers -span/2
    // .. +span/2 at the bin spacing, never more than the accumulated bins.
    // False (trace emptied) when nothing is accumulated for the detector.
    bool ComputeTrace(TraceData& trace, MeasurementMarkers& markers);
    // The window's response in eighth bins across the span, in dB. False when
    // there is no plan.
    bool FillWindowResult(TraceData& result);
    // The selected measurement on a trace just computed.
    void Measure(MeasurementMarkers& markers, const TraceData& trace);

    // --- The plan and the accumulators (read-only) ---
    double SamplePeriod() const { return dt; }
    int RecordLength() const { return M; }
    int TransformSize() const { return NF; }
    double BinSpacing() const { return binSpacing; }
    int HalfSpan() const { return halfSpan; }
    double ResolutionFactor() const { return resolutionFactor; }
    double NoiseBandwidthFactor() const { return noiseBandwidthFactor; }
    const Vector<float>& Coefficients() const { return coefficients; }
    int Frames() const { return frames; }
    const Vector<float>& MaxHoldAccumulator() const { return maxAcc; }
    const Vector<float>& SumAccumulator() const { return sumAcc; }

private:
    void MeasureBandwidthAtLevel(MeasurementMarkers& markers, const TraceData& trace);
    void MeasureOccupiedBandwidth(MeasurementMarkers& markers, const TraceData& trace);
    void MeasureAdjacentChannels(MeasurementMarkers& markers, const TraceData& trace);
    void MeasureOffsetLevels(MeasurementMarkers& markers, const TraceData& trace);

    int windowType = Hann;
    double resolutionFactor = 1.0;
    double noiseBandwidthFactor = 1.0;
    Vector<float> coefficients;
    int coefficientsType = -1;

    double dt = 0.0;
    int M = 0;
    int NF = 0;
    double binSpacing = 0.0;
    int halfSpan = 0;

    std::unique_ptr<qw::Dft> transform;
    int transformSize = -1, transformWindow = -1, transformRecord = -1;
    qw::ComplexBuffer frame;    // windowed record, zero beyond it
    qw::ComplexBuffer spectrum; // its transform
    int frameWritten = 0;       // leading values of `frame` that may be non-zero

    std::unique_ptr<PhaseNoiseSource> noise;

    Vector<float> maxAcc;
    Vector<float> sumAcc;
    int frames = 0;
    int previousUnitMode = -1;

    Vector<float> response; // window response cache, dB
    double responseRbw = -1.0, responseSpan = -1.0;
    int responseWindow = -1, responseSize = -1, responseRecord = -1;
};
