// The loop filters' transient steps against the circuit: backward Euler keeps
// Kirchhoff's current law at every step, so the charge that the pump delivers
// in one step, h I, is exactly the charge added to the filter's capacitors
// (the resistor currents cancel in the sum of the node equations). A filter in
// its steady state stays there; a clamped pump holds its node; the active
// filter's op-amp shortens a step that overshoots its rail.

#include "../support/fake_design_context.h"
#include "../support/test_paths.h"
#include "elements/object_templates.h"
#include "elements/template_source.h"
#include "framework/recalc_manager.h"
#include "platform/files.h"
#include "pll/integration_context.h"
#include "pll/loop_filter_active.h"
#include "pll/loop_filter_passive.h"

#include <gtest/gtest.h>

#include <array>
#include <complex>

namespace {

struct StepDesign {
    StepDesign() {
        ReadTemplateSource(qw::ReadFileText(qwtest::SourceDir() / "data/templates/loop_filters.txt"),
                           templates);
        SetTemplateManager(&templates);
        context.rules.loopGainTerm = [](double f) {
            return 1e-3 / (2.0 * 3.14159265358979) * 20e6 / (std::complex<double>(0.0, 1.0) * f * 868.0);
        };
        context.rules.defaultLoopBandwidth = 100e3;
    }
    ~StepDesign() { SetTemplateManager(nullptr); }
    ELObjTemplateManager templates;
    qwtest::FakeDesignDocument doc;
    qwtest::FakeDesignContext context{&doc.owner};
};

IntegrationContext Running(double dt, double pumpCurrent) {
    IntegrationContext c;
    c.upperLimit = 5.0;
    c.lowerLimit = 0.0;
    c.Start(2.0);
    c.dt = dt;
    c.pumpCurrent = pumpCurrent;
    return c;
}

} // namespace

TEST(LoopFilterSteps, PassiveStepKeepsTheChargeAndTheSteadyState) {
    StepDesign d;
    ELO_LoopFilterP3C f(&d.doc.owner, d.context);
    f.BindTemplate();
    f.Recompute(&d.doc.manager, 1);
    ASSERT_TRUE(f.SupportsTransient());
    int next = 4;
    f.AllocateStates(next);
    EXPECT_EQ(next, 7);
    Vector<double> a, b;
    a.dimension(8);
    b.dimension(8);
    IntegrationContext idle = Running(1e-7, 0.0);
    EXPECT_EQ(f.InitStates(idle, a, 2.0), 2.0);
    ASSERT_EQ(f.Step(idle, b, a), 1);
    for (int i = 4; i < 7; ++i) EXPECT_NEAR(b[i], 2.0, 1e-12) << i;
    EXPECT_EQ(idle.tuningVoltage, b[6]);

    // Pumping 1 mA for 1 ns steps: C1' dV0 + C2 dV1 + C3' dV2 = h I.
    IntegrationContext up = Running(1e-9, 1e-3);
    const double c1 = f.coefficients.c1Eff, c2 = f.c2.value, c3 = f.coefficients.c3Eff;
    for (int n = 0; n < 5; ++n) {
        ASSERT_EQ(f.Step(up, b, a), 1) << n;
        const double charge = c1 * (b[4] - a[4]) + c2 * (b[5] - a[5]) + c3 * (b[6] - a[6]);
        EXPECT_NEAR(charge / (1e-9 * 1e-3), 1.0, 1e-9) << n;
        // R2's branch: C3' dV2 = h (V0 - V2) / R2 at the new voltages.
        EXPECT_NEAR(c3 * (b[6] - a[6]) / (1e-9 * (b[4] - b[6]) / f.r2.value), 1.0, 1e-9);
        a = b;
    }
    EXPECT_GT(f.GetOutputVoltage(a), 2.0);

    // A clamped pump holds its node at the clamp voltage while the drive
    // still pushes against the rail.
    IntegrationContext clamped = Running(1e-9, 1e-3);
    clamped.rangeState = IntegrationContext::kClampedHigh;
    clamped.clampValue = 5.0;
    ASSERT_EQ(f.Step(clamped, b, a), 1);
    EXPECT_EQ(b[4], 5.0);
    EXPECT_EQ(clamped.rangeState, IntegrationContext::kClampedHigh);
}

TEST(LoopFilterSteps, ActiveStepFollowsTheOpAmpAndItsRails) {
    StepDesign d;
    ELO_LoopFilterA_CP f(&d.doc.owner, d.context);
    f.BindTemplate();
    f.opAmp.BindTemplate();
    f.Recompute(&d.doc.manager, 1);
    f.opAmp.vMax.SetValue(5.0, 0);
    f.opAmp.vMin.SetValue(0.0, 0);
    ASSERT_TRUE(f.SupportsTransient());
    int next = 0;
    f.AllocateStates(next);
    Vector<double> a, b;
    a.dimension(3);
    b.dimension(3);
    const double g = f.coefficients.gain; // 1.22
    IntegrationContext c = Running(1e-9, 1e-3);
    EXPECT_NEAR(f.InitStates(c, a, 2.44), 2.44 / g, 1e-12);
    EXPECT_NEAR(a[2], 2.44, 1e-12);
    // The pump network keeps the charge; the output section is driven by G V0.
    ASSERT_EQ(f.Step(c, b, a), 1);
    EXPECT_NEAR((f.coefficients.c1Eff * (b[0] - a[0]) + f.c2.value * (b[1] - a[1])) / (1e-9 * 1e-3), 1.0,
                1e-9);
    EXPECT_NEAR(f.coefficients.c3Eff * (b[2] - a[2]) / (1e-9 * (g * b[0] - b[2]) / f.r2.value), 1.0, 1e-9);

    // A start beyond the rails stops the simulation.
    try {
        f.InitStates(c, a, 6.0);
        ADD_FAILURE() << "no error";
    } catch (const XRecalc& e) {
        EXPECT_EQ(e.messageId, 216);
        EXPECT_EQ(e.message, "starting     6.000000 Volts is out of OpAmp Range");
    }

    // An op-amp output driven past V Max in one step (5 mA for 1 ns lifts V0
    // by about 0.7 V, so G V0 reaches about 5.8 V from 4.9 V): the step is
    // rejected with the retry that just reaches the rail, about
    // (5 - 4.9) / (5.8 - 4.9) of the step, and restoring undoes the trial.
    f.InitStates(c, a, 4.9);
    f.SaveTransientState();
    IntegrationContext hard = Running(1e-9, 5e-3);
    hard.Start(4.9 / g);
    hard.pumpCurrent = 5e-3;
    EXPECT_EQ(f.Step(hard, b, a), 0);
    EXPECT_EQ(hard.reject, 1);
    const double vout = g * b[0];
    EXPECT_NEAR(hard.retryStep, (5.0 - 4.9) / (vout - 4.9) * 1e-9, 1e-18);
    EXPECT_LT(hard.retryStep, 1e-9);
    f.RestoreTransientState();
    EXPECT_EQ(f.opAmp.outputState, ELO_OpAmp::kLinear);
    EXPECT_EQ(f.AddOpAmpOffset(1e-9), 1e-9); // an ideal op-amp adds no offset
}

// The filters keep the step coefficients of two step lengths: each length
// must get its own coefficients however the lengths alternate, the repeated
// length stays kept between event steps, and a change of the parts must not
// leave the old ones in use.
TEST(LoopFilterSteps, StepCoefficientsFollowTheStepLengthAndTheParts) {
    StepCoefficientCache<1> cache;
    int made = 0;
    auto make = [&made](double h, std::array<double, 1>& k) {
        ++made;
        k[0] = 2 * h;
    };
    // Lengths in the order a run takes them: the largest step repeated,
    // event steps between; the expected count of computations after each.
    const struct {
        double h;
        int made;
    } steps[] = {{0.2, 1},  {0.2, 1}, {0.07, 2}, {0.2, 2}, {0.05, 3},
                 {0.07, 4}, {0.2, 4}, {0.07, 4}, {0.2, 4}};
    for (const auto& s : steps) {
        EXPECT_EQ(cache.Get(s.h, make)[0], 2 * s.h) << s.h;
        EXPECT_EQ(made, s.made) << s.h;
    }
    cache.Clear();
    EXPECT_EQ(cache.Get(0.05, make)[0], 0.1);
    EXPECT_EQ(made, 5);

    // A passive filter stepped at one length, then given a larger R2, steps
    // as a filter that had R2 from the start.
    StepDesign d;
    ELO_LoopFilterP3C f(&d.doc.owner, d.context), g(&d.doc.owner, d.context);
    for (ELO_LoopFilterP3C* p : {&f, &g}) {
        p->BindTemplate();
        p->Recompute(&d.doc.manager, 1);
        int next = 0;
        p->AllocateStates(next);
    }
    Vector<double> a, b, c;
    for (Vector<double>* v : {&a, &b, &c}) v->dimension(3);
    IntegrationContext up = Running(1e-9, 1e-3);
    f.InitStates(up, a, 2.0);
    ASSERT_EQ(f.Step(up, b, a), 1);
    for (ELO_LoopFilterP3C* p : {&f, &g}) {
        p->r2.SetValue(2 * p->r2.value, 0);
        p->UpdateCoefficients();
    }
    up = Running(1e-9, 1e-3);
    ASSERT_EQ(f.Step(up, b, a), 1);
    IntegrationContext fresh = Running(1e-9, 1e-3);
    g.InitStates(fresh, c, 2.0);
    ASSERT_EQ(g.Step(fresh, c, a), 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b[i], c[i]) << i;
}
