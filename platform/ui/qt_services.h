#pragma once
// The window layer's answers to platform/ui_services.h: message boxes (with a
// Help button that opens help and leaves the box open), the wait cursor, the
// help window and the save-file dialog.

#include "platform/ui_services.h"

#include <QDialog>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QString>

class QTextBrowser;
class QWindow;
class QDialogButtonBox;

namespace qw {

// Installs the Qt presenter for the whole program.
void InstallQtServices();

// The box that message boxes show; its object name is "qw_message_box".
class MessageDialog : public QDialog {
    Q_OBJECT
public:
    MessageDialog(const MessageRequest& request, QWidget* parent = nullptr);
    MsgResult Result() const { return result_; }
    QDialogButtonBox* Buttons() const { return buttons_; }

private:
    MsgResult result_ = MsgResult::Cancel;
    QDialogButtonBox* buttons_;
};

// Where a help window goes when it opens: beside the window that asked for it
// (right of it, else left of it, narrowed down to `minWidth` if that makes it
// fit), else over that window's right part; always whole on the screen.
// `asker` is the asking window's frame, `frame` the help window's frame
// margins, `screen` the screen's available area; the answer is the help
// window's client rectangle.
QRect PlaceHelpWindow(const QRect& asker, QSize size, const QMargins& frame, const QRect& screen,
                      int minWidth);

// A window that shows HTML help topics from the help folder. It belongs to
// the window help was asked from, in front of it, and it stays usable while
// a dialog waits for an answer.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;
    static constexpr int kMinWidth = 480;

    static HelpWindow& Instance();
    // Shows the topic of the context id (the default topic when it has none)
    // in front of the window that asked; false when neither exists.
    bool ShowTopic(int contextId);
    // The file shown last (empty when none).
    QString CurrentFile() const { return currentFile_; }
    QTextBrowser* Browser() const { return browser_; }

protected:
    bool event(QEvent* event) override;

private:
    HelpWindow();
    // Shows the window in front of `asker` (none: where it is, or in the
    // middle of the screen).
    void Present(QWidget* asker);
    // Makes `owner` the window this one belongs to, unless that would make
    // this window its own owner.
    void BelongTo(QWindow* owner);

    QTextBrowser* browser_;
    QString currentFile_;
    // The window help was last shown in front of.
    QPointer<QWindow> shownOwner_;
};

// Answers the click of context help (Shift+F1 or the toolbar's help arrow,
// then a click): the mode ends, as a click that shows help ends it, and the
// topic of what was clicked opens.
bool ShowContextHelp(int contextId);

class QtPresenter : public UiPresenter {
public:
    MsgResult ShowMessage(const MessageRequest& request) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    bool ShowHelp(int contextId) override;
    // The toolkit's save dialog, filtered to the type; a name that needs the
    // type's extension gets it, and the user is asked before an existing
    // file is replaced.
    std::optional<std::filesystem::path> AskSavePath(const std::string& title,
                                                     const std::filesystem::path& suggested,
                                                     const FileType& type) override;
    // Posted to the application's event queue.
    void RunAfterEvent(std::function<void()> work) override;
};

} // namespace qw
