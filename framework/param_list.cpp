/*
 * Keeps a tree of rows shown as a multi-column list that is drawn and driven through a host.
 * EdListModel owns the top-level rows; each EdListRow owns its child rows and its EdListSubItem
 * cells, one per value column, and points back at the model through view. Changes to the tree or
 * to expansion end in UpdateLayout. It walks the tree in order, gives each laid-out row its
 * rectangles and rebuilds shownRows, the flat list that the cursor (currentRow, currentColumn),
 * painting, hit tests and tooltips index into. Mouse and key handlers move the cursor, open and
 * close groups and activate cells, and repaints and scrolling go through host when one is set.
 */
#include "framework/param_list.h"

#include <climits>

#include "framework/help_context.h"
#include "platform/ui_services.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Offset from a box's left or top edge to the lines drawn through its middle; Layout uses it for
// boxCentreX and centreY.
constexpr int kHalfBox = 4;
// Pixels between the expand box, or the space kept for it, and the caption text.
constexpr int kTextGap = 2;
// Left indent of top-level rows; children indent further by their parent's childIndent.
constexpr int kTopIndent = 4;
// Tooltip texts are cut to this many bytes by CutText.
constexpr std::size_t kMaxTipLength = 511;

// Links `item` into `list` directly after `after`.
template <class T>
void InsertAfter(Slist<T>& list, T* after, T* item) {
    // The item takes over after's successor before after points at it, so the rest of the list
    // stays linked.
    item->next = after->next;
    after->next = item;
    // Inserting after the last element must move the tail, or a later Append would link after the
    // wrong node.
    if (list.tail == after) list.tail = item;
    ++list.count;
}

// Column 0 starts at x = 1 and column n one pixel right of edge n-1, so adjacent cells never share
// a pixel. With edges {140, 259, 273}, column 1 spans 141..259 and column 2 spans 260..273, taking
// top and bottom from the row.
qw::Rect ColumnSpan(const int* edges, int column, const qw::Rect& rowRect) {
    const int left = column == 0 ? 1 : edges[column - 1] + 1;
    return {left, rowRect.top, edges[column], rowRect.bottom};
}

// Cuts a text to at most `limit` bytes without splitting a UTF-8 sequence.
std::string CutText(std::string text, std::size_t limit) {
    // Texts within the limit come back unchanged.
    if (text.size() <= limit) return text;
    // Backs off from the cut while the byte there is a UTF-8 continuation byte (10xxxxxx), so the
    // cut lands on the first byte of a character and that whole character is dropped.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

} // namespace

std::uint32_t ListWindowColour() {
    return qw::SystemWindowColour();
}

// An empty rectangle draws nothing. The clip set here is undone by RestoreDC, so the text never
// spills out of r.
void DrawTextInRect(qw::DeviceContext& dc, const qw::Rect& r, const std::string& text, int align) {
    if (qw::IsRectEmpty(r)) return;
    dc.SaveDC();
    dc.IntersectClipRect(r);
    const qw::Size extent = dc.GetTextExtent(text);
    int x = r.left;
    // Centring wins over right alignment if both bits are set. For r from 10 to 110 and text 40
    // wide, x = 10 + (100 - 40) / 2 = 40.
    if (align & EdListSubItem::kAlignCentre) {
        x = r.left + (r.right - r.left - extent.cx) / 2;
    } else if (align & EdListSubItem::kAlignRight) {
        // Text wider than the rectangle starts left of it and the clip cuts its left side.
        x = r.right - extent.cx;
    }
    int y = r.top;
    if (align & EdListSubItem::kAlignVCentre) y = r.top + (r.bottom - r.top - extent.cy) / 2;
    dc.SetBkMode(qw::BkMode::Transparent);
    dc.SetTextAlign(qw::TextAlignLeft | qw::TextAlignTop);
    dc.TextOut({x, y}, text);
    dc.RestoreDC();
}

std::string ElideTextEnd(qw::DeviceContext& dc, const std::string& text, int width) {
    // A text that fits is returned as it is, without an ellipsis.
    if (dc.GetTextExtent(text).cx <= width) return text;
    static const std::string kEllipsis = "\u2026";
    // The longest start of whole UTF-8 characters that fits with the
    // ellipsis; list texts are short, so each start is measured.
    std::size_t fits = 0;
    for (std::size_t n = 1; n <= text.size(); ++n) {
        // Prefix lengths that would end inside a UTF-8 sequence are skipped, so only whole
        // characters are measured.
        if (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) continue;
        if (dc.GetTextExtent(text.substr(0, n) + kEllipsis).cx > width) break;
        fits = n;
    }
    // Blanks before the ellipsis would read as a gap.
    while (fits > 0 && text[fits - 1] == ' ') --fits;
    // If not even one character fits, only the ellipsis is returned.
    return text.substr(0, fits) + kEllipsis;
}

// ---------------------------------------------------------------------------
// EdListSubItem

bool EdListSubItem::GetHelpContext(YAHelpContext& context) {
    // A cell not attached to a row has no help.
    if (!row) return false;
    context.helpId = row->helpId;
    // The context is valid only when the owning row has a nonzero help id; the cell itself has
    // none of its own.
    context.valid = row->helpId != 0 ? 1 : 0;
    return context.valid != 0;
}

EdListModel* EdListSubItem::View() const {
    return row ? row->view : nullptr;
}

void EdListSubItem::InvalidateInView() const {
    // A cell outside any list has no view and is not repainted.
    if (EdListModel* view = View()) view->InvalidateRect(rect);
}

// ---------------------------------------------------------------------------
// EdListRow

EdListRow::~EdListRow() {
    // The client is told before the row's members go, so it can drop its pointer to this row.
    if (client) client->OnRowDestroyed(this);
    client = nullptr;
}

YAContextMenuHandler* EdListRow::GetContextMenuHandler() {
    // Only rows with a help id offer a context menu, which holds the single "What's this" item
    // handled below.
    return helpId != 0 ? static_cast<YAContextMenuHandler*>(this) : nullptr;
}

bool EdListRow::BuildContextMenu(std::vector<qw::MenuItemDef>& items) {
    items.push_back(qw::MenuItemDef::Item("What's this", kWhatsThis));
    return true;
}

bool EdListRow::OnCommand(qw::CommandId id) {
    if (id != kWhatsThis) return false;
    // The command is claimed even when there is no help id, so it does not pass on to other
    // handlers.
    if (helpId != 0) qw::ShowHelp(helpId);
    return true;
}

bool EdListRow::OnUpdateCommand(qw::CmdUI& ui) {
    if (ui.id != kWhatsThis) return false;
    ui.Enable(true);
    return true;
}

// position selects the slot: -1 puts the child first; -2 or this row's own id puts it last; a
// child's id puts it after that child; an id found deeper puts it after that descendant; any other
// id falls through to the end.
void EdListRow::InsertChild(int position, EdListRow* child) {
    // Parent and view are set before linking, so the child is attached even when a later branch
    // gives it another parent.
    child->parent = this;
    child->view = view;
    if (position == -1) {
        children.Prepend(child);
        return;
    }
    if (position != -2 && position != id) {
        for (EdListRow* c = children.head; c; c = c->next) {
            if (c->id != position) continue;
            InsertAfter(children, c, child);
            return;
        }
        // An id deeper in the subtree: the row goes after that descendant,
        // among its siblings.
        for (EdListRow* c = children.head; c; c = c->next) {
            // Each top child's subtree is searched in turn; the first match wins and the new row
            // becomes a sibling of the matched row, not a child of this row.
            EdListRow* deeper = c->FindDescendant(position);
            if (!deeper || !deeper->parent) continue;
            child->parent = deeper->parent;
            InsertAfter(deeper->parent->children, deeper, child);
            return;
        }
    }
    children.Append(child);
}

EdListRow* EdListRow::FindDescendant(int rowId) {
    // Depth-first, parent before children, so the first match in tree order is returned.
    if (id == rowId) return this;
    for (EdListRow* c = children.head; c; c = c->next)
        if (EdListRow* found = c->FindDescendant(rowId)) return found;
    return nullptr;
}

bool EdListRow::TakeSubItem(std::unique_ptr<EdListSubItem> cell) {
    // Column 0 is the caption, so cells live in columns 1 to kColumnCount-1, one per column. On
    // any refusal the unique_ptr still owns the cell and deletes it.
    if (!cell) return false;
    if (cell->column < 1 || cell->column >= EdListModel::kColumnCount) return false;
    if (GetSubItem(cell->column)) return false;
    // Ownership passes to the cells list only after every check passed.
    EdListSubItem* taken = cell.release();
    taken->row = this;
    cells.Append(taken);
    // Without a view there are no column edges yet; the next Layout sets the rectangle.
    if (view) taken->SetRect(ColumnSpan(view->columnEdges, taken->column, rect));
    return true;
}

EdListSubItem* EdListRow::GetSubItem(int column) const {
    for (EdListSubItem* c = cells.head; c; c = c->next)
        if (c->column == column) return c;
    return nullptr;
}

void EdListRow::RemoveSubItems() {
    // Every cell of the row is deleted; later GetSubItem calls return null for all columns.
    cells.DeleteAll();
}

void EdListRow::SetExpanded(bool on) {
    if (on) {
        state |= kExpanded;
    } else {
        state &= ~kExpanded;
    }
    // Expansion changes which rows are laid out, so the whole list is laid out again and
    // repainted, and shownRows indices can shift.
    if (view) view->UpdateRows();
}

bool EdListRow::ToggleExpanded() {
    SetExpanded(!IsExpanded());
    // Returns the new state, which ClickRow uses to pick between scrolling and moving the cursor.
    return IsExpanded();
}

bool EdListRow::IsDisplayed() const {
    // A row is displayed only if it and every ancestor are shown and every ancestor is expanded;
    // the row's own expansion does not matter.
    if (!shown) return false;
    for (const EdListRow* p = parent; p; p = p->parent)
        if (!p->shown || !p->IsExpanded()) return false;
    return true;
}

bool EdListRow::IsDescendantOf(const EdListRow* ancestor) const {
    // Walks parents only, so a row is not its own descendant.
    for (const EdListRow* p = parent; p; p = p->parent)
        if (p == ancestor) return true;
    return false;
}

void EdListRow::Invalidate() const {
    if (view) view->InvalidateRect(rect);
}

void EdListRow::ExportText(std::vector<std::string>& lines) const {
    // A hidden row leaves out its whole subtree.
    if (!shown) return;
    std::string line;
    // Bold top-level rows carry a "%%b" marker before the caption.
    if (!parent && (style & EdListModel::kBoldTopRows)) line = "%%b";
    line += caption;
    std::string value;
    // One line per row: the caption, then a tab and the export text of the column-1 cell when it
    // has one.
    if (EdListSubItem* cell = GetSubItem(1); cell && cell->GetExportText(value)) line += "\t" + value;
    lines.push_back(std::move(line));
    for (const EdListRow* c = children.head; c; c = c->next) c->ExportText(lines);
}

EdListRow::Hit EdListRow::HitTest(qw::Point p) const {
    // Rows not laid out in the last Layout have stale rectangles and never hit. The box is tested
    // before the caption so a click on the box toggles rather than selects.
    if (!shown || !(state & kLaidOut) || !qw::PtInRect(rect, p)) return HitNothing;
    if (hasBox && qw::PtInRect(boxRect, p)) return HitBox;
    if (qw::PtInRect(captionRect, p)) return HitCaption;
    return HitRow;
}

// Places this row at y and then its children, advancing y past each laid-out row. Rows under a
// hidden or collapsed parent get the parentHidden flag, lose kLaidOut and take no space.
void EdListRow::Layout(bool parentHidden, int& y) {
    state &= ~kLaidOut;
    if (!shown) {
        for (EdListRow* c = children.head; c; c = c->next) c->Layout(true, y);
        return;
    }
    if (parentHidden) {
        for (EdListRow* c = children.head; c; c = c->next) c->Layout(true, y);
        state &= ~kChildLaidOut;
        return;
    }
    state |= kLaidOut;
    // A one-pixel gap above each row. With height 18, the first row spans 1..19 and the next
    // starts at 20.
    y += 1;
    // Rows are appended in tree order, parents before children, so shownRows indices follow the
    // screen from top to bottom.
    view->shownRows.push_back(this);
    view->shownRowCount = static_cast<int>(view->shownRows.size());
    rect = {0, y, view->columnEdges[EdListModel::kColumnCount - 1], y + height};

    const int indent = parent ? parent->childIndent : kTopIndent;
    lineStartX = indent;
    bool anyShownChild = false;
    // A box is drawn only when at least one child is shown, even if the row is collapsed.
    for (EdListRow* c = children.head; c; c = c->next) anyShownChild = anyShownChild || c->shown;
    int textX;
    hasBox = anyShownChild;
    // Children indent by one box width from this row's indent whether or not this row has a box.
    childIndent = indent + EdListModel::kBoxSize;
    if (hasBox) {
        // The box is centred vertically in the row: with height 18 it starts at y + (18 -
        // kBoxSize) / 2.
        const int top = y + (height - EdListModel::kBoxSize) / 2;
        boxRect = {indent, top, indent + EdListModel::kBoxSize, top + EdListModel::kBoxSize};
        boxCentreX = indent + kHalfBox;
        centreY = top + kHalfBox;
        // The vertical tree line starts at the box bottom; each laid-out child lowers it to its
        // own centre line.
        lineEndY = boxRect.bottom;
        textX = indent + EdListModel::kBoxSize + kTextGap;
    } else {
        boxRect = {};
        centreY = y + height / 2;
        // Top-level rows without a box still keep the box's space, so their captions line up with
        // top-level rows that have one.
        textX = (parent ? indent : kTopIndent + EdListModel::kBoxSize) + kTextGap;
    }
    // Each laid-out child overwrites this, so after the loop the parent's line ends at the centre
    // of its last laid-out child.
    if (parent) parent->lineEndY = centreY;
    captionRect = {textX, y, view->columnEdges[0], y + height};
    for (EdListSubItem* cell = cells.head; cell; cell = cell->next)
        cell->SetRect(ColumnSpan(view->columnEdges, cell->column, rect));
    y += height;

    bool anyLaidOut = false;
    for (EdListRow* c = children.head; c; c = c->next) {
        // Children of a collapsed row are passed parentHidden, so they leave shownRows and take no
        // vertical space.
        c->Layout(!IsExpanded(), y);
        anyLaidOut = anyLaidOut || (c->state & kLaidOut);
    }
    if (anyLaidOut) {
        state |= kChildLaidOut;
    } else {
        state &= ~kChildLaidOut;
    }
}

void EdListRow::Draw(qw::DeviceContext& dc, const qw::Font& font, const qw::Font& boldFont,
                     int columnsInUse) {
    if (!shown) return;
    // A row without a view draws its tree lines in mid grey.
    const qw::Colour treeColour = view ? view->treeColour : qw::MakeRGB(128, 128, 128);
    dc.SelectPen({qw::PenSolid, 0, treeColour});
    dc.SelectBrush(qw::Brush::Hollow());
    dc.SetROP2(qw::Rop2::CopyPen);
    // The horizontal connector runs from the parent's box centre to this row's indent at the row's
    // centre line.
    if ((style & EdListModel::kTreeLines) && parent) {
        dc.MoveTo({parent->boxCentreX, centreY});
        dc.LineTo({lineStartX, centreY});
    }
    if (hasBox) {
        dc.Rectangle(boxRect);
        dc.MoveTo({boxRect.left + 2, centreY});
        dc.LineTo({boxRect.right - 2, centreY});
        // The horizontal bar is always drawn; the vertical bar makes a plus only while the row is
        // collapsed.
        if (!IsExpanded()) {
            dc.MoveTo({boxCentreX, boxRect.top + 2});
            dc.LineTo({boxCentreX, boxRect.bottom - 2});
        }
        if (style & EdListModel::kTreeLines) {
            dc.MoveTo({boxCentreX, boxRect.bottom});
            dc.LineTo({boxCentreX, lineEndY});
        }
    }

    // Top-level rows in kBoldTopRows style use the bold font, matching what FitCaptionColumn
    // measures.
    dc.SelectFont(!parent && (style & EdListModel::kBoldTopRows) ? boldFont : font);
    const qw::Size extent = dc.GetTextExtent(caption);
    // kCaptionClipped is set at draw time from the real text width; GetToolText offers the caption
    // as a tip only while it is set.
    if (extent.cx > captionRect.right - captionRect.left) {
        state |= kCaptionClipped;
    } else {
        state &= ~kCaptionClipped;
    }
    dc.FillRect(captionRect, qw::Brush::Solid(backColour));
    dc.SetTextColor(textColour);
    DrawTextInRect(dc, captionRect, caption, EdListSubItem::kAlignVCentre);

    dc.SelectFont(font);
    for (EdListSubItem* cell = cells.head; cell; cell = cell->next)
        if (cell->column < columnsInUse) cell->Draw(dc);
}

// ---------------------------------------------------------------------------
// EdListModel

EdListModel::EdListModel() {
    // No cell column until the cursor is first placed.
    cursorCell.column = -1;
    // Twenty levels to start; SetLevelParent grows the stack for deeper nesting.
    levelStack.assign(20, -1);
    // A font height of -11 gives rows 18 pixels high through Create's formula.
    font.height = -11;
    boldFont = font;
    boldFont.weight = 700;
}

EdListModel::~EdListModel() {
    // Rows first: cells of rows may still tell this list to repaint.
    rows.DeleteAll();
    shownRows.clear();
    shownRowCount = 0;
}

// Widens the caption column so the widest shown caption fits. It measures every shown row, whether
// or not it is expanded, through the supplied width function.
void EdListModel::FitCaptionColumn(const std::function<int(const std::string&, bool bold)>& captionWidth) {
    // Where a caption starts at a depth: the indent, the box and the gap, as
    // the layout places them.
    int needed = 0;
    std::function<void(const Slist<EdListRow>&, int)> walk = [&](const Slist<EdListRow>& list, int depth) {
        for (const EdListRow* r = list.head; r; r = r->next) {
            if (!r->shown) continue;
            // The caption's x as Layout sets it for a row with a box at this depth: top indent,
            // one box width per level, the box and the gap.
            const int start = kTopIndent + depth * kBoxSize + kBoxSize + kTextGap;
            const bool bold = depth == 0 && (style & kBoldTopRows);
            // Two extra gaps of margin follow the caption.
            needed = std::max(needed, start + captionWidth(r->caption, bold) + 2 * kTextGap);
            walk(r->children, depth + 1);
        }
    };
    walk(rows, 0);
    // The column only ever grows; a narrower need leaves the widths as they are.
    const int growth = needed - columnEdges[0];
    if (growth <= 0) return;
    // Every edge moves by the same amount, so the value columns keep their widths and only shift
    // right.
    for (int& edge : columnEdges) edge += growth;
    totalWidth += growth;
    paneWidth += growth;
    UpdateLayout();
    Invalidate();
}

// Sets fonts and column widths from the font's average character width. With aveCharWidth 7 the
// first three edges come out at 140, 259 and 273.
void EdListModel::Create(const qw::Font& listFont, int aveCharWidth, int scrollBarWidth) {
    font = listFont;
    boldFont = listFont;
    boldFont.weight = 700;
    // Row height is the font's pixel height plus 7, so a -11 font gives 18.
    rowHeight = std::abs(listFont.height) + 7;
    columnEdges[0] = 14 * aveCharWidth + 42;
    columnEdges[1] = columnEdges[0] + 17 * aveCharWidth;
    columnEdges[2] = columnEdges[1] + 14;
    columnsInUse = kColumnCount;
    totalWidth = columnEdges[kColumnCount - 1];
    // The pane includes room for a vertical scroll bar beside the columns.
    paneWidth = totalWidth + scrollBarWidth;
    UpdateLayout();
    // A current column past the last valid one is pulled back, and the cursor is dropped if the
    // new cell is empty.
    if (currentColumn > kColumnCount - 1) {
        currentColumn = kColumnCount - 1;
        if (cursorValid) MoveCursor(currentColumn, currentRow);
        DropCursorOffEmptyCell();
    }
    Invalidate();
}

EdListRow* EdListModel::AddRow(int parentId, const std::string& caption) {
    // Rows made here are owned by the tree once inserted; DeleteRow or the destructor deletes
    // them.
    auto* row = new EdListRow;
    row->view = this;
    row->style = style;
    // Ids increase with each call, so they are unique among rows made here.
    row->id = nextRowId++;
    row->caption = caption;
    row->height = rowHeight;
    row->textColour = kListWindowText;
    row->backColour = ListWindowColour();
    // -2 appends the row as the last child of parentId, or last at the top level if no row has
    // that id.
    InsertRow(-2, parentId, row);
    return row;
}

void EdListModel::InsertRow(int position, int parentId, EdListRow* row) {
    if (!row) return;
    row->view = this;
    // An unknown parent id puts the row at the top level, where position can name only a top-level
    // row; there is no deeper search.
    if (EdListRow* parentRow = FindRow(parentId)) {
        parentRow->InsertChild(position, row);
    } else {
        row->parent = nullptr;
        EdListRow* after = nullptr;
        if (position != -2 && position != -1)
            for (EdListRow* r = rows.head; r && !after; r = r->next)
                if (r->id == position) after = r;
        if (position == -1) {
            rows.Prepend(row);
        } else if (after) {
            InsertAfter(rows, after, row);
        } else {
            rows.Append(row);
        }
    }
    UpdateRows();
}

void EdListModel::UnlinkRow(EdListRow* row, bool& found) {
    // Remove returns nonzero only if the row was in that list; found reports whether the row was
    // actually in the tree.
    found = row->parent ? row->parent->children.Remove(row) != 0 : rows.Remove(row) != 0;
    if (found) row->parent = nullptr;
}

bool EdListModel::MoveRow(EdListRow* row, int parentId, int position) {
    if (!row) return false;
    // A row cannot move below itself.
    if (EdListRow* target = FindRow(parentId); target && (target == row || target->IsDescendantOf(row)))
        return false;
    bool found = false;
    UnlinkRow(row, found);
    if (!found) return false;
    // The row and its subtree leave shownRows before InsertRow lays out again.
    ForgetShown(row);
    InsertRow(position, parentId, row);
    return true;
}

// Removes a row and all its descendants from shownRows without a new layout, keeping the cursor
// index inside the shortened list.
void EdListModel::ForgetShown(const EdListRow* removed) {
    const EdListRow* current =
        (cursorValid && currentRow >= 0 && currentRow < shownRowCount) ? shownRows[currentRow] : nullptr;
    auto gone = [removed](const EdListRow* r) { return r == removed || r->IsDescendantOf(removed); };
    // If the cursor's row is going, the cursor moves to index 0 instead of following a shifted
    // index.
    if (current && gone(current)) currentRow = 0;
    shownRows.erase(std::remove_if(shownRows.begin(), shownRows.end(), gone), shownRows.end());
    shownRowCount = static_cast<int>(shownRows.size());
    if (currentRow >= shownRowCount) currentRow = std::max(0, shownRowCount - 1);
    if (shownRowCount == 0) cursorValid = false;
    // The row now at the cursor's index may lack a cell in the cursor's column.
    DropCursorOffEmptyCell();
}

bool EdListModel::DeleteRow(EdListRow* row) {
    // A null row counts as deleted.
    if (!row) return true;
    if (cursorValid && currentRow < shownRowCount && shownRows[currentRow] == row) currentRow = 0;
    bool found = false;
    UnlinkRow(row, found);
    if (!found) return false;
    ForgetShown(row);
    // Deleting the row also deletes its children and cells through its destructor.
    delete row;
    return true;
}

EdListRow* EdListModel::FindRow(int rowId) const {
    // Searches each top-level subtree in order; returns null if no row has the id.
    for (EdListRow* r = rows.head; r; r = r->next)
        if (EdListRow* found = r->FindDescendant(rowId)) return found;
    return nullptr;
}

void EdListModel::UpdateRows() {
    UpdateLayout();
    Invalidate();
}

int EdListModel::CountShownRows() const {
    int n = 0;
    // Counts shown rows in every subtree, including those under collapsed parents, so the count is
    // at least the number Layout will lay out.
    struct Counter {
        static void Count(const EdListRow* r, int& n) {
            if (!r->shown) return;
            ++n;
            for (const EdListRow* c = r->children.head; c; c = c->next) Count(c, n);
        }
    };
    for (const EdListRow* r = rows.head; r; r = r->next) Counter::Count(r, n);
    return n;
}

// Rebuilds shownRows and all rectangles from the tree, then updates the host's scroll sizes. The
// cursor keeps its row index, clamped to the new count.
void EdListModel::UpdateLayout() {
    shownRows.clear();
    shownRows.reserve(static_cast<std::size_t>(CountShownRows()));
    shownRowCount = 0;
    int y = 0;
    for (EdListRow* r = rows.head; r; r = r->next) r->Layout(false, y);
    shownRowCount = static_cast<int>(shownRows.size());
    layoutWidth = totalWidth;
    // The total height is the y after the last laid-out row, gaps included.
    layoutHeight = y;
    if (host) host->SetScrollSizes(totalWidth, y);
    if (currentRow >= shownRowCount) currentRow = std::max(0, shownRowCount - 1);
    if (shownRowCount == 0) {
        cursorValid = false;
    } else if (cursorValid) {
        // The cursor keeps its index; its rectangle follows the row now there.
        cursorCell.rect = ColumnSpan(columnEdges, currentColumn, shownRows[currentRow]->rect);
        DropCursorOffEmptyCell();
    }
}

bool EdListModel::CanHoldCursor(int rowIndex, int column) const {
    // Column 0 is the caption and can always hold the cursor on a shown row; other columns need a
    // cell there.
    if (rowIndex < 0 || rowIndex >= shownRowCount || column < 0 || column >= kColumnCount) return false;
    return column == 0 || shownRows[static_cast<std::size_t>(rowIndex)]->GetSubItem(column) != nullptr;
}

void EdListModel::DropCursorOffEmptyCell() {
    // The old frame is repainted before the cursor is cleared so its XOR outline does not stay on
    // screen.
    if (!cursorValid || CanHoldCursor(currentRow, currentColumn)) return;
    InvalidateRect(cursorCell.rect);
    cursorValid = false;
}

// Resets the level stack so that rows added at level 0 go under rootParentId.
int EdListModel::BeginRowLevels(int rootParentId) {
    level = 0;
    std::fill(levelStack.begin(), levelStack.end(), -1);
    levelStack[0] = rootParentId;
    return 0;
}

int EdListModel::LevelParent(int lvl) const {
    // Levels outside the stack give -1, which AddRow treats as the top level unless a row has that
    // id.
    if (lvl < 0 || lvl >= static_cast<int>(levelStack.size())) return -1;
    return levelStack[static_cast<std::size_t>(lvl)];
}

void EdListModel::SetLevelParent(int lvl, int rowId) {
    if (lvl < 0) return;
    // The stack grows with the nesting: templates may nest as deep as they like.
    if (lvl >= static_cast<int>(levelStack.size())) levelStack.resize(static_cast<std::size_t>(lvl) + 1, -1);
    levelStack[static_cast<std::size_t>(lvl)] = rowId;
}

EdListRow* EdListModel::AddRowAtLevel() {
    // The row goes under the parent recorded for the current level, and becomes the parent for
    // rows added one level deeper. The caller changes level between calls.
    EdListRow* row = AddRow(LevelParent(level), std::string());
    SetLevelParent(level + 1, row->id);
    return row;
}

EdListSubItem* EdListModel::GetCurrentSubItem() const {
    EdListRow* row = GetCurrentRow();
    return row ? row->GetSubItem(currentColumn) : nullptr;
}

EdListRow* EdListModel::GetCurrentRow() const {
    if (!cursorValid || currentRow < 0 || currentRow >= shownRowCount) return nullptr;
    return shownRows[static_cast<std::size_t>(currentRow)];
}

int EdListModel::IndexOfShownRow(const EdListRow* row) const {
    // Linear search; -1 when the row is not laid out.
    for (int i = 0; i < shownRowCount; ++i)
        if (shownRows[static_cast<std::size_t>(i)] == row) return i;
    return -1;
}

void EdListModel::MoveCursor(int column, int rowIndex) {
    // Positions that cannot hold the cursor are ignored, leaving the cursor where it was.
    if (!CanHoldCursor(rowIndex, column)) return;
    // The old frame and the new frame are both repainted, so the XOR outline moves cleanly.
    if (cursorValid) InvalidateRect(cursorCell.rect);
    cursorValid = true;
    currentRow = rowIndex;
    currentColumn = column;
    cursorCell.rect = ColumnSpan(columnEdges, column, shownRows[static_cast<std::size_t>(rowIndex)]->rect);
    InvalidateRect(cursorCell.rect);
    if (host) host->OnCursorMoved();
}

// Scrolls by the least amount that brings the cursor cell into view. With visible x 0..100 and a
// cell spanning 80..130, x becomes 30.
void EdListModel::EnsureCursorVisible() {
    if (!host || !cursorValid) return;
    const qw::Rect visible = host->VisibleRect();
    const qw::Rect& r = cursorCell.rect;
    int x = visible.left;
    int y = visible.top;
    // The left and top edges win over the right and bottom when the cell is larger than the view.
    if (r.left < visible.left) {
        x = r.left;
    } else if (r.right > visible.right) {
        x += r.right - visible.right;
    }
    if (r.top < visible.top) {
        y = r.top;
    } else if (r.bottom > visible.bottom) {
        y += r.bottom - visible.bottom;
    }
    if (x != visible.left || y != visible.top) host->ScrollTo(x, y);
}

bool EdListModel::OnKeyDown(int key, bool editorWasOpen) {
    (void)editorWasOpen; // the cursor is repainted, never drawn over an editor
    // With no rows the key is not handled, so it can go elsewhere.
    if (!rows.head) return false;
    // The view scrolls only when a corner of the cursor cell is out of sight.
    auto cornersVisible = [this]() {
        if (!host) return true;
        const qw::Rect v = host->VisibleRect();
        const qw::Rect& r = cursorCell.rect;
        return qw::PtInRect(v, {r.left, r.top}) && qw::PtInRect(v, {r.right - 1, r.bottom - 1});
    };
    switch (key) {
    case qw::vk::Left:
    case qw::vk::Right:
    case qw::vk::Up:
    case qw::vk::Down: {
        int column = currentColumn;
        int index = currentRow;
        bool move = false;
        // Left and Right need a valid cursor and stay within columns 0 to columnsInUse-1; at
        // either end the key is still consumed.
        if (key == qw::vk::Left && cursorValid && currentColumn > 0) {
            --column;
            move = true;
        } else if (key == qw::vk::Right && cursorValid && currentColumn < columnsInUse - 1) {
            ++column;
            move = true;
        } else if ((key == qw::vk::Up || key == qw::vk::Down) && cursorValid) {
            // Up and Down pass over the rows without a cell in the cursor's
            // column (a group's caption row): the cursor never frames an
            // empty value column.
            const int step = key == qw::vk::Up ? -1 : 1;
            // The scan stops at the first row that has a cell in the cursor's column; if none
            // does, the cursor stays put.
            for (int i = currentRow + step; i >= 0 && i < shownRowCount; i += step) {
                if (CanHoldCursor(i, column)) {
                    index = i;
                    move = true;
                    break;
                }
            }
        }
        if (move && !CanHoldCursor(index, column)) move = false;
        if (move) {
            MoveCursor(column, index);
            if (!cornersVisible()) EnsureCursorVisible();
            if ((key == qw::vk::Up || key == qw::vk::Down) && host) host->SetFocusToView();
        }
        // Arrow keys are always reported as handled, whether or not the cursor moved.
        return true;
    }
    default:
        break;
    }

    const bool digit = (key >= qw::vk::Digit0 && key <= qw::vk::Digit0 + 9) ||
                       (key >= qw::vk::Numpad0 && key <= qw::vk::Numpad0 + 9) || key == qw::vk::Subtract ||
                       key == qw::vk::Decimal || key == qw::vk::OemMinus || key == qw::vk::OemPeriod;
    // A digit, minus or point key on a cell with kDigitStartsEdit is kept in pendingKey and
    // treated as Return, so the cell opens its editor with that key waiting.
    if (digit) {
        EdListSubItem* cell = GetCurrentSubItem();
        if (!cell || !(cell->flags & EdListSubItem::kDigitStartsEdit)) return false;
        pendingKey = key;
        key = qw::vk::Return;
    }
    if (key == qw::vk::Return) {
        EdListSubItem* cell = GetCurrentSubItem();
        const bool activated = cell && cell->Activate(*this);
        // On the caption column, Return opens or closes the group when the cell does not take it.
        if (!activated && currentColumn == 0)
            if (EdListRow* row = GetCurrentRow()) row->ToggleExpanded();
    }
    // The cell may have gone with a re-layout; ask again.
    if (EdListSubItem* cell = GetCurrentSubItem()) cell->OnKey(key);
    return true;
}

void EdListModel::ClickRow(EdListRow* row, int hit, qw::Point p) {
    // hit is one of EdListRow's Hit values.
    if (hit == EdListRow::HitBox) {
        EdListRow* current = GetCurrentRow();
        // Toggling lays out again, so shownRows indices taken before this call can be stale.
        const bool expanded = row->ToggleExpanded();
        if (expanded) {
            // Show as many of the new children as fit, keeping the row in view.
            if (host) {
                const qw::Rect visible = host->VisibleRect();
                int index = IndexOfShownRow(row);
                int bottom = row->rect.bottom;
                for (int i = index + 1; index >= 0 && i < shownRowCount; ++i) {
                    EdListRow* r = shownRows[static_cast<std::size_t>(i)];
                    if (r->parent != row) break;
                    bottom = r->rect.bottom;
                }
                // Scrolls by the overflow but never past the row's own top. With the view 0..200,
                // the row at 150 and its last child ending at 300, it scrolls by 100; with the row
                // at 40, only by 40.
                const int overflow = bottom - visible.bottom;
                if (overflow > 0) {
                    const int room = row->rect.top - visible.top;
                    host->ScrollTo(visible.left, visible.top + std::max(0, std::min(overflow, room)));
                }
            }
        } else if (current && (current == row || current->IsDescendantOf(row)) && !current->IsDisplayed()) {
            // The cursor goes to the closed group; a group without a cell in
            // the cursor's column holds it on its caption, so that no empty
            // frame stands in the value column and Return opens it again.
            MoveCursor(row->GetSubItem(currentColumn) ? currentColumn : 0, IndexOfShownRow(row));
            if (host) host->SetFocusToView();
            return;
        }
        // After a toggle the cursor's row may sit at a new index, so the cursor is moved to
        // wherever that row now is.
        if (cursorValid && current) {
            const int index = IndexOfShownRow(current);
            if (index >= 0) MoveCursor(currentColumn, index);
        }
        return;
    }
    int column = 0;
    while (column < kColumnCount && columnEdges[column] <= p.x) ++column;
    if (column >= kColumnCount) return;
    EdListSubItem* cell = row->GetSubItem(column);
    if (!cell) return;
    // A right-click moves the cursor even onto cells that are not selectable, and never activates
    // them.
    if (cell->IsSelectable() || rightButtonDown) {
        MoveCursor(column, IndexOfShownRow(row));
        if (rightButtonDown) return;
    } else if (cell->ActivatesOnClick()) {
        cell->Activate(*this);
    }
}

void EdListModel::OnLeftButtonDown(qw::Point p) {
    // Clicks right of the last column are clamped into it.
    if (p.x >= totalWidth) p.x = totalWidth - 1;
    if (!rows.head) return;
    EdListRow* row = GetCurrentRow();
    int hit = row ? row->HitTest(p) : EdListRow::HitNothing;
    // A click inside the cursor cell of the current row activates that cell rather than selecting
    // again.
    if (hit != EdListRow::HitNothing && hit != EdListRow::HitBox && qw::PtInRect(cursorCell.rect, p)) {
        if (EdListSubItem* cell = GetCurrentSubItem()) cell->Activate(*this);
        return;
    }
    if (hit == EdListRow::HitNothing) {
        row = nullptr;
        // Rows are tested top to bottom; the first hit wins.
        for (EdListRow* r : shownRows) {
            hit = r->HitTest(p);
            if (hit != EdListRow::HitNothing) {
                row = r;
                break;
            }
        }
        if (!row) return;
    }
    ClickRow(row, hit, p);
    if (host) host->SetFocusToView();
}

void EdListModel::OnLeftDoubleClick(qw::Point p) {
    if (!rows.head) return;
    // A double-click outside the cursor first selects as a single click would; if that put the
    // cursor under the point, the cell is activated.
    if (!qw::PtInRect(cursorCell.rect, p) || !cursorValid) OnLeftButtonDown(p);
    if (cursorValid && qw::PtInRect(cursorCell.rect, p))
        if (EdListSubItem* cell = GetCurrentSubItem()) cell->Activate(*this);
}

YAContextMenuHandler* EdListModel::OnRightButtonDown(qw::Point p) {
    // The flag makes ClickRow, through OnLeftButtonDown, move the cursor without activating; it is
    // cleared before returning.
    rightButtonDown = true;
    YAContextMenuHandler* handler = nullptr;
    if (rows.head) {
        if (!cursorValid || !qw::PtInRect(cursorCell.rect, p)) OnLeftButtonDown(p);
        if (cursorValid && qw::PtInRect(cursorCell.rect, p)) {
            // A point on the cursor cell asks the cell for a menu; otherwise the current row's
            // menu is offered if the point is on that row.
            if (EdListSubItem* cell = GetCurrentSubItem()) handler = cell->GetContextMenuHandler();
        } else if (EdListRow* row = GetCurrentRow(); row && row->HitTest(p) != EdListRow::HitNothing) {
            handler = row->GetContextMenuHandler();
        }
    }
    rightButtonDown = false;
    return handler;
}

void EdListModel::OnFocusChange(bool gained) {
    hasFocus = gained;
    // A digit waiting to start an edit is dropped when focus is lost.
    if (!gained) pendingKey = 0;
    // The cursor frame is drawn only with focus, so its cell is repainted on each change.
    if (cursorValid) InvalidateRect(cursorCell.rect);
}

int EdListModel::GetHelpId() const {
    if (cursorValid) {
        YAHelpContext context;
        // The cursor cell's help context wins; otherwise the current row's help id, or 0.
        if (EdListSubItem* cell = GetCurrentSubItem(); cell && cell->GetHelpContext(context))
            return context.helpId;
    }
    EdListRow* row = GetCurrentRow();
    return row ? row->helpId : 0;
}

int EdListModel::HelpIdAt(qw::Point p) const {
    for (EdListRow* r : shownRows)
        if (r->HitTest(p) != EdListRow::HitNothing) return r->helpId;
    return 0;
}

// Returns a tool id for the cell under p, or 0 for none. Row index and column are packed as index
// * 1024 | column, plus 1 so that 0 stays free: row 3, column 2 gives 3075.
int EdListModel::ToolAt(qw::Point p, qw::Rect& toolRect) const {
    for (int i = 0; i < shownRowCount; ++i) {
        EdListRow* r = shownRows[static_cast<std::size_t>(i)];
        // Every row in shownRows is tested, so the first whose rectangle holds p is used.
        if (!r->shown || !qw::PtInRect(r->rect, p)) continue;
        int column = 0;
        while (column < kColumnCount && columnEdges[column] <= p.x) ++column;
        if (column >= kColumnCount) return 0;
        toolRect = ColumnSpan(columnEdges, column, r->rect);
        return ((i * 1024) | column) + 1;
    }
    return 0;
}

std::string EdListModel::GetToolText(int toolId) {
    if (toolId <= 0) return {};
    // Undoes ToolAt's packing: 3075 gives code 3074, index 3, column 2.
    const int code = toolId - 1;
    const int index = code / 1024;
    const int column = code % 1024;
    if (index >= shownRowCount || column >= columnsInUse) return {};
    EdListRow* r = shownRows[static_cast<std::size_t>(index)];
    std::string text;
    if (column == 0) {
        // The caption shows as a tip only while the last Draw found it clipped.
        if (r->state & EdListRow::kCaptionClipped) text = r->caption;
    } else if (EdListSubItem* cell = r->GetSubItem(column); cell && cell->HasTip()) {
        text = cell->GetTipText();
    }
    return CutText(std::move(text), kMaxTipLength);
}

void EdListModel::Paint(qw::DeviceContext& dc) {
    // Paints with an area large enough to take in every row.
    Paint(dc, {INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2});
}

void EdListModel::Paint(qw::DeviceContext& dc, const qw::Rect& area) {
    dc.SelectFont(font);
    for (EdListRow* r : shownRows) {
        const bool rowInside = r->rect.top < area.bottom && r->rect.bottom > area.top;
        // A row outside the area is still drawn when its tree line reaches into the area.
        const bool lineInside = r->hasBox && r->boxRect.bottom < area.bottom && r->lineEndY >= area.top;
        if (rowInside || lineInside) r->Draw(dc, font, boldFont, columnsInUse);
    }
    if (cursorValid && hasFocus) {
        dc.SelectPen({qw::PenSolid, 0, treeColour});
        dc.SelectBrush(qw::Brush::Hollow());
        // The cursor frame is drawn with XOR over the painted rows and only while the view has
        // focus; the old raster mode is restored afterwards.
        const qw::Rop2 old = dc.SetROP2(qw::Rop2::XorPen);
        dc.Rectangle(cursorCell.rect);
        dc.SetROP2(old);
    }
}

void EdListModel::ExportText(std::vector<std::string>& lines) const {
    // Only rows reached through shown rows are exported, collapsed groups included.
    for (const EdListRow* r = rows.head; r; r = r->next) r->ExportText(lines);
}

void EdListModel::ShowInfoTip(const qw::Rect& cellRect, const ViewMessage& message, bool hideOnMove) {
    if (!host) return;
    std::string text;
    // A title is set above the text with a blank line between.
    if (!message.title.empty()) text = message.title + "\n\n";
    text += message.text;
    host->ShowInfoTip(cellRect, text, hideOnMove);
}

void EdListModel::HideInfoTip() {
    if (host) host->HideInfoTip();
}

void EdListModel::InvalidateRect(const qw::Rect& r) const {
    if (host) host->InvalidateRect(r);
}

void EdListModel::Invalidate() const {
    if (host) host->InvalidateAll();
}
