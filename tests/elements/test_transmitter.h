#pragma once
// A small model object for the tests: a transmitter with numeric and choice
// parameters from its own object template, and one result. It follows the
// model-object protocol: it refuses frequencies above 2.5 GHz, reports every
// accepted change, and on recalculation derives the occupied bandwidth (a
// linked parameter that the user may override) and the wavelength.

#include "elements/el_double.h"
#include "elements/el_model.h"
#include "elements/el_object.h"
#include "elements/object_templates.h"
#include "elements/template_source.h"
#include "framework/eng_numbers.h"
#include "framework/results.h"

#include <string>
#include <vector>

namespace txtest {

// The template: three parameters, a modulation that shows a block of rows for
// FSK, another for ASK and a default block for the rest, a step back to the
// top level, a linked bandwidth and a parameter that never shows a row.
inline const char* const kTemplates = R"(
template TX
    entry double Frequency
        label "Carrier frequency"
        units Hz
        default 868e6
        min 1e6
        max 3e9
        flags smart-exponents min-inclusive max-inclusive editable
        format 3
        help 301
    end
    entry double Power
        label "Output power"
        units dBm
        default 10
        min -30
        max 20
        flags min-inclusive max-inclusive editable add-step
        step 1
        format 3
    end
    entry selector Modulation
        label "Modulation"
        default 1
        selection id=1 text="FSK"
        selection id=2 text="ASK"
        selection id=3 text="OOK"
    end
    entry switch Modulation
        block 1 fsk
            entry double Deviation
                units Hz
                default 20e3
                flags smart-exponents editable
                format 3
            end
        end
        block 2 ask
            entry double Depth
                units %
                default 100
                flags editable
                format 3
            end
        end
        block -1 other
            entry double Spacing
                units Hz
                default 100e3
                flags smart-exponents editable
                format 3
            end
        end
    end
    entry format Back
        layout -2
    end
    entry double Bandwidth
        label "Occupied bandwidth"
        units Hz
        default 0
        flags smart-exponents editable
        format 3
    end
    entry double Calibration
        default 1
        flags hidden
    end
end
)";

inline void LoadTemplates(ELObjTemplateManager& templates) {
    ReadTemplateSource(kTemplates, templates);
}

class TestTransmitter : public ELObject {
public:
    enum Id { kFrequency = 1, kPower = 2, kBandwidth = 3, kModulation = 4 };
    static constexpr double kMaxFrequency = 2.5e9;
    static constexpr double kSpeedOfLight = 299792458.0; // m/s, exact by definition of the metre

    explicit TestTransmitter(YAWorkbookDocObject* document)
        : ELObject("TX", document), wavelength(this, "Wavelength", 1, 0xFFFFFFFFu) {
        DeclareParameter(frequency, "Frequency", kFrequency);
        DeclareParameter(power, "Power", kPower);
        DeclareParameter(bandwidth, "Bandwidth", kBandwidth);
        DeclareParameter(modulation, "Modulation", kModulation);
        AddChildNotOwned(&wavelength);
    }

    int UpdateFromView(int parameterId) override {
        asked.push_back(parameterId);
        if (parameterId == kFrequency && frequency.value > kMaxFrequency) {
            ++vetoes;
            return 0;
        }
        NotifyChanged(1);
        return 1;
    }
    int Notify(int parameterId, int kind) override {
        notified.push_back(parameterId);
        return ELObject::Notify(parameterId, kind);
    }
    void UpdateParameterStates() override {
        ++stateUpdates;
        bandwidth.flags |= ELDouble::Linkable;
    }
    void Recompute(YARecalcManager*, int) override {
        ++recomputes;
        // FSK needs twice the deviation (Carson's rule without the data
        // rate), ASK and OOK a fixed 10 kHz.
        double needed = 10e3;
        if (modulation.GetSelectedId() == 1)
            if (auto* deviation = dynamic_cast<ELDouble*>(FindChild("Deviation")))
                needed = 2.0 * deviation->value;
        if (bandwidth.Has(ELDouble::UserValue) && bandwidth.referenceValue >= needed) {
            bandwidth.RestoreUserValue();
        } else {
            bandwidth.SetCalculatedValue(needed);
        }
        FormatEngineering(wavelength.text, "m", EngPrefix, kSpeedOfLight / frequency.value, 3);
    }

    ELDouble frequency;
    ELDouble power;
    ELDouble bandwidth;
    ELModel modulation;
    YAStringResult wavelength;
    std::vector<int> asked;
    std::vector<int> notified;
    int vetoes = 0;
    int stateUpdates = 0;
    int recomputes = 0;
};

} // namespace txtest
