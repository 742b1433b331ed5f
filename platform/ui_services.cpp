/*
 * Keeps the installed presenter, the help folder and the open hold count as file-wide state, and
 * sends every message box through Present, which queues an OK-only box while a hold is open and
 * otherwise asks the current presenter. The last hold to end hands the queued boxes to
 * RunAfterEvent, which replays them through Present in order. Save-name extension and replace
 * checks and help topic lookup by context id sit beside them.
 */
#include "platform/ui_services.h"

#include <cctype>
#include <cstdio>
#include <system_error>

namespace qw {
namespace {

UiPresenter* g_presenter = nullptr;
std::filesystem::path g_helpFolder;
// The open holds and the boxes they hold (the user-interface thread only).
int g_holds = 0;
std::vector<MessageRequest> g_held;

MsgResult Present(const MessageRequest& request) {
    if (g_holds > 0 && request.buttons == MsgButtons::Ok) {
        g_held.push_back(request);
        // The held box counts as answered OK now.
        return MsgResult::Ok;
    }
    return GetUiPresenter().ShowMessage(request);
}

} // namespace

HoldMessageBoxes::HoldMessageBoxes() {
    ++g_holds;
}

HoldMessageBoxes::~HoldMessageBoxes() {
    // Only the outermost hold releases: with two nested, the inner destructor leaves the count at
    // 1 and returns.
    if (--g_holds > 0 || g_held.empty()) return;
    std::vector<MessageRequest> held;
    // The list is emptied before the replay, so a hold open when it runs collects boxes into a
    // fresh list.
    held.swap(g_held);
    GetUiPresenter().RunAfterEvent([held = std::move(held)] {
        for (const MessageRequest& request : held) Present(request);
    });
}

MsgResult HeadlessPresenter::ShowMessage(const MessageRequest& request) {
    messages.push_back(request);
    std::fprintf(stderr, "%s\n", request.text.c_str());
    // A set answer applies to every box, OK-only ones too.
    if (answer) return *answer;
    switch (request.buttons) {
    case MsgButtons::Ok:
        return MsgResult::Ok;
    case MsgButtons::YesNo:
        return MsgResult::No;
    case MsgButtons::OkCancel:
    case MsgButtons::YesNoCancel:
        return MsgResult::Cancel;
    }
    return MsgResult::Cancel;
}

std::filesystem::path WithExtension(const std::filesystem::path& path, const std::string& extension) {
    if (extension.empty() || !path.has_filename()) return path;
    std::string name = path.filename().string();
    // Letter case is ignored: "Design.QOR" with ".qor" stays as it is.
    if (name.size() >= extension.size()) {
        const std::string tail = name.substr(name.size() - extension.size());
        bool same = true;
        for (std::size_t i = 0; i < tail.size(); ++i)
            same = same && std::tolower(static_cast<unsigned char>(tail[i])) ==
                               std::tolower(static_cast<unsigned char>(extension[i]));
        if (same) return path;
    }
    // "name." takes the extension's letters after its own dot.
    if (!name.empty() && name.back() == '.' && extension.front() == '.') name.pop_back();
    return path.parent_path() / (name + extension);
}

std::optional<std::filesystem::path> ConfirmSavePath(const std::filesystem::path& chosen,
                                                     const FileType& type) {
    const std::filesystem::path path = WithExtension(chosen, type.extension);
    std::error_code ec;
    // When the name already had the extension the dialog asked about it; an error from exists
    // counts as no file.
    if (path == chosen || !std::filesystem::exists(path, ec)) return path;
    if (MessageBox(path.string() + " already exists.\nDo you want to replace it?", MsgButtons::YesNo,
                   MsgIcon::Warning) != MsgResult::Yes)
        return std::nullopt;
    return path;
}

HeadlessPresenter& GetHeadlessPresenter() {
    static HeadlessPresenter presenter;
    return presenter;
}

void SetUiPresenter(UiPresenter* presenter) {
    g_presenter = presenter;
}

UiPresenter& GetUiPresenter() {
    // Null installed means the headless presenter answers.
    return g_presenter ? *g_presenter : GetHeadlessPresenter();
}

MsgResult MessageBox(const std::string& text, MsgButtons buttons, MsgIcon icon) {
    MessageRequest r;
    r.text = text;
    r.buttons = buttons;
    r.icon = icon;
    return Present(r);
}

MsgResult MessageBoxWithHelp(const std::string& text, int helpId) {
    MessageRequest r;
    r.text = text;
    r.icon = MsgIcon::Warning;
    r.helpId = helpId;
    return Present(r);
}

bool ShowHelp(int contextId) {
    return GetUiPresenter().ShowHelp(contextId);
}

void SetHelpFolder(const std::filesystem::path& folder) {
    g_helpFolder = folder;
}

const std::filesystem::path& GetHelpFolder() {
    return g_helpFolder;
}

std::filesystem::path ResolveHelpTopic(const std::filesystem::path& folder, int contextId) {
    if (folder.empty()) return {};
    std::error_code ec;
    if (contextId != 0) {
        // Context 42 looks for "42.html"; 0 goes straight to index.html.
        std::filesystem::path own = folder / (std::to_string(contextId) + ".html");
        if (std::filesystem::is_regular_file(own, ec)) return own;
    }
    std::filesystem::path fallback = folder / "index.html";
    if (std::filesystem::is_regular_file(fallback, ec)) return fallback;
    return {};
}

} // namespace qw
