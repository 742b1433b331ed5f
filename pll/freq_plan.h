#pragma once
// The frequency plan of a design: one consistent choice of crystal, data rate,
// phase-detector (PD) frequency and the dividers between them, together with
// the chip limits it was planned against and the rules that check, quantise
// and describe it. The data clocks of GOOK and GFSK come from the PD frequency
// through the divider D and the index counter w; a transceiver's demodulator
// and clock-and-data-recovery (CDR) clocks come from the crystal through two
// more dividers. The design context owns one plan per design; the solvers
// (freq_plan_solvers.cpp) fill it.
//
// Chip 4140 does not use the plan: DividerRecord below is its much simpler
// plan.
//
// Frequencies in Hz, data rates in bit/s.

#include <cstdint>
#include <string>

class SynthChipContext;
class DesignSpecification;

class FreqPlan {
public:
    // Bits of `planFlags`.
    static constexpr std::int32_t HasReceiver = 0x1;
    static constexpr std::int32_t HasDoubler = 0x2;
    static constexpr std::int32_t DividerScalesDeviation = 0x4;
    // Stands for "no candidate" inside the searches. A solve that finds
    // nothing never leaves it in a stored result (see the solvers).
    static constexpr double kNoCandidate = 1e20;
    // The largest reference divider the searches try.
    static constexpr std::int32_t kLargestRSearched = 65535;

    // The stored results: what the design file keeps and the Frequency
    // Wizard's cancel restores.
    struct StoredResults {
        double crystal = 0.0;      // Hz
        double planDataRate = 0.0; // bit/s
        double pdFrequency = 0.0;  // Hz
        std::int32_t rDivider = 0;
        std::int32_t refDoubler = 0;
        std::int32_t dividerFactor = 0; // data-clock divider D (GOOK, GFSK)
        std::int32_t indexCounter = 0;  // 16, 32, 64 or 128 (GOOK, GFSK)
        std::int32_t bbosClockDivide = 0;
        std::int32_t demodClockDivide = 0;
        std::int32_t cdrClockDivide = 0;
        std::int32_t sequencerClockDivide = 0;
        std::int32_t planValid = 0; // 1 while the last solve is usable
        std::string errorText;      // why the last solve failed
        std::string reportText;     // Describe
        std::string notesText;      // messages of the last solve or PD step
        std::int32_t planMode = 1;  // 1 data-rate mode, 2 crystal mode
    };

    FreqPlan();

    // Clears every derived member (vcoDivider 1, modulation -1); leaves the
    // stored results, txDeviationCode and gfskModControl.
    void Reset();
    // Takes the chip's limits and its family's figures. Refuses (returns
    // false, plan reset with no chip) a null record.
    bool SetChip(const SynthChipContext* chip, int chipCode);
    // The band and modulation of the design record; the rate and clock limits
    // of the chip's entry for the modulation (all 0 when it lists none, so
    // that every data rate is refused).
    void SetFromSpecification(double firstChannel, double lastChannel, int vcoDivider, int modulation);

    // True when some demodulator and CDR divider pair gives a CDR clock within
    // the tolerance of 32 x rate; stores the best pair. False for rate <= 0.
    bool CheckReceiverClocks(double rate, double crystal);
    // The demodulator divider i and CDR divider n whose CDR clock, crystal /
    // (i n), lies nearest 32 x rate, and that clock (Hz); i 0 when no divider
    // pair is allowed (the crystal / i above the chip's clock limit for every i).
    struct ReceiverClocks {
        std::int32_t demodDivide = 0;
        std::int32_t cdrDivide = 0;
        double cdrClock = 0.0;
    };
    ReceiverClocks NearestReceiverClocks(double rate, double crystal) const;
    bool ReceiverClocksFit(const ReceiverClocks& clocks, double rate) const;
    // Highest PD frequency that covers the band from `reference`; 0 when none.
    // Stores pdFrequency, rDivider and refDoubler when `store` and found.
    double FindPDFrequency(bool store, double reference);
    // The same for the plan's crystal with the (maxN + 1) N test, storing.
    bool ChooseHighestPD();
    void SetClockDividers();
    // The baseband-oscillator and sequencer clock dividers of a crystal (Hz).
    static std::int32_t BbosClockDivide(double crystal);
    static std::int32_t SequencerClockDivide(double crystal, int modulation);
    // Rebuilds reportText.
    void Describe();
    // The deviation grid value (Hz) nearest `deviation` (direction 0) or the
    // next one below (-1) or above (+1); sets txDeviationCode or
    // gfskModControl. 0 when the plan has no PD frequency or grid.
    double QuantiseDeviation(double deviation, int direction);

    // Copy the stored results out and back in (the Frequency Wizard's cancel,
    // the design context's fallback when planning fails).
    void SaveInputs(StoredResults& out) const;
    void RestoreInputs(const StoredResults& in);

    // Largest fractional N: maxN + (modulus - 1) / modulus in floating point;
    // maxN for an integer-N chip (modulus <= 0).
    double LargestFractionalN() const;
    // Nf x p >= lastChannel and minN x p <= firstChannel.
    bool CoversBand(double pd) const;
    // A PD frequency the chip can run (at most maxPd) that covers the band.
    bool UsablePD(double pd) const;
    // minReference <= x <= maxReference: a crystal the chip can take.
    bool InReferenceWindow(double x) const;
    // The window as a phrase: "from 3.5MHz to 30MHz", or "of at most 40MHz"
    // for a chip that names no lowest reference.
    std::string ReferenceWindowText() const;
    // Family A (4010-4040, 4110, 4111, 4130, 4150, 4210), family B (4120-4122),
    // or neither (4140, which plans through its divider record).
    bool IsFamilyA() const;
    bool IsFamilyB() const;
    // GOOK or GFSK on a chip whose data clock comes from the PD frequency
    // through D and the index counter (maxDividerFactor > 0). GFSK then
    // deviates on the power-of-two grid; elsewhere it uses the linear grid
    // and the data rate is recovered like FSK.
    bool UsesDataClock() const;

    // --- Solvers. Every solver first empties notesText and ends, when it gets
    // that far, with SetClockDividers and Describe. A search that finds nothing
    // returns false, clears planValid and says why in errorText; the earlier
    // stored results stay. A usable plan always has its crystal inside the
    // chip's reference window and its PD frequency at most maxPd.
    // Keeps the data rate r (bit/s) and finds the crystal nearest `crystal`.
    bool SolveDataRateMode(double rate, double crystal);
    // Keeps the crystal (Hz) and finds the data rate nearest `rate`.
    bool SolveCrystalMode(double rate, double crystal);
    bool SolveForDataRateA(double rate, double crystal);
    bool SolveForDataRateB(double rate, double crystal);
    bool SolveForReferenceA(double rate, double crystal);
    bool SolveForReferenceB(double rate, double crystal);
    // Chips of neither family: keeps
    // the crystal and takes the highest PD frequency covering the band.
    bool SolveWithoutDataClocks(double rate, double crystal, bool dataRateMode);
    // Mode 1: next larger PD frequency, 2: next smaller, 3: nearest `target`
    // (Hz). Keeps the data clocks. Returns 1 when the plan is usable, 0 when
    // nothing fitted or for another mode.
    int StepPDFrequency(int mode, double target);

    // After a data-rate solve for the crystal `wanted` (Hz): when the plan
    // took another crystal, which one and why, as a clause ("the design uses
    // 10.1376MHz instead of 10MHz, because ..."); empty when it kept the
    // wanted crystal or holds no usable plan. The reason is a rule of the
    // search that the wanted crystal breaks, with its numbers.
    std::string CrystalNote(double wanted) const;

private:
    // The first rule of the data-rate search that the crystal x (Hz) breaks,
    // as a clause; empty when it breaks none.
    std::string BrokenCrystalRule(double x) const;
    std::string BrokenDataClockRule(double x) const;
    std::string BrokenReceiverRule(double x) const;
    std::string BrokenDemodulatorRule(double x) const;
    // The chip's name for a sentence ("chip" without one).
    std::string ChipText() const;
    // The PD frequencies that cover the band, as a phrase ("from .. to ..").
    std::string PDWindowText() const;
    // Highest PD frequency from `reference` (or twice it through the
    // doubler) as in HighestPD, without storing it.
    struct PDChoice {
        double pd = 0.0;
        std::int32_t rDivider = 0;
        std::int32_t refDoubler = 0;
    };
    PDChoice HighestPDFrom(double reference, double nTop) const;
    // Both modes: mode 1 keeps the rate, mode 2 the crystal.
    bool SolveInMode(int mode, double rate, double crystal);
    // Highest PD frequency from `reference` (Hz, or twice it through the
    // doubler) with N x p reaching lastChannel for N = `nTop`; 0 when none.
    // Stores pdFrequency, rDivider and refDoubler when `store` and found.
    double HighestPD(double reference, double nTop, bool store);
    // A solver's refusal: says why in errorText, clears planValid, false.
    bool Refuse(std::string why);
    bool PrepareDataRateSearch(double rate, double& crystal);
    bool CheckReference(double crystal);
    double ClampRate(double rate) const;

public:
    // Stored results (the design file's block; see StoredResults).
    double crystal = 0.0;      // Hz
    double planDataRate = 0.0; // bit/s
    double pdFrequency = 0.0;  // Hz
    std::int32_t rDivider = 0;
    std::int32_t refDoubler = 0;
    std::int32_t dividerFactor = 0;
    std::int32_t indexCounter = 0;
    std::int32_t bbosClockDivide = 0;
    std::int32_t demodClockDivide = 0;
    std::int32_t cdrClockDivide = 0;
    std::int32_t sequencerClockDivide = 0;
    std::int32_t planValid = 0;
    std::string errorText;
    std::string reportText;
    std::string notesText;
    std::int32_t planMode = 1;

    // Derived from the chip and the design record.
    double firstChannel = 0.0;
    double lastChannel = 0.0;
    std::int32_t vcoDivider = 1;
    std::int32_t modulation = -1;
    std::int32_t modulationMask = 0;
    std::string chipName;
    std::int32_t chipCode = 0;
    const SynthChipContext* chipRecord = nullptr; // not owned
    std::int32_t planFlags = 0;
    double minReference = 0.0; // the chip's refMin value
    double maxReference = 0.0;
    double maxPd = 0.0;
    std::int32_t maxR = 0;
    std::int32_t minN = 0;
    std::int32_t maxN = 0;
    std::int32_t modulus = 0;
    std::int32_t deviationSteps = 0;
    std::int32_t gfskSteps = 0;
    std::int32_t maxDeviationCode = 0;
    std::int32_t maxGfskExponent = 0;
    std::int32_t maxDividerFactor = 0;
    std::int32_t txDeviationCode = 0;
    std::int32_t gfskModControl = 0;
    double minRate = 0.0;
    double maxRate = 0.0;
    std::int32_t maxDemodDivide = 0;
    std::int32_t maxCdrDivide = 0;
    double maxClockAsk = 0.0;
    double maxClockFsk = 0.0;
    double maxClock = 0.0;
    double clockTolerance = 0.0;
};

// The plan of chip 4140: the reference is the PD frequency, data rate and
// deviation move on fixed grids. Owned by the design context and used instead
// of the plan when the design record has DividerRecordPath.
class DividerRecord {
public:
    // Grids of SetFromSpecification (bit/s and Hz).
    void SetFromSpecification(const DesignSpecification& spec);
    // Nearest grid rate to `rate` moved by `offset` steps (-1, 0, +1), clamped
    // to the grid. 0 when the record has no grid.
    double QuantiseDataRate(int offset, double rate) const;
    double QuantiseDeviation(int offset, double deviation) const;
    // The chip's register words for what the record plans, all derived from
    // the reference: the deviation code of a grid deviation (deviation /
    // step, at least 1); the GOOK data clock, index counter w (16, 32, 64 or
    // 128) and divider D (1..127) whose clock reference / (D w) lies nearest
    // `rate`; and the receiver's demodulator divider i (1..8; its clock, reference /
    // i, at most 6 MHz for amplitude and 12 MHz for frequency modulations)
    // and CDR divider (1..255) whose clock lies nearest 32 x rate. False when
    // the record has no reference or the rate is not positive.
    std::int32_t DeviationCode(double deviation) const;
    bool DataClock(double rate, std::int32_t& indexCounter, std::int32_t& dividerFactor) const;
    bool ReceiverClocks(double rate, bool amplitude, std::int32_t& demodDivide,
                        std::int32_t& cdrDivide) const;

    std::int32_t chipCode = 0;
    double reference = 0.0; // Hz
    double rValue = 1.0;
    double pdFrequency = 0.0; // Hz, equal to the reference
    double loopDivider = 1.0; // the VCO divider when it sits inside the loop
    double stepDivider = 1.0; // the VCO divider when the counter sees the VCO
    double multiplier = 1.0;
    std::int32_t spare = 0;
    double minRate = 0.0, maxRate = 0.0, rateStep = 0.0;                // bit/s
    double minDeviation = 0.0, maxDeviation = 0.0, deviationStep = 0.0; // Hz
};
