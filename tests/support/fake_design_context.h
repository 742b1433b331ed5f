#pragma once
// A design context for tests of model objects, PLL-layer and link alike (it
// is a LinkDesignContext, so it also serves as a DesignContext&). It owns a
// specification, a plan, a divider record, options and optional chip aux data
// that the test fills directly, answers every rule from a value or a function
// the test may set, and records what the setters were asked.
//
//   qwtest::FakeDesignDocument doc;            // a document with a recalculation manager
//   qwtest::FakeDesignContext context(&doc.owner);
//   context.spec.firstChannel = 433.05e6; ...
//   context.rules.channelStep = 25e3;
//   ELO_PLL pll(&doc.owner, context);          // registers itself
//   context.PllHooks().pdFrequency();          // what the object filled in

#include "elements/library_object.h"
#include "framework/recalc_manager.h"
#include "link/link_design_context.h"
#include "pll/design_options.h"
#include "pll/design_spec.h"
#include "pll/freq_plan.h"
#include "pll/pll_setup.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qwtest {

// A workbook document without a view: requested recalculations run at once.
struct FakeDesignDocument : qw::WorkbookHost {
    YARecalcManager* GetRecalcManager() override { return &manager; }
    void SetModifiedFlag(int flag) override { modified = flag; }
    int PostToView(std::uint32_t, std::intptr_t, std::intptr_t) override { return 0; }
    void OnAfterRecalc() override { ++recalculations; }

    int modified = 0;
    int recalculations = 0; // runs of the recalculation manager
    YARecalcManager manager{this};
    YAWorkbookDocObject owner{this};
};

class FakeDesignContext : public LinkDesignContext {
public:
    // The answers of the rules. A function, when set, wins over the value.
    struct Rules {
        std::string frequencyText;
        bool dataRateQuantised = false;
        double channelStep = 25e3;          // Hz
        double defaultLoopBandwidth = 10e3; // Hz
        double bandCentre = 0.0;            // Hz; 0: the mean of the spec's first and last channel
        double tuningVoltageAtMax = 0.0;    // V
        double signalBandwidth = 0.0;       // Hz
        double receiverBandwidth = 0.0;     // Hz
        std::complex<double> loopGain{0.0, 0.0};
        // Defaults: clamp into the spec's band and snap to channelStep.
        std::function<double(double f)> roundToChannel;
        // Default: the plan's crystal and PD frequency, the spec's dividers.
        std::function<bool(double f, PLLSetup& setup)> pllSetup;
        std::function<std::complex<double>(double offsetHz)> loopGainTerm;
        // Defaults: the deviation or rate unchanged.
        std::function<double(double d, int direction)> quantiseDeviation;
        std::function<double(double rate, int direction)> quantiseDataRate;
    };

    // What the setters and requests were asked, in order of arrival.
    struct Calls {
        std::vector<int> lockDetectTypes;
        std::vector<double> depths;
        std::vector<double> deviations;
        std::vector<double> dataRates;
        std::vector<std::string> modulationNames;
        int recalcAllRequests = 0;
        int frequencyWizardRuns = 0;
    };

    explicit FakeDesignContext(YAWorkbookDocObject* document) : LinkDesignContext(document) {}

    // --- The design, filled by the test.
    const DesignSpecification& Spec() const override { return spec; }
    const FreqPlan& Plan() const override { return plan; }
    const DividerRecord& Divider() const override { return divider; }
    const DesignOptions& Options() const override { return options; }
    LibraryObject* ChipAuxData() const override { return auxData.get(); }

    // --- Rules.
    std::string GetChipName() const override { return spec.chipName; }
    std::string GetFrequencyText() const override { return rules.frequencyText; }
    bool IsDataRateQuantised() const override { return rules.dataRateQuantised; }
    bool IsFrequencyInBand(double f) const override {
        return spec.firstChannel <= f && f <= spec.lastChannel;
    }
    double GetChannelStep() const override { return rules.channelStep; }
    double RoundToChannel(double f) const override {
        if (rules.roundToChannel) return rules.roundToChannel(f);
        f = std::clamp(f, spec.bandLower, std::max(spec.bandLower, spec.bandUpper));
        const double s = rules.channelStep;
        return s > 0.0 ? std::floor(f / s + 0.5) * s : f;
    }
    bool GetPLLSetup(double f, PLLSetup& setup) const override {
        if (rules.pllSetup) return rules.pllSetup(f, setup);
        setup = PLLSetup();
        if (!setup.SetReference(plan.crystal, plan.pdFrequency)) return false;
        setup.vcoDivider = spec.vcoDivider;
        setup.counterSeesVco = spec.counterSeesVco;
        setup.stepDivisor = spec.counterSeesVco ? spec.vcoDivider : 1;
        setup.nDivisor = spec.counterSeesVco ? 1 : spec.vcoDivider;
        setup.vcoMultiplier = spec.vcoMultiplier;
        setup.fracModulus = spec.fracModulus;
        return setup.SetOutputFrequency(f);
    }
    std::complex<double> LoopGainTerm(double offsetHz) const override {
        return rules.loopGainTerm ? rules.loopGainTerm(offsetHz) : rules.loopGain;
    }
    double DefaultLoopBandwidth() const override { return rules.defaultLoopBandwidth; }
    double GetBandCentre() const override {
        return rules.bandCentre != 0.0 ? rules.bandCentre : (spec.firstChannel + spec.lastChannel) / 2.0;
    }
    double TuningVoltageAtMaxFrequency() const override { return rules.tuningVoltageAtMax; }
    double QuantiseDeviation(double deviation, int direction) override {
        return rules.quantiseDeviation ? rules.quantiseDeviation(deviation, direction) : deviation;
    }
    double QuantiseDataRate(double rate, int direction) override {
        return rules.quantiseDataRate ? rules.quantiseDataRate(rate, direction) : rate;
    }
    double SignalBandwidth() const override { return rules.signalBandwidth; }
    double ReceiverBandwidth() const override { return rules.receiverBandwidth; }

    // --- Setters: store into the spec and count a Recalc All request.
    void SetLockDetectType(int type) override {
        calls.lockDetectTypes.push_back(type);
        spec.lockDetectType = type;
    }
    void SetDesiredDepth(double percent) override {
        calls.depths.push_back(percent);
        spec.desiredDepth = percent;
        RequestRecalcAll();
    }
    void SetDesiredDeviation(double hz) override {
        calls.deviations.push_back(hz);
        spec.desiredDeviation = hz;
        RequestRecalcAll();
    }
    // Accepted when the rate lies on the quantiser's grid (the default
    // quantiser accepts every rate when the rate is marked quantised).
    int SetDataRate(double rate) override {
        calls.dataRates.push_back(rate);
        if (!rules.dataRateQuantised || QuantiseDataRate(rate, 0) != rate) return 0;
        if (spec.dataRate != rate) {
            spec.dataRate = rate;
            RequestRecalcAll();
        }
        return 1;
    }
    void SetModulationByName(const std::string& name) override {
        calls.modulationNames.push_back(name);
        spec.SetModulationByName(name);
        RequestRecalcAll();
    }
    void RequestRecalcAll() override { ++calls.recalcAllRequests; }
    int RunFrequencyWizard() override {
        ++calls.frequencyWizardRuns;
        return 1;
    }

    DesignSpecification spec;
    FreqPlan plan;
    DividerRecord divider;
    DesignOptions options;
    std::unique_ptr<LibraryObject> auxData;
    Rules rules;
    Calls calls;
};

} // namespace qwtest
