/*
 * Lists which wizard properties differ between two design specifications, and prepares and checks
 * the VCO around a run of the properties wizard. A static table renders each property of a
 * specification as text; a change is any property whose text differs between before and after. The
 * VCO helpers read the values in use from the VCO model and show its Kv on the pending record
 * before the wizard. After it, they restore or rebuild the custom VCO record and test the channels
 * against the tuning range that LoopTuningRange gives.
 */
#include "design/property_changes.h"

#include "design/design_models.h"
#include "framework/eng_numbers.h"
#include "pll/design_spec.h"
#include "pll/loop_filter_active.h"
#include "pll/loop_filter_manager.h"
#include "pll/pll_object.h"
#include "pll/pll_setup.h"
#include "pll/vco_object.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include <functional>

namespace {

std::string Eng(double value, const char* unit) {
    return EngineeringText(value, unit, EngPrefix, CountSignificantDigits(value, 9));
}

std::string CrystalText(const DesignSpecification& s) {
    // Without the CrystalSpecified flag the stored frequency is not shown, so a change to it alone
    // is not reported.
    return s.HasDesignFlag(DesignSpecification::CrystalSpecified) ? Eng(s.crystalFrequency, "Hz")
                                                                  : "chosen by the plan";
}

std::string VcoText(const DesignSpecification& s) {
    if (!s.HasDesignFlag(DesignSpecification::ExternalVco)) return "the chip's";
    // vcoSource 0 shows the library model's name; any other source shows the custom Kv.
    if (s.vcoSource == 0) return s.vcoModelName.empty() ? "library" : s.vcoModelName;
    return "Custom, Kv " + Eng(s.customKv, "Hz/V");
}

// The filter's name as the parameter list shows it.
std::string LoopFilterText(const DesignSpecification& s) {
    const std::string name = GetLoopFilterListName(s.loopFilterType);
    return name.empty() ? s.GetLoopFilterTypeName() : name;
}

struct Property {
    const char* label;
    std::function<std::string(const DesignSpecification&)> text;
};

const std::vector<Property>& Properties() {
    using S = DesignSpecification;
    // Built once on first use; its order is the order in which changes are reported.
    static const std::vector<Property> properties = {
        {"Lower Band Edge", [](const S& s) { return Eng(s.bandLower, "Hz"); }},
        {"Upper Band Edge", [](const S& s) { return Eng(s.bandUpper, "Hz"); }},
        {"Channel Width", [](const S& s) { return Eng(s.channelWidth, "Hz"); }},
        {"Single Channel", [](const S& s) { return s.HasDesignFlag(S::SingleChannel) ? "on" : "off"; }},
        {"Crystal Frequency", CrystalText},
        {"Design Type",
         [](const S& s) { return s.HasDesignFlag(S::TransmitterOnly) ? "Transmitter only" : "Transceiver"; }},
        {"External PA", [](const S& s) { return s.HasDesignFlag(S::ExternalPa) ? "on" : "off"; }},
        {"External LNA", [](const S& s) { return s.HasDesignFlag(S::ExternalLna) ? "on" : "off"; }},
        {"Data Rate", [](const S& s) { return Eng(s.dataRate, "bps"); }},
        {"Chip", [](const S& s) { return s.chipName; }},
        {"Chip Option", [](const S& s) { return Eng(s.optionPdFrequency, "Hz"); }},
        {"Output Divider", [](const S& s) { return std::to_string(s.vcoDivider); }},
        {"Modulation", [](const S& s) { return s.GetModulationName(); }},
        {"Desired Deviation", [](const S& s) { return Eng(s.desiredDeviation, "Hz"); }},
        {"Desired Depth", [](const S& s) { return Eng(s.desiredDepth, "%"); }},
        {"Loop Filter", LoopFilterText},
        {"VCO", VcoText},
    };
    return properties;
}

} // namespace

std::vector<PropertyChange> ChangedProperties(const DesignSpecification& before,
                                              const DesignSpecification& after) {
    std::vector<PropertyChange> changes;
    for (const Property& p : Properties()) {
        // Properties are compared as text, so differences hidden by the digits shown, or by a
        // fixed text, do not count as changes.
        std::string was = p.text(before), now = p.text(after);
        if (was != now) changes.push_back({p.label, std::move(was), std::move(now)});
    }
    return changes;
}

std::string DescribeChanges(const std::vector<PropertyChange>& changes) {
    std::string text;
    for (const PropertyChange& c : changes)
        text += (text.empty() ? "" : ", ") + c.label + " " + c.before + " -> " + c.after;
    return text;
}

VcoInUse VcoInUseOf(ELO_VCO& vco, double f) {
    VcoInUse now{vco.kv.value, vco.fV0.value, vco.v0.value, vco.inputCap.value};
    // A table law has no single Kv, so its Kv at f replaces the stored one.
    if (vco.SelectedLaw() == VCOContext::TableLaw) now.kv = vco.GetKv(f);
    return now;
}

bool LoopTuningRange(DesignModels& models, double& low, double& high) {
    if (!models.pll) return false;
    low = models.pll->cpOutMin;
    high = models.pll->cpOutMax;
    auto* active = dynamic_cast<ELO_LoopFilterA_CP*>(CurrentLoopFilter(models.loopFilters.get()));
    // Only the active charge-pump filter with a positive gain scales the range; any other filter
    // keeps the charge pump's. For example, 0.5 to 4.5 V with gain 2 and an op-amp range of 0 to 8
    // V gives 1 to 8 V.
    if (active && active->coefficients.gain > 0.0) {
        const double g = active->coefficients.gain;
        low = std::max(g * low, active->opAmp.vMin.value);
        high = std::min(g * high, active->opAmp.vMax.value);
    }
    return true;
}

void ShowVcoInUse(DesignSpecification& pending, const VcoInUse& now) {
    // A VCO without a Kv of its own (a table or multiband law) shows the
    // design's stored Kv.
    if (now.kv > 0.0) pending.customKv = now.kv;
}

void KeepVcoThePageLeft(const DesignSpecification& before, DesignSpecification& after, const VcoInUse& now) {
    const bool customBefore = before.vcoSource == 1 && before.customVco;
    const bool customAfter = after.vcoSource == 1 && after.customVco;
    // A Kv of 0 or less means the page showed the stored Kv, so whatever the page holds counts as
    // untouched.
    const bool kvShown = now.kv > 0.0;
    if (!kvShown || after.customKv == now.kv) {
        // The page left Kv as it showed it.
        after.customKv = before.customKv;
        if (customBefore && customAfter) *after.customVco = *before.customVco;
        return;
    }
    // A changed Kv on a VCO that was not custom both before and after is kept only as the typed
    // customKv.
    if (!customBefore || !customAfter) return;
    auto given = [](ParamValue& p, double value) {
        p.value = value;
        // Clearing these flags marks each value as set, not as unused, default or reserved.
        p.flags &= ~(ParamValue::kNotUsed | ParamValue::kDefault | ParamValue::kReserved);
    };
    // Built from the old record so its other values survive. The new Kv law is centred at the
    // frequency and voltage in use.
    VCOContext vco = *before.customVco;
    vco.tuningLaw = VCOContext::KvLaw;
    given(vco.Kv, after.customKv);
    given(vco.F0, now.fV0);
    given(vco.V0, now.v0);
    given(vco.Ct, now.inputCap);
    *after.customVco = std::move(vco);
}

std::string VcoReachProblem(ELO_VCO& vco, const DesignSpecification& spec, double vLow, double vHigh) {
    // Reversed, equal or NaN voltages give no report.
    if (!(vLow < vHigh)) return {};
    const double a = vco.FrequencyAtVoltage(vLow), b = vco.FrequencyAtVoltage(vHigh);
    // The law is taken to give no frequencies only when neither end gives a positive one.
    if (!(a > 0.0) && !(b > 0.0)) return {};
    const double lowest = std::min(a, b), highest = std::max(a, b);
    // Channels are scaled to VCO frequency. With divider 2 and multiplier 1, channels 433 to 435
    // MHz need 866 to 870 MHz, which a VCO tuning 860 to 868 MHz misses.
    const double scale = static_cast<double>(spec.vcoDivider) * spec.vcoMultiplier;
    const double first = spec.firstChannel * scale, last = spec.lastChannel * scale;
    // The min and max allow the first channel to lie above the last.
    if (lowest <= std::min(first, last) && std::max(first, last) <= highest) return {};
    auto volts = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.4g V", v);
        return std::string(text);
    };
    std::string text = "the VCO tunes " + Eng(lowest, "Hz") + " to " + Eng(highest, "Hz") + " over " +
                       volts(vLow) + " to " + volts(vHigh) + ", the channels " +
                       Eng(spec.firstChannel, "Hz") + " to " + Eng(spec.lastChannel, "Hz");
    // The VCO-side channel range is added only when it differs from the channels' own.
    if (scale != 1.0) text += " need it at " + Eng(first, "Hz") + " to " + Eng(last, "Hz");
    return text;
}
