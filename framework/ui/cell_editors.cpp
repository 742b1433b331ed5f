#include "framework/ui/cell_editors.h"

#include "framework/data_flow.h"
#include "framework/eng_numbers.h"
#include "framework/param_list.h"
#include "framework/ui/param_list_view.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStylePainter>
#include <QTimer>

#include <cmath>

namespace {

constexpr std::size_t kMaxTypedChoice = 32; // characters an editable choice takes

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
// The boxes the commit raises wait until it is over (the view's commit holds
// them); a question shows at once, and while it waits for its answer the
// focus leaving the editor for it must not end the edit a second time:
// `committing` marks the commit in hand, which decides. The editor may be
// gone when the commit returns.
bool EndCellEdit(QWidget* editor, bool& closing, bool& committing, bool cancelled, ELStringView* owner,
                 CEdListView* list, const std::string& text, bool focusList) {
    if (committing) return true;
    bool accepted = true;
    if (!cancelled && owner) {
        const QPointer<QWidget> alive(editor);
        committing = true;
        accepted = owner->CommitText(text);
        if (!alive) return true;
        committing = false;
    }
    if (accepted) {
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

// Reads `text` as a number with an optional SI prefix and `unit`; a bare
// number is taken as it stands.
bool ReadValue(const std::string& text, const std::string& unit, double& value, int& errorPos) {
    std::string trimmed = WithoutPad(text);
    return ParseEngineering(0, trimmed, value, unit.c_str(), errorPos);
}

// Two values are the same entry when they agree to far more digits than any
// entry shows.
bool SameValue(double a, double b) {
    return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b));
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
    return EndCellEdit(this, closing_, committing_, cancelled, owner, list_, text().toStdString(), focusList);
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
        editBox->setMaxLength(static_cast<int>(kMaxTypedChoice));
    }
    if (selectedIndex >= 0 && selectedIndex < count()) setCurrentIndex(selectedIndex);
    if (editable) {
        editBox->setText(QString::fromStdString(initialText));
        editBox->selectAll();
    }
    // A drop-down list of numbers takes values typed with their prefix and
    // unit; a list of words keeps the list's own search by first letters.
    YAStringSource* source = owner ? owner->source : nullptr;
    if (!editable && !choices.empty()) {
        unit_ = source ? source->GetBaseUnitText() : std::string();
        valueEntries_ = true;
        for (const std::string& c : choices) {
            double v = 0.0;
            int errorPos = -1;
            if (!ReadValue(c, unit_, v, errorPos)) {
                valueEntries_ = false;
                break;
            }
            entryValues_.push_back(v);
        }
        if (valueEntries_) {
            view()->installEventFilter(this);
            // An entry picked in the list with the mouse outweighs the typing.
            connect(this, &QComboBox::activated, this, [this] {
                typed_ = EditBoxState();
                typing_.Reset();
            });
        }
    }
    if (itemHeight > 0)
        view()->setStyleSheet(QString("QAbstractItemView::item { height: %1px; }").arg(itemHeight));
    setGeometry(cell);
    show();
    setFocus(Qt::OtherFocusReason);
}

std::string CComboInListView::TypedValue() const {
    return QString::fromStdU16String(typed_.text).toStdString();
}

int CComboInListView::EntryOfTypedValue() const {
    double v = 0.0;
    int errorPos = -1;
    if (typed_.text.empty() || !ReadValue(TypedValue(), unit_, v, errorPos)) return -1;
    for (std::size_t i = 0; i < entryValues_.size(); ++i)
        if (SameValue(entryValues_[i], v)) return static_cast<int>(i);
    return -1;
}

void CComboInListView::ForgetTypedValue() {
    if (typed_.text.empty()) return;
    typed_ = EditBoxState();
    typing_.Reset();
    if (owner) owner->HideMessage();
    update();
}

// The open list marks the entry that the typed value names, and none while
// the value names none.
void CComboInListView::ShowTypedMatch() {
    const int entry = typed_.text.empty() ? currentIndex() : EntryOfTypedValue();
    if (entry >= 0) {
        view()->setCurrentIndex(model()->index(entry, modelColumn(), rootModelIndex()));
    } else if (view()->selectionModel()) {
        view()->selectionModel()->clear();
    }
    update();
}

bool CComboInListView::TypeValueKey(const QKeyEvent* e) {
    if (!valueEntries_ || closing_) return false;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (typed_.text.empty()) return false;
        Finish(true);
        return true;
    case Qt::Key_Escape:
        // Escape leaves the old entry, whatever was typed.
        typed_ = EditBoxState();
        typing_.Reset();
        return false;
    case Qt::Key_Backspace:
        if (typed_.text.empty()) return false;
        if (typed_.caret > 0) {
            typed_.text.erase(static_cast<std::size_t>(typed_.caret - 1), 1);
            --typed_.caret;
            typed_.selectionStart = typed_.caret;
        }
        // Nothing left but the unit that came with the first digit.
        if (typed_.caret == 0) {
            typed_ = EditBoxState();
            typing_.Reset();
        }
        if (owner) owner->HideMessage();
        ShowTypedMatch();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Going through the list with the keys picks an entry instead.
        ForgetTypedValue();
        return false;
    default:
        break;
    }
    const QString text = e->text();
    if (text.size() != 1 || !text[0].isPrint() || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    if (typed_.text.size() >= kMaxTypedChoice) return true; // as long as a typed choice can be
    if (owner) owner->HideMessage();
    typing_.Type(text[0].unicode(), typed_, owner ? owner->source : nullptr);
    ShowTypedMatch();
    return true;
}

bool CComboInListView::ResolveTypedValue() {
    if (typed_.text.empty()) return true;
    const int entry = EntryOfTypedValue();
    if (entry >= 0) {
        setCurrentIndex(entry);
        typed_ = EditBoxState();
        typing_.Reset();
        return true;
    }
    if (!owner) return false;
    ViewMessage m;
    m.kind = ViewMessage::kError;
    const std::string typed = TypedValue();
    double v = 0.0;
    int errorPos = -1;
    if (!ReadValue(typed, unit_, v, errorPos)) {
        m.title = "Syntax Error";
        const std::size_t from = std::min(static_cast<std::size_t>(std::max(errorPos, 0)), typed.size());
        m.text = "Unexpected symbols: " + typed.substr(from);
    } else {
        m.title = "Not in the List";
        std::string entries;
        for (const std::string& c : choices) entries += (entries.empty() ? "" : ", ") + WithoutPad(c);
        m.text = typed + " is not one of the values offered: " + entries;
    }
    m.text += "\n" + owner->GetHint();
    owner->ShowMessage(m);
    return false;
}

std::string CComboInListView::ChosenText() const {
    if (isEditable()) return currentText().toStdString();
    const int index = currentIndex();
    return index >= 0 ? itemText(index).toStdString() : std::string();
}

bool CComboInListView::Finish(bool focusList) {
    if (closing_ || committing_) return true;
    // A typed value names its entry; one that names none keeps the list open.
    if (!cancelled && !ResolveTypedValue()) {
        if (!view()->isVisible()) setFocus(Qt::OtherFocusReason);
        return false;
    }
    return EndCellEdit(this, closing_, committing_, cancelled, owner, list_, ChosenText(), focusList);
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

bool CComboInListView::eventFilter(QObject* watched, QEvent* e) {
    if (watched == view() && e->type() == QEvent::KeyPress && TypeValueKey(static_cast<QKeyEvent*>(e)))
        return true;
    return QComboBox::eventFilter(watched, e);
}

void CComboInListView::paintEvent(QPaintEvent* e) {
    if (typed_.text.empty()) {
        QComboBox::paintEvent(e);
        return;
    }
    // The box shows what is being typed in place of the entry.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = QString::fromStdU16String(typed_.text);
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void CComboInListView::keyPressEvent(QKeyEvent* e) {
    if (TypeValueKey(e)) return;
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
    // A list of values opens under the box (over it when there is no room),
    // so that the box can show what is being typed.
    QWidget* popup = view()->window();
    if (!valueEntries_ || !popup || popup == window()) return;
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect();
    const QPoint below = mapToGlobal(QPoint(0, height()));
    int top = below.y();
    if (screen.isValid() && top + popup->height() > screen.bottom() + 1) {
        const int above = mapToGlobal(QPoint(0, 0)).y() - popup->height();
        if (above >= screen.top()) top = above;
    }
    popup->move(popup->x(), top);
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
