/*
 * Keeps an output frequency and the synthesiser's INT and FRAC divider words consistent, with f =
 * u·(INT + FRAC/M) where u comes from StepUnit and M is the modulus. The constructor declares the
 * three parameters and registers serialize and frequency-text callbacks with the design context;
 * the destructor unregisters them. A view edit reaches UpdateFromView, which calls Update for the
 * changed parameter: a new frequency yields new words, and new words yield a new frequency if it
 * stays in range. SetModulus and Recompute reset ranges and the frequency when the design changes,
 * and each then calls Update(kFrequency).
 */
#include "pll/frequency_object.h"

#include "framework/param_list.h"
#include "platform/archive.h"
#include "platform/ui_services.h"
#include "pll/design_context.h"
#include "pll/design_spec.h"
#include "pll/freq_plan.h"
#include "pll/pll_object.h"

#include <cmath>
#include <limits>

namespace {

constexpr std::uint32_t kFrequencyFormat = 0x2000073; // 3 to 7 significant digits
// Words beyond this many units of u are not a synthesiser setting.
constexpr double kMaxUnits = 4.0e18;

// A value the user entered, whether or not the program has set it aside.
bool UserHeld(const ELDouble& p) {
    return p.Has(ELDouble::UserValue);
}

// A value the user entered and that is in force.
bool UserInForce(const ELDouble& p) {
    // A linkable parameter counts as the user's only once it is unlinked; a non-linkable one
    // counts as soon as it holds a user value.
    return p.Has(ELDouble::UserValue) && (!p.Has(ELDouble::Linkable) || p.Has(ELDouble::Unlinked));
}

} // namespace

// The ids given to DeclareParameter are the ones Update and UpdateFromView switch on. The context
// keeps callbacks that capture this, so the destructor's Unregister must run before the object
// goes.
ELOFrequency::ELOFrequency(YAWorkbookDocObject* document, DesignContext& context)
    : ELObject("FREQUENCY", document), context_(context) {
    DeclareParameter(frequency, "Frequency", kFrequency);
    DeclareParameter(intWord, "INT", kInt);
    DeclareParameter(fracWord, "FRAC", kFrac);
    YADataLink::Connect(this, &context_);
    DesignContext::ModelLinks links;
    links.node = this;
    links.serialize = [this](qw::Archive& ar) { Serialize(ar); };
    DesignContext::FrequencyHooks hooks;
    hooks.frequencyText = [this] { return GetFrequencyText(); };
    context_.Register(this, std::move(links), std::move(hooks));
}

ELOFrequency::~ELOFrequency() {
    context_.Unregister(this);
}

double ELOFrequency::StepUnit() const {
    double u = 0.0;
    // Two sources of u: the divider record's phase-detector frequency over its step divider, or
    // the plan's over its VCO divider. For example, 10 MHz over 2 gives u = 5 MHz.
    if (context_.Spec().HasDesignFlag(DesignSpecification::DividerRecordPath)) {
        const DividerRecord& d = context_.Divider();
        u = d.stepDivider != 0.0 ? d.pdFrequency / d.stepDivider : 0.0;
    } else {
        const FreqPlan& plan = context_.Plan();
        u = plan.vcoDivider != 0 ? plan.pdFrequency / plan.vcoDivider : 0.0;
    }
    // A zero divider, or a NaN, infinite or non-positive quotient, all become 0, which every
    // caller treats as "no plan yet".
    return std::isfinite(u) && u > 0.0 ? u : 0.0;
}

std::string ELOFrequency::GetFrequencyText() const {
    return frequency.GetText();
}

int ELOFrequency::CalcNAndFrac(double f, int& intOut, int& fracOut) const {
    intOut = 0;
    fracOut = 0;
    const double u = StepUnit();
    if (u <= 0.0) return 0; // no plan yet: no words rather than infinite ones
    // With a modulus, units counts steps of u/M, rounded to nearest. For example, f = 1001.25 MHz,
    // u = 10 MHz and M = 8 give 801 units, so INT = 100 and FRAC = 1.
    const double units = modulus > 0 ? std::floor(f * modulus / u + 0.5) : std::floor(f / u + 0.5);
    // The negated test also rejects NaN, and the limit keeps the cast to long long within range.
    if (!(std::fabs(units) < kMaxUnits)) return 0;
    const long long c = static_cast<long long>(units);
    if (modulus > 0) {
        intOut = static_cast<int>(c / modulus);
        fracOut = static_cast<int>(c % modulus);
    } else {
        intOut = static_cast<int>(c);
    }
    return 1;
}

// With asUser the words become user values and follow a frequency the user chose; otherwise they
// are calculated values.
void ELOFrequency::SetWords(long long c, bool asUser) {
    auto put = [asUser](ELDouble& p, double x) {
        if (asUser)
            p.SetUserValue(x);
        else
            p.SetValue(x, 1);
    };
    if (modulus > 0) {
        put(intWord, static_cast<double>(c / modulus));
        put(fracWord, static_cast<double>(c % modulus));
    } else {
        put(intWord, static_cast<double>(c));
    }
}

// The companion word is re-entered with its own value as a user value, so that with a modulus INT
// and FRAC stay the user's pair.
void ELOFrequency::EnterFrequency(double f, ELDouble& edited, ELDouble& companion) {
    // Words the user typed stand for a frequency the user chose.
    if (UserInForce(edited)) {
        frequency.SetUserValue(f);
        if (modulus > 0) companion.SetUserValue(companion.value);
    } else {
        frequency.SetValue(f, 1);
    }
}

bool ELOFrequency::Update(int which, std::string& message) {
    const double u = StepUnit();
    const DesignSpecification& spec = context_.Spec();
    const int M = modulus > 0 ? modulus : 0;
    switch (which) {
    case kFrequency: {
        // The frequency is snapped to the channel grid before any words are derived from it.
        const double f = context_.RoundToChannel(frequency.value);
        if (u <= 0.0) return true; // no plan yet: the words stay unset
        const double units = M ? std::floor(f * M / u + 0.5) : std::floor(f / u + 0.5);
        if (!(std::fabs(units) < kMaxUnits)) return true;
        const bool asUser = UserInForce(frequency);
        // Only without a modulus is the snapped frequency written back as the user's value.
        if (!M && asUser) frequency.SetUserValue(f);
        SetWords(static_cast<long long>(units), asUser);
        return true;
    }
    case kInt: {
        // For example, u = 10 MHz, INT 100, FRAC 1 and M 8 give 1001.25 MHz. An edit is refused
        // unless the result lies between firstChannel and lastChannel inclusive.
        const double f = M ? u * (intWord.value + fracWord.value / M) : u * intWord.value;
        if (!(u > 0.0) || f < spec.firstChannel || f > spec.lastChannel) {
            message = "Invalid N value - PLL Frequency out of range";
            return false;
        }
        EnterFrequency(f, intWord, fracWord);
        return true;
    }
    case kFrac: {
        // Without a modulus FRAC carries no meaning, so the edit is accepted and nothing changes.
        if (!M) return true;
        const double f = u * (fracWord.value / M + intWord.value);
        // FRAC is checked with the context's band test rather than the channel limits that INT
        // uses.
        if (!(u > 0.0) || !context_.IsFrequencyInBand(f)) {
            message = "Invalid FRAC value - PLL Frequency out of range";
            return false;
        }
        EnterFrequency(f, fracWord, intWord);
        return true;
    }
    default:
        return true;
    }
}

// FRAC runs from 0 to M-1 inclusive, and only when M > 0. The frequency limits and step are
// refreshed from the spec on every call.
void ELOFrequency::SetModulus(int M) {
    const int previous = modulus;
    modulus = M;
    const DesignSpecification& spec = context_.Spec();
    if (M > 0) {
        fracWord.maximum = M - 1;
        fracWord.flags = (fracWord.flags & ~ELDouble::MaxExclusive) | ELDouble::MaxInclusive;
    }
    frequency.minimum = spec.firstChannel;
    frequency.maximum = spec.lastChannel;
    frequency.flags = (frequency.flags & ~(ELDouble::MinExclusive | ELDouble::MaxExclusive)) |
                      ELDouble::MinInclusive | ELDouble::MaxInclusive;
    frequency.incrementMethod = ELDouble::StepAdd;
    frequency.addStep = static_cast<float>(spec.channelSpacing);
    if (fracWord.row) fracWord.row->shown = M > 0 ? 1 : 0;
    if (listView) listView->UpdateRows();
    // The words are recomputed only when M really changed. The message is discarded because
    // Update(kFrequency) returns true on every path.
    if (M != previous) {
        std::string ignored;
        Update(kFrequency, ignored);
    }
}

// Marking the frequency Linkable means UserInForce treats it as the user's only once it is
// unlinked. Spinning moves the frequency by one channel spacing and each word by 1.
void ELOFrequency::UpdateParameterStates() {
    frequency.flags |= ELDouble::Linkable;
    frequency.format = kFrequencyFormat;
    frequency.SetFormat(0, 1); // the value shown takes the channel form at once
    frequency.incrementMethod = ELDouble::StepAdd;
    frequency.addStep = static_cast<float>(context_.Spec().channelSpacing);
    for (ELDouble* word : {&intWord, &fracWord}) {
        word->incrementMethod = ELDouble::StepAdd;
        word->addStep = 1.0f;
    }
    if (fracWord.row) fracWord.row->shown = modulus > 0 ? 1 : 0;
    frequency.RefreshState();
}

int ELOFrequency::UpdateFromView(int id) {
    // Any id outside kFrequency..kFrac is refused. A failed update leaves its reason in editNote
    // and sends no change notification.
    if (id < kFrequency || id > kFrac) return 0;
    std::string message;
    if (!Update(id, message)) {
        editNote = message; // the parameter that asked says it
        return 0;
    }
    NotifyChanged(1);
    return 1;
}

void ELOFrequency::Recompute(YARecalcManager*, int) {
    const DesignSpecification& spec = context_.Spec();
    // When the reload flags are set, the chip modulus is applied first, so the updates below use
    // the new M.
    if (spec.HasChangeFlag(DesignSpecification::kReloadMask)) SetModulus(spec.fracModulus);
    std::string ignored;
    if (UserHeld(frequency)) {
        // For a linkable frequency the user's choice is held in referenceValue, not in the shown
        // value.
        const double chosen = frequency.Has(ELDouble::Linkable) ? frequency.referenceValue : frequency.value;
        if (spec.firstChannel <= chosen && chosen <= spec.lastChannel) {
            // Back in range after the channels changed: the user's choice again.
            if (!frequency.Has(ELDouble::Unlinked)) {
                frequency.RestoreUserValue();
                Update(kFrequency, ignored);
            }
            return;
        }
        // If the user's choice falls outside the channels, it is snapped to the grid and kept as a
        // calculated value.
        frequency.SetCalculatedValue(context_.RoundToChannel(chosen));
        Update(kFrequency, ignored);
        return;
    }
    // With no user value, the frequency defaults to the centre of the channel range.
    frequency.SetCalculatedValue(ChannelRangeCentre(spec.firstChannel, spec.lastChannel));
    Update(kFrequency, ignored);
}

// Load reads the same order as store: version, modulus, frequency, INT, FRAC.
void ELOFrequency::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(kRecordVersion);
        ar.WriteInt32(modulus);
        frequency.Serialize(ar);
        intWord.Serialize(ar);
        fracWord.Serialize(ar);
        return;
    }
    ar.ReadUInt16(); // every version has this layout
    const std::int32_t M = ar.ReadInt32();
    frequency.Serialize(ar);
    intWord.Serialize(ar);
    fracWord.Serialize(ar);
    // The modulus is assigned directly, not through SetModulus, so ranges and words are not
    // recomputed here.
    modulus = M;
}
