/*
 * Implements the design's VCO object, ELO_VCO, which takes a VCOContext record from the design
 * specification and maps it onto editable parameters. It also serves the tuning law to the rest of
 * the design through hooks registered with DesignContext. Recompute drives it: a reload flag in
 * the specification calls RefreshFromDesign, which keeps or replaces the user's values depending
 * on whether the record changed. ApplyTuningLaw then derives the values the chosen law does not
 * take as input. KvTableLaw turns a chip's Kv-against-frequency table into a law that converts
 * voltage to frequency and back. Results are created on demand, and Serialize stores the object
 * and marks its values so the next refresh keeps them.
 */
#include "pll/vco_object.h"

#include "elements/library_object.h"
#include "elements/param_value.h"
#include "framework/ini_text.h"
#include "framework/interp_table.h"
#include "framework/message_texts.h"
#include "framework/numeric_helpers.h"
#include "framework/param_list.h"
#include "framework/ranges.h"
#include "framework/recalc_manager.h"
#include "framework/results.h"
#include "platform/archive.h"
#include "platform/messages.h"
#include "pll/design_context.h"
#include "pll/design_spec.h"
#include "pll/freq_domain.h"
#include "pll/frequency_object.h"
#include "pll/vco_shortform.h"

#include <algorithm>
#include <cmath>

namespace {

// The record's design-file form: two records that give the same bytes are
// the same VCO.
std::vector<std::uint8_t> RecordBytes(const VCOContext& record) {
    // The record is copied because Serialize is called on a non-const object.
    VCOContext copy = record;
    qw::Archive ar;
    copy.Serialize(ar);
    return ar.TakeBytes();
}

} // namespace

bool KvTableLaw::Set(const Vector<double>& t, std::string& why) {
    // Everything is cleared first, so a table that fails the checks leaves empty arrays behind.
    freqs_.Clear();
    kvs_.Clear();
    cumulative_.Clear();
    const int n = t.Size();
    if (n < 4 || n % 2 != 0) {
        why = "KvTable needs an even count of at least 4 numbers";
        return false;
    }
    for (int i = 0; i < n; i += 2) {
        // Non-finite numbers are refused along with a Kv that is not above 0, so the logarithms
        // below never see a zero or a negative ratio.
        if (!std::isfinite(t[i]) || !std::isfinite(t[i + 1]) || !(t[i + 1] > 0.0)) {
            why = "KvTable values of Kv must be above 0";
            return false;
        }
        // Frequencies must rise strictly, which keeps every df below positive.
        if (i > 0 && !(t[i] > t[i - 2])) {
            why = "KvTable frequencies must rise";
            return false;
        }
    }
    const int pairs = n / 2;
    freqs_.dimension(pairs);
    kvs_.dimension(pairs);
    cumulative_.dimension(pairs);
    for (int i = 0; i < pairs; ++i) {
        freqs_[i] = t[2 * i];
        kvs_[i] = t[2 * i + 1];
    }
    cumulative_[0] = 0.0;
    for (int i = 1; i < pairs; ++i) {
        const double df = freqs_[i] - freqs_[i - 1];
        // cumulative_[i] is the voltage needed to tune from the first frequency to freqs_[i]. For
        // pairs (1e8, 1e7) and (2e8, 2e7): df = 1e8, b = 0.1, and the piece is ln 2 / 0.1 ≈ 6.93
        // V.
        const double b = (kvs_[i] - kvs_[i - 1]) / df;
        // On the piece Kv = k + b (f - fi): the integral of df / Kv is
        // ln(Kv(f) / k) / b, or (f - fi) / k where Kv is constant.
        const double piece = b == 0.0 ? df / kvs_[i - 1] : std::log(kvs_[i] / kvs_[i - 1]) / b;
        cumulative_[i] = cumulative_[i - 1] + piece;
    }
    return true;
}

double KvTableLaw::KvAt(double f) const {
    const int n = freqs_.Size();
    if (n == 0) return 0.0;
    // Outside the table Kv is held at the nearest end value.
    if (f <= freqs_[0]) return kvs_[0];
    if (f >= freqs_[n - 1]) return kvs_[n - 1];
    int i = 0;
    while (f > freqs_[i + 1]) ++i;
    return kvs_[i] + (kvs_[i + 1] - kvs_[i]) * (f - freqs_[i]) / (freqs_[i + 1] - freqs_[i]);
}

double KvTableLaw::Integral(double f) const {
    const int n = freqs_.Size();
    // Below the first frequency, and beyond the last, the integral continues with the end Kv, so
    // it goes negative below the table. Callers check IsUsable first, since this reads freqs_[0]
    // unguarded.
    if (f <= freqs_[0]) return (f - freqs_[0]) / kvs_[0];
    if (f >= freqs_[n - 1]) return cumulative_[n - 1] + (f - freqs_[n - 1]) / kvs_[n - 1];
    int i = 0;
    while (f > freqs_[i + 1]) ++i;
    const double b = (kvs_[i + 1] - kvs_[i]) / (freqs_[i + 1] - freqs_[i]);
    const double x = f - freqs_[i];
    // log1p(b·x/k) equals ln(Kv(f)/k) and keeps its precision for small steps.
    return cumulative_[i] + (b == 0.0 ? x / kvs_[i] : std::log1p(b * x / kvs_[i]) / b);
}

double KvTableLaw::VoltageAt(double f, double V0, double f0) const {
    if (!IsUsable()) return V0;
    // V = V0 plus the integral of df/Kv from f0 to f. With the table above, V0 = 0 and f0 = 1e8, f
    // = 2e8 gives about 6.93 V.
    return V0 + Integral(f) - Integral(f0);
}

double KvTableLaw::FrequencyAt(double V, double V0, double f0) const {
    if (!IsUsable()) return f0 > 0.0 ? f0 : 0.0;
    const int n = freqs_.Size();
    // g is the integral position the target voltage reaches, counted from the first table
    // frequency.
    const double g = V - V0 + Integral(f0);
    double f = 0.0;
    if (g <= 0.0) {
        f = freqs_[0] + g * kvs_[0];
    } else if (g >= cumulative_[n - 1]) {
        f = freqs_[n - 1] + (g - cumulative_[n - 1]) * kvs_[n - 1];
    } else {
        int i = 0;
        while (g > cumulative_[i + 1]) ++i;
        const double b = (kvs_[i + 1] - kvs_[i]) / (freqs_[i + 1] - freqs_[i]);
        const double dg = g - cumulative_[i];
        // The inverse of the logarithm above: Kv grows by exp(b dg).
        f = freqs_[i] + (b == 0.0 ? kvs_[i] * dg : kvs_[i] * std::expm1(b * dg) / b);
    }
    // A voltage far below the table can give a negative frequency, which is held at 0.
    return f > 0.0 ? f : 0.0;
}

// ---------------------------------------------------------------------------
// The VCO object

namespace {

const CStringWithID kLawTable[] = {
    {VCOContext::KvLaw, "Kv and f(V0)"},     {VCOContext::TwoPoint, "Two Points"},
    {VCOContext::TableLaw, "Tuning Table"},  {VCOContext::CentreLaw, "Kv about Centre"},
    {VCOContext::MultibandLaw, "Multiband"},
};
// Ids 0 and 1 match the type.SelectId calls for an on-chip and a separate VCO.
const CStringWithID kTypeTable[] = {{0, "Integrated"}, {1, "External"}};

// At most this many bands are offered in the band list.
constexpr int kMaxListedBands = 20;
constexpr int kTuningPoints = 60;
constexpr double kDefaultTopVoltage = 30.0; // V, the Kv and table laws' default plot range

struct ResultSpec {
    const char* name;
    std::uint32_t mask;
};
// One entry per result kind, indexed by kind 0–2, as CreateResult and the placeholders use them.
const ResultSpec kResults[3] = {{"TuningLaw", 3}, {"TuningSensitivity", 3}, {"PhaseNoise", 5}};

// A table a law can use: (voltage, frequency) pairs, an even count of at
// least 4 numbers.
bool UsableTable(const Vector<double>& t) {
    return t.Size() >= 4 && t.Size() % 2 == 0;
}

ParamValue Scaled(const ParamValue& v, double s) {
    ParamValue out = v;
    out.Scale(s);
    return out;
}

// A parameter with no row in a list view is left alone.
void ShowRow(ELVariable& p, bool on) {
    if (p.row) p.row->shown = on ? 1 : 0;
}

} // namespace

ELO_VCO::ELO_VCO(YAWorkbookDocObject* document, DesignContext& context)
    : ELObject("VCO", document), noise(document), context_(context) {
    DeclareParameter(name, "VCO", kName);
    DeclareParameter(type, "Type", kType);
    DeclareParameter(tuningBand, "Tuning Band", kTuningBand);
    DeclareParameter(tuningLaw, "Tuning Law", kTuningLaw);
    DeclareParameter(kv, "Kv", kKv);
    DeclareParameter(fV0, "f(V0)", kFV0);
    DeclareParameter(v0, "V0", kV0);
    DeclareParameter(v1, "V1", kV1);
    DeclareParameter(f1, "F1", kF1);
    DeclareParameter(v2, "V2", kV2);
    DeclareParameter(f2, "F2", kF2);
    DeclareParameter(inputCap, "Input Cap.", kInputCap);
    DeclareParameter(dividerN, "Divider N", kDividerN);
    DeclareParameter(lext, "Lext", kLext);
    // All five laws are offered, with the Kv law selected at first.
    tuningLaw.SetIdTable(kLawTable, 5, VCOContext::KvLaw);
    type.SetIdTable(kTypeTable, 2, 0);
    tuningBand.flags |= ELModel::ListMode;
    // The divider starts at 1 and Lext at 9e-9 until a record sets them.
    dividerN.SetValue(1.0, 0);
    lext.SetValue(9e-9, 0);
    noise.SetOwner(this, kNoiseAspect, msg::kBadTuningLaw);
    if (GetTemplateManager()) noise.BindTemplate();
    // Each result kind has a placeholder child until CreateResult makes the real result.
    for (int k = 0; k < 3; ++k) {
        placeholders_[k] = std::make_unique<YAResult>(this, kResults[k].name, k, 0);
        AddChildNotOwned(placeholders_[k].get());
    }
    YADataLink::Connect(this, &context_);
    DesignContext::ModelLinks links;
    links.node = this;
    links.serialize = [this](qw::Archive& ar) { Serialize(ar); };
    links.writeProgrammingIni = [this](SimpleIniFile& ini) { WriteProgrammingIni(ini); };
    DesignContext::VCOHooks hooks;
    hooks.kv = [this](double f) { return GetKv(f); };
    hooks.showKvAt = [this](double f) { ShowKvAt(f); };
    // The context reaches this object through these callbacks, so the destructor must unregister
    // it.
    context_.Register(this, std::move(links), std::move(hooks));
}

ELO_VCO::~ELO_VCO() {
    // Unregistering comes first, which removes the callbacks that capture this before any member
    // goes.
    context_.Unregister(this);
    if (listView) noise.AttachListView(0, nullptr);
    for (auto& r : results_)
        if (r) RemoveChild(r.get());
    for (auto& p : placeholders_)
        if (p) RemoveChild(p.get());
    RemoveTuningTable();
}

bool ELO_VCO::SelectLaw(int law) {
    if (tuningLaw.SelectId(law)) return true;
    // A law an earlier VCO did not offer (a custom VCO has no table law)
    // comes back with the full list.
    if (law < VCOContext::KvLaw || law > VCOContext::MultibandLaw) return false;
    tuningLaw.SetIdTable(kLawTable, 5, law);
    return tuningLaw.SelectId(law);
}

int ELO_VCO::SelectedLaw() const {
    // The const_cast is needed because GetSelectedId is not const.
    return const_cast<ELModel&>(tuningLaw).GetSelectedId();
}

[[noreturn]] void ELO_VCO::LawError(const std::string& detail) const {
    throw XRecalc(msg::kBadTuningLaw, detail);
}

double ELO_VCO::OutputDivider() const {
    return dividerOn ? dividerN.value : 1.0;
}

// --- The tuning table ------------------------------------------------------

YAInterpolatingTable& ELO_VCO::EnsureTuningTable() {
    // The table is made on first use and registered as a child that the unique_ptr, not the
    // parent, owns.
    if (!tuningTable) {
        tuningTable = std::make_unique<YAInterpolatingTable>(this);
        AddChildNotOwned(tuningTable.get());
    }
    return *tuningTable;
}

void ELO_VCO::RemoveTuningTable() {
    if (!tuningTable) return;
    // The child is removed before it is freed, so the parent never holds a dangling pointer.
    RemoveChild(tuningTable.get());
    tuningTable.reset();
}

void ELO_VCO::LoadTuningTable(const Vector<double>& points, double scale) {
    YAInterpolatingTable& table = EnsureTuningTable();
    // Points that are too few, of odd count or refused by SetPoints leave the table as it was. The
    // scale applies only to points that were taken.
    if (!UsableTable(points) || !table.SetPoints(points)) return;
    table.ScaleValues(scale);
}

// --- Design ----------------------------------------------------------------

std::vector<ELDouble*> ELO_VCO::TuningValues() {
    // The order is part of the design file: Serialize stores eight values and one user bit per
    // value by this index.
    return {&kv, &fV0, &v0, &v1, &f1, &v2, &f2, &inputCap};
}

void ELO_VCO::ClearOutputDivider() {
    flags &= ~kExternal;
    type.SelectId(0);
    dividerN.SetLabel("");
    name.flags &= ~ELModel::HelpIcon;
}

void ELO_VCO::RefreshFromDesign() {
    const DesignSpecification& spec = context_.Spec();
    const bool external = spec.HasDesignFlag(DesignSpecification::ExternalVco);
    const VCOContext* source = nullptr;
    if (external) {
        // vcoSource 0 takes the library VCO; any other value takes the custom one.
        source = spec.vcoSource == 0 ? spec.libraryVco.get() : spec.customVco.get();
    } else if (spec.chipRecord) {
        source = spec.chipRecord->integratedVCO.get();
    }
    // A chip without a VCO of its own needs an external one; a design that
    // names neither has no tuning law at all.
    if (!source)
        LawError(external ? "The design names no external VCO record"
                          : "The chip has no VCO of its own and the design names no external VCO");
    VCOContext fresh = *source;
    // Only the chip's own VCO takes the chip variant.
    if (!external) fresh.ApplyChipVariant(spec.HasDesignFlag(DesignSpecification::ChipOptionFlag));
    // Every change of the design record reloads the VCO. While the design's
    // VCO is the one the values were set on, its law, band and every value
    // stay as they stand (what the user set, what the law carried over from
    // another law, what a design file stored): the change was not to the VCO.
    // Only the band choice and the inductor of a VCO that follow the channels
    // are made again when the channels moved, keeping what the user set.
    // Another VCO replaces them all with its own.
    const bool sameVco = RecordBytes(fresh) == RecordBytes(record);
    const ChannelSpan span{spec.firstChannel, spec.lastChannel, spec.vcoDivider};
    const bool followsChannels = fresh.bands.Size() > 0 || (fresh.LextType & 0xFF) != 0;
    // For example, take the same VCO with bands and channels moved from 900–950 to 960–990 MHz,
    // with no file just loaded. keepStored is false, so band and inductor are chosen again, while
    // user-set values are still restored below.
    const bool keepStored = sameVco && (storedValuesPending_ || !followsChannels || span == refreshedFor_);
    // Only the first refresh after a design file is read keeps the stored values regardless of the
    // channels.
    storedValuesPending_ = false;
    refreshedFor_ = span;
    const std::vector<ELDouble*> values = TuningValues();
    std::vector<ELDouble::UserState> kept;
    // The user states are saved before ApplyVCORecord overwrites the parameters with the record's
    // values.
    for (ELDouble* p : values) kept.push_back(p->SaveUser());
    const ELModel::UserState keptLaw = tuningLaw.SaveUser();
    const ELModel::UserState keptBand = tuningBand.SaveUser();
    const int storedLaw = SelectedLaw();
    const std::string storedBand = tuningBand.text;
    // The phase-noise model as it stands: the user's law and values with it.
    qw::Archive noiseNow;
    // The noise snapshot is taken before ApplyVCORecord reloads the noise model from the record.
    noise.Serialize(noiseNow);

    record = std::move(fresh);
    if (external) {
        flags |= kExternal;
        type.SelectId(1);
        dividerN.SetLabel("Output Divider");
        name.SetText(spec.vcoSource == 0 ? spec.vcoModelName : std::string("Custom"));
    } else {
        ClearOutputDivider();
        name.SetText("");
    }
    ApplyVCORecord();
    if (sameVco) {
        if (keepStored) {
            SelectLaw(storedLaw);
            if (bandSelection && tuningBand.FindText(storedBand) >= 0)
                tuningBand.FindAndSelectText(storedBand);
        }
        tuningLaw.RestoreUser(keptLaw);
        // A restored band choice, or a kept band, reloads that band's tuning values.
        if (tuningBand.RestoreUser(keptBand) || (keepStored && bandSelection)) ApplyTuningValues(false);
        qw::Archive noiseKept(noiseNow.TakeBytes());
        // The noise model is put back from the snapshot, undoing the reload from the record; the
        // divider is applied again after it.
        noise.Serialize(noiseKept);
        noise.SetOutputDivider(spec.vcoDivider);
        noise.UpdateParameterStates();
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Stored values that the user did not set come back as plain values; user-set ones
            // return with their user state.
            if (keepStored && !(kept[i].bits & ELDouble::UserValue)) {
                values[i]->SetValue(kept[i].value, 1);
                values[i]->flags &= ~(ELDouble::UserValue | ELDouble::Unlinked);
                values[i]->RefreshState();
            } else {
                values[i]->RestoreUser(kept[i]);
            }
        }
    } else {
        const std::string why = "Replaced by the values of the design's VCO";
        // A different VCO overrides every user value with its own and records why.
        for (ELDouble* p : values) p->ReplaceUserValue(p->value, why);
        tuningLaw.NoteReplaced(keptLaw, why);
    }

    // The Kv table is rebuilt at every refresh. Only an on-chip VCO under the Kv law with a Kv of
    // 0 takes it from the chip data.
    flags &= ~kKvTableInUse;
    kvTable.Clear();
    kvLaw = KvTableLaw();
    kvTableProblem_.clear();
    if (!external && record.tuningLaw == VCOContext::KvLaw && record.Kv.value == 0.0) {
        const LibraryObject* aux = context_.ChipAuxData();
        Vector<double> table;
        if (!aux || aux->GetDoubleVector("KvTable", table) == 0) {
            kvTableProblem_ = "the chip data has no KvTable";
        } else if (kvLaw.Set(table, kvTableProblem_)) {
            kvTable = table;
            flags |= kKvTableInUse;
        }
    }
    UpdateParameterStates();
    BindSchematicLabels(external);
}

void ELO_VCO::BindSchematicLabels(bool external) {
    // The tank inductor of an on-chip VCO is drawn at the chip only when the
    // VCO has one. A separate VCO shows its library name, or the tuning gain
    // of a custom VCO (whose name says nothing), and its input capacitance.
    // The labels are bound at every refresh, not only when a cell was copied
    // afresh: a design that changes from a library VCO to a custom one keeps
    // its cells but not what the label shows.
    if (bindChipLabels) bindChipLabels({{"Lext", &lext}});
    // The tank inductor is shown when the low byte of lextType is 1 or more.
    if (showChipComponent) showChipComponent("Lext", (lextType & 0xFF) >= 1 ? 1 : 0);
    if (external && bindVcoLabels) {
        YAStringSource* shown = context_.Spec().vcoSource == 0 ? static_cast<YAStringSource*>(&name)
                                                               : static_cast<YAStringSource*>(&kv);
        bindVcoLabels({{"VCO", shown}, {"Ct", &inputCap}});
    }
}

void ELO_VCO::ApplyVCORecord() {
    const DesignSpecification& spec = context_.Spec();
    // The old table goes first, because ApplyTuningValues makes a new one only for the laws that
    // use it.
    RemoveTuningTable();
    if (!SelectLaw(record.tuningLaw)) LawError("Unknown tuning law " + std::to_string(record.tuningLaw));
    bandSelection = record.bands.Size() >= 1 ? 1 : 0;
    v0.SetFromParamValue(record.V0);
    v1.SetFromParamValue(record.V1);
    v2.SetFromParamValue(record.V2);
    inputCap.SetFromParamValue(record.Ct);
    // The output divider is in use only when the record's DividerN has a table; its value then
    // comes from the design.
    if (record.DividerN.HasTable()) {
        dividerN.SetValue(spec.vcoDivider, 1);
        dividerOn = 1;
    } else {
        dividerOn = 0;
    }
    dividerN.SetEditable(false);
    lextType = record.LextType;
    // For a VCO with an inductor, CheckLext fits Lext and applies the tuning values itself.
    if ((lextType & 0xFF) >= 1)
        CheckLext(true);
    else
        ApplyTuningValues(true);
    UpdateLextRow();
    noise.LoadFromRecord(record.noiseModel);
    noise.SetOutputDivider(spec.vcoDivider);
}

void ELO_VCO::ApplyTuningValues(bool takeBestBand) {
    const double N = OutputDivider();
    VCOShortform summary;
    record.MakeShortform(summary);
    const int kind = lextType & 0xFF;
    // A band name not found in the record falls back to band 0; a record with no bands gives no
    // table.
    auto chosenBandTable = [this]() -> const Vector<double>* {
        int k = record.FindBand(tuningBand.GetText());
        if (k < 0) k = 0;
        return k < record.bands.Size() ? &record.bands[k].table : nullptr;
    };
    if (kind == 0 || kind == 1) {
        // Kind 0 uses the record as it is, and kind 1 scales every frequency and Kv by the factor
        // for the current Lext.
        const double s = kind == 1 ? summary.LextScale(lext.value) : 1.0;
        kv.SetFromParamValue(Scaled(record.Kv, s));
        fV0.SetFromParamValue(Scaled(record.F0, s));
        f1.SetFromParamValue(Scaled(record.F1, s));
        f2.SetFromParamValue(Scaled(record.F2, s));
        EnsureTuningTable();
        if (bandSelection) {
            FillBandChoices(takeBestBand, false, N, s);
            if (const Vector<double>* t = chosenBandTable()) LoadTuningTable(*t, s);
        } else {
            LoadTuningTable(record.TuningTable, s);
        }
    } else if (kind == 2 && !bandSelection) {
        const VCOShortform::LextResult r = summary.LextRange(lext.value);
        f1.SetValue(r.fmin, 1);
        f2.SetValue(r.fmax, 1);
        kv.SetValue(r.Kv, 1);
    } else if (kind == 2) {
        EnsureTuningTable();
        const double s = summary.LextScale(lext.value);
        FillBandChoices(takeBestBand, true, N, s);
        if (const Vector<double>* t = chosenBandTable()) LoadTuningTable(*t, s);
    }
}

void ELO_VCO::FillBandChoices(bool takeBestBand, bool allBands, double N, double s) {
    if (!bandSelection) return;
    const DesignSpecification& spec = context_.Spec();
    // The channels are turned into VCO frequencies: 900–950 MHz with N = 2 and s = 1 gives
    // 1800–1900 MHz.
    const double lo = spec.firstChannel * N / s;
    const double hi = spec.lastChannel * N / s;
    std::string remembered;
    // A band the user picked is kept unless the caller asks for the best one.
    const bool keep = !takeBestBand && tuningBand.Has(ELModel::UserChoice);
    if (keep) remembered = tuningBand.GetText();
    const int best = record.SelectBestBand(lo, hi);
    std::vector<std::string> names;
    int bestPosition = -1;
    for (int k = 0; k < record.bands.Size() && static_cast<int>(names.size()) < kMaxListedBands; ++k) {
        // Unless allBands is set, only bands covering the whole channel range are listed; the best
        // band may then be left out.
        if (!allBands && !record.BandCoversRange(k, lo, hi)) continue;
        if (k == best) bestPosition = static_cast<int>(names.size());
        names.push_back(record.bands[k].name);
    }
    tuningBand.flags |= ELModel::ListMode;
    tuningBand.SetOptions(&names, 1);
    // A single band, or none, cannot be changed by the user.
    tuningBand.SetEditable(names.size() > 1);
    const auto it = keep ? std::find(names.begin(), names.end(), remembered) : names.end();
    // A remembered band still listed stays chosen; otherwise the best one is chosen; failing both
    // the choice is left empty.
    if (it != names.end()) {
        tuningBand.SelectIndex(static_cast<int>(it - names.begin()), 1);
        tuningBand.flags |= ELModel::UserChoice;
    } else if (bestPosition >= 0) {
        tuningBand.SelectIndex(bestPosition, 1);
    } else {
        tuningBand.selectedIndex = -1;
        tuningBand.SetText("");
    }
    Notify(kTuningBand, 1);
}

int ELO_VCO::ChosenBand() const {
    if (!bandSelection) return -1;
    // The result is the band's index in the record, not its place in the list.
    return record.FindBand(tuningBand.GetText());
}

bool ELO_VCO::CheckLext(bool fittingAllowed) {
    VCOShortform summary;
    record.MakeShortform(summary);
    const double N = OutputDivider();
    const DesignSpecification& spec = context_.Spec();
    const double flo = spec.firstChannel, fhi = spec.lastChannel;
    const double L = lext.value;
    // The current Lext is kept when it lies in range and the divided range covers the channels.
    // With N = 2, a range of 1.7–2.0 GHz gives 850–1000 MHz, which covers 900–950 MHz.
    if (summary.Lmin <= L && L <= summary.Lmax) {
        const VCOShortform::LextResult r = summary.LextRange(L);
        if (r.L >= 0.0 && r.fmin / N <= flo && r.fmax / N >= fhi) {
            ApplyTuningValues(false);
            return true;
        }
    }
    // Without fitting, a failing Lext is refused, and UpdateFromView then rejects the edit.
    if (!fittingAllowed) return false;
    const double fitted = summary.FitLext(N, fhi, flo);
    // With no inductance that serves the channels the nominal one stays, so
    // the tuning law keeps a real scale; the analyses then show the channels
    // beyond the VCO's reach.
    lext.SetValue(fitted > 0.0 ? fitted : (record.LextNom.value > 0.0 ? record.LextNom.value : L), 1);
    ApplyTuningValues(false);
    return true;
}

void ELO_VCO::UpdateLextRow() {
    const int kind = lextType & 0xFF;
    const bool before = lextRowShown_;
    // Kinds 1 and 2 show the row and kind 0 hides it; any other kind leaves it as it was.
    if (kind == 1 || kind == 2) lextRowShown_ = true;
    if (kind == 0) lextRowShown_ = false;
    ShowRow(lext, lextRowShown_);
    // The list view is redrawn only when the row's visibility changed.
    if (before != lextRowShown_ && listView) listView->UpdateRows();
}

// --- Tuning law --------------------------------------------------------------

void ELO_VCO::ShowLawValues() {
    // The values the chosen law derives from the others, and the ones it
    // derives them from (the table and Multiband laws derive none).
    const int law = SelectedLaw();
    std::vector<ELDouble*> derived;
    std::string from;
    if (law == VCOContext::KvLaw) {
        derived = {&v1, &f1, &v2, &f2};
        from = "Kv, f(V0) and V0";
    } else if (law == VCOContext::TwoPoint) {
        derived = {&kv, &fV0, &v0};
        from = "V1, F1, V2 and F2";
    } else if (law == VCOContext::CentreLaw) {
        derived = {&fV0, &v0};
        from = "V1, F1, V2 and F2";
    }
    for (ELDouble* p : {&kv, &fV0, &v0, &v1, &f1, &v2, &f2}) {
        const bool byLaw = std::find(derived.begin(), derived.end(), p) != derived.end();
        // A fixed value of the VCO's record stays fixed under every law
        // unless the user overrode it.
        const bool recordEditable =
            !p->Has(ELDouble::FromLibrary) || p->Has(ELDouble::HasList | ELDouble::Unlinked);
        // SetEditable is called only when the state would change.
        if (p->Has(ELDouble::Editable) != (recordEditable && !byLaw))
            p->SetEditable(recordEditable && !byLaw);
        // A value the law now derives loses any user override, with a note saying which law set
        // it.
        if (byLaw && p->Has(ELDouble::UserValue))
            p->ReplaceUserValue(p->value, "The tuning law \"" + tuningLaw.GetText() + "\" sets " +
                                              p->GetLabel() + " from " + from);
    }
}

void ELO_VCO::ApplyTuningLaw() {
    ShowLawValues();
    switch (SelectedLaw()) {
    case VCOContext::KvLaw: {
        const bool table = (flags & kKvTableInUse) != 0;
        if (!table && kv.value == 0.0) {
            LawError(kvTableProblem_.empty() ? "Kv must not be 0"
                                             : "Kv is 0 and " + kvTableProblem_ + " to take it from");
        }
        const double f0 =
            table ? kvLaw.FrequencyAt(0.0, v0.value, fV0.value) : fV0.value - v0.value * kv.value;
        if (f0 <= 0.0)
            LawError(
                "Kv is too high, causing VCO frequency to be negative at 0V. Reduce Kv or alter f(V0) or V0");
        // The plotted points become (0 V, f0) and (kKvLawTopVoltage, top), from the Kv table when
        // it is in use.
        const double top = table ? kvLaw.FrequencyAt(kKvLawTopVoltage, v0.value, fV0.value)
                                 : (kKvLawTopVoltage - v0.value) * kv.value + fV0.value;
        v1.SetValue(0.0, 1);
        f1.SetValue(f0, 1);
        v2.SetValue(kKvLawTopVoltage, 1);
        f2.SetValue(top, 1);
        break;
    }
    case VCOContext::TwoPoint: {
        const double F1 = f1.value, F2 = f2.value, V1 = v1.value, V2 = v2.value;
        if (F2 == F1) LawError("F2 cannot equal F1");
        if (!(V1 < V2)) LawError("V1 must be less than V2");
        // F1 = 1e9 at 1 V and F2 = 1.2e9 at 4 V give Kv ≈ 6.67e7, f(V0) = 1.1e9 and V0 = 2.5.
        kv.SetValue((F2 - F1) / (V2 - V1), 1);
        fV0.SetValue((F1 + F2) / 2.0, 1);
        v0.SetValue((V1 + V2) / 2.0, 1);
        break;
    }
    case VCOContext::CentreLaw: {
        if (!(v1.value < v2.value)) LawError("V1 must be less than V2");
        // The centre law keeps Kv as entered and puts V0 and f(V0) at the midpoints.
        fV0.SetValue((f1.value + f2.value) / 2.0, 1);
        v0.SetValue((v1.value + v2.value) / 2.0, 1);
        break;
    }
    case VCOContext::TableLaw:
    case VCOContext::MultibandLaw:
        break;
    default:
        LawError("Unknown tuning law");
    }
}

double ELO_VCO::FrequencyAtVoltage(double V) {
    double f = 0.0;
    switch (SelectedLaw()) {
    case VCOContext::TableLaw:
        // An unusable table, like Multiband or an unknown law, gives 0.
        if (tuningTable && tuningTable->mode != YAInterpolatingTable::kUnusable)
            f = tuningTable->LookupNext(V);
        break;
    case VCOContext::KvLaw:
        if (flags & kKvTableInUse) return kvLaw.FrequencyAt(V, v0.value, fV0.value);
        [[fallthrough]];
    case VCOContext::TwoPoint:
    case VCOContext::CentreLaw:
        f = (V - v0.value) * kv.value + fV0.value;
        break;
    default:
        return 0.0;
    }
    return f > 0.0 ? f : 0.0;
}

bool ELO_VCO::LinearLaw(double& lineV0, double& lineKv, double& lineF0) {
    switch (SelectedLaw()) {
    case VCOContext::KvLaw:
        // A Kv law backed by the table is not a straight line, so it reports no line.
        if (flags & kKvTableInUse) return false;
        [[fallthrough]];
    case VCOContext::TwoPoint:
    case VCOContext::CentreLaw:
        lineV0 = v0.value;
        lineKv = kv.value;
        lineF0 = fV0.value;
        return true;
    default:
        return false;
    }
}

bool ELO_VCO::VoltageAtFrequency(double f, double& V) {
    switch (SelectedLaw()) {
    case VCOContext::TableLaw:
        // The table law succeeds only when InverseLookup returns 1.
        return tuningTable && tuningTable->InverseLookup(f, V) == 1;
    case VCOContext::KvLaw:
        if (flags & kKvTableInUse) {
            V = kvLaw.VoltageAt(f, v0.value, fV0.value);
            return true;
        }
        [[fallthrough]];
    case VCOContext::TwoPoint:
    case VCOContext::CentreLaw:
        // A Kv of 0 tunes nothing: no voltage reaches another frequency.
        if (kv.value == 0.0) return false;
        V = (f - fV0.value) / kv.value + v0.value;
        return true;
    default:
        return false;
    }
}

double ELO_VCO::GetKv(double f) {
    switch (SelectedLaw()) {
    case VCOContext::KvLaw:
        // Outside the table Kv is held at the end values.
        if (flags & kKvTableInUse) return InterpolateClamped(f, kvTable);
        return kv.value;
    case VCOContext::CentreLaw:
        return kv.value;
    case VCOContext::TwoPoint:
        // Two equal voltages give 0 rather than a division by zero.
        return v2.value != v1.value ? (f2.value - f1.value) / (v2.value - v1.value) : 0.0;
    case VCOContext::TableLaw: {
        double V = 0.0;
        // The table law finds the voltage for f, then takes the table's slope there; a frequency
        // outside the table gives 0.
        if (!tuningTable || tuningTable->InverseLookup(f, V) != 1) return 0.0;
        double slope = 0.0;
        tuningTable->Lookup(V, &slope);
        return slope;
    }
    default:
        return 0.0;
    }
}

void ELO_VCO::ShowKvAt(double f) {
    // Under any other law the Kv shown is left unchanged.
    if (SelectedLaw() == VCOContext::KvLaw && (flags & kKvTableInUse)) kv.ShowValueInstead(GetKv(f));
}

double ELO_VCO::InitTransient(double* state, double fStart) {
    double V = 0.0;
    // A start frequency no voltage reaches stops the transient.
    if (!VoltageAtFrequency(fStart, V)) throw XRecalc(msg::kTransientFailure, "start frequency out of range");
    StoreTransientStart(state, V, fStart);
    return V;
}

double ELO_VCO::InitTransientAtVoltage(double* state, double V) {
    const double f = FrequencyAtVoltage(V);
    // The negated comparison also catches a NaN frequency.
    if (!(f > 0)) throw XRecalc(msg::kTransientFailure, "start frequency out of range");
    StoreTransientStart(state, V, f);
    return V;
}

void ELO_VCO::StoreTransientStart(double* state, double V, double f) const {
    // A null state or a negative index skips that entry; the phase always starts at 0.
    if (!state) return;
    if (voltageIndex >= 0) state[voltageIndex] = V;
    if (frequencyIndex >= 0) state[frequencyIndex] = f;
    if (phaseIndex >= 0) state[phaseIndex] = 0.0;
}

// --- Results -------------------------------------------------------------------

YAResult* ELO_VCO::CreateResult(int kind, const YARange* range) {
    if (kind < 0 || kind > 2) return nullptr;
    // A result already made is returned as it is.
    if (results_[kind]) return results_[kind].get();
    auto result = std::make_unique<YARealResult>(this, kResults[kind].name, kind, kResults[kind].mask);
    result->autoFill = 1;
    if (range) {
        result->range = range->Clone();
    } else if (kind == kPhaseNoiseResult) {
        // Phase noise defaults to offsets from 100 Hz to 10 MHz. The tuning plots default to V1–V2
        // for the two-point and centre laws, or 0–30 V otherwise, over 60 points.
        result->range = std::make_unique<YALogarithmicRange>(100.0, 10e6, 10.0);
    } else {
        const int law = SelectedLaw();
        const bool span = law == VCOContext::TwoPoint || law == VCOContext::CentreLaw;
        result->range = std::make_unique<YALinearRange>(span ? v1.value : 0.0,
                                                        span ? v2.value : kDefaultTopVoltage, kTuningPoints);
    }
    if (placeholders_[kind]) {
        RemoveChild(placeholders_[kind].get());
        placeholders_[kind].reset();
    }
    AddChildNotOwned(result.get());
    results_[kind] = std::move(result);
    YARealResult* made = results_[kind].get();
    // The noise is shown over the frequency-domain analysis' offsets: a new
    // sweep refills it too.
    if (ELOFreqDomain* analysis = context_.FreqDomain(); analysis && kind == kPhaseNoiseResult)
        YADataLink::Connect(made, analysis, 0xFFFFFFFFu, 1);
    manager->AddChanged(made);
    // When no host exists or the post to the view fails, the recalculation runs at once.
    if (qw::WorkbookHost* host = document; !host || !host->PostToView(qw::WM_APP_RECALC, 0, 0))
        manager->Recalc();
    return made;
}

void ELO_VCO::FillTuningResult(YARealResult& r, bool sensitivity) {
    const int law = SelectedLaw();
    r.xTitle = "Voltage";
    r.xUnits = "V";
    r.yTitle = sensitivity ? "Kv" : "Frequency";
    r.yUnits = sensitivity ? "Hz/V" : "Hz";
    if (law == VCOContext::MultibandLaw) {
        r.samples.Clear();
        return;
    }
    // A range that is missing, logarithmic or a vector is replaced by the default linear one.
    const bool linear = r.range && !r.range->IsLogarithmic() && !r.range->IsVector();
    if (!linear) {
        const bool span = law == VCOContext::TwoPoint || law == VCOContext::CentreLaw;
        r.range = std::make_unique<YALinearRange>(span ? v1.value : 0.0, span ? v2.value : kDefaultTopVoltage,
                                                  kTuningPoints);
    }
    // The centre law always plots from V1 to V2, whatever range was set.
    if (law == VCOContext::CentreLaw)
        r.range = std::make_unique<YALinearRange>(v1.value, v2.value, kTuningPoints);
    if (law == VCOContext::TableLaw) {
        if (!tuningTable || tuningTable->pointCount < 2) {
            r.samples.Clear();
            return;
        }
        const YAInterpolatingTable& t = *tuningTable;
        // The table law plots at its own points, one sample per point.
        r.range = std::make_unique<YALinearRange>(t.xs[0], t.xs[t.pointCount - 1], t.pointCount);
    }
    const YARange& range = *r.range;
    const int n = range.GetCount();
    r.samples.dimension(n);
    const double slope = v2.value != v1.value ? (f2.value - f1.value) / (v2.value - v1.value) : 0.0;
    for (int i = 0; i < n; ++i) {
        const double V = range.PointValue(i);
        double y = 0.0;
        switch (law) {
        case VCOContext::KvLaw:
            if (flags & kKvTableInUse) {
                const double f = kvLaw.FrequencyAt(V, v0.value, fV0.value);
                y = sensitivity ? kvLaw.KvAt(f) : f;
                break;
            }
            [[fallthrough]];
        case VCOContext::CentreLaw:
            // Not held at 0 Hz: the plot shows where the straight law goes.
            y = sensitivity ? kv.value : (V - v0.value) * kv.value + fV0.value;
            break;
        case VCOContext::TwoPoint:
            // A line through (V2, F2) with the slope of the two points.
            y = sensitivity ? slope : V * slope + f2.value - v2.value * slope;
            break;
        case VCOContext::TableLaw: {
            double dy = 0.0;
            const double f = tuningTable->Lookup(V, &dy);
            y = sensitivity ? dy : f;
            break;
        }
        default:
            break;
        }
        r.samples[i] = y;
    }
}

int ELO_VCO::FillResult(YAResult* result, int) {
    auto* r = dynamic_cast<YARealResult*>(result);
    if (!r) return 0;
    switch (r->kind) {
    case kTuningLawResult:
        FillTuningResult(*r, false);
        break;
    case kSensitivityResult:
        FillTuningResult(*r, true);
        break;
    case kPhaseNoiseResult: {
        r->title = "ELO_VCO Phase Noise at " + context_.GetFrequencyText();
        r->plotFlags |= YAResult::kCopyTitle;
        // Until the analysis has swept, the result keeps its own range.
        YALogarithmicRange offsets(100.0, 10e6, 10.0);
        const ELOFreqDomain* analysis = context_.FreqDomain();
        // A sweep of fewer than two points is not used for the offsets.
        const bool swept = analysis && analysis->Sweep().count >= 2;
        if (swept) analysis->CopySweepRange(offsets);
        noise.FillVCOResult(*r, (flags & kNoiseOff) != 0, swept ? &offsets : nullptr);
        break;
    }
    default:
        return 0;
    }
    // 1 is returned only when the result has samples.
    return r->samples.Size() > 0 ? 1 : 0;
}

// --- Parameter list and recalculation --------------------------------------

void ELO_VCO::UpdateParameterStates() {
    // A custom VCO cannot use the table law.
    if (name.GetText() == "Custom") tuningLaw.RemoveId(VCOContext::TableLaw);
    UpdateLextRow();
    ShowRow(tuningBand, bandSelection != 0);
    // The type row is always hidden; the noise law shows only for a separate VCO.
    ShowRow(type, false);
    ShowRow(noise.law, IsExternal());
    dividerN.SetEditable(false);
    ShowLawValues();
}

void ELO_VCO::OnListViewAttached(EdListModel* view) {
    // The noise rows sit right below the VCO's name.
    if (view && name.row)
        noise.AttachListView(name.row->id, view);
    else if (!view)
        noise.AttachListView(0, nullptr);
}

void ELO_VCO::SettleParameterStates() {
    // States are not settled while a list view is attached.
    if (listView) return;
    ELObject::SettleParameterStates();
    noise.SettleParameterStates();
}

int ELO_VCO::UpdateFromView(int id) {
    if (id == kTuningBand) {
        // A band change is deferred: Recompute reloads the band's values.
        bandReloadPending_ = true;
        NotifyChanged(kTuningAspect | kNoiseAspect);
        return 1;
    }
    // This relies on the ids from kTuningLaw to kInputCap being contiguous.
    if (id >= kTuningLaw && id <= kInputCap) {
        NotifyChanged(kTuningAspect);
        return 1;
    }
    if (id == kLext) {
        if (!CheckLext(false)) return 0;
        NotifyChanged(kTuningAspect | kNoiseAspect);
        return 1;
    }
    return 0;
}

void ELO_VCO::MarkDirtyAspect() {
    changedAspects |= YADataUser::flags;
}

void ELO_VCO::Recompute(YARecalcManager*, int forced) {
    const DesignSpecification& spec = context_.Spec();
    if (spec.HasChangeFlag(DesignSpecification::kReloadMask)) {
        // The refresh comes first and forces the law, so the law runs on the reloaded values.
        RefreshFromDesign();
        forced = 1;
    }
    if (bandReloadPending_) {
        // The chosen band's table becomes the tuning law.
        bandReloadPending_ = false;
        tuningBand.flags |= ELModel::UserChoice;
        ApplyTuningValues(false);
    }
    if ((YADataUser::flags & kTuningAspect) || forced) ApplyTuningLaw();
    double carrier = 0.0;
    if (ELOFrequency* channel = context_.Frequency()) carrier = channel->frequency.value;
    // With no channel frequency above 0, the band centre is used as the carrier.
    if (!(carrier > 0.0)) carrier = context_.GetBandCentre();
    noise.SetCarrierFrequency(carrier);
}

// --- Hand-off and design file ----------------------------------------------------

void ELO_VCO::WriteProgrammingIni(SimpleIniFile& ini) const {
    ini.SetSection("VCO");
    // The band's number in the VCO record, not its place in the shortened
    // list of bands that cover the channels.
    const int band = ChosenBand();
    if (bandSelection && band >= 0) ini.SetInt("VCOBand", band);
    if (dividerOn) ini.SetInt("VCODivider", TruncToInt(dividerN.value));
    const int code = context_.Spec().chipCode;
    // Only chip codes 4120 and 4121 get the Lext entry, which is 1 when lextType is above 0 as a
    // whole, not only in its low byte.
    if (code == 4120 || code == 4121) ini.SetInt("Lext", lextType > 0 ? 1 : 0);
    ini.ClearCurrentSection();
}

void ELO_VCO::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(kRecordVersion);
        // Value i of TuningValues sets bit kUserBitsShift + i when the user set it. For example,
        // Kv and F2 set bits +0 and +6.
        std::uint32_t stored = flags & ~kUserBits;
        const std::vector<ELDouble*> values = TuningValues();
        for (std::size_t i = 0; i < values.size(); ++i)
            if (values[i]->Has(ELDouble::UserValue)) stored |= 1u << (kUserBitsShift + i);
        if (tuningLaw.Has(ELModel::UserChoice)) stored |= kUserLaw;
        ar.WriteInt32(static_cast<std::int32_t>(stored));
        ar.WriteInt32(SelectedLaw());
        ar.WriteInt32(bandSelection);
        for (const ELDouble* p : values) ar.WriteDouble(p->value);
        ar.WriteInt32(dividerOn);
        ar.WriteInt32(reservedInt);
        ar.WriteInt32(lextType);
        ar.WriteDouble(reservedDouble);
        ar.WriteInt32(tuningTable ? 1 : 0);
        if (tuningTable) tuningTable->Serialize(ar);
        tuningBand.Serialize(ar);
        lext.Serialize(ar);
        dividerN.Serialize(ar);
        record.Serialize(ar);
        noise.Serialize(ar);
        return;
    }
    const std::uint16_t version = ar.ReadUInt16();
    const std::uint32_t newFlags = static_cast<std::uint32_t>(ar.ReadInt32());
    const std::int32_t law = ar.ReadInt32();
    const std::int32_t bands = ar.ReadInt32();
    // The eight values are read in TuningValues order.
    double values[8];
    for (double& v : values) v = ar.ReadDouble();
    const std::int32_t divider = ar.ReadInt32();
    const std::int32_t reserved = ar.ReadInt32();
    const std::int32_t lextKind = ar.ReadInt32();
    // Files before version 2 lack this double, so it is taken as 1.0.
    const double reservedD = version >= 2 ? ar.ReadDouble() : 1.0;
    const std::int32_t hasTable = ar.ReadInt32();
    // A law or table mark out of range is reported as malformed before the table is read.
    if (law < VCOContext::KvLaw || law > VCOContext::MultibandLaw) ar.Malformed("VCO tuning law");
    if (hasTable != 0 && hasTable != 1) ar.Malformed("VCO tuning table mark");
    std::unique_ptr<YAInterpolatingTable> table;
    if (hasTable) {
        table = std::make_unique<YAInterpolatingTable>(this);
        table->Serialize(ar);
    }
    tuningBand.Serialize(ar);
    lext.Serialize(ar);
    dividerN.Serialize(ar);
    VCOContext newRecord;
    newRecord.Serialize(ar);
    noise.Serialize(ar);
    // The whole record has been read: take it.
    flags = newFlags & ~kUserBits;
    SelectLaw(law);
    if (newFlags & kUserLaw) {
        tuningLaw.flags |= ELModel::UserChoice;
        // A user-chosen law that can be linked is also marked unlinked.
        if (tuningLaw.Has(ELModel::Linkable)) tuningLaw.flags |= ELModel::Unlinked;
    }
    bandSelection = bands;
    const std::vector<ELDouble*> parameters = TuningValues();
    for (int i = 0; i < 8; ++i) {
        ELDouble& p = *parameters[static_cast<std::size_t>(i)];
        p.SetValue(values[i], 1);
        if (newFlags & (1u << (kUserBitsShift + i))) {
            p.flags |= ELDouble::UserValue;
            if (p.Has(ELDouble::Linkable)) {
                p.flags |= ELDouble::Unlinked;
                // A user value that can be linked keeps the stored value as its reference.
                p.referenceValue = values[i];
            }
        } else {
            p.flags &= ~(ELDouble::UserValue | ELDouble::Unlinked);
        }
    }
    // This makes the next RefreshFromDesign keep these values even if the channels have moved.
    storedValuesPending_ = true;
    // What the refresh from the design shows of the VCO, shown already: a
    // design whose first recalculation stops before the VCO still names it.
    if (flags & kExternal) {
        const DesignSpecification& spec = context_.Spec();
        type.SelectId(1);
        dividerN.SetLabel("Output Divider");
        name.SetText(spec.vcoSource == 0 ? spec.vcoModelName : std::string("Custom"));
    }
    dividerOn = divider;
    reservedInt = reserved;
    lextType = lextKind;
    reservedDouble = reservedD;
    RemoveTuningTable();
    if (table) {
        tuningTable = std::move(table);
        AddChildNotOwned(tuningTable.get());
    }
    record = std::move(newRecord);
    // The Kv table itself is not stored: it comes from the chip data, which
    // the design has read before its objects' records. Without it the law
    // must not claim a table it does not hold.
    if (flags & kKvTableInUse) {
        Vector<double> table;
        const LibraryObject* aux = context_.ChipAuxData();
        kvTableProblem_.clear();
        if (aux && aux->GetDoubleVector("KvTable", table) != 0 && kvLaw.Set(table, kvTableProblem_))
            kvTable = table;
        if (!kvLaw.IsUsable()) flags &= ~kKvTableInUse;
    }
}
