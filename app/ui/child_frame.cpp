#include "app/ui/child_frame.h"

#include "framework/ui/log_view.h"
#include "framework/ui/param_list_view.h"
#include "framework/ui/workbook_view.h"
#include "framework/workbook_doc.h"
#include "framework/workbook_sheet.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QShortcut>
#include <QTimer>

// Hears of the document's title and modified flag, whichever way they change
// (an edit, a save, a failed save), so that the caption always tells; and
// compares the design with its file once the present work is done, when the
// design asks for it.
struct CChildFrame::TitleWatch : qw::View {
    explicit TitleWatch(CChildFrame& frame) : frame_(frame) {}
    void OnDocumentTitleChanged() override {
        frame_.UpdateCaption();
        emit frame_.designTitleChanged();
    }
    void OnModifiedCheckDue() override {
        if (scheduled_) return;
        scheduled_ = true;
        QTimer::singleShot(0, &frame_, [this] {
            scheduled_ = false;
            // A dialog may still be working on the design (the Frequency
            // Worksheet plans in place): the comparison stays due until the
            // next request after it has closed.
            if (QApplication::activeModalWidget()) return;
            if (qw::Document* doc = GetDocument()) doc->CheckModified();
        });
    }
    CChildFrame& frame_;
    bool scheduled_ = false;
};

// Whatever the user does may change the design without saying so (a dialog's
// OK, a command of a menu): after every key or button let go, the design is
// compared with its file once the work of that input is done.
struct CChildFrame::InputWatch : QObject {
    explicit InputWatch(CYAWorkbookDoc* document) : document_(document) { qApp->installEventFilter(this); }
    ~InputWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (document_ && (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease))
            document_->RequestModifiedCheck();
        return false;
    }
    CYAWorkbookDoc* document_;
};

CChildFrame::CChildFrame(std::unique_ptr<CYAWorkbookDoc> document, QWidget* parent)
    : YAWorkbookFrame(document.get(), parent), ownedDocument_(std::move(document)),
      titleWatch_(std::make_unique<TitleWatch>(*this)),
      inputWatch_(std::make_unique<InputWatch>(ownedDocument_.get())) {
    setObjectName("qw_child_frame");
    titleWatch_->SetDocument(ownedDocument_.get());
    // The recalculation keys act in the design whose frame has the focus, so
    // that several open designs do not compete for them.
    for (QShortcut* key : findChildren<QShortcut*>()) key->setContext(Qt::WidgetWithChildrenShortcut);
}

CChildFrame::~CChildFrame() {
    inputWatch_.reset();
    titleWatch_.reset();
    // The views go before the document they show.
    delete takeCentralWidget();
    listPane = nullptr;
    workbookView = nullptr;
    logView = nullptr;
    ownedDocument_.reset();
}

CYAWorkbookDoc* CChildFrame::GetActiveDocument() const {
    return workbookView ? workbookView->GetWorkbook() : nullptr;
}

qw::CommandRoute CChildFrame::Route() {
    qw::CommandRoute route;
    if (workbookView) route.Add(workbookView);
    const qw::CommandRoute usual = RouteFor(GetActiveView());
    bool hasDocument = false;
    CYAWorkbookDoc* document = GetActiveDocument();
    for (qw::CommandTarget* t : usual.Targets()) {
        if (t == workbookView) continue;
        route.Add(t);
        hasDocument |= document && t == static_cast<qw::CommandTarget*>(document);
    }
    // The design's commands reach its document also while no pane has the focus.
    if (document && !hasDocument) route.Add(document);
    return route;
}

void CChildFrame::FitListPane() {
    if (!listPane || !inner) return;
    const int width = listPane->FitCaptionColumn();
    inner->SetPaneInfo(0, width, width / 2);
    inner->RecalcLayout();
}

QString CChildFrame::DesignTitle() const {
    const CYAWorkbookDoc* doc = ownedDocument_.get();
    if (!doc) return windowTitle();
    bool modified = doc->IsModified();
    // Pages that the design's file does not keep are no change to save.
    for (const YAWorkbookSheet* sheet = doc->sheets.head; sheet && !modified && !doc->ComparesWithFile();
         sheet = sheet->next)
        modified = sheet->IsModified();
    return QString::fromStdString(doc->GetTitle()) + (modified ? " *" : "");
}

void CChildFrame::UpdateCaption() {
    setWindowTitle(DesignTitle());
}

QMdiSubWindow* CChildFrame::SubWindow() const {
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

void CChildFrame::RecalcLayout() {
    if (outer) outer->RecalcLayout();
    if (inner) inner->RecalcLayout();
    // The worksheets' ideal height may leave the log no room; what it holds
    // (the messages of the design's first recalculation) is shown all the same.
    if (logView) logView->ShowHeldMessages(true);
}

void CChildFrame::resizeEvent(QResizeEvent* event) {
    YAWorkbookFrame::resizeEvent(event);
    if (!window()->isVisible()) {
        RecalcLayout();
    } else if (logView) {
        // A window that reaches its size only after it shows (the desktop
        // maximises it) keeps a log that was laid out shut while it was small.
        logView->ShowHeldMessages(false);
    }
}
