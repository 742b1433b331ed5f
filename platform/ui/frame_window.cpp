#include "platform/ui/frame_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QResizeEvent>

namespace qw {

// Hears every mouse press of the application before its widget does, so
// that the view clicked into is active when the click's own work (a context
// menu, a cell editor) begins.
class FrameWindow::ClickWatch : public QObject {
public:
    explicit ClickWatch(FrameWindow& frame) : frame_(frame) { qApp->installEventFilter(this); }
    ~ClickWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
            watched->isWidgetType())
            frame_.OnClick(static_cast<QWidget*>(watched));
        return false;
    }

private:
    FrameWindow& frame_;
};

FrameWindow::FrameWindow(QWidget* parent)
    : QMainWindow(parent), clickWatch_(std::make_unique<ClickWatch>(*this)) {}

FrameWindow::~FrameWindow() {
    // The window's own teardown may send events; this frame must not hear of them.
    clickWatch_.reset();
    activeView_ = nullptr;
}

void FrameWindow::SetActiveView(View* view) {
    activeView_ = view;
    UpdateCaption();
    emit activeViewChanged();
}

CommandRoute FrameWindow::RouteFor(View* view) {
    CommandRoute route;
    if (view) {
        route.Add(view->GetContextHandler());
        route.Add(view);
        route.Add(view->GetDocument());
    }
    route.Add(this);
    return route;
}

void FrameWindow::SetMenus(const std::vector<MenuItemDef>& popups) {
    menuBar()->clear();
    BuildMenuBar(menuBar(), popups, [this] { return CurrentRoute(); });
}

void FrameWindow::SetAccelerators(const std::vector<AcceleratorDef>& keys) {
    InstallAccelerators(this, keys, [this] { return CurrentRoute(); });
}

void FrameWindow::UpdateCaption() {
    QString app = QApplication::applicationName();
    Document* doc = GetActiveDocument();
    if (doc && !doc->GetTitle().empty()) {
        setWindowTitle(QString::fromStdString(doc->GetTitle()) + " - " + app);
    } else {
        setWindowTitle(app);
    }
}

FrameWindow* FrameWindow::Of(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* f = qobject_cast<FrameWindow*>(w)) return f;
    return nullptr;
}

View* FrameWindow::OuterViewOf(QWidget* widget) {
    View* outer = nullptr;
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<FrameWindow*>(w)) break;
        if (auto* v = dynamic_cast<View*>(w)) outer = v;
    }
    return outer;
}

void FrameWindow::OnClick(QWidget* widget) {
    // A click in a dialog or a menu of the frame's window activates nothing.
    if (widget->window() != window() || Of(widget) != this) return;
    // The outermost view lives as long as the frame; a page inside it may
    // not, and is found through it (View::ViewToActivate) while it shows.
    if (View* v = OuterViewOf(widget)) SetActiveView(v);
}

void FrameWindow::closeEvent(QCloseEvent* event) {
    // Every document shown in this frame may refuse the close (Cancel).
    std::vector<Document*> seen;
    for (QWidget* w : findChildren<QWidget*>()) {
        auto* v = dynamic_cast<View*>(w);
        Document* d = v ? v->GetDocument() : nullptr;
        if (!d || std::find(seen.begin(), seen.end(), d) != seen.end()) continue;
        seen.push_back(d);
        if (!d->SaveModified()) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

PaneSplitter::PaneSplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {
    setChildrenCollapsible(true);
}

void PaneSplitter::SetPaneInfo(int index, int ideal, int minimum) {
    if (index < 0) return;
    if (static_cast<std::size_t>(index) >= info_.size()) info_.resize(static_cast<std::size_t>(index) + 1);
    info_[static_cast<std::size_t>(index)] = {ideal, minimum};
    if (QWidget* w = widget(index)) {
        // A minimum of 0 would let the widget's own size hint decide; 1 lets the
        // pane take any size, and collapsing gives it none.
        if (orientation() == Qt::Vertical) {
            w->setMinimumHeight(std::max(minimum, 1));
        } else {
            w->setMinimumWidth(std::max(minimum, 1));
        }
        setCollapsible(index, minimum == 0);
    }
}

void PaneSplitter::GetPaneInfo(int index, int& current, int& minimum) const {
    current = PaneSize(index);
    minimum = index >= 0 && static_cast<std::size_t>(index) < info_.size()
                  ? info_[static_cast<std::size_t>(index)].minimum
                  : 0;
}

int PaneSplitter::PaneSize(int index) const {
    QList<int> s = sizes();
    return index >= 0 && index < s.size() ? s[index] : 0;
}

void PaneSplitter::SetPaneSizes(const QList<int>& list) {
    setSizes(list);
}

int PaneSplitter::ClientExtent() const {
    int total = orientation() == Qt::Vertical ? height() : width();
    int handles = 0;
    for (int i = 1; i < count(); ++i)
        if (!handle(i)->isHidden()) handles += handleWidth();
    return std::max(0, total - handles);
}

void PaneSplitter::RecalcLayout() {
    int n = count();
    if (n == 0) return;
    int room = ClientExtent();
    QList<int> s;
    for (int i = 0; i < n - 1; ++i) {
        int ideal = static_cast<std::size_t>(i) < info_.size() ? info_[static_cast<std::size_t>(i)].ideal : 0;
        int give = std::clamp(ideal, 0, room);
        s.append(give);
        room -= give;
    }
    s.append(room);
    setSizes(s);
    laidOut_ = true;
}

void PaneSplitter::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    if (!laidOut_ && event->size().width() > 0 && event->size().height() > 0) RecalcLayout();
}

} // namespace qw
