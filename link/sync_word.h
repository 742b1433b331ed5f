#pragma once
// The sync word that a receiver searches for at the start of a packet: how
// the typed word is read, its aperiodic autocorrelation (how clearly it
// stands out from shifted copies of itself), and the binomial statistics of
// detecting it with up to k bit errors allowed.

#include "elements/el_double.h"
#include "elements/el_model.h"
#include "elements/el_object.h"
#include "framework/containers.h"
#include "framework/results.h"

#include <cstdint>
#include <string>
#include <vector>

class LinkDesignContext;
class SimpleIniFile;
namespace qw {
class Archive;
}

// Reading of a typed sync word. A "0x" prefix means hexadecimal, a leading
// "0" octal, anything else decimal; reading stops at the first character that
// does not belong to the number.
struct SyncWordReading {
    enum Status { kOk, kUnexpectedCharacter, kTooManyBits };
    Status status = kOk;
    std::uint32_t value = 0;  // the word (kOk only)
    std::string badCharacter; // the first character not read (kUnexpectedCharacter)
};

// `wordLength` N: a word with a bit set at position N or above is refused
// (kTooManyBits). Values beyond 32 bits count as too long.
SyncWordReading ReadSyncWord(const std::string& text, int wordLength);

// The message for a refused reading, as the user sees it.
std::string SyncWordMessage(const SyncWordReading& reading, int wordLength);

// R(m) for m = -N .. N at index N + m, the bits taken least significant first
// as +1 (one) and -1 (zero): R(m) = sum of s_i s_(i+m) over the overlap.
// Empty unless 1 <= N <= 32.
std::vector<int> SyncAutocorrelation(std::uint32_t word, int wordLength);

// The number of words of N bits within Hamming distance i of a given word,
// C(N, i), in integer arithmetic (i = 0 .. 3).
std::int64_t SyncBinomial(int n, int i);

// Probability that the word is found with at most k errors (k above 3 counts
// as 3) when each bit is wrong with probability p:
//   sum over i = 0 .. k of C(N, i) p^i (1 - p)^(N - i).
double SyncDetectProbability(double p, int wordLength, int errorsAllowed);

// Probability that N random bits match the word within k errors:
// (sum over i = 0 .. k of C(N, i)) / 2^N.
double SyncFalseDetectProbability(int wordLength, int errorsAllowed);

// ---------------------------------------------------------------------------
// The sync-word model object: detection on or off, word length, the word and
// the errors allowed; its autocorrelation, the miss probability against the
// channel bit error rate and the false-detection probabilities. Disabled in
// a transmitter-only design.
class ELOSync : public ELObject {
public:
    enum Id { kSyncDetection = 1, kWordLength = 2, kSyncWord = 3, kErrorsAllowed = 4, kHeading = 5 };
    enum ResultId { kAutocorrelationResult = 1, kMissResult = 2, kFalsePositiveResult = 6 };
    static constexpr std::uint16_t kRecordVersion = 1;
    static constexpr int kDisabled = 0x10000000;

    ELOSync(YAWorkbookDocObject* document, LinkDesignContext& context);
    ~ELOSync() override;

    void UpdateParameterStates() override;
    void OnListViewAttached(EdListModel* view) override;
    void Recompute(YARecalcManager* context, int forced) override;
    int UpdateFromView(int id) override;
    int FillResult(YAResult* result, int context) override;
    void Serialize(qw::Archive& ar);
    // "[Sync]": detection, the word (the stored word within the word length),
    // the word length as its list index and the errors allowed.
    void WriteProgrammingIni(SimpleIniFile& ini);

    // Reads the typed word. A word that is refused leaves the stored word
    // and its message in `lastMessage`.
    bool ParseSyncWord();
    void ComputeAutocorrelation();
    // Probability that the word is detected at bit error rate p.
    double DetectProbability(double p) const;
    int WordLength() const { return static_cast<int>(wordLength.value); }
    int ErrorsAllowed() const { return static_cast<int>(errorsAllowed.value); }
    bool IsDisabled() const { return (syncFlags & kDisabled) != 0; }
    bool DetectionOn() { return syncDetection.GetSelectedId() == 1; }

    void FillAutocorrelation();
    void SyncMissTable();
    void FalsePositiveText();

    ELModel heading;
    ELModel syncDetection;
    ELDouble wordLength;
    ELModel syncWord;
    ELDouble errorsAllowed;

    YARealResult autocorrelation;
    YARealResult missProbability; // with the companions "1 Error", "2 Errors", "3 Errors"
    YAFormattedTextResult falsePositive;

    int syncFlags = 0;
    std::int32_t wordValue = 0;
    Vector<int> correlation; // R(m) at index N + m
    std::string lastMessage;

private:
    LinkDesignContext& context;
    // The word and length a refusal was last logged for, so that a
    // recalculation reports a word that no longer fits once, not every time.
    std::string reportedText;
    int reportedLength = -1;
};
