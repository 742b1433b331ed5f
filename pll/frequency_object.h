#pragma once
// The channel the design is tuned to, shown three ways the user may edit
// interchangeably: the output frequency, and the synthesiser's integer and
// fractional divider words (N split into INT and FRAC over the chip's
// fractional modulus M). Editing one recomputes the others; words that move
// the frequency out of the channel range are refused with a message.
//
// The step unit u is the output frequency per unit of N: the phase-detector
// frequency over the VCO divider that the counter sees.

#include "elements/el_double.h"
#include "elements/el_object.h"

#include <cstdint>
#include <string>

class DesignContext;
namespace qw {
class Archive;
}

class ELOFrequency : public ELObject {
public:
    enum Id { kFrequency = 1, kInt = 2, kFrac = 3 };
    static constexpr std::uint16_t kRecordVersion = 1;

    // Registers with `context`, which must outlive the object.
    ELOFrequency(YAWorkbookDocObject* document, DesignContext& context);
    ~ELOFrequency() override;

    // The chip's fractional modulus; 0 or less means integer-N (no FRAC).
    void SetModulus(int M);
    // Brings the other two values in line after `which` changed (1 the
    // frequency, 2 INT, 3 FRAC). False, with the reason, when the words give
    // a frequency outside the channel range.
    bool Update(int which, std::string& message);
    // INT and FRAC of frequency f (Hz), without rounding to the channels.
    // 0 (words 0) while there is no step unit yet.
    int CalcNAndFrac(double f, int& intWord, int& fracWord) const;
    // Output frequency per unit of N (Hz); 0 without a plan.
    double StepUnit() const;
    // The text the "Frequency" row shows.
    std::string GetFrequencyText() const;
    void Serialize(qw::Archive& ar);

    // --- ELObject.
    void UpdateParameterStates() override;
    int UpdateFromView(int parameterId) override;
    void Recompute(YARecalcManager* context, int forced) override;

    bool FracShown() const { return modulus > 0; }

    std::int32_t modulus = 0;
    ELDouble frequency;
    ELDouble intWord;
    ELDouble fracWord;

private:
    // Stores the words for c units of 1/M (or INT = c without a modulus).
    void SetWords(long long c, bool asUser);
    void EnterFrequency(double f, ELDouble& edited, ELDouble& companion);

    DesignContext& context_;
};
