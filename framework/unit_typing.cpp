#include "framework/unit_typing.h"

#include "framework/data_flow.h"

#include <algorithm>

bool IsPrefixLetter(char16_t ch) {
    switch (ch) {
    case u'T':
    case u'G':
    case u'M':
    case u'k':
    case u'm':
    case u'u':
    case u'n':
    case u'p':
    case u'f':
        return true;
    default:
        return false;
    }
}

std::u16string Utf8ToUtf16(const std::string& utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
        }
        if (len > 1) {
            if (i + len > utf8.size()) {
                len = 1;
            } else {
                cp = b & (0x7F >> len);
                for (std::size_t k = 1; k < len; ++k) {
                    const auto c = static_cast<unsigned char>(utf8[i + k]);
                    if ((c & 0xC0) != 0x80) {
                        cp = 0xFFFD;
                        len = 1;
                        break;
                    }
                    cp = (cp << 6) | (c & 0x3F);
                }
            }
        }
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp > 0x10FFFF ? 0xFFFD : cp));
        }
        i += len;
    }
    return out;
}

void EditBoxState::Insert(char16_t ch) {
    const int size = static_cast<int>(text.size());
    int start = std::clamp(caret, 0, size);
    int length = 0;
    if (selectionLength > 0) {
        start = std::clamp(selectionStart, 0, size);
        length = std::min(selectionLength, size - start);
    }
    text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(length), 1, ch);
    caret = start + 1;
    selectionStart = caret;
    selectionLength = 0;
}

void UnitTyping::Reset() {
    firstKeyDone = false;
    unitsInserted = false;
    unitText.clear();
    baseUnit.clear();
}

void UnitTyping::BeforeCharacter(char16_t ch, EditBoxState& box, YAStringSource* source) {
    if (firstKeyDone) return;
    const bool loneSign = box.text == u"-" || box.text == u"+" || box.text == u".";
    if (!(box.WhollySelected() || box.text.empty() || loneSign)) return;
    if (!source || !source->HasUnits()) return;
    if (ch == u'+' || ch == u'-' || ch == u'.') return; // the next key decides
    firstKeyDone = true;
    if (ch < u'0' || ch > u'9') return;
    unitText = Utf8ToUtf16(source->GetUnitText());
    baseUnit = Utf8ToUtf16(source->GetBaseUnitText());
    if (loneSign && box.selectionLength == 0) {
        box.text += unitText;
        box.caret = 1;
    } else {
        box.text = unitText;
        box.caret = 0;
    }
    box.selectionStart = box.caret;
    box.selectionLength = 0;
    unitsInserted = true;
}

bool UnitTyping::StepOverUnit(char16_t ch, EditBoxState& box) {
    const std::size_t caret = static_cast<std::size_t>(box.caret);
    const std::u16string tail = box.text.substr(caret);
    if (tail.empty() || baseUnit.empty()) return false;
    // The unit that was put in, with the source's prefix in front of it: a
    // letter of the unit typed right after the number drops that prefix.
    const bool prefixed =
        unitText.size() == baseUnit.size() + 1 && tail == unitText && IsPrefixLetter(tail[0]);
    if (prefixed && ch == baseUnit[0] && !IsPrefixLetter(ch)) {
        box.text.erase(caret, 2);
        return true;
    }
    if (tail[0] != ch || tail.size() > baseUnit.size() ||
        baseUnit.compare(baseUnit.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    // The letters of the unit typed before this one stand just before it.
    const std::size_t done = baseUnit.size() - tail.size();
    if (done == 0) {
        // The unit's first letter: a prefix letter stays a prefix ("5m" of
        // metres is 5 mm, as the unit's own first letter has always been).
        if (IsPrefixLetter(ch)) return false;
    } else if (caret < done + 1 || box.text.compare(caret - 1 - done, done, baseUnit, 0, done) != 0) {
        return false;
    }
    box.text.erase(caret, 1);
    return true;
}

void UnitTyping::AfterCharacter(char16_t ch, EditBoxState& box) {
    if (!unitsInserted || unitText.empty()) return;
    if (box.selectionLength != 0) return;
    const int caret = box.caret;
    const int size = static_cast<int>(box.text.size());
    if (caret < 2 || caret > size) return; // after at least one digit
    // Typing the unit out steps over the unit that was put in, so that
    // "433.82MHz" typed in full reads as typed.
    if (StepOverUnit(ch, box)) {
        box.selectionStart = box.caret;
        box.selectionLength = 0;
        return;
    }
    const std::u16string tail = box.text.substr(static_cast<std::size_t>(caret));
    const char16_t before = box.text[static_cast<std::size_t>(caret - 2)];
    const bool digitBefore = (before >= u'0' && before <= u'9') || before == u'.';
    if ((ch == u'e' || ch == u'E') && digitBefore && tail == unitText &&
        unitText.size() == baseUnit.size() + 1 && IsPrefixLetter(tail[0])) {
        // An exponent gives the magnitude itself: the source's prefix goes.
        box.text.erase(static_cast<std::size_t>(caret), 1);
        return;
    }
    if (!IsPrefixLetter(ch)) return;
    if (tail.size() == baseUnit.size() + 1 && IsPrefixLetter(tail[0]) &&
        tail.compare(1, std::u16string::npos, baseUnit) == 0 && unitText.size() == baseUnit.size() + 1) {
        // The prefix that the source put in front of its unit.
        box.text.erase(static_cast<std::size_t>(caret), 1);
    } else if (tail == baseUnit) {
        // A prefix typed earlier stands just before the new one.
        const char16_t digit = caret >= 3 ? box.text[static_cast<std::size_t>(caret - 3)] : u'\0';
        const bool numberBefore = (digit >= u'0' && digit <= u'9') || digit == u'.';
        if (IsPrefixLetter(before) && numberBefore) {
            box.text.erase(static_cast<std::size_t>(caret - 2), 1);
            box.caret = caret - 1;
        }
    }
    box.selectionStart = box.caret;
    box.selectionLength = 0;
}

void UnitTyping::Type(char16_t ch, EditBoxState& box, YAStringSource* source) {
    BeforeCharacter(ch, box, source);
    box.Insert(ch);
    AfterCharacter(ch, box);
}
