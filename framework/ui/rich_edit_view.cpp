/*
 * A page view built on QTextBrowser that renders its document's text with qw::RenderRichDocument
 * and turns anchor clicks into task-link messages. Rendering is lazy: updates and page loads
 * render at once only when the view is visible or has never rendered, and otherwise set stale_.
 * showEvent, Copy and Print then render first through EnsureRendered. FindLinks rebuilds the link
 * records that Render passes to the renderer and ActivateLink reads. The view registers itself in
 * the page's view pointer and clears it when destroyed.
 */
#include "framework/ui/rich_edit_view.h"

#include "platform/ui/command_ui.h"
#include "platform/ui/printing.h"
#include "platform/ui/rich_text_qt.h"

#include <QContextMenuEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {
// The id the page's text control reports link clicks with.
constexpr int kLinkControlId = 101;
} // namespace

YARichEditView::YARichEditView(YARichEditDoc* document, QWidget* parent) : QTextBrowser(parent) {
    SetDocument(document);
    // QTextBrowser's own navigation is off, so a click only reaches anchorClicked, where the
    // lambda converts the anchor into a link index.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // A view created without a document is read-only.
    setReadOnly(document ? document->readOnly != 0 : true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    connect(this, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { ActivateLink(qw::LinkIndexFromAnchor(url.toString())); });
}

YARichEditView::~YARichEditView() {
    // The pointer is cleared only while the page still points at this view, so a newer view stays
    // registered.
    if (YARichEditDoc* page = GetPage(); page && page->view == this) page->view = nullptr;
}

void YARichEditView::OnInitialUpdate() {
    if (YARichEditDoc* page = GetPage()) page->view = this;
    Render();
}

void YARichEditView::OnUpdate(qw::View*, long) {
    RenderWhenSeen();
}

void YARichEditView::RenderWhenSeen() {
    // The first update always renders, visible or not, because rendered_ starts false.
    if (rendered_ && !isVisible()) {
        stale_ = true;
        return;
    }
    Render();
}

void YARichEditView::showEvent(QShowEvent* event) {
    EnsureRendered();
    QTextBrowser::showEvent(event);
}

void YARichEditView::OnPageLoaded(bool markLinks) {
    // Each load marks the links anew; the old records go.
    FindLinks(markLinks);
    RenderWhenSeen();
}

void YARichEditView::MarkHyperlinks(bool enable) {
    FindLinks(enable);
    Render();
}

void YARichEditView::FindLinks(bool enable) {
    links.clear();
    // Resetting controlId to 0 makes ActivateLink ignore clicks until links are marked again.
    controlId = 0;
    YARichEditDoc* page = GetPage();
    if (enable && page) {
        controlId = kLinkControlId;
        links = qw::MarkHyperlinks(page->text);
    }
}

void YARichEditView::ActivateLink(int index) {
    // Ignored when links are off, when no target is set or when the index is out of range.
    if (controlId == 0 || !linkTarget_ || index < 0 || static_cast<std::size_t>(index) >= links.size())
        return;
    // Every record that starts where the clicked one does is reported, each
    // carrying its target text by value.
    std::size_t start = links[static_cast<std::size_t>(index)].start;
    for (const qw::HyperlinkRecord& r : links)
        if (r.start == start)
            linkTarget_->PostMessage(qw::PostedMessage(qw::WM_APP_TASK_LINK, 0, 0, r.target));
}

void YARichEditView::Render() {
    // The flags are set before the early return, so a view with no page also counts as rendered
    // and not stale.
    rendered_ = true;
    stale_ = false;
    YARichEditDoc* page = GetPage();
    if (!page) {
        clear();
        return;
    }
    qw::RenderRichDocument(page->text, links, *document());
    // Every render returns the caret and the scroll bar to the top.
    moveCursor(QTextCursor::Start);
    verticalScrollBar()->setValue(0);
}

bool YARichEditView::OnCommand(qw::CommandId id) {
    if (id == qw::ID_EDIT_SELECT_ALL) {
        selectAll();
        return true;
    }
    // Select All works on whatever is shown, while Copy and Print first bring a stale page up to
    // date.
    EnsureRendered();
    if (id == qw::ID_EDIT_COPY) {
        copy();
        return true;
    }
    if (id == qw::ID_FILE_PRINT) {
        // The print (and a PDF made of it) is named after the design as it
        // is called now, also after Save As.
        const QString name = GetPage() ? QString::fromStdString(GetPage()->PrintName()) : QString();
        qw::PrintTextDocumentWithDialog(*document(), this, kPrintMarginTwips, name);
        return true;
    }
    return false;
}

bool YARichEditView::HasCommand(qw::CommandId id) const {
    return id == qw::ID_EDIT_SELECT_ALL || id == qw::ID_EDIT_COPY || id == qw::ID_FILE_PRINT;
}

qw::MenuItemDef YARichEditView::ContextMenu() const {
    return qw::MenuItemDef::Popup("", {qw::MenuItemDef::Item("Select All", qw::ID_EDIT_SELECT_ALL),
                                       qw::MenuItemDef::Item("Copy", qw::ID_EDIT_COPY)});
}

bool YARichEditView::HasContextMenu() const {
    return GetPage() && GetPage()->noContextMenu == 0;
}

void YARichEditView::contextMenuEvent(QContextMenuEvent* event) {
    if (!HasContextMenu()) {
        // Accepting the event without a menu stops QTextBrowser's default menu from appearing.
        event->accept();
        return;
    }
    qw::TrackPopupMenu(
        ContextMenu(), event->globalPos(), [this] { return qw::CommandRoute{this}; }, this);
}

YARichEdViewer::YARichEdViewer(QWidget* parent) : QWidget(parent) {}

void YARichEdViewer::CreateView() {
    // Without a document no frame or view is created.
    if (!document) return;
    frame = new QWidget(this);
    frame->setGeometry(rect());
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    view = new YARichEditView(document, frame);
    layout->addWidget(view);
    frame->show();
    view->OnInitialUpdate();
    view->show();
}

void YARichEdViewer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Keeps the frame, and with it the view, filling the viewer after every resize.
    if (frame) frame->setGeometry(rect());
}
