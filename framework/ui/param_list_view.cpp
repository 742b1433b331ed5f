/*
 * Holds the key-translation helpers and the list window that hosts the parameter row model. The
 * model calls back through EdListHost to repaint, scroll, open editors and show tips. The view
 * converts between its client coordinates and the model's scrolled, logical ones with ToLogical
 * and ToClient. Only one in-place editor exists at a time: both open calls cancel the old editor
 * first, and editor_ is a QPointer that clears itself when the editor deletes itself. Mouse
 * presses and keys first ask an open editor to commit. Painting goes through a back buffer that is
 * kept while its size and scroll origin stay the same.
 */
#include "framework/ui/param_list_view.h"

#include "framework/ui/cell_editors.h"
#include "framework/ui/info_tip.h"
#include "framework/ui/list_printing.h"
#include "platform/ui/command_ui.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/printing.h"
#include "platform/ui/qt_dc.h"
#include "platform/ui/qt_services.h"
#include "platform/ui_services.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>

// The keypad modifier separates numpad digits, minus and period from the main keyboard's, so
// keypad 5 gives Numpad0 + 5. Letters give uppercase 'A' to 'Z' whatever the Shift state, and
// every other key gives 0.
int qw::VirtualKeyOf(const QKeyEvent* e) {
    const int key = e->key();
    const bool keypad = (e->modifiers() & Qt::KeypadModifier) != 0;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return vk::Return;
    case Qt::Key_Escape:
        return vk::Escape;
    case Qt::Key_Backspace:
        return vk::Back;
    case Qt::Key_Space:
        return vk::Space;
    case Qt::Key_PageUp:
        return vk::Prior;
    case Qt::Key_PageDown:
        return vk::Next;
    case Qt::Key_End:
        return vk::End;
    case Qt::Key_Home:
        return vk::Home;
    case Qt::Key_Left:
        return vk::Left;
    case Qt::Key_Up:
        return vk::Up;
    case Qt::Key_Right:
        return vk::Right;
    case Qt::Key_Down:
        return vk::Down;
    case Qt::Key_Delete:
        return vk::Delete;
    case Qt::Key_F1:
        return vk::F1;
    case Qt::Key_F2:
        return vk::F2;
    case Qt::Key_Minus:
        return keypad ? vk::Subtract : vk::OemMinus;
    case Qt::Key_Period:
        return keypad ? vk::Decimal : vk::OemPeriod;
    default:
        break;
    }
    // Qt::Key_0 to Qt::Key_9 are consecutive, so the offset from Key_0 is the digit.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return (keypad ? vk::Numpad0 : vk::Digit0) + (key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    return 0;
}

bool qw::IsModifierKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// CEdListView

CEdListView::CEdListView(CYAWorkbookDoc* document, QWidget* parent) : YAScrollView(parent) {
    // StrongFocus lets the list take the focus both by click and by Tab.
    setObjectName("qw_param_list");
    setFocusPolicy(Qt::StrongFocus);
    if (document) SetDocument(document);
    viewport()->setAutoFillBackground(false);
    setMouseTracking(false);
    model_.host = this;
    // The list's font and its average character width set the row height and
    // the columns.
    const qw::Font font = qw::DefaultGuiFont();
    // The font is measured on a throwaway 8x8 image at 96 dpi, whatever the screen's resolution.
    // The average width is kept at 1 or more.
    QImage probe(8, 8, QImage::Format_RGB32);
    int averageWidth = 6;
    {
        qw::ImageContext dc(probe, 96);
        dc.SelectFont(font);
        averageWidth = std::max(1, dc.GetTextMetrics().aveCharWidth);
    }
    // The scroll bar's width goes to the model so that the pane width leaves room for it.
    const int scrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    model_.Create(font, averageWidth, scrollBarWidth);
}

int CEdListView::FitCaptionColumn() {
    QImage probe(8, 8, QImage::Format_RGB32);
    qw::ImageContext dc(probe, 96);
    const qw::Font normal = model_.GetListFont();
    qw::Font bold = normal;
    bold.weight = 700;
    // Each caption is measured in bold (weight 700) or in the normal font, as the model asks. The
    // model then widens the column and updates paneWidth.
    model_.FitCaptionColumn([&dc, &normal, &bold](const std::string& caption, bool isBold) {
        dc.SelectFont(isBold ? bold : normal);
        return dc.GetTextExtent(caption).cx;
    });
    return model_.paneWidth;
}

// The attached handler answers for its own commands first, as in the route.
bool CEdListView::OnUpdateCommand(qw::CmdUI& ui) {
    return HandlerTarget()->OnUpdateCommand(ui);
}

qw::Rect CEdListView::VisibleRect() const {
    const qw::Point s = GetScrollPosition();
    const QSize v = viewport()->size();
    // Gives the logical rectangle in view: the scroll position plus the viewport size. For
    // example, scrolled to (0,120) with a 300x200 viewport it gives (0,120,300,320).
    return {s.x, s.y, s.x + v.width(), s.y + v.height()};
}

CEdListView::~CEdListView() {
    // Editors and tips are children; the rows they refer to go with the model.
    CloseEditorNow();
    model_.host = nullptr;
    // The document outlives its views: its objects drop their rows of this
    // list while the list still exists.
    if (auto* doc = dynamic_cast<CYAWorkbookDoc*>(GetDocument())) doc->OnListViewClosing(this);
}

QFont CEdListView::ListFont() const {
    QFont f = qw::ToQFont(model_.GetListFont());
    // The model font's pixel size is kept in sub-units; dividing by kFontSubunits gives pixels,
    // with at least 1.
    f.setPixelSize(std::max(1, f.pixelSize() / qw::kFontSubunits));
    return f;
}

void CEdListView::SetOptionBits(std::uint32_t bits) {
    model_.style = bits;
}

void CEdListView::OnInitialUpdate() {
    auto* doc = dynamic_cast<CYAWorkbookDoc*>(GetDocument());
    if (!doc) return;
    doc->RegisterListView(this);
    // The rebuild runs only when the document is already set up by the time this view arrives.
    if (doc->IsSetUpReady()) doc->RebuildAfterLoad();
}

bool CEdListView::OnCommand(qw::CommandId id) {
    // Print is handled only when the handler does not take the command.
    if (HandlerTarget()->OnCommand(id)) return true;
    if (id == qw::ID_FILE_PRINT) {
        Print();
        return true;
    }
    return false;
}

bool CEdListView::HasCommand(qw::CommandId id) const {
    // The const_cast is needed because HandlerTarget is not const.
    return const_cast<CEdListView*>(this)->HandlerTarget()->HasCommand(id) || id == qw::ID_FILE_PRINT;
}

qw::Point CEdListView::ToLogical(const QPoint& client) const {
    const QPoint s(GetScrollPosition().x, GetScrollPosition().y);
    // Adds the scroll position, so client point (10,5) scrolled to (0,200) becomes logical point
    // (10,205).
    return {client.x() + s.x(), client.y() + s.y()};
}

QRect CEdListView::ToClient(const qw::Rect& r) const {
    const QPoint s(GetScrollPosition().x, GetScrollPosition().y);
    // The rectangle is normalised so that swapped corners still give a positive width and height.
    const qw::Rect n = qw::NormalizeRect(r);
    return QRect(n.left - s.x(), n.top - s.y(), n.right - n.left, n.bottom - n.top);
}

// --- EdListHost

void CEdListView::InvalidateAll() {
    viewport()->update();
}

void CEdListView::InvalidateRect(const qw::Rect& logical) {
    // The area is grown by one pixel on each side.
    viewport()->update(ToClient(logical).adjusted(-1, -1, 1, 1));
}

void CEdListView::SetFocusToView() {
    setFocus(Qt::OtherFocusReason);
}

void CEdListView::OpenTextEditor(ELStringView* owner, const qw::Rect& cell, const std::string& text,
                                 int align) {
    // Any previous editor is cancelled first, so at most one editor is open.
    CloseEditorNow();
    auto* editor = new CListEditCtrl(text, owner, ListFont(), this, ToClient(cell), align);
    editor_ = editor;
}

void CEdListView::OpenChoiceEditor(ELStringView* owner, const ChoiceRequest& request) {
    CloseEditorNow();
    QRect cell = ToClient(request.box);
    // When an item height is given, the box takes that height. When there are more choices than
    // dropRows, the box is widened by a scroll bar's width for its list.
    cell.setHeight(request.itemHeight > 0 ? request.itemHeight : cell.height());
    if (static_cast<int>(request.choices.size()) > request.dropRows)
        cell.setWidth(cell.width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
    auto* combo =
        new CComboInListView(request.choices, request.selected, owner, ListFont(), this, cell,
                             request.editable, request.initialText, request.itemHeight, request.dropRows);
    editor_ = combo;
    // A non-editable combo opens its list at once; an editable one waits for input.
    if (!request.editable) combo->showPopup();
}

void CEdListView::ShowInfoTip(const qw::Rect& cell, const std::string& text, bool hideOnMove) {
    if (!infoTip_) infoTip_ = new CXInfoTip(this);
    const QRect r = ToClient(cell);
    // The tip is anchored at the top centre of the cell, in global coordinates.
    const QPoint anchor = viewport()->mapToGlobal(QPoint(r.left() + r.width() / 2, r.top()));
    infoTip_->Show(QString::fromStdString(text), anchor, hideOnMove);
}

void CEdListView::HideInfoTip() {
    if (infoTip_) infoTip_->deleteLater();
    infoTip_ = nullptr;
}

void CEdListView::ShowMessageBox(const std::string& text) {
    qw::MessageBox(text);
}

void CEdListView::OnCursorMoved() {
    // Detaching means a later command is no longer routed to the handler of the row the cursor
    // left.
    AttachContextHandler(nullptr);
}

// --- The editor

void CEdListView::EditorClosed(QWidget* editor) {
    // The pointer is cleared only when it refers to this editor, so a closing notice from an
    // editor that was already replaced leaves the new one in place.
    if (editor_ == editor) editor_ = nullptr;
}

bool CEdListView::EditorHasFocus() const {
    const QWidget* focus = QApplication::focusWidget();
    // Focus in a child of the editor, such as the edit box inside an editable combo, also counts.
    return editor_ && focus && (focus == editor_ || editor_->isAncestorOf(focus));
}

bool CEdListView::TakeFocusFromEditor() {
    if (!editor_) return false;
    bool closed = true;
    if (auto* edit = qobject_cast<CListEditCtrl*>(editor_)) {
        // Finish(true) commits and reports whether the editor closed. The result is inverted, so
        // true means the editor is still open with a refused text.
        closed = edit->Finish(true);
    } else if (auto* combo = qobject_cast<CComboInListView*>(editor_)) {
        closed = combo->Finish(true);
    }
    return !closed;
}

void CEdListView::CloseEditorNow() {
    if (!editor_) return;
    if (auto* edit = qobject_cast<CListEditCtrl*>(editor_)) {
        // The editor is marked cancelled before Finish(false), and editor_ is cleared whatever
        // Finish does.
        edit->cancelled = 1;
        edit->Finish(false);
    } else if (auto* combo = qobject_cast<CComboInListView*>(editor_)) {
        combo->cancelled = 1;
        combo->Finish(false);
    }
    editor_ = nullptr;
}

void CEdListView::KeyFromEditor(int virtualKey) {
    // When the editor refuses its text the key is dropped; otherwise the model handles it as a key
    // arriving from an editor.
    if (TakeFocusFromEditor()) return;
    model_.OnKeyDown(virtualKey, true);
}

// --- Painting

void CEdListView::PaintList(qw::DeviceContext& dc, bool printing) {
    if (printing) {
        // One list pixel becomes ten device pixels on paper.
        dc.SetMapMode(qw::MapMode::Anisotropic);
        // A window extent of 1 against a viewport extent of 10 gives a 1:10 scale.
        dc.SetWindowExt({1, 1});
        dc.SetViewportExt({10, 10});
    }
    model_.Paint(dc);
}

void CEdListView::paintEvent(QPaintEvent* event) {
    const QSize size = viewport()->size();
    if (size.isEmpty()) return;
    const qw::Rect visible = VisibleRect();
    // The buffer keeps what was painted before, so only what was asked for
    // (a changed cell, a moved cursor) is painted anew; everything is when
    // the buffer no longer shows the same part of the list.
    QRect area = event->rect() & viewport()->rect();
    const QPoint origin(visible.left, visible.top);
    // A new size or scroll origin invalidates the whole buffer. For example, scrolling by one row
    // changes the origin, so the whole viewport is painted again from the model.
    if (backBuffer_.size() != size || bufferOrigin_ != origin) {
        if (backBuffer_.size() != size) backBuffer_ = QImage(size, QImage::Format_RGB32);
        bufferOrigin_ = origin;
        area = viewport()->rect();
    }
    if (area.isEmpty()) return;
    {
        qw::ImageContext dc(backBuffer_, 96);
        dc.SetWindowOrg({visible.left, visible.top});
        // A QRect's right and bottom edges are inclusive, hence the +1. For example, area
        // (0,0)-(99,19) at origin (0,200) becomes logical (0,200,100,220).
        const qw::Rect logical{area.left() + visible.left, area.top() + visible.top,
                               area.right() + 1 + visible.left, area.bottom() + 1 + visible.top};
        dc.IntersectClipRect(logical);
        // The background is filled first because the buffer still holds the pixels painted there
        // before.
        dc.FillRect(logical, qw::Brush::Solid(ListWindowColour()));
        model_.Paint(dc, logical);
    }
    QPainter painter(viewport());
    // Only the repainted area is copied to the screen.
    painter.drawImage(area, backBuffer_, area);
}

void CEdListView::Print() {
    QPrinter printer(QPrinter::HighResolution);
    // The shared print setting is applied before the dialog opens. The callback reports success
    // only when at least one page was printed.
    qw::ApplyPrintSetting(printer, qw::SharedPrintSetting());
    qw::PrintWithDialog(printer, this, [this](QPrinter& p) { return PrintTo(p) > 0; });
}

int CEdListView::PrintTo(QPrinter& printer) {
    qw::PrinterContext dc(printer);
    // A printer context that fails to open prints nothing and gives 0 pages.
    if (!dc.IsOpen()) return 0;
    const int pages = PrintList(dc, model_, [&dc] { return dc.NewPage(); });
    dc.Finish();
    return pages;
}

// --- Input

void CEdListView::keyPressEvent(QKeyEvent* event) {
    const int key = qw::VirtualKeyOf(event);
    // F1 shows help only while the list itself has the focus; the key is consumed either way.
    if (key == qw::vk::F1) {
        if (hasFocus()) qw::ShowHelp(model_.GetHelpId());
        return;
    }
    // A key that the open editor left alone (a Shift before a capital, a
    // Caps Lock, a Control shortcut the editor has no use for) rises to the
    // list as well: it belongs to the edit and ends nothing. Only the keys
    // that the editor hands over (KeyFromEditor) act on the list.
    if (EditorHasFocus() || qw::IsModifierKey(event->key())) {
        event->accept();
        return;
    }
    const bool editorWasOpen = editor_ != nullptr;
    // When the editor refuses its text, the key stops here.
    if (editorWasOpen && TakeFocusFromEditor()) return;
    // Unknown keys (0), and keys the model does not take, go to the scroll area. The pending key
    // is cleared so that a stale digit is not forwarded later.
    if (key == 0 || !model_.OnKeyDown(key, editorWasOpen)) {
        model_.pendingKey = 0;
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // A digit opened an editor: it gets the digit as its first key.
    if (model_.pendingKey && editor_) {
        // The copy keeps the original key, modifiers and text.
        QKeyEvent first(QEvent::KeyPress, event->key(), event->modifiers(), event->text());
        QApplication::sendEvent(editor_, &first);
    }
    model_.pendingKey = 0;
}

void CEdListView::mousePressEvent(QMouseEvent* event) {
    // A press that meets a refused editor goes no further.
    if (editor_ && TakeFocusFromEditor()) return;
    const qw::Point p = ToLogical(event->position().toPoint());
    if (event->button() == Qt::RightButton) {
        // With no handler at the point there is no menu. The handler is attached before the menu
        // shows, so the menu's commands reach it first.
        YAContextMenuHandler* handler = model_.OnRightButtonDown(p);
        if (!handler) return;
        AttachContextHandler(handler);
        const QPoint global = event->globalPosition().toPoint();
        handler->ShowContextMenu(global.x(), global.y(), this);
        return;
    }
    if (event->button() == Qt::LeftButton) model_.OnLeftButtonDown(p);
    // The focus is taken only when no editor is open, so a click that opened an editor leaves the
    // focus in that editor.
    if (!hasFocus() && !editor_) setFocus(Qt::MouseFocusReason);
}

void CEdListView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (editor_ && TakeFocusFromEditor()) return;
    if (event->button() == Qt::LeftButton) model_.OnLeftDoubleClick(ToLogical(event->position().toPoint()));
}

void CEdListView::focusInEvent(QFocusEvent* event) {
    YAScrollView::focusInEvent(event);
    model_.OnFocusChange(true);
}

void CEdListView::focusOutEvent(QFocusEvent* event) {
    YAScrollView::focusOutEvent(event);
    // The cursor stays while the focus is in an editor over a cell.
    QWidget* now = QApplication::focusWidget();
    const bool toChild = now && isAncestorOf(now);
    // A focus move out of the list, for example to another pane, passes false.
    model_.OnFocusChange(toChild);
}

bool CEdListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        qw::Rect tool;
        const int id = model_.ToolAt(ToLogical(help->pos()), tool);
        QString text;
        // An id of 0 or an empty text hides the tip. Windows line breaks become plain newlines.
        if (id) text = QString::fromStdString(model_.GetToolText(id)).replace("\r\n", "\n");
        if (text.isEmpty()) {
            QToolTip::hideText();
        } else {
            // Tying the tip to the tool's client rectangle hides it once the mouse leaves that
            // cell.
            QToolTip::showText(help->globalPos(), text, viewport(), ToClient(tool));
        }
        return true;
    }
    if (event->type() == QEvent::WhatsThis) {
        auto* help = static_cast<QHelpEvent*>(event);
        // What's This asks the model for the help id of the point under the mouse.
        qw::ShowContextHelp(model_.HelpIdAt(ToLogical(help->pos())));
        return true;
    }
    return YAScrollView::viewportEvent(event);
}
