#pragma once
// The modulation simulator: 1024 symbols of test data, L samples per symbol,
// shaped by the modulation's pulse, passed through the PLL's modulation
// response for the frequency modulations, and turned into the complex
// baseband signal that the spectrum analyser transforms.
//
// All filtering multiplies spectra: one forward and one backward transform of
// the whole sequence (N = 1024 L points, forward scale 1/N, backward unscaled,
// so a round trip returns the sequence). Bin k (1 <= k < N/2) stands for
// +k df and bin N - k for -k df, df = Rs / 1024; an operation that weights bin
// k with a complex factor weights bin N - k with its conjugate.

#include "framework/containers.h"
#include "link/burst_simulation.h"
#include "platform/dft.h"
#include "pll/modulation_codes.h"

#include <memory>

class BinaryDataSource;

class ModSim {
public:
    static constexpr int kSymbols = 1024;             // symbols per sequence
    static constexpr int kMaxSamplesPerSymbol = 1024; // so N <= 2^20
    static constexpr int kRegisterLength = 9;         // test-data PRBS
    static constexpr int kMaxBitsPerSymbol = 30;
    enum Options { PullingOption = 1, AlternatingOption = 2 };
    enum Domain { TimeDomain = 1, FrequencyDomain = 2 };

    ModSim();
    ModSim(const ModSim&) = delete;
    ModSim& operator=(const ModSim&) = delete;
    virtual ~ModSim();

    // K bits per symbol, Rs symbols/s (> 0), L samples per symbol (1 .. 1024),
    // coded: every symbol split into two half-symbols of opposite level,
    // burst: a burst will follow. False (nothing changed) for a bad L or Rs.
    bool Setup(int K, double Rs, int L, bool coded, bool burst);

    // One impulse per symbol at its frequency level: with M = 2^K levels, a
    // symbol value v gives x (1 - 2 v / (M - 1)), times L. Option bits: bit 1
    // the alternating pattern (two-level only). False when K is outside
    // 1 .. kMaxBitsPerSymbol or there is no plan.
    bool MakeFskSymbols(int options, double x);
    // One impulse per symbol at its amplitude: g for a 1 bit, (1 - depth) g for
    // a 0 bit, times L. Option bits: bit 0 also builds the pulling channel (1
    // during 0 bits), bit 1 the alternating pattern. depth: 0 .. 1.
    void MakeAskSymbols(int options, double depth, double g);

    // Pulse shapes. Each gives a shaped waveform of unit height per unit
    // impulse level (an impulse of level x L becomes a pulse of height x).
    void SetRectangularPulse();         // one symbol long, in time
    void SetRectangularPulseSpectrum(); // the same from its continuous spectrum
    // The rectangle through a Gaussian filter whose -3 dB bandwidth is BT
    // times the symbol rate. False (rectangle left unfiltered) when BT <= 0.
    bool ApplyGaussian(double BT);
    // The full raised-cosine spectrum (not its square root) with roll-off alpha.
    void SetRaisedCosine(double alpha);

    // The symbols (and the pulling channel) times the pulse's spectrum.
    void ApplyPulseShape();
    // The symbols times the PLL's modulation response H: H[0] at 0 Hz, H[k]
    // at k df, N/2 + 1 values. False (nothing done) for another length.
    bool ApplyPLLResponse(const Vector<qw::ComplexF>& H);
    // out := the N real parts of the symbol sequence in time. A sequence held
    // as its spectrum stays so (the next step works on the spectrum, and a
    // copy taken back to time spares a transform there and back).
    void TakeRealPart(Vector<float>& out);
    // Treats the sequence as a frequency waveform in units of `deviation` Hz
    // and replaces it by exp(j phase), the phase being its integral times
    // 2 pi. The mean frequency and the Nyquist bin are removed first.
    void IntegrateToPhase(double deviation);
    // The pulling channel through the loop's high pass 1 - H into `out`, then
    // integrated with `pulling` Hz per unit and multiplied onto the signal as
    // a phase. False (nothing done) without a pulling channel or for a
    // response of the wrong length.
    bool ApplyPulling(const Vector<qw::ComplexF>& H, Vector<float>& out, double pulling);

    // The stretch the analyser repeats (one data period from the middle of
    // the sequence, or a burst's analysed stretch) and the phasor that turns
    // each repetition so that the repeated signal continues in phase. The
    // phasor is 1 when the stretch starts at (or near) zero amplitude. False
    // when there is no sequence.
    bool GetSignal(Vector<qw::ComplexF>& out, qw::ComplexF& phasor);

    // --- Bursts ---
    // Samples per ramp step and the ramp-down length for the ramp record.
    void SetUpRamp(const BurstRamp& ramp);
    // One PA burst over the fourth and fifth eighths of the sequence. False
    // (nothing done) when there is no plan or H has the wrong length.
    bool MakePABurst(const BurstRamp& ramp, const Vector<qw::ComplexF>& H, int options, BurstOutputs& out);
    // Four bursts at -deltaF, +deltaF, -deltaF, +deltaF (Hz), each starting with
    // deadTime symbol periods at the ramp's lowest level.
    bool MakeFrequencyBurst(const BurstRamp& ramp, const Vector<qw::ComplexF>& H, float deltaF,
                            double deadTime, int options, BurstOutputs& out);

    // --- State (read-only) ---
    int BitsPerSymbol() const { return K; }
    double SymbolRate() const { return Rs; }
    int SamplesPerSymbol() const { return L; }
    int Length() const { return N; }
    double FrequencyStep() const { return N > 0 ? Rs / kSymbols : 0.0; }
    double SamplePeriod() const { return N > 0 ? 1.0 / (L * Rs) : 0.0; }
    int DataPeriod() const { return P; }
    bool Coded() const { return coded; }
    bool Burst() const { return burst; }
    bool Pulling() const { return pulling; }
    const qw::ComplexBuffer& Symbols() const { return X; }
    const qw::ComplexBuffer& PullingChannel() const { return Y; }
    const qw::ComplexBuffer& Pulse() const { return G; }
    const Vector<float>& Envelope() const { return E; }
    int SequenceDomain() const { return domain; }
    int PulseDomain() const { return pulseDomain; }
    // Burst layout.
    int Decimation() const { return decimation; }
    int OutputStart() const { return outputStart; }
    int OutputCount() const { return outputCount; }
    int RampStep() const { return rampStep; }
    int RampLength() const { return rampLength; }
    int RampWindowStart() const { return rampStart; }
    int RampWindowCount() const { return rampCount; }
    int RampWindowStride() const { return rampStride; }
    int PreTrigger() const { return preTrigger; }
    int StretchStart() const { return stretchStart; }
    int StretchLength() const { return stretchLength; }

private:
    void ToFrequency();
    void ToTime();
    void PulseToFrequency();
    bool HasPullingChannel() const { return pulling && Y.Size() == N && N > 0; }

    void FillBurstSegment(const BurstRamp& ramp, int start, int length, int dead, float F);
    void ProcessBurst(const Vector<qw::ComplexF>& H, BurstOutputs& out);
    void PlaceRampWindow(int start, int count, int pre);
    // The symbols' data, started afresh: the alternating pattern (period 512)
    // or the pseudo-random sequence (period 511); P takes its period.
    std::unique_ptr<BinaryDataSource> StartDataSource(bool alternating);

    int K = 1;
    double Rs = 0.0;
    int L = 0;
    int N = 0;
    int P = 511;
    bool coded = false;
    bool burst = false;
    bool pulling = false;

    qw::ComplexBuffer X; // symbols, then the signal
    qw::ComplexBuffer Y; // pulling channel (frequency pulling, Hz per unit)
    qw::ComplexBuffer G; // pulse
    qw::ComplexBuffer S; // scratch: a spectrum's copy taken back to time
    Vector<float> E;     // burst envelope
    int domain = TimeDomain;
    int pulseDomain = TimeDomain;
    std::unique_ptr<qw::Dft> transform;

    // Burst layout.
    bool ramping = false;
    int rampDivisor = 0;
    int rampStep = 0;   // samples per ramp step (q)
    int rampLength = 0; // samples of the ramp down (R)
    int decimation = 1;
    int outputStart = 0;
    int outputCount = 0;
    int rampStart = 0;
    int rampCount = 0;
    int rampStride = 1;
    int preTrigger = 0;
    int stretchStart = 0;
    int stretchLength = 0;
};

// What the modulation chains read from the other model objects.
struct ModulationInputs {
    // A ModulationCode; ASK, OOK, GOOK, FSK, GFSK, RCFSK, FSK4 and RCFSK4 have
    // a chain, the others none.
    int modulation = ModulationCode::FSK;
    int options = 0;              // bit 0 frequency pulling in ASK, bit 1 alternating data
    double askDepthPercent = 100; // the transmitter's achieved ASK depth
    double askPulling = 0.0;      // Hz between the ASK low and high PA levels
    double bt = 0.5;              // Gaussian bandwidth-time product
    double alpha = 0.5;           // raised-cosine roll-off
    double deviation = 0.0;       // peak frequency deviation, Hz
    bool fskFromSpectrum = false; // design option: two-level FSK from the pulse spectrum
    // The PLL's modulation response, N/2 + 1 values (H[0] at 0 Hz, H[k] at k df).
    const Vector<qw::ComplexF>* response = nullptr;
};

// The waveforms a chain leaves for the analyser's data results.
struct ModulationWaveforms {
    Vector<float> data;   // shaped baseband (amplitude, or frequency in units of the deviation)
    Vector<float> tx;     // transmitted frequency after the loop (or the ASK pulling), per unit
    double txScale = 0.0; // Hz per unit of `tx`
    double dt = 0.0;      // sample period of both, s
};

// Runs the modulation's chain on a simulator that has been set up: symbols,
// pulse, shaping, and either the amplitude steps (ASK, OOK, GOOK) or the
// frequency steps (the FSK family). False when the modulation has no chain;
// the previous signal then stays.
bool SimulateModulation(ModSim& sim, const ModulationInputs& in, ModulationWaveforms& out);
