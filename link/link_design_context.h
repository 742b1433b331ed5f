#pragma once
// The design context as the link layer's model objects see it: the PLL
// layer's context plus the link objects and the link rules. Link objects are
// constructed with (YAWorkbookDocObject* document, LinkDesignContext& context)
// and register and unregister themselves as the PLL-layer objects do.

#include "pll/design_context.h"

#include <functional>
#include <utility>

class ELOWizData;
class ELORadioLink;
class ELOTransmitter;
class ELOReceiver;
class ELOPacketFormat;
class ELOSync;
class ELOPowerCons;
class ELOSpectrumAnalyser;

class LinkDesignContext : public DesignContext {
public:
    // Calls the context makes into the link objects.
    struct WizDataHooks {
        // ELOWizData::GetBasebandCoding: 2 when "Baseband Coding" has option
        // id 2 (the symbol rate is doubled), otherwise 1.
        std::function<int()> basebandCoding;
        // Sets the "Data Rate" parameter (bit/s) after the Frequency Wizard.
        std::function<void(double rate)> setDataRate;
    };
    struct TransmitterHooks {
        // Gives "PA Level" the value (dBm) as a user value; false when the
        // transmitter has no such parameter.
        std::function<bool(double dBm)> setPaLevel;
    };

    explicit LinkDesignContext(YAWorkbookDocObject* document) : DesignContext(document) {}

    // --- Link rules.
    // Occupied bandwidth of the transmitted signal (Hz), for the analyser.
    virtual double SignalBandwidth() const = 0;
    // Bandwidth the receiver needs (Hz); a baseband coding that doubles the
    // symbol rate doubles the rate term for codes 0-5.
    virtual double ReceiverBandwidth() const = 0;

    // --- Registry of the link objects (as for the PLL-layer objects).
    void Register(ELOWizData* object, ModelLinks links, WizDataHooks hooks) {
        Store(wizData, object, Model::WizData, std::move(links));
        wizDataHooks = std::move(hooks);
    }
    void Register(ELORadioLink* object, ModelLinks links) {
        Store(radioLink, object, Model::RadioLink, std::move(links));
    }
    void Register(ELOTransmitter* object, ModelLinks links, TransmitterHooks hooks) {
        Store(transmitter, object, Model::Transmitter, std::move(links));
        transmitterHooks = std::move(hooks);
    }
    void Register(ELOReceiver* object, ModelLinks links) {
        Store(receiver, object, Model::Receiver, std::move(links));
    }
    void Register(ELOPacketFormat* object, ModelLinks links) {
        Store(packetFormat, object, Model::PacketFormat, std::move(links));
    }
    void Register(ELOSync* object, ModelLinks links) { Store(sync, object, Model::Sync, std::move(links)); }
    void Register(ELOPowerCons* object, ModelLinks links) {
        Store(powerCons, object, Model::PowerCons, std::move(links));
    }
    void Register(ELOSpectrumAnalyser* object, ModelLinks links) {
        Store(spectrumAnalyser, object, Model::SpectrumAnalyser, std::move(links));
    }
    void Unregister(ELOWizData* object) {
        if (Clear(wizData, object, Model::WizData)) wizDataHooks = {};
    }
    void Unregister(ELORadioLink* object) { Clear(radioLink, object, Model::RadioLink); }
    void Unregister(ELOTransmitter* object) {
        if (Clear(transmitter, object, Model::Transmitter)) transmitterHooks = {};
    }
    void Unregister(ELOReceiver* object) { Clear(receiver, object, Model::Receiver); }
    void Unregister(ELOPacketFormat* object) { Clear(packetFormat, object, Model::PacketFormat); }
    void Unregister(ELOSync* object) { Clear(sync, object, Model::Sync); }
    void Unregister(ELOPowerCons* object) { Clear(powerCons, object, Model::PowerCons); }
    void Unregister(ELOSpectrumAnalyser* object) { Clear(spectrumAnalyser, object, Model::SpectrumAnalyser); }
    using DesignContext::Register;
    using DesignContext::Unregister;

    ELOWizData* WizData() const { return wizData; }
    ELORadioLink* RadioLink() const { return radioLink; }
    ELOTransmitter* Transmitter() const { return transmitter; }
    ELOReceiver* Receiver() const { return receiver; }
    ELOPacketFormat* PacketFormat() const { return packetFormat; }
    ELOSync* Sync() const { return sync; }
    ELOPowerCons* PowerCons() const { return powerCons; }
    ELOSpectrumAnalyser* SpectrumAnalyser() const { return spectrumAnalyser; }

    const WizDataHooks& WizHooks() const { return wizDataHooks; }
    const TransmitterHooks& TxHooks() const { return transmitterHooks; }

private:
    template <class T>
    void Store(T*& slot, T* object, Model kind, ModelLinks entry) {
        slot = object;
        SetLinks(kind, std::move(entry));
    }
    template <class T>
    bool Clear(T*& slot, T* object, Model kind) {
        if (!object || slot != object) return false;
        slot = nullptr;
        SetLinks(kind, {});
        return true;
    }

    ELOWizData* wizData = nullptr;
    ELORadioLink* radioLink = nullptr;
    ELOTransmitter* transmitter = nullptr;
    ELOReceiver* receiver = nullptr;
    ELOPacketFormat* packetFormat = nullptr;
    ELOSync* sync = nullptr;
    ELOPowerCons* powerCons = nullptr;
    ELOSpectrumAnalyser* spectrumAnalyser = nullptr;
    WizDataHooks wizDataHooks;
    TransmitterHooks transmitterHooks;
};
