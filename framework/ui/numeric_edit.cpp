/*
 * Layers the parameter commit rules on top of QLineEdit's own editing. Typed text reaches the
 * parameter through CommitToSource on Return, handled in event() before the dialog sees the key,
 * or when the focus leaves. A refusal puts the focus back with the whole text selected. Each
 * printable character passes through the UnitTyping helper before and after QLineEdit inserts it.
 * Escape sets a flag that stops the commit on focus loss until the box gets the focus again.
 */
#include "framework/ui/numeric_edit.h"

#include "framework/param_list.h"
#include "framework/ui/param_list_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

ELDblEdit::ELDblEdit(QWidget* parent) : QLineEdit(parent) {
    setObjectName("qw_numeric_edit");
    // kEditable starts set, so keys reach the parameter and a focus loss commits until SetEditable
    // turns it off.
    flags |= kEditable;
}

ELDblEdit::~ELDblEdit() {
    if (source) source->DetachView(this);
}

void ELDblEdit::SetText(const std::string& t) {
    setText(QString::fromStdString(t));
    update();
}

void ELDblEdit::ShowMessage(const ViewMessage& message) {
    // The tip is created on first use and deleted by HideMessage, so a message shown after a hide
    // gets a new tip, anchored at the top centre of the box.
    if (!infoTip_) infoTip_ = new CXInfoTip(this);
    std::string t;
    if (!message.title.empty()) t = message.title + "\n\n";
    t += message.text;
    infoTip_->Show(QString::fromStdString(t), mapToGlobal(QPoint(width() / 2, 0)), false);
}

void ELDblEdit::HideMessage() {
    if (infoTip_) infoTip_->deleteLater();
    infoTip_ = nullptr;
}

void ELDblEdit::SetEditable(bool on) {
    ELStringView::SetEditable(on);
    setReadOnly(!on);
}

bool ELDblEdit::Commit() {
    if (CommitToSource()) return true;
    setFocus(Qt::OtherFocusReason);
    selectAll();
    return false;
}

bool ELDblEdit::event(QEvent* e) {
    // Return commits before the dialog's default button sees it; a refusal
    // keeps the dialog open.
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // A refused text consumes the key, so the default button does not fire. An accepted
            // one is ignored, so the key passes on to the dialog.
            if (!Commit()) {
                e->accept();
                return true;
            }
            HideMessage();
            e->ignore();
            return false;
        }
        if (key->key() == Qt::Key_F2 && source) {
            // F2 drops the typed text and shows the parameter's current text instead.
            setText(QString::fromStdString(source->GetText()));
            HideMessage();
            return true;
        }
        // Escape only sets the flag and the key goes on as usual; focusOutEvent then skips its
        // commit when the dialog closes.
        if (key->key() == Qt::Key_Escape) escapePressed = 1;
    }
    return QLineEdit::event(e);
}

void ELDblEdit::keyPressEvent(QKeyEvent* e) {
    const int key = qw::VirtualKeyOf(e);
    // The parameter hears keys first (Page Up and Down step the value).
    if (key != 0 && source && (flags & kEditable)) {
        flags |= kCommitting;
        const int taken = source->HandleViewEvent(this->key, 1, key);
        flags &= ~kCommitting;
        if (taken) return;
    }
    const QString typed = e->text();
    // Only a single printable character typed without Control takes the unit-typing path; every
    // other key gets the line edit's default handling.
    if (typed.size() == 1 && typed[0].isPrint() && !(e->modifiers() & Qt::ControlModifier)) {
        const char16_t ch = typed[0].unicode();
        EditBoxState state;
        state.text = text().toStdU16String();
        state.caret = cursorPosition();
        // With no selection, the selection starts at the caret and has length 0.
        state.selectionStart = hasSelectedText() ? selectionStart() : state.caret;
        state.selectionLength = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
        // BeforeCharacter may rewrite the text, caret and selection. The box is set to its result
        // so that QLineEdit inserts the character into that text.
        typing.BeforeCharacter(ch, state, source);
        setText(QString::fromStdU16String(state.text));
        if (state.selectionLength > 0) {
            setSelection(state.selectionStart, state.selectionLength);
        } else {
            setCursorPosition(state.caret);
        }
        QLineEdit::keyPressEvent(e);
        state.text = text().toStdU16String();
        state.caret = cursorPosition();
        // After the insertion, the selection is taken to start at the caret.
        state.selectionStart = state.caret;
        state.selectionLength = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
        typing.AfterCharacter(ch, state);
        setText(QString::fromStdU16String(state.text));
        setCursorPosition(state.caret);
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void ELDblEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    // Clearing the typing state means a unit placed during an earlier edit does not affect this
    // one.
    typing.Reset();
    // A page that stays open after Escape still commits later edits.
    escapePressed = 0;
}

bool ELDblEdit::FocusGoesToCancel() const {
    auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    if (!button) return false;
    if (auto* box = qobject_cast<QDialogButtonBox*>(button->parentWidget()))
        if (box->buttonRole(button) == QDialogButtonBox::RejectRole) return true;
    // Outside a button box, the button's text is compared with its mnemonic ampersand removed, so
    // "&Cancel" matches.
    return button->text().remove('&').compare("cancel", Qt::CaseInsensitive) == 0;
}

void ELDblEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (escapePressed || !(flags & kEditable) || isReadOnly()) return;
    // A focus loss to a popup, or a move to a Cancel button, leaves the typed text uncommitted.
    if (e->reason() == Qt::PopupFocusReason || FocusGoesToCancel()) return;
    if (CommitToSource()) {
        HideMessage();
        return;
    }
    // The refocus is deferred until the focus change that raised this event has finished.
    QTimer::singleShot(0, this, [this]() {
        setFocus(Qt::OtherFocusReason);
        selectAll();
    });
}

void ELDblEdit::mousePressEvent(QMouseEvent* e) {
    // hadFocus is read before the base handler, because that handler gives the box the focus. The
    // deferred selectAll then runs after QLineEdit has placed the caret.
    const bool hadFocus = hasFocus();
    QLineEdit::mousePressEvent(e);
    // A click into the box selects its whole text.
    if (!hadFocus) QTimer::singleShot(0, this, [this]() { selectAll(); });
}
