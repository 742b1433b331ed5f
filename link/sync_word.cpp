/*
 * Reads a typed sync word, computes its aperiodic autocorrelation and the binomial odds of
 * detecting it or matching random data, and wraps these in the ELOSync model object. The
 * constructor registers serialize and programming-ini hooks with the design context, and the
 * destructor removes them. Recompute parses the word, logs a refusal once per text and length
 * pair, and refreshes the stored `correlation` vector. FillResult later builds the three results
 * from that vector and the word length. A refused word never overwrites `wordValue`, so the last
 * accepted word stays in force for the ini, the archive and the plots.
 */
#include "link/sync_word.h"

#include "framework/ini_text.h"
#include "framework/recalc_manager.h"
#include "framework/recalc_services.h"
#include "link/link_design_context.h"
#include "link/link_model_support.h"
#include "platform/archive.h"
#include "platform/numbers.h"
#include "pll/design_spec.h"

#include <algorithm>
#include <cmath>

// The prefix picks the base, then digits are read until one does not belong to that base. Example:
// "0x1F" with length 12 gives base 16 and value 31, and 31 >> 12 is 0, so it is accepted. Empty
// text, "0" and "0x" all give value 0 with status kOk.
SyncWordReading ReadSyncWord(const std::string& text, int wordLength) {
    SyncWordReading r;
    std::size_t pos = 0;
    int base = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        pos = 2;
    } else if (!text.empty() && text[0] == '0') {
        base = 8;
    }
    // Letters are always decoded as 10..15 and then refused when not below the base. So "12a"
    // stops at 'a' in decimal, and an '8' stops an octal word.
    auto digit = [base](char c) -> int {
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        return d < base ? d : -1;
    };
    std::uint64_t value = 0;
    bool overflow = false;
    for (; pos < text.size(); ++pos) {
        const int d = digit(text[pos]);
        if (d < 0) break;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
        // Saturating at 2^32 - 1 keeps `value * 16 + 15` far below 2^64, so later digits cannot
        // wrap around. The overflow is still remembered.
        if (value > 0xFFFFFFFFull) {
            overflow = true;
            value = 0xFFFFFFFFull;
        }
    }
    // An unexpected character is reported before any excess bits, even when the digits before it
    // overflowed.
    if (pos < text.size()) {
        r.status = SyncWordReading::kUnexpectedCharacter;
        r.badCharacter = text.substr(pos, 1);
        return r;
    }
    const int n = std::clamp(wordLength, 0, 32);
    // Example: length 12 and "0x1000" (4096) gives 4096 >> 12 = 1, so the word is refused. At
    // length 32 only the overflow flag can refuse it, and the check skips the shift by 32.
    if (overflow || (n < 32 && (value >> n) != 0)) {
        r.status = SyncWordReading::kTooManyBits;
        return r;
    }
    r.value = static_cast<std::uint32_t>(value);
    return r;
}

// The length is shown as passed, without the 0..32 clamp. An accepted reading gives an empty
// string.
std::string SyncWordMessage(const SyncWordReading& reading, int wordLength) {
    switch (reading.status) {
    case SyncWordReading::kUnexpectedCharacter:
        return "Unexpected character \"" + reading.badCharacter +
               "\" in Sync Word\nSync word should be entered as:\n  \"0x1234\" for HEX\n  \"1234\" for base "
               "10\n"
               "  \"01234\" for octal";
    case SyncWordReading::kTooManyBits:
        return "Sync Word has more than " + std::to_string(wordLength) + " bits\nExtra bits ignored";
    default:
        return {};
    }
}

// Each bit becomes +1 or -1, least significant first. For every shift m, the loop sums the
// products over the overlapping positions. Example: N = 2 and word 0b01 give s = [+1, -1] and r =
// [0, -1, 2, -1, 0]. The ends (m = ±N) have no overlap and are always 0, and the centre equals N.
std::vector<int> SyncAutocorrelation(std::uint32_t word, int wordLength) {
    const int n = wordLength;
    if (n < 1 || n > 32) return {};
    std::vector<int> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) s[static_cast<std::size_t>(i)] = ((word >> i) & 1u) ? 1 : -1;
    std::vector<int> r(static_cast<std::size_t>(2 * n + 1), 0);
    for (int m = -n; m <= n; ++m) {
        int sum = 0;
        // Starting at max(0, -m) and stopping at N - m keeps both i and i + m within 0..N-1 for
        // negative and positive shifts.
        for (int i = std::max(0, -m); i < n && i + m < n; ++i)
            sum += s[static_cast<std::size_t>(i)] * s[static_cast<std::size_t>(i + m)];
        r[static_cast<std::size_t>(n + m)] = sum;
    }
    return r;
}

// Example: n = 16, i = 2 gives 16 * 15 / 2 = 120. The product of consecutive integers divides
// exactly. Any i outside 0..3 gives 0, which is why callers clamp k to 3.
std::int64_t SyncBinomial(int n, int i) {
    const std::int64_t N = n;
    switch (i) {
    case 0:
        return 1;
    case 1:
        return N;
    case 2:
        return N * (N - 1) / 2;
    case 3:
        return N * (N - 1) * (N - 2) / 6;
    default:
        return 0;
    }
}

double SyncDetectProbability(double p, int wordLength, int errorsAllowed) {
    const int n = wordLength;
    // Example: p = 0.01, N = 16, k = 0 gives 0.99^16 ≈ 0.851. Each added k adds the probability of
    // exactly k errors.
    const int k = std::clamp(errorsAllowed, 0, 3);
    const double q = 1.0 - p;
    double sum = 0.0;
    for (int i = 0; i <= k && i <= n; ++i)
        sum += static_cast<double>(SyncBinomial(n, i)) * std::pow(p, i) * std::pow(q, n - i);
    return sum;
}

// Example: N = 16, k = 1 gives (1 + 16) / 65536 ≈ 2.59e-4.
double SyncFalseDetectProbability(int wordLength, int errorsAllowed) {
    const int k = std::clamp(errorsAllowed, 0, 3);
    std::int64_t words = 0;
    for (int i = 0; i <= k && i <= wordLength; ++i) words += SyncBinomial(wordLength, i);
    return static_cast<double>(words) * std::pow(0.5, wordLength);
}

// ---------------------------------------------------------------------------
// The sync-word model object.

ELOSync::ELOSync(YAWorkbookDocObject* document, LinkDesignContext& context)
    : ELObject("SYNC", document),
      autocorrelation(this, "AutoCorrelation", kAutocorrelationResult, 0xFFFFFFFFu),
      missProbability(this, "ProbabilityMiss", kMissResult, 0xFFFFFFFFu),
      falsePositive(this, "ProbResults", kFalsePositiveResult), context(context) {
    // The ids given here are the ones UpdateFromView switches on.
    DeclareParameter(heading, "Auto Sync", kHeading);
    DeclareParameter(syncDetection, "Sync Detection", kSyncDetection);
    DeclareParameter(wordLength, "Word Length", kWordLength);
    DeclareParameter(syncWord, "Sync Word", kSyncWord);
    DeclareParameter(errorsAllowed, "Errors Allowed", kErrorsAllowed);

    // A 25-point span of -12..12 fits a 12-bit word until FillAutocorrelation resizes it to the
    // stored vector.
    autocorrelation.range = std::make_unique<YALinearRange>(-12.0, 12.0, 25);
    // This is the same range that SyncMissTable sets again on every fill.
    missProbability.range = std::make_unique<YALogarithmicRange>(1e-5, 0.1, 10.0);
    missProbability.yMin = 1e-5;
    missProbability.yMax = 1.0;
    // Logarithmic y between the limits, a legend and plain numbers on both
    // axes, over the result's default of scaling to its data; the x axis is
    // logarithmic like the range.
    missProbability.plotFlags |= 0x320048u | 0x20u;
    missProbability.displayName = "0 Errors";
    // The companions show the same range; each owns its samples.
    YAResult** tail = &missProbability.nextCompanion;
    // The companions are chained from `nextCompanion` in the order 1, 2, 3 errors. SyncMissTable
    // walks the chain in this order and writes the k-error curve into the k-th companion.
    for (const char* name : {"1 Error", "2 Errors", "3 Errors"}) {
        auto* companion = new YARealResult(this, name, 0, 0);
        companion->linkSource = &missProbability;
        companion->autoFill = 0;
        *tail = companion;
        // Moving `tail` to the new companion's link appends the next one after it rather than
        // replacing it.
        tail = &companion->nextCompanion;
    }
    AddChildNotOwned(&autocorrelation);
    AddChildNotOwned(&missProbability);
    AddChildNotOwned(&falsePositive);

    // The lambdas capture `this`, so the Unregister in the destructor must run before the object
    // is gone.
    LinkDesignContext::ModelLinks links;
    links.node = this;
    links.serialize = [this](qw::Archive& ar) { Serialize(ar); };
    links.writeProgrammingIni = [this](SimpleIniFile& ini) { WriteProgrammingIni(ini); };
    context.Register(this, std::move(links));
}

ELOSync::~ELOSync() {
    context.Unregister(this);
}

void ELOSync::UpdateParameterStates() {
    // The order of the lengths matters: WriteProgrammingIni writes the length's list index, so 12
    // becomes 0, 16 becomes 1, and so on. The rows are laid out again only when the heading's
    // visibility changed.
    static const double kLengths[] = {12, 16, 20, 24};
    static const double kErrors[] = {0, 1, 2, 3};
    wordLength.SetDiscreteArray(4, kLengths);
    errorsAllowed.SetDiscreteArray(4, kErrors);
    if (linkmodel::ShowRow(heading, !IsDisabled())) linkmodel::RelayoutRows(*this);
}

void ELOSync::OnListViewAttached(EdListModel* view) {
    if (view) UpdateParameterStates();
}

void ELOSync::Recompute(YARecalcManager* run, int) {
    const DesignSpecification& spec = context.Spec();
    // On a reload, a design without a receiver marks the object disabled, and the object stops
    // there.
    if (linkmodel::ReloadRequested(spec)) {
        if (linkmodel::DisableWithoutReceiver(*this, heading, syncFlags, kDisabled, spec)) return;
    }
    if (IsDisabled()) return;
    // Success forgets the reported pair, so a later refusal of the same text is logged again.
    if (ParseSyncWord()) {
        reportedText.clear();
        reportedLength = -1;
    } else if (syncWord.text != reportedText || WordLength() != reportedLength) {
        reportedText = syncWord.text;
        reportedLength = WordLength();
        linkmodel::LogLine(run, "Sync word: " + lastMessage);
    }
    // The autocorrelation runs even after a refusal, from the last accepted word.
    ComputeAutocorrelation();
}

bool ELOSync::ParseSyncWord() {
    const SyncWordReading r = ReadSyncWord(syncWord.text, WordLength());
    // On failure, `wordValue` is left untouched.
    if (r.status != SyncWordReading::kOk) {
        lastMessage = SyncWordMessage(r, WordLength());
        return false;
    }
    lastMessage.clear();
    wordValue = static_cast<std::int32_t>(r.value);
    return true;
}

void ELOSync::ComputeAutocorrelation() {
    const int n = WordLength();
    // Lengths outside 12..24 leave the previous vector in place. FillAutocorrelation therefore
    // sizes itself from the vector rather than from the length.
    if (n < 12 || n > 24) return;
    const std::vector<int> r = SyncAutocorrelation(static_cast<std::uint32_t>(wordValue), n);
    // 2N + 1 entries, for example 33 for a 16-bit word.
    correlation.dimension(static_cast<int>(r.size()));
    for (int i = 0; i < correlation.Size(); ++i) correlation[i] = r[static_cast<std::size_t>(i)];
}

double ELOSync::DetectProbability(double p) const {
    return SyncDetectProbability(p, WordLength(), ErrorsAllowed());
}

int ELOSync::UpdateFromView(int id) {
    switch (id) {
    case kSyncDetection:
    case kWordLength:
    case kErrorsAllowed:
        break;
    case kSyncWord:
        // A refused typed word returns 0 without NotifyChanged, so no recalculation is started for
        // it.
        if (!ParseSyncWord()) {
            // The user typed it: say why at once (not inside a recalculation).
            qw::RecalcUi* ui = document ? document->GetRecalcUi() : nullptr;
            if (ui) ui->ShowMessage(lastMessage);
            return 0;
        }
        break;
    default:
        // Other ids up to the template limit are not this object's parameters. Higher ids fall
        // through and notify.
        if (id <= linkmodel::kTemplateIds) return 0;
        break;
    }
    NotifyChanged(1);
    return 1;
}

int ELOSync::FillResult(YAResult* result, int) {
    // A disabled object fills no result at all.
    if (IsDisabled()) return 0;
    switch (result->kind) {
    case kAutocorrelationResult:
        FillAutocorrelation();
        return 1;
    case kMissResult:
        SyncMissTable();
        return 1;
    case kFalsePositiveResult:
        FalsePositiveText();
        return 1;
    default:
        return 0;
    }
}

void ELOSync::FillAutocorrelation() {
    // The stored vector decides the offsets, so nothing outside it is read
    // even when the word length has moved off the list.
    const int n = correlation.Size() > 0 ? (correlation.Size() - 1) / 2 : 0;
    autocorrelation.range = std::make_unique<YALinearRange>(-n, n, 2 * n + 1);
    autocorrelation.samples.dimension(2 * n + 1);
    for (int i = 0; i < 2 * n + 1 && i < correlation.Size(); ++i)
        autocorrelation.samples[i] = std::abs(correlation[i]);
    autocorrelation.xTitle = "Offset";
    autocorrelation.yTitle = "Autocorrelation";
    autocorrelation.xUnits.clear();
    autocorrelation.yUnits.clear();
}

void ELOSync::SyncMissTable() {
    // The range is rebuilt on every fill, and each sample array is sized to its point count.
    missProbability.range = std::make_unique<YALogarithmicRange>(1e-5, 0.1, 10.0);
    const int count = missProbability.range->GetCount();
    missProbability.samples.dimension(count);
    YAResult* companions[3] = {};
    YAResult* c = missProbability.nextCompanion;
    // A missing companion stays null and its writes are skipped. The cast relies on the
    // constructor creating YARealResult companions.
    for (int i = 0; i < 3 && c; ++i, c = c->nextCompanion) {
        companions[i] = c;
        auto* real = static_cast<YARealResult*>(c);
        real->samples.dimension(count);
        real->valid = 1;
    }
    const int n = WordLength();
    for (int i = 0; i < count; ++i) {
        const double p = missProbability.range->PointValue(i);
        const double q = 1.0 - p;
        // 1 - q^N is the miss probability with no errors allowed: at least one bit is wrong. Each
        // k then removes the probability of exactly k errors. Example: p = 0.01, N = 16 gives
        // 0.1485 for 0 errors and 0.1485 - 16 * 0.01 * 0.99^15 ≈ 0.0109 for 1 error.
        double m = 1.0 - std::pow(q, n);
        missProbability.samples[i] = m;
        for (int k = 1; k <= 3; ++k) {
            m -= static_cast<double>(SyncBinomial(n, k)) * std::pow(p, k) * std::pow(q, n - k);
            if (companions[k - 1]) static_cast<YARealResult*>(companions[k - 1])->samples[i] = m;
        }
    }
    missProbability.xTitle = "Channel BER";
    missProbability.yTitle = "Probability of Sync Miss";
    missProbability.xUnits.clear();
    missProbability.yUnits.clear();
}

void ELOSync::FalsePositiveText() {
    YAFormattedTextResult& t = falsePositive;
    t.lines.dimension(0);
    t.lines.dimension(6);
    const int n = WordLength();
    // There is a bold heading and then one line for each k from 0 to 3, all for the current word
    // length.
    t.SetBoldLine("Probabiliity of False Positive (Random data)", 0, 0);
    t.SetLine(qw::CFormat("  P(false) no errors allowed = %.2e", SyncFalseDetectProbability(n, 0)), 0, 1);
    t.SetLine(qw::CFormat("  P(false)  1 error allowed =  %.2e", SyncFalseDetectProbability(n, 1)), 0, 2);
    t.SetLine(qw::CFormat("  P(false)  2 errors allowed = %.2e", SyncFalseDetectProbability(n, 2)), 0, 3);
    t.SetLine(qw::CFormat("  P(false)  3 errors allowed = %.2e", SyncFalseDetectProbability(n, 3)), 0, 4);
}

void ELOSync::WriteProgrammingIni(SimpleIniFile& ini) {
    ini.SetSection("Sync");
    if (DetectionOn()) {
        ini.SetInt("SyncDetect", 1);
        // The word in force, never bits beyond the word length (a typed word
        // that no longer fits was refused and is not what the receiver uses).
        const int n = WordLength();
        // Example: N = 16 gives the mask 0xFFFF. The separate n >= 32 case avoids shifting 1u by
        // 32.
        const std::uint32_t mask = n >= 32 ? 0xFFFFFFFFu : n <= 0 ? 0u : ((1u << n) - 1u);
        ini.SetString("SyncWord", qw::CFormat("0x%X", static_cast<std::uint32_t>(wordValue) & mask));
        // The length is written as its list index and the errors as the typed text.
        ini.SetInt("Wordlength", wordLength.GetDiscreteIndex());
        ini.SetString("NumErrors", errorsAllowed.text);
    } else {
        ini.SetInt("SyncDetect", 0);
    }
    ini.ClearCurrentSection();
}

void ELOSync::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(kRecordVersion);
        ar.WriteInt32(syncFlags);
        ar.WriteInt32(wordValue);
        correlation.Serialize(ar);
    } else {
        (void)ar.ReadUInt16(); // every version has this layout
        const int flags = ar.ReadInt32();
        const std::int32_t word = ar.ReadInt32();
        // Loading must read the fields in the order storing writes them: version, flags, word,
        // correlation, then the four parameters.
        Vector<int> read;
        read.Serialize(ar);
        syncFlags = flags;
        wordValue = word;
        correlation = std::move(read);
    }
    syncDetection.Serialize(ar);
    wordLength.Serialize(ar);
    syncWord.Serialize(ar);
    errorsAllowed.Serialize(ar);
}
