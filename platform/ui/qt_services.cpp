#include "platform/ui/qt_services.h"

#include "platform/ui/rich_text_qt.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <QWindow>

#include <algorithm>

namespace qw {

void InstallQtServices() {
    static QtPresenter presenter;
    SetUiPresenter(&presenter);
    InstallQtTextMeasure();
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
    auto add = [this, &request](QDialogButtonBox::StandardButton b, MsgResult r) {
        QPushButton* button = buttons_->addButton(b);
        if (b == QDialogButtonBox::Ok && !request.okText.empty())
            button->setText(QString::fromStdString(request.okText));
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

namespace {

// The window a help request came from: the dialog that waits for an answer,
// else the active window (the one a menu belongs to, for a menu); none when
// help asked itself.
QWidget* AskingWindow(const QWidget* help) {
    QWidget* asker = QApplication::activeModalWidget();
    if (!asker) asker = QApplication::activeWindow();
    if (asker && (asker->windowType() == Qt::Popup || asker->windowType() == Qt::ToolTip))
        asker = asker->parentWidget();
    asker = asker ? asker->window() : nullptr;
    return asker == help ? nullptr : asker;
}

// The frame a window manager put around a shown window (none before).
QMargins FrameMargins(const QWidget& window) {
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

// Where `want` (frame width or height) fits between `low` and `high`,
// starting at `start`.
int Clamp(int start, int want, int low, int high) {
    return std::max(low, std::min(start, high - want));
}

} // namespace

QRect PlaceHelpWindow(const QRect& asker, QSize size, const QMargins& frame, const QRect& screen,
                      int minWidth) {
    constexpr int kGap = 8;
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    int width = std::min(size.width(), screen.width() - frameWidth);
    const int height = std::min(size.height(), screen.height() - frameHeight);
    const int screenRight = screen.x() + screen.width();
    const int rightSpace = screenRight - (asker.x() + asker.width() + kGap) - frameWidth;
    const int leftSpace = asker.x() - kGap - screen.x() - frameWidth;
    // The frame's upper left corner: level with the asking window when
    // beside it, else in the middle of its height, clear of its title and
    // toolbar.
    int left = asker.x() + asker.width() + kGap;
    int top = asker.y();
    if (rightSpace >= std::min(width, minWidth)) {
        width = std::min(width, rightSpace);
    } else if (leftSpace >= std::min(width, minWidth)) {
        width = std::min(width, leftSpace);
        left = asker.x() - kGap - width - frameWidth;
    } else {
        left = asker.x() + asker.width() - (width + frameWidth) / 2;
        top = asker.y() + (asker.height() - height - frameHeight) / 2;
    }
    left = Clamp(left, width + frameWidth, screen.x(), screenRight);
    top = Clamp(top, height + frameHeight, screen.y(), screen.y() + screen.height());
    return QRect(left + frame.left(), top + frame.top(), width, height);
}

HelpWindow& HelpWindow::Instance() {
    static HelpWindow* window = new HelpWindow;
    return *window;
}

// A window of its own, kept in front of the window it belongs to, with the
// buttons of a main window.
HelpWindow::HelpWindow()
    : QWidget(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint) {
    setObjectName("qw_help_window");
    setWindowTitle(QApplication::applicationName() + " Help");
    browser_ = new QTextBrowser(this);
    browser_->setOpenExternalLinks(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(kWidth, kHeight);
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
    Present(AskingWindow(this));
    return !topic.empty();
}

void HelpWindow::BelongTo(QWindow* owner) {
    QWindow* own = windowHandle();
    if (own && owner && owner != own && !own->isAncestorOf(owner, QWindow::IncludeTransients))
        own->setTransientParent(owner);
}

void HelpWindow::Present(QWidget* asker) {
    QWindow* owner = asker ? asker->windowHandle() : nullptr;
    // The window manager keeps help in front of the program's main window
    // (the one the asking dialogs belong to), and learns that when help is
    // shown: a help window on the screen that belongs elsewhere is shown
    // anew, where it is. Dialogs and help then come to the front in turn.
    QWindow* main = owner;
    while (main && main->transientParent()) main = main->transientParent();
    if (main == windowHandle()) main = nullptr; // a box that help itself opened
    if (isVisible() && main && main != shownOwner_) hide();
    if (!isVisible()) {
        winId(); // a window closed on the screen has none until now
        if (main) {
            windowHandle()->setTransientParent(nullptr);
            BelongTo(main);
            shownOwner_ = main;
        }
        // The help window's own frame once it has been shown, else that of
        // the window that asked, which the same window manager framed.
        QMargins frame = FrameMargins(*this);
        if (frame.isNull() && asker) frame = FrameMargins(*asker);
        QScreen* screen = asker ? asker->screen() : QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, kWidth, kHeight);
        // Without a window to go beside, the middle of the screen.
        const QRect beside = asker ? asker->frameGeometry() : QRect(area.center(), QSize(0, 0));
        setGeometry(PlaceHelpWindow(beside, QSize(kWidth, kHeight), frame, area, kMinWidth));
    }
    show();
    // Inside the program help belongs to the window that asked, so that a
    // dialog waiting for an answer does not block it.
    BelongTo(owner);
    raise();
    activateWindow();
}

bool HelpWindow::event(QEvent* event) {
    // A dialog that opened while help is on the screen waits for an answer:
    // help stays usable beside it, as if it had been asked from there.
    if (event->type() == QEvent::WindowBlocked) {
        QMetaObject::invokeMethod(
            this, [this] { BelongTo(QGuiApplication::modalWindow()); }, Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

bool ShowContextHelp(int contextId) {
    if (QWhatsThis::inWhatsThisMode()) QWhatsThis::leaveWhatsThisMode();
    return ShowHelp(contextId);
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

void QtPresenter::RunAfterEvent(std::function<void()> work) {
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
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
