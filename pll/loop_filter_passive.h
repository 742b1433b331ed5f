#pragma once
// The passive third-order charge-pump loop filter ("CPP_3C"): C1 from the
// pump node V0 to ground, R1 in series with C2 from V0 to ground (the zero),
// R2 from V0 to the tuning node V2 and C3 from V2 to ground, in parallel with
// the VCO's input capacitance.

#include "pll/loop_filter.h"
#include "pll/loop_filter_synthesis.h"

class ELO_LoopFilterP3C : public ELO_LoopFilter {
public:
    enum ComponentId { kC1 = 10, kC2 = 11, kC3 = 12, kR1 = 13, kR2 = 14 };
    // C3 when the VCO's input capacitance alone exceeds what the design needs.
    static constexpr double kSmallestC3 = 1e-15;

    ELO_LoopFilterP3C(YAWorkbookDocObject* document, DesignContext& context);

    std::string GetTypeName() const override { return "CPP_3C"; }
    int GetHelpId() const override { return 20101; }
    std::complex<double> GetImpedance(double f) const override;
    double GetNoiseDensity(double f) const override;
    // Transient simulation: the three node voltages (pump node, the node
    // between R1 and C2, tuning node) stepped by backward Euler.
    bool SupportsTransient() const override;
    void AllocateStates(int& nextIndex) override;
    double InitStates(IntegrationContext& context, Vector<double>& states, double tuningVoltage) override;
    void GetStateRecord(IntegrationContext& context, const Vector<double>& states) override;
    int Step(IntegrationContext& context, Vector<double>& newStates,
             const Vector<double>& oldStates) override;
    double GetOutputVoltage(const Vector<double>& states) const override;
    void UpdateComponentStates() override;
    void AttachSchematicLabels(YASubSchematic* cell, int attach) override;
    void ComputeComponents(YARecalcManager* manager) override;
    void SerializeFilter(qw::Archive& ar) override;

    int UpdateFromView(int parameterId) override;
    void Recompute(YARecalcManager* manager, int forced) override;
    // The Build event snaps the parts to the design's preferred series.
    int OnTreeNotify(int event, int value) override;

    lf::P3CParts Parts() const;
    // The impedance and noise coefficients from the present values.
    void UpdateCoefficients();

    ELDouble c1;
    ELDouble c2;
    ELDouble c3;
    ELDouble r1;
    ELDouble r2;
    lf::P3CCoefficients coefficients;
    double r1Step = 0.0;
    int s0 = -1, s1 = -1, s2 = -1;
};
