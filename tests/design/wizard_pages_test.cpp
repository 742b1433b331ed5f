// The rules of the new-design wizard's pages, headless: navigation, the
// defaults entered forward and by Back, every refusal, the chips offered for a
// table of requirements against the shipped chip data, and the loop-filter and
// VCO defaults.

#include "design/wizard_nav.h"
#include "design/wizard_pages.h"
#include "elements/app_folders.h"
#include "elements/chip_key.h"
#include "elements/chip_library.h"
#include "elements/object_templates.h"
#include "elements/shortform_cache.h"
#include "platform/archive.h"
#include "platform/files.h"
#include "platform/ui_services.h"
#include "pll/chip_library_codec.h"
#include "pll/chip_source.h"
#include "pll/chip_table.h"
#include "shipped_chips.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using designtest::ShippedChips;

// Fills the band as the frequency page stores it.
void SetBand(DesignSpecification& spec, double lower, double upper, double width) {
    WizardRun run{spec, ShippedChips()};
    WizardFrequencyPage page(run);
    page.lower = lower;
    page.upper = upper;
    page.width = width;
    ASSERT_TRUE(page.ValidateAndStore()) << page.message;
}

class CountingPage : public WizardPageRules {
public:
    bool ValidateAndStore() override {
        ++stores;
        return accept;
    }
    bool OfferFinish() override { return finish; }
    int stores = 0;
    bool accept = true;
    bool finish = false;
};

} // namespace

TEST(WizardSheet, NewDesignOpensOnTheTutorialAndBackRetracesThePath) {
    CountingPage templ, freq, rate, chip, filter, vco;
    WizardSheet sheet(true);
    sheet.AddPage(136, &templ, {"wp.rtf"});
    sheet.AddPage(168, &freq);
    sheet.AddPage(162, &rate);
    sheet.AddPage(163, &chip);
    sheet.AddPage(174, &filter);
    sheet.AddPage(244, &vco);
    sheet.AddTutorialPage();
    sheet.Start();
    EXPECT_EQ(sheet.CurrentPage(), WizardSheet::kTutorialPageId);
    EXPECT_EQ(sheet.TutorialFile(), "wp.rtf");
    EXPECT_EQ(sheet.Buttons(), (WizardButtons{false, true, false}));
    ASSERT_TRUE(sheet.Next());
    EXPECT_EQ(sheet.CurrentPage(), 136);
    EXPECT_EQ(sheet.Buttons(), (WizardButtons{true, true, false}));
    sheet.Back(); // the template page shows its tutorial again
    EXPECT_EQ(sheet.CurrentPage(), WizardSheet::kTutorialPageId);
    EXPECT_EQ(sheet.TutorialFile(), "wp.rtf");
    EXPECT_FALSE(sheet.Forward());
    ASSERT_TRUE(sheet.Next());
    ASSERT_TRUE(sheet.Next());
    ASSERT_TRUE(sheet.Next());
    EXPECT_EQ(sheet.CurrentPage(), 162);
    EXPECT_EQ(templ.stores, 1);
    EXPECT_EQ(freq.stores, 1);
    // A refusal keeps the page.
    rate.accept = false;
    EXPECT_FALSE(sheet.Next());
    EXPECT_EQ(sheet.CurrentPage(), 162);
    rate.accept = true;
    ASSERT_TRUE(sheet.Next());
    EXPECT_EQ(sheet.CurrentPage(), 163);
    // A chip with its own VCO offers Finish on the chip page.
    chip.finish = true;
    EXPECT_EQ(sheet.Buttons(), (WizardButtons{true, false, true}));
    chip.finish = false;
    ASSERT_TRUE(sheet.Next());
    ASSERT_TRUE(sheet.Next());
    EXPECT_EQ(sheet.CurrentPage(), 244);
    EXPECT_EQ(sheet.Buttons(), (WizardButtons{true, false, true})); // the last page before the tutorial
    sheet.Back();
    EXPECT_EQ(sheet.CurrentPage(), 174);
    sheet.Back();
    EXPECT_EQ(sheet.CurrentPage(), 163);
    EXPECT_TRUE(sheet.Finish());
    EXPECT_EQ(chip.stores, 2);
}

TEST(WizardSheet, DesignPropertiesStartsOnTheFrequencyPage) {
    CountingPage freq, rate, chip, filter, vco;
    WizardSheet sheet(false);
    for (auto [id, page] : {std::pair{168, &freq}, {162, &rate}, {163, &chip}, {174, &filter}, {244, &vco}})
        sheet.AddPage(id, page);
    sheet.AddTutorialPage();
    sheet.Start();
    EXPECT_EQ(sheet.CurrentPage(), 168);
    EXPECT_EQ(sheet.Buttons(), (WizardButtons{false, true, false}));
    EXPECT_FALSE(sheet.Forward());
}

TEST(WizardFrequencyPage, ChannelsOfTheBand) {
    // n = the whole channels that fit, floor((upper - lower) / width), at least
    // one; first = lower + width / 2; last = first + (n - 1) width (worked by
    // hand). The last channel's upper edge, last + width / 2, never passes the
    // band's upper edge.
    const struct {
        double lower, upper, width;
        double first, last;
        bool single;
    } cases[] = {
        // floor(69.6) = 69: the last channel ends at 434.775 MHz, inside the band.
        {433.05e6, 434.79e6, 25e3, 433.0625e6, 434.7625e6, false},
        {868.0e6, 868.6e6, 25e3, 868.0125e6, 868.5875e6, false}, // n = 24, ends at 868.6 MHz
        // 1.75 MHz / 25 kHz = 70 exactly; an upper edge a rounding step short
        // of 434.8 MHz still holds the 70th channel.
        {433.05e6, 434.8e6, 25e3, 433.0625e6, 434.7875e6, false},
        {433.05e6, std::nextafter(434.8e6, 0.0), 25e3, 433.0625e6, 434.7875e6, false},
        {868.0e6, 868.6e6, 600e3, 868.3e6, 868.3e6, true}, // "Single Channel": width = band
        {868.0e6, 868.6e6, 600e3 + 0.5, 868.30000025e6, 868.30000025e6,
         true},                                           // up to 1 Hz wider: one channel
        {902e6, 928e6, 500e3, 902.25e6, 927.75e6, false}, // n = 52
        // A band narrower than a channel holds no whole one; it still holds
        // the one channel the user asked for.
        {100e6, 100e6 + 0.5, 1.4, 100e6 + 0.7, 100e6 + 0.7, true},
    };
    for (const auto& c : cases) {
        DesignSpecification spec;
        SetBand(spec, c.lower, c.upper, c.width);
        EXPECT_DOUBLE_EQ(spec.firstChannel, c.first) << c.upper << " " << c.width;
        EXPECT_DOUBLE_EQ(spec.lastChannel, c.last) << c.upper << " " << c.width;
        EXPECT_EQ(spec.HasDesignFlag(DesignSpecification::SingleChannel), c.single) << c.width;
        EXPECT_EQ(spec.channelSpacing, c.width);
    }
    // A design saved with the band's channels rounded to 70 keeps them while
    // Design Properties leaves the band as it is; a new width counts anew.
    DesignSpecification spec;
    spec.changeFlags = DesignSpecification::PropertiesEdited;
    spec.bandLower = 433.05e6;
    spec.bandUpper = 434.79e6;
    spec.channelWidth = spec.channelSpacing = 25e3;
    spec.firstChannel = 433.0625e6;
    spec.lastChannel = 434.7875e6;
    SetBand(spec, 433.05e6, 434.79e6, 25e3);
    EXPECT_EQ(spec.lastChannel, 434.7875e6);
    SetBand(spec, 433.05e6, 434.79e6, 20e3);
    EXPECT_DOUBLE_EQ(spec.lastChannel, 433.06e6 + 86 * 20e3); // floor(87) = 87 channels
}

TEST(WizardFrequencyPage, RefusalsAndTheSingleChannelButton) {
    DesignSpecification spec;
    WizardRun run{spec, ShippedChips()};
    WizardFrequencyPage page(run);
    const struct {
        int id;
        double value;
        const char* message;
    } refused[] = {{0, 0.0, "Lower Band Edge Freq must be > 0"},
                   {1, -1.0, "Upper Band Edge Freq must be > 0"},
                   {2, 0.0, "Channel Width must be > 0"},
                   {3, -10e6, "Crystal Freq must be > 0"}};
    for (const auto& r : refused) {
        page.message.clear();
        EXPECT_FALSE(page.UpdateFromView(r.id, r.value));
        EXPECT_EQ(page.message, r.message);
    }
    EXPECT_FALSE(page.UpdateFromView(7, 1.0));
    page.lower = 434e6;
    page.upper = 433e6;
    EXPECT_FALSE(page.SingleChannel());
    EXPECT_EQ(page.message, "Upper Edge Frequency must be > Lower Edge Frequency");
    EXPECT_FALSE(page.ValidateAndStore());
    EXPECT_EQ(page.message, "Either FLower >= FUpper or \nChannel Width > FUpper - FLower");
    EXPECT_EQ(page.caption, "ERROR");
    EXPECT_EQ(spec.bandLower, 0.0); // nothing stored
    page.upper = 435e6;
    page.width = 2e6 + 1.5; // more than 1 Hz wider than the band
    EXPECT_FALSE(page.ValidateAndStore());
    EXPECT_TRUE(page.SingleChannel());
    EXPECT_EQ(page.width, 1e6);
    page.specifyCrystal = true;
    page.crystal = 26e6;
    ASSERT_TRUE(page.ValidateAndStore());
    EXPECT_TRUE(spec.HasDesignFlag(DesignSpecification::CrystalSpecified));
    EXPECT_EQ(spec.crystalFrequency, 26e6);
}

TEST(WizardFrequencyPage, ForwardTakesDefaultsBackShowsTheSpecification) {
    DesignSpecification spec;
    spec.changeFlags = DesignSpecification::NewDesign;
    spec.bandLower = 868e6;
    spec.bandUpper = 868.6e6;
    spec.channelWidth = 100e3;
    WizardSheet sheet(true);
    WizardRun run{spec, ShippedChips(), &sheet};
    WizardFrequencyPage page(run);
    page.InitPage();
    page.RefreshPage();
    // Without a template the page keeps its own defaults.
    EXPECT_EQ(page.lower, 0.1e9);
    EXPECT_EQ(page.upper, 0.13e9);
    EXPECT_EQ(page.width, 20e3);
    EXPECT_FALSE(page.specifyCrystal);
    spec.changeFlags = DesignSpecification::PropertiesEdited; // Design Properties
    page.RefreshPage();
    EXPECT_EQ(page.lower, 868e6);
    EXPECT_EQ(page.upper, 868.6e6);
    EXPECT_EQ(page.width, 100e3);
}

TEST(WizardDataRatePage, HighestRatesAndRefusals) {
    DesignSpecification spec;
    spec.changeFlags = DesignSpecification::NewDesign;
    SetBand(spec, 433.05e6, 434.79e6, 25e3);
    WizardRun run{spec, ShippedChips()};
    WizardDataRatePage page(run);
    page.InitPage();
    page.RefreshPage();
    EXPECT_FALSE(page.transceiver);
    // The fastest chip of each group that covers the band (chip sources:
    // maxDataRate of the transmitters and transceivers that reach 433 MHz).
    double txMax = 0, trxMax = 0;
    for (const SynthChipContext& chip : ShippedChips().chips) {
        PLLChipShortform s;
        chip.MakeShortform(s);
        if (!s.MatchContext(run.Requirements(false))) continue;
        (chip.hasReceiver ? trxMax : txMax) = std::max(chip.hasReceiver ? trxMax : txMax, chip.maxDataRate);
    }
    ASSERT_GT(txMax, 0.0);
    ASSERT_GT(trxMax, 0.0);
    EXPECT_EQ(page.maxTransmitterRate, txMax);
    EXPECT_EQ(page.maxTransceiverRate, trxMax);
    EXPECT_EQ(page.dataRate, txMax);
    EXPECT_EQ(page.MaxRateText(),
              "Max data rate for transmit only chips covering the specified frequency range is " +
                  WizardEng(txMax, "bps"));
    page.SetTransceiver(true);
    EXPECT_EQ(page.MaxRateText(),
              "Max data rate for transceiver chips covering the specified frequency range is " +
                  WizardEng(trxMax, "bps"));
    EXPECT_FALSE(page.UpdateFromView(1, 0.0));
    EXPECT_EQ(page.message, "Data Rate must be > 0");
    EXPECT_FALSE(page.UpdateFromView(2, 31.0));
    EXPECT_TRUE(page.UpdateFromView(4, 20.0));
    page.dataRate = trxMax * 2;
    EXPECT_FALSE(page.ValidateAndStore());
    EXPECT_EQ(page.message,
              "Data rate of " + WizardEng(trxMax * 2, "bps") + " is too high for any available chip");
    page.dataRate = 9600;
    ASSERT_TRUE(page.ValidateAndStore());
    EXPECT_EQ(spec.dataRate, 9600);
    EXPECT_FALSE(spec.HasDesignFlag(DesignSpecification::TransmitterOnly));
    EXPECT_EQ(spec.extLnaNoiseFigure, 20.0);

    // No chip reaches 2.4 GHz.
    SetBand(spec, 2400e6, 2480e6, 1e6);
    page.RefreshPage();
    EXPECT_EQ(page.dataRate, 0.0);
    EXPECT_EQ(page.MaxRateText(), "There are no chips in the Library that meet your requirements");
    EXPECT_FALSE(page.ValidateAndStore());
    EXPECT_EQ(page.message, "There are no chips in the library that meet your requirements");
}

TEST(WizardChipPage, ChipsOfferedForRequirements) {
    // Expected lists hand-worked from the chip sources: RF range, reference
    // limit and maximum data rate of each chip, and its receiver.
    const struct {
        const char* what;
        double lower, upper, width;
        bool transmitterOnly;
        double rate;
        double crystal; // 0: not specified
        std::vector<std::string> expected;
    } cases[] = {
        {"433 MHz 9.6 kbps transceiver",
         433.05e6,
         434.79e6,
         25e3,
         false,
         9600,
         0,
         {"ZR411", "ZR411_1", "ZR412", "ZR412-N", "ZR412-V", "ZR413", "ZR414", "ZR415"}},
        {"315 MHz transmitter", 314.9e6, 315.1e6, 200e3, true, 4800, 0, {"ZR401", "ZR403"}},
        {"868 MHz transmitter 38.4 kbps", 868.0e6, 868.6e6, 100e3, true, 38400, 0, {"ZR402", "ZR404"}},
        {"2.4 GHz", 2400e6, 2480e6, 1e6, false, 9600, 0, {}},
    };
    for (const auto& c : cases) {
        DesignSpecification spec;
        spec.changeFlags = DesignSpecification::NewDesign;
        SetBand(spec, c.lower, c.upper, c.width);
        spec.dataRate = c.rate;
        if (c.transmitterOnly) spec.designFlags |= DesignSpecification::TransmitterOnly;
        if (c.crystal > 0) {
            spec.designFlags |= DesignSpecification::CrystalSpecified;
            spec.crystalFrequency = c.crystal;
        }
        WizardRun run{spec, ShippedChips()};
        WizardChipPage page(run);
        page.RefreshPage();
        std::vector<std::string> got = page.chipNames;
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.expected) << c.what;
        if (c.expected.empty()) {
            // Nothing fits: the page says why, names no chip and refuses.
            EXPECT_FALSE(page.whyEmpty.empty());
            EXPECT_EQ(spec.chipName, "");
            EXPECT_EQ(spec.chipCode, 0);
            EXPECT_FALSE(spec.chipRecord);
            EXPECT_FALSE(page.OfferFinish());
            EXPECT_FALSE(page.ValidateAndStore());
            EXPECT_EQ(page.message, page.whyEmpty);
        }
    }
}

TEST(WizardChipPage, ModulationFieldAndStoredChip) {
    DesignSpecification spec;
    spec.changeFlags = DesignSpecification::NewDesign;
    SetBand(spec, 433.05e6, 434.79e6, 25e3);
    spec.dataRate = 9600;
    WizardRun run{spec, ShippedChips()};
    WizardChipPage page(run);
    page.RefreshPage();
    EXPECT_EQ(page.deviation, 4800); // half the data rate
    EXPECT_EQ(page.depth, 50);
    page.SelectChip("ZR411");
    EXPECT_EQ(spec.chipName, "ZR411");
    EXPECT_TRUE(spec.HasDesignFlag(DesignSpecification::ExternalVco));
    EXPECT_FALSE(page.OfferFinish());
    ASSERT_FALSE(page.modulations.empty());
    const struct {
        const char* name;
        WizardChipPage::Field field;
        const char* label;
    } rows[] = {{"ASK", WizardChipPage::Field::Depth, "Desired Depth:"},
                {"OOK", WizardChipPage::Field::None, ""},
                {"FSK", WizardChipPage::Field::Deviation, "Desired Deviation:"}};
    for (const auto& r : rows) {
        page.SelectModulation(r.name);
        EXPECT_EQ(page.field, r.field) << r.name;
        EXPECT_EQ(page.fieldLabel, r.label) << r.name;
    }
    // 2 x 4.8 kHz / 9.6 kbps = 1.00
    EXPECT_EQ(page.indexText, "Modulation Index =  1.00");
    EXPECT_FALSE(page.UpdateFromView(1, 0.0));
    EXPECT_EQ(page.message, "Deviation must be > 0");
    EXPECT_FALSE(page.UpdateFromView(2, 101.0));
    EXPECT_EQ(page.message, "Modulation depth must be > 0 and <= 100%");
    ASSERT_TRUE(page.UpdateFromView(1, 9600));
    EXPECT_EQ(page.indexText, "Modulation Index =  2.00");
    ASSERT_TRUE(page.ValidateAndStore());
    EXPECT_EQ(spec.desiredDeviation, 9600);
    EXPECT_EQ(spec.GetModulationName(), "FSK");
    EXPECT_EQ(spec.vcoMultiplier, 1);

    // A chip with its own VCO offers Finish; one that needs exactly 26 MHz asks.
    page.SelectChip("ZR414");
    EXPECT_TRUE(page.OfferFinish());
    spec.designFlags |= DesignSpecification::CrystalSpecified;
    spec.crystalFrequency = 10e6;
    std::string asked;
    run.confirm = [&asked](const std::string& q) {
        asked = q;
        return false;
    };
    EXPECT_FALSE(page.ValidateAndStore());
    EXPECT_EQ(asked,
              "ZR414 requires a reference frequency of 26MHz. Click OK to accept, or CANCEL to change chip");
    run.confirm = [](const std::string&) { return true; };
    ASSERT_TRUE(page.ValidateAndStore());
    EXPECT_EQ(spec.crystalFrequency, 26e6);
    EXPECT_EQ(spec.loopFilterType, 3);

    // The output-divider chip runs its VCO at twice the output.
    page.SelectChip("ZR412-V");
    EXPECT_TRUE(page.showOutputDivider);
    page.SelectOutputDivider(2);
    EXPECT_EQ(page.outputDividerNote, "VCO runs at 4x output frequency");
    ASSERT_TRUE(page.ValidateAndStore());
    EXPECT_EQ(spec.vcoMultiplier, 2);
    EXPECT_EQ(spec.vcoDivider, 2);
    EXPECT_EQ(spec.loopFilterType, 1); // the integrated filter does not stay with another chip
}

TEST(WizardChipPage, TheOutputDividerStartsWhereTheVcoReachesTheChannels) {
    // The ZR412-V's VCO tunes 1700-1950 MHz (its chip source) and runs at 2x
    // the output, or 4x with the output divider at 2.
    const struct {
        double lower, upper;
        int divider;
        const char* note;
    } cases[] = {
        {433.05e6, 434.79e6, 2, "VCO runs at 4x output frequency"}, // 4 x 433 MHz = 1732 MHz; 2 x is 866 MHz
        {868.0e6, 868.6e6, 1, "VCO runs at 2x output frequency"},   // 2 x 868 MHz = 1736 MHz
        {902.0e6, 928.0e6, 1, "VCO runs at 2x output frequency"},   // 1804-1856 MHz
    };
    for (const auto& c : cases) {
        DesignSpecification spec;
        spec.changeFlags = DesignSpecification::NewDesign;
        SetBand(spec, c.lower, c.upper, 25e3);
        spec.dataRate = 9600;
        WizardRun run{spec, ShippedChips()};
        WizardChipPage page(run);
        page.RefreshPage();
        page.SelectChip("ZR412-V");
        ASSERT_EQ(spec.chipName, "ZR412-V") << c.lower;
        EXPECT_TRUE(page.showOutputDivider);
        EXPECT_EQ(page.outputDivider, c.divider) << c.lower;
        EXPECT_EQ(page.outputDividerNote, c.note) << c.lower;
        ASSERT_TRUE(page.ValidateAndStore());
        EXPECT_EQ(spec.vcoMultiplier, 2);
        EXPECT_EQ(spec.vcoDivider, c.divider);
    }
}

TEST(WizardChipPage, ACrystalTheChipCannotUseIsNamedWithTheReason) {
    DesignSpecification spec;
    spec.changeFlags = DesignSpecification::NewDesign;
    SetBand(spec, 868e6, 870e6, 100e3);
    spec.dataRate = 9600;
    spec.designFlags &= ~DesignSpecification::TransmitterOnly;
    spec.designFlags |= DesignSpecification::CrystalSpecified;
    spec.crystalFrequency = 10e6;
    WizardRun run{spec, ShippedChips()};
    WizardChipPage page(run);
    page.RefreshPage();
    // The ZR412's demodulator clock is k x 32 x 9600 = k x 307.2 kHz from the
    // crystal: 33 x 307.2 kHz = 10.1376 MHz is the crystal nearest 10 MHz.
    page.SelectChip("ZR412");
    page.SelectModulation("FSK");
    EXPECT_EQ(
        page.crystalNote,
        "The specified crystal cannot be used: the design uses 10.1376MHz instead of 10MHz, because the "
        "demodulator clock of the ZR412, the crystal / i with i from 1 to 14, must lie from 2MHz to 15MHz "
        "and be "
        "a whole multiple, up to 255, of 32 x the data rate (307.2kHz), and no i gives that from 10MHz.");
    // A crystal the chip takes as it is, or no crystal specified: no note.
    spec.crystalFrequency = 10.1376e6;
    page.SelectModulation("FSK");
    EXPECT_EQ(page.crystalNote, "");
    spec.crystalFrequency = 10e6;
    spec.designFlags &= ~DesignSpecification::CrystalSpecified;
    page.SelectModulation("FSK");
    EXPECT_EQ(page.crystalNote, "");
}

TEST(WizardLoopFilterPage, TypesRailsAndNoOpAmpLibrary) {
    DesignSpecification spec;
    spec.changeFlags = DesignSpecification::PropertiesEdited;
    spec.loopFilterType = 3;
    WizardRun run{spec, ShippedChips()};
    WizardLoopFilterPage none(run, {}, nullptr);
    none.InitPage();
    none.RefreshPage();
    EXPECT_EQ(none.type, 1); // an integrated filter becomes the passive one
    EXPECT_EQ(spec.loopFilterType, 1);
    none.StepType(+1);
    EXPECT_EQ(none.TypeName(), "Amplified_P2C");
    EXPECT_FALSE(none.railsEnabled); // no op-amp library: Ideal only
    none.SetOpAmpChoice(1);
    EXPECT_EQ(none.opAmpChoice, 0);

    WizardLoopFilterPage page(run, {"zeta", "alpha"}, [](const std::string& lib) {
        return lib == "alpha" ? std::vector<std::string>{"A1", "A2"} : std::vector<std::string>{"Z1"};
    });
    page.InitPage();
    page.RefreshPage();
    EXPECT_EQ(page.libraries, (std::vector<std::string>{"alpha", "zeta"})); // by name
    EXPECT_EQ(page.model, "A1");
    page.StepType(+1);
    EXPECT_TRUE(page.prevEnabled);
    EXPECT_FALSE(page.nextEnabled);
    page.SetOpAmpChoice(2);
    EXPECT_TRUE(page.combosEnabled);
    EXPECT_TRUE(page.railsEnabled);
    EXPECT_FALSE(page.UpdateFromView(1, 20.0)); // V- above V+ (15 V)
    EXPECT_EQ(page.message, "Power supply V+ must be greater than V-");
    EXPECT_FALSE(page.UpdateFromView(2, 31.0));
    EXPECT_TRUE(page.UpdateFromView(2, 5.0));
    EXPECT_TRUE(page.UpdateFromView(1, 0.0));
    ASSERT_TRUE(page.ValidateAndStore());
    EXPECT_EQ(spec.loopFilterType, 2);
    EXPECT_EQ(spec.opAmpChoice, 2);
    EXPECT_EQ(spec.opAmpSupplyPos, 5.0);
    EXPECT_EQ(spec.opAmpSupplyNeg, 0.0);
    EXPECT_EQ(spec.opAmpModel, "A1");
}

TEST(WizardVcoPage, KvFromTheBandAndTheTuningRange) {
    // 433.05-434.79 MHz in 25 kHz channels (69, the last at 434.7625 MHz),
    // divider 2: f1 = 866.125 MHz, f2 = 869.525 MHz; 0.04 f1 = 34.645 MHz
    // exceeds the span 3.4 MHz.
    // Passive 0..3 V: RoundUpTwoSignificant(34.645 MHz x 2 / 3) = 24 MHz/V;
    // active 0..5 V: RoundUpTwoSignificant(34.645 MHz x 2 / 5) = 14 MHz/V.
    const struct {
        int filter;
        double kv;
    } cases[] = {{1, 24e6}, {2, 14e6}};
    for (const auto& c : cases) {
        DesignSpecification spec;
        spec.changeFlags = DesignSpecification::NewDesign;
        SetBand(spec, 433.05e6, 434.79e6, 25e3);
        spec.vcoDivider = 2;
        spec.loopFilterType = c.filter;
        spec.designFlags |= DesignSpecification::ExternalVco;
        WizardRun run{spec, ShippedChips()};
        WizardVcoPage page(run, {}, nullptr, nullptr);
        page.InitPage();
        page.RefreshPage();
        EXPECT_EQ(page.choice, 1); // no VCO library: custom only
        EXPECT_EQ(page.message, "Unable to find VCO Libraries");
        EXPECT_DOUBLE_EQ(page.kv, c.kv) << c.filter;
        EXPECT_DOUBLE_EQ(page.centreFrequency, (866.125e6 + 869.525e6) / 2);
        ASSERT_TRUE(page.ValidateAndStore());
        EXPECT_EQ(spec.vcoSource, 1);
        EXPECT_EQ(spec.customKv, c.kv);
        ASSERT_TRUE(spec.customVco);
        EXPECT_EQ(spec.customVco->Kv.value, c.kv);
        EXPECT_FALSE(spec.customVco->Kv.IsDefault());
        EXPECT_EQ(spec.customVco->F0.value, page.centreFrequency);
    }
    // A chip whose charge-pump output tops out at 0 V gives no tuning range:
    // the page keeps its Kv instead of dividing by zero.
    DesignSpecification spec;
    spec.changeFlags = DesignSpecification::NewDesign;
    SetBand(spec, 433.05e6, 434.79e6, 25e3);
    spec.designFlags |= DesignSpecification::ExternalVco;
    spec.chipRecord = std::make_unique<SynthChipContext>();
    spec.chipRecord->cpOutMax = ParamValue(0.0, ParamValue::kDefined);
    WizardRun run(spec, ShippedChips());
    WizardVcoPage page(run, {}, nullptr, nullptr);
    page.InitPage();
    page.RefreshPage();
    EXPECT_EQ(page.kv, 10e6);
    EXPECT_FALSE(page.UpdateFromView(1, 0.0)); // Kv must stay above 0
    EXPECT_FALSE(page.UpdateFromView(2, 1.0));
}

TEST(WizardParameters, ShowThePagesValuesAndAskThePageBeforeTakingOne) {
    DesignSpecification spec;
    WizardRun run{spec, ShippedChips()};
    WizardFrequencyPage frequency(run);
    WizardDataRatePage dataRate(run);
    WizardChipPage chip(run);
    WizardLoopFilterPage loopFilter(run, {}, nullptr);
    WizardVcoPage vco(run, {}, nullptr, nullptr);
    WizardPresenter* pages[] = {&frequency, &dataRate, &chip, &loopFilter, &vco};
    for (WizardPresenter* page : pages) page->ShowValues();

    // Each page's parameters by id, with their units and the pages'
    // starting values, three to seven significant digits.
    const struct {
        WizardPresenter* page;
        int id;
        const char* text;
    } shown[] = {{&frequency, 0, " 100MHz"}, {&frequency, 1, " 130MHz"}, {&frequency, 2, "20.0kHz"},
                 {&frequency, 3, "10.0MHz"}, {&dataRate, 2, "10.0dB"},   {&dataRate, 3, "10.0dB"},
                 {&dataRate, 4, "3.00dB"},   {&chip, 2, "50.0%"},        {&loopFilter, 1, "-15.0V"},
                 {&loopFilter, 2, "15.0V"},  {&vco, 1, "10.0MHz/V"}};
    for (const auto& s : shown) {
        ELDouble* p = s.page->Parameter(s.id);
        ASSERT_NE(p, nullptr) << s.text;
        EXPECT_EQ(p->parameterId, s.id);
        EXPECT_EQ(p->text, s.text);
    }
    EXPECT_EQ(frequency.Parameter(4), nullptr);
    EXPECT_EQ(dataRate.Parameter(0), nullptr);
    frequency.lower = 433.05e6;
    frequency.ShowValues();
    EXPECT_EQ(frequency.parameters[0].text, "433.05MHz");

    // The parameters' own limits: {parameter, the bounds kept, just outside}.
    const struct {
        ELDouble* p;
        double inside, outside;
    } limits[] = {{&dataRate.parameters[2], 30.0, 30.5},
                  {&dataRate.parameters[3], 30.0, 31.0},
                  {&dataRate.parameters[4], 20.0, 20.5},
                  {&dataRate.parameters[2], 0.1, 0.0},
                  {&loopFilter.railNegParameter, -30.0, -30.5},
                  {&loopFilter.railPosParameter, 30.0, 30.5},
                  {&vco.kvParameter, 1.0, 0.0}};
    for (const auto& l : limits) {
        double x = l.inside;
        EXPECT_TRUE(l.p->CheckLimits(x)) << l.inside;
        x = l.outside;
        EXPECT_FALSE(l.p->CheckLimits(x)) << l.outside;
    }

    // A value entered is put to the page: refused with the page's message,
    // which is shown, the parameter and the page keep what they had.
    auto& messages = qw::GetHeadlessPresenter().messages;
    const struct {
        ELDouble* p;
        double value;
        const char* message;
    } refused[] = {{&frequency.parameters[2], 0.0, "Channel Width must be > 0"},
                   {&dataRate.parameters[1], -1.0, "Data Rate must be > 0"},
                   {&chip.depthParameter, 101.0, "Modulation depth must be > 0 and <= 100%"},
                   {&loopFilter.railNegParameter, 20.0, "Power supply V+ must be greater than V-"}};
    for (const auto& r : refused) {
        messages.clear();
        const double before = r.p->value;
        const std::string text = r.p->text;
        EXPECT_EQ(r.p->EnterValue(r.value, true, true), 0) << r.message;
        EXPECT_EQ(r.p->value, before);
        EXPECT_EQ(r.p->text, text);
        ASSERT_EQ(messages.size(), 1u) << r.message;
        EXPECT_EQ(messages[0].text, r.message);
    }
    EXPECT_EQ(frequency.width, 20e3);
    EXPECT_EQ(chip.depth, 50.0);
    EXPECT_EQ(loopFilter.railNeg, -15.0);

    // Taken: the page holds the value, and says so to whoever shows it.
    int changes = 0;
    vco.changed = [&changes] { ++changes; };
    EXPECT_EQ(vco.kvParameter.EnterValue(24e6, true, true), 1);
    EXPECT_EQ(vco.kv, 24e6);
    EXPECT_EQ(changes, 1);
    std::string told;
    run.refuse = [&told](const std::string& text) { told = text; };
    messages.clear();
    EXPECT_EQ(frequency.parameters[3].EnterValue(-26e6, true, true), 0);
    EXPECT_EQ(told, "Crystal Freq must be > 0");
    EXPECT_TRUE(messages.empty());
}

namespace {

// The templates and the design templates as the build ships them.
class ShippedTemplates {
public:
    ShippedTemplates() {
        qw::Archive in(qw::ReadFileBytes(qwtest::StageDir() / "res" / "templates.dat"));
        templates.Serialize(in);
        previous = GetTemplateManager();
        SetTemplateManager(&templates);
    }
    ~ShippedTemplates() { SetTemplateManager(previous); }
    std::string Library() const { return (qwtest::StageDir() / "res" / "wizdefaults.ldr").string(); }
    ELObjTemplateManager templates;
    ELObjTemplateManager* previous;
};

} // namespace

TEST(WizardTemplatePage, TemplateDefaultsFlowForwardThroughThePages) {
    ShippedTemplates shipped;
    DesignSpecification spec;
    spec.changeFlags = DesignSpecification::NewDesign;
    WizardSheet sheet(true);
    WizardRun run(spec, ShippedChips(), &sheet);
    WizardTemplatePage templ(run, shipped.Library());
    templ.RefreshPage();
    EXPECT_EQ(templ.entries,
              (std::vector<std::string>{"default", "433.92 MHz OOK remote", "868 MHz FSK sensor link",
                                        "915 MHz GFSK transceiver"}));
    EXPECT_EQ(templ.selected, 0);
    EXPECT_EQ(templ.description, "");
    templ.Select(1);
    EXPECT_EQ(templ.description, "Key-fob remote control: a transmitter only, one channel at 433.92 MHz\r\n"
                                 "  for 433.82MHz to 434.02MHz band in 200kHz channels\r\n"
                                 "  Data Rate = 4.8kbps using OOK modulation");
    ASSERT_TRUE(templ.ValidateAndStore());
    EXPECT_EQ(spec.templateName, "433.92 MHz OOK remote");
    EXPECT_TRUE(spec.HasChangeFlag(DesignSpecification::TemplateChosen));

    WizardFrequencyPage freq(run);
    freq.InitPage();
    freq.RefreshPage();
    EXPECT_EQ(freq.lower, 433.82e6);
    EXPECT_EQ(freq.upper, 434.02e6);
    EXPECT_EQ(freq.width, 200e3);
    EXPECT_FALSE(freq.specifyCrystal);
    ASSERT_TRUE(freq.ValidateAndStore());
    EXPECT_TRUE(spec.HasDesignFlag(DesignSpecification::SingleChannel));
    EXPECT_EQ(spec.firstChannel, 433.92e6);

    WizardDataRatePage rate(run);
    rate.InitPage();
    rate.RefreshPage();
    EXPECT_FALSE(rate.transceiver); // "ZR401" is a transmitter
    EXPECT_EQ(rate.dataRate, 4800);
    ASSERT_TRUE(rate.ValidateAndStore());

    WizardChipPage chip(run);
    chip.RefreshPage();
    EXPECT_EQ(chip.chip, "ZR401");
    EXPECT_EQ(chip.modulation, "OOK");
    EXPECT_EQ(chip.depth, 100);
    EXPECT_EQ(chip.field, WizardChipPage::Field::None);
    ASSERT_TRUE(chip.ValidateAndStore());
    EXPECT_EQ(spec.chipCode, 4010);
    EXPECT_EQ(spec.GetModulationName(), "OOK");

    WizardVcoPage vco(run, {}, nullptr, nullptr);
    vco.InitPage();
    vco.RefreshPage();
    // 0.04 x 433.92 MHz x 2 / 3 V = 11.5712 MHz/V rounds up to 12 MHz/V; the
    // template's 20 MHz/V is larger and wins.
    EXPECT_EQ(vco.kv, 20e6);

    // Back to the frequency page: the stored values, not the template's.
    spec.bandLower = 433.9e6;
    sheet.Back();
    freq.RefreshPage();
    EXPECT_EQ(freq.lower, 433.9e6);
}

TEST(WizardTemplatePage, TransceiverTemplatesAndAMissingLibrary) {
    ShippedTemplates shipped;
    DesignSpecification spec;
    spec.changeFlags = DesignSpecification::NewDesign;
    WizardRun run(spec, ShippedChips());
    WizardTemplatePage templ(run, shipped.Library());
    templ.RefreshPage();
    templ.Select(2); // 868 MHz FSK sensor link: a 13 MHz crystal
    ASSERT_TRUE(templ.ValidateAndStore());
    WizardFrequencyPage freq(run);
    freq.InitPage();
    freq.RefreshPage();
    EXPECT_TRUE(freq.specifyCrystal);
    EXPECT_EQ(spec.crystalFrequency, 13e6);
    ASSERT_TRUE(freq.ValidateAndStore());
    WizardDataRatePage rate(run);
    rate.InitPage();
    rate.RefreshPage();
    EXPECT_TRUE(rate.transceiver);
    EXPECT_FALSE(rate.externalLna);
    ASSERT_TRUE(rate.ValidateAndStore());
    WizardChipPage chip(run);
    chip.RefreshPage();
    EXPECT_EQ(chip.chip, "ZR413");
    EXPECT_EQ(chip.deviation, 20e3);
    EXPECT_EQ(chip.indexText, "Modulation Index =  1.04"); // 2 x 20 kHz / 38.4 kbps

    templ.Select(3);
    WizardChipPage gfsk(run);
    spec.dataRate = 100e3;
    gfsk.RefreshPage();
    EXPECT_EQ(gfsk.deviation, 50e3); // 100 kbps x modIndex 0.5

    DesignSpecification bare;
    bare.changeFlags = DesignSpecification::NewDesign;
    WizardRun bareRun(bare, ShippedChips());
    WizardTemplatePage missing(bareRun, (qwtest::StageDir() / "res" / "no-such.ldr").string());
    missing.RefreshPage();
    EXPECT_EQ(missing.entries, std::vector<std::string>{"default"});
}

TEST(WizardChipCatalogue, TheBuiltLibraryHoldsTheShippedChips) {
    // The library the build makes from the chip sources, read as the program
    // reads it: with the deciphering key of the stage tree's settings.
    const fs::path stage = qwtest::StageDir();
    ChipCipherKey key;
    std::string error;
    ASSERT_TRUE(LoadChipCipherKey(stage / "etc" / "quenwick.conf", key, error)) << error;
    EncChipLibManager::InstallKey(key);
    EncChipLibManager::InstallCodec(&SynthChipCodec());
    const fs::path cache = fs::temp_directory_path() / ("qw-wizard-chips-" + std::to_string(::getpid()));
    fs::create_directories(cache);
    qw::SetShortformCacheFolder(cache);
    SetAppFolder(AppFolderChips, (stage / "libBackup" / "Chip2.00").string());

    const WizardChipCatalogue built = LoadWizardChipCatalogue();

    SetAppFolder(AppFolderChips, "");
    qw::SetShortformCacheFolder({});
    EncChipLibManager::InstallCodec(nullptr);
    fs::remove_all(cache);
    ASSERT_EQ(built.chips.size(), ShippedChips().chips.size());
    for (const SynthChipContext& chip : ShippedChips().chips) {
        const SynthChipContext* read = built.Find(chip.chipName);
        ASSERT_TRUE(read) << chip.chipName;
        EXPECT_TRUE(read->SameStoredFields(chip)) << chip.chipName;
    }
}
