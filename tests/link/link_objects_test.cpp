// The wizard-data, transmitter and receiver model objects on a fake design.

#include "link/receiver.h"
#include "link/transmitter.h"
#include "link/wizard_data.h"
#include "link_model_fixture.h"

#include "framework/ini_text.h"
#include "framework/recalc_services.h"
#include "platform/archive.h"
#include "support/stored_bytes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using linktest::LinkDesign;

// A log that keeps its lines.
struct RecordingLog : qw::LogSink {
    void ClearLog() override { lines.clear(); }
    void LogMessage(int id, const std::string& detail) override {
        lines.push_back(std::to_string(id) + detail);
    }
    void WriteLine(const std::string& line) override { lines.push_back(line); }
    void ShowLog() override { ++shown; }
    std::vector<std::string> lines;
    int shown = 0;
};

std::string Render(SimpleIniFile& ini) {
    std::string out;
    ini.Render(out);
    return out;
}

// --- Wizard data -------------------------------------------------------------

TEST(WizardData, ModulationIndexByModulation) {
    LinkDesign d;
    ELOWizData wiz(&d.doc.owner, d.context);
    d.Bind(wiz);
    // The chip's deviation grid: multiples of 250 Hz.
    d.context.rules.quantiseDeviation = [](double dev, int dir) {
        const double n = std::round(dev / 250.0) + dir;
        return n * 250.0;
    };
    d.context.spec.desiredDeviation = 4880.0; // nearest grid value 5000
    d.context.spec.dataRate = 10000.0;
    struct Case {
        int modulation;
        double index; // factor x 5000 / 10000
    };
    // The three-level forms swing between the two-level tones: factor 2.
    const Case cases[] = {{3, 1.0}, {4, 1.0}, {5, 1.0}, {6, 1.0}, {7, 1.0}, {8, 1.0}, {9, 2.0}, {11, 2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modulation);
        d.context.spec.modulation = c.modulation;
        wiz.Recompute(d.Run(), 0);
        EXPECT_EQ(wiz.actualDeviation.value, 5000.0);
        EXPECT_DOUBLE_EQ(wiz.modulationIndex.value, c.index);
    }
    // ASK and DSSS1 leave both values alone.
    for (int code : {0, 1, 2, 12}) {
        wiz.actualDeviation.SetValue(1.0, 0);
        wiz.modulationIndex.SetValue(7.0, 0);
        d.context.spec.modulation = code;
        wiz.Recompute(d.Run(), 0);
        EXPECT_EQ(wiz.actualDeviation.value, 1.0);
        EXPECT_EQ(wiz.modulationIndex.value, 7.0);
    }
}

TEST(WizardData, DataRateEditsAndDeviationKeys) {
    LinkDesign d;
    ELOWizData wiz(&d.doc.owner, d.context);
    d.Bind(wiz);
    wiz.UpdateParameterStates();
    // Chips without a data-rate grid: not editable, every entry refused.
    EXPECT_FALSE(wiz.dataRate.Has(ELDouble::Editable));
    wiz.dataRate.SetValue(4800, 0);
    EXPECT_EQ(wiz.UpdateFromView(ELOWizData::kDataRate), 0);
    EXPECT_TRUE(d.context.calls.dataRates.empty());

    // The divider-record chip: a typed rate snaps to the 1200 bit/s grid.
    d.SetChip("ZR414");
    d.context.rules.dataRateQuantised = true;
    d.context.rules.quantiseDataRate = [](double r, int dir) {
        return (std::round(r / 1200.0) + dir) * 1200.0;
    };
    wiz.UpdateParameterStates();
    EXPECT_TRUE(wiz.dataRate.Has(ELDouble::Editable));
    EXPECT_FALSE(wiz.dataRate.viewFlags & ELDouble::IconOwner); // no Frequency Worksheet on this path
    wiz.dataRate.SetValue(9700, 0);
    EXPECT_EQ(wiz.UpdateFromView(ELOWizData::kDataRate), 1);
    EXPECT_EQ(wiz.dataRate.value, 9600);
    ASSERT_EQ(d.context.calls.dataRates.size(), 1u);
    EXPECT_EQ(d.context.calls.dataRates[0], 9600);
    // Page Up steps to the next rate on the grid and applies it.
    EXPECT_EQ(wiz.HandleViewEvent(ELOWizData::kDataRate, ELDouble::kEventKey, qw::vk::Prior), 1);
    EXPECT_EQ(wiz.dataRate.value, 10800);

    // Page Down on the deviation: the next realisable value below, applied.
    d.context.rules.quantiseDeviation = [](double dev, int dir) {
        return (std::round(dev / 500.0) + dir) * 500.0;
    };
    wiz.desiredDeviation.SetValue(20000, 0);
    EXPECT_EQ(wiz.HandleViewEvent(ELOWizData::kDesiredDeviation, ELDouble::kEventKey, qw::vk::Next), 1);
    EXPECT_EQ(wiz.desiredDeviation.value, 19500);
    ASSERT_FALSE(d.context.calls.deviations.empty());
    EXPECT_EQ(d.context.calls.deviations.back(), 19500);

    // A full modulation depth is refused: no level can reach it.
    wiz.desiredDepth.SetValue(100, 0);
    EXPECT_EQ(wiz.UpdateFromView(ELOWizData::kDesiredDepth), 0);
    wiz.desiredDepth.SetValue(60, 0);
    EXPECT_EQ(wiz.UpdateFromView(ELOWizData::kDesiredDepth), 1);
    EXPECT_EQ(d.context.calls.depths, std::vector<double>{60});
    // Chip, band and the index are never taken from the list.
    for (int id : std::initializer_list<int>{ELOWizData::kChip, ELOWizData::kFrequency,
                                             ELOWizData::kModulationIndex, 0, 16})
        EXPECT_EQ(wiz.UpdateFromView(id), 0) << id;
}

TEST(WizardData, HandOffAndRecord) {
    LinkDesign d;
    ELOWizData wiz(&d.doc.owner, d.context);
    d.Bind(wiz);
    d.context.spec.dataRate = 19200;
    wiz.Recompute(d.Run(), 0);
    EXPECT_EQ(d.context.WizHooks().basebandCoding(), 1);
    SimpleIniFile ini;
    wiz.WriteProgrammingIni(ini);
    EXPECT_EQ(Render(ini), "\n[Phy]\nBaudRate=19200.000000\n");
    // Manchester coding doubles the symbol rate.
    wiz.basebandCoding.SelectId(2);
    SimpleIniFile doubled;
    wiz.WriteProgrammingIni(doubled);
    EXPECT_EQ(Render(doubled), "\n[Phy]\nBaudRate=38400.000000\n");

    wiz.desiredDeviation.SetValue(12345, 0);
    wiz.alpha.SetValue(0.7, 0);
    std::vector<std::uint8_t> bytes = qwtest::StoredBytes(wiz);
    // Any version number reads with the same layout.
    bytes[0] = 7;
    ELOWizData copy(&d.doc.owner, d.context);
    d.Bind(copy);
    qw::Archive in(bytes);
    copy.Serialize(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(copy.dataRate.value, 19200);
    EXPECT_EQ(copy.desiredDeviation.value, 12345);
    EXPECT_EQ(copy.alpha.value, 0.7);
    EXPECT_EQ(copy.GetBasebandCoding(), 2);
    // A short record throws.
    bytes.resize(bytes.size() / 2);
    qw::Archive shortIn(bytes);
    EXPECT_THROW(copy.Serialize(shortIn), qw::ArchiveError);
}

// --- Transmitter --------------------------------------------------------------

struct TxDesign : LinkDesign {
    TxDesign() {
        Bind(wiz);
        Bind(tx);
        context.spec.changeFlags = DesignSpecification::RecalcAll;
    }
    ELOWizData wiz{&doc.owner, context};
    ELOTransmitter tx{&doc.owner, context};
};

TEST(Transmitter, PaTablesFromTheChipData) {
    TxDesign d;
    d.tx.Recompute(d.Run(), 0);
    // ZR412: settings 0..63 from the pairs (0, -40), (1, -20), (8, -12) ...
    ASSERT_EQ(d.tx.paLevel.valueList.Size(), 64);
    EXPECT_EQ(d.tx.paLevel.valueList[0], -40.0);
    EXPECT_EQ(d.tx.paLevel.valueList[1], -20.0);
    EXPECT_NEAR(d.tx.paLevel.valueList[4], -20.0 + 3.0 * 8.0 / 7.0, 1e-12);
    EXPECT_EQ(d.tx.paLevel.valueList[63], 10.0);
    EXPECT_EQ(d.tx.ramp.amplitudes.Size(), 64);
    EXPECT_NEAR(d.tx.ramp.amplitudes[63], std::pow(10.0, 0.5), 1e-12);
    EXPECT_EQ(d.tx.ramp.pulling.Size(), 64);
    EXPECT_EQ(d.tx.ramp.tablePresent, 1);
    // Supply current at 0 dBm: 16 mA from the current table.
    d.tx.paLevel.SetValue(0.0, 0);
    EXPECT_NEAR(d.tx.GetSupplyCurrent(), 0.016, 1e-15);
    d.SetFlag(DesignSpecification::ExternalPa, true);
    d.tx.extPaCurrent.SetValue(0.05, 0);
    EXPECT_NEAR(d.tx.GetSupplyCurrent(), 0.066, 1e-15);
    // The pulling for the burst simulation in hertz at the channel frequency.
    const BurstRamp b = d.tx.GetBurstRamp();
    EXPECT_NEAR(b.pulling[0], -0.000265 * 433.92e6, 1e-6);

    // A chip with single-ended and differential tables offers the choice.
    d.SetChip("ZR421");
    d.tx.Recompute(d.Run(), 1);
    EXPECT_EQ(d.tx.outputVariants, 1);
    EXPECT_EQ(d.tx.paLevel.valueList[63], 11.0);
    d.tx.paOutput.SelectId(2);
    EXPECT_EQ(d.tx.UpdateFromView(ELOTransmitter::kPaOutput), 1);
    EXPECT_EQ(d.tx.paLevel.valueList[63], 14.0);
    // Without any chip data the levels are free values.
    d.context.auxData.reset();
    d.tx.Recompute(d.Run(), 1);
    EXPECT_EQ(d.tx.paLevel.GetDiscreteIndex(), -1);
    EXPECT_EQ(d.tx.ramp.tablePresent, 0);
}

TEST(Transmitter, AskLowLevelDepthAndWarning) {
    TxDesign d;
    RecordingLog log;
    d.doc.manager.logView = &log;
    d.context.spec.modulation = 0;
    d.wiz.desiredDepth.SetValue(50, 0);
    d.tx.Recompute(d.Run(), 0);
    EXPECT_EQ(d.tx.paMode, ELOTransmitter::kAskMode);
    d.tx.paLevel.SetValue(10.0, 0); // setting 63
    d.context.spec.changeFlags = 0;
    d.tx.Recompute(d.Run(), 0);
    // Target 10 + 20 log10(0.5) = 3.98 dBm; the nearest setting is 48 (6 dBm)
    // or 40 (3 dBm): 40 is 3.0 dBm, 0.98 away; 41 is 3.375 ... nearest wins.
    const double low = d.tx.paLevelLow.value;
    EXPECT_NEAR(low, d.tx.paLevelLow.NearestDiscreteValue(10.0 + 20.0 * std::log10(0.5)), 0.0);
    EXPECT_NEAR(d.tx.achievedDepth, (1.0 - std::pow(10.0, (low - 10.0) / 20.0)) * 100.0, 1e-12);
    EXPECT_EQ(d.wiz.actualDepth.value, d.tx.achievedDepth);
    EXPECT_EQ(d.tx.warnings, 0);
    // ASK power is the mean of the two levels' powers.
    EXPECT_NEAR(d.tx.GetOutputPower(),
                10.0 * std::log10((10.0 + std::pow(10.0, low / 10.0)) / 2.0) - d.tx.filterLoss.value, 1e-12);

    // At the lowest level there is nothing below: depth 0 and warning 206.
    d.tx.paLevel.SetValue(-40.0, 0);
    d.tx.Recompute(d.Run(), 0);
    EXPECT_EQ(d.tx.paLevelLow.value, -40.0);
    EXPECT_EQ(d.tx.achievedDepth, 0.0);
    EXPECT_TRUE(d.doc.manager.InWarningSet(&d.tx));
    EXPECT_EQ(d.tx.ReportStandingWarnings(), 1);
    EXPECT_EQ(log.lines, std::vector<std::string>{"227"});
    EXPECT_EQ(d.doc.manager.warningCount, 1);

    // The hand-off gives the low setting only for ASK.
    SimpleIniFile ini;
    d.tx.WriteProgrammingIni(ini);
    EXPECT_EQ(Render(ini), "\n[Tx]\nPALevel=0\nPALevelLow=0\n");
    d.context.spec.modulation = 3;
    d.context.spec.changeFlags = DesignSpecification::RecalcAll;
    d.tx.paLevel.SetValue(10.0, 0);
    d.tx.Recompute(d.Run(), 0);
    SimpleIniFile fsk;
    d.tx.WriteProgrammingIni(fsk);
    EXPECT_EQ(Render(fsk), "\n[Tx]\nPALevel=63\n");
}

TEST(Transmitter, OutputPowerPatternWarningAndRamp) {
    TxDesign d;
    d.tx.Recompute(d.Run(), 0);
    d.tx.paLevel.SetValue(10.0, 0);
    d.tx.filterLoss.SetValue(1.5, 0);
    d.tx.antennaGain.SetValue(2.0, 0);
    struct Case {
        int modulation;
        double power;
    };
    const Case cases[] = {{1, 10 - 3.01 - 1.5}, {2, 10 - 6.02 - 1.5}, {3, 8.5}, {10, 8.5}, {12, 8.5}};
    for (const Case& c : cases) {
        d.context.spec.modulation = c.modulation;
        EXPECT_NEAR(d.tx.GetOutputPower(), c.power, 1e-12) << c.modulation;
    }
    // An external PA adds its gain (from the design record).
    d.SetFlag(DesignSpecification::ExternalPa, true);
    d.context.spec.extPaGain = 17.0;
    d.tx.Recompute(d.Run(), 1);
    EXPECT_NEAR(d.tx.GetOutputPower(), 25.5, 1e-12);
    EXPECT_EQ(d.tx.GetParameterText(3), d.tx.extPaGain.text);
    // Radiated: 10 + 17 - 1.5 + 2 = 27.5 dBm = 0.5623 W.
    EXPECT_NEAR(d.tx.GetRadiatedPower(), std::pow(10.0, 2.75 - 3.0), 1e-12);
    d.SetFlag(DesignSpecification::ExternalPa, false);
    EXPECT_EQ(d.tx.GetParameterText(3), "N/A");

    // The alternating pattern cannot drive the four-level codes 9 and 11 or
    // DSSS1; 4GFSK (10) is not checked.
    d.tx.dataPattern.SelectId(ELOTransmitter::kAlternatingPattern);
    for (int code : {9, 10, 11, 12, 3}) {
        d.context.spec.modulation = code;
        d.tx.Recompute(d.Run(), 0);
        EXPECT_EQ((d.tx.warnings & ELOTransmitter::kPatternNotBinary) != 0,
                  code == 9 || code == 11 || code == 12)
            << code;
    }

    // Ramp: setting 3 on the ZR412 at 9600 bit/s, PA setting 63.
    d.tx.paRamp.SetValue(3, 0);
    d.tx.Recompute(d.Run(), 0);
    EXPECT_EQ(d.tx.ramp.active, 1);
    EXPECT_EQ(d.tx.ramp.stepsPerBit, 64);
    EXPECT_NEAR(d.tx.ramp.rampTime, 63.0 / (64.0 * 9600.0), 1e-15);
}

TEST(Transmitter, RecordsOfBothVersions) {
    TxDesign d;
    d.context.spec.modulation = 0;
    d.tx.Recompute(d.Run(), 0);
    d.tx.paLevel.SetValue(6.0, 0);
    d.tx.antennaGain.SetValue(-3.0, 0);
    d.tx.extPaCurrent.SetValue(0.123, 0);
    d.tx.achievedDepth = 42.5;
    const std::vector<std::uint8_t> bytes = qwtest::StoredBytes(d.tx);
    ELOTransmitter copy(&d.doc.owner, d.context);
    d.Bind(copy);
    qw::Archive in(bytes);
    copy.Serialize(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(copy.paMode, ELOTransmitter::kAskMode);
    EXPECT_EQ(copy.achievedDepth, 42.5);
    EXPECT_EQ(copy.paLevel.value, 6.0);
    EXPECT_EQ(copy.antennaGain.value, -3.0);
    EXPECT_EQ(copy.extPaCurrent.value, 0.123);

    // Version 1: no variant flag and none of the four later records.
    qw::Archive v1;
    v1.WriteUInt16(1);
    v1.WriteInt32(2);
    v1.WriteDouble(0.0);
    v1.WriteInt32(0);
    d.tx.paLevel.Serialize(v1);
    d.tx.paLevelLow.Serialize(v1);
    d.tx.antennaGain.Serialize(v1);
    d.tx.filterLoss.Serialize(v1);
    d.tx.dataPattern.Serialize(v1);
    ELOTransmitter old(&d.doc.owner, d.context);
    d.Bind(old);
    old.outputVariants = 1;
    const double defaultCurrent = old.extPaCurrent.value;
    qw::Archive oldIn(v1.TakeBytes());
    old.Serialize(oldIn);
    EXPECT_TRUE(oldIn.AtEnd());
    EXPECT_EQ(old.paMode, ELOTransmitter::kOokMode);
    EXPECT_EQ(old.outputVariants, 0);
    EXPECT_EQ(old.paLevel.value, 6.0);
    EXPECT_EQ(old.extPaCurrent.value, defaultCurrent);
}

// --- Receiver -----------------------------------------------------------------

struct RxDesign : LinkDesign {
    RxDesign() {
        Bind(wiz);
        Bind(rx);
        rx.UpdateParameterStates();
        context.rules.receiverBandwidth = 14000.0;
        wiz.modulationIndex.SetValue(0.7, 0);
        wiz.desiredDepth.SetValue(50, 0);
    }
    ELOWizData wiz{&doc.owner, context};
    ELOReceiver rx{&doc.owner, context};
};

TEST(Receiver, SensitivityModesAndDemodulators) {
    RxDesign d;
    d.SetChip("ZR411");
    d.rx.Recompute(d.Run(), 0);
    ASSERT_EQ(d.rx.modes.size(), 6u);
    EXPECT_EQ(d.rx.rxMode.text, "High Sens (def)");
    // FSK on the ZR411 at 9600 bit/s with the default correlator:
    // 10 log10(9600 + 1450) - 174 + 10.9 + 10 = -112.666 dBm, no index loss at h = 0.7.
    EXPECT_EQ(d.rx.demodulator.GetSelectedId(), 1);
    EXPECT_NEAR(d.rx.sensitivity.value, -112.6663772197887, 1e-9);
    EXPECT_EQ(d.rx.ifFrequency.value, 200000);
    // IF bandwidth: the next entry above the 14 kHz the signal needs.
    EXPECT_EQ(d.rx.ifBandwidth.value, 100000);

    // "Low Current" is 19.5 dB less sensitive; the user's pick applies at once.
    d.rx.rxMode.SelectText("Low Current", 0);
    EXPECT_EQ(d.rx.UpdateFromView(ELOReceiver::kRxMode), 1);
    d.context.spec.changeFlags = 0;
    d.rx.Recompute(d.Run(), 0);
    EXPECT_NEAR(d.rx.sensitivity.value, -112.6663772197887 + 19.5, 1e-9);
    EXPECT_EQ(d.rx.rxCurrent.value, 0.019);

    // The linear demodulator chosen by the user costs 3 dB.
    d.rx.demodulator.SelectId(0);
    d.rx.demodulator.flags |= ELModel::UserChoice;
    d.rx.Recompute(d.Run(), 0);
    EXPECT_NEAR(d.rx.sensitivity.value, -112.6663772197887 + 19.5 + 3.0, 1e-9);

    // GOOK is 3 dB above OOK; ASK at 50 % depth is 6.02 dB less sensitive than OOK.
    d.rx.rxMode.SelectIndex(0, 0);
    auto calc = [&d](int code) {
        d.context.spec.modulation = code;
        d.rx.ApplyRxMode(true);
        return d.rx.calculatedSensitivity;
    };
    const double ook = calc(1);
    EXPECT_NEAR(ook, -109.3772876696043, 1e-9);
    EXPECT_NEAR(calc(2) - ook, 3.0, 1e-12);
    EXPECT_NEAR(calc(0) - ook, 20.0 * std::log10(2.0), 1e-12);
}

TEST(Receiver, RecalcAllKeepsTheUsersChoices) {
    RxDesign d;
    d.SetChip("ZR412");
    d.rx.Recompute(d.Run(), 0);
    // The user picks a mode, the linear demodulator and types a sensitivity.
    d.rx.rxMode.SelectText("Med Gain", 0);
    d.rx.UpdateFromView(ELOReceiver::kRxMode);
    d.rx.demodulator.SelectId(0);
    d.rx.demodulator.flags |= ELModel::UserChoice;
    d.rx.sensitivity.SetUserValue(-101.0);
    // Recalc All (after opening the design, or after a depth edit) reloads
    // the chip's tables but switches none of these.
    d.context.spec.changeFlags = DesignSpecification::RecalcAll;
    d.rx.Recompute(d.Run(), 0);
    EXPECT_EQ(d.rx.rxMode.text, "Med Gain");
    EXPECT_EQ(d.rx.lnaGain.selectedIndex, 2);
    EXPECT_EQ(d.rx.demodulator.GetSelectedId(), 0);
    EXPECT_TRUE(d.rx.demodulator.Has(ELModel::UserChoice));
    EXPECT_EQ(d.rx.sensitivity.value, -101.0);
    EXPECT_TRUE(d.rx.sensitivity.Has(ELDouble::UserValue));

    // Without a user choice the program's default comes back, with no penalty.
    d.rx.demodulator.flags &= ~ELModel::UserChoice;
    d.rx.sensitivity.RevertToLinked(0);
    d.rx.Recompute(d.Run(), 0);
    EXPECT_EQ(d.rx.demodulator.GetSelectedId(), 1);
    EXPECT_NEAR(d.rx.sensitivity.value, d.rx.calculatedSensitivity, 1e-12);

    // A pair the chip does not list (ZR413 with RCFSK) offers nothing and
    // leaves no default from before: no penalty.
    d.SetChip("ZR413");
    d.context.spec.modulation = 5;
    d.rx.Recompute(d.Run(), 0);
    EXPECT_EQ(d.rx.demodulator.CountEntries(), 0);
    EXPECT_EQ(d.rx.defaultDemodulator, -1);
    EXPECT_NEAR(d.rx.sensitivity.value, d.rx.calculatedSensitivity, 1e-12);
}

TEST(Receiver, WarningsAndTransmitterOnlyDesigns) {
    RxDesign d;
    RecordingLog log;
    d.doc.manager.logView = &log;
    d.SetChip("ZR411");
    d.rx.ifBandwidth.flags |= ELDouble::Linkable;
    d.rx.Recompute(d.Run(), 0);
    // A user IF bandwidth narrower than the signal needs: warning 208.
    d.context.rules.receiverBandwidth = 160000.0;
    d.rx.ifBandwidth.SetUserValue(150000);
    d.context.spec.changeFlags = 0;
    d.rx.Recompute(d.Run(), 0);
    EXPECT_EQ(d.rx.warnings, ELOReceiver::kIfBandwidthTooNarrow);
    // Without it the bandwidth takes the largest entry when none lies above.
    d.rx.ifBandwidth.RevertToLinked(0);
    d.context.rules.receiverBandwidth = 500000.0;
    d.rx.Recompute(d.Run(), 0);
    EXPECT_EQ(d.rx.ifBandwidth.value, 200000);
    EXPECT_EQ(d.rx.warnings, 0);
    // An index below 0.3 counts as 0.3 (5.83 dB) and raises warning 207.
    d.wiz.modulationIndex.SetValue(0.1, 0);
    d.context.spec.changeFlags = DesignSpecification::RecalcAll;
    d.rx.Recompute(d.Run(), 0);
    EXPECT_EQ(d.rx.warnings, ELOReceiver::kIndexTooLow);
    EXPECT_NEAR(d.rx.calculatedSensitivity, -112.6663772197887 + 5.828455416187943, 1e-9);
    EXPECT_EQ(d.rx.ReportStandingWarnings(), 1);
    EXPECT_EQ(log.lines, std::vector<std::string>{"229"});

    // A transmitter-only design: disabled, nothing computed.
    d.SetFlag(DesignSpecification::TransmitterOnly, true);
    d.rx.sensitivity.SetValue(1.0, 0);
    d.rx.Recompute(d.Run(), 0);
    EXPECT_TRUE(d.rx.IsDisabled());
    EXPECT_EQ(d.rx.sensitivity.value, 1.0);
    d.context.spec.changeFlags = 0;
    d.rx.Recompute(d.Run(), 1);
    EXPECT_TRUE(d.rx.IsDisabled());
    // Back to a transceiver: enabled again at the next full recalculation.
    d.SetFlag(DesignSpecification::TransmitterOnly, false);
    d.context.spec.changeFlags = DesignSpecification::RecalcAll;
    d.rx.Recompute(d.Run(), 0);
    EXPECT_FALSE(d.rx.IsDisabled());
    EXPECT_NE(d.rx.sensitivity.value, 1.0);
}

TEST(Receiver, ChipTablesExternalLnaHandOffAndRecords) {
    RxDesign d;
    d.SetChip("ZR411");
    d.rx.Recompute(d.Run(), 0);
    // To the ZR414: one mode and four IF bandwidths; its constants come from
    // its rate tables at 9600 bit/s (9.5 dB at 1200, 10.0 at 38400 bit/s).
    d.SetChip("ZR414");
    d.rx.Recompute(d.Run(), 0);
    ASSERT_EQ(d.rx.modes.size(), 1u);
    EXPECT_EQ(d.rx.rxMode.text, "Default");
    EXPECT_EQ(d.rx.ifBandwidth.valueList.Size(), 4);
    EXPECT_NEAR(d.rx.chipData.kFsk, 9.5 + 0.5 * (9600.0 - 1200.0) / (38400.0 - 1200.0), 1e-12);

    // An external LNA: Friis gain with NF 2 dB, 20 dB gain before the 5 dB receiver.
    d.SetFlag(DesignSpecification::ExternalLna, true);
    d.context.spec.extLnaGain = 20.0;
    d.context.spec.extLnaNoiseFigure = 2.0;
    d.rx.Recompute(d.Run(), 0);
    EXPECT_NEAR(d.rx.sensBenefit.value, 2.9411495312436173, 1e-9);
    EXPECT_EQ(d.rx.GetParameterText(7), d.rx.sensBenefit.text);
    d.SetFlag(DesignSpecification::ExternalLna, false);
    EXPECT_EQ(d.rx.GetParameterText(5), "N/A");

    SimpleIniFile ini;
    d.rx.WriteProgrammingIni(ini);
    EXPECT_EQ(Render(ini), "\n[Rx]\nLNA_MODE=0\nLNA_GAIN=0\nMIXER_LINEARITY=0\nIF_BW=0\nDEMOD=0\n");

    d.rx.antennaGain.SetValue(4.0, 0);
    const std::vector<std::uint8_t> bytes = qwtest::StoredBytes(d.rx);
    ELOReceiver copy(&d.doc.owner, d.context);
    d.Bind(copy);
    qw::Archive in(bytes);
    copy.Serialize(in);
    EXPECT_TRUE(in.AtEnd());
    ASSERT_EQ(copy.modes.size(), 1u);
    EXPECT_EQ(copy.modes[0].current, 0.0128);
    EXPECT_EQ(copy.antennaGain.value, 4.0);
    EXPECT_EQ(copy.calculatedSensitivity, d.rx.calculatedSensitivity);
    EXPECT_EQ(copy.extLnaNf.value, 2.0);

    // Version 1 lacks the external-LNA records; a damaged mode count throws.
    std::vector<std::uint8_t> v1 = bytes;
    v1[0] = 1;
    qw::Archive oldIn(v1);
    ELOReceiver old(&d.doc.owner, d.context);
    d.Bind(old);
    old.Serialize(oldIn);
    EXPECT_FALSE(oldIn.AtEnd()); // the four later records are simply not read
    std::vector<std::uint8_t> bad = bytes;
    bad[2 + 4 + 4 + 8 + 8] = 0xFF;
    bad[2 + 4 + 4 + 8 + 8 + 3] = 0x7F;
    qw::Archive badIn(bad);
    ELOReceiver damaged(&d.doc.owner, d.context);
    d.Bind(damaged);
    EXPECT_THROW(damaged.Serialize(badIn), qw::ArchiveError);
    EXPECT_TRUE(damaged.modes.empty());
}

} // namespace
