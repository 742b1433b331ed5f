#pragma once
// The loop filter built into the chip with the on-chip dual-path filter
// ("Integrated"): its parts are not designed but taken from the chip's table
// of operating modes (by data rate, the first mode, or typed by hand). From
// them it computes the loop bandwidth and phase margin, the transimpedance and
// the noise. It takes no part in transient simulations.
//
// The filter has two paths summed at the VCO: an integrating path (the pump
// current into Cz, then R2pi to C2pi) and a proportional path driven by its
// own pump current (into R1p || C1p, then R2pl to C2pl) that tunes the VCO
// through a second varactor of sensitivity KvLPF.

#include "pll/loop_filter.h"
#include "pll/loop_filter_synthesis.h"

#include <string>
#include <vector>

class ELO_LoopFilterIntegrated : public ELO_LoopFilter {
public:
    enum ParamId {
        kDesign = 10,
        kIcpLpf = 11,
        kCz = 12,
        kR2pi = 13,
        kC2pi = 14,
        kC1p = 15,
        kR1p = 16,
        kR2pl = 17,
        kC2pl = 18,
        kData = 19,
    };
    // Ids of the Design choice.
    enum DesignMode { kByDataRate = 1, kFirstRow = 2, kManual = 3 };

    // One row of the chip's mode table per entry of each column; "KvTable"
    // and "KvLPF" are interleaved (frequency, Kv) pairs instead.
    struct ModeTable {
        Vector<std::string> modeNames;
        Vector<double> modeFlags, drMin, drMax, icp, icpLpf, r1p, c1p, cz, r2pi, c2pi, r2pl, c2pl, kvTable,
            kvLpf;
        // Rows that every per-row column can index.
        int RowCount() const;
    };

    ELO_LoopFilterIntegrated(YAWorkbookDocObject* document, DesignContext& context);

    std::string GetTypeName() const override { return "Integrated"; }
    int GetHelpId() const override { return 20103; }
    std::complex<double> GetImpedance(double f) const override;
    double GetNoiseDensity(double f) const override;
    void ComputeComponents(YARecalcManager*) override {}
    void SerializeFilter(qw::Archive& ar) override;

    // The loop here is what the chip's parts give: nothing of the user's loop
    // design carries over.
    void TakeUserDesign(const UserDesign& old) override;
    void UpdateParameterStates() override;
    int UpdateFromView(int parameterId) override;
    void Recompute(YARecalcManager* manager, int forced) override;

    // Reads the mode table from the chip's auxiliary data unless it is loaded
    // for the chip already.
    void LoadTables();
    // The values of the row the Design choice asks for.
    void ApplyDesignRow();
    void UpdateIntegratedStates(bool redraw);
    // Shows a mode name (or "Manual") in the "Mode" row.
    void ShowMode(const std::string& name);
    void UpdateCoefficients();
    int DesignId() const;
    lf::IntegratedParts Parts() const;

    ELModel design;
    ELModel data;
    ELDouble icpLpf;
    ELDouble cz;
    ELDouble r2pi;
    ELDouble c2pi;
    ELDouble c1p;
    ELDouble r1p;
    ELDouble r2pl;
    ELDouble c2pl;
    lf::IntegratedCoefficients coefficients;
    double kvAtVco = 0.0;
    int tableChipCode = -1;
    ModeTable table;

private:
    ELDouble* PllIcp() const;
    void ShowDataOptions();
};
