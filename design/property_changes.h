#pragma once
// What a run of Design Properties changed in the design record, said as the
// wizard's pages name it ("Channel Width 100kHz -> 50kHz"), so that the log
// can give the reason for the values the change moved.

#include <string>
#include <vector>

class DesignSpecification;

struct PropertyChange {
    std::string label; // as the wizard or the parameter list names it
    std::string before;
    std::string after;
};

// The properties that differ between `before` and `after`, in the order of
// the wizard's pages.
std::vector<PropertyChange> ChangedProperties(const DesignSpecification& before,
                                              const DesignSpecification& after);

// "Label before -> after" for each change, joined with ", ".
std::string DescribeChanges(const std::vector<PropertyChange>& changes);
