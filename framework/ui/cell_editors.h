#pragma once
// The short-lived editors that the parameter list opens over a value cell: a
// text editor for typed values and a combo box for values chosen from a list.
// Both hand their text to the cell when they lose the focus (Return moves the
// focus back to the list), close without change on Escape, and stay open with
// the refused text when the cell's source refuses it. They delete themselves
// once closed.

#include "framework/unit_typing.h"

#include <QComboBox>
#include <QLineEdit>

#include <string>
#include <vector>

class CEdListView;
class CComboInListView;
class ELStringView;

class CListEditCtrl : public QLineEdit {
    Q_OBJECT
public:
    // Created over `cell` (client rectangle of the list's viewport) with the
    // list's font; takes the focus with its whole text selected.
    CListEditCtrl(const std::string& initialText, ELStringView* owner, const QFont& font, CEdListView* list,
                  const QRect& cell, int align);

    // Hands the text to the owner (or cancels after Escape). True when the
    // editor closed; false when the owner refused the text, which stays.
    bool Finish(bool focusList);
    bool IsClosing() const { return closing_; }

    std::string initialText;
    int cancelled = 0;
    UnitTyping typing;
    ELStringView* owner; // not owned

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void TypeCharacter(QKeyEvent* event, char16_t ch);
    void Widen();
    CEdListView* list_;
    bool closing_ = false;
    bool committing_ = false;
};

// The edit box of an editable choice: Escape cancels the choice, Return ends it.
class CEditInCombo : public QLineEdit {
    Q_OBJECT
public:
    explicit CEditInCombo(CComboInListView* combo);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CComboInListView* combo_;
};

class CComboInListView : public QComboBox {
    Q_OBJECT
public:
    // `editable`: the user may type (at most 32 characters) starting from
    // `initialText`; otherwise the list opens at once.
    CComboInListView(const std::vector<std::string>& choices, int selectedIndex, ELStringView* owner,
                     const QFont& font, CEdListView* list, const QRect& cell, bool editable,
                     const std::string& initialText, int itemHeight, int dropRows);

    bool Finish(bool focusList);
    bool IsClosing() const { return closing_; }
    // The text that a commit hands over: the typed text of an editable box,
    // else the selected entry's.
    std::string ChosenText() const;

    void showPopup() override;
    void hidePopup() override;

    // A list whose entries are all numbers ("250uA", "1.00mA") takes a value
    // typed as a number: the entry equal to it, or none.
    bool TakesTypedValues() const { return valueEntries_; }
    // What has been typed so far, with the unit put in behind the first digit.
    std::string TypedValue() const;
    // The entry equal to the typed value; -1 when none is, or the text is no number.
    int EntryOfTypedValue() const;

    std::vector<std::string> choices;
    int cancelled = 0;
    int selectedIndex = -1;
    ELStringView* owner; // not owned
    CEditInCombo* editBox = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // A key typed into a list of values; true when it was taken.
    bool TypeValueKey(const QKeyEvent* event);
    void ForgetTypedValue();
    void ShowTypedMatch();
    // False, after telling the user, when the typed text names no entry.
    bool ResolveTypedValue();

    CEdListView* list_;
    bool closing_ = false;
    bool committing_ = false;
    bool commitDue_ = false;
    bool valueEntries_ = false;
    std::vector<double> entryValues_;
    std::string unit_; // the unit the entries carry
    UnitTyping typing_;
    EditBoxState typed_;
};
