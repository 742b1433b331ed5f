#include "design/property_changes.h"

#include "framework/eng_numbers.h"
#include "pll/design_spec.h"
#include "pll/pll_setup.h"

#include <functional>

namespace {

std::string Eng(double value, const char* unit) {
    return EngineeringText(value, unit, EngPrefix, CountSignificantDigits(value, 9));
}

std::string CrystalText(const DesignSpecification& s) {
    return s.HasDesignFlag(DesignSpecification::CrystalSpecified) ? Eng(s.crystalFrequency, "Hz")
                                                                  : "chosen by the plan";
}

std::string VcoText(const DesignSpecification& s) {
    if (!s.HasDesignFlag(DesignSpecification::ExternalVco)) return "the chip's";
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
