/*
 * Keeps the wizard's pages in a list linked by previous and next ids in the order they are added,
 * and moves the current page on Start, Next and Back. Next has the current page's rules store its
 * values, takes the target from the rules or the link, and records on the target where it came
 * from. If the target has tutorial texts, the tutorial page steps through them before the target
 * is entered. Back walks such a sequence backwards or follows cameFrom, and Buttons derives back,
 * next and finish from the same links.
 */
#include "design/wizard_nav.h"

WizardSheet::Page* WizardSheet::Find(int id) {
    for (Page& page : pages_)
        if (page.id == id) return &page;
    return nullptr;
}

const WizardSheet::Page* WizardSheet::Find(int id) const {
    for (const Page& page : pages_)
        if (page.id == id) return &page;
    return nullptr;
}

void WizardSheet::AddPage(int id, WizardPageRules* rules, std::vector<std::string> tutorial) {
    Page page;
    page.id = id;
    page.rules = rules;
    page.tutorial = std::move(tutorial);
    // Id 0 means "none" in every link and in firstId_ and lastId_, so a page with id 0 would break
    // the chain; the new page is linked after the page added last.
    if (lastId_ != 0) {
        page.previous = lastId_;
        Find(lastId_)->next = id;
    }
    if (firstId_ == 0) firstId_ = id;
    lastId_ = id;
    pages_.push_back(std::move(page));
}

void WizardSheet::AddTutorialPage() {
    AddPage(kTutorialPageId, nullptr);
    hasTutorial_ = true;
}

void WizardSheet::StartTutorial(const Page& page, bool fromEnd) {
    returnPage_ = page.id;
    list_ = page.tutorial;
    // Back opens the sequence at its last text so the user steps backwards through it; every
    // caller checks that the list is non-empty, so position 0 or size-1 is a valid index.
    position_ = fromEnd ? static_cast<int>(list_.size()) - 1 : 0;
    tutorialFile_ = list_[static_cast<std::size_t>(position_)];
    Enter(kTutorialPageId);
}

void WizardSheet::Enter(int id) {
    current_ = id;
    Page* page = Find(id);
    if (!page || !page->rules) return;
    // The first activation initialises the page; later ones re-read the
    // specification too, because Back or an earlier page may have changed it.
    page->initialised = true;
    page->rules->InitPage();
    page->rules->RefreshPage();
}

void WizardSheet::Start() {
    const Page* first = Find(firstId_);
    if (!first) return;
    if (hasTutorial_ && !first->tutorial.empty())
        StartTutorial(*first, false);
    else
        Enter(firstId_);
}

int WizardSheet::NextTarget(Page& page) {
    // Rules answer 0 to defer to the order of adding, and a page without rules always follows its
    // link.
    int target = page.rules ? page.rules->GetNextPageId() : 0;
    if (target == 0) target = page.next;
    return target;
}

bool WizardSheet::Next() {
    forward_ = true;
    if (current_ == kTutorialPageId) {
        // Running past the last text enters the page the sequence stands in front of without
        // calling its ValidateAndStore.
        ++position_;
        if (position_ >= static_cast<int>(list_.size())) {
            position_ = -1;
            Enter(returnPage_);
        } else {
            tutorialFile_ = list_[static_cast<std::size_t>(position_)];
        }
        return true;
    }
    Page* page = Find(current_);
    if (!page) return false;
    if (page->rules && !page->rules->ValidateAndStore()) return false;
    const int from = page->id;
    int target = NextTarget(*page);
    if (target == 0) return false; // the last page offers Finish, not Next
    Page* to = Find(target);
    if (!to) return false;
    // The tutorial page finds its way back through returnPage_, so cameFrom is not recorded on it.
    if (target != kTutorialPageId) to->cameFrom = from;
    // Entering the target waits until Next has run past the last of its texts.
    if (hasTutorial_ && !to->tutorial.empty()) {
        StartTutorial(*to, false);
        return true;
    }
    Enter(target);
    return true;
}

void WizardSheet::Back() {
    forward_ = false;
    if (current_ == kTutorialPageId) {
        --position_;
        // Backing out of the front of a sequence goes to the page the user came from: for a
        // sequence in front of page 3 reached from page 2, Back at position 0 enters page 2. The
        // first page has no cameFrom, so Back there leaves the tutorial page current with position
        // -1.
        if (position_ < 0) {
            position_ = -1;
            const Page* returning = Find(returnPage_);
            const int target = returning ? returning->cameFrom : 0;
            if (target != 0) Enter(target);
        } else {
            tutorialFile_ = list_[static_cast<std::size_t>(position_)];
        }
        return;
    }
    Page* page = Find(current_);
    if (!page) return;
    // A page with texts replays them backwards, last text first, before Back leaves the page.
    if (hasTutorial_ && !page->tutorial.empty()) {
        StartTutorial(*page, true);
        return;
    }
    const int target = page->cameFrom != 0 ? page->cameFrom : page->previous;
    if (target != 0) Enter(target);
}

bool WizardSheet::Finish() {
    Page* page = Find(current_);
    if (!page) return false;
    return !page->rules || page->rules->ValidateAndStore();
}

WizardButtons WizardSheet::Buttons() const {
    WizardButtons buttons;
    if (current_ == kTutorialPageId) {
        buttons.next = true;
        // Back is withheld only on the first text of the first page's sequence, where it has
        // nowhere to go.
        buttons.back = returnPage_ != firstId_ || position_ > 0;
        return buttons;
    }
    const Page* page = Find(current_);
    if (!page) return buttons;
    bool last;
    if (hasTutorial_) {
        buttons.back = page->cameFrom != 0 || !page->tutorial.empty();
        // The tutorial page is added last, so the page linked to it is the last real page and
        // offers Finish.
        last = page->next == kTutorialPageId;
    } else {
        buttons.back = page->previous != 0;
        last = page->next == 0;
    }
    const bool finish = last || (page->rules && page->rules->OfferFinish());
    buttons.finish = finish;
    buttons.next = !finish;
    return buttons;
}
