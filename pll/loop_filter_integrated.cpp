/*
 * Models the on-chip dual-path filter from the chip's mode table. The table is loaded from the
 * chip's auxiliary data once per chip code. The Design choice picks a row by data rate, the first
 * row, or manual entry, and the row's values are copied into the parts and the PLL's pump current.
 * Recompute runs the sequence: reload the tables when the spec asks, default the choice, apply the
 * row, rebuild the coefficients from the parts, the Kv ratio and the pump-current ratio, then
 * measure the loop. ComputeComponents does nothing here.
 */
#include "pll/loop_filter_integrated.h"

#include "elements/library_object.h"
#include "framework/message_texts.h"
#include "framework/numeric_helpers.h"
#include "framework/param_list.h"
#include "framework/recalc_manager.h"
#include "platform/archive.h"
#include "pll/design_context.h"
#include "pll/design_spec.h"

#include <algorithm>
#include <cmath>

int ELO_LoopFilterIntegrated::ModeTable::RowCount() const {
    // Rows are limited by the shortest per-row column. Example: 4 mode names and 3 Cz entries give
    // 3 rows. The ModeFlags, DRmin and Kv columns are not counted.
    int rows = modeNames.size;
    for (const Vector<double>* column : {&drMax, &icp, &icpLpf, &r1p, &c1p, &cz, &r2pi, &c2pi, &r2pl, &c2pl})
        rows = std::min(rows, column->size);
    return rows;
}

ELO_LoopFilterIntegrated::ELO_LoopFilterIntegrated(YAWorkbookDocObject* document, DesignContext& context)
    : ELO_LoopFilter("LF_INTEGRATED", document, context) {
    hasLastPole = 1;
    DeclareParameter(design, "Design", kDesign);
    DeclareParameter(data, "Data", kData);
    DeclareParameter(icpLpf, "Icp LPF", kIcpLpf);
    DeclareParameter(cz, "Cz", kCz);
    DeclareParameter(r2pi, "R2pi", kR2pi);
    DeclareParameter(c2pi, "C2pi", kC2pi);
    DeclareParameter(c1p, "C1p", kC1p);
    DeclareParameter(r1p, "R1p", kR1p);
    DeclareParameter(r2pl, "R2pl", kR2pl);
    DeclareParameter(c2pl, "C2pl", kC2pl);
    // ShowDataOptions runs while the table is still empty, so at first "Manual" is the only
    // option.
    data.flags |= ELModel::ListMode;
    ShowDataOptions();
}

lf::IntegratedParts ELO_LoopFilterIntegrated::Parts() const {
    return {icpLpf.value, cz.value, r2pi.value, c2pi.value, c1p.value, r1p.value, r2pl.value, c2pl.value};
}

int ELO_LoopFilterIntegrated::DesignId() const {
    // Any id other than first row or manual, an unknown one included, is treated as by data rate.
    const int id = const_cast<ELModel&>(design).GetSelectedId();
    return (id == kFirstRow || id == kManual) ? id : kByDataRate;
}

ELDouble* ELO_LoopFilterIntegrated::PllIcp() const {
    // May be null when the PLL model has no Icp. Its callers check for that.
    return ModelParameter(static_cast<int>(DesignContext::Model::PLL), "Icp");
}

std::complex<double> ELO_LoopFilterIntegrated::GetImpedance(double f) const {
    return lf::IntegratedImpedance(coefficients, f);
}

double ELO_LoopFilterIntegrated::GetNoiseDensity(double f) const {
    return lf::IntegratedNoise(coefficients, f);
}

void ELO_LoopFilterIntegrated::ShowDataOptions() {
    std::vector<std::string> names;
    for (int i = 0; i < table.modeNames.size; ++i) names.push_back(table.modeNames[i]);
    names.push_back("Manual");
    // The shown text survives SetOptions and is reselected afterwards.
    const std::string shown = data.text;
    data.SetOptions(&names, 1);
    if (!shown.empty()) ShowMode(shown);
}

void ELO_LoopFilterIntegrated::ShowMode(const std::string& name) {
    data.SelectText(name, 1);
    // The row shows text only; its index follows the text among the mode
    // names, as a design read back finds it, so that the record is the same.
    const auto at = std::find(data.options.begin(), data.options.end(), name);
    // The index changes only when the name is among the options.
    if (at != data.options.end()) data.selectedIndex = static_cast<int>(at - data.options.begin());
}

void ELO_LoopFilterIntegrated::LoadTables() {
    const DesignSpecification& spec = context.Spec();
    // The chip code is recorded even when the chip has no auxiliary data, so such a chip is not
    // read again until the code changes.
    if (spec.chipCode == tableChipCode) return;
    tableChipCode = spec.chipCode;
    // A chip without auxiliary data, or a model without some of the columns,
    // leaves what was loaded before.
    if (LibraryObject* aux = context.ChipAuxData()) {
        Vector<std::string> names;
        // Names and each column are replaced only when the read returns entries.
        if (aux->GetModeNames(names) > 0) table.modeNames = names;
        const std::pair<const char*, Vector<double>*> columns[] = {{"ModeFlags", &table.modeFlags},
                                                                   {"DRmin", &table.drMin},
                                                                   {"DRmax", &table.drMax},
                                                                   {"Icp", &table.icp},
                                                                   {"IcpLPF", &table.icpLpf},
                                                                   {"R1p", &table.r1p},
                                                                   {"C1p", &table.c1p},
                                                                   {"Cz", &table.cz},
                                                                   {"R2pi", &table.r2pi},
                                                                   {"C2pi", &table.c2pi},
                                                                   {"R2pl", &table.r2pl},
                                                                   {"C2pl", &table.c2pl},
                                                                   {"KvTable", &table.kvTable},
                                                                   {"KvLPF", &table.kvLpf}};
        for (const auto& [name, column] : columns) {
            Vector<double> values;
            if (aux->GetDoubleVector(name, values) > 0) *column = values;
        }
    }
    // The options are rebuilt from whatever table is now held.
    ShowDataOptions();
}

void ELO_LoopFilterIntegrated::ApplyDesignRow() {
    const int mode = DesignId();
    const int rows = table.RowCount();
    if (mode == kManual || rows == 0) {
        // Without a usable table the values stay as they are, as in manual mode.
        ShowMode("Manual");
    } else {
        int m = 0;
        if (mode == kByDataRate) {
            // Only the first RowCount entries of DRmax take part in choosing by data rate. The
            // first-row choice keeps m = 0.
            std::vector<double> drMax(table.drMax.elements, table.drMax.elements + rows);
            m = lf::SelectModeRow(drMax, context.Spec().dataRate);
        }
        ShowMode(table.modeNames[m]);
        // The row's values take the place of any the user typed in manual
        // mode, the PLL's charge pump current among them.
        const std::string why = "Set by the integrated loop filter's row \"" + table.modeNames[m] + "\"";
        cz.ReplaceUserValue(table.cz[m], why);
        r2pi.ReplaceUserValue(table.r2pi[m], why);
        c2pi.ReplaceUserValue(table.c2pi[m], why);
        icpLpf.ReplaceUserValue(table.icpLpf[m], why);
        c1p.ReplaceUserValue(table.c1p[m], why);
        r1p.ReplaceUserValue(table.r1p[m], why);
        r2pl.ReplaceUserValue(table.r2pl[m], why);
        c2pl.ReplaceUserValue(table.c2pl[m], why);
        // The PLL's Icp is overwritten only when the PLL model has one.
        if (ELDouble* icp = PllIcp()) icp->ReplaceUserValue(table.icp[m], why);
    }
    UpdateIntegratedStates(true);
}

void ELO_LoopFilterIntegrated::UpdateIntegratedStates(bool redraw) {
    // Zero, pole and last pole are hidden and the Data row is shown. The parts and the PLL's Icp
    // are editable only in manual mode.
    for (ELDouble* p : {&zeroLoc, &poleLoc, &lastPole})
        if (p->row) p->row->shown = 0;
    if (data.row) data.row->shown = 1;
    const bool manual = DesignId() == kManual;
    SetPartStates({&cz, &r2pi, &c2pi, &icpLpf, &c1p, &r1p, &r2pl, &c2pl, PllIcp()}, manual, false);
    // The bandwidth and margin are results here.
    for (ELDouble* p : {&loopBandwidth, &phaseMargin}) {
        p->SetEditable(false);
        p->flags &= ~ELDouble::Linkable;
    }
    if (redraw && listView) listView->UpdateRows();
}

void ELO_LoopFilterIntegrated::TakeUserDesign(const UserDesign& old) {
    auto note = [&old](ELDouble& p, const ELDouble::UserState& saved) {
        // Only values the user had set get a note. Example: a bandwidth typed for the passive
        // filter is named as not applying here.
        if (saved.bits & ELDouble::UserValue)
            p.replacedNote = "Measured from the integrated loop filter's parts; the " +
                             p.FormatTypedNumber(saved.value) + " set for the " + old.fromType +
                             " filter does not apply";
    };
    note(loopBandwidth, old.loopBandwidth);
    note(phaseMargin, old.phaseMargin);
}

void ELO_LoopFilterIntegrated::UpdateParameterStates() {
    // Linkable is set on every update. Recompute uses it, together with the absence of a user
    // choice, to default the Design to by data rate.
    design.flags |= ELModel::Linkable;
    design.RefreshState();
    UpdateIntegratedStates(false);
}

int ELO_LoopFilterIntegrated::UpdateFromView(int parameterId) {
    // A Design change applies its row at once and reports changed components.
    if (parameterId == kDesign) {
        ApplyDesignRow();
        NotifyChanged(kComponentsChanged);
        return 1;
    }
    // Only ids from kIcpLpf to kC2pl are parts. kData and kDesign fall outside that range.
    return PartsUpdateFromView(parameterId, kIcpLpf, kC2pl);
}

void ELO_LoopFilterIntegrated::UpdateCoefficients() {
    // Icp LPF is not required to be positive; all other parts are.
    RequirePositive({{"Cz", cz.value},
                     {"R2pi", r2pi.value},
                     {"C2pi", c2pi.value},
                     {"C1p", c1p.value},
                     {"R1p", r1p.value},
                     {"R2pl", r2pl.value},
                     {"C2pl", c2pl.value}});
    const DesignSpecification& spec = context.Spec();
    double fVco = 0.0;
    if (const ELDouble* channel =
            ModelParameter(static_cast<int>(DesignContext::Model::Frequency), "Frequency"))
        fVco = spec.vcoDivider * channel->value;
    double kvRatio = coefficients.kvRatio;
    // The previous Kv ratio stays unless both Kv tables hold at least two entries and Kv at the
    // VCO is positive. Example: 20 MHz/V and 5 MHz/V give 0.25.
    if (table.kvTable.size >= 2 && table.kvLpf.size >= 2) {
        kvAtVco = InterpolateClamped(fVco, table.kvTable);
        const double kvLpf = InterpolateClamped(fVco, table.kvLpf);
        if (kvAtVco > 0.0) kvRatio = kvLpf / kvAtVco;
    }
    // Without the PLL's pump current there is no loop gain to speak of.
    const ELDouble* icp = PllIcp();
    // The negated test also rejects a NaN pump current.
    if (!icp || !(icp->value > 0.0)) throw XRecalc(msg::kZeroLoopGain);
    coefficients =
        lf::IntegratedCoefficientsFrom(Parts(), kvRatio, icpLpf.value / icp->value, IsSwitchedOff(r1p));
}

void ELO_LoopFilterIntegrated::Recompute(YARecalcManager* manager, int forced) {
    // Reloaded tables force the row to be applied again.
    if (SpecAsksReload()) {
        LoadTables();
        forced = 1;
    }
    bool changed = false;
    // A choice that the user did not make and that is linkable falls back to by data rate, which
    // also reapplies the row.
    if (!design.Has(ELModel::UserChoice) && design.Has(ELModel::Linkable) && DesignId() != kByDataRate) {
        design.SetCalculatedChoice(kByDataRate);
        changed = true;
    }
    if (changed || forced) ApplyDesignRow();
    // Coefficients are rebuilt on every recompute, whether or not a row was applied.
    UpdateCoefficients();
    MeasureLoop(manager);
}

void ELO_LoopFilterIntegrated::SerializeFilter(qw::Archive& ar) {
    StartFilterRecord(ar);
    design.Serialize(ar);
    data.Serialize(ar);
    // Coefficients are not stored; Recompute rebuilds them.
    for (ELDouble* p : {&icpLpf, &cz, &r2pi, &c2pi, &c1p, &r1p, &r2pl, &c2pl}) p->Serialize(ar);
}
