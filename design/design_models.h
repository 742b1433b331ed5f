#pragma once
// The model objects of one design, made in the order in which the
// recalculation meets them, each registered with the design context, made a
// child of the document's object tree and bound to its object template; and
// the readings between them that the objects leave to the design to fill.
//
// Every object is one line of CreateDesignModels: an object whose class is
// not part of the program yet simply has no line.

#include "design/design_context.h"

#include <memory>
#include <string>
#include <vector>

// The model classes are declared by the design context's headers.
class ELObjTemplateManager;
class ELObject;
class YASymbol;

struct DesignModels {
    DesignModels();
    ~DesignModels();
    DesignModels(const DesignModels&) = delete;
    DesignModels& operator=(const DesignModels&) = delete;

    std::unique_ptr<ELOWizData> wizData;
    std::unique_ptr<ELORadioLink> radioLink;
    std::unique_ptr<ELOCrystalOsc> crystal;
    std::unique_ptr<ELO_PLL> pll;
    std::unique_ptr<ELO_LoopFilterManager> loopFilters;
    std::unique_ptr<ELO_LockDetect> lockDetect;
    std::unique_ptr<ELO_VCO> vco;
    std::unique_ptr<ELO_OutputMatching> outputMatching;
    std::unique_ptr<ELOTransmitter> transmitter;
    std::unique_ptr<ELOReceiver> receiver;
    std::unique_ptr<ELOPacketFormat> packetFormat;
    std::unique_ptr<ELOSync> sync;
    std::unique_ptr<ELOPowerCons> powerCons;
    std::unique_ptr<ELOFreqDomain> freqDomain;
    std::unique_ptr<ELOTimeDomain> timeDomain;
    std::unique_ptr<ELOSpectrumAnalyser> spectrumAnalyser;
    std::unique_ptr<ELOFrequency> frequency;
    // Made and registered, but neither a child of the tree nor bound.
    std::unique_ptr<PLLReport> report;

    // The objects of the tree in creation order (not the report).
    std::vector<ELObject*> InOrder() const;
    // Without a parameter list, each object settles its parameter states in
    // the order the list would show them, so that a recalculation reads the
    // same states as with the list.
    void SettleParameterStates() const;
};

// What the objects take from the program beyond the design context.
struct DesignModelServices {
    // The folder of the scrambled libraries (the analyser's presets and
    // masks), named in full; empty: the application's res folder.
    std::string libraryFolder;
    // False: the analyser starts no averaging thread and adds only the frame
    // of its recalculation (tools that never show the spectrum).
    bool analyserThreaded = true;
};

// Makes the model objects of a design for `context` (whose document part is
// `document`), in creation order. Each is bound to its template from
// `templates` (null: the application's) and, with `tree`, becomes a child of it.
std::unique_ptr<DesignModels> CreateDesignModels(YAWorkbookDocObject* document, QorDesignContext& context,
                                                 YASymbol* tree, ELObjTemplateManager* templates = nullptr,
                                                 const DesignModelServices& services = {});

// Fills the readings that the analyses and the report take from the other
// objects: the frequency-domain analysis reads the current loop filter, the
// channel frequency and FRAC word, the PLL's leakage and noise figure of
// merit, the VCO's and the crystal's noise; the report the channel frequency
// and `exportSettings` (the parameter list's text; may be empty). The
// spectrum analyser needs nothing filled: it takes the loop's modulation
// response and phase noise from the frequency-domain analysis, the carrier
// from the transmitter and the channel frequency through the context's
// registry of objects, at its own recalculation.
void WireDesignModels(DesignModels& models, QorDesignContext& context,
                      std::function<void(std::vector<std::string>&)> exportSettings);
