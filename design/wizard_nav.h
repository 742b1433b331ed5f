#pragma once
// How the new-design wizard moves between its pages: pages are linked in the
// order they are added, Next remembers where it came from so that Back retraces
// the user's own path, and a page may have a sequence of tutorial texts shown
// on the tutorial page before it is entered. The sheet knows nothing of the
// widgets: the window layer shows the page the sheet names and asks it which
// buttons to offer.

#include <functional>
#include <string>
#include <vector>

// What a page does when the sheet enters or leaves it.
class WizardPageRules {
public:
    virtual ~WizardPageRules() = default;
    // Fills the page's values from the design record (forward or not).
    virtual void InitPage() {}
    // Recomputes dependent values each time the page becomes active.
    virtual void RefreshPage() {}
    // Checks and writes the page's values into the design record; false keeps
    // the page (the page has set its message).
    virtual bool ValidateAndStore() { return true; }
    // The page to go to on Next; 0 for the next one in the order of adding.
    virtual int GetNextPageId() { return 0; }
    // True shows Finish instead of Next.
    virtual bool OfferFinish() { return false; }
};

struct WizardButtons {
    bool back = false;
    bool next = false;
    bool finish = false;
    bool operator==(const WizardButtons&) const = default;
};

class WizardSheet {
public:
    static constexpr int kTutorialPageId = 237;

    // `forward` starts as the design record's new-design flag.
    explicit WizardSheet(bool forward) : forward_(forward) {}

    // Adds a page (its id is its identity). `rules` may be null (the
    // tutorial page); it is not owned.
    void AddPage(int id, WizardPageRules* rules, std::vector<std::string> tutorial = {});
    // Adds the tutorial page last; a run whose first page has a tutorial
    // sequence then starts on the tutorial page.
    void AddTutorialPage();

    // Enters the first page (or the tutorial page in front of it).
    void Start();
    // Next: stores the page and moves on; false when the page refused.
    bool Next();
    // Back: retraces the path; never stores.
    void Back();
    // Finish: stores the current page; true when the sheet may end.
    bool Finish();

    int CurrentPage() const { return current_; }
    bool Forward() const { return forward_; }
    WizardButtons Buttons() const;
    // The tutorial file shown now (a name relative to the resource folder);
    // the one shown last when the position has run past either end.
    std::string TutorialFile() const { return tutorialFile_; }

private:
    struct Page {
        int id = 0;
        WizardPageRules* rules = nullptr;
        std::vector<std::string> tutorial;
        int cameFrom = 0;
        int previous = 0;
        int next = 0;
        bool initialised = false;
    };
    Page* Find(int id);
    const Page* Find(int id) const;
    void Enter(int id);
    void StartTutorial(const Page& page, bool fromEnd);
    int NextTarget(Page& page);

    std::vector<Page> pages_;
    int firstId_ = 0;
    int lastId_ = 0;
    int current_ = 0;
    bool forward_ = true;
    bool hasTutorial_ = false;
    // The tutorial sequence being shown.
    int returnPage_ = 0;
    std::vector<std::string> list_;
    int position_ = -1; // -1: stepped past either end
    std::string tutorialFile_;
};
