// The lock-detect output: type mapping, default parts of the open-drain
// network, the node's implicit step against its closed form, and the object.

#include "pll/lock_detect.h"

#include "../support/test_paths.h"
#include "support/fake_design_context.h"

#include "elements/object_templates.h"
#include "elements/template_source.h"
#include "pll/chip_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

TEST(LockDetect, ChoiceIdsMapToLockTypes) {
    struct Case {
        int id, type;
    };
    for (const Case& c : {Case{0, 0}, Case{2, 2}, Case{4, 3}}) {
        EXPECT_EQ(LockTypeFromChoiceId(c.id), c.type);
        EXPECT_EQ(ChoiceIdFromLockType(c.type), c.id);
    }
    EXPECT_EQ(LockTypeFromChoiceId(1), -1);
    EXPECT_EQ(ChoiceIdFromLockType(kLockDetectAnalogue), -1); // not offered by the choice
}

TEST(LockDetect, DefaultPartsOfTheOpenDrainNetwork) {
    // fPD = 1 MHz, R20 = 1 kohm: C20 = 1 / (4 x 1e6 x 1e3) = 0.25 nF and
    // R21 = 40 / (1e6 x 0.25e-9) = 160 kohm (= 160 R20 for any fPD).
    LockDetectDefaults d = ComputeLockDetectDefaults(1e6, 1000.0);
    EXPECT_DOUBLE_EQ(d.c20, 0.25e-9);
    EXPECT_DOUBLE_EQ(d.r21, 160e3);
    d = ComputeLockDetectDefaults(200e3, 2200.0);
    EXPECT_DOUBLE_EQ(d.c20, 1.0 / (4 * 200e3 * 2200.0));
    EXPECT_NEAR(d.r21, 160 * 2200.0, 1e-6);
    EXPECT_EQ(ComputeLockDetectDefaults(0.0, 1000.0).c20, 0.0);
}

TEST(LockDetect, NodeStepsFollowTheBackwardEulerClosedForm) {
    // With the drive branch off, C dV/dt = (Vcc - V) / R21; backward Euler
    // gives V_n = Vcc - (Vcc - V_0) (1 + c)^-n with c = h / (R21 C).
    LockDetectNetwork net;
    net.r20 = 1000;
    net.r21 = 160e3;
    net.c20 = 0.25e-9;
    net.vcc = 3.0;
    const double h = 1e-6;
    const double c = h / (net.r21 * net.c20);
    double v = 0.0;
    for (int n = 1; n <= 50; ++n) v = StepLockDetectNode(kLockDetectOpenDrain, net, h, v, 0.0, 0);
    EXPECT_NEAR(v, 3.0 * (1 - std::pow(1 + c, -50)), 1e-12);
    // The transistor on: the node relaxes to the divider of R20 and R21,
    // (Vcc/R21 + x/R20) / (1/R21 + 1/R20), with x the output level.
    for (int n = 0; n < 20000; ++n) v = StepLockDetectNode(kLockDetectOpenDrain, net, h, v, 0.2, 1);
    EXPECT_NEAR(v, (3.0 / 160e3 + 0.2 / 1000) / (1 / 160e3 + 1 / 1000.0), 1e-9);
    // Analogue: the diode conducts while the node is above x + Vd.
    net.vd = 0.6;
    EXPECT_NEAR(StepLockDetectNode(kLockDetectAnalogue, net, h, 3.0, 0.0, 1),
                (3.0 + c * 3.0 + (h / (1000 * 0.25e-9)) * 0.6) / (h / (1000 * 0.25e-9) + c + 1), 1e-12);
    EXPECT_NEAR(StepLockDetectNode(kLockDetectAnalogue, net, h, 0.5, 0.0, 1), (0.5 + c * 3.0) / (c + 1),
                1e-12);
    EXPECT_EQ(StepLockDetectNode(kLockDetectDigital, net, h, 1.0, 2.7, 1), 2.7);
    EXPECT_EQ(StepLockDetectNode(kLockDetectNone, net, h, 1.25, 2.7, 1), 1.25);
    // The locked start: the fixed point of the idle step.
    EXPECT_EQ(LockDetectInitialVoltage(kLockDetectOpenDrain, net, 0.0), 3.0);
    EXPECT_EQ(LockDetectInitialVoltage(kLockDetectDigital, net, 2.7), 2.7);
    const double analog = LockDetectInitialVoltage(kLockDetectAnalogue, net, 0.0);
    EXPECT_NEAR(StepLockDetectNode(kLockDetectAnalogue, net, h, analog, 0.0, 0), analog, 1e-12);
}

struct LockDesign {
    LockDesign() {
        std::ifstream in(qwtest::SourceDir() / "data/templates/freq_domain.txt", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        ReadTemplateSource(ss.str(), templates);
        ld.BindTemplate(&templates);
        context.plan.pdFrequency = 1e6;
        context.spec.changeFlags = DesignSpecification::NewDesign;
        // A chip with both lock-detect outputs (mask bits 2 and 4).
        if (!context.spec.chipRecord) context.spec.chipRecord = std::make_unique<SynthChipContext>();
        context.spec.chipRecord->lockDetectMask = 6;
    }
    qwtest::FakeDesignDocument doc;
    ELObjTemplateManager templates;
    qwtest::FakeDesignContext context{&doc.owner};
    ELO_LockDetect ld{&doc.owner, context};
};

TEST(LockDetectObject, OpenDrainDefaultsAndTypeChoice) {
    LockDesign d;
    EXPECT_EQ(d.context.LockDetect(), &d.ld);
    d.context.spec.lockDetectType = kLockDetectOpenDrain;
    d.ld.Recompute(&d.doc.manager, 0);
    EXPECT_EQ(d.ld.lockType, kLockDetectOpenDrain);
    EXPECT_EQ(d.ld.type.GetSelectedId(), 2);
    EXPECT_DOUBLE_EQ(d.ld.r20.value, 1000.0);
    EXPECT_DOUBLE_EQ(d.ld.c20.value, 0.25e-9);
    EXPECT_DOUBLE_EQ(d.ld.r21.value, 160e3);
    // A user C20 stays; R21 still follows the computed C20.
    d.ld.c20.EnterValue(1e-9, 0, 0);
    d.ld.Recompute(&d.doc.manager, 0);
    EXPECT_DOUBLE_EQ(d.ld.c20.value, 1e-9);
    EXPECT_DOUBLE_EQ(d.ld.r21.value, 160e3);

    // Choosing the digital type stores type 3 in the design record.
    d.ld.type.SelectId(4);
    EXPECT_EQ(d.ld.UpdateFromView(ELO_LockDetect::kType), 1);
    EXPECT_EQ(d.context.calls.lockDetectTypes, std::vector<int>{3});
    EXPECT_EQ(d.ld.lockType, kLockDetectDigital);
}

TEST(LockDetectObject, ChipMaskFiltersTheTypesAndNoneLeavesTheNode) {
    LockDesign d;
    d.context.spec.chipRecord->lockDetectMask = 4; // digital only
    d.ld.Recompute(&d.doc.manager, 0);
    std::vector<std::string> offered;
    d.ld.type.GetChoices(offered);
    EXPECT_EQ(offered, (std::vector<std::string>{"None", "Digital"}));

    // No lock detect: the node of the transient is left alone.
    d.ld.lockType = kLockDetectNone;
    d.ld.ldStateIndex = 1;
    Vector<double> oldStates(3), newStates(3);
    oldStates[1] = 0.7;
    newStates[1] = -1.0;
    EXPECT_EQ(d.ld.StepNode(1e-6, 3.0, 1, newStates, oldStates), 1);
    EXPECT_EQ(newStates[1], -1.0);
    d.ld.lockType = kLockDetectDigital;
    d.ld.StepNode(1e-6, 3.0, 1, newStates, oldStates);
    EXPECT_EQ(newStates[1], 3.0);
}

TEST(LockDetectObject, RecordRoundTrip) {
    LockDesign a;
    a.ld.lockType = kLockDetectOpenDrain;
    a.ld.vd.SetValue(0.7, 0);
    a.ld.vcc.SetValue(3.3, 0);
    a.ld.r21.SetValue(120e3, 0);
    qw::Archive out;
    a.ld.Serialize(out);
    LockDesign b;
    qw::Archive in(out.Bytes());
    b.ld.Serialize(in);
    EXPECT_EQ(b.ld.lockType, kLockDetectOpenDrain);
    EXPECT_EQ(b.ld.vd.value, 0.7);
    EXPECT_EQ(b.ld.vcc.value, 3.3);
    EXPECT_EQ(b.ld.r21.value, 120e3);

    // A record from a newer version of the program is refused, not misread.
    std::vector<std::uint8_t> newer = out.Bytes();
    newer[0] = 2;
    qw::Archive newerIn(newer);
    EXPECT_THROW(b.ld.Serialize(newerIn), qw::ArchiveError);
}

} // namespace
