#pragma once
// What a model object of a design sees of the design: the current
// specification, the frequency plan (or, for the divider-record chip, the
// divider record), the design options, the chip's auxiliary data, the other
// model objects, and the design rules and setters. The design layer's concrete
// context implements it; PLL-layer objects receive a DesignContext&, link
// objects a LinkDesignContext&.
//
// How a model object uses it:
//   - Construct with (YAWorkbookDocObject* document, DesignContext& context).
//   - Register itself at the end of its constructor with Register(this, links,
//     hooks) and unregister in its destructor with Unregister(this).
//     `links.node` is its data-flow part; `links.connectSources` is its own
//     ConnectSources for the objects that link their own inputs;
//     `links.serialize` and `links.writeProgrammingIni` write its records of
//     the design file and the programming hand-off. The hooks are the calls
//     the context makes into the object (its "PD Freq" value, its Kv, ...).
//   - Link as a data user to the context itself (the context is a data source:
//     YADataLink::Connect(user, &context, ...)) and, for the loop filters, to
//     LoopGainNode() with flag value 8.
//   - Read Spec(), Plan(), Divider(), Options() and ChipAuxData(); ask the
//     rules; change the design record only through the setters.
//
// Frequencies in Hz, data rates in bit/s, Kv in Hz/V, voltages in V.

#include "framework/data_flow.h"
#include "framework/workbook_object.h"

#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qw {
class Archive;
}
class SimpleIniFile;
class LibraryObject;
class PLLSetup;
class DesignSpecification;
class FreqPlan;
class DividerRecord;
class DesignOptions;

// PLL-layer model objects.
class ELO_PLL;
class ELO_VCO;
class ELOFrequency;
class ELOCrystalOsc;
class ELO_LoopFilterManager;
class ELO_LockDetect;
class ELO_OutputMatching;
class ELOFreqDomain;
class ELOTimeDomain;
class PLLReport;

class DesignContext : public YADataSource, public YAWorkbookDocObject {
public:
    // The 18 model objects of a design, in the order the design keeps them.
    enum class Model {
        WizData,
        RadioLink,
        CrystalOsc,
        PLL,
        LoopFilterManager,
        LockDetect,
        VCO,
        OutputMatching,
        Transmitter,
        Receiver,
        PacketFormat,
        Sync,
        PowerCons,
        Frequency,
        SpectrumAnalyser,
        FreqDomain,
        TimeDomain,
        Report,
    };
    static constexpr int kModelCount = 18;

    // What every model object hands over when it registers. Any member may be
    // empty; the context then skips that step for the object.
    struct ModelLinks {
        ModelLinks() = default;
        // Brace forms such as {this} or {this, [this] { ConnectSources(); }}.
        ModelLinks(YADataSource* node, std::function<void()> connectSources = {},
                   std::function<void(qw::Archive&)> serialize = {},
                   std::function<void(SimpleIniFile&)> writeProgrammingIni = {})
            : node(node), connectSources(std::move(connectSources)), serialize(std::move(serialize)),
              writeProgrammingIni(std::move(writeProgrammingIni)) {}

        // The object's data-flow part (it is both a source and a user).
        YADataSource* node = nullptr;
        // The object's own ConnectSources, for the objects that link their own
        // inputs (radio link, loop-filter manager's current filter, packet
        // format, power consumption, frequency domain, time domain, analyser).
        std::function<void()> connectSources;
        // The object's record in the design file (storing or loading by the
        // archive's mode).
        std::function<void(qw::Archive&)> serialize;
        // The object's keys of the programming hand-off file.
        std::function<void(SimpleIniFile&)> writeProgrammingIni;
    };

    // Calls the context makes into the PLL-layer objects.
    struct PLLHooks {
        std::function<double()> designFrequency;   // "Design Freq", Hz (output frequency)
        std::function<double()> pdFrequency;       // "PD Freq", Hz
        std::function<double()> phaseDetectorGain; // ELO_PLL::GetPhaseDetectorGain, A/rad
        std::function<void()> updateCounters;      // ELO_PLL::UpdateCounters
    };
    struct VCOHooks {
        std::function<double(double vcoFrequencyHz)> kv; // ELO_VCO::GetKv, Hz/V
        // ELO_VCO::ShowKvAt: a Kv the chip's table gives shows its value there.
        std::function<void(double vcoFrequencyHz)> showKvAt;
    };
    struct FrequencyHooks {
        std::function<std::string()> frequencyText; // ELOFrequency::GetFrequencyText
    };
    struct CrystalHooks {
        std::function<double()> frequency;           // "Frequency", Hz
        std::function<void(double hz)> setFrequency; // sets "Frequency" as a program value
    };
    struct LoopFilterManagerHooks {
        // ELO_LoopFilterManager::SetFilterType (type 1 passive, 2 active,
        // 3 integrated; redraw 0 or 1).
        std::function<void(int type, int redraw)> setFilterType;
        // The manager's stored loop bandwidth (Hz) that a new design's template
        // sets; only travels through the design file.
        std::function<void(double hz)> setStoredBandwidth;
    };
    struct TimeDomainHooks {
        // ELOTimeDomain::SetDisabled: 1 disables the transient simulation for
        // the current chip, 0 enables it.
        std::function<void(int disabled)> setDisabled;
    };

    // `document` is the design document's own object part; the context and its
    // loop-gain node register with its recalculation manager.
    explicit DesignContext(YAWorkbookDocObject* document);
    ~DesignContext() override;
    DesignContext(const DesignContext&) = delete;
    DesignContext& operator=(const DesignContext&) = delete;

    // --- The design. Spec() is the current specification; it is replaced only
    // when a new specification is applied, so do not keep references to it or
    // its records across recalculations.
    virtual const DesignSpecification& Spec() const = 0;
    virtual const FreqPlan& Plan() const = 0;
    virtual const DividerRecord& Divider() const = 0;
    virtual const DesignOptions& Options() const = 0;
    // The current chip's model of the "ChipData" library; null when the chip
    // has none (the models then use their own defaults).
    virtual LibraryObject* ChipAuxData() const = 0;

    // --- Design rules.
    virtual std::string GetChipName() const = 0;
    // The text the frequency object shows (for result captions); empty without one.
    virtual std::string GetFrequencyText() const = 0;
    // Chips whose data rate moves on a fixed grid (4140, 4210).
    virtual bool IsDataRateQuantised() const = 0;
    // firstChannel <= f <= lastChannel.
    virtual bool IsFrequencyInBand(double f) const = 0;
    // Output-frequency step of the synthesiser (Hz); 0 without a PD frequency.
    virtual double GetChannelStep() const = 0;
    // f moved into the band and onto the channel step (halfway rounds up).
    // Returns f clamped into the band when the step is 0.
    virtual double RoundToChannel(double f) const = 0;
    // The divider solution for the output frequency f. False when the design
    // has no PD frequency yet (the counters are then 0).
    virtual bool GetPLLSetup(double f, PLLSetup& setup) const = 0;
    // Forward gain of the loop without its filter at the offset frequency
    // `offsetHz` (Hz): g Kv / (j f N) with g the phase-detector gain (A/rad),
    // Kv in Hz/V at the design frequency's VCO frequency and N the VCO over the
    // PD frequency; equal to g (2 pi Kv) / (j w N) with w = 2 pi f. Times the
    // filter's impedance (ohm) it gives the open-loop gain. 0 when the PLL or
    // VCO has not registered its hooks, offsetHz is not positive or the design
    // has no PD frequency.
    virtual std::complex<double> LoopGainTerm(double offsetHz) const = 0;
    // Hz.
    virtual double DefaultLoopBandwidth() const = 0;
    // Centre of the channel range (geometric for a range wider than 1.3:1), Hz.
    virtual double GetBandCentre() const = 0;
    // Tuning voltage (V) of the design's VCO at the highest channel; 0 when
    // unknown.
    virtual double TuningVoltageAtMaxFrequency() const = 0;
    // Deviation (Hz) on the design's deviation grid: direction 0 nearest, -1
    // next below, +1 next above. Updates the plan's deviation code.
    virtual double QuantiseDeviation(double deviation, int direction) = 0;
    // Data rate on the divider-record chip's grid; for the other chip whose
    // rate is edited in the list (4210), the rate moved into the chip's window
    // (direction 0 only); 0 for every other chip.
    virtual double QuantiseDataRate(double rate, int direction) = 0;

    // --- Setters: each stores into the current specification and asks for a
    // new calculation.
    // Lock-detect circuit 0..3; recalculates at once.
    virtual void SetLockDetectType(int type) = 0;
    virtual void SetDesiredDepth(double percent) = 0;
    virtual void SetDesiredDeviation(double hz) = 0;
    // Chips 4140 and 4210: 1 when the rate is one the chip can do
    // (QuantiseDataRate gives it back) and is taken, else 0 with nothing changed.
    virtual int SetDataRate(double rate) = 0;
    virtual void SetModulationByName(const std::string& name) = 0;
    // Asks for a Recalc All after the current message (at once without a view).
    virtual void RequestRecalcAll() = 0;
    // Runs the Frequency Wizard on the plan; 1 when it ran.
    virtual int RunFrequencyWizard() = 0;

    // The node the loop filters link to with flag value 8: it fires when the
    // VCO, the PLL or the design context change the loop gain.
    YADataSource& LoopGainNode() { return *loopGainNode; }

    // --- Registry of the PLL-layer objects. Register replaces an earlier
    // registration of the same kind; Unregister clears it only when `object`
    // is the one registered (pointer, links and hooks).
    void Register(ELO_PLL* object, ModelLinks links, PLLHooks hooks);
    void Register(ELO_VCO* object, ModelLinks links, VCOHooks hooks);
    void Register(ELOFrequency* object, ModelLinks links, FrequencyHooks hooks);
    void Register(ELOCrystalOsc* object, ModelLinks links, CrystalHooks hooks);
    void Register(ELO_LoopFilterManager* object, ModelLinks links, LoopFilterManagerHooks hooks);
    void Register(ELO_LockDetect* object, ModelLinks links);
    void Register(ELO_OutputMatching* object, ModelLinks links);
    void Register(ELOFreqDomain* object, ModelLinks links);
    void Register(ELOTimeDomain* object, ModelLinks links, TimeDomainHooks hooks);
    void Register(PLLReport* object, ModelLinks links);
    void Unregister(ELO_PLL* object);
    void Unregister(ELO_VCO* object);
    void Unregister(ELOFrequency* object);
    void Unregister(ELOCrystalOsc* object);
    void Unregister(ELO_LoopFilterManager* object);
    void Unregister(ELO_LockDetect* object);
    void Unregister(ELO_OutputMatching* object);
    void Unregister(ELOFreqDomain* object);
    void Unregister(ELOTimeDomain* object);
    void Unregister(PLLReport* object);

    // The registered objects; null until registered.
    ELO_PLL* PLL() const { return pll; }
    ELO_VCO* VCO() const { return vco; }
    ELOFrequency* Frequency() const { return frequency; }
    ELOCrystalOsc* CrystalOsc() const { return crystalOsc; }
    ELO_LoopFilterManager* LoopFilterManager() const { return loopFilterManager; }
    ELO_LockDetect* LockDetect() const { return lockDetect; }
    ELO_OutputMatching* OutputMatching() const { return outputMatching; }
    ELOFreqDomain* FreqDomain() const { return freqDomain; }
    ELOTimeDomain* TimeDomain() const { return timeDomain; }
    PLLReport* Report() const { return pllReport; }

    // The links an object handed over (empty when it is not registered).
    const ModelLinks& LinksOf(Model kind) const { return links[static_cast<int>(kind)]; }
    const PLLHooks& PllHooks() const { return pllHooks; }
    const VCOHooks& VcoHooks() const { return vcoHooks; }
    const FrequencyHooks& FreqHooks() const { return frequencyHooks; }
    const CrystalHooks& CrystalOscHooks() const { return crystalHooks; }
    const LoopFilterManagerHooks& FilterManagerHooks() const { return filterManagerHooks; }
    const TimeDomainHooks& TimeHooks() const { return timeDomainHooks; }

protected:
    // Stores or clears one entry of the link table (for the link layer's objects).
    void SetLinks(Model kind, ModelLinks entry) { links[static_cast<int>(kind)] = std::move(entry); }

private:
    std::unique_ptr<YADataSource> loopGainNode;
    ModelLinks links[kModelCount];

    ELO_PLL* pll = nullptr;
    ELO_VCO* vco = nullptr;
    ELOFrequency* frequency = nullptr;
    ELOCrystalOsc* crystalOsc = nullptr;
    ELO_LoopFilterManager* loopFilterManager = nullptr;
    ELO_LockDetect* lockDetect = nullptr;
    ELO_OutputMatching* outputMatching = nullptr;
    ELOFreqDomain* freqDomain = nullptr;
    ELOTimeDomain* timeDomain = nullptr;
    PLLReport* pllReport = nullptr;

    PLLHooks pllHooks;
    VCOHooks vcoHooks;
    FrequencyHooks frequencyHooks;
    CrystalHooks crystalHooks;
    LoopFilterManagerHooks filterManagerHooks;
    TimeDomainHooks timeDomainHooks;
};
