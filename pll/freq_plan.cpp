#include "pll/freq_plan.h"

FreqPlan::FreqPlan() {
    Reset();
}

void FreqPlan::Reset() {
    firstChannel = lastChannel = 0.0;
    vcoDivider = 1;
    modulation = -1;
    modulationMask = 0;
    chipName.clear();
    chipCode = 0;
    chipRecord = nullptr;
    planFlags = 0;
    maxReference = maxPd = 0.0;
    maxR = minN = maxN = modulus = 0;
    deviationSteps = gfskSteps = maxDeviationCode = maxGfskExponent = maxDividerFactor = 0;
    minRate = maxRate = 0.0;
    maxDemodDivide = maxCdrDivide = 0;
    maxClockAsk = maxClockFsk = maxClock = clockTolerance = 0.0;
}

void FreqPlan::SaveInputs(StoredResults& out) const {
    out.crystal = crystal;
    out.planDataRate = planDataRate;
    out.pdFrequency = pdFrequency;
    out.rDivider = rDivider;
    out.refDoubler = refDoubler;
    out.dividerFactor = dividerFactor;
    out.indexCounter = indexCounter;
    out.bbosClockDivide = bbosClockDivide;
    out.demodClockDivide = demodClockDivide;
    out.cdrClockDivide = cdrClockDivide;
    out.sequencerClockDivide = sequencerClockDivide;
    out.planValid = planValid;
    out.errorText = errorText;
    out.reportText = reportText;
    out.notesText = notesText;
    out.planMode = planMode;
}

void FreqPlan::RestoreInputs(const StoredResults& in) {
    crystal = in.crystal;
    planDataRate = in.planDataRate;
    pdFrequency = in.pdFrequency;
    rDivider = in.rDivider;
    refDoubler = in.refDoubler;
    dividerFactor = in.dividerFactor;
    indexCounter = in.indexCounter;
    bbosClockDivide = in.bbosClockDivide;
    demodClockDivide = in.demodClockDivide;
    cdrClockDivide = in.cdrClockDivide;
    sequencerClockDivide = in.sequencerClockDivide;
    planValid = in.planValid;
    errorText = in.errorText;
    reportText = in.reportText;
    notesText = in.notesText;
    planMode = in.planMode;
}
