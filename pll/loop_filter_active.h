#pragma once
// The active charge-pump loop filter ("AMP_P2C"): a passive second-order
// network at the pump (C1, and R1 in series with C2) feeds a non-inverting
// op-amp stage of gain G = 1 + R4/R3, so that a low-voltage charge pump can
// reach a high tuning voltage; R2 into C3 (with the VCO's input capacitance)
// follows before the VCO.

#include "pll/loop_filter_nodes.h"
#include "pll/loop_filter_synthesis.h"
#include "pll/op_amp_object.h"

class ELO_LoopFilterA_CP : public ELO_ThreeNodeLoopFilter {
public:
    enum ComponentId { kC1 = 10, kC2 = 11, kC3 = 12, kR1 = 13, kR2 = 14, kR3 = 15, kR4 = 16 };
    static constexpr double kSmallestC3 = 1e-18;
    // R3 when the user has not chosen one, ohm.
    static constexpr double kDefaultR3 = 1000.0;

    ELO_LoopFilterA_CP(YAWorkbookDocObject* document, DesignContext& context);

    std::string GetTypeName() const override { return "AMP_P2C"; }
    int GetHelpId() const override { return 20102; }
    std::complex<double> GetImpedance(double f) const override;
    double GetNoiseDensity(double f) const override;
    double GetOpAmpOffset() const override;
    double AddOpAmpOffset(double leakage) const override;
    void SaveTransientState() override { savedOpAmp = opAmp.SaveTransientState(); }
    void RestoreTransientState() override { opAmp.RestoreTransientState(savedOpAmp); }
    // Transient simulation: the three node voltages (pump node, the node
    // between R1 and C2, tuning node) stepped by backward Euler.
    double InitStates(IntegrationContext& context, Vector<double>& states, double tuningVoltage) override;
    int Step(IntegrationContext& context, Vector<double>& newStates,
             const Vector<double>& oldStates) override;
    void UpdateComponentStates() override;
    std::vector<ELDouble*> Components() override { return {&c1, &c2, &c3, &r1, &r2, &r3, &r4}; }
    void ConnectSources() override;
    void AttachSchematicLabels(YASubSchematic* cell, int attach) override;
    void ComputeComponents(YARecalcManager* manager) override;
    void SerializeFilter(qw::Archive& ar) override;

    int UpdateFromView(int parameterId) override;
    int OnTreeNotify(int event, int value) override;
    void OnListViewAttached(EdListModel* view) override;
    void SettleParameterStates() override;

    lf::ActiveParts Parts() const;
    void UpdateCoefficients();
    // Sets R3 and R4 (those the user has not set) for the stage gain that the
    // tuning range needs; true when either changed.
    bool UpdateGainResistors();
    // The gain resistors come before the loop design, so the parts shown
    // after one recalculation belong to the gain that is shown.
    bool UpdateFixedParts() override { return UpdateGainResistors(); }
    // The chip's highest charge-pump output voltage, V (0 when unknown).
    double PumpVoltageMax() const;

    ELDouble c1;
    ELDouble c2;
    ELDouble c3;
    ELDouble r1;
    ELDouble r2;
    ELDouble r3;
    ELDouble r4;
    ELO_OpAmp opAmp;
    lf::ActiveCoefficients coefficients;

private:
    ELO_OpAmp::TransientState savedOpAmp;
    // h/(R1 C1'), h/(R1 C2), h/(C3' R2) and the divisor of the pump-node
    // equation.
    enum { kV, kA, kJ, kPumpDivisor, kCount };
    StepCoefficientCache<kCount> stepCoefficients;
};
