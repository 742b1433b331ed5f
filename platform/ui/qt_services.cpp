#include "platform/ui/qt_services.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace qw {

void InstallQtServices() {
    static QtPresenter presenter;
    SetUiPresenter(&presenter);
}

MessageDialog::MessageDialog(const MessageRequest& request, QWidget* parent) : QDialog(parent) {
    setObjectName("qw_message_box");
    setWindowTitle(request.caption.empty() ? QApplication::applicationName()
                                           : QString::fromStdString(request.caption));
    auto* text = new QLabel(QString::fromStdString(request.text));
    text->setObjectName("qw_message_text");
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    auto* row = new QHBoxLayout;
    QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
    switch (request.icon) {
    case MsgIcon::Information:
        icon = QStyle::SP_MessageBoxInformation;
        break;
    case MsgIcon::Warning:
        icon = QStyle::SP_MessageBoxWarning;
        break;
    case MsgIcon::Error:
        icon = QStyle::SP_MessageBoxCritical;
        break;
    case MsgIcon::Question:
        icon = QStyle::SP_MessageBoxQuestion;
        break;
    case MsgIcon::None:
        break;
    }
    if (icon != QStyle::SP_CustomBase) {
        auto* pic = new QLabel;
        pic->setPixmap(style()->standardIcon(icon).pixmap(32, 32));
        row->addWidget(pic, 0, Qt::AlignTop);
    }
    row->addWidget(text, 1);

    buttons_ = new QDialogButtonBox;
    auto add = [this](QDialogButtonBox::StandardButton b, MsgResult r) {
        QPushButton* button = buttons_->addButton(b);
        connect(button, &QPushButton::clicked, this, [this, r] {
            result_ = r;
            done(QDialog::Accepted);
        });
    };
    switch (request.buttons) {
    case MsgButtons::Ok:
        add(QDialogButtonBox::Ok, MsgResult::Ok);
        break;
    case MsgButtons::OkCancel:
        add(QDialogButtonBox::Ok, MsgResult::Ok);
        add(QDialogButtonBox::Cancel, MsgResult::Cancel);
        break;
    case MsgButtons::YesNo:
        add(QDialogButtonBox::Yes, MsgResult::Yes);
        add(QDialogButtonBox::No, MsgResult::No);
        break;
    case MsgButtons::YesNoCancel:
        add(QDialogButtonBox::Yes, MsgResult::Yes);
        add(QDialogButtonBox::No, MsgResult::No);
        add(QDialogButtonBox::Cancel, MsgResult::Cancel);
        break;
    }
    // Escape and the window's close button answer like the safest button.
    result_ = request.buttons == MsgButtons::Ok      ? MsgResult::Ok
              : request.buttons == MsgButtons::YesNo ? MsgResult::No
                                                     : MsgResult::Cancel;
    if (request.helpId != 0) {
        QPushButton* help = buttons_->addButton(QDialogButtonBox::Help);
        help->setObjectName("qw_help_button");
        int id = request.helpId;
        // Help does not close the box: the user reads the topic, then answers.
        connect(buttons_, &QDialogButtonBox::helpRequested, this, [id] { GetUiPresenter().ShowHelp(id); });
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons_);
}

HelpWindow& HelpWindow::Instance() {
    static HelpWindow* window = new HelpWindow;
    return *window;
}

HelpWindow::HelpWindow() : QWidget(nullptr, Qt::Window) {
    setObjectName("qw_help_window");
    setWindowTitle(QApplication::applicationName() + " Help");
    browser_ = new QTextBrowser(this);
    browser_->setOpenExternalLinks(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(640, 480);
}

bool HelpWindow::ShowTopic(int contextId) {
    std::filesystem::path topic = ResolveHelpTopic(GetHelpFolder(), contextId);
    if (topic.empty()) {
        currentFile_.clear();
        browser_->setPlainText("No help is available for this topic.");
    } else {
        currentFile_ = QString::fromStdString(topic.string());
        browser_->setSearchPaths({QString::fromStdString(topic.parent_path().string())});
        browser_->setSource(QUrl::fromLocalFile(currentFile_));
    }
    show();
    raise();
    return !topic.empty();
}

MsgResult QtPresenter::ShowMessage(const MessageRequest& request) {
    // The box belongs to the active window, which may be destroyed while the
    // box waits (a splash window that times out): the box then goes with it
    // and counts as answered with its safest button.
    QPointer<MessageDialog> box = new MessageDialog(request, QApplication::activeWindow());
    box->exec();
    if (!box) {
        switch (request.buttons) {
        case MsgButtons::Ok:
            return MsgResult::Ok;
        case MsgButtons::YesNo:
            return MsgResult::No;
        default:
            return MsgResult::Cancel;
        }
    }
    const MsgResult result = box->Result();
    delete box;
    return result;
}

void QtPresenter::BeginWaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtPresenter::EndWaitCursor() {
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

bool QtPresenter::ShowHelp(int contextId) {
    return HelpWindow::Instance().ShowTopic(contextId);
}

std::optional<std::filesystem::path> QtPresenter::AskSavePath(const std::string& title,
                                                              const std::filesystem::path& suggested,
                                                              const FileType& type) {
    std::filesystem::path offered = suggested;
    for (;;) {
        QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(title));
        dialog.setObjectName("qw_save_dialog");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(type.filter.empty() ? QString("All Files (*)")
                                                 : QString::fromStdString(type.filter));
        // The dialog adds the extension to a name typed without one before it
        // asks whether to replace an existing file.
        if (type.extension.size() > 1 && type.extension.front() == '.')
            dialog.setDefaultSuffix(QString::fromStdString(type.extension.substr(1)));
        if (!offered.empty()) dialog.selectFile(QString::fromStdString(offered.string()));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        const std::filesystem::path chosen(dialog.selectedFiles().first().toStdString());
        if (auto path = ConfirmSavePath(chosen, type)) return path;
        // Not to be replaced: the user chooses again.
        offered = WithExtension(chosen, type.extension);
    }
}

} // namespace qw
