/*
 * Links documents and views both ways, runs Serialize over an Archive to open and save, and
 * reports failures in message boxes. When ComparesWithFile holds, the last loaded or saved bytes
 * are kept so that CheckModified can compare them with SavedForm and clear the modified mark once
 * edits are undone. Saving falls back to Save As when there is no path or the file is read-only,
 * and SaveModified asks the user before a close.
 */
#include "platform/document.h"

#include "platform/archive.h"
#include "platform/files.h"
#include "platform/ui_services.h"

#include <algorithm>
#include <exception>

namespace qw {

View::~View() {
    SetDocument(nullptr);
}

// Detaches from the old document's list before joining the new one, and does nothing for the same
// document, so a view is listed at most once.
void View::SetDocument(Document* document) {
    if (document_ == document) return;
    if (document_) {
        auto& v = document_->views_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    document_ = document;
    if (document_) document_->views_.push_back(this);
}

// Sets document_ directly rather than calling SetDocument, which would erase from views_ while it
// is being walked.
Document::~Document() {
    // Views that outlive their document lose it instead of pointing at nothing.
    for (View* v : views_) v->document_ = nullptr;
}

void Document::SetTitle(const std::string& title) {
    title_ = title;
    NotifyTitleChanged();
}

void Document::SetPathName(const std::filesystem::path& path, bool setTitle) {
    path_ = path;
    if (setTitle) SetTitle(path.filename().string());
}

void Document::SetModifiedFlag(bool modified) {
    // An edit shows at once; the comparison may take the mark back later.
    if (modified && ComparesWithFile()) RequestModifiedCheck();
    // Clearing the flag also drops a pending comparison, so a later CheckModified without force
    // keeps the mark clear.
    if (!modified) checkDue_ = false;
    SetMark(modified);
}

void Document::SetMark(bool modified) {
    if (modified_ == modified) return;
    modified_ = modified;
    NotifyTitleChanged();
}

void Document::SetFileForm(std::vector<std::uint8_t> bytes) {
    fileForm_ = std::move(bytes);
    hasFileForm_ = true;
}

void Document::ForgetFileForm() {
    fileForm_.clear();
    hasFileForm_ = false;
}

void Document::RequestModifiedCheck() {
    if (!ComparesWithFile()) return;
    checkDue_ = true;
    // Copies the list so that a view that detaches itself during OnModifiedCheckDue does not break
    // the loop.
    std::vector<View*> views = views_;
    for (View* v : views) v->OnModifiedCheckDue();
}

bool Document::CheckModified(bool always) {
    // The comparison runs only when an edit asked for it or the caller forces it; otherwise the
    // cached mark is returned.
    if (!ComparesWithFile() || (!checkDue_ && !always)) return modified_;
    checkDue_ = false;
    // A design never saved is a change in itself; one whose bytes cannot be
    // made may hold anything, and Save will say what went wrong.
    std::vector<std::uint8_t> now;
    SetMark(!hasFileForm_ || !SavedForm(now) || now != fileForm_);
    return modified_;
}

void Document::NotifyTitleChanged() {
    std::vector<View*> views = views_;
    for (View* v : views) v->OnDocumentTitleChanged();
}

void Document::UpdateAllViews(View* sender, long hint) {
    std::vector<View*> views = views_;
    for (View* v : views)
        if (v != sender) v->OnUpdate(sender, hint);
}

bool Document::OnNewDocument() {
    DeleteContents();
    path_.clear();
    ForgetFileForm();
    SetModifiedFlag(false);
    return true;
}

void Document::Serialize(Archive&) {}

bool Document::OnOpenDocument(const std::filesystem::path& path) {
    try {
        std::vector<std::uint8_t> bytes = ReadFileBytes(path);
        // The bytes are kept as the file form before parsing, since the archive then takes them by
        // move.
        if (ComparesWithFile()) SetFileForm(bytes);
        Archive archive(std::move(bytes), path.string());
        DeleteContents();
        Serialize(archive);
    } catch (const std::exception& e) {
        MessageBox("Unable to open " + path.string() + ":\n" + e.what(), MsgButtons::Ok, MsgIcon::Error);
        // Any failure, including a half-read Serialize, ends with empty contents, while the path
        // and the modified flag stay as they were.
        DeleteContents();
        return false;
    }
    SetPathName(path);
    SetModifiedFlag(false);
    return true;
}

bool Document::OnSaveDocument(const std::filesystem::path& path) {
    try {
        Archive archive;
        Serialize(archive);
        const auto& bytes = archive.Bytes();
        WriteFileAtomically(path, bytes.data(), bytes.size());
        // The file form changes only after the write has succeeded.
        if (ComparesWithFile()) SetFileForm(bytes);
    } catch (const ReadOnlyFileError&) {
        // Passed on unreported, so that DoFileSave and DoSaveAs can offer another name instead of
        // a plain error.
        throw;
    } catch (const FileError& e) {
        MessageBox(e.Sentence(path.filename().string() + " could not be saved"), MsgButtons::Ok,
                   MsgIcon::Error);
        return false;
    } catch (const std::exception& e) {
        MessageBox(path.filename().string() + " could not be saved: " + e.what(), MsgButtons::Ok,
                   MsgIcon::Error);
        return false;
    }
    SetPathName(path);
    SetModifiedFlag(false);
    return true;
}

bool Document::DoFileSave() {
    if (path_.empty()) return DoSaveAs();
    try {
        return OnSaveDocument(path_);
    } catch (const ReadOnlyFileError& e) {
        return OfferSaveAs(e);
    }
}

bool Document::OfferSaveAs(const FileError& readOnly) {
    MessageRequest request;
    request.text = readOnly.Sentence(readOnly.path.filename().string() + " could not be saved") +
                   "\n\nSave it under another name?";
    request.buttons = MsgButtons::OkCancel;
    request.icon = MsgIcon::Warning;
    request.okText = "Save As...";
    if (GetUiPresenter().ShowMessage(request) != MsgResult::Ok) return false;
    // DoSaveAs reaches OfferSaveAs again if the chosen file is read-only too, so the offer repeats
    // until a save succeeds or the user cancels.
    return DoSaveAs();
}

bool Document::DoSaveAs() {
    // A document never saved suggests its title with the file type's extension; otherwise it
    // suggests its current path.
    const std::filesystem::path suggested =
        path_.empty() ? WithExtension(std::filesystem::path(title_), fileType_.extension) : path_;
    auto chosen = GetUiPresenter().AskSavePath("Save As", suggested, fileType_);
    // A presenter that left the extension off: it is added here, and an
    // existing file of that name is replaced only when the user agrees.
    if (chosen) chosen = ConfirmSavePath(*chosen, fileType_);
    if (!chosen) return false;
    try {
        if (!OnSaveDocument(*chosen)) return false;
    } catch (const ReadOnlyFileError& e) {
        return OfferSaveAs(e);
    }
    SetPathName(*chosen);
    return true;
}

bool Document::SaveModified() {
    if (!CheckModified()) return true;
    std::string name = title_.empty() ? std::string("Untitled") : title_;
    MsgResult r = MessageBox("Save changes to " + name + "?", MsgButtons::YesNoCancel, MsgIcon::Question);
    // Cancel stops the close, No lets it go on without saving, and any other answer saves, so the
    // result says whether closing may continue.
    switch (r) {
    case MsgResult::Cancel:
        return false;
    case MsgResult::No:
        return true;
    default:
        return DoFileSave();
    }
}

} // namespace qw
