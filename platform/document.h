#pragma once
// Documents and views without the toolkit. A document holds data, a title, a
// path and a modified flag, knows the views that show it, asks whether to save
// before it is closed, and opens and saves itself through the platform archive.
// A view shows one document; window classes derive from both their widget and
// View. Frames (window layer) decide which view is active and route commands to
// its context handler, the view, its document and then the frame.

#include "platform/commands.h"
#include "platform/ui_services.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qw {

class Archive;
class FileError;
class Document;

class View : public CommandTarget {
public:
    View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    ~View() override;

    Document* GetDocument() const { return document_; }
    // Attaches the view to a document (detaching it from the one before); null detaches.
    void SetDocument(Document* document);

    // Called once before the view is first shown; by default an update.
    virtual void OnInitialUpdate() { OnUpdate(nullptr, 0); }
    virtual void OnUpdate(View* /*sender*/, long /*hint*/) {}
    // The document's title or modified flag changed: a frame updates its caption.
    virtual void OnDocumentTitleChanged() {}
    // The document may have changed and asks to be compared with its file
    // (Document::CheckModified) once the present work is done; a window
    // schedules that, once for any number of requests before it runs.
    virtual void OnModifiedCheckDue() {}
    // False while the view exists but nobody can see it (a tab not shown):
    // work that only it would show may wait until it is seen.
    virtual bool IsShownToUser() const { return true; }
    // The view that becomes its frame's active view when this one is
    // activated: itself, or, for a view that shows one of several pages, the
    // page it shows.
    virtual View* ViewToActivate() { return this; }

    // An object that sees the view's commands before the view does (a selected
    // item's own menu); not owned. Null when none.
    CommandTarget* GetContextHandler() const { return contextHandler_; }
    void SetContextHandler(CommandTarget* handler) { contextHandler_ = handler; }

private:
    friend class Document;
    Document* document_ = nullptr;
    CommandTarget* contextHandler_ = nullptr;
};

class Document : public CommandTarget {
public:
    Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    ~Document() override;

    const std::string& GetTitle() const { return title_; }
    virtual void SetTitle(const std::string& title);
    const std::filesystem::path& GetPathName() const { return path_; }
    // Sets the path and, when asked, the title to the file name.
    void SetPathName(const std::filesystem::path& path, bool setTitle = true);

    // The kind of file the save dialogs offer; by default any file.
    const FileType& GetFileType() const { return fileType_; }
    void SetFileType(FileType type) { fileType_ = std::move(type); }

    // The mark for saving as last decided (what a title shows).
    bool IsModified() const { return modified_; }
    // Marks the document changed (true) or as saved (false). For a document
    // that compares with its file (ComparesWithFile) a mark also asks for the
    // comparison, which may take it back: a change back to the saved state is
    // no change.
    virtual void SetModifiedFlag(bool modified = true);

    // The mark of a document that can say what Save would write: changed
    // exactly when that differs from what its file held at the last open or
    // save, or when it has no file yet. Documents that cannot say keep the
    // marks their edits set.
    virtual bool ComparesWithFile() const { return false; }
    // The bytes Save would write now; false when they cannot be made. Must
    // leave the document as it was.
    virtual bool SavedForm(std::vector<std::uint8_t>& /*bytes*/) { return false; }
    // What the document's file holds (after an open or a save); forgotten by
    // a new document.
    void SetFileForm(std::vector<std::uint8_t> bytes);
    void ForgetFileForm();
    bool HasFileForm() const { return hasFileForm_; }
    // Asks for the comparison with the file: a view schedules it for when the
    // program is idle. Cheap: the comparison runs once for all the requests
    // made before it.
    void RequestModifiedCheck();
    bool IsModifiedCheckDue() const { return checkDue_; }
    // Decides the mark now when a comparison is due (or `always`), and
    // returns it. Close, Exit and whatever must know whether there are
    // changes ask this, never the mark alone.
    bool CheckModified(bool always = false);

    const std::vector<View*>& GetViews() const { return views_; }
    View* FirstView() const { return views_.empty() ? nullptr : views_.front(); }
    void UpdateAllViews(View* sender, long hint = 0);

    // Contents: new, open, save. Open and save report failures in a message box
    // and return false; a failed save leaves the file on disk as it was. A
    // file that may not be written is not reported by the save: its
    // ReadOnlyFileError goes to DoFileSave and DoSaveAs, which offer Save As.
    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const std::filesystem::path& path);
    virtual bool OnSaveDocument(const std::filesystem::path& path);
    virtual void Serialize(Archive& archive);
    virtual void DeleteContents() {}

    // Before closing: when modified, asks "Save changes to <title>?" with Yes,
    // No and Cancel. Yes saves (asking for a path when there is none). Returns
    // false when the document must stay open (Cancel, or the save failed).
    virtual bool SaveModified();
    // Saves to the document's path, asking for one when it has none.
    bool DoFileSave();
    // Asks for a new path (offering the present one, else the title with the
    // file type's extension) and saves there; false when cancelled or failed.
    bool DoSaveAs();

private:
    // Says that the file is read-only and offers Save As; true when the
    // document was saved under another name.
    bool OfferSaveAs(const FileError& readOnly);
    friend class View;
    void NotifyTitleChanged();

    void SetMark(bool modified);

    std::string title_;
    std::filesystem::path path_;
    FileType fileType_;
    bool modified_ = false;
    bool checkDue_ = false;
    bool hasFileForm_ = false;
    std::vector<std::uint8_t> fileForm_;
    std::vector<View*> views_;
};

} // namespace qw
