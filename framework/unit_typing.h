#pragma once
// The typing aids of the boxes in which numbers are entered (the in-place
// editor of the parameter list and the numeric edit boxes of dialogs):
//  - the first digit typed into an empty or wholly selected box (or after a
//    lone sign or point) gets the source's unit text put behind it, so that
//    typing 5 gives "5kHz" with the caret before the unit;
//  - a prefix letter typed before the unit replaces the prefix that the source
//    put in front of its unit, or a prefix typed earlier, so that a following
//    M gives "5MHz" and then G "5GHz". The micro prefix u takes part like the
//    others; the first letter of a unit that merely looks like a prefix (the
//    "m" of metres, the "p" of "ppm") is never taken for one;
//  - the unit typed out after the number steps over the unit that was put in
//    ("433.82MHz" typed in full stays "433.82MHz"), and an exponent ("1e5")
//    drops the prefix that came with the unit, since it gives the magnitude.
// The box text is held in UTF-16 code units, as edit controls count positions.

#include <string>

class YAStringSource;

// An edit box's text, caret and selection (code-unit positions).
struct EditBoxState {
    std::u16string text;
    int caret = 0;
    int selectionStart = 0;
    int selectionLength = 0;

    bool WhollySelected() const {
        return !text.empty() && selectionStart == 0 && selectionLength == static_cast<int>(text.size());
    }
    // Replaces the selection (or inserts at the caret) as an edit control does
    // when a character is typed.
    void Insert(char16_t ch);
};

class UnitTyping {
public:
    // A new edit begins: the next key is examined again.
    void Reset();
    // Before the box takes the typed character: may put the unit text in.
    // `source` may be null (no units then).
    void BeforeCharacter(char16_t ch, EditBoxState& box, YAStringSource* source);
    // After the box took the character at the caret: a prefix letter replaces
    // the earlier prefix in front of the unit.
    void AfterCharacter(char16_t ch, EditBoxState& box);
    // The three steps together, for boxes that do not insert by themselves.
    void Type(char16_t ch, EditBoxState& box, YAStringSource* source);

    bool firstKeyDone = false;
    bool unitsInserted = false;
    std::u16string unitText; // what was put in
    std::u16string baseUnit; // the unit without the source's prefix

private:
    // `ch`, just typed before the caret, repeats the next letter of the unit
    // that was put in: the repeat is dropped (the caret has moved past it).
    bool StepOverUnit(char16_t ch, EditBoxState& box);
};

// The SI prefix letters that a typed number may carry (T G M k m u n p f).
bool IsPrefixLetter(char16_t ch);
std::u16string Utf8ToUtf16(const std::string& utf8);
