#pragma once
// The design's VCO: the model object that shows the VCO record of the design
// (the chip's on-chip VCO, a library VCO or a custom one) as parameters, keeps
// its tuning law consistent and answers frequency at a voltage, voltage at a
// frequency and the tuning sensitivity Kv at a frequency for the analyses.

#include "elements/el_double.h"
#include "elements/el_model.h"
#include "elements/el_object.h"
#include "framework/containers.h"
#include "pll/osc_noise.h"
#include "pll/vco_record.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class DesignContext;
class SimpleIniFile;
class YAInterpolatingTable;
class YARealResult;
class YAStringSource;
namespace qw {
class Archive;
}

// A tuning law given as a table of tuning sensitivity against frequency: the
// on-chip VCOs whose Kv varies across the band. The frequency follows
// df/dV = Kv(f) from the point (V0, f0); Kv is interpolated linearly between
// the table's frequencies and held at its end values outside them, so on each
// piece dV = df / (a + b f) integrates in closed form to a logarithm.
class KvTableLaw {
public:
    // Takes interleaved (frequency Hz, Kv Hz/V) pairs. False, with the reason,
    // unless there are at least two pairs (an even count of at least 4
    // numbers), the frequencies rise strictly and every Kv is above 0.
    bool Set(const Vector<double>& interleaved, std::string& why);
    bool IsUsable() const { return freqs_.Size() >= 2; }

    // Kv at a frequency (Hz/V), held at the ends.
    double KvAt(double f) const;
    // The tuning voltage (V) at frequency f, for the law through (V0, f0).
    double VoltageAt(double f, double V0, double f0) const;
    // The frequency (Hz) at voltage V, for the law through (V0, f0); never
    // below 0.
    double FrequencyAt(double V, double V0, double f0) const;

private:
    // The integral of df / Kv(f) from the first table frequency to f (V).
    double Integral(double f) const;

    Vector<double> freqs_;
    Vector<double> kvs_;
    Vector<double> cumulative_; // Integral at each table frequency
};

class ELO_VCO : public ELObject {
public:
    enum Id {
        kName = -1,
        kType = 1,
        kTuningBand = 2,
        kTuningLaw = 3,
        kKv = 4,
        kFV0 = 5,
        kV0 = 6,
        kV1 = 7,
        kF1 = 8,
        kV2 = 9,
        kF2 = 10,
        kInputCap = 11,
        kDividerN = 12,
        kLext = 13,
    };
    // Bits of `flags`.
    static constexpr std::uint32_t kKvTableInUse = 0x1;
    static constexpr std::uint32_t kNoiseOff = 0x20; // kept in the design file; never set here
    static constexpr std::uint32_t kExternal = 0x40;
    // In the design file's copy of `flags` only: which of the eight tuning
    // values (Kv, f(V0), V0, V1, F1, V2, F2, Input Cap., in that order from
    // bit 8) the user set.
    static constexpr int kUserBitsShift = 8;
    static constexpr std::uint32_t kUserLaw = 0x10000; // the user chose the tuning law
    static constexpr std::uint32_t kUserBits = (0xFFu << kUserBitsShift) | kUserLaw;
    // Results by kind.
    enum ResultKind { kTuningLawResult = 0, kSensitivityResult = 1, kPhaseNoiseResult = 2 };
    // Data-flow aspects: 2 the tuning law changed, 4 the phase noise changed.
    static constexpr std::uint32_t kTuningAspect = 2;
    static constexpr std::uint32_t kNoiseAspect = 4;
    static constexpr std::uint16_t kRecordVersion = 2;
    // The highest voltage the Kv law is laid out to, V.
    static constexpr double kKvLawTopVoltage = 5.0;

    // Registers with `context`, which must outlive the object.
    ELO_VCO(YAWorkbookDocObject* document, DesignContext& context);
    ~ELO_VCO() override;

    // Tuning sensitivity (Hz/V) at a VCO frequency (Hz); 0 where the law
    // gives none.
    double GetKv(double f);
    // With the chip's Kv table in use the Kv row shows the table's Kv at the
    // VCO frequency `f` (Hz), the one the loop is designed with; the stored
    // Kv stays 0, which is what tells the design to take the table.
    void ShowKvAt(double f);
    // VCO frequency (Hz) at a tuning voltage (V); never below 0.
    double FrequencyAtVoltage(double V);
    // True for the straight-line laws (Kv without the chip's Kv table, two
    // points, centre and Kv), with FrequencyAtVoltage(V) = max(0, (V - v0)
    // kv + fV0): a transient takes the line once instead of asking the law
    // at every step.
    bool LinearLaw(double& v0, double& kv, double& fV0);
    // Tuning voltage (V) for a VCO frequency (Hz); false where the law has
    // none (outside a table, a Kv of 0, the Multiband law).
    bool VoltageAtFrequency(double f, double& V);
    // Starts a transient at `fStart` (Hz): stores the voltage, frequency and
    // a phase of 0 at the state indices and returns the voltage. Throws
    // XRecalc when the start frequency is outside the tuning law.
    double InitTransient(double* state, double fStart);
    // Starts a power-on transient at tuning voltage `V`: the VCO runs at its
    // own frequency there, also below a tuning table's first voltage, where
    // the law extrapolates the table as it does during the run. Throws
    // XRecalc when the law gives no frequency above 0 there.
    double InitTransientAtVoltage(double* state, double V);

    // Derives the dependent values of the chosen tuning law; throws XRecalc
    // (message 225) for values that give no law.
    void ApplyTuningLaw();
    // Takes the design's VCO record again.
    void RefreshFromDesign();
    // Section "VCO" of the programming hand-off.
    void WriteProgrammingIni(SimpleIniFile& ini) const;
    virtual void Serialize(qw::Archive& ar);

    // --- ELObject.
    YAResult* CreateResult(int kind, const YARange* range) override;
    int FillResult(YAResult* result, int context) override;
    void UpdateParameterStates() override;
    void OnListViewAttached(EdListModel* view) override;
    void SettleParameterStates() override;
    int UpdateFromView(int parameterId) override;
    void MarkDirtyAspect() override;
    void Recompute(YARecalcManager* context, int forced) override;

    int SelectedLaw() const;
    bool IsExternal() const { return (flags & kExternal) != 0; }
    bool BandRowShown() const { return bandSelection != 0; }
    bool LextRowShown() const { return lextRowShown_; }
    // The record index of the chosen tuning band, -1 for none.
    int ChosenBand() const;
    const YAInterpolatingTable* TuningTable() const { return tuningTable.get(); }

    // The design schematic's side, filled by the design document (the sheet
    // is its own); empty members do nothing. bindChipLabels binds values to
    // the value labels of parts of the chip's cell (the on-chip VCO's tank
    // inductor), bindVcoLabels to those of the separate VCO's cell;
    // showChipComponent shows (mode 1) or hides (mode 0) a part of the chip's
    // cell by designator.
    using SchematicLabels = std::vector<std::pair<std::string, YAStringSource*>>;
    std::function<void(const SchematicLabels&)> bindChipLabels;
    std::function<void(const SchematicLabels&)> bindVcoLabels;
    std::function<void(const std::string& designator, int mode)> showChipComponent;

    VCOContext record;
    std::uint32_t flags = 0;
    std::unique_ptr<YAInterpolatingTable> tuningTable;
    int lextType = 0;
    Vector<double> kvTable; // interleaved (frequency Hz, Kv Hz/V)
    KvTableLaw kvLaw;
    int phaseIndex = -1; // positions in the transient simulation's state vector
    int voltageIndex = -1;
    int frequencyIndex = -1;
    ELModel name;
    ELModel type;
    ELModel tuningBand;
    ELModel tuningLaw;
    int bandSelection = 0;
    ELDouble kv;
    ELDouble fV0;
    ELDouble v0;
    ELDouble v1;
    ELDouble f1;
    ELDouble v2;
    ELDouble f2;
    ELDouble inputCap;
    int dividerOn = 0;
    int reservedInt = 1;
    ELDouble dividerN;
    double reservedDouble = 1.0;
    ELDouble lext;
    ELO_OscPhaseNoise noise;

private:
    void ClearOutputDivider();
    // The eight tuning values in their stored order.
    std::vector<ELDouble*> TuningValues();
    // Selects a tuning law, bringing back laws an earlier VCO removed.
    bool SelectLaw(int law);
    void ApplyVCORecord();
    void ApplyTuningValues(bool takeBestBand);
    void FillBandChoices(bool takeBestBand, bool allBands, double N, double s);
    bool CheckLext(bool fittingAllowed);
    void UpdateLextRow();
    // The values the chosen tuning law sets itself are the program's: not
    // offered for typing, and one the user had typed gives way with a note.
    void ShowLawValues();
    void BindSchematicLabels(bool external);
    void LoadTuningTable(const Vector<double>& points, double scale);
    YAInterpolatingTable& EnsureTuningTable();
    void RemoveTuningTable();
    double OutputDivider() const;
    void FillTuningResult(YARealResult& result, bool sensitivity);
    [[noreturn]] void LawError(const std::string& detail) const;
    // Stores a transient's start (V, Hz, phase 0) at the state indices.
    void StoreTransientStart(double* state, double V, double f) const;

    DesignContext& context_;
    std::unique_ptr<YAResult> placeholders_[3];
    std::unique_ptr<YARealResult> results_[3];
    bool lextRowShown_ = false;
    bool bandReloadPending_ = false;
    // The values were read from a design file: the next refresh from the
    // design keeps them while the design's VCO record is the one they were
    // made with.
    bool storedValuesPending_ = false;
    // The channels (Hz) and output divider of the last refresh from the
    // design: the tuning band and the inductor are chosen for them.
    struct ChannelSpan {
        double first = 0.0;
        double last = 0.0;
        int divider = 0;
        bool operator==(const ChannelSpan&) const = default;
    };
    ChannelSpan refreshedFor_;
    std::string kvTableProblem_; // why the chip's KvTable cannot be used
};
