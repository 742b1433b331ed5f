#pragma once
// The passive third-order charge-pump loop filter ("CPP_3C"): C1 from the
// pump node V0 to ground, R1 in series with C2 from V0 to ground (the zero),
// R2 from V0 to the tuning node V2 and C3 from V2 to ground, in parallel with
// the VCO's input capacitance.

#include "pll/loop_filter_nodes.h"
#include "pll/loop_filter_synthesis.h"

class ELO_LoopFilterP3C : public ELO_ThreeNodeLoopFilter {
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
    double InitStates(IntegrationContext& context, Vector<double>& states, double tuningVoltage) override;
    int Step(IntegrationContext& context, Vector<double>& newStates,
             const Vector<double>& oldStates) override;
    void UpdateComponentStates() override;
    std::vector<ELDouble*> Components() override { return {&c1, &c2, &c3, &r1, &r2}; }
    void AttachSchematicLabels(YASubSchematic* cell, int attach) override;
    void ComputeComponents(YARecalcManager* manager) override;
    void SerializeFilter(qw::Archive& ar) override;

    int UpdateFromView(int parameterId) override;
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

private:
    // h/(C2 R1), h/(R1 C1'), h/(C1' R2), h/(R2 C3'), 1/(h/(C2 R1) + 1),
    // 1/(h/(R2 C3') + 1), the determinant of the node equations, and the
    // products o t and m l of the pump-node equation.
    enum { kHA, kM, kO, kR, kL, kT, kDet, kOT, kML, kCount };
    StepCoefficientCache<kCount> stepCoefficients;
};
