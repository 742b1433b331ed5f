#pragma once
// The parameter list: the pane to the left of the worksheets, a scrollable
// tree of rows with three columns (caption, value, link icon). Model objects
// put their parameters into it, template links show and hide groups of rows,
// and the user moves a cell cursor, expands and collapses groups, types values
// and clicks icons.
//
// This file holds everything of the list that is not the window: the row
// tree, the layout, the cursor and what keys and clicks do to them, and the
// painting through a device context. The window (framework/ui/param_list_view)
// owns one EdListModel, paints it, forwards input to it and implements
// EdListHost for the few things only a window can do (repaint, scroll, focus,
// editors over cells, tips, message boxes).
//
// Coordinates are the list's logical pixels, origin at the top left of the
// first row, y downwards.

#include "framework/containers.h"
#include "framework/context_menu.h"
#include "framework/data_flow.h"
#include "platform/gdi.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class EdListModel;
class EdListRow;
struct YAHelpContext;

// Virtual-key codes of the keys that the list and its cells handle.
namespace qw::vk {
constexpr int Back = 0x08;
constexpr int Return = 0x0D;
constexpr int Escape = 0x1B;
constexpr int Space = 0x20;
constexpr int Prior = 0x21; // Page Up
constexpr int Next = 0x22;  // Page Down
constexpr int End = 0x23;
constexpr int Home = 0x24;
constexpr int Left = 0x25;
constexpr int Up = 0x26;
constexpr int Right = 0x27;
constexpr int Down = 0x28;
constexpr int Delete = 0x2E;
constexpr int Digit0 = 0x30;  // ... 0x39
constexpr int Numpad0 = 0x60; // ... 0x69
constexpr int Subtract = 0x6D;
constexpr int Decimal = 0x6E;
constexpr int F1 = 0x70;
constexpr int F2 = 0x71;
constexpr int OemMinus = 0xBD;
constexpr int OemPeriod = 0xBE;
} // namespace qw::vk

// What the list needs of its window. Without a host (headless) nothing is
// shown and no editor opens.
class EdListHost {
public:
    virtual ~EdListHost() = default;
    virtual void InvalidateAll() = 0;
    virtual void InvalidateRect(const qw::Rect& logical) = 0;
    virtual void SetScrollSizes(int width, int height) = 0;
    // The part of the list the window shows, in logical coordinates.
    virtual qw::Rect VisibleRect() const = 0;
    // Scrolls so that the logical point becomes the top-left visible one.
    virtual void ScrollTo(int x, int y) = 0;
    virtual void SetFocusToView() = 0;
    // A text editor over a cell; `align` holds the cell's kAlign bits.
    virtual void OpenTextEditor(ELStringView* owner, const qw::Rect& cell, const std::string& text,
                                int align) = 0;
    // A choice box over a cell: `box` spans the cell's width and the dropped
    // list's height; `editable` lets the user type (at most 32 characters).
    struct ChoiceRequest {
        qw::Rect box;
        std::vector<std::string> choices;
        int selected = -1;
        bool editable = false;
        std::string initialText; // editable boxes only
        int itemHeight = 0;
        int dropRows = 10; // rows the dropped list shows before it scrolls
    };
    virtual void OpenChoiceEditor(ELStringView* owner, const ChoiceRequest& request) = 0;
    virtual void ShowInfoTip(const qw::Rect& cell, const std::string& text, bool hideOnMove) = 0;
    virtual void HideInfoTip() = 0;
    virtual void ShowMessageBox(const std::string& text) = 0;
    // The cursor moved: a context menu handler attached for the old cell goes.
    virtual void OnCursorMoved() {}
};

// One cell of a row: the value (column 1) or the icon (column 2).
class EdListSubItem {
public:
    // Bits of `flags`.
    static constexpr std::uint32_t kDigitStartsEdit = 0x1;
    static constexpr std::uint32_t kTextTooWide = 0x8;
    static constexpr std::uint32_t kHasTip = 0x10;
    // Bits of `align`.
    static constexpr int kAlignCentre = 0x1;
    static constexpr int kAlignRight = 0x2;
    static constexpr int kAlignVCentre = 0x4;

    EdListSubItem() = default;
    EdListSubItem(const EdListSubItem&) = delete;
    EdListSubItem& operator=(const EdListSubItem&) = delete;
    virtual ~EdListSubItem() = default;

    virtual void EnableTip() { flags |= kHasTip; }
    virtual bool HasTip() { return false; }
    virtual std::string GetTipText() { return {}; }
    // The row's help id; true when there is one.
    virtual bool GetHelpContext(YAHelpContext& context);
    virtual void OnKey(int key) { (void)key; }
    virtual bool HitTest(qw::Point p) const { return qw::PtInRect(rect, p); }
    // Begins editing or acts on a click; false when nothing happened.
    virtual bool Activate(EdListModel& view) {
        (void)view;
        return false;
    }
    virtual bool ActivatesOnClick() { return false; }
    // Whether the cell can hold the cursor.
    virtual bool IsSelectable() { return true; }
    virtual void Draw(qw::DeviceContext& dc) { (void)dc; }
    virtual void SetRect(const qw::Rect& r) { rect = r; }
    virtual qw::Rect GetRect() const { return rect; }
    virtual YAContextMenuHandler* GetContextMenuHandler() { return nullptr; }
    // The text a copy of the list shows for the cell; false for cells that
    // show no value text.
    virtual bool GetExportText(std::string& out) {
        (void)out;
        return false;
    }

    // The list the cell's row belongs to, or null.
    EdListModel* View() const;
    void InvalidateInView() const;

    EdListRow* row = nullptr; // not owned; null for the list's cursor cell
    EdListSubItem* next = nullptr;
    std::int32_t column = 0;
    qw::Rect rect;
    int align = kAlignCentre | kAlignVCentre;
    std::uint32_t flags = 0;
};

// Whatever shows itself in a row (a parameter) hears when the row is deleted,
// so that it never keeps a pointer to a row or cell that is gone.
class EdListRowClient {
public:
    virtual void OnRowDestroyed(EdListRow* row) = 0;

protected:
    ~EdListRowClient() = default;
};

class EdListRow : public ELStringView, public YAContextMenuHandler {
public:
    // Bits of `state`.
    static constexpr std::uint32_t kLaidOut = 0x1;
    static constexpr std::uint32_t kExpanded = 0x4;
    static constexpr std::uint32_t kTaskMark = 0x8; // marked by the current task
    static constexpr std::uint32_t kChildLaidOut = 0x10;
    static constexpr std::uint32_t kCaptionClipped = 0x1000000;

    static constexpr qw::CommandId kWhatsThis = 32902;

    // Hit-test answers.
    enum Hit { HitNothing = 0, HitBox = 1, HitCaption = 2, HitRow = 3 };

    EdListRow() = default;
    // Deletes the cells and the whole subtree; the client forgets the row.
    ~EdListRow() override;

    // --- ELStringView: the caption.
    void SetText(const std::string& text) override { caption = text; }
    std::string GetText() override { return caption; }
    bool CommitText(const std::string&) override { return true; }
    int SetTextColor(std::uint32_t colour) override {
        textColour = colour;
        return 1;
    }
    void Refresh() override {}
    // The row's own "What's this" menu when it has a help id.
    YAContextMenuHandler* GetContextMenuHandler() override;

    // --- YAContextMenuHandler: "What's this".
    bool BuildContextMenu(std::vector<qw::MenuItemDef>& items) override;
    bool OnCommand(qw::CommandId id) override;
    bool HasCommand(qw::CommandId id) const override { return id == kWhatsThis; }
    bool OnUpdateCommand(qw::CmdUI& ui) override;

    void SetBackColor(std::uint32_t colour) { backColour = colour; }
    // Paints the row (tree lines, box, caption, cells) when it is shown.
    void Draw(qw::DeviceContext& dc, const qw::Font& font, const qw::Font& boldFont, int columnsInUse);

    // Links `child` under this row: position -1 first, -2 or this row's id
    // last, another id directly after the child with that id (or, when that
    // id is deeper in the subtree, after that descendant in its own parent),
    // else last.
    void InsertChild(int position, EdListRow* child);
    // This row when its id matches, else the first match in the subtree.
    EdListRow* FindDescendant(int rowId);
    // Takes a cell of column 1 or 2 that the row does not have yet and
    // returns it, now the row's; a refused cell is deleted and null returns,
    // so that nothing goes on using it as a view.
    template <class Cell>
    Cell* AddSubItem(std::unique_ptr<Cell> cell) {
        Cell* shown = cell.get();
        return TakeSubItem(std::move(cell)) ? shown : nullptr;
    }
    EdListSubItem* GetSubItem(int column) const;
    // Deletes every cell.
    void RemoveSubItems();
    void SetExpanded(bool on);
    bool ToggleExpanded();
    bool IsExpanded() const { return (state & kExpanded) != 0; }
    // Shown, with every ancestor shown and expanded.
    bool IsDisplayed() const;
    bool IsDescendantOf(const EdListRow* ancestor) const;
    void Invalidate() const;
    // Appends one line per shown row of the subtree (see EdListModel::ExportText).
    void ExportText(std::vector<std::string>& lines) const;
    Hit HitTest(qw::Point p) const;
    void Layout(bool parentHidden, int& y);

    std::int32_t id = 0;
    EdListRow* next = nullptr;
    EdListRowClient* client = nullptr; // not owned
    EdListModel* view = nullptr;       // not owned
    EdListRow* parent = nullptr;
    Slist<EdListSubItem> cells;
    Slist<EdListRow> children;
    std::uint32_t style = 0;
    std::int32_t helpId = 0;
    qw::Rect rect;
    qw::Rect captionRect;
    std::int32_t height = 0;
    std::string caption;
    std::uint32_t textColour = 0x000000;
    std::uint32_t backColour = 0xFFFFFF;
    std::int32_t shown = 1;
    std::uint32_t state = 0;
    // Layout results.
    bool hasBox = false;
    qw::Rect boxRect;
    int boxCentreX = 0;
    int centreY = 0;
    int lineStartX = 0;
    int childIndent = 0;
    int lineEndY = 0;

private:
    bool TakeSubItem(std::unique_ptr<EdListSubItem> cell);
};

class EdListModel {
public:
    // Bits of `style`.
    static constexpr std::uint32_t kTreeLines = 0x1;
    static constexpr std::uint32_t kBoldTopRows = 0x2;
    static constexpr std::uint32_t kFrameEditable = 0x10;

    static constexpr int kColumnCount = 3;
    static constexpr int kBoxSize = 9;
    // The link icons are 12 by 16 pixels.
    static constexpr int kIconWidth = 12;
    static constexpr int kIconHeight = 16;

    EdListModel();
    EdListModel(const EdListModel&) = delete;
    EdListModel& operator=(const EdListModel&) = delete;
    ~EdListModel();

    // Sets the fonts and the columns from the list font and its average
    // character width, and the pane width with the scroll bar's width.
    void Create(const qw::Font& listFont, int aveCharWidth, int scrollBarWidth);

    // --- The row tree. These end with UpdateRows unless said otherwise.
    EdListRow* AddRow(int parentId, const std::string& caption);
    // Under the row `parentId` (see EdListRow::InsertChild), or as a top-level
    // row: position -2 last, -1 first, else after the top-level row of that id.
    void InsertRow(int position, int parentId, EdListRow* row);
    bool MoveRow(EdListRow* row, int parentId, int position);
    // Unlinks and deletes the row with its cells and subtree; true for null.
    // The row and its subtree leave the laid-out rows at once; the caller
    // follows with UpdateRows for the new layout.
    bool DeleteRow(EdListRow* row);
    EdListRow* FindRow(int rowId) const;
    // Re-lays out and repaints the whole list.
    void UpdateRows();
    int CountShownRows() const;
    void UpdateLayout();
    // Widens the caption column so that every row that may be shown (its
    // groups expanded or not) shows its whole caption; `captionWidth` gives a
    // caption's width in pixels in the font of its row (bold: a top row of a
    // list with bold top rows). The other columns and the pane move along.
    void FitCaptionColumn(const std::function<int(const std::string&, bool bold)>& captionWidth);

    // --- Insertion levels for template links: rows added at a level nest
    // under the row added last one level up.
    int BeginRowLevels(int rootParentId);
    EdListRow* AddRowAtLevel();
    int LevelParent(int lvl) const;
    void SetLevelParent(int lvl, int rowId);

    // --- The cursor.
    EdListSubItem* GetCurrentSubItem() const;
    EdListRow* GetCurrentRow() const;
    // Moves the cursor to a cell; a row without a cell in a value column
    // (a group's caption row) does not take it there.
    void MoveCursor(int column, int rowIndex);
    // Whether the cursor may stand on that shown row in that column: on any
    // caption, and on a value column only where the row has a cell.
    bool CanHoldCursor(int rowIndex, int column) const;
    void EnsureCursorVisible();
    qw::Rect CursorRect() const { return cursorCell.rect; }
    int IndexOfShownRow(const EdListRow* row) const;

    // --- Input. The window has already taken the focus back from an open
    // editor and passes whether one was open; it does not call these while
    // an editor keeps the focus with a refused text.
    // True when the key was handled (no default processing).
    bool OnKeyDown(int key, bool editorWasOpen);
    void OnLeftButtonDown(qw::Point p);
    void OnLeftDoubleClick(qw::Point p);
    // Selects like a left click that never activates; returns the handler
    // whose menu the click asks for (null for none).
    YAContextMenuHandler* OnRightButtonDown(qw::Point p);
    void OnFocusChange(bool gained);
    // The help id of the focused cell or row (0: the default topic).
    int GetHelpId() const;
    // The help id of the shown row under a point, or 0.
    int HelpIdAt(qw::Point p) const;
    // The tooltip under a point: an id ((row index * 1024) | column) + 1 and
    // the column span of the row, or 0.
    int ToolAt(qw::Point p, qw::Rect& toolRect) const;
    std::string GetToolText(int toolId);

    // --- Painting and output.
    void Paint(qw::DeviceContext& dc);
    // Paints only the rows that draw inside `area` (logical; a row's own
    // rectangle, or the tree line it draws down to its last child).
    void Paint(qw::DeviceContext& dc, const qw::Rect& area);
    // One line per shown row, depth first: "%%b" before the caption of a
    // top-level row in bold style, a tab and the value text after it.
    void ExportText(std::vector<std::string>& lines) const;
    void ShowInfoTip(const qw::Rect& cellRect, const ViewMessage& message, bool hideOnMove);
    void HideInfoTip();
    const qw::Font& GetListFont() const { return font; }
    void InvalidateRect(const qw::Rect& r) const;
    void Invalidate() const;

    EdListHost* host = nullptr; // not owned
    bool hasFocus = false;
    Slist<EdListRow> rows;
    std::vector<EdListRow*> shownRows;
    int columnEdges[kColumnCount] = {0, 0, 0};
    int totalWidth = 0;
    int paneWidth = 0;
    int layoutWidth = 0;
    int layoutHeight = 0;
    int shownRowCount = 0;
    int rowHeight = 18;
    int nextRowId = 1;
    int columnsInUse = kColumnCount;
    int currentRow = 0;
    int currentColumn = 0;
    bool cursorValid = false;
    EdListSubItem cursorCell;
    std::uint32_t style = 0;
    bool rightButtonDown = false;
    int pendingKey = 0;
    std::vector<int> levelStack;
    int level = 0;
    qw::Font font;
    qw::Font boldFont;
    // Colours of the tree lines and the cursor.
    qw::Colour treeColour = qw::MakeRGB(128, 128, 128);

private:
    void UnlinkRow(EdListRow* row, bool& found);
    void ForgetShown(const EdListRow* removed);
    // A re-layout left the cursor's index on a row without a cell in its
    // column: the cursor goes rather than frame an empty value column.
    void DropCursorOffEmptyCell();
    void ClickRow(EdListRow* row, int hit, qw::Point p);
};

// The system colours the list paints with.
constexpr std::uint32_t kListWindowText = 0x000000;
std::uint32_t ListWindowColour();

// The link icons of a parameter row, by index (the order of the icon strip).
enum LinkIcon : int {
    kIconNone = -1,
    kIconSwitchOff = 0,
    kIconSwitchOn = 1,
    kIconChecked = 2,
    kIconUnchecked = 3,
    kIconLinked = 4,
    kIconUnlinked = 5,
    kIconForceLinked = 6,
    kIconOwnerAction = 7,
    kIconHelp = 8,
};

// Paints link icon `index` with its top-left corner at `at`; indexes outside
// the strip paint nothing.
void DrawLinkIcon(qw::DeviceContext& dc, int index, qw::Point at);
// Single-line text inside a rectangle, clipped to it, aligned by kAlign bits.
void DrawTextInRect(qw::DeviceContext& dc, const qw::Rect& r, const std::string& text, int align);
// `text` cut at its end to fit `width` in the selected font, with an
// ellipsis where it was cut (the text itself when it fits; the ellipsis
// alone when not even one character fits with it).
std::string ElideTextEnd(qw::DeviceContext& dc, const std::string& text, int width);
