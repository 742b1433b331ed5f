// The design context's registry of model objects: an object registers its
// data-flow part and the calls the context makes into it, and unregistering
// forgets exactly that object. The test fake answers the rules from what a
// test sets.

#include "framework/data_flow.h"
#include "support/fake_design_context.h"

#include <gtest/gtest.h>

namespace {

// The registry never dereferences the typed pointers, so distinct addresses
// stand in for objects of the model classes here.
template <class T>
T* Stand(int& slot) {
    return reinterpret_cast<T*>(&slot);
}

struct UserNode : YADataSource {
    explicit UserNode(YAWorkbookDocObject* owner) : YADataSource(owner) {}
};

TEST(DesignContextRegistry, RegisterFillsPointerLinksAndHooksAndUnregisterForgetsOnlyThatObject) {
    qwtest::FakeDesignDocument doc;
    qwtest::FakeDesignContext context(&doc.owner);
    int a = 0, b = 0;
    UserNode node(&doc.owner);
    int connected = 0;

    DesignContext::ModelLinks links;
    links.node = &node;
    links.connectSources = [&] { ++connected; };
    DesignContext::PLLHooks hooks;
    hooks.pdFrequency = [] { return 1e6; };
    hooks.phaseDetectorGain = [] { return 5e-3 / (2.0 * 3.141592653589793); };
    context.Register(Stand<ELO_PLL>(a), links, hooks);

    EXPECT_EQ(context.PLL(), Stand<ELO_PLL>(a));
    EXPECT_EQ(context.LinksOf(DesignContext::Model::PLL).node, &node);
    ASSERT_TRUE(context.PllHooks().pdFrequency);
    EXPECT_DOUBLE_EQ(context.PllHooks().pdFrequency(), 1e6);
    context.LinksOf(DesignContext::Model::PLL).connectSources();
    EXPECT_EQ(connected, 1);
    EXPECT_EQ(context.VCO(), nullptr);

    // Another object of the same kind going away leaves the registration.
    context.Unregister(Stand<ELO_PLL>(b));
    EXPECT_EQ(context.PLL(), Stand<ELO_PLL>(a));

    context.Unregister(Stand<ELO_PLL>(a));
    EXPECT_EQ(context.PLL(), nullptr);
    EXPECT_EQ(context.LinksOf(DesignContext::Model::PLL).node, nullptr);
    EXPECT_FALSE(context.PllHooks().pdFrequency);
    EXPECT_FALSE(context.LinksOf(DesignContext::Model::PLL).connectSources);
}

TEST(DesignContextRegistry, LinkObjectsRegisterInTheirOwnSlots) {
    qwtest::FakeDesignDocument doc;
    qwtest::FakeDesignContext context(&doc.owner);
    int w = 0, t = 0;
    LinkDesignContext::WizDataHooks wizHooks;
    wizHooks.basebandCoding = [] { return 2; };
    context.Register(Stand<ELOWizData>(w), {}, wizHooks);
    LinkDesignContext::TransmitterHooks txHooks;
    txHooks.setPaLevel = [](double) { return true; };
    context.Register(Stand<ELOTransmitter>(t), {}, txHooks);

    EXPECT_EQ(context.WizData(), Stand<ELOWizData>(w));
    EXPECT_EQ(context.Transmitter(), Stand<ELOTransmitter>(t));
    EXPECT_EQ(context.WizHooks().basebandCoding(), 2);
    EXPECT_EQ(context.Receiver(), nullptr);

    context.Unregister(Stand<ELOWizData>(w));
    EXPECT_EQ(context.WizData(), nullptr);
    EXPECT_FALSE(context.WizHooks().basebandCoding);
    EXPECT_TRUE(context.TxHooks().setPaLevel);
}

TEST(DesignContextRegistry, ContextAndLoopGainNodeAreSourcesModelObjectsLinkTo) {
    qwtest::FakeDesignDocument doc;
    qwtest::FakeDesignContext context(&doc.owner);
    UserNode filter(&doc.owner);
    YADataLink::Connect(&filter, &context, 0xFFFFFFFFu, 1);
    YADataLink::Connect(&filter, &context.LoopGainNode(), 0xFFFFFFFFu, 8);
    // Each source starts with the manager's own input; the filter now has two.
    EXPECT_EQ(filter.inputCount, 3);
    EXPECT_NE(context.outputs, nullptr);
    EXPECT_NE(context.LoopGainNode().outputs, nullptr);
}

TEST(FakeDesignContext, AnswersRulesFromTheSpecificationAndWhatTheTestSets) {
    qwtest::FakeDesignDocument doc;
    qwtest::FakeDesignContext context(&doc.owner);
    context.spec.bandLower = 433.05e6;
    context.spec.bandUpper = 434.79e6;
    context.spec.firstChannel = 433.0625e6;
    context.spec.lastChannel = 434.7775e6;
    context.rules.channelStep = 25e3;
    // 433.0125 MHz clamps to the band edge 433.05 MHz = 17322 steps of 25 kHz.
    EXPECT_DOUBLE_EQ(context.RoundToChannel(433.0125e6), 433.05e6);
    EXPECT_TRUE(context.IsFrequencyInBand(434e6));
    EXPECT_FALSE(context.IsFrequencyInBand(435e6));

    context.SetDesiredDeviation(20e3);
    EXPECT_DOUBLE_EQ(context.Spec().desiredDeviation, 20e3);
    EXPECT_EQ(context.calls.recalcAllRequests, 1);
    EXPECT_EQ(context.SetDataRate(4800.0), 0); // not a quantised-rate chip
    EXPECT_DOUBLE_EQ(context.Spec().dataRate, 9600.0);
}

} // namespace
