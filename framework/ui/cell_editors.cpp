#include "framework/ui/cell_editors.h"

#include "framework/data_flow.h"
#include "framework/param_list.h"
#include "framework/ui/param_list_view.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

namespace {

constexpr int kMaxTypedChoice = 32; // characters an editable choice takes

// Keys that the editors take before the frame's shortcuts can.
bool TakesBeforeShortcuts(const QKeyEvent* e) {
    const int key = e->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Delete ||
           (e->modifiers() & Qt::ControlModifier);
}

EditBoxState StateOf(const QLineEdit* edit) {
    EditBoxState s;
    s.text = edit->text().toStdU16String();
    s.caret = edit->cursorPosition();
    s.selectionStart = edit->hasSelectedText() ? edit->selectionStart() : s.caret;
    s.selectionLength = edit->hasSelectedText() ? static_cast<int>(edit->selectedText().size()) : 0;
    return s;
}

void Apply(QLineEdit* edit, const EditBoxState& s) {
    const QString text = QString::fromStdU16String(s.text);
    if (edit->text() != text) edit->setText(text);
    if (s.selectionLength > 0) {
        edit->setSelection(s.selectionStart, s.selectionLength);
    } else {
        edit->setCursorPosition(s.caret);
    }
}

Qt::Alignment AlignmentOf(int align) {
    if (align & EdListSubItem::kAlignCentre) return Qt::AlignHCenter | Qt::AlignVCenter;
    if (align & EdListSubItem::kAlignRight) return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// How every cell editor ends: the owner takes the text (or Escape has
// cancelled) and the editor goes. A refused text keeps the editor open for
// correction or Escape. True when the editor closed.
bool EndCellEdit(QWidget* editor, bool& closing, bool cancelled, ELStringView* owner, CEdListView* list,
                 const std::string& text, bool focusList) {
    if (cancelled || !owner || owner->CommitText(text)) {
        closing = true;
        if (owner) owner->EndEdit();
        list->EditorClosed(editor);
        if (focusList) list->setFocus(Qt::OtherFocusReason);
        editor->hide();
        editor->deleteLater();
        return true;
    }
    editor->setFocus(Qt::OtherFocusReason);
    return false;
}

// Escape cancels an editor and Return or Enter commits it. True when the key
// was one of these.
template <class Editor>
bool EndsOnKey(Editor& editor, const QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Escape:
        editor.cancelled = 1;
        editor.Finish(true);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        editor.Finish(true);
        return true;
    default:
        return false;
    }
}

// Losing the focus commits like Return; a refused text takes the focus back
// once the change of focus is over.
template <class Editor>
void FinishOnFocusLoss(Editor* editor) {
    if (editor->Finish(false)) return;
    QTimer::singleShot(0, editor, [editor]() {
        if (!editor->IsClosing()) editor->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace

// ---------------------------------------------------------------------------
// CListEditCtrl

CListEditCtrl::CListEditCtrl(const std::string& initial, ELStringView* owner, const QFont& font,
                             CEdListView* list, const QRect& cell, int align)
    : QLineEdit(list->viewport()), initialText(initial), owner(owner), list_(list) {
    setObjectName("qw_cell_editor");
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(font);
    setFrame(true);
    setAlignment(AlignmentOf(align));
    setGeometry(cell);
    setText(QString::fromStdString(initialText));
    show();
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

bool CListEditCtrl::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride && TakesBeforeShortcuts(static_cast<QKeyEvent*>(e))) {
        e->accept();
        return true;
    }
    return QLineEdit::event(e);
}

bool CListEditCtrl::Finish(bool focusList) {
    if (closing_) return true;
    return EndCellEdit(this, closing_, cancelled, owner, list_, text().toStdString(), focusList);
}

void CListEditCtrl::keyPressEvent(QKeyEvent* e) {
    if (EndsOnKey(*this, e)) return;
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        list_->KeyFromEditor(qw::VirtualKeyOf(e));
        return;
    default:
        break;
    }
    const QString typed = e->text();
    if (typed.size() == 1 && typed[0].isPrint() && !(e->modifiers() & Qt::ControlModifier)) {
        TypeCharacter(e, typed[0].unicode());
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void CListEditCtrl::TypeCharacter(QKeyEvent* e, char16_t ch) {
    EditBoxState state = StateOf(this);
    typing.BeforeCharacter(ch, state, owner ? owner->source : nullptr);
    Apply(this, state);
    QLineEdit::keyPressEvent(e);
    state = StateOf(this);
    typing.AfterCharacter(ch, state);
    Apply(this, state);
    Widen();
}

void CListEditCtrl::Widen() {
    QWidget* parent = parentWidget();
    if (!parent) return;
    const int textWidth = QFontMetrics(parent->font()).horizontalAdvance(text());
    if (width() >= textWidth + 5) return;
    const int right = std::min(x() + textWidth + 5, parent->rect().right());
    resize(std::max(width(), right - x()), height());
}

void CListEditCtrl::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (closing_ || e->reason() == Qt::PopupFocusReason) return;
    FinishOnFocusLoss(this);
}

// ---------------------------------------------------------------------------
// CEditInCombo

CEditInCombo::CEditInCombo(CComboInListView* combo) : QLineEdit(combo), combo_(combo) {
    setObjectName("qw_combo_edit");
}

void CEditInCombo::keyPressEvent(QKeyEvent* e) {
    if (EndsOnKey(*combo_, e)) return;
    QLineEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------------------
// CComboInListView

CComboInListView::CComboInListView(const std::vector<std::string>& entries, int selected, ELStringView* owner,
                                   const QFont& font, CEdListView* list, const QRect& cell, bool editable,
                                   const std::string& initialText, int itemHeight, int dropRows)
    : QComboBox(list->viewport()), choices(entries), selectedIndex(selected), owner(owner), list_(list) {
    setObjectName("qw_cell_choice");
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(font);
    setMaxVisibleItems(std::max(1, dropRows));
    for (const std::string& c : choices) addItem(QString::fromStdString(c));
    if (editable) {
        setEditable(true);
        setInsertPolicy(QComboBox::NoInsert);
        editBox = new CEditInCombo(this);
        setLineEdit(editBox);
        editBox->setMaxLength(kMaxTypedChoice);
    }
    if (selectedIndex >= 0 && selectedIndex < count()) setCurrentIndex(selectedIndex);
    if (editable) {
        editBox->setText(QString::fromStdString(initialText));
        editBox->selectAll();
    }
    if (itemHeight > 0)
        view()->setStyleSheet(QString("QAbstractItemView::item { height: %1px; }").arg(itemHeight));
    setGeometry(cell);
    show();
    setFocus(Qt::OtherFocusReason);
}

std::string CComboInListView::ChosenText() const {
    if (isEditable()) return currentText().toStdString();
    const int index = currentIndex();
    return index >= 0 ? itemText(index).toStdString() : std::string();
}

bool CComboInListView::Finish(bool focusList) {
    if (closing_) return true;
    return EndCellEdit(this, closing_, cancelled, owner, list_, ChosenText(), focusList);
}

bool CComboInListView::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape) {
            e->accept();
            return true;
        }
    }
    return QComboBox::event(e);
}

void CComboInListView::keyPressEvent(QKeyEvent* e) {
    if (EndsOnKey(*this, e)) return;
    QComboBox::keyPressEvent(e);
}

void CComboInListView::showPopup() {
    // The list is as wide as its widest entry with a scroll bar, plus a "0".
    const QFontMetrics metrics(font());
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)) + scrollBar);
    view()->setMinimumWidth(widest + metrics.horizontalAdvance(QStringLiteral("0")));
    QComboBox::showPopup();
}

void CComboInListView::hidePopup() {
    QComboBox::hidePopup();
    // A choice made in the list is taken at once. The list closes before the
    // box has made the clicked (or Return-ed) entry its current one, so the
    // commit waits until the event that closed the list is handled.
    if (closing_ || commitDue_) return;
    commitDue_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            commitDue_ = false;
            if (!closing_) Finish(true);
        },
        Qt::QueuedConnection);
}

void CComboInListView::focusOutEvent(QFocusEvent* e) {
    QComboBox::focusOutEvent(e);
    if (closing_ || e->reason() == Qt::PopupFocusReason) return;
    // Focus moving into the combo's own edit box or its dropped list is not a loss.
    QWidget* now = QApplication::focusWidget();
    if (now && (now == this || isAncestorOf(now) || now->window() == view()->window())) return;
    FinishOnFocusLoss(this);
}
