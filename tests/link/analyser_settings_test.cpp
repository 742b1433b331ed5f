// The spectrum analyser's settings: resolution bandwidth and span tables,
// samples per symbol, the configuration's unit change, presets and masks,
// and its design-file record.

#include "analyser_fixture.h"
#include "platform/archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using analysertest::AnalyserDesign;

TEST(AnalyserRbw, NearestRowAndTableLookups) {
    AnalyserDesign d;
    ELOSpectrumAnalyser& a = d.A();
    struct Case {
        double target;
        bool cispr;
        int code;
        double hz;
    };
    const Case cases[] = {
        // 90 kHz: the quasi-peak row (85 kHz, 5 kHz away) when allowed, else 100 kHz.
        {90e3, true, 10, 85e3},
        {90e3, false, 9, 100e3},
        // 200 kHz lies 100 kHz from both 100 kHz and 300 kHz: the earlier row wins.
        {200e3, true, 9, 100e3},
        {1000, true, 5, 1000},
        {50, false, 3, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_TRUE(a.SelectNearestRBW(c.cispr, c.target));
        EXPECT_EQ(a.rbwChoice.GetSelectedId(), c.code);
        EXPECT_EQ(a.ResolutionBandwidth(), c.hz);
    }
    // Nothing within 1e9 Hz: the stored bandwidth stays.
    EXPECT_FALSE(a.SelectNearestRBW(true, 5e9));
    EXPECT_EQ(a.ResolutionBandwidth(), 100);

    EXPECT_EQ(ELOSpectrumAnalyser::RBWAtOrAbove(90e3), 100e3);
    EXPECT_EQ(ELOSpectrumAnalyser::RBWAtOrAbove(100001), 300e3); // skips the quasi-peak row
    EXPECT_EQ(ELOSpectrumAnalyser::RBWAtOrAbove(400e3), 0.0);
    EXPECT_EQ(ELOSpectrumAnalyser::SpanAtOrAbove(60e3), 100e3);
    EXPECT_EQ(ELOSpectrumAnalyser::SpanAtOrAbove(11e6), 0.0);

    // The user's pick selects the row's bandwidth.
    a.rbwChoice.SelectId(7);
    EXPECT_EQ(a.UpdateFromView(ELOSpectrumAnalyser::kRbw), 1);
    EXPECT_EQ(a.ResolutionBandwidth(), 10e3);
    EXPECT_EQ(a.UpdateFromView(20), 1);
    EXPECT_EQ(a.UpdateFromView(22), 0); // an unused id is refused
}

TEST(AnalyserSpan, AutoSpanAndTheDataRateLimit) {
    AnalyserDesign d;
    ELOSpectrumAnalyser& a = d.A();
    struct Case {
        double bandwidth, span;
    };
    // Span = the first table value at or above twice the signal bandwidth.
    const Case cases[] = {{30e3, 100e3}, {10e3, 20e3}, {4e6, 10e6}, {6e6, 10e6}};
    for (const Case& c : cases) {
        d.context.rules.signalBandwidth = c.bandwidth;
        a.AutoSpan(2.0, 0.0);
        EXPECT_EQ(a.span.value, c.span) << c.bandwidth;
    }

    // 1000 bit/s allows at most 1000 x 1024 / 1.5 = 682 666.7 Hz: 10 MHz becomes 500 kHz, said after the run.
    d.context.spec.dataRate = 1000;
    a.span.SetValue(10e6, 0);
    d.Recalc();
    EXPECT_EQ(a.span.value, 500e3);
    ASSERT_FALSE(a.messageLog.empty());
    EXPECT_EQ(a.messageLog.back().rfind("Spectrum Analyser span too high for data rate,  reduced to ", 0),
              0u);
    EXPECT_TRUE(a.queuedMessages.empty());
}

TEST(AnalyserPlan, SamplesPerSymbol) {
    struct Case {
        double rbw, span, rate;
        int mode, L;
    };
    const Case cases[] = {
        // T = min(1 / 150 000, 1.8 / 16 000) = 6.67e-6 s, 1 / (T Rs) = 15: 16, raised to 64 ...
        {1000, 100e3, 10e3, 1, 64},
        // ... or to 512 for a burst.
        {1000, 100e3, 10e3, 2, 512},
        // 1 / (T Rs) = 150 000 / 1200 = 125: 128.
        {1000, 100e3, 1200, 1, 128},
        // Exactly 2^7 = 128 (Rs = 1171.875) takes the next power: 256.
        {1000, 100e3, 1171.875, 1, 256},
        // 1 / (T Rs) = 750 000 / 1000 = 750: 1024, the largest allowed.
        {1000, 500e3, 1000, 1, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " bit/s, mode " << c.mode);
        AnalyserDesign d;
        ELOSpectrumAnalyser& a = d.A();
        d.context.spec.dataRate = c.rate;
        d.context.spec.modulation = 3;
        a.SelectNearestRBW(true, c.rbw);
        a.span.SetValue(c.span, 0);
        a.signalMode.SelectId(c.mode);
        d.Recalc();
        EXPECT_EQ(a.SamplesPerSymbol(), c.L);
        EXPECT_EQ(a.simulator.SamplesPerSymbol(), c.L);
    }
}

TEST(AnalyserConfiguration, SignalLevelFollowsTheUnit) {
    AnalyserDesign d;
    ELOSpectrumAnalyser& a = d.A();
    a.distance.SetValue(3.0, 0);
    a.signalLevel.SetValue(-36.0, 0);
    a.signalLevel.units = "dBm";
    a.configuration.SelectId(2);
    EXPECT_EQ(a.UpdateFromView(ELOSpectrumAnalyser::kConfiguration), 1);
    EXPECT_EQ(a.signalLevel.units, "V/m");
    // E = sqrt(30 P) / d with P = 10^(-3.6) mW = 10^(-6.6) W.
    EXPECT_NEAR(a.signalLevel.value, std::sqrt(std::pow(10.0, -6.6) * 30.0) / 3.0, 1e-15);
    a.configuration.SelectId(1);
    a.UpdateFromView(ELOSpectrumAnalyser::kConfiguration);
    EXPECT_EQ(a.signalLevel.units, "dBm");
    EXPECT_NEAR(a.signalLevel.value, -36.0, 1e-9);
    // Masks offered are those of the configuration.
    a.configuration.SelectId(2);
    a.ApplyConfiguration();
    for (const std::string& name : a.displayMask.options) {
        if (name != "none") {
            EXPECT_NE(name.find("Field strength"), std::string::npos) << name;
        }
    }
}

TEST(AnalyserPresets, AppliedFieldsAreLockedAndNoneReleasesThem) {
    AnalyserDesign d;
    ELOSpectrumAnalyser& a = d.A();
    ASSERT_GT(a.measurementLibrary.count, 0);
    d.context.spec.channelWidth = 20e3;
    a.presetTest.SelectText("Adjacent channel power 25 kHz", 1);
    ASSERT_EQ(a.presetTest.text, "Adjacent channel power 25 kHz");
    EXPECT_EQ(a.UpdateFromView(ELOSpectrumAnalyser::kPresetTest), 1);
    EXPECT_EQ(a.measurement.GetSelectedId(), 5);
    EXPECT_EQ(a.presetType, 3);
    // Type 3 takes the channel from the design record's channel width (20 kHz here,
    // over the preset's 25 kHz and 16 kHz) and the span at or above 3 w = 60 kHz.
    EXPECT_EQ(a.channelSpacing.value, 20e3);
    EXPECT_EQ(a.channelWidth.value, 20e3);
    EXPECT_EQ(a.span.value, 100e3);
    EXPECT_EQ(a.displayMask.text, "Adjacent channel 25 kHz");
    EXPECT_EQ(a.maskNone, 0);
    for (const ELVariable* p : std::initializer_list<const ELVariable*>{&a.measurement, &a.channelSpacing,
                                                                        &a.rbwChoice, &a.displayMask})
        EXPECT_FALSE(dynamic_cast<const ELModel*>(p)
                         ? (static_cast<const ELModel*>(p)->flags & ELModel::Editable) != 0
                         : (static_cast<const ELDouble*>(p)->flags & ELDouble::Editable))
            << p->name;
    // Not part of a preset: stays editable.
    EXPECT_TRUE(a.window.flags & ELModel::Editable);

    a.presetTest.SelectText("none", 1);
    a.UpdateFromView(ELOSpectrumAnalyser::kPresetTest);
    EXPECT_EQ(a.presetType, 0);
    EXPECT_TRUE(a.measurement.flags & ELModel::Editable);
    EXPECT_TRUE(a.channelSpacing.flags & ELDouble::Editable);
    EXPECT_TRUE(a.channelSpacing.flags & ELDouble::Linkable); // automatic again
}

TEST(AnalyserPresets, TypeOneLevelByBand) {
    struct Case {
        double f, level;
    };
    // The broadcast bands (47-74, 87.5-118, 174-230, 470-862 MHz, bounds included) take -54.
    const Case cases[] = {{868e6, -36}, {433.92e6, -36}, {470e6, -54}, {862e6, -54}, {100e6, -54}};
    for (const Case& c : cases) {
        AnalyserDesign d;
        d.frequency.number.value = c.f;
        d.A().presetTest.SelectText("Spurious emissions", 1);
        ASSERT_TRUE(d.A().ApplyPreset());
        EXPECT_EQ(d.A().presetType, 1);
        EXPECT_EQ(d.A().signalLevel.value, c.level) << c.f;
    }
}

TEST(AnalyserPresets, AFailedLoadIsSaidAndNotLeftSelected) {
    AnalyserDesign d(false, /*withLibraries=*/false);
    ELOSpectrumAnalyser& a = d.A();
    EXPECT_EQ(a.measurementLibrary.count, 0);
    a.presetTest.options = {"none", "Occupied bandwidth"};
    a.presetTest.SelectText("Occupied bandwidth", 1);
    EXPECT_FALSE(a.ApplyPreset());
    EXPECT_EQ(a.presetTest.text, "none");
    EXPECT_EQ(a.presetType, 0);
    // A missing mask library: the name does not stay selected.
    a.displayMask.options = {"none", "Wideband 100 kHz"};
    a.displayMask.SelectText("Wideband 100 kHz", 1);
    EXPECT_FALSE(a.LoadMask());
    EXPECT_EQ(a.displayMask.text, "none");
    EXPECT_EQ(a.maskNone, 1);
    a.ShowQueuedMessages(nullptr);
    ASSERT_EQ(a.messageLog.size(), 2u);
    EXPECT_EQ(a.messageLog[1], "Mask Syntax Error");
}

// A preset library edited by hand: a value outside its field's limits is
// refused with a message naming the preset and the field, and the field keeps
// its value and stays the user's; a mask the mask library does not hold is
// said and leaves "none"; the preset's other settings apply and are fixed.
TEST(AnalyserPresets, ValuesOutsideTheLimitsAndAMissingMaskAreRefusedAndSaid) {
    const std::string presets = R"(
.model "Faulty limits"
Distance = -3
Measurement = 3
PercentBW = 250
Span = 50M
Detector = 7
RBW = 10k
.endmodel
.model "Faulty mask"
Measurement = 4
RBW = 10k
Span = 500k
Detector = 2
Mask = "No such mask"
.endmodel
)";
    AnalyserDesign d(false, true, 0, presets);
    ELOSpectrumAnalyser& a = d.A();
    ASSERT_EQ(a.measurementLibrary.count, 2);
    a.UpdateParameterStates();
    const double distance = a.distance.value, containing = a.containing.value, span = a.span.value;
    const int detector = a.detector.GetSelectedId();

    ASSERT_EQ(a.presetTest.SetTextValue("Faulty limits", true), 1);
    EXPECT_EQ(a.presetTest.text, "Faulty limits");
    // The limits: Distance 0.01 to 10000 m, containing 1 to 99.999 %, Span 1 kHz
    // to 10 MHz (data/templates/analyser.txt); Detector 1 or 2.
    EXPECT_EQ(a.distance.value, distance);
    EXPECT_EQ(a.containing.value, containing);
    EXPECT_EQ(a.span.value, span);
    EXPECT_EQ(a.detector.GetSelectedId(), detector);
    for (const ELDouble* p : {&a.distance, &a.containing, &a.span})
        EXPECT_TRUE(p->flags & ELDouble::Editable) << p->name;
    EXPECT_TRUE(a.detector.flags & ELModel::Editable);
    // What the preset gives within the limits applies and is fixed.
    EXPECT_EQ(a.measurement.GetSelectedId(), 3);
    EXPECT_EQ(a.ResolutionBandwidth(), 10e3);
    EXPECT_FALSE(a.measurement.flags & ELModel::Editable);
    EXPECT_FALSE(a.rbwChoice.flags & ELModel::Editable);
    const std::vector<std::string> refused = {
        "The preset test \"Faulty limits\" sets Distance to -3.00m, which is out of range: Distance keeps "
        "3.00m",
        "The preset test \"Faulty limits\" sets Span to 50.0MHz, which is out of range: Span keeps 100kHz",
        "The preset test \"Faulty limits\" sets Detector to 7, which is out of range: Detector keeps Peak",
        "The preset test \"Faulty limits\" sets containing to 250.0%, which is out of range: containing "
        "keeps "
        "99.00%"};
    EXPECT_EQ(a.messageLog, refused);
    // Rebuilding the states keeps what is fixed and what is free.
    a.UpdateParameterStates();
    EXPECT_TRUE(a.distance.flags & ELDouble::Editable);
    EXPECT_FALSE(a.rbwChoice.flags & ELModel::Editable);

    a.messageLog.clear();
    ASSERT_EQ(a.presetTest.SetTextValue("Faulty mask", true), 1);
    EXPECT_EQ(a.messageLog,
              std::vector<std::string>{"The mask \"No such mask\" of the preset is not in the mask library"});
    EXPECT_EQ(a.displayMask.text, "none");
    EXPECT_EQ(a.maskNone, 1);
    EXPECT_EQ(a.measurement.GetSelectedId(), 4);
    EXPECT_EQ(a.span.value, 500e3);
    EXPECT_EQ(a.detector.GetSelectedId(), 2);
    // Fields left out take the library template's defaults, which apply and
    // are fixed like the preset's own.
    EXPECT_EQ(a.containing.value, 99.0);
    EXPECT_FALSE(a.detector.flags & ELModel::Editable);
    EXPECT_FALSE(a.displayMask.flags & ELModel::Editable);
    EXPECT_FALSE(a.containing.flags & ELDouble::Editable);
}

TEST(AnalyserRecord, RoundTripKeepsTheStateWithoutReapplyingOnSave) {
    AnalyserDesign d;
    ELOSpectrumAnalyser& a = d.A();
    a.presetTest.SelectText("Occupied bandwidth", 1);
    ASSERT_TRUE(a.ApplyPreset());
    a.SelectNearestRBW(true, 3000);
    // A hand change after the preset: saving must store it as it is.
    a.containing.SetValue(95.0, 0);
    a.window.SelectId(1);
    a.upperChannel.SetValue(120e3, 0);

    qw::Archive out;
    a.Serialize(out);
    EXPECT_EQ(a.containing.value, 95.0); // storing re-applies nothing
    EXPECT_EQ(a.ResolutionBandwidth(), 3000);

    AnalyserDesign e;
    qw::Archive in(out.Bytes());
    e.A().Serialize(in);
    EXPECT_EQ(e.A().presetTest.text, "Occupied bandwidth");
    EXPECT_EQ(e.A().window.GetSelectedId(), 1);
    EXPECT_EQ(e.A().upperChannel.value, 120e3);
    // After loading the preset is applied again: its own values come back.
    EXPECT_EQ(e.A().containing.value, 99.0);
    EXPECT_EQ(e.A().measurement.GetSelectedId(), 3);

    // A short record throws.
    std::vector<std::uint8_t> bytes = out.Bytes();
    bytes.resize(10);
    qw::Archive shortIn(bytes);
    EXPECT_THROW(e.A().Serialize(shortIn), qw::ArchiveError);
}

// A design saved with a preset test that the library no longer holds opens
// with "none" and the fields that preset had locked free again, as choosing
// "none" would leave them; opened and saved again it keeps its bytes.
TEST(AnalyserRecord, AMissingPresetOpensAsNoneWithItsFieldsReleased) {
    AnalyserDesign d;
    ELOSpectrumAnalyser& a = d.A();
    a.presetTest.SelectText("Occupied bandwidth", 1);
    ASSERT_TRUE(a.ApplyPreset());
    ASSERT_FALSE(a.measurement.flags & ELModel::Editable);
    a.presetTest.text = "Occupied bandwidth of an older library"; // the name the file holds
    qw::Archive out;
    a.Serialize(out);

    AnalyserDesign e;
    qw::Archive in(out.Bytes());
    e.A().Serialize(in);
    EXPECT_EQ(e.A().presetTest.text, "none");
    EXPECT_TRUE(e.A().measurement.flags & ELModel::Editable);
    EXPECT_TRUE(e.A().span.flags & ELDouble::Editable);
    EXPECT_EQ(e.A().presetType, 0);
    e.A().ShowQueuedMessages(nullptr);
    ASSERT_EQ(e.A().messageLog.size(), 1u);
    EXPECT_NE(e.A().messageLog[0].find("could not be loaded"), std::string::npos);

    qw::Archive saved, again;
    e.A().Serialize(saved);
    AnalyserDesign f;
    qw::Archive reread(saved.Bytes());
    f.A().Serialize(reread);
    f.A().Serialize(again);
    EXPECT_TRUE(again.Bytes() == saved.Bytes());
}

} // namespace
