/*
 * Gives the passive and active charge-pump filters their shared three-node state handling.
 * AllocateStates takes three consecutive slots of the integrator's state vector, and StartStates
 * fills them at the start of a run. GetStateRecord and GetOutputVoltage both read the tuning node
 * from slot s2.
 */
#include "pll/loop_filter_nodes.h"

#include "framework/data_flow.h"
#include "pll/integration_context.h"

void ELO_ThreeNodeLoopFilter::AllocateStates(int& nextIndex) {
    s0 = nextIndex++;
    s1 = nextIndex++;
    s2 = nextIndex++;
}

void ELO_ThreeNodeLoopFilter::GetStateRecord(IntegrationContext& context, const Vector<double>& states) {
    context.tuningVoltage = states[s2];
}

double ELO_ThreeNodeLoopFilter::GetOutputVoltage(const Vector<double>& states) const {
    return states[s2];
}

void ELO_ThreeNodeLoopFilter::Recompute(YARecalcManager* manager, int forced) {
    // After a reload the labels are bound again and the base recompute is forced, so the whole
    // loop is designed anew.
    if (SpecAsksReload()) {
        RebindSchematicLabels();
        forced = 1;
    }
    // The fixed parts are settled before the base recompute, so the loop design sees their new
    // values.
    if (UpdateFixedParts()) YADataUser::flags |= kComponentsChanged;
    ELO_LoopFilter::Recompute(manager, forced);
}

double ELO_ThreeNodeLoopFilter::StartStates(Vector<double>& states, double node, double tuning, double r1) {
    states[s0] = states[s1] = node;
    states[s2] = tuning;
    r1Step = r1;
    return node;
}

void ELO_ThreeNodeLoopFilter::HoldClampedNode(const IntegrationContext& context, Vector<double>& next,
                                              const Vector<double>& old, double kR1C2, double kR2C3,
                                              double outputDrive) const {
    const double vc = context.clampValue;
    next[s0] = vc;
    // V1 still charges from the held V0 through R1, and V2 from the given drive, so the network
    // keeps moving while V0 is pinned.
    next[s1] = RcStep(old[s1], vc, kR1C2);
    next[s2] = RcStep(old[s2], outputDrive, kR2C3);
}
