#pragma once
// The shared record of one step of the transient simulation: a tri-state
// phase-frequency detector driving a charge pump with leakage, the pump's
// output compliance range (with clamping and step rejection), and the
// lock-detect level that follows the detector's activity. The simulation loop
// sets the step, the loop filter reads the pump current from here, leaves the
// tuning voltage here and asks CheckRange about its node voltage; the VCO reads
// the tuning voltage; the lock detector reads the lock-detect level.
//
// Units: seconds, volts, amperes.

class IntegrationContext {
public:
    // Detector states.
    static constexpr int kDown = -1;
    static constexpr int kIdle = 0;
    static constexpr int kUp = 1;
    // Range states of the pump output.
    static constexpr int kClampedHigh = 0;
    static constexpr int kInRange = 1;
    static constexpr int kClampedLow = 2;

    // Resets the run for a start node voltage `v` (V). A start below the lower
    // limit but not negative is accepted: the lower limit is taken as 0 until
    // the node rises past the real limit plus the margin. Throws XRecalc 216
    // ("... Volts is out of Phase Detector Range") for any other start outside
    // the limits.
    void Start(double v);
    // A loop filter's new node voltage: 1 accepts the step, 0 rejects it and
    // proposes `retryStep` (the step that would just reach the bound).
    int CheckRange(double v);
    // While clamped: 1 stays clamped, 0 once the drive current (A) has reversed
    // and the output is back inside (or was never clamped).
    int CheckLeaveClamp(double drive);
    // Sets the detector state (kDown, kIdle, kUp), the pump current and the
    // lock-detect level that goes with it.
    void SetPFDState(int s);

    double dt = 0;            // length of the step being taken, s
    double t0 = 0;            // start time of that step, s
    int iterations = 0;       // steps taken in this run
    int reject = 0;           // 1 when the last step was rejected by CheckRange
    double retryStep = 0;     // proposed length of the retry, s
    int retries = 0;          // consecutive rejected steps
    int state = kIdle;        // detector state
    double tuningVoltage = 0; // the filter's output voltage, V (the VCO hands its phase back here)
    double clampValue = 0;    // node voltage at which the output was clamped, V
    double icp = 0;           // charge-pump current, A
    double leakage = 0;       // charge-pump leakage, A
    double pumpCurrent = 0;   // current the pump drives now, A
    int rangeState = kInRange;
    double upperLimit = 5.0; // pump output upper limit, V
    double lowerLimit = 0;   // pump output lower limit, V
    bool startBelowRange = false;
    double savedLowerLimit = 0; // the real lower limit while a low start uses 0
    double margin = 0.001;      // clamping margin, V
    double lastVoltage = 2.5;   // last accepted node voltage, V
    double midVoltage = 2.5;
    bool currentOutput = true; // the detector drives a current
    bool rangeCheckOff = false;
    double lockedLevel = 5.0;
    double unlockedLevel = 0;
    double lockDetectLevel = 5.0; // present lock-detect level, V

private:
    int RejectTowards(double bound, double v);
};
