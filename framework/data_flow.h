#pragma once
// The data-flow graph of a workbook. Sources compute, users consume, and a
// link joins one source to one user with an aspect mask and a flag value.
//
// A recalculation runs in two phases. Counting: every node reachable from the
// changed sources learns how many reports it will receive (one per link from
// a node that is reached). Firing: the changed sources report, and every node
// recomputes once, after all its pending reports have arrived, then reports to
// its own users. A report carries the link's flag value when the link's aspect
// mask meets the aspects the source changed, and 0 otherwise; zero reports
// complete the counts without causing recomputation.
//
// Both link chains are newest first, so users hear from a source in reverse
// order of connection.

#include <cstdint>
#include <string>
#include <vector>

class YARecalcManager;
class YAResult;
class YAWorkbookDocObject;
class YAContextMenuHandler;
class YADataLink;
class YADataSource;
class YAStringSource;

// Receives the user's edits from list cells, dialogs and views.
class YAUpdateSource {
public:
    YAUpdateSource() = default;
    YAUpdateSource(const YAUpdateSource&) = delete;
    YAUpdateSource& operator=(const YAUpdateSource&) = delete;
    virtual ~YAUpdateSource() = default;
    // A view reports an edit: a parameter id for a model object, the view's
    // key for a display text. Non-zero when the edit is accepted.
    virtual int UpdateFromView(int value);
    virtual int HandleViewEvent(int type, int kind, int key);
    virtual int Notify(int type, int kind);
    virtual int HasInfoText(int which);
    virtual std::string GetInfoText(int which);

    // What the object says about the value it was last handed through
    // UpdateFromView: why it refused it, or which value it took instead. The
    // object sets it; the parameter that asked shows it and clears it.
    std::string editNote;
};

class YADataUser {
public:
    // The flag an input sends when it could not compute.
    static constexpr std::uint32_t kInvalid = 0x80000000u;

    YADataUser() = default;
    YADataUser(const YADataUser&) = delete;
    YADataUser& operator=(const YADataUser&) = delete;

    // Recomputes from the inputs. `forced` is 1 only when a Recalc All asks a
    // source to recompute although nothing flagged it.
    virtual void Recompute(YARecalcManager* context, int forced) = 0;
    // Frees the input links (their sources lose one output each).
    virtual ~YADataUser();
    virtual int IsIdle();
    virtual void ResetCounts();
    virtual void AddPending();
    virtual int MayCompute();
    virtual int WantsFullUpdate();
    // One input reports during an incremental run.
    virtual void InputChanged(std::uint32_t flag, YARecalcManager* context);
    // One input (or the manager) reports during a full run of `type` (2: manual
    // recalculation, 3: Recalc All).
    virtual void FullUpdate(std::uint32_t flag, int type, YARecalcManager* context);
    // One input reports during the invalidating walk after a failed run.
    virtual void Invalidate(std::uint32_t flag);
    virtual void OnInvalidated();
    // True for a display (a plot, a text frame) whose page nobody can see
    // now; what only such displays show may wait until one is seen.
    virtual bool ShowsNothingNow() const { return false; }
    // A node above this one failed to compute: what this node holds or shows
    // no longer belongs to the design as it is, until it is computed again.
    // Called on every node below the failed one, once each, in the run.
    virtual void OnInputFailed() {}

    // Flags that arrived since the node last recomputed (bit 31: an input was invalid).
    std::uint32_t flags = 0;
    // Input links; a source also counts the manager's own call in a full run.
    std::int32_t inputCount = 0;
    // During a run: reports expected and reports arrived; 0 between runs.
    std::int32_t pending = 0;
    std::int32_t arrivals = 0;
    YADataLink* inputs = nullptr;
};

class YADataSource : public YAUpdateSource, public YADataUser {
public:
    // How PassOn reports: in an incremental run, in a full run of type 2 or 3,
    // or in the invalidating walk.
    enum PassMode { kPassIncremental = 1, kPassFullManual = 2, kPassFullAll = 3, kPassInvalidate = 4 };

    // Registers with the recalculation manager of the owner's document, at
    // the end of its list of sources (creation order).
    explicit YADataSource(YAWorkbookDocObject* owner);
    // The same with the manager of another source (results of an object).
    explicit YADataSource(YADataSource* ownerSource);
    // Frees the output links (each user loses one input) and leaves the manager.
    ~YADataSource() override;

    // Repeats standing warnings after a run; 0 when there are none any more.
    virtual int ReportStandingWarnings();
    virtual int AllUsersIdle();
    // Checks the parameters and reports failures through ReportError; `scope`
    // is the id of the parameter being entered or -1 for all. 0 refuses the
    // value being entered.
    virtual int Validate(int scope);
    // Turns the arrived flags into the aspects that changed; by default any
    // flag means aspect bit 0.
    virtual void MarkDirtyAspect();
    // Fills one of the source's results; non-zero when it now holds valid data.
    virtual int FillResult(YAResult* result, int context);

    void Recompute(YARecalcManager* context, int forced) override;
    int IsIdle() override;
    void ResetCounts() override;
    void AddPending() override;
    void InputChanged(std::uint32_t flag, YARecalcManager* context) override;
    void FullUpdate(std::uint32_t flag, int type, YARecalcManager* context) override;
    void Invalidate(std::uint32_t flag) override;

    // Something changed: remember the aspects, mark the document modified, join
    // the changed set and ask for an incremental run.
    void NotifyChanged(std::uint32_t aspects);
    // One failed check of Validate. Returns 0 when the check concerns the
    // parameter being entered (the value is refused), else `resultSoFar`.
    int ReportError(int scope, const std::string& detail, int parameterId, int messageId, int resultSoFar);
    // One report to the user of every output link.
    void PassOn(int mode, YARecalcManager* context);
    // Hands every output link to `to`; the users keep their input counts.
    void TransferLinks(YADataSource* to);
    // Every path from this source's outputs ends in a display that shows
    // nothing now (and there is at least one): its work can wait.
    bool FeedsOnlyHiddenDisplays() const;

    // Sets the counts of this node and of every node below it to 0.
    static void ResetCountsFrom(const std::vector<YADataSource*>& starts);

    YADataLink* outputs = nullptr;
    std::uint32_t changedAspects = 0;
    // Set for the source's whole life; cleared only when the manager dies first.
    YARecalcManager* manager;

private:
    friend class YARecalcManager;
    // The manager's bookkeeping: its list of all sources and set memberships.
    YADataSource* prevSource = nullptr;
    YADataSource* nextSource = nullptr;
    std::uint8_t memberships = 0;
    // Set while the counting phase descends below this node; meeting it again
    // on the way down means the links form a cycle.
    bool counting = false;
    // Set while the node recomputes and reports; a change reported meanwhile
    // (by itself or by a node below it) is kept for the next run.
    bool firing = false;
    std::uint32_t lateAspects = 0;
    void ComputeAndPassOn(int mode, YARecalcManager* context, int forced);
};

class YADataLink {
public:
    // Links `source` to `user`, in front of both chains; the user gains one input.
    static YADataLink* Connect(YADataUser* user, YADataSource* source, std::uint32_t aspectMask = 0xFFFFFFFFu,
                               std::uint32_t flagValue = 1);

    YADataUser* user = nullptr;
    YADataSource* source = nullptr;
    std::uint32_t aspectMask = 0xFFFFFFFFu;
    std::uint32_t flagValue = 1;
    YADataLink* nextInSource = nullptr;
    YADataLink* nextInUser = nullptr;
};

// A message for the user that a source asks an editing view to show.
struct ViewMessage {
    static constexpr int kError = 3;
    int kind = kError;
    std::string title; // may be empty
    std::string text;
};

// A place that shows a display text: a list cell, an editor, a dialog field,
// a schematic label. The parameter cells complete this protocol.
class ELStringView {
public:
    // Bits of `flags`.
    static constexpr std::uint32_t kEditable = 0x1;
    static constexpr std::uint32_t kCommitting = 0x2; // handing a change to its source
    static constexpr std::uint32_t kEditorOpen = 0x4;
    static constexpr std::uint32_t kVetoed = 0x8; // the model refused the value as a whole

    ELStringView() = default;
    ELStringView(const ELStringView&) = delete;
    ELStringView& operator=(const ELStringView&) = delete;

    virtual YAContextMenuHandler* GetContextMenuHandler();
    // Called by a source when it attaches (key 1) or detaches (null, 0) the view.
    virtual void SetSource(YAStringSource* source, int key);
    // Detaches the view from its source.
    virtual ~ELStringView();
    virtual void SetText(const std::string& text) = 0;
    virtual std::string GetText() = 0;
    // Shows or hides a message of the source near the view; the base shows nothing.
    virtual void ShowMessage(const ViewMessage& message);
    virtual void HideMessage();
    // The model's word on a value it took or refused as a whole (not a typing
    // or limit error, which the user corrects in the editor). A view may end
    // the edit on such a refusal and keep the message shown after it; the
    // base shows it at once.
    virtual void ShowOutcome(const ViewMessage& message, bool refused);
    // The hint that sources append to their error messages: "Enter valid data
    // or press ESC" while an in-place editor is open over the view.
    virtual std::string GetHint();
    // The edit over the view has ended (committed, refused and abandoned, or
    // cancelled): the editor and committing marks are cleared, so that a later
    // commit through another view of the same source never finds this one.
    virtual void EndEdit();
    virtual void ShowMessageBox(const std::string& text);
    // The user's new text; false when the source refused it. The base accepts.
    virtual bool CommitText(const std::string& text);
    // Stores the colour (0x00BBGGRR) and redraws.
    virtual int SetTextColor(std::uint32_t colour);
    // Back to the window-text colour.
    virtual int ResetTextColor();
    virtual void Refresh() = 0;
    virtual void SetEditable(bool on);

    // Hands the view's text to its source: marks the view as committing while
    // the source reads it, and clears the mark again whatever the answer.
    // True when there is no source or the source accepted.
    bool CommitToSource();

    YAStringSource* source = nullptr;
    int key = 0;
    std::uint32_t flags = 0;
    ELStringView* nextView = nullptr;
};

// An observable display text: every attached view shows it.
class YAStringSource : public YAUpdateSource {
public:
    YAStringSource() = default;
    // Tells every attached view that it has no source any more.
    ~YAStringSource() override;

    virtual YAContextMenuHandler* GetOwner();
    // Attaches the view once and gives it the current text.
    virtual void AttachView(ELStringView* view);
    // 1 free text, 2 a choice list; parameters answer by their state.
    virtual int GetEditKind();
    virtual int HasUnits();
    // The unit text that an editor puts behind the first digit typed.
    virtual std::string GetUnitText();
    // The unit text without a prefix that the source put in front of it, so
    // that an editor replaces only such a prefix (and never the first letter
    // of a unit such as "m" or "ppm"). The base has no such prefix.
    virtual std::string GetBaseUnitText();
    // A shorter text for narrow views; 0 when there is none.
    virtual int GetAlternateText(std::string& out);
    // The text an in-place editor opens with when the source shows its
    // value rounded and has the whole of it; 0 when the shown text serves.
    virtual int GetEditText(std::string& out);
    // Appends the choice texts and returns the selected index; -1 for no choices.
    virtual int GetChoices(std::vector<std::string>& list);

    std::string GetText() const;
    void SetText(const std::string& newText);
    // 1 when the view was attached here (it is then told it has no source);
    // a view that is not attached here is left alone.
    int DetachView(ELStringView* view);
    // The first attached view that is handing a change to this source.
    ELStringView* FindEditingView() const;
    // Passes the owner's word on the value just handed to it (its editNote)
    // to the view that is committing: why it refused the value, or which value
    // it took instead. A refusal without a word still names the field
    // (`label`) and the refused value. The note is cleared either way.
    void TellEditOutcome(YAUpdateSource* owner, bool refused, const std::string& label,
                         const std::string& valueText) const;
    int SetViewsTextColor(std::uint32_t colour);
    void RefreshViews();

    std::string text;
    ELStringView* views = nullptr;
};
