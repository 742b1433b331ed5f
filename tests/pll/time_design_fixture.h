#pragma once
// A design for the transient analysis: the synthesiser fixture's fake design
// with an on-chip VCO, the PLL, the loop-filter manager, the PLL report and the
// transient analysis object, bound to the program's templates.

#include "elements/template_source.h"
#include "platform/files.h"
#include "pll/loop_filter_manager.h"
#include "pll/loop_filter_passive.h"
#include "pll/pll_object.h"
#include "pll/pll_report.h"
#include "pll/time_domain.h"
#include "pll/vco_object.h"
#include "pll_design_fixture.h"

#include <complex>
#include <numbers>

namespace timetest {

// 860-870 MHz on 25 kHz channels, fPD 1 MHz (the fixture), an on-chip VCO
// f = 845 MHz + 10 MHz/V x V, a 1 mA pump, and the loop gain
// Icp / (2 pi) x Kv / (j f N) for the design rules (N about 865).
struct TimeDesign : plltest::Design {
    static constexpr double kKv = 10e6, kIcp = 1e-3;
    TimeDesign() {
        for (const char* file : {"loop_filters.txt", "freq_domain.txt", "time_domain.txt"})
            ReadTemplateSource(qw::ReadFileText(qwtest::SourceDir() / "data" / "templates" / file), templates);
        doc.manager.autoRecalc = 0;
        auto vcoRecord = std::make_unique<VCOContext>();
        vcoRecord->tuningLaw = VCOContext::KvLaw;
        vcoRecord->F0.SetValue(845e6);
        vcoRecord->V0.SetValue(0);
        vcoRecord->Kv.SetValue(kKv);
        context.spec.chipRecord->integratedVCO = std::move(vcoRecord);
        context.spec.vcoDivider = 1;
        context.spec.vcoMultiplier = 1;
        context.spec.counterSeesVco = 1;
        context.rules.defaultLoopBandwidth = 20e3;
        context.rules.loopGainTerm = [](double f) {
            return std::complex<double>(0, -kIcp / (2 * std::numbers::pi) * kKv / (f * 865.0));
        };
        vco.BindTemplate(&templates);
        vco.Recompute(nullptr, 1);
        pll.BindTemplate(&templates);
        pll.icp.SetValue(kIcp, 0);
        manager.SetFilterType(1, 0);
        time.BindTemplate(&templates);
    }
    ELO_LoopFilter& Filter() { return *manager.Filter(); }
    void Synthesise(double bandwidth) {
        Filter().loopBandwidth.SetValue(bandwidth, 0);
        Filter().loopBandwidth.flags |= ELDouble::UserValue;
        Filter().Recompute(&doc.manager, 1);
    }

    ELO_VCO vco{&doc.owner, context};
    ELO_PLL pll{&doc.owner, context};
    ELO_LoopFilterManager manager{&doc.owner, context};
    PLLReport report{&doc.owner, context};
    ELOTimeDomain time{&doc.owner, context};
};


} // namespace timetest
