#pragma once
// What model code may ask of the user interface without knowing the toolkit:
// message boxes (one kind with a Help button), the wait cursor, help by context
// id and the choice of a file name to save to. The window layer installs a
// presenter at start-up; without one, a headless presenter answers (it shows
// nothing, answers the safe choice and remembers what it was asked, for tests).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qw {

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgResult { Ok, Cancel, Yes, No };

// The kind of file a save dialog offers: its filter as the dialog shows it
// ("Quenwick Files (*.qor)") and the extension every chosen name ends in
// (".qor"). Both empty: any file, names as typed.
struct FileType {
    std::string filter;
    std::string extension;
};

// The name with the type's extension: unchanged when it already ends in it
// (in any letter case) or when the type has none, else with it appended
// ("design.v2" becomes "design.v2.qor").
std::filesystem::path WithExtension(const std::filesystem::path& path, const std::string& extension);

// The file a save dialog's answer names: the answer with the type's
// extension. When adding the extension names a file that exists (the dialog
// asked about the name without it), asks "<file> already exists. Do you want
// to replace it?"; none when the user answers No.
std::optional<std::filesystem::path> ConfirmSavePath(const std::filesystem::path& chosen,
                                                     const FileType& type);

struct MessageRequest {
    std::string text;
    std::string caption; // empty: the application's name
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
    int helpId = 0;     // non-zero adds a Help button that opens this help context
    std::string okText; // non-empty: the OK button says what it does ("Save As...")
};

class UiPresenter {
public:
    virtual ~UiPresenter() = default;
    // Returns when the user has closed the box.
    virtual MsgResult ShowMessage(const MessageRequest& request) = 0;
    // Nested: the cursor is restored when every Begin has had its End.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // Opens help at a context id (0: the default topic); false when no help is available.
    virtual bool ShowHelp(int contextId) = 0;
    // Asks for the file to save a document of the type to; none when the
    // user cancels. The answer ends in the type's extension, and the user
    // has agreed to replace it when it exists.
    virtual std::optional<std::filesystem::path>
    AskSavePath(const std::string& title, const std::filesystem::path& suggested, const FileType& type) = 0;
    // Runs `work` once the event in hand is over (the boxes an edit held,
    // see HoldMessageBoxes); without an event loop, at once.
    virtual void RunAfterEvent(std::function<void()> work) { work(); }
};

// The presenter used while no window layer is installed.
class HeadlessPresenter : public UiPresenter {
public:
    MsgResult ShowMessage(const MessageRequest& request) override;
    void BeginWaitCursor() override { ++waitDepth; }
    void EndWaitCursor() override {
        if (waitDepth > 0) --waitDepth;
    }
    bool ShowHelp(int contextId) override {
        helpRequests.push_back(contextId);
        return false;
    }
    std::optional<std::filesystem::path> AskSavePath(const std::string&, const std::filesystem::path&,
                                                     const FileType&) override {
        return std::nullopt;
    }

    std::vector<MessageRequest> messages;
    std::vector<int> helpRequests;
    int waitDepth = 0;
    // The answer to boxes with more than an OK button; Cancel (or No) keeps data safe.
    std::optional<MsgResult> answer;
};

// Installs a presenter (not owned); null restores the headless one.
void SetUiPresenter(UiPresenter* presenter);
UiPresenter& GetUiPresenter();
HeadlessPresenter& GetHeadlessPresenter();

MsgResult MessageBox(const std::string& text, MsgButtons buttons = MsgButtons::Ok,
                     MsgIcon icon = MsgIcon::None);

// Holds the boxes raised while an edit hands its value to the model, so that
// none shows before the edit is over: a box runs an event loop of its own, in
// which the editor that is still committing could be ended a second time or
// deleted. While one is alive, a box with only an OK button (with or without
// Help) waits and counts as answered OK; when the last one goes, the boxes
// held show in order once the event in hand is over. A box that asks a
// question shows at once: the edit needs its answer.
class HoldMessageBoxes {
public:
    HoldMessageBoxes();
    ~HoldMessageBoxes();
    HoldMessageBoxes(const HoldMessageBoxes&) = delete;
    HoldMessageBoxes& operator=(const HoldMessageBoxes&) = delete;
};
// A box with OK and Help; Help opens `helpId` and leaves the box open.
MsgResult MessageBoxWithHelp(const std::string& text, int helpId);
bool ShowHelp(int contextId);

// Shows the wait cursor for the lifetime of the object.
class WaitCursor {
public:
    WaitCursor() { GetUiPresenter().BeginWaitCursor(); }
    ~WaitCursor() { GetUiPresenter().EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Help topics are HTML files in one folder, named after their context id in
// decimal ("196609.html"); "index.html" is the default topic.
void SetHelpFolder(const std::filesystem::path& folder);
const std::filesystem::path& GetHelpFolder();
// The topic file for a context id: its own page when it exists, else the default
// topic; empty when neither exists.
std::filesystem::path ResolveHelpTopic(const std::filesystem::path& folder, int contextId);

} // namespace qw
