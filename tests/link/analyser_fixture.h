#pragma once
// A design with a spectrum analyser for tests: the link fixture's design,
// the analyser's templates and the library kinds, the shipped preset and mask
// libraries scrambled into a temporary resource folder, a transmitter and the
// wizard data, and an analyser whose worker posts into a queue.

#include "link/spectrum_analyser.h"
#include "link/transmitter.h"
#include "link/wizard_data.h"
#include "link_model_fixture.h"
#include "platform/messages.h"
#include "support/res_folder.h"

#include <atomic>

namespace analysertest {

inline std::string DataText(const std::string& relative) {
    return qw::ReadFileText((qwtest::SourceDir() / "data" / relative).string());
}

// The analyser's real result of `kind` (made when it does not exist yet).
inline YARealResult* Real(ELOSpectrumAnalyser& a, int kind) {
    return dynamic_cast<YARealResult*>(a.CreateResult(kind, nullptr));
}

struct AnalyserLibraries {
    // `presets`: the preset library's text; empty: the shipped one.
    AnalyserLibraries(linktest::LinkDesign& design, bool withLibraries, const std::string& presets = {}) {
        ReadTemplateSource(DataText("templates.txt"), design.templates);
        ReadTemplateSource(DataText("templates/analyser.txt"), design.templates);
        if (withLibraries) {
            res.WriteScrambled("SpecAnMeas.ldr",
                               presets.empty() ? DataText("libraries/SpecAnMeas.txt") : presets);
            res.WriteScrambled("SpecAnMask.ldr", DataText("libraries/SpecAnMask.txt"));
        }
    }
    qwtest::ResFolder res{"qw_analyser_"};
};

// A clock the test advances; every reading moves it on by `tick`.
struct SteppingClock {
    std::atomic<long long> ms{0};
    long long tick = 0;
    AnalyserWorker::Clock::time_point Now() {
        return AnalyserWorker::Clock::time_point(std::chrono::milliseconds(ms.fetch_add(tick)));
    }
};

struct AnalyserDesign : linktest::LinkDesign {
    explicit AnalyserDesign(bool threaded = false, bool withLibraries = true, long long tickMs = 0,
                            const std::string& presets = {})
        : libraries(*this, withLibraries, presets) {
        clock.tick = tickMs;
        Bind(wiz);
        Bind(tx);
        ELOSpectrumAnalyser::Services services;
        services.poster = &queue;
        services.threaded = threaded;
        services.worker.now = [this] { return clock.Now(); };
        services.worker.random = [this] { return static_cast<int>(draws++ * 7919u % 32768u); };
        analyser = std::make_unique<ELOSpectrumAnalyser>(&doc.owner, context, services);
        Bind(*analyser);
        context.rules.frequencyText = "433.920MHz";
        context.rules.signalBandwidth = 30e3;
        context.spec.channelWidth = 25e3;
        context.spec.desiredDeviation = 20e3;
        // The deviation the chip realises is what the analyser simulates.
        wiz.actualDeviation.SetValue(20e3, 0);
        tx.Recompute(Run(), 0);
    }
    ELOSpectrumAnalyser& A() { return *analyser; }
    void Recalc() { analyser->Recompute(Run(), 0); }
    // The 99 % occupied bandwidth of the averaged spectrum (64 traces) at the
    // resolution bandwidth and span (Hz); false when it was not measured.
    bool MeasureOccupiedBandwidth(double rbw, double span) {
        ELOSpectrumAnalyser& a = *analyser;
        a.SelectNearestRBW(true, rbw);
        a.span.SetValue(span, 0);
        a.detector.SelectId(2);
        a.measurement.SelectId(3);
        a.containing.SetValue(99.0, 0);
        a.numTraces.SetValue(64, 0);
        Recalc();
        a.worker.RunFrames(100);
        YARealResult* spectrum = Real(a, ELOSpectrumAnalyser::kSpectrum);
        return a.FillResult(spectrum, 0) == 1 && a.measuredValid == 1;
    }

    AnalyserLibraries libraries;
    ELOWizData wiz{&doc.owner, context};
    ELOTransmitter tx{&doc.owner, context};
    qw::MemoryMessageQueue queue;
    SteppingClock clock;
    std::atomic<unsigned> draws{1};
    std::unique_ptr<ELOSpectrumAnalyser> analyser;
};

} // namespace analysertest
