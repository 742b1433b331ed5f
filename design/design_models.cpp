#include "design/design_models.h"

#include "design/design_context.h"
#include "link/packet_format.h"
#include "link/power_consumption.h"
#include "link/radio_link.h"
#include "link/receiver.h"
#include "link/sync_word.h"
#include "link/transmitter.h"
#include "link/wizard_data.h"
#include "pll/crystal_object.h"
#include "pll/freq_domain.h"
#include "pll/frequency_object.h"
#include "pll/lock_detect.h"
#include "pll/loop_filter_manager.h"
#include "pll/output_matching.h"
#include "pll/pll_object.h"
#include "pll/time_domain.h"
#include "pll/vco_object.h"

namespace {

template <class T>
void Add(std::vector<std::unique_ptr<ELObject>>& models, YAWorkbookDocObject* document,
         QorDesignContext& context) {
    auto object = std::make_unique<T>(document, context);
    object->BindTemplate();
    models.push_back(std::move(object));
}

} // namespace

std::vector<std::unique_ptr<ELObject>> CreateDesignModels(YAWorkbookDocObject* document,
                                                          QorDesignContext& context) {
    std::vector<std::unique_ptr<ELObject>> models;
    Add<ELOWizData>(models, document, context);
    Add<ELORadioLink>(models, document, context);
    Add<ELOCrystalOsc>(models, document, context);
    Add<ELO_PLL>(models, document, context);
    Add<ELO_LoopFilterManager>(models, document, context);
    Add<ELO_LockDetect>(models, document, context);
    Add<ELO_VCO>(models, document, context);
    Add<ELO_OutputMatching>(models, document, context);
    Add<ELOTransmitter>(models, document, context);
    Add<ELOReceiver>(models, document, context);
    Add<ELOPacketFormat>(models, document, context);
    Add<ELOSync>(models, document, context);
    Add<ELOPowerCons>(models, document, context);
    Add<ELOFreqDomain>(models, document, context);
    Add<ELOTimeDomain>(models, document, context);
    // The spectrum analyser comes here once it exists; the frequency object
    // follows it.
    Add<ELOFrequency>(models, document, context);
    return models;
}

void DestroyDesignModels(std::vector<std::unique_ptr<ELObject>>& models) {
    while (!models.empty()) models.pop_back();
}
