#pragma once
// What the passive and the active charge-pump filters share. Both show their
// parts on the schematic's loop-filter cell, so a reloaded design binds the
// labels again before the loop is designed. In the transient simulation both
// step a network of three nodes (the pump node V0, the node between R1 and
// C2, and the tuning node V2) by backward Euler, hold V0 at the clamp voltage
// while the pump output is clamped, and hand V2 to the VCO.

#include "pll/loop_filter.h"

#include <array>
#include <limits>
#include <utility>

// The step coefficients of a filter for a step length h. A run takes most of
// its steps at one length (the largest step), with event steps of other
// lengths between them, so two sets are kept: one for a length asked for
// again while it was the latest, and one for the latest new length, which
// each new length replaces. The divisions that make the coefficients are then
// not repeated at every step. Cleared whenever the parts change.
template <int N>
class StepCoefficientCache {
public:
    using Coefficients = std::array<double, N>;

    void Clear() { kept = latest = Entry{}; }
    // The coefficients for h; `make(h, k)` fills them when h is not kept.
    template <class Make>
    const Coefficients& Get(double h, Make&& make) {
        if (h == kept.h) return kept.k;
        if (h == latest.h) {
            std::swap(kept, latest);
            return kept.k;
        }
        latest.h = kNone; // until the coefficients are complete
        make(h, latest.k);
        latest.h = h;
        return latest.k;
    }

private:
    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN(); // equal to no length
    struct Entry {
        double h = kNone;
        Coefficients k{};
    };
    Entry kept, latest;
};

class ELO_ThreeNodeLoopFilter : public ELO_LoopFilter {
public:
    using ELO_LoopFilter::ELO_LoopFilter;

    bool SupportsTransient() const override { return true; }
    // V0, V1, V2 in this order.
    void AllocateStates(int& nextIndex) override;
    void GetStateRecord(IntegrationContext& context, const Vector<double>& states) override;
    double GetOutputVoltage(const Vector<double>& states) const override;
    // A reloaded design binds the schematic's labels again and designs the
    // whole loop; parts the design does not choose are settled first.
    void Recompute(YARecalcManager* manager, int forced) override;
    // Sets the parts that the loop design depends on but does not choose;
    // true when any changed.
    virtual bool UpdateFixedParts() { return false; }

    double r1Step = 0.0; // R1 as the steps use it, ohm
    int s0 = -1, s1 = -1, s2 = -1;

protected:
    // Backward Euler on a node charged through a resistor from `drive`:
    // C dV/dt = (drive - V) / R, with k = h / (R C).
    static double RcStep(double old, double drive, double k) { return (k * drive + old) / (k + 1.0); }
    // The start of a run: V0 and V1 at `node`, V2 at `tuning`, and R1 as the
    // steps use it; returns the node voltage.
    double StartStates(Vector<double>& states, double node, double tuning, double r1);
    // The pump output is clamped: V0 is held at the clamp voltage, C2 charges
    // from it through R1 (kR1C2 = h / (R1 C2)) and C3' through R2 from
    // `outputDrive` (kR2C3 = h / (R2 C3')).
    void HoldClampedNode(const IntegrationContext& context, Vector<double>& next, const Vector<double>& old,
                         double kR1C2, double kR2C3, double outputDrive) const;
};
