// The output matching network: band look-up, network choice, and what the
// object shows.

#include "pll/output_matching.h"

#include "../support/test_paths.h"
#include "support/fake_design_context.h"

#include "elements/object_templates.h"
#include "elements/template_source.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {

// FindMatchingBand returns a band only when both the first and the last channel fall inside one
// table row, so a range that straddles rows gets null. Each case compares the row's low edge, with
// null mapped to 0.0 so one column covers both outcomes, and streams c.first so a failure names
// its case.
TEST(OutputMatching, BandLookUp) {
    struct Case {
        double first, last;
        double low; // the band found, 0 for none
    };
    const Case cases[] = {
        {433.05e6, 434.79e6, 400e6}, // inside 400 .. 440 MHz
        {440e6, 440e6, 440e6},       // fits 400 .. 440 and 440 .. 470: the later row wins
        {430e6, 450e6, 0.0},         // spans two bands: none
        {868.3e6, 868.3e6, 862e6},   {915e6, 915e6, 902e6}, {130e6, 140e6, 120e6},
        {100e6, 100e6, 0.0},         {928e6, 928.1e6, 0.0},
    };
    for (const Case& c : cases) {
        const MatchingBand* b = FindMatchingBand(c.first, c.last);
        EXPECT_EQ(b ? b->low : 0.0, c.low) << c.first;
    }
    // A single channel at 433.92 MHz falls in the 400 MHz row, whose component values are read by
    // index from b->values.
    const MatchingBand* b = FindMatchingBand(433.92e6, 433.92e6);
    ASSERT_NE(b, nullptr);
    EXPECT_DOUBLE_EQ(b->values[0], 18e-9);   // L31
    EXPECT_DOUBLE_EQ(b->values[5], 8.2e-12); // C32
    int count = 0;
    // MatchingBands reports the table's row count through its reference argument, so the expected
    // 7 must change whenever a row is added to or removed from the table.
    MatchingBands(count);
    EXPECT_EQ(count, 7);
    // A transmitter-only design gets the transmitter network. Otherwise chip code 4120 gets the
    // transceiver network and 4140 the integrated one.
    EXPECT_EQ(MatchingNetworkFor(true, 4010), kMatchingTransmitter);
    EXPECT_EQ(MatchingNetworkFor(false, 4120), kMatchingTransceiver);
    EXPECT_EQ(MatchingNetworkFor(false, 4140), kMatchingIntegrated);
}

// Loads the frequency-domain templates from the source tree and swaps the object's two view
// callbacks for recorders. shown keeps every (designator, mode) pair across calls, while bound is
// cleared on each call so it holds only the latest set of labels.
struct MatchingDesign {
    MatchingDesign() {
        std::ifstream in(qwtest::SourceDir() / "data/templates/freq_domain.txt", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        ReadTemplateSource(ss.str(), templates);
        om.BindTemplate(&templates);
        om.showComponent = [this](const std::string& d, int mode) { shown.emplace_back(d, mode); };
        om.bindSchematicLabels = [this](const std::vector<std::pair<std::string, YAStringSource*>>& l) {
            bound.clear();
            for (const auto& p : l) bound.push_back(p.first);
        };
        context.spec.changeFlags = DesignSpecification::NewDesign;
    }
    // Members are built in declaration order, so doc must come before context and om, which both
    // take &doc.owner.
    qwtest::FakeDesignDocument doc;
    ELObjTemplateManager templates;
    qwtest::FakeDesignContext context{&doc.owner};
    ELO_OutputMatching om{&doc.owner, context};
    std::vector<std::pair<std::string, int>> shown;
    std::vector<std::string> bound;
};

// With no chip code or design flags set and a 433 MHz channel range, the transceiver network is
// chosen, and its ten table values are bound and each shown with its value.
TEST(OutputMatchingObject, TransceiverInABandShowsItsValues) {
    MatchingDesign d;
    d.context.spec.firstChannel = 433.05e6;
    d.context.spec.lastChannel = 434.79e6;
    d.om.Recompute(&d.doc.manager, 0);
    EXPECT_EQ(d.om.type.GetSelectedId(), kMatchingTransceiver);
    EXPECT_TRUE(d.om.HasBand());
    EXPECT_DOUBLE_EQ(d.om.values[0].value, 18e-9);
    EXPECT_DOUBLE_EQ(d.om.values[9].value, 5.6e-12);
    EXPECT_EQ(d.bound.size(), 10u);
    ASSERT_EQ(d.shown.size(), 10u);
    for (const auto& s : d.shown) EXPECT_EQ(s.second, ELO_OutputMatching::kShowWithValue);
    EXPECT_EQ(d.om.UpdateFromView(3), 0); // the values are read-only
}

TEST(OutputMatchingObject, NoBandOrTransmitterOnlyShowsNoValues) {
    // Channels across two bands: no values, value labels hidden.
    MatchingDesign d;
    d.context.spec.firstChannel = 430e6;
    d.context.spec.lastChannel = 450e6;
    d.om.Recompute(&d.doc.manager, 0);
    EXPECT_FALSE(d.om.HasBand());
    for (const auto& s : d.shown) EXPECT_EQ(s.second, ELO_OutputMatching::kShowWithoutValue);

    // A transmitter-only design in a tabled band: the transmitter network's
    // parts are shown without values (the table has none for it), never as
    // a network of zeros.
    MatchingDesign t;
    t.context.spec.designFlags |= DesignSpecification::TransmitterOnly;
    t.context.spec.firstChannel = 433.92e6;
    t.context.spec.lastChannel = 433.92e6;
    t.om.Recompute(&t.doc.manager, 0);
    EXPECT_EQ(t.om.type.GetSelectedId(), kMatchingTransmitter);
    EXPECT_FALSE(t.om.HasBand());
    EXPECT_EQ(t.bound, (std::vector<std::string>{"L31", "L32", "C31", "C32"}));
    ASSERT_EQ(t.shown.size(), 4u);
    for (const auto& s : t.shown) EXPECT_EQ(s.second, ELO_OutputMatching::kShowWithoutValue);

    // The integrated network binds and shows nothing.
    MatchingDesign i;
    // Chip code 4140 alone selects the integrated network, matching MatchingNetworkFor(false,
    // 4140) above.
    i.context.spec.chipCode = 4140;
    i.context.spec.firstChannel = 868e6;
    i.context.spec.lastChannel = 868e6;
    i.om.Recompute(&i.doc.manager, 0);
    EXPECT_EQ(i.om.type.GetSelectedId(), kMatchingIntegrated);
    EXPECT_TRUE(i.bound.empty());
    EXPECT_TRUE(i.shown.empty());
}

// ApplyBand fills the values straight from the band table without a Recompute. Serialize writes or
// reads depending on the archive it is given, so b's object takes its values and network choice
// only from a's bytes.
TEST(OutputMatchingObject, RecordRoundTrip) {
    MatchingDesign a;
    a.context.spec.firstChannel = 868.3e6;
    a.context.spec.lastChannel = 868.3e6;
    a.om.ApplyBand();
    qw::Archive out;
    a.om.Serialize(out);
    MatchingDesign b;
    qw::Archive in(out.Bytes());
    b.om.Serialize(in);
    // Exact equality is intended here: each double passes through the bytes unchanged.
    for (int k = 0; k < kMatchingValueCount; ++k) EXPECT_EQ(b.om.values[k].value, a.om.values[k].value) << k;
    EXPECT_EQ(b.om.type.GetSelectedId(), kMatchingTransceiver);

    // A record from a newer version of the program is refused, not misread.
    std::vector<std::uint8_t> newer = out.Bytes();
    newer[0] = 2;
    qw::Archive newerIn(newer);
    EXPECT_THROW(b.om.Serialize(newerIn), qw::ArchiveError);
}

} // namespace
