// The link-budget, packet-format, sync-word and power-consumption model
// objects on a fake design.

#include "link/packet_format.h"
#include "link/power_consumption.h"
#include "link/radio_link.h"
#include "link/receiver.h"
#include "link/sync_word.h"
#include "link/transmitter.h"
#include "link/wizard_data.h"
#include "link_model_fixture.h"

#include "framework/eng_numbers.h"
#include "framework/ini_text.h"
#include "framework/recalc_services.h"
#include "platform/archive.h"
#include "support/stored_bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// A log sink that keeps every line in memory so a test can count and compare messages; LogMessage
// joins the numeric id and the detail with no separator, and ShowLog does nothing.
struct RecordingLog : qw::LogSink {
    void ClearLog() override { lines.clear(); }
    void LogMessage(int id, const std::string& detail) override {
        lines.push_back(std::to_string(id) + detail);
    }
    void WriteLine(const std::string& line) override { lines.push_back(line); }
    void ShowLog() override {}
    std::vector<std::string> lines;
};

// Flattens a formatted text result to the plain text of each line, dropping whatever else a line
// carries, so the tests can compare whole lines as strings.
std::vector<std::string> Lines(const YAFormattedTextResult& r) {
    std::vector<std::string> out;
    for (const YATextLine& l : r.lines) out.push_back(l.text);
    return out;
}

// A whole transceiver: the link objects that the budget, packet and power
// objects read.
struct FullDesign : linktest::LinkDesign {
    // Each object is bound to the link templates before any of them updates its parameter states.
    // The receiver bandwidth rule goes into the shared context before the first recompute.
    FullDesign() {
        for (ELObject* o : std::initializer_list<ELObject*>{&wiz, &tx, &rx, &link, &sync, &packet, &power})
            Bind(*o);
        rx.UpdateParameterStates();
        packet.UpdateParameterStates();
        power.UpdateParameterStates();
        sync.UpdateParameterStates();
        context.rules.receiverBandwidth = 14000.0;
    }
    // Raises the RecalcAll change flag for a single pass so every object recomputes as after a
    // full design change. It then sets all change flags to 0, so later calls to Recompute run as
    // ordinary passes.
    void RecalcAll() {
        context.spec.changeFlags = DesignSpecification::RecalcAll;
        Recompute();
        context.spec.changeFlags = 0;
    }
    // The recompute order is fixed: wizard, link, transmitter, receiver, packet, sync, power. This
    // differs from the binding order. Each object gets the document's recalc manager and 0.
    void Recompute() {
        for (ELObject* o : std::initializer_list<ELObject*>{&wiz, &link, &tx, &rx, &packet, &sync, &power})
            o->Recompute(Run(), 0);
    }
    // All seven objects share the document owner and the context. They are members of the derived
    // struct, so the base's templates, document and context are built before them.
    ELOWizData wiz{&doc.owner, context};
    ELORadioLink link{&doc.owner, context};
    ELOTransmitter tx{&doc.owner, context};
    ELOReceiver rx{&doc.owner, context};
    ELOPacketFormat packet{&doc.owner, context};
    ELOSync sync{&doc.owner, context};
    ELOPowerCons power{&doc.owner, context};
};

// --- Link budget --------------------------------------------------------------

TEST(RadioLinkObject, FreeSpaceRangeAndRoundTrip) {
    FullDesign d;
    // A full pass first gives every parameter its calculated value; the lines after it override
    // only what the budget needs.
    d.RecalcAll();
    // P + Gt + Gr - S - FM - LM = 10 + 0 + 0 + 100 - 10 - 20 = 80 dB: FSK
    // at 10 dBm, no filter losses, a sensitivity the user typed.
    d.tx.paLevel.SetValue(10.0, 0);
    d.tx.filterLoss.SetValue(0.0, 0);
    d.rx.filterLoss.SetValue(0.0, 0);
    // SetUserValue marks the sensitivity as typed, unlike the SetValue calls around it.
    d.rx.sensitivity.SetUserValue(-100.0);
    d.link.fadeMargin.SetValue(10.0, 0);
    d.link.linkMargin.SetValue(20.0, 0);
    d.link.calcMode.SelectId(ELORadioLink::kRangeForMargin);
    d.link.propModel.SelectId(kFreeSpace);
    // Only the link object is recomputed, so the values just set on the transmitter and receiver
    // are read as they stand.
    d.link.Recompute(d.Run(), 0);
    // lambda / (4 pi) x 10^4 at 433.92 MHz with c = 3e8 m/s: 550.176 m.
    EXPECT_NEAR(d.link.range.value, 3e8 / 433.92e6 / (4.0 * std::numbers::pi) * 1e4, 1e-9);
    // pathGain holds the allowable loss as a negative gain, so 80 dB of loss reads as -80.
    EXPECT_DOUBLE_EQ(d.link.pathGain, -80.0);
    // In range-for-margin mode the range is a result, so it is not editable.
    EXPECT_FALSE(d.link.range.Has(ELDouble::Editable));

    // For each model, the range is solved for a 12.5 dB margin. Then the mode is flipped and the
    // margin solved back from that range. Setting the margin to 0 first means 12.5 can only come
    // from the recompute.
    for (int model : {kFreeSpace, kPlaneEarth, kPathLossExponent}) {
        SCOPED_TRACE(model);
        d.link.propModel.SelectId(model);
        d.link.calcMode.SelectId(ELORadioLink::kRangeForMargin);
        d.link.linkMargin.SetValue(12.5, 0);
        d.link.Recompute(d.Run(), 0);
        d.link.calcMode.SelectId(ELORadioLink::kMarginForRange);
        d.link.linkMargin.SetValue(0.0, 0);
        d.link.Recompute(d.Run(), 0);
        EXPECT_NEAR(d.link.linkMargin.value, 12.5, 1e-9);
    }

    // A range of 0 is refused by the template and guarded here: the margin
    // keeps its value and the log says why; nothing becomes infinite.
    RecordingLog log;
    // Routes the manager's log into the recording sink, so each guarded failure adds exactly one
    // line that can be counted.
    d.doc.manager.logView = &log;
    // The mode is still margin-for-range here, so a zero range reaches the margin calculation.
    d.link.range.SetValue(0.0, 0);
    d.link.Recompute(d.Run(), 0);
    EXPECT_TRUE(std::isfinite(d.link.linkMargin.value));
    EXPECT_EQ(log.lines.size(), 1u);
    d.link.calcMode.SelectId(ELORadioLink::kRangeForMargin);
    // The loop left the path-loss-exponent model selected, so a zero exponent reaches that model's
    // range calculation.
    d.link.exponent.SetValue(0.0, 0);
    d.link.Recompute(d.Run(), 0);
    EXPECT_TRUE(std::isfinite(d.link.range.value));
    EXPECT_EQ(log.lines.size(), 2u);
    // The templates mark both range and exponent as exclusive at their minimum, which refuses 0 on
    // entry. The guards above cover values set directly, as this test does.
    EXPECT_TRUE(d.link.range.templateEntry &&
                (d.link.range.templateEntry->flags & ELTemplate::kMinExclusive));
    EXPECT_TRUE(d.link.exponent.templateEntry &&
                (d.link.exponent.templateEntry->flags & ELTemplate::kMinExclusive));
}

TEST(RadioLinkObject, TextsLabelsAndTransmitterOnly) {
    FullDesign d;
    d.RecalcAll();
    d.link.calcMode.SelectId(ELORadioLink::kRangeForMargin);
    d.link.Recompute(d.Run(), 0);
    // With no external PA or LNA, the PA label reads "unused" and the gain and noise-figure labels
    // show a dash.
    EXPECT_EQ(d.link.labels[ELORadioLink::kExtPaLabel].text, "unused");
    EXPECT_EQ(d.link.labels[ELORadioLink::kExtPaGainLabel].text, "-");
    EXPECT_EQ(d.link.labels[ELORadioLink::kExtLnaNfLabel].text, "-");
    EXPECT_EQ(d.link.labels[ELORadioLink::kDataRateLabel].text, d.wiz.dataRate.text);
    EXPECT_EQ(d.link.labels[ELORadioLink::kRxModeLabel].text, "High Sens (def)");

    YAFormattedTextResult& calc = d.link.linkCalc;
    // FillResult returns 1 when it put text into the result.
    ASSERT_EQ(d.link.FillResult(&calc, 1), 1);
    std::vector<std::string> lines = Lines(calc);
    // Range mode gives twelve lines: heading, model, "Link Budget", the budget rows, allowable
    // path loss, range and a closing blank line.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "Calculate Range for " + d.link.linkMargin.text + " Link Margin");
    EXPECT_EQ(lines[1], "Propagation Model\t" + d.link.propModel.text);
    EXPECT_EQ(lines[2], "Link Budget");
    EXPECT_EQ(
        lines[9], "Allowable Path Loss\t" + [&] {
            std::string s;
            FormatEngineering(s, "dB", EngDecimals, d.link.pathGain, 1);
            return s;
        }());
    EXPECT_EQ(lines[10], "Range\t" + d.link.range.text);
    EXPECT_EQ(lines[11], "");
    // In margin mode the rows change: a "Path Loss" row appears, the margin becomes the result,
    // and the blank line moves up to index 10.
    d.link.calcMode.SelectId(ELORadioLink::kMarginForRange);
    d.link.FillResult(&calc, 1);
    lines = Lines(calc);
    EXPECT_EQ(lines[4], "Tx Antenna Gain\t" + d.tx.GetParameterText(1));
    EXPECT_EQ(lines[5].rfind("Path Loss\t", 0), 0u);
    EXPECT_EQ(lines[9], "Link margin\t" + d.link.linkMargin.text);
    EXPECT_EQ(lines[10], "");
    // The diagram is named once the budget is filled.
    EXPECT_EQ(d.link.schematicName.text, "Link02");
    d.link.FillResult(&d.link.schematicName, 1);
    EXPECT_EQ(d.link.schematicName.text, "Link01");

    // Both external-amplifier flags take effect only after the full recalc below. The PA label
    // then empties and the gain label follows the transmitter's extPaGain.
    d.SetFlag(DesignSpecification::ExternalPa, true);
    d.SetFlag(DesignSpecification::ExternalLna, true);
    d.RecalcAll();
    EXPECT_EQ(d.link.labels[ELORadioLink::kExtPaLabel].text, "");
    EXPECT_EQ(d.link.labels[ELORadioLink::kExtPaGainLabel].text, d.tx.extPaGain.text);
    // The notes name the PA boost first and the LNA benefit second.
    d.link.FillResult(&d.link.linkComments, 1);
    lines = Lines(d.link.linkComments);
    EXPECT_EQ(lines[0], "Notes");
    EXPECT_EQ(lines[1], "Tx power includes " + d.tx.extPaGain.text + " boost from external PA");
    EXPECT_EQ(lines[2], "Sensitivity improved " + d.rx.sensBenefit.text + " from external LNA");

    d.SetFlag(DesignSpecification::TransmitterOnly, true);
    // The range is set before the recalc so the check can show that a disabled object leaves 77 in
    // place.
    d.link.range.SetValue(77.0, 0);
    d.RecalcAll();
    EXPECT_TRUE(d.link.IsDisabled());
    EXPECT_EQ(d.link.range.value, 77.0);
    // Disabled, the object fills no budget text and refuses the heading update, while a range
    // update still returns 1.
    EXPECT_EQ(d.link.FillResult(&d.link.linkCalc, 1), 0);
    EXPECT_EQ(d.link.UpdateFromView(ELORadioLink::kHeading), 0);
    EXPECT_EQ(d.link.UpdateFromView(ELORadioLink::kRange), 1);
}

TEST(RadioLinkObject, RecordsOfBothVersions) {
    FullDesign d;
    d.link.calcMode.SelectId(ELORadioLink::kRangeForMargin);
    d.link.propModel.SelectId(kPathLossExponent);
    d.link.exponent.SetValue(3.3, 0);
    d.link.txHeight.SetValue(12.0, 0);
    // StoredBytes holds the object's current record. The copy is bound to the same templates
    // before reading, and AtEnd checks that reading used every byte.
    std::vector<std::uint8_t> bytes = qwtest::StoredBytes(d.link);
    ELORadioLink copy(&d.doc.owner, d.context);
    d.Bind(copy);
    qw::Archive in(bytes);
    copy.Serialize(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(copy.calcMode.GetSelectedId(), ELORadioLink::kRangeForMargin);
    EXPECT_EQ(copy.propModel.GetSelectedId(), kPathLossExponent);
    EXPECT_EQ(copy.exponent.value, 3.3);
    EXPECT_EQ(copy.txHeight.value, 12.0);
    // Version 1 had no calculation mode: it opens calculating the margin.
    qw::Archive v1;
    // Builds a version 1 record by hand: version, an int32 of 0, the propagation model, then six
    // doubles in this order. A record that disagrees with what Serialize reads for version 1 would
    // leave bytes over and fail AtEnd.
    v1.WriteUInt16(1);
    v1.WriteInt32(0);
    d.link.propModel.Serialize(v1);
    for (ELDouble* p : {&d.link.txHeight, &d.link.rxHeight, &d.link.exponent, &d.link.range,
                        &d.link.fadeMargin, &d.link.linkMargin})
        p->Serialize(v1);
    ELORadioLink old(&d.doc.owner, d.context);
    d.Bind(old);
    // Range mode is chosen before reading, so the check shows that reading version 1 sets margin
    // mode rather than leaving the mode untouched.
    old.calcMode.SelectId(ELORadioLink::kRangeForMargin);
    qw::Archive oldIn(v1.TakeBytes());
    old.Serialize(oldIn);
    EXPECT_TRUE(oldIn.AtEnd());
    EXPECT_EQ(old.calcMode.GetSelectedId(), ELORadioLink::kMarginForRange);
}

// --- Packet format ------------------------------------------------------------

TEST(PacketFormatObject, ErrorAnalysisAndOffset) {
    FullDesign d;
    // The frequency holder is set directly. The crystal holder keeps its stability of 20, the
    // per-crystal figure behind the offset below.
    d.frequency.number.value = 868e6;
    d.context.spec.dataRate = 9600;
    d.packet.preamble.SetValue(32, 0);
    d.packet.payload.SetValue(64, 0);
    d.packet.checksum.SetValue(16, 0);
    d.packet.analysisBer.SetValue(0.001, 0);
    // Id 1 turns sync detection on, so syncBits takes the word length. The packet totals 32 + 16 +
    // 64 + 16 = 128 bits.
    d.sync.syncDetection.SelectId(1);
    d.sync.wordLength.SetValue(16, 0);
    d.RecalcAll();
    EXPECT_EQ(d.packet.syncBits, 16);
    EXPECT_EQ(d.packet.labels[ELOPacketFormat::kSyncLabel].text, "16 bits");
    EXPECT_EQ(d.packet.labels[ELOPacketFormat::kPayloadLabel].text, "64 bits");
    // Two 20 ppm crystals at 868 MHz: 34720 Hz.
    EXPECT_NEAR(d.packet.freqOffset.value, 34720.0, 1e-6);

    // Both texts report that they hold data.
    ASSERT_EQ(d.packet.FillResult(&d.packet.errorAnalysis, 1), 1);
    // The AFC text is filled here once and read again only near the end, after other changes.
    ASSERT_EQ(d.packet.FillResult(&d.packet.afcResults, 1), 1);
    std::vector<std::string> lines = Lines(d.packet.errorAnalysis);
    ASSERT_EQ(lines.size(), 12u);
    // 128 bits at 9600 bit/s = 13.3 ms.
    EXPECT_EQ(lines[0], "Total Packet Duration = 13.3ms");
    EXPECT_EQ(lines[1], "Error Analysis at BER = " + d.packet.analysisBer.text);
    // Detect within 0 errors: 0.999^16 = 0.98411; error-free 0.999^80 = 0.92308.
    EXPECT_EQ(lines[2], "  Probability of Sync Detection      0.9841");
    // The error-free figure covers payload and checksum: 64 + 16 = 80 bits.
    EXPECT_EQ(lines[3], "  Probability of Error Free payload and CRC      0.9231");
    EXPECT_EQ(lines[4], "  Probability of Sync Detection,");
    EXPECT_EQ(lines[5], "    Error Free Payload and CRC      0.9084"); // 0.999^96
    // One error allowed: 0.999^16 + 16 x 0.001 x 0.999^15 = 0.99988, five decimals.
    d.sync.errorsAllowed.SetValue(1, 0);
    // Only the text is refilled, with no recompute, so the analysis reads errorsAllowed from the
    // sync object when it fills. With one error allowed the figure prints with five decimals.
    d.packet.FillResult(&d.packet.errorAnalysis, 1);
    EXPECT_EQ(Lines(d.packet.errorAnalysis)[2], "  Probability of Sync Detection      0.99988");

    // Sync detection off: no sync lines, no sync bits in the duration.
    d.sync.syncDetection.SelectId(0);
    // A recompute is needed for syncBits to drop to 0. The duration then counts 32 + 64 + 16 = 112
    // bits, and the error-free line moves up to index 2.
    d.Recompute();
    d.packet.FillResult(&d.packet.errorAnalysis, 1);
    lines = Lines(d.packet.errorAnalysis);
    EXPECT_EQ(lines[0], "Total Packet Duration = 11.7ms"); // 112 / 9600
    EXPECT_EQ(lines[2], "  Probability of Error Free payload and CRC      0.9231");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(d.packet.labels[ELOPacketFormat::kSyncLabel].text, "0 bits");

    // A frequency offset the user typed stays.
    d.packet.freqOffset.SetUserValue(5000.0);
    d.Recompute();
    EXPECT_EQ(d.packet.freqOffset.value, 5000.0);

    lines = Lines(d.packet.afcResults);
    EXPECT_EQ(lines[0], "AFC Analysis");
    EXPECT_EQ(lines[5], "Clock recovery Synchronisation");

    // The stored record is read back into a fresh bound copy, which keeps the typed offset and the
    // payload length.
    const std::vector<std::uint8_t> bytes = qwtest::StoredBytes(d.packet);
    ELOPacketFormat copy(&d.doc.owner, d.context);
    d.Bind(copy);
    qw::Archive in(bytes);
    copy.Serialize(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(copy.freqOffset.value, 5000.0);
    EXPECT_EQ(copy.payload.value, 64);

    d.SetFlag(DesignSpecification::TransmitterOnly, true);
    d.RecalcAll();
    EXPECT_TRUE(d.packet.IsDisabled());
    EXPECT_EQ(d.packet.UpdateFromView(ELOPacketFormat::kHeading), 0);
    // A disabled object shows no stale analysis.
    EXPECT_EQ(d.packet.FillResult(&d.packet.errorAnalysis, 1), 0);
}

// --- Sync word ----------------------------------------------------------------

struct RecordingUi : qw::RecalcUi {
    // A recalc UI that keeps every message-box text, with or without a help id. The wait cursor
    // calls do nothing.
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void ShowMessageWithHelp(const std::string& text, int) override { boxes.push_back(text); }
    void ShowMessage(const std::string& text) override { boxes.push_back(text); }
    std::vector<std::string> boxes;
};

struct UiDocument : qwtest::FakeDesignDocument {
    // Hands out the recording UI, so message boxes raised during a sync update land in ui.boxes.
    qw::RecalcUi* GetRecalcUi() override { return &ui; }
    RecordingUi ui;
};

TEST(SyncObject, ResultsOfASixteenBitWord) {
    FullDesign d;
    d.sync.wordLength.SetValue(16, 0);
    d.sync.errorsAllowed.SetValue(0, 0);
    d.sync.syncWord.SelectText("0x1234", 0);
    d.RecalcAll();
    EXPECT_EQ(d.sync.wordValue, 0x1234);
    // The correlation has one entry per shift from -16 to +16, which makes 2 x 16 + 1 = 33. Index
    // 16 is zero shift, where all 16 bits match.
    ASSERT_EQ(d.sync.correlation.Size(), 33);
    EXPECT_EQ(d.sync.correlation[16], 16);

    ASSERT_EQ(d.sync.FillResult(&d.sync.falsePositive, 1), 1);
    const std::vector<std::string> lines = Lines(d.sync.falsePositive);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Probabiliity of False Positive (Random data)");
    // Random data matches within k errors in C(16,0) + ... + C(16,k) of the 65536 patterns. With 0
    // errors that is 1/65536 = 1.53e-05; with 1 error it is (1 + 16)/65536 = 2.59e-04.
    EXPECT_EQ(lines[1], "  P(false) no errors allowed = 1.53e-05");
    EXPECT_EQ(lines[2], "  P(false)  1 error allowed =  2.59e-04");
    EXPECT_EQ(lines[3], "  P(false)  2 errors allowed = 2.09e-03"); // 137 / 65536
    EXPECT_EQ(lines[4], "  P(false)  3 errors allowed = 1.06e-02"); // 697 / 65536

    ASSERT_EQ(d.sync.FillResult(&d.sync.missProbability, 1), 1);
    const YARealResult& miss = d.sync.missProbability;
    // From 1e-5 to 0.1 is four decades; at 10 points per decade that gives 40 steps, or 41 points.
    ASSERT_EQ(miss.range->GetCount(), 41);
    // BER 0.01 is point 30 of 1e-5 .. 0.1 at 10 points per decade.
    EXPECT_NEAR(miss.range->PointValue(30), 0.01, 1e-12);
    // With no errors allowed, the word is missed unless all 16 bits arrive right: 1 - 0.99^16.
    EXPECT_NEAR(miss.samples[30], 1.0 - std::pow(0.99, 16), 1e-12);
    // The curves for more errors allowed hang off nextCompanion in order: 1 Error, 2 Errors, 3
    // Errors.
    const auto* one = static_cast<const YARealResult*>(miss.nextCompanion);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->name, "1 Error");
    EXPECT_TRUE(one->HasData());
    EXPECT_NEAR(one->samples[30], 1.0 - std::pow(0.99, 16) - 16 * 0.01 * std::pow(0.99, 15), 1e-12);
    // Every added error allowed lowers the miss probability.
    const auto* three = static_cast<const YARealResult*>(one->nextCompanion->nextCompanion);
    EXPECT_EQ(three->name, "3 Errors");
    EXPECT_LT(three->samples[30], one->samples[30]);

    ASSERT_EQ(d.sync.FillResult(&d.sync.autocorrelation, 1), 1);
    EXPECT_EQ(d.sync.autocorrelation.samples.Size(), 33);
    // The plotted autocorrelation has the same 33 points, with the zero-shift peak of 16 at index
    // 16.
    EXPECT_EQ(d.sync.autocorrelation.samples[16], 16.0);
    EXPECT_EQ(d.sync.autocorrelation.samples[1], 1.0);

    SimpleIniFile ini;
    // Detection is switched on before writing, so the [Sync] section carries the word, the length
    // index and the error count.
    d.sync.syncDetection.SelectId(1);
    d.sync.WriteProgrammingIni(ini);
    std::string text;
    ini.Render(text);
    // The word length goes as its list index: 16 bits is entry 1.
    EXPECT_EQ(text, "\n[Sync]\nSyncDetect=1\nSyncWord=0x1234\nWordlength=1\nNumErrors=" +
                        d.sync.errorsAllowed.text + "\n");

    d.SetFlag(DesignSpecification::TransmitterOnly, true);
    d.RecalcAll();
    EXPECT_EQ(d.sync.FillResult(&d.sync.falsePositive, 1), 0);
}

TEST(SyncObject, AWordTooLongIsLoggedOnceAndNeverHandedOn) {
    // Here the sync object stands alone: the base design gives only templates, and UiDocument
    // records message boxes.
    linktest::LinkDesign base;
    UiDocument doc;
    qwtest::FakeDesignContext context(&doc.owner);
    // The context keeps the RecalcAll flag raised for every recompute in this test.
    context.spec.changeFlags = DesignSpecification::RecalcAll;
    ELOSync sync(&doc.owner, context);
    sync.BindTemplate(&base.templates);
    sync.UpdateParameterStates();
    RecordingLog log;
    doc.manager.logView = &log;
    sync.syncDetection.SelectId(1);
    sync.wordLength.SetValue(24, 0);
    sync.syncWord.SelectText("0xABCDEF", 0);
    // UpdateFromView returns 1 when the typed word is accepted and stored.
    EXPECT_EQ(sync.UpdateFromView(ELOSync::kSyncWord), 1);
    sync.Recompute(&doc.manager, 0);
    EXPECT_EQ(sync.wordValue, 0xABCDEF);
    // The word length drops to 12 bits: the stored word no longer fits.
    sync.wordLength.SetValue(12, 0);
    // Three passes give one log line: the too-long word is reported once, not once per pass, and
    // only to the log, with no message box.
    for (int run = 0; run < 3; ++run) sync.Recompute(&doc.manager, 0);
    EXPECT_TRUE(doc.ui.boxes.empty());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "\tSync word: Sync Word has more than 12 bits\nExtra bits ignored");
    // The receiver is handed the stored word within 12 bits.
    SimpleIniFile ini;
    sync.WriteProgrammingIni(ini);
    std::string text;
    ini.Render(text);
    // The stored word 0xABCDEF is written masked to 12 bits as 0xDEF, while wordValue keeps all 24
    // bits. Length 12 is list entry 0.
    EXPECT_NE(text.find("SyncWord=0xDEF\n"), std::string::npos);
    EXPECT_NE(text.find("Wordlength=0\n"), std::string::npos);
    // Typed by the user, a bad word is refused with a message at once.
    sync.syncWord.SelectText("12G4", 0);
    // A typed word with a non-hex character returns 0 and raises a message box at once, and the
    // stored word stays as it was.
    EXPECT_EQ(sync.UpdateFromView(ELOSync::kSyncWord), 0);
    ASSERT_EQ(doc.ui.boxes.size(), 1u);
    EXPECT_EQ(doc.ui.boxes[0].rfind("Unexpected character \"G\" in Sync Word", 0), 0u);
    EXPECT_EQ(sync.wordValue, 0xABCDEF);
    // Detection off: only the switch.
    sync.syncDetection.SelectId(0);
    SimpleIniFile off;
    sync.WriteProgrammingIni(off);
    text.clear();
    off.Render(text);
    EXPECT_EQ(text, "\n[Sync]\nSyncDetect=0\n");

    // The round trip keeps the whole 24-bit word, the correlation size and the 12-bit length.
    const std::vector<std::uint8_t> bytes = qwtest::StoredBytes(sync);
    ELOSync copy(&doc.owner, context);
    copy.BindTemplate(&base.templates);
    qw::Archive in(bytes);
    copy.Serialize(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(copy.wordValue, 0xABCDEF);
    EXPECT_EQ(copy.correlation.Size(), sync.correlation.Size());
    EXPECT_EQ(copy.wordLength.value, 12);
}

// --- Power consumption --------------------------------------------------------

TEST(PowerObject, DutyCycleResults) {
    FullDesign d;
    d.RecalcAll();
    // After a full recalc the default transceiver model draws PC_TxRx.
    EXPECT_EQ(d.power.schematicName.text, "PC_TxRx");
    // Sleep 10 s at 0.1 uA, receive 0.1 s at 20 mA, transmit 10 ms at 30 mA.
    d.power.sleepTime.SetValue(10.0, 0);
    d.power.sleepCurrent.SetUserValue(1e-7);
    d.power.idleRxTime.SetValue(0.1, 0);
    d.power.idleRxCurrent.SetUserValue(0.02);
    d.power.transmitTime.SetUserValue(0.01);
    d.power.transmitCurrent.SetUserValue(0.03);
    d.power.batteryCapacity.SetValue(0.22, 0);
    // The charge per period is 10 x 1e-7 = 1e-6, 0.1 x 0.02 = 2e-3 and 0.01 x 0.03 = 3e-4 A s,
    // which makes 2.301e-3 over a period of 10.11 s. The sleep share of 0.04 % prints as 0.0 % at
    // one decimal.
    d.Recompute();
    ASSERT_EQ(d.power.FillResult(&d.power.results, 1), 1);
    const std::vector<std::string> lines = Lines(d.power.results);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "Current Consumption");
    EXPECT_EQ(lines[1], "Period\tTime\tCurrent\tEnergy");
    // Shares 0.04 %, 86.9 % and 13.0 % of 2.301e-3 A s.
    EXPECT_EQ(lines[2],
              "Sleep     \t " + d.power.sleepTime.text + " \t " + d.power.sleepCurrent.text + " \t 0.0%");
    EXPECT_EQ(lines[3],
              "Idle / Rx \t " + d.power.idleRxTime.text + " \t " + d.power.idleRxCurrent.text + " \t 86.9%");
    EXPECT_EQ(lines[4], "Tx        \t " + d.power.transmitTime.text + " \t " + d.power.transmitCurrent.text +
                            " \t 13.0%");
    EXPECT_EQ(lines[5], "");
    // 2.301e-3 / 10.11 = 227.6 uA (one blank after the label: the column pad
    // of the number is not kept); 0.22 A h x 3600 / 227.6 uA = 3.480e6 s = 40.28 days.
    EXPECT_EQ(lines[6], "Average Current = 228uA");
    EXPECT_EQ(lines[7], "Battery Life for 220mAh capacity is 40.28 days");

    // Model 3 leaves out the receive row, model 4 the transmit row.
    d.power.model.SelectId(ELOPowerCons::kTxOnly);
    // The model change goes through UpdateFromView, which renames the drawing PC_Tx. FillResults
    // alone then rebuilds the text, so the Tx row follows the sleep row at index 3.
    d.power.UpdateFromView(ELOPowerCons::kModel);
    EXPECT_EQ(d.power.schematicName.text, "PC_Tx");
    d.power.FillResults();
    EXPECT_EQ(Lines(d.power.results)[3].rfind("Tx ", 0), 0u);
    d.power.model.SelectId(ELOPowerCons::kRxOnly);
    // Without UpdateFromView, FillResults still follows the selected model. Only the receive row
    // follows sleep, and the blank line moves to index 4.
    d.power.FillResults();
    EXPECT_EQ(Lines(d.power.results)[3].rfind("Idle / Rx", 0), 0u);
    EXPECT_EQ(Lines(d.power.results)[4], "");

    // Nothing drawn at all: an unlimited life, no division by zero.
    for (ELDouble* p : {&d.power.sleepCurrent, &d.power.idleRxCurrent, &d.power.transmitCurrent})
        p->SetUserValue(0.0);
    d.power.FillResults();
    const std::vector<std::string> idle = Lines(d.power.results);
    EXPECT_EQ(idle[5].rfind("Average Current = ", 0), 0u);
    EXPECT_EQ(idle[6], "Battery Life for 220mAh capacity is unlimited");
}

TEST(PowerObject, FollowsTheDesignTypeAndChip) {
    FullDesign d;
    d.RecalcAll();
    // Calculated currents and transmit time from the other objects.
    EXPECT_NEAR(d.power.transmitCurrent.value, d.tx.GetSupplyCurrent(), 1e-15);
    EXPECT_NEAR(d.power.idleRxCurrent.value, d.rx.rxCurrent.value, 1e-15);
    EXPECT_NEAR(
        d.power.transmitTime.value,
        (d.packet.syncBits + d.packet.preamble.value + d.packet.payload.value + d.packet.checksum.value) /
            9600.0,
        1e-15);
    EXPECT_EQ(d.power.sleepCurrent.value, 1e-7);

    d.SetFlag(DesignSpecification::TransmitterOnly, true);
    d.RecalcAll();
    // A transmitter-only design forces the Tx-only model and locks the choice against editing.
    EXPECT_EQ(d.power.model.GetSelectedId(), ELOPowerCons::kTxOnly);
    EXPECT_EQ(d.power.schematicName.text, "PC_Tx");
    EXPECT_FALSE(d.power.model.Has(ELModel::Editable));
    // Back to a transceiver: the model and its drawing follow at once.
    d.SetFlag(DesignSpecification::TransmitterOnly, false);
    d.RecalcAll();
    EXPECT_EQ(d.power.model.GetSelectedId(), ELOPowerCons::kTxRx);
    EXPECT_EQ(d.power.schematicName.text, "PC_TxRx");
    // A chip with deep sleep: "_D" drawings and the deep-sleep current.
    d.SetChip("ZR414");
    d.RecalcAll();
    EXPECT_EQ(d.power.schematicName.text, "PC_TxRx_D");
    EXPECT_EQ(d.power.deepSleepCurrent.value, 1.8e-7);
    EXPECT_EQ(d.power.sleepCurrent.value, 7.5e-7);
    // A user's model choice in a transceiver stays.
    d.power.model.SelectId(ELOPowerCons::kRxTxRx);
    // The UserChoice flag marks the selection as the user's, so the full recalc keeps the RxTxRx
    // model instead of resetting it to TxRx.
    d.power.model.flags |= ELModel::UserChoice;
    d.power.UpdateFromView(ELOPowerCons::kModel);
    d.RecalcAll();
    EXPECT_EQ(d.power.schematicName.text, "PC_RxTxRx_D");

    // The deep-sleep time is set just before storing, so the copy can show it was written and read
    // back.
    d.power.deepSleepTime.SetValue(3.0, 0);
    const std::vector<std::uint8_t> bytes = qwtest::StoredBytes(d.power);
    ELOPowerCons copy(&d.doc.owner, d.context);
    d.Bind(copy);
    qw::Archive in(bytes);
    copy.Serialize(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(copy.deepSleepTime.value, 3.0);
    EXPECT_EQ(copy.model.GetSelectedId(), ELOPowerCons::kRxTxRx);
    // Version 1: the deep-sleep parameters keep their template defaults.
    std::vector<std::uint8_t> v1 = bytes;
    // Rewrites the first byte of the stored record so that it reads as version 1.
    v1[0] = 1;
    ELOPowerCons old(&d.doc.owner, d.context);
    d.Bind(old);
    // The default is captured before reading. A version 1 record leaves the deep-sleep time at
    // this default, not the stored 3.0.
    const double defaultTime = old.deepSleepTime.value;
    qw::Archive oldIn(v1);
    old.Serialize(oldIn);
    EXPECT_EQ(old.deepSleepTime.value, defaultTime);
}

} // namespace
