#pragma once
// How a design document hands its current loop filter to the frequency-domain
// analysis: the readings call the loop-filter protocol of whatever filter the
// manager holds at the time of the call.

#include "pll/freq_domain.h"
#include "pll/loop_filter.h"

#include <functional>
#include <utility>

// `current` answers the manager's current filter (null without one).
inline LoopFilterReadings FilterReadingsOf(std::function<ELO_LoopFilter*()> current) {
    LoopFilterReadings r;
    r.present = [current] { return current() != nullptr; };
    r.node = [current]() -> YADataSource* {
        ELO_LoopFilter* f = current();
        return f ? static_cast<YADataSource*>(f) : nullptr;
    };
    r.loopBandwidth = [current] {
        ELO_LoopFilter* f = current();
        return f ? f->loopBandwidth.value : 0.0;
    };
    r.impedance = [current](double hz) {
        ELO_LoopFilter* f = current();
        return f ? f->GetImpedance(hz) : ComplexD(1.0, 0.0);
    };
    r.fillImpedance = [current](const YARange& range, Vector<ComplexD>& out) {
        if (ELO_LoopFilter* f = current()) f->FillImpedance(range, out);
    };
    r.noiseDensity = [current](double hz) {
        ELO_LoopFilter* f = current();
        return f ? f->GetNoiseDensity(hz) : 0.0;
    };
    r.opAmpOffset = [current] {
        ELO_LoopFilter* f = current();
        return f ? f->GetOpAmpOffset() : 0.0;
    };
    return r;
}
