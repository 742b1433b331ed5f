#pragma once
// What a run of Design Properties changed in the design record, said as the
// wizard's pages name it ("Channel Width 100kHz -> 50kHz"), so that the log
// can give the reason for the values the change moved.

#include <string>
#include <vector>

class DesignSpecification;
class ELO_VCO;
struct DesignModels;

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

// The design's VCO as the parameter list holds it now (the values the tuning
// law uses, whatever the VCO record it was made from says).
struct VcoInUse {
    double kv = 0.0;       // Hz/V
    double fV0 = 0.0;      // Hz
    double v0 = 0.0;       // V
    double inputCap = 0.0; // F
};

// The VCO's values in use; its Kv at the VCO frequency `f` (Hz) for a law
// that has no single Kv (a tuning table).
VcoInUse VcoInUseOf(ELO_VCO& vco, double f);

// The tuning voltages (V) the loop can give the VCO, bounded as the transient
// analysis bounds its start: the charge pump's output range, and with the
// active filter that range through the stage gain within the op-amp's
// output. False without a PLL.
bool LoopTuningRange(DesignModels& models, double& low, double& high);

// Before the wizard runs on `pending`: its VCO page shows the Kv in use.
void ShowVcoInUse(DesignSpecification& pending, const VcoInUse& now);

// After Finish: the VCO records change only where the VCO page changed them.
// Left alone, `after` takes the records of `before` again, so that the VCO
// keeps its law and every value. A Kv typed for the custom VCO it had makes
// that VCO a "Kv and f(V0)" one with the new Kv, centred where it was.
void KeepVcoThePageLeft(const DesignSpecification& before, DesignSpecification& after, const VcoInUse& now);

// Why the VCO cannot tune to the VCO frequencies of the design's channels
// over the tuning voltages `vLow` to `vHigh` (V): its range and the
// channels'; empty when it reaches them, or when its law gives no
// frequencies for voltages.
std::string VcoReachProblem(ELO_VCO& vco, const DesignSpecification& spec, double vLow, double vHigh);
