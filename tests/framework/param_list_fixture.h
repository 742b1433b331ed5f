#pragma once
// A list window as the parameter-list model sees it: it records what the
// model asks of it, with a visible area that tests set.

#include "framework/param_list.h"

#include <string>
#include <vector>

namespace listtest {

struct FakeHost : EdListHost {
    void InvalidateAll() override { ++repaints; }
    void InvalidateRect(const qw::Rect& r) override { invalidated.push_back(r); }
    void SetScrollSizes(int w, int h) override {
        scrollWidth = w;
        scrollHeight = h;
    }
    qw::Rect VisibleRect() const override { return visible; }
    void ScrollTo(int x, int y) override {
        const int w = visible.right - visible.left;
        const int h = visible.bottom - visible.top;
        visible = {x, y, x + w, y + h};
        ++scrolls;
    }
    void SetFocusToView() override { ++focusRequests; }
    void OpenTextEditor(ELStringView* owner, const qw::Rect& cell, const std::string& text,
                        int align) override {
        textEditors.push_back({owner, cell, text, align});
    }
    void OpenChoiceEditor(ELStringView* owner, const ChoiceRequest& request) override {
        choiceEditors.push_back({owner, request});
    }
    void ShowInfoTip(const qw::Rect& cell, const std::string& text, bool hideOnMove) override {
        tips.push_back({cell, text, hideOnMove});
    }
    void HideInfoTip() override { ++tipsHidden; }
    void ShowMessageBox(const std::string& text) override { boxes.push_back(text); }
    void OnCursorMoved() override { ++cursorMoves; }

    struct TextEditor {
        ELStringView* owner;
        qw::Rect cell;
        std::string text;
        int align;
    };
    struct ChoiceEditor {
        ELStringView* owner;
        ChoiceRequest request;
    };
    struct Tip {
        qw::Rect cell;
        std::string text;
        bool hideOnMove;
    };

    qw::Rect visible{0, 0, 300, 200};
    int repaints = 0;
    int scrolls = 0;
    int focusRequests = 0;
    int cursorMoves = 0;
    int tipsHidden = 0;
    int scrollWidth = 0;
    int scrollHeight = 0;
    std::vector<qw::Rect> invalidated;
    std::vector<TextEditor> textEditors;
    std::vector<ChoiceEditor> choiceEditors;
    std::vector<Tip> tips;
    std::vector<std::string> boxes;
};

// The list as a window made it: the default GUI font of height -11 with
// average characters 6 pixels wide, and a 17-pixel scroll bar. Columns end at
// 14 * 6 + 42 = 126, 126 + 17 * 6 = 228 and 228 + 14 = 242.
inline void CreateList(EdListModel& list, EdListHost* host = nullptr) {
    list.host = host;
    qw::Font font;
    font.face = "DejaVu Sans";
    font.height = -11;
    list.Create(font, 6, 17);
}

// A cell of column 1 or 2 that counts what it is asked.
struct ProbeCell : EdListSubItem {
    explicit ProbeCell(int col, bool selectable = true, bool clickActs = false)
        : selectable(selectable), clickActs(clickActs) {
        column = col;
    }
    bool Activate(EdListModel&) override {
        ++activations;
        return activateResult;
    }
    bool ActivatesOnClick() override { return clickActs; }
    bool IsSelectable() override { return selectable; }
    void OnKey(int key) override { keys.push_back(key); }
    YAContextMenuHandler* GetContextMenuHandler() override { return handler; }
    ~ProbeCell() override {
        if (gone) *gone = true;
    }

    bool* gone = nullptr; // set when the cell is deleted
    bool selectable;
    bool clickActs;
    bool activateResult = true;
    int activations = 0;
    std::vector<int> keys;
    YAContextMenuHandler* handler = nullptr;
};

} // namespace listtest
