#pragma once
// What a design asks of a chip or a VCO: the band to serve, whether the
// reference is fixed, the tuning-voltage limits. The wizard fills one from the
// design specification and matches chip and VCO summaries against it.

class PLLContext {
public:
    // Bits of `requirementFlags`.
    static constexpr int FixedReference = 0x2;  // `reference` is the crystal to use
    static constexpr int SingleChannel = 0x4;   // one channel only
    static constexpr int Flag8 = 0x8;           // carried into `modeCode` only
    static constexpr int OutputDivider = 0x400; // `outputDivider` applies; no integrated VCO

    PLLContext() = default;
    PLLContext(const PLLContext&) = default;
    PLLContext& operator=(const PLLContext&) = default;
    virtual ~PLLContext() = default;

    // Sets the single-channel requirement and recomputes `modeCode`.
    void SetFlag4();
    // Asks for fractional-N chips and recomputes `modeCode`.
    void SetKindOne();
    bool Has(int flag) const { return (requirementFlags & flag) != 0; }

    int modeCode = 0; // 1: single channel, 2: fractional-N wanted, 4: flag 8
    int requirementFlags = 0x10;
    double fUpper = 130e6; // highest frequency to serve, Hz
    double fLower = 100e6; // lowest frequency to serve, Hz
    double auxFrequency1 = 25e3;
    double auxFrequency2 = 25e3;
    double auxFrequency3 = 25e3;
    int outputDivider = 2;         // with OutputDivider: the range is divided by it
    int requiredKind = 0;          // 1: only fractional-N chips; otherwise only integer-N chips
    double tuningVoltageMax = 5.0; // highest tuning voltage with a passive loop filter, V
    double reference = 10e6;       // with FixedReference: the reference frequency, Hz
    int activeFilter = 0;          // set: the op-amp rails bound the tuning voltage
    double railHigh = 15.0;        // op-amp supply rails, V
    double railLow = -15.0;

private:
    void UpdateModeCode();
};

inline void PLLContext::UpdateModeCode() {
    modeCode = (Has(SingleChannel) ? 1 : 0) + (requiredKind == 1 ? 2 : 0) + (Has(Flag8) ? 4 : 0);
}
inline void PLLContext::SetFlag4() {
    requirementFlags |= SingleChannel;
    UpdateModeCode();
}
inline void PLLContext::SetKindOne() {
    requiredKind = 1;
    UpdateModeCode();
}
