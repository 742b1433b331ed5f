// The analyser worksheet of an FSK transceiver and of an OOK transmitter,
// drawn from the analyser's results into PNG files for review
// (build/review/analyser/): the averaged spectrum with its mask and
// measurement markers, the measurement text, the data eye and the burst.

#include "../analyser_fixture.h"

#include "drawing/font_manager.h"
#include "support/review_sheet.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A design on a real workbook document, so that the analyser registers for
// its progress messages; the worker runs synchronously.
struct ReviewDesign {
    // A modulation code of the transceiver's design (the OOK transmitter
    // ignores it) and the wizard data's BT.
    explicit ReviewDesign(bool ook, int modulation = 3, double bt = 0.5) {
        YAFontManager::SetInstance(&fonts);
        ReadTemplateSource(linktest::LinkTemplatesText(), templates);
        ReadTemplateSource(analysertest::DataText("templates.txt"), templates);
        ReadTemplateSource(analysertest::DataText("templates/analyser.txt"), templates);
        res.WriteScrambled("SpecAnMeas.ldr", analysertest::DataText("libraries/SpecAnMeas.txt"));
        res.WriteScrambled("SpecAnMask.ldr", analysertest::DataText("libraries/SpecAnMask.txt"));
        SetTemplateManager(&templates);
        ZelChipType::InitChipTable();
        doc.setUpDue = 0;
        const char* chip = ook ? "ZR402" : "ZR412";
        context.spec.chipName = chip;
        ZelChipType::LookupChipCode(chip, context.spec.chipCode);
        context.spec.modulation = ook ? 1 : modulation;
        context.spec.dataRate = ook ? 4800 : 9600;
        context.spec.desiredDeviation = 20e3;
        context.spec.channelWidth = 25e3;
        context.rules.frequencyText = ook ? "433.920MHz" : "868.300MHz";
        context.rules.signalBandwidth = ook ? 10e3 : 50e3;
        if (ook) context.spec.designFlags |= DesignSpecification::TransmitterOnly;
        context.auxData = linktest::ParseAuxData(chip, templates);
        DesignContext::ModelLinks f;
        f.node = &frequency;
        context.Register(static_cast<ELOFrequency*>(nullptr), f, DesignContext::FrequencyHooks{});

        ELOSpectrumAnalyser::Services services;
        services.threaded = false;
        services.poster = &queue;
        analyser = std::make_unique<ELOSpectrumAnalyser>(&doc, context, services);
        for (ELObject* o : std::initializer_list<ELObject*>{&wiz, &tx, analyser.get()}) {
            o->BindTemplate(&templates);
            doc.AddChildNotOwned(o);
        }
        wiz.actualDeviation.SetValue(20e3, 0);
        wiz.bt.SetValue(bt, 0);
        tx.paLevel.SetValue(10.0, 0);
        tx.Recompute(&*doc.manager, 1);
        ELOSpectrumAnalyser& a = *analyser;
        a.numTraces.SetValue(64, 0);
        a.detector.SelectId(2);
        if (ook) {
            // A field-strength check at 3 m with the -20 dB bandwidth.
            a.presetTest.SelectText("Periodic transmitter field strength", 1);
            a.UpdateFromView(ELOSpectrumAnalyser::kPresetTest);
        } else {
            a.presetTest.SelectText("Short-range spectrum mask", 1);
            a.UpdateFromView(ELOSpectrumAnalyser::kPresetTest);
            a.measurement.SelectId(3);
            a.presetFlags = 0;
            a.SelectNearestRBW(true, 1000);
            a.span.SetValue(200e3, 0);
        }
        a.changedAspects = ELOSpectrumAnalyser::kAspectSettings;
        a.Recompute(&*doc.manager, 1);
        a.worker.RunFrames(100);

        sheet.Plot("SPEC_ANALYSER.Spectrum", {50, -50, 1650, -1150});
        sheet.Text("SPEC_ANALYSER.TextResults", {1700, -80, 2550, -700}, {0});
        sheet.Plot("SPEC_ANALYSER.DataEye", {50, -1200, 1250, -1850});
        sheet.Plot(ook ? "SPEC_ANALYSER.Data" : "SPEC_ANALYSER.TxDataEye", {1300, -1200, 2550, -1850});
        sheet.Link();
        // The progress message refreshes the trace and the text in the frames.
        a.OnWorkbookEvent(ELOSpectrumAnalyser::kProgressEvent);
    }
    ~ReviewDesign() {
        analyser.reset();
        SetTemplateManager(nullptr);
        YAFontManager::SetInstance(nullptr);
    }

    YAFontManager fonts;
    qwtest::ResFolder res{"qw_analyser_"};
    ELObjTemplateManager templates;
    CYAWorkbookDoc doc;
    qwtest::FakeDesignContext context{&doc};
    linktest::NumberHolder frequency{"FREQUENCY", "Frequency", 433.92e6, &doc};
    ELOWizData wiz{&doc, context};
    ELOTransmitter tx{&doc, context};
    qw::MemoryMessageQueue queue;
    std::unique_ptr<ELOSpectrumAnalyser> analyser;
    qwtest::ReviewSheet sheet{doc};
};

TEST(AnalyserReview, FskTransceiverWorksheet) {
    ReviewDesign d(false);
    ELOSpectrumAnalyser& a = *d.analyser;
    EXPECT_GE(a.registrationIndex, 0);
    ASSERT_NE(a.spectrumResult, nullptr);
    EXPECT_TRUE(a.spectrumResult->HasData());
    EXPECT_EQ(a.maskCompanion->valid, 1);
    EXPECT_EQ(a.measuredValid, 1) << a.measuredHint;
    EXPECT_EQ(a.textResults->lines[0].text, "Short-range spectrum mask");
    EXPECT_TRUE(d.sheet.SavePng(qwtest::ReviewDir("analyser") / "fsk_transceiver.png"));
}

TEST(AnalyserReview, OokTransmitterWorksheet) {
    ReviewDesign d(true);
    ELOSpectrumAnalyser& a = *d.analyser;
    EXPECT_EQ(a.configuration.GetSelectedId(), 2);
    EXPECT_EQ(a.spectrumResult->yUnits, "V/m");
    EXPECT_EQ(a.maskCompanion->valid, 1);
    EXPECT_TRUE(d.sheet.SavePng(qwtest::ReviewDir("analyser") / "ook_transmitter.png"));
}

// GFSK at two BT values: the narrower Gaussian filter rounds the eye more and
// narrows the spectrum.
TEST(AnalyserReview, GfskAtTwoBtValues) {
    for (double bt : {0.3, 1.0}) {
        ReviewDesign d(false, ModulationCode::GFSK, bt);
        ELOSpectrumAnalyser& a = *d.analyser;
        EXPECT_EQ(a.measuredValid, 1) << a.measuredHint;
        const std::string name = bt < 0.5 ? "gfsk_bt03.png" : "gfsk_bt10.png";
        EXPECT_TRUE(d.sheet.SavePng(qwtest::ReviewDir("analyser") / name));
    }
}

// 3FSK has no simulation: no trace, no eyes, and the text says so.
TEST(AnalyserReview, ThreeLevelFskIsNotSimulated) {
    ReviewDesign d(false, ModulationCode::FSK3);
    ELOSpectrumAnalyser& a = *d.analyser;
    EXPECT_EQ(a.measuredValid, 0);
    EXPECT_EQ(a.spectrumResult->samples.Size(), 0);
    EXPECT_EQ(a.textResults->lines[3].text, ELOSpectrumAnalyser::UnsimulatedText(ModulationCode::FSK3));
    EXPECT_TRUE(d.sheet.SavePng(qwtest::ReviewDir("analyser") / "three_level_fsk.png"));
}

} // namespace
