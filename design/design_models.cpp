/*
 * Owns one design's model objects through unique_ptrs. CreateDesignModels makes them in a fixed
 * order, then through InOrder attaches each to the object tree and binds it to a template, while
 * the destructor tears them down in its own order. WireDesignModels fills the frequency-domain
 * analysis's and the report's reading callbacks with lambdas that look objects up through the
 * context at each call, so each reading returns a fallback when its object is absent.
 * SettleParameterStates walks the objects in yet another fixed order.
 */
#include "design/design_models.h"

#include "elements/el_object.h"
#include "link/packet_format.h"
#include "link/power_consumption.h"
#include "link/radio_link.h"
#include "link/receiver.h"
#include "link/spectrum_analyser.h"
#include "link/sync_word.h"
#include "link/transmitter.h"
#include "link/wizard_data.h"
#include "pll/crystal_object.h"
#include "pll/freq_domain.h"
#include "pll/freq_domain_wiring.h"
#include "pll/frequency_object.h"
#include "pll/lock_detect.h"
#include "pll/loop_filter.h"
#include "pll/loop_filter_manager.h"
#include "pll/output_matching.h"
#include "pll/pll_object.h"
#include "pll/pll_report.h"
#include "pll/time_domain.h"
#include "pll/vco_object.h"

// Defined here, where every model class is complete, which the unique_ptr members require.
DesignModels::DesignModels() = default;

// The analyser's averaging thread stops before anything goes (it leaves
// after the frame in hand; one never started costs nothing). The report goes
// next: it reads the analyses while they still exist. The rest go in the
// reverse of their making, so that an object that reads another at its end
// still finds it.
DesignModels::~DesignModels() {
    if (spectrumAnalyser) spectrumAnalyser->worker.Stop();
    report.reset();
    frequency.reset();
    spectrumAnalyser.reset();
    timeDomain.reset();
    freqDomain.reset();
    powerCons.reset();
    sync.reset();
    packetFormat.reset();
    receiver.reset();
    transmitter.reset();
    outputMatching.reset();
    vco.reset();
    lockDetect.reset();
    loopFilters.reset();
    pll.reset();
    crystal.reset();
    radioLink.reset();
    wizData.reset();
}

// Same order as creation in CreateDesignModels, without the report. Null pointers are removed: a
// design without a spectrum analyser yields 16 entries.
std::vector<ELObject*> DesignModels::InOrder() const {
    std::vector<ELObject*> all = {
        wizData.get(),          radioLink.get(), crystal.get(),        pll.get(),         loopFilters.get(),
        lockDetect.get(),       vco.get(),       outputMatching.get(), transmitter.get(), receiver.get(),
        packetFormat.get(),     sync.get(),      powerCons.get(),      freqDomain.get(),  timeDomain.get(),
        spectrumAnalyser.get(), frequency.get()};
    std::erase(all, nullptr);
    return all;
}

// This order differs from InOrder: frequency and the spectrum analyser come before the analyses,
// and radioLink comes last. Null objects are skipped.
void DesignModels::SettleParameterStates() const {
    for (ELObject* o : std::initializer_list<ELObject*>{
             wizData.get(), crystal.get(), pll.get(), vco.get(), loopFilters.get(), lockDetect.get(),
             outputMatching.get(), transmitter.get(), receiver.get(), frequency.get(), spectrumAnalyser.get(),
             freqDomain.get(), timeDomain.get(), packetFormat.get(), sync.get(), powerCons.get(),
             radioLink.get()})
        if (o) o->SettleParameterStates();
}

std::unique_ptr<DesignModels> CreateDesignModels(YAWorkbookDocObject* document, QorDesignContext& context,
                                                 YASymbol* tree, ELObjTemplateManager* templates,
                                                 const DesignModelServices& services) {
    auto m = std::make_unique<DesignModels>();
    // The order in which the recalculation meets the objects: the inputs of
    // the design, the synthesiser, the radio, the worksheets' objects, the
    // analyses and last the channel frequency.
    m->wizData = std::make_unique<ELOWizData>(document, context);
    m->radioLink = std::make_unique<ELORadioLink>(document, context);
    m->crystal = std::make_unique<ELOCrystalOsc>(document, context);
    m->pll = std::make_unique<ELO_PLL>(document, context);
    m->loopFilters = std::make_unique<ELO_LoopFilterManager>(document, context);
    m->lockDetect = std::make_unique<ELO_LockDetect>(document, context);
    m->vco = std::make_unique<ELO_VCO>(document, context);
    m->outputMatching = std::make_unique<ELO_OutputMatching>(document, context);
    m->transmitter = std::make_unique<ELOTransmitter>(document, context);
    m->receiver = std::make_unique<ELOReceiver>(document, context);
    m->packetFormat = std::make_unique<ELOPacketFormat>(document, context);
    m->sync = std::make_unique<ELOSync>(document, context);
    m->powerCons = std::make_unique<ELOPowerCons>(document, context);
    m->freqDomain = std::make_unique<ELOFreqDomain>(document, context);
    m->timeDomain = std::make_unique<ELOTimeDomain>(document, context);
    // Only the library folder and the threading flag pass from services to the analyser.
    ELOSpectrumAnalyser::Services analyser;
    analyser.libraryFolder = services.libraryFolder;
    analyser.threaded = services.analyserThreaded;
    m->spectrumAnalyser = std::make_unique<ELOSpectrumAnalyser>(document, context, std::move(analyser));
    m->frequency = std::make_unique<ELOFrequency>(document, context);
    // Made last and left out of InOrder, so the loop below neither attaches nor binds it.
    m->report = std::make_unique<PLLReport>(document, context);
    for (ELObject* o : m->InOrder()) {
        // The tree is optional, but binding happens either way; a null templates pointer is passed
        // on unchanged. DesignModels keeps ownership through its unique_ptrs.
        if (tree) tree->AddChildNotOwned(o);
        o->BindTemplate(templates);
    }
    return m;
}

void WireDesignModels(DesignModels& m, QorDesignContext& context,
                      std::function<void(std::vector<std::string>&)> exportSettings) {
    // Every lambda holds this raw pointer, so the readings must not be called after the context is
    // gone.
    QorDesignContext* ctx = &context;
    // Skipped entirely when there is no frequency-domain object or it offers no context design.
    if (ContextFreqDomainDesign* design = m.freqDomain ? m.freqDomain->ContextDesign() : nullptr) {
        SynthesiserReadings& r = design->readings;
        // Objects are looked up at each call, not captured, so a reading follows whatever the
        // context holds at that moment.
        r.filter = FilterReadingsOf([ctx] { return CurrentLoopFilter(ctx->LoopFilterManager()); });
        r.channelFrequency = [ctx] { return ctx->Frequency() ? ctx->Frequency()->frequency.value : 0.0; };
        r.fracValue = [ctx] { return ctx->Frequency() ? ctx->Frequency()->fracWord.value : 0.0; };
        r.leakageCurrent = [ctx] { return ctx->PLL() ? ctx->PLL()->leakage.value : 0.0; };
        // Without a PLL this reads -300.0; the other scalar readings fall back to 0.0 or false.
        r.phaseNoiseFom = [ctx] { return ctx->PLL() ? ctx->PLL()->phaseNoiseFom.value : -300.0; };
        r.vcoNoiseOff = [ctx] { return ctx->VCO() && (ctx->VCO()->flags & ELO_VCO::kNoiseOff) != 0; };
        r.vcoNoiseAt = [ctx](double offset) {
            return ctx->VCO() ? ctx->VCO()->noise.NoiseAt(offset) : ELO_OscPhaseNoise::kNoNoise;
        };
        r.vcoNoiseCurve = [ctx](const YARange& range, Vector<double>& out) {
            // Without a VCO the output vector is left as passed in.
            if (ctx->VCO()) ctx->VCO()->noise.FillCurve(out, range, false);
        };
        r.vcoFloor = [ctx] {
            return ctx->VCO() ? ctx->VCO()->noise.GetFloor() : ELO_OscPhaseNoise::kNoNoise;
        };
        r.crystalNoiseAt = [ctx](double offset) {
            return ctx->CrystalOsc() ? ctx->CrystalOsc()->NoiseAt(offset) : ELOCrystalOsc::kNoModel;
        };
        r.crystalNoiseCurve = [ctx](const YARange& range, Vector<double>& out) {
            if (ctx->CrystalOsc()) ctx->CrystalOsc()->FillCurve(range, out);
        };
    }
    if (m.report) {
        m.report->readings.channelFrequency = [ctx] {
            return ctx->Frequency() ? ctx->Frequency()->frequency.value : 0.0;
        };
        // Moved only when a report exists; otherwise the callback is dropped.
        m.report->readings.exportSettings = std::move(exportSettings);
    }
}
