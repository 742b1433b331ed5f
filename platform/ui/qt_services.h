#pragma once
// The window layer's answers to platform/ui_services.h: message boxes (with a
// Help button that opens help and leaves the box open), the wait cursor, the
// help window and the save-file dialog.

#include "platform/ui_services.h"

#include <QDialog>
#include <QString>

class QTextBrowser;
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

// A window that shows HTML help topics from the help folder.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    static HelpWindow& Instance();
    // Shows the topic of the context id (the default topic when it has none);
    // false when neither exists.
    bool ShowTopic(int contextId);
    // The file shown last (empty when none).
    QString CurrentFile() const { return currentFile_; }
    QTextBrowser* Browser() const { return browser_; }

private:
    HelpWindow();
    QTextBrowser* browser_;
    QString currentFile_;
};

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
};

} // namespace qw
