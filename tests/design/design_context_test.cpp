// The design context: its design rules on tables of cases, the setters, the
// links it makes between the model objects, and making a specification
// current for a transmitter chip, a transceiver and the divider-record chip.

#include "design/design_context.h"
#include "design/design_ui.h"
#include "elements/library_object.h"
#include "elements/object_templates.h"
#include "elements/template_source.h"
#include "platform/ui_services.h"
#include "pll/chip_source.h"
#include "pll/modulation_codes.h"
#include "pll/pll_setup.h"
#include "support/fake_design_context.h"
#include "support/test_paths.h"
#include "tests/support/shipped_templates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Builds the path of the auxiliary data file under the stage directory. The fixture's context is
// built with this path; one test builds a second context with a path that does not exist.
std::string AuxDataPath() {
    return (qwtest::StageDir() / "res" / "auxData.ldr").string();
}

// Loads the named chip description from the source tree's data/chips directory into a new chip
// context. A failed load records a non-fatal expectation with the loader's error text but still
// returns the chip, so the calling test carries on.
std::unique_ptr<SynthChipContext> AuthoredChip(const std::string& name) {
    auto chip = std::make_unique<SynthChipContext>();
    std::string error;
    EXPECT_TRUE(LoadChipSource(qwtest::SourceDir() / "data" / "chips" / (name + ".chip"), *chip, error))
        << error;
    return chip;
}

// The registry never dereferences the typed pointers: addresses stand in.
template <class T>
T* Stand(int& slot) {
    // The int only supplies a distinct address for each registered object, so each test keeps one
    // int alive per model object for as long as it stays registered.
    return reinterpret_cast<T*>(&slot);
}

// Drains the shared headless presenter and returns the texts in the order they were raised, so
// each check sees only the messages of the steps since the last drain.
std::vector<std::string> TakeMessages() {
    auto& presenter = qw::GetHeadlessPresenter();
    std::vector<std::string> texts;
    for (const auto& m : presenter.messages) texts.push_back(m.text);
    presenter.messages.clear();
    return texts;
}

// A Frequency Wizard that the test scripts.
struct ScriptedUi : DesignUi {
    // Each test sets this script. Left empty, the wizard reports a cancel, because an empty
    // std::function tests false.
    std::function<bool(QorDesignContext&)> wizard;
    // Counted on every call, scripted or not, so a test can check how often the wizard was
    // offered.
    int wizardRuns = 0;
    bool RunFrequencyWizard(QorDesignContext& context) override {
        ++wizardRuns;
        return wizard && wizard(context);
    }
    // These tests never accept the options dialog.
    bool EditOptions(std::int32_t&) override { return false; }
};

class DesignContextTest : public ::testing::Test {
protected:
    // Members are built before SetUp, so this discards whatever the context raised while loading
    // its auxiliary data in the constructor.
    void SetUp() override { TakeMessages(); }

    // A specification of `chip` for the 433 MHz band (25 kHz channels).
    std::unique_ptr<DesignSpecification> Spec433(const std::string& chip, int modulation) {
        auto spec = std::make_unique<DesignSpecification>();
        spec->SetChipName(chip.c_str());
        // The chip record is loaded beside the name; a later test shows that a specification
        // without one is refused when applied.
        spec->chipRecord = AuthoredChip(chip);
        spec->bandLower = 433.05e6;
        spec->bandUpper = 434.79e6;
        spec->channelWidth = spec->channelSpacing = 25e3;
        // The first and last channel centres sit half a channel (12.5 kHz) inside the band edges:
        // 433.05 + 0.0125 and 434.79 - 0.0125 MHz.
        spec->firstChannel = 433.0625e6;
        spec->lastChannel = 434.7775e6;
        spec->modulation = modulation;
        spec->modulationFamily = DesignSpecification::FamilyOf(modulation, 0);
        return spec;
    }

    // Declared first, so the templates exist when the context loads its auxiliary data in its
    // constructor, and they outlive it, since members are destroyed in reverse order.
    qwtest::ShippedTemplates shipped; // the aux-data models bind to them
    qwtest::FakeDesignDocument doc;
    // Every test edits this one context, whose current specification starts from the context's own
    // defaults.
    QorDesignContext context{&doc.owner, AuxDataPath()};
};

TEST_F(DesignContextTest, ChannelStepAndRounding) {
    // Through this reference the cases edit the context's current specification in place.
    DesignSpecification& spec = context.Current();
    // An off-grid lower edge makes clamping then rounding land below the band (433.06 MHz becomes
    // 17322.4 steps, rounded to 433.05 MHz), which forces the one-step move up in the second case.
    spec.bandLower = 433.06e6; // not on the 25 kHz grid
    spec.bandUpper = 434.79e6;
    struct Case {
        const char* what;
        double pd;
        int modulus, divider, counterSeesVco;
        double f, step, rounded;
    };
    const Case cases[] = {
        // 10 MHz / 400 = 25 kHz; 433.0625 MHz is 17322.5 steps: halfway rounds up.
        {"halfway", 10e6, 400, 1, 1, 433.0625e6, 25e3, 433.075e6},
        // Below the band: clamped to 433.06 MHz, rounded to 433.05 MHz, moved up one step.
        {"below the band", 10e6, 400, 1, 1, 400e6, 25e3, 433.075e6},
        // Above: clamped to 434.79 MHz, rounded to 434.8 MHz, moved down one step.
        {"above the band", 10e6, 400, 1, 1, 500e6, 25e3, 434.775e6},
        // The divider ahead of the counter also divides the step: 10 MHz / (2 x 200).
        {"counter sees the VCO", 10e6, 200, 2, 1, 434.0e6, 25e3, 434.0e6},
        {"divider inside the loop", 10e6, 400, 2, 0, 434.0e6, 25e3, 434.0e6},
        // Integer-N (modulus 0): one step per N.
        {"integer-N", 25e3, 0, 1, 1, 433.0625e6, 25e3, 433.075e6},
        // Without a PD frequency there is no grid: the frequency is only clamped.
        {"no PD frequency", 0, 400, 1, 1, 500e6, 0, 434.79e6},
    };
    // Each case sets the PD frequency and all three divider fields, because values left by the
    // previous case would otherwise carry over into the step.
    for (const Case& c : cases) {
        context.MutablePlan().pdFrequency = c.pd;
        spec.fracModulus = c.modulus;
        spec.vcoDivider = c.divider;
        // With counterSeesVco 0 the divider of 2 leaves the step at 10 MHz / 400. With 1, the
        // divider multiplies the modulus instead, so both cases give 25 kHz.
        spec.counterSeesVco = c.counterSeesVco;
        EXPECT_DOUBLE_EQ(context.GetChannelStep(), c.step) << c.what;
        // The tolerance of a micro-hertz absorbs the floating-point error of dividing by the step
        // and multiplying back.
        EXPECT_NEAR(context.RoundToChannel(c.f), c.rounded, 1e-6) << c.what;
    }
    // The divider-record chip takes its PD frequency from the divider record.
    spec.SetChipName("ZR414");
    // The plan's PD frequency is still 0 from the last case, so a nonzero step proves the divider
    // record is the source: 13.56 MHz / 65536 is about 206.9 Hz.
    context.MutableDivider().pdFrequency = 13.56e6;
    spec.fracModulus = 65536;
    spec.vcoDivider = 1;
    EXPECT_DOUBLE_EQ(context.GetChannelStep(), 13.56e6 / 65536);
}

TEST_F(DesignContextTest, DefaultLoopBandwidthAndBandCentre) {
    DesignSpecification& spec = context.Current();
    struct Case {
        const char* chip;
        int modulation;
        double rate, bandwidth;
    };
    // The rows show each chip's rule. For ZR411, FSK and GFSK take 1.5 times the rate with a 30
    // kHz floor, ASK and OOK take 200 kHz, and GOOK 100 kHz. For ZR413, FSK3 takes 1.5 times the
    // rate, GFSK4 the rate itself, and DSSS1 1 kHz.
    const Case cases[] = {
        {"ZR411", ModulationCode::FSK, 9600, 30e3},     // 1.5 x 9600 = 14.4 kHz, raised to 30 kHz
        {"ZR411", ModulationCode::GFSK, 40000, 60e3},   // 1.5 x 40 kbit/s
        {"ZR412-N", ModulationCode::FSK, 40000, 100e3}, // family B: always 100 kHz
        {"ZR411", ModulationCode::ASK, 9600, 200e3},    {"ZR411", ModulationCode::OOK, 9600, 200e3},
        {"ZR411", ModulationCode::GOOK, 9600, 100e3},   {"ZR413", ModulationCode::FSK3, 9600, 14400},
        {"ZR413", ModulationCode::GFSK4, 9600, 9600},   {"ZR413", ModulationCode::DSSS1, 9600, 1e3},
    };
    // Chip, modulation and rate are changed on the same specification each time, so the bandwidth
    // depends only on these three fields and the chip name.
    for (const Case& c : cases) {
        spec.SetChipName(c.chip);
        spec.modulation = c.modulation;
        spec.dataRate = c.rate;
        EXPECT_DOUBLE_EQ(context.DefaultLoopBandwidth(), c.bandwidth) << c.chip << " " << c.modulation;
    }
    struct Band {
        double first, last, centre;
    };
    // The geometric mean is chosen at a channel ratio of 3 but not at exactly 1.3. The first row's
    // ratio of about 1.004 gives (433.1 + 434.7) / 2 = 433.9 MHz.
    const Band bands[] = {
        {433.1e6, 434.7e6, 433.9e6},              // arithmetic mean
        {300e6, 900e6, std::sqrt(300e6 * 900e6)}, // ratio 3: geometric mean, 519.6 MHz
        {300e6, 390e6, 345e6},                    // ratio exactly 1.3 is not wide
    };
    for (const Band& b : bands) {
        spec.firstChannel = b.first;
        spec.lastChannel = b.last;
        EXPECT_DOUBLE_EQ(context.GetBandCentre(), b.centre) << b.first;
        // Band membership includes both end channels, while 1 Hz above the last channel is already
        // outside.
        EXPECT_TRUE(context.IsFrequencyInBand(b.first));
        EXPECT_TRUE(context.IsFrequencyInBand(b.last));
        EXPECT_FALSE(context.IsFrequencyInBand(b.last + 1));
    }
}

TEST_F(DesignContextTest, SignalAndReceiverBandwidths) {
    DesignSpecification& spec = context.Current();
    spec.dataRate = 9600;
    spec.desiredDeviation = 20e3;
    int coding = 1;
    int wizard = 0;
    // The hook captures `coding` by reference, so each case changes the coding the context reads
    // without registering again.
    LinkDesignContext::WizDataHooks hooks;
    hooks.basebandCoding = [&] { return coding; };
    // Only a registered wizard-data object supplies the coding factor; after Unregister the
    // context uses coding 1.
    context.Register(Stand<ELOWizData>(wizard), {}, hooks);
    struct Case {
        int modulation, coding;
        double receiver, signal;
    };
    // Coding 2 doubles the rate used by the FSK and ASK receiver bandwidths, while the signal
    // bandwidths keep the raw rate. For FSK4 the receiver gets 6 x 20 kHz + 4800 = 124.8 kHz and
    // the signal 2 x (9600 + 60 kHz) = 139.2 kHz.
    const Case cases[] = {
        {ModulationCode::FSK, 1, 2 * (9600 + 20e3), 2 * (9600 + 20e3)},
        {ModulationCode::FSK, 2, 2 * (19200 + 20e3), 2 * (9600 + 20e3)}, // the doubled rate enters FSK
        {ModulationCode::ASK, 2, 2 * 19200, 4 * 9600},
        {ModulationCode::FSK3, 2, 2 * (9600 + 20e3), 2 * (9600 + 20e3)}, // but not 3FSK
        {ModulationCode::FSK4, 2, 6 * 20e3 + 4800, 2 * (9600 + 3 * 20e3)},
    };
    for (const Case& c : cases) {
        spec.modulation = c.modulation;
        coding = c.coding;
        EXPECT_DOUBLE_EQ(context.ReceiverBandwidth(), c.receiver) << c.modulation << "/" << c.coding;
        EXPECT_DOUBLE_EQ(context.SignalBandwidth(), c.signal) << c.modulation;
    }
    context.Unregister(Stand<ELOWizData>(wizard));
    spec.modulation = ModulationCode::FSK;
    EXPECT_DOUBLE_EQ(context.ReceiverBandwidth(), 2 * (9600 + 20e3)); // no wizard-data object: coding 1
}

TEST_F(DesignContextTest, DataRateGridOfTheDividerRecordChip) {
    DesignSpecification& spec = context.Current();
    spec.SetChipName("ZR414");
    spec.modulation = ModulationCode::GOOK;
    // Filling the divider record from the specification is what makes this chip's rate quantised.
    context.MutableDivider().SetFromSpecification(spec);
    EXPECT_TRUE(context.IsDataRateQuantised());
    // The count taken here shows that the accepted rate below triggers a recalculation and the
    // refused one does not matter to the comparison.
    const int before = doc.recalculations;
    // A refused rate returns 0 and leaves the earlier rate of 9600 in place.
    EXPECT_EQ(context.SetDataRate(5050), 0); // off the 100 bit/s grid
    EXPECT_DOUBLE_EQ(spec.dataRate, 9600);
    EXPECT_EQ(context.SetDataRate(5100), 1);
    EXPECT_DOUBLE_EQ(spec.dataRate, 5100);
    EXPECT_GT(doc.recalculations, before);
    // With a second argument of 1, the rate moves one grid point up from 5000 to 5100. With 0, the
    // deviation snaps to its grid, so 20049 comes back as 20000.
    EXPECT_DOUBLE_EQ(context.QuantiseDataRate(5000, 1), 5100);
    EXPECT_DOUBLE_EQ(context.QuantiseDeviation(20049, 0), 20000);

    // The other chip whose rate the list edits takes any rate inside its
    // window for the modulation, and the nearest edge of it for one outside.
    spec.SetChipName("ZR421");
    // For this chip the rate window comes from the plan's minRate and maxRate.
    context.MutablePlan().minRate = 1200;
    context.MutablePlan().maxRate = 100e3;
    EXPECT_TRUE(context.IsDataRateQuantised());
    EXPECT_DOUBLE_EQ(context.QuantiseDataRate(9601, 0), 9601);
    EXPECT_DOUBLE_EQ(context.QuantiseDataRate(250e3, 0), 100e3);
    EXPECT_DOUBLE_EQ(context.QuantiseDataRate(300, 0), 1200);
    // Stepping asks for a grid, and this chip has only a window, so the step yields 0.
    EXPECT_EQ(context.QuantiseDataRate(9600, 1), 0.0); // no grid to step along
    // 250 kbit/s lies outside the window, so it is refused and the 5100 set earlier stays.
    EXPECT_EQ(context.SetDataRate(250e3), 0);
    EXPECT_DOUBLE_EQ(spec.dataRate, 5100);
    EXPECT_EQ(context.SetDataRate(9601), 1);
    EXPECT_DOUBLE_EQ(spec.dataRate, 9601);
    // An accepted rate is also copied into the plan.
    EXPECT_DOUBLE_EQ(context.Plan().planDataRate, 9601);
    spec.SetChipName("ZR411");
    EXPECT_FALSE(context.IsDataRateQuantised());
}

TEST_F(DesignContextTest, LoopGainTermIsChargePumpTimesKvOverJfN) {
    DesignSpecification& spec = context.Current();
    spec.fracModulus = 400;
    context.MutablePlan().crystal = 10e6;
    context.MutablePlan().pdFrequency = 10e6;
    int pll = 0, vco = 0;
    // With no PLL or VCO registered, the term is zero rather than built from missing gains.
    EXPECT_EQ(context.LoopGainTerm(10e3), std::complex<double>()); // no PLL or VCO yet
    DesignContext::PLLHooks pllHooks;
    pllHooks.designFrequency = [] { return 433.925e6; };
    // A phase detector gain of 5 mA per 2 pi radians.
    pllHooks.phaseDetectorGain = [] { return 5e-3 / (2 * std::numbers::pi); };
    context.Register(Stand<ELO_PLL>(pll), {}, pllHooks);
    double kvAskedAt = 0;
    DesignContext::VCOHooks vcoHooks;
    // Records the frequency the context asks Kv at, to show that Kv is taken at the design
    // frequency and not at the offset frequency.
    vcoHooks.kv = [&](double f) {
        kvAskedAt = f;
        return 20e6;
    };
    context.Register(Stand<ELO_VCO>(vco), {}, vcoHooks);

    // N = 433.925 MHz / 10 MHz; g = 5 mA / 2 pi; Kv = 20 MHz/V; at 10 kHz:
    // g Kv / (j f N) = -j 15915.49 / 433925 = -j 0.0366780
    const double n = 433.925e6 / 10e6;
    const double expected = 5e-3 / (2 * std::numbers::pi) * 20e6 / (n * 10e3);
    const std::complex<double> g = context.LoopGainTerm(10e3);
    // Dividing by j f makes the term purely imaginary and negative.
    EXPECT_DOUBLE_EQ(g.real(), 0.0);
    EXPECT_NEAR(g.imag(), -expected, 1e-15);
    EXPECT_NEAR(g.imag(), -0.0366780, 1e-7);
    EXPECT_DOUBLE_EQ(kvAskedAt, 433.925e6);
    // At zero offset the context returns zero instead of dividing by zero.
    EXPECT_EQ(context.LoopGainTerm(0.0), std::complex<double>());
}

TEST_F(DesignContextTest, PllSetupTakesTheDividersOfTheSpecification) {
    DesignSpecification& spec = context.Current();
    // A VCO divider of 2 puts the VCO at twice the output: 434 MHz becomes 868 MHz.
    spec.vcoDivider = 2;
    spec.vcoMultiplier = 1;
    spec.counterSeesVco = 1;
    spec.fracModulus = 200;
    context.MutablePlan().crystal = 10e6;
    context.MutablePlan().pdFrequency = 10e6;
    PLLSetup setup;
    // ASSERT, because the checks below read fields that only a successful call fills.
    ASSERT_TRUE(context.GetPLLSetup(434.0e6, setup));
    EXPECT_DOUBLE_EQ(setup.outputFrequency, 434.0e6);
    EXPECT_DOUBLE_EQ(setup.vcoFrequency, 868.0e6);
    // The step divisor of 2 comes from the divider ahead of the counter (counterSeesVco 1).
    EXPECT_DOUBLE_EQ(setup.stepDivisor, 2.0);
    EXPECT_DOUBLE_EQ(setup.nDivisor, 1.0);
    // N = 868 MHz / 10 MHz = 86.8 = 86 + 160/200.
    EXPECT_EQ(setup.intWord, 86);
    // The fraction 0.8 of N times the modulus 200 gives 160.
    EXPECT_EQ(setup.fracWord, 160);
    context.MutablePlan().pdFrequency = 0;
    // Without a PD frequency there is no N, so the setup is refused.
    EXPECT_FALSE(context.GetPLLSetup(434.0e6, setup));
}

TEST_F(DesignContextTest, TuningVoltageAtTheHighestChannel) {
    DesignSpecification& spec = context.Current();
    spec.lastChannel = 434e6;
    // The external-VCO flag together with source 1 makes the context read the specification's
    // custom VCO law.
    spec.designFlags |= DesignSpecification::ExternalVco;
    spec.vcoSource = 1;
    spec.customVco->tuningLaw = VCOContext::KvLaw;
    spec.customVco->F0.SetValue(400e6);
    spec.customVco->V0.SetValue(0.5);
    spec.customVco->Kv.SetValue(20e6);
    // (434 - 400) MHz / 20 MHz/V + 0.5 V = 2.2 V.
    EXPECT_DOUBLE_EQ(context.TuningVoltageAtMaxFrequency(), 2.2);
    spec.customVco->Kv.SetValue(0.0); // no law: no voltage
    EXPECT_EQ(context.TuningVoltageAtMaxFrequency(), 0.0);
    spec.vcoSource = 3;
    EXPECT_EQ(context.TuningVoltageAtMaxFrequency(), 0.0);
}

TEST_F(DesignContextTest, SettersStoreAndRecalculate) {
    DesignSpecification& spec = context.Current();
    spec.chipRecord = AuthoredChip("ZR411");
    spec.SetChipName("ZR411");
    // Refreshing the plan from the specification gives the plan the chip, which the modulation
    // setter later uses to look up names.
    context.RefreshPlanFromSpecification();

    // The lock-detect setter recalculates at once with PropertiesEdited set.
    struct Watcher : YADataSource {
        Watcher(YAWorkbookDocObject* owner, QorDesignContext& c) : YADataSource(owner), context(c) {}
        void Recompute(YARecalcManager*, int) override { seen.push_back(context.Spec().changeFlags); }
        QorDesignContext& context;
        std::vector<std::int32_t> seen;
    } watcher(&doc.owner, context);
    // Connecting the watcher as a user of the context is what makes the setters' recalculation
    // reach it.
    YADataLink::Connect(&watcher, &context);
    int schematicUpdates = 0;
    // The schematic callback already sees the new lock-detect value, so storing comes before the
    // update.
    context.updateSchematic = [&](const DesignSpecification& s) {
        ++schematicUpdates;
        EXPECT_EQ(s.lockDetectType, 2);
    };
    context.SetLockDetectType(2);
    EXPECT_EQ(spec.lockDetectType, 2);
    EXPECT_EQ(schematicUpdates, 1);
    ASSERT_FALSE(watcher.seen.empty());
    EXPECT_TRUE(watcher.seen.back() & DesignSpecification::PropertiesEdited);
    // The flag is cleared again once the recalculation is done; models can only see it during the
    // recompute.
    EXPECT_FALSE(spec.changeFlags & DesignSpecification::PropertiesEdited);
    // The document is marked modified once by this setter.
    EXPECT_EQ(doc.modified, 1);

    // Depth and deviation ask for a Recalc All: the models see RecalcAll.
    watcher.seen.clear();
    context.SetDesiredDeviation(25e3);
    EXPECT_DOUBLE_EQ(spec.desiredDeviation, 25e3);
    ASSERT_FALSE(watcher.seen.empty());
    EXPECT_TRUE(watcher.seen.back() & DesignSpecification::RecalcAll);
    EXPECT_FALSE(spec.changeFlags & DesignSpecification::RecalcAll);
    context.SetDesiredDepth(50);
    EXPECT_DOUBLE_EQ(spec.desiredDepth, 50);

    // The modulation setter takes the chip's name and re-plans the modulation.
    context.SetModulationByName("GFSK");
    EXPECT_EQ(spec.modulation, ModulationCode::GFSK);
    EXPECT_EQ(context.Plan().modulation, ModulationCode::GFSK);
    // An unknown name is ignored and the modulation set before stays.
    context.SetModulationByName("no such modulation");
    EXPECT_EQ(spec.modulation, ModulationCode::GFSK);
}

TEST_F(DesignContextTest, LinksTheRegisteredModelObjects) {
    struct Node : YADataSource {
        using YADataSource::YADataSource;
    };
    Node pll(&doc.owner), vco(&doc.owner), frequency(&doc.owner), transmitter(&doc.owner), wiz(&doc.owner),
        report(&doc.owner), freqDomain(&doc.owner);
    // The ints give each registered object an address. The two counters record how often the link
    // callbacks run.
    int a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, filterLinks = 0, timeLinks = 0;
    context.Register(Stand<ELO_PLL>(a), {&pll}, {});
    context.Register(Stand<ELO_VCO>(b), {&vco}, {});
    context.Register(Stand<ELOFrequency>(c), {&frequency}, {});
    context.Register(Stand<ELOTransmitter>(d), {&transmitter}, {});
    context.Register(Stand<ELOWizData>(e), {&wiz}, {});
    // These two objects use the registration form without hooks.
    context.Register(Stand<PLLReport>(f), {&report});
    context.Register(Stand<ELOFreqDomain>(g), {&freqDomain, [&] { ++timeLinks; }});
    int m = 0;
    // The loop filter manager has no node, only a link callback, which LinkModelObjects calls
    // once.
    context.Register(Stand<ELO_LoopFilterManager>(m), {nullptr, [&] { ++filterLinks; }}, {});
    context.LinkModelObjects();

    // (source, aspect mask, flag) of each input of a node.
    auto inputs = [](YADataUser& user) {
        std::vector<std::tuple<YADataSource*, std::uint32_t, std::uint32_t>> list;
        for (YADataLink* l = user.inputs; l; l = l->nextInUser)
            list.emplace_back(l->source, l->aspectMask, l->flagValue);
        std::sort(list.begin(), list.end());
        return list;
    };
    using Inputs = std::vector<std::tuple<YADataSource*, std::uint32_t, std::uint32_t>>;
    auto sorted = [](Inputs list) {
        std::sort(list.begin(), list.end());
        return list;
    };
    // A mask with every bit set: the input takes every aspect of its source.
    const std::uint32_t all = 0xFFFFFFFFu;
    EXPECT_EQ(inputs(transmitter), sorted({{&context, all, 1}, {&wiz, all, 1}, {&frequency, all, 1}}));
    EXPECT_EQ(inputs(vco), sorted({{&context, all, 1}, {&frequency, all, 1}}));
    EXPECT_EQ(inputs(pll), sorted({{&context, all, 1}}));
    EXPECT_EQ(inputs(wiz), sorted({{&context, all, 1}}));
    EXPECT_EQ(inputs(report), sorted({{&freqDomain, all, 2}}));
    // The loop-gain node takes only the aspects in masks 2 and 5 from the VCO and the PLL, but
    // every aspect of the context.
    EXPECT_EQ(inputs(context.LoopGainNode()), sorted({{&vco, 2, 1}, {&pll, 5, 1}, {&context, all, 1}}));
    EXPECT_EQ(filterLinks, 1);
    EXPECT_EQ(timeLinks, 1);
}

// The two template values a new design takes over, as the wizard-defaults
// library's template declares them.
const char kWizardDefaultsTemplate[] = R"(
template WizardDefaults
    entry double LoopBW
        library loopBW
        flags optional
    end
    entry double PaLevel
        library paLevel
        flags optional
    end
end
)";

TEST_F(DesignContextTest, ApplyingATransmitterDesign) {
    ELObjTemplateManager templates;
    // Installing this manager lets the wizard-defaults object bind to the template parsed here.
    ReadTemplateSource(kWizardDefaultsTemplate, templates);
    SetTemplateManager(&templates);
    auto spec = Spec433("ZR403", ModulationCode::GFSK);
    spec->changeFlags = DesignSpecification::NewDesign;
    spec->optionPdFrequency = 10e6; // the wanted crystal of a new design without a fixed crystal
    spec->loopFilterType = 1;
    spec->templateDefaults = std::make_unique<LibraryObject>("WizardDefaults");
    // The model text gives loopBW 50000 and paLevel 5; the checks below show these values reaching
    // the loop filter manager and the transmitter.
    spec->templateDefaults->BindTemplate(nullptr);
    std::string text = ".model T\nloopBW = 50000\npaLevel = 5\n.endmodel\n", errors;
    EXPECT_TRUE(spec->templateDefaults->ParseModel(&text, errors)) << errors;
    // The shipped manager is restored before applying, so the auxiliary data models bind to the
    // shipped templates.
    SetTemplateManager(&shipped.manager);

    std::vector<double> storedBandwidths, paLevels;
    std::vector<std::pair<int, int>> filterTypes;
    std::vector<int> disabled;
    int manager = 0, timeDomain = 0, transmitter = 0;
    DesignContext::LoopFilterManagerHooks filterHooks;
    filterHooks.setStoredBandwidth = [&](double v) { storedBandwidths.push_back(v); };
    filterHooks.setFilterType = [&](int type, int redraw) { filterTypes.emplace_back(type, redraw); };
    context.Register(Stand<ELO_LoopFilterManager>(manager), {}, filterHooks);
    DesignContext::TimeDomainHooks timeHooks;
    timeHooks.setDisabled = [&](int flag) { disabled.push_back(flag); };
    context.Register(Stand<ELOTimeDomain>(timeDomain), {}, timeHooks);
    LinkDesignContext::TransmitterHooks txHooks;
    txHooks.setPaLevel = [&](double v) {
        paLevels.push_back(v);
        return true;
    };
    context.Register(Stand<ELOTransmitter>(transmitter), {}, txHooks);

    // Keeps the raw address so the test can check that the context takes this very object as its
    // current specification.
    const DesignSpecification* pending = spec.get();
    context.SetPending(std::move(spec));
    // A second argument of 1 applies the pending specification; a result of 1 means it was taken.
    ASSERT_EQ(context.ApplySpecification(1), 1);
    EXPECT_EQ(&context.Spec(), pending);
    EXPECT_EQ(context.Pending(), nullptr);
    EXPECT_NE(context.ChipAuxData(), nullptr);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>());
    // The time-domain model is enabled (0) for this chip; the divider-record test below shows 1.
    EXPECT_EQ(disabled, std::vector<int>{0});
    // The stored loop bandwidth is first cleared to 0 and then set to the template's 50000.
    EXPECT_EQ(storedBandwidths, (std::vector<double>{0.0, 50000.0}));
    EXPECT_EQ(paLevels, std::vector<double>{5.0});
    // The specification's loop filter type 1 is passed on with redraw 1.
    EXPECT_EQ(filterTypes, (std::vector<std::pair<int, int>>{{1, 1}}));

    // GFSK at 9600 bit/s around 10 MHz: 9.984 MHz = 65 x 16 x 9600 (nearest
    // multiple of 153.6 kHz); then the PD frequency nearest 10 MHz is kept.
    const FreqPlan& plan = context.Plan();
    EXPECT_EQ(plan.planValid, 1);
    EXPECT_EQ(plan.chipCode, 4030);
    EXPECT_DOUBLE_EQ(plan.crystal, 9.984e6);
    // The crystal must equal the product of the plan's three dividers and the rate; this holds for
    // 9.984 MHz = 65 x 16 x 9600.
    EXPECT_DOUBLE_EQ(plan.crystal, 1.0 * plan.dividerFactor * plan.rDivider * plan.indexCounter * 9600);
    EXPECT_DOUBLE_EQ(plan.pdFrequency, 9.984e6);
}

TEST_F(DesignContextTest, ApplyingATransceiverDesignWithItsCrystalKeepsThePdFrequency) {
    auto spec = Spec433("ZR411", ModulationCode::FSK);
    spec->designFlags |= DesignSpecification::CrystalSpecified;
    // With CrystalSpecified set, this crystal is the candidate the plan checks first.
    spec->crystalFrequency = 9.8304e6;
    spec->dataRate = 9600;
    int pll = 0, crystal = 0;
    DesignContext::PLLHooks pllHooks;
    // The PLL reports 4.9152 MHz and the oscillator 9.8304 MHz, which the existing plan takes over
    // as R = 2.
    pllHooks.pdFrequency = [] { return 4.9152e6; };
    context.Register(Stand<ELO_PLL>(pll), {}, pllHooks);
    DesignContext::CrystalHooks crystalHooks;
    crystalHooks.frequency = [] { return 9.8304e6; };
    context.Register(Stand<ELOCrystalOsc>(crystal), {}, crystalHooks);
    context.SetPending(std::move(spec));
    ASSERT_EQ(context.ApplySpecification(1), 1);
    // The receiver clocks fit 9.8304 MHz (/32 = 307.2 kHz), so the crystal stays;
    // the same crystal as the oscillator's keeps the PLL's 4.9152 MHz (R 2).
    const FreqPlan& plan = context.Plan();
    EXPECT_EQ(plan.planValid, 1);
    EXPECT_DOUBLE_EQ(plan.crystal, 9.8304e6);
    EXPECT_EQ(plan.rDivider, 2);
    EXPECT_DOUBLE_EQ(plan.pdFrequency, 4.9152e6);
    // 9.8304 MHz / 32 = 307.2 kHz.
    EXPECT_EQ(plan.cdrClockDivide, 32);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>());
}

TEST_F(DesignContextTest, ApplyingTheDividerRecordChipPlansThroughTheDividerRecord) {
    auto spec = Spec433("ZR414", ModulationCode::FSK);
    // The channels move to 868 MHz, although the specification was built for the 433 MHz band.
    spec->firstChannel = 868.0125e6;
    spec->lastChannel = 868.5875e6;
    spec->crystalFrequency = 13.56e6;
    spec->dataRate = 38400;
    // The chip record must set this flag; the rest of the test depends on it.
    ASSERT_TRUE(spec->HasDesignFlag(DesignSpecification::DividerRecordPath));
    std::vector<int> disabled;
    int timeDomain = 0;
    DesignContext::TimeDomainHooks timeHooks;
    timeHooks.setDisabled = [&](int flag) { disabled.push_back(flag); };
    context.Register(Stand<ELOTimeDomain>(timeDomain), {}, timeHooks);
    context.SetPending(std::move(spec));
    ASSERT_EQ(context.ApplySpecification(1), 1);
    EXPECT_EQ(context.Divider().chipCode, 4140);
    EXPECT_DOUBLE_EQ(context.Divider().reference, 13.56e6);
    EXPECT_DOUBLE_EQ(context.Divider().pdFrequency, 13.56e6);
    EXPECT_EQ(context.Plan().planValid, 0);   // the frequency plan is not used
    EXPECT_EQ(disabled, std::vector<int>{1}); // its loop filter is inside the chip
    // After applying, 38400 bit/s is accepted on this chip's rate grid.
    EXPECT_EQ(context.SetDataRate(38400), 1);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>());
}

TEST_F(DesignContextTest, AnUnplannableDesignGoesToTheFrequencyWizardAndKeepsAUsablePlan) {
    ScriptedUi ui;
    context.SetUi(&ui);
    FreqPlan& plan = context.MutablePlan();
    struct Case {
        const char* what;
        bool wizardFixes;
    };
    // `c` is a copy for each iteration, and the wizard script captures it by reference; the script
    // is only run within the same iteration.
    for (const Case c : {Case{"wizard cancelled", false}, Case{"wizard solves", true}}) {
        // A valid plan is seeded before each attempt so the cancelled case can show it coming
        // back.
        plan.crystal = 12.34e6;
        plan.pdFrequency = 1.234e6;
        plan.planValid = 1;
        auto spec = Spec433("ZR403", ModulationCode::FSK);
        spec->dataRate = 1e6; // above the chip's 200 kbit/s
        spec->optionPdFrequency = 10e6;
        ui.wizard = [&](QorDesignContext& ctx) {
            // The script reports OK only if the crystal search succeeds at 1200 bit/s around 10
            // MHz.
            return c.wizardFixes && ctx.MutablePlan().SolveCrystalMode(1200, 10e6);
        };
        context.SetPending(std::move(spec));
        ASSERT_EQ(context.ApplySpecification(1), 1) << c.what;
        // kNoPlan is raised in both cases; kError801 follows only when the wizard was cancelled.
        std::vector<std::string> expected = {QorDesignContext::kNoPlan};
        if (!c.wizardFixes) expected.push_back(QorDesignContext::kError801);
        EXPECT_EQ(TakeMessages(), expected) << c.what;
        if (c.wizardFixes) {
            EXPECT_EQ(plan.planValid, 1);
            EXPECT_DOUBLE_EQ(plan.crystal, 10e6);
            EXPECT_DOUBLE_EQ(plan.planDataRate, 1200);
        } else {
            // The plan before the attempt comes back, never a placeholder crystal.
            EXPECT_DOUBLE_EQ(plan.crystal, 12.34e6);
            EXPECT_DOUBLE_EQ(plan.pdFrequency, 1.234e6);
        }
    }
    // The wizard is offered once per case.
    EXPECT_EQ(ui.wizardRuns, 2);
}

TEST_F(DesignContextTest, DiscardingAndRefusingSpecifications) {
    const DesignSpecification* before = &context.Spec();
    context.SetPending(Spec433("ZR403", ModulationCode::FSK));
    // A second argument of 0 discards the pending specification: the result is 0, nothing is
    // pending, and the current one is unchanged.
    EXPECT_EQ(context.ApplySpecification(0), 0);
    EXPECT_EQ(context.Pending(), nullptr);
    EXPECT_EQ(&context.Spec(), before);

    // A specification without its chip record cannot be planned.
    auto spec = Spec433("ZR403", ModulationCode::FSK);
    spec->chipRecord.reset();
    context.SetPending(std::move(spec));
    // Refused with a message naming the chip, and the pending specification is dropped.
    EXPECT_EQ(context.ApplySpecification(1), 0);
    EXPECT_EQ(&context.Spec(), before);
    EXPECT_EQ(context.Pending(), nullptr);
    EXPECT_EQ(TakeMessages(),
              std::vector<std::string>{"This design holds no data for its chip ZR403, so its "
                                       "frequencies cannot be planned. Choose the chip again in "
                                       "Design Properties."});

    // Nor one without a chip at all.
    spec = Spec433("ZR403", ModulationCode::FSK);
    // An empty chip name is refused with its own message.
    spec->SetChipName("");
    context.SetPending(std::move(spec));
    EXPECT_EQ(context.ApplySpecification(1), 0);
    EXPECT_EQ(&context.Spec(), before);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"No chip has been chosen for this design."});

    // A loaded design without a chip record is refused before the plan sees it.
    context.Current().chipRecord.reset();
    context.Current().chipName = "ZR411";
    // Refreshing refuses a current specification with a chip name but no chip record. The plan
    // gets no chip record, and exactly one message is raised.
    EXPECT_FALSE(context.RefreshPlanFromSpecification());
    EXPECT_EQ(context.Plan().chipRecord, nullptr);
    EXPECT_EQ(TakeMessages().size(), 1u);
}

TEST_F(DesignContextTest, MissingAuxiliaryDataIsReported) {
    context.Current().chipName = "ZR999";
    // An unknown chip leaves no auxiliary data and reports the chip's name.
    context.LoadChipAuxData();
    EXPECT_EQ(context.ChipAuxData(), nullptr);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Missing Aux Data for ZR999"});

    // A missing file is reported while the context is being constructed, and the stored path is
    // left empty.
    QorDesignContext without(&doc.owner, (qwtest::StageDir() / "res" / "no-such-auxData.ldr").string());
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Missing auxData.ldr file"});
    EXPECT_EQ(without.AuxDataPath(), "");
}

TEST_F(DesignContextTest, FrequencyWizardCopiesBackOnOkAndRestoresOnCancel) {
    DesignSpecification& spec = context.Current();
    spec.chipRecord = AuthoredChip("ZR403");
    spec.SetChipName("ZR403");
    spec.firstChannel = 433.0625e6;
    spec.lastChannel = 434.7775e6;
    spec.modulation = ModulationCode::FSK;
    context.RefreshPlanFromSpecification();
    FreqPlan& plan = context.MutablePlan();
    // The plan's 11 MHz differs from the oscillator's 10 MHz and the PLL's 5 MHz, so the test can
    // tell seeding from restoring.
    plan.planValid = 1;
    plan.crystal = 11e6;
    plan.pdFrequency = 11e6;

    int pll = 0, crystal = 0, wiz = 0, counters = 0;
    std::vector<double> crystalSet, rateSet;
    DesignContext::PLLHooks pllHooks;
    pllHooks.pdFrequency = [] { return 5e6; };
    pllHooks.updateCounters = [&] { ++counters; };
    context.Register(Stand<ELO_PLL>(pll), {}, pllHooks);
    DesignContext::CrystalHooks crystalHooks;
    crystalHooks.frequency = [] { return 10e6; };
    crystalHooks.setFrequency = [&](double v) { crystalSet.push_back(v); };
    context.Register(Stand<ELOCrystalOsc>(crystal), {}, crystalHooks);
    LinkDesignContext::WizDataHooks wizHooks;
    wizHooks.setDataRate = [&](double v) { rateSet.push_back(v); };
    context.Register(Stand<ELOWizData>(wiz), {}, wizHooks);

    ScriptedUi ui;
    context.SetUi(&ui);
    double seenCrystal = 0, seenPd = 0;
    // The script reads the plan on entry to see what the wizard was seeded with.
    ui.wizard = [&](QorDesignContext& ctx) {
        seenCrystal = ctx.Plan().crystal;
        seenPd = ctx.Plan().pdFrequency;
        ctx.MutablePlan().crystal = 12e6; // the user moves the crystal, then cancels
        return false;
    };
    // The run returns 1 even when the wizard is cancelled.
    EXPECT_EQ(context.RunFrequencyWizard(), 1);
    EXPECT_DOUBLE_EQ(seenCrystal, 10e6); // seeded from the oscillator and the PLL
    EXPECT_DOUBLE_EQ(seenPd, 5e6);
    EXPECT_DOUBLE_EQ(plan.crystal, 11e6); // restored
    // A cancel updates no counters.
    EXPECT_EQ(counters, 0);

    // OK on a solved plan copies back: the rate goes to the specification and the wizard data, the
    // crystal goes to the oscillator, the counters are updated once, and a recalculation runs.
    ui.wizard = [&](QorDesignContext& ctx) { return ctx.MutablePlan().SolveCrystalMode(19200, 9.8304e6); };
    const int runs = doc.recalculations;
    EXPECT_EQ(context.RunFrequencyWizard(), 1);
    EXPECT_DOUBLE_EQ(spec.dataRate, 19200);
    EXPECT_EQ(rateSet, std::vector<double>{19200});
    EXPECT_EQ(crystalSet, std::vector<double>{9.8304e6});
    EXPECT_EQ(counters, 1);
    EXPECT_GT(doc.recalculations, runs);

    // OK on a plan the wizard could not solve counts as cancelled.
    ui.wizard = [&](QorDesignContext& ctx) {
        // `|| true` makes the script report OK even though the search at 50 MHz fails.
        return ctx.MutablePlan().SolveCrystalMode(19200, 50e6) || true;
    };
    EXPECT_EQ(context.RunFrequencyWizard(), 1);
    // The crystal from the previous run stays and no counters are updated.
    EXPECT_DOUBLE_EQ(plan.crystal, 9.8304e6);
    EXPECT_EQ(counters, 1);
}

} // namespace
