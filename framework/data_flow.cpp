/*
 * Links computing nodes into a graph, drives its recalculation runs, and carries text from string
 * sources to their edit views. Each YADataLink sits in two intrusive chains at once, its source's
 * outputs and its user's inputs, and each destructor takes links out of the other side's chain. In
 * an incremental run, AddPending first tells each node how many arrivals to expect. InputChanged
 * then counts them and, at the last one, recomputes if flags were raised and passes on below. Full
 * updates count against inputCount instead, and Invalidate carries the invalid mark down without
 * computing.
 */
#include "framework/data_flow.h"

#include "framework/recalc_manager.h"
#include "framework/workbook_object.h"
#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/ui_services.h"

#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Takes the link out of its user's input chain.
void UnlinkFromUser(YADataLink* link) {
    // Walking by pointer to pointer removes the head and a middle link alike; a link that is not
    // in the chain leaves the chain unchanged.
    for (YADataLink** p = &link->user->inputs; *p; p = &(*p)->nextInUser) {
        if (*p == link) {
            *p = link->nextInUser;
            break;
        }
    }
    link->nextInUser = nullptr;
}

// Takes the link out of its source's output chain.
void UnlinkFromSource(YADataLink* link) {
    for (YADataLink** p = &link->source->outputs; *p; p = &(*p)->nextInSource) {
        if (*p == link) {
            *p = link->nextInSource;
            break;
        }
    }
    link->nextInSource = nullptr;
}

// Throws when there is no owner, no document or no recalculation manager, so a source is never
// built outside a document that can recalculate it.
YARecalcManager* ManagerOf(YAWorkbookDocObject* owner) {
    YARecalcManager* manager = owner && owner->document ? owner->document->GetRecalcManager() : nullptr;
    if (!manager) throw XError("YADataSource: the owner's document has no recalculation manager");
    return manager;
}

YARecalcManager* ManagerOf(YADataSource* ownerSource) {
    if (!ownerSource) throw XError("YADataSource: no owner source");
    return ownerSource->manager;
}

// Every node reachable from the starting sources, each once. The walks that
// visit whole downstream regions use this instead of recursion so that shared
// nodes are visited once and a cycle of links cannot trap them.
template <class Visit>
void ForEachBelow(const std::vector<YADataSource*>& starts, Visit visit) {
    // A node joins the seen set when it is pushed, so it is pushed only once. A visit that returns
    // false ends the whole walk. Users that are not sources are visited but not expanded.
    std::unordered_set<YADataUser*> seen;
    std::vector<YADataUser*> stack;
    for (YADataSource* s : starts)
        if (s && seen.insert(s).second) stack.push_back(s);
    while (!stack.empty()) {
        YADataUser* node = stack.back();
        stack.pop_back();
        if (!visit(node)) return;
        auto* source = dynamic_cast<YADataSource*>(node);
        if (!source) continue;
        for (YADataLink* l = source->outputs; l; l = l->nextInSource)
            if (seen.insert(l->user).second) stack.push_back(l->user);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// YAUpdateSource

int YAUpdateSource::UpdateFromView(int) {
    return 0;
}
int YAUpdateSource::HandleViewEvent(int, int, int) {
    return 0;
}
int YAUpdateSource::Notify(int, int) {
    return 0;
}
int YAUpdateSource::HasInfoText(int) {
    return 0;
}
std::string YAUpdateSource::GetInfoText(int) {
    return std::string();
}

// ---------------------------------------------------------------------------
// YADataUser: a plain user, which recomputes and tells nobody.

YADataUser::~YADataUser() {
    // Each input link leaves its source's output chain before it is deleted, so no source passes
    // data to a destroyed user.
    while (YADataLink* link = inputs) {
        inputs = link->nextInUser;
        UnlinkFromSource(link);
        delete link;
    }
}

int YADataUser::IsIdle() {
    return pending == 0 && arrivals == 0;
}

namespace {

// Tells every node below a failed one that its data are no longer current
// (each once, however many ways lead to it).
void ReportFailureBelow(YADataUser& failed) {
    // A user is told and expanded only the first time it is reached, so shared nodes hear once and
    // a cycle ends the walk.
    std::unordered_set<YADataUser*> told;
    std::vector<YADataSource*> open;
    if (auto* source = dynamic_cast<YADataSource*>(&failed)) open.push_back(source);
    while (!open.empty()) {
        YADataSource* s = open.back();
        open.pop_back();
        for (YADataLink* l = s->outputs; l; l = l->nextInSource) {
            if (!l->user || !told.insert(l->user).second) continue;
            l->user->OnInputFailed();
            if (auto* below = dynamic_cast<YADataSource*>(l->user)) open.push_back(below);
        }
    }
}

// The node's own computation, timed for whoever measures the run. A node
// that fails leaves nothing below it looking current.
void TimedRecompute(YADataUser& node, YARecalcManager* context, int forced) {
    // Whatever Recompute or the timer throws is reported below and then rethrown, so the caller
    // still sees the failure.
    try {
        if (!context || !context->computeTimer) {
            node.Recompute(context, forced);
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        node.Recompute(context, forced);
        context->computeTimer(node, std::chrono::steady_clock::now() - start);
    } catch (...) {
        ReportFailureBelow(node);
        throw;
    }
}

} // namespace

void YADataUser::ResetCounts() {
    pending = arrivals = 0;
}

void YADataUser::AddPending() {
    ++pending;
}

int YADataUser::MayCompute() {
    return 1;
}

int YADataUser::WantsFullUpdate() {
    return 1;
}

// For example, with pending 2: a first arrival with flag 0 only counts. A second arrival with flag
// 4 completes the count, recomputes and clears the flags. If kInvalid is among the flags, nothing
// is computed and the flags stay, but the counts reset either way.
void YADataUser::InputChanged(std::uint32_t flag, YARecalcManager* context) {
    flags |= flag;
    if (pending == 0) return; // linked after this run counted: the flag waits for the next run
    if (++arrivals != pending) return;
    if (flags != 0 && MayCompute() && !(flags & kInvalid)) {
        TimedRecompute(*this, context, 0);
        flags = 0;
    }
    arrivals = pending = 0;
}

// Counts against inputCount, the number of links in, not against pending. A recalc-all run
// recomputes even without flags and even when WantsFullUpdate says no.
void YADataUser::FullUpdate(std::uint32_t flag, int type, YARecalcManager* context) {
    ++arrivals;
    flags |= flag;
    if (arrivals != inputCount) return;
    const bool all = type == YARecalcManager::kRecalcAllRun;
    if ((flags != 0 || all) && (WantsFullUpdate() || all)) {
        TimedRecompute(*this, context, 0);
        flags = 0;
    }
    arrivals = 0;
}

// Works like InputChanged without computing. Once all counted arrivals are in, OnInvalidated runs
// if any flag was raised, and the flags are kept for a later run.
void YADataUser::Invalidate(std::uint32_t flag) {
    flags |= flag;
    if (pending == 0) return;
    if (++arrivals != pending) return;
    if (flags != 0) OnInvalidated();
    arrivals = pending = 0;
}

void YADataUser::OnInvalidated() {}

// ---------------------------------------------------------------------------
// YADataSource

YADataSource::YADataSource(YAWorkbookDocObject* owner) : manager(ManagerOf(owner)) {
    // inputCount starts at 1, so a full update needs one arrival more than the links Connect adds;
    // a source with no links in completes on its first FullUpdate call.
    inputCount = 1;
    manager->AddSource(this);
}

YADataSource::YADataSource(YADataSource* ownerSource) : manager(ManagerOf(ownerSource)) {
    inputCount = 1;
    manager->AddSource(this);
}

YADataSource::~YADataSource() {
    while (YADataLink* link = outputs) {
        outputs = link->nextInSource;
        UnlinkFromUser(link);
        // The user's inputCount drops with the link, so its full updates stop waiting for an
        // arrival that can no longer come.
        --link->user->inputCount;
        delete link;
    }
    if (manager) manager->RemoveSource(this);
}

int YADataSource::ReportStandingWarnings() {
    return 0;
}

// Direct users are checked first, then every node below those of them that are sources, stopping
// at the first busy one. A source with no users counts as idle.
int YADataSource::AllUsersIdle() {
    bool idle = true;
    std::vector<YADataSource*> below;
    for (YADataLink* l = outputs; l; l = l->nextInSource) {
        YADataUser* user = l->user;
        if (user->pending != 0 || user->arrivals != 0) return 0;
        if (auto* source = dynamic_cast<YADataSource*>(user)) below.push_back(source);
    }
    ForEachBelow(below, [&idle](YADataUser* node) {
        idle = node->pending == 0 && node->arrivals == 0;
        return idle;
    });
    return idle ? 1 : 0;
}

int YADataSource::Validate(int) {
    return 1;
}

void YADataSource::MarkDirtyAspect() {
    if (flags != 0) changedAspects |= 0x1;
}

int YADataSource::FillResult(YAResult*, int) {
    return 0;
}

void YADataSource::Recompute(YARecalcManager*, int) {}

int YADataSource::IsIdle() {
    return AllUsersIdle() && pending == 0 && arrivals == 0;
}

void YADataSource::ResetCounts() {
    ResetCountsFrom({this});
}

void YADataSource::ResetCountsFrom(const std::vector<YADataSource*>& starts) {
    ForEachBelow(starts, [](YADataUser* node) {
        node->pending = node->arrivals = 0;
        return true;
    });
}

void YADataSource::AddPending() {
    // Only the first count in a run spreads to the users, and each link adds one count, so a user
    // with two counted inputs expects two arrivals. In a loop A to B to A, A's second count
    // arrives during its own spread, and NoteCycle(A) is called.
    ++pending;
    if (pending == 1) {
        counting = true;
        for (YADataLink* l = outputs; l; l = l->nextInSource) l->user->AddPending();
        counting = false;
    } else if (counting) {
        manager->NoteCycle(this);
    }
}

void YADataSource::InputChanged(std::uint32_t flag, YARecalcManager* context) {
    flags |= flag;
    if (pending == 0) return; // linked after this run counted: the flag waits for the next run
    if (++arrivals != pending) return;
    // With no flags, the users still hear from this node, because each of them waits for an
    // arrival from every counted input.
    if (flags == 0) {
        PassOn(kPassIncremental, context);
    } else {
        MarkDirtyAspect();
        if (MayCompute() && !(flags & kInvalid)) {
            ComputeAndPassOn(kPassIncremental, context, 0);
        } else {
            // Unable to compute: everything below learns that its input is
            // invalid, and this node keeps its flags for a later run.
            for (YADataLink* l = outputs; l;) {
                // The next link is read before the call, so the walk can go on even if the user's
                // handling takes this link away.
                YADataLink* following = l->nextInSource;
                l->user->InputChanged(kInvalid, nullptr);
                l = following;
            }
        }
    }
    arrivals = pending = 0;
}

void YADataSource::FullUpdate(std::uint32_t flag, int type, YARecalcManager* context) {
    flags |= flag;
    if (++arrivals != inputCount) return;
    MarkDirtyAspect();
    const bool all = type == YARecalcManager::kRecalcAllRun;
    // Outside a recalc-all run, a node that wants no full update tells its users that their input
    // is invalid, and keeps its own flags for a later run.
    if (!WantsFullUpdate() && !all) {
        for (YADataLink* l = outputs; l;) {
            YADataLink* following = l->nextInSource;
            l->user->Invalidate(kInvalid);
            l = following;
        }
        arrivals = 0;
        return;
    }
    // forced is -1 when no flag is raised in a manual run: nothing is recomputed, but the users
    // still get their arrival. It is 1 in a recalc-all run and 0 otherwise.
    ComputeAndPassOn(type, context, (flags != 0 || all) ? (all ? 1 : 0) : -1);
    arrivals = 0;
}

// Recomputes (unless `forced` is -1) and reports to the users; afterwards the
// node's flags hold only the changes reported while it was doing so.
void YADataSource::ComputeAndPassOn(int mode, YARecalcManager* context, int forced) {
    // firing lets NotifyChanged record changes made during the compute and the pass in
    // lateAspects; the destructor clears firing even when the recompute throws.
    struct Firing {
        explicit Firing(YADataSource& node) : node(node) {
            node.firing = true;
            node.lateAspects = 0;
        }
        ~Firing() { node.firing = false; }
        YADataSource& node;
    } scope(*this);
    if (forced >= 0) TimedRecompute(*this, context, forced);
    PassOn(mode, context);
    // changedAspects is cleared only after PassOn has filtered every link by it.
    changedAspects = 0;
    flags = lateAspects;
    lateAspects = 0;
}

namespace {

// Walks the users below a source: false as soon as one needs its data now
// (a shown display, or a user that is no display); `hidden` counts the hidden
// displays met. A result nobody reads needs nothing. A source reached again
// through another path was answered already and is not walked twice.
bool OnlyHiddenBelow(const YADataSource& source, int depth, int& hidden,
                     std::unordered_set<const YADataSource*>& seen) {
    // Anything deeper than 16 levels counts as needing data. A source met again returns true, so
    // its hidden displays are not counted twice.
    if (depth > 16) return false;
    if (!seen.insert(&source).second) return true;
    for (const YADataLink* l = source.outputs; l; l = l->nextInSource) {
        if (!l->user) continue;
        if (l->user->ShowsNothingNow()) {
            ++hidden;
            continue;
        }
        const auto* below = dynamic_cast<const YADataSource*>(l->user);
        if (!below || !OnlyHiddenBelow(*below, depth + 1, hidden, seen)) return false;
    }
    return true;
}

} // namespace

bool YADataSource::FeedsOnlyHiddenDisplays() const {
    // Without any display (no window at all) everything is computed.
    int hidden = 0;
    std::unordered_set<const YADataSource*> seen;
    // For example, one hidden display plus a source whose only user is a hidden display gives
    // true, with hidden 2.
    return OnlyHiddenBelow(*this, 0, hidden, seen) && hidden > 0;
}

void YADataSource::Invalidate(std::uint32_t flag) {
    flags |= flag;
    // Unlike the user's version, this passes on to the users whatever the flags, once every
    // counted arrival is in, so their counts complete too.
    if (pending == 0) return;
    if (++arrivals != pending) return;
    if (flags != 0) {
        MarkDirtyAspect();
        OnInvalidated();
    }
    PassOn(kPassInvalidate, nullptr);
    arrivals = pending = 0;
}

void YADataSource::NotifyChanged(std::uint32_t aspects) {
    // While firing, the same aspects also go to lateAspects, which ComputeAndPassOn restores into
    // flags after the run clears them.
    flags |= aspects;
    if (firing) lateAspects |= aspects;
    qw::WorkbookHost* document = manager->document;
    if (document) document->SetModifiedFlag(1);
    manager->AddChanged(this);
    // Without automatic recalculation, the change waits in the changed set. With it, Recalc runs
    // at once when there is no document or the post fails.
    if (!manager->autoRecalc) return;
    // One message per change: the changes of one user action are all in the
    // changed set when the first of these messages is handled.
    if (!document || !document->PostToView(qw::WM_APP_RECALC, 0, 0)) manager->Recalc();
}

// errorCount grows with every report. An error whose scope equals parameterId is only logged and
// returns 0. Any other error is also added to the error set (outside validation) and noted as a
// run error, and resultSoFar is returned.
int YADataSource::ReportError(int scope, const std::string& detail, int parameterId, int messageId,
                              int resultSoFar) {
    ++manager->errorCount;
    if (scope == parameterId) {
        manager->LogMessage(messageId, detail);
        return 0;
    }
    if (!manager->validating) manager->AddToErrorSet(this);
    manager->NoteRunError(messageId, detail);
    manager->LogMessage(messageId, detail);
    return resultSoFar;
}

void YADataSource::PassOn(int mode, YARecalcManager* context) {
    for (YADataLink* l = outputs; l;) {
        YADataLink* following = l->nextInSource;
        // A link carries its flagValue only when its aspectMask overlaps changedAspects, and 0
        // otherwise. Every user is called either way, which is what completes its arrival count.
        const std::uint32_t flag = (l->aspectMask & changedAspects) ? l->flagValue : 0;
        switch (mode) {
        case kPassIncremental:
            l->user->InputChanged(flag, context);
            break;
        case kPassFullManual:
        case kPassFullAll:
            l->user->FullUpdate(flag, mode, context);
            break;
        default:
            l->user->Invalidate(flag);
            break;
        }
        l = following;
    }
}

// Moves each output link to the front of to's chain, which reverses their order. Users keep the
// same link objects, so only each link's source changes.
void YADataSource::TransferLinks(YADataSource* to) {
    if (!to || to == this) return;
    while (YADataLink* link = outputs) {
        outputs = link->nextInSource;
        link->source = to;
        link->nextInSource = to->outputs;
        to->outputs = link;
    }
}

// ---------------------------------------------------------------------------
// YADataLink

YADataLink* YADataLink::Connect(YADataUser* user, YADataSource* source, std::uint32_t aspectMask,
                                std::uint32_t flagValue) {
    // A null end makes no link. Nothing checks for an existing link, so connecting the same pair
    // twice gives two links and two expected arrivals.
    if (!user || !source) return nullptr;
    auto* link = new (std::nothrow) YADataLink;
    if (!link) throw XMemError("YADataLink::Connect");
    link->user = user;
    link->source = source;
    link->aspectMask = aspectMask;
    link->flagValue = flagValue;
    link->nextInSource = source->outputs;
    source->outputs = link;
    link->nextInUser = user->inputs;
    user->inputs = link;
    ++user->inputCount;
    return link;
}

// ---------------------------------------------------------------------------
// ELStringView and YAStringSource

YAContextMenuHandler* ELStringView::GetContextMenuHandler() {
    return source ? source->GetOwner() : nullptr;
}

void ELStringView::SetSource(YAStringSource* newSource, int newKey) {
    source = newSource;
    key = newKey;
}

ELStringView::~ELStringView() {
    if (source) source->DetachView(this);
}

void ELStringView::ShowMessage(const ViewMessage&) {}
void ELStringView::HideMessage() {}

void ELStringView::ShowOutcome(const ViewMessage& message, bool) {
    ShowMessage(message);
}

std::string ELStringView::GetHint() {
    return (flags & kEditorOpen) ? "Enter valid data or press ESC" : std::string();
}

void ELStringView::EndEdit() {
    flags &= ~(kEditorOpen | kCommitting);
}

void ELStringView::ShowMessageBox(const std::string&) {}

bool ELStringView::CommitText(const std::string&) {
    return true;
}

int ELStringView::SetTextColor(std::uint32_t) {
    return 0;
}

int ELStringView::ResetTextColor() {
    return 0;
}

void ELStringView::SetEditable(bool on) {
    if (on) {
        flags |= kEditable;
    } else {
        flags &= ~kEditable;
    }
}

bool ELStringView::CommitToSource() {
    // kCommitting marks this view during UpdateFromView, so FindEditingView, and through it
    // TellEditOutcome, shows the outcome here. Without a source, the text counts as accepted.
    if (!source) return true;
    // A box the change raises shows once the edit is over.
    qw::HoldMessageBoxes held;
    flags |= kCommitting;
    const int accepted = source->UpdateFromView(key);
    flags &= ~kCommitting;
    return accepted != 0;
}

YAStringSource::~YAStringSource() {
    // Each view forgets this source, so its destructor does not call DetachView on a destroyed
    // source.
    while (ELStringView* view = views) {
        views = view->nextView;
        view->nextView = nullptr;
        view->SetSource(nullptr, 0);
    }
}

YAContextMenuHandler* YAStringSource::GetOwner() {
    return nullptr;
}

void YAStringSource::AttachView(ELStringView* view) {
    // A null view, or one already in the chain, is ignored. Otherwise the view goes first in the
    // chain, with key 1, and shows the current text at once.
    if (!view) return;
    for (ELStringView* v = views; v; v = v->nextView)
        if (v == view) return;
    // A view hangs in one chain only: moving it here takes it from its old source.
    if (view->source && view->source != this) view->source->DetachView(view);
    view->SetSource(this, 1);
    view->nextView = views;
    views = view;
    view->SetText(text);
}

int YAStringSource::GetEditKind() {
    return 1;
}
int YAStringSource::HasUnits() {
    return 0;
}
std::string YAStringSource::GetUnitText() {
    return std::string();
}
std::string YAStringSource::GetBaseUnitText() {
    return GetUnitText();
}
int YAStringSource::GetAlternateText(std::string&) {
    return 0;
}
int YAStringSource::GetChoices(std::vector<std::string>&) {
    return -1;
}
int YAStringSource::GetEditText(std::string&) {
    return 0;
}

std::string YAStringSource::GetText() const {
    return text;
}

void YAStringSource::SetText(const std::string& newText) {
    text = newText;
    for (ELStringView* v = views; v; v = v->nextView) v->SetText(text);
    RefreshViews();
}

int YAStringSource::DetachView(ELStringView* view) {
    if (!view) return 0;
    for (ELStringView** p = &views; *p; p = &(*p)->nextView) {
        if (*p != view) continue;
        *p = view->nextView;
        view->nextView = nullptr;
        view->SetSource(nullptr, 0);
        return 1;
    }
    return 0;
}

ELStringView* YAStringSource::FindEditingView() const {
    for (ELStringView* v = views; v; v = v->nextView)
        if (v->flags & ELStringView::kCommitting) return v;
    return nullptr;
}

void YAStringSource::TellEditOutcome(YAUpdateSource* owner, bool refused, const std::string& label,
                                     const std::string& valueText) const {
    // std::exchange empties the owner's editNote, so an object's own note is shown only once.
    std::string note = owner ? std::exchange(owner->editNote, std::string()) : std::string();
    const bool ownWord = !note.empty();
    if (note.empty() && refused) {
        // For example, the label Gain with the value text "  12dB" gives: "Gain" cannot be 12dB in
        // this design. Text made only of spaces is used as it is.
        const std::size_t start = valueText.find_first_not_of(' ');
        note = "\"" + label + "\" cannot be " +
               (start == std::string::npos ? valueText : valueText.substr(start)) + " in this design";
    }
    ELStringView* view = FindEditingView();
    if (note.empty()) return;
    if (!view) {
        // No view asked (a dialog's field set the value, or a file was read):
        // a refusal with the object's own word still reaches the user.
        if (refused && ownWord) qw::MessageBox(note);
        return;
    }
    ViewMessage m;
    m.kind = ViewMessage::kError;
    m.title = refused ? "Value refused" : "Value changed";
    m.text = note;
    view->ShowOutcome(m, refused);
}

int YAStringSource::SetViewsTextColor(std::uint32_t colour) {
    int last = 0;
    for (ELStringView* v = views; v; v = v->nextView) last = v->SetTextColor(colour);
    return last;
}

void YAStringSource::RefreshViews() {
    for (ELStringView* v = views; v; v = v->nextView) v->Refresh();
}
