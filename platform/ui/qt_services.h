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
    std::optional<std::filesystem::path> AskSavePath(const std::string& title,
                                                     const std::filesystem::path& suggested) override;
};

} // namespace qw
