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

void UnitTyping::AfterCharacter(char16_t ch, EditBoxState& box) {
    if (!unitsInserted || unitText.empty() || !IsPrefixLetter(ch)) return;
    if (box.selectionLength != 0) return;
    const int caret = box.caret;
    const int size = static_cast<int>(box.text.size());
    if (caret < 2 || caret > size) return; // a prefix follows at least one digit
    const std::u16string tail = box.text.substr(static_cast<std::size_t>(caret));
    if (tail.size() == baseUnit.size() + 1 && IsPrefixLetter(tail[0]) &&
        tail.compare(1, std::u16string::npos, baseUnit) == 0 && unitText.size() == baseUnit.size() + 1) {
        // The prefix that the source put in front of its unit.
        box.text.erase(static_cast<std::size_t>(caret), 1);
    } else if (tail == baseUnit) {
        // A prefix typed earlier stands just before the new one.
        const char16_t before = box.text[static_cast<std::size_t>(caret - 2)];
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
