#include "framework/ui/list_printing.h"

#include <algorithm>

namespace {

// Half an inch all round, as the text pages print.
int MarginOf(int dpi) {
    return dpi / 2;
}

// Opens every closed group of the list while it prints and closes them
// again afterwards: the paper holds all the rows, and the window keeps what
// it showed (its rows, its cursor's row and its scroll range).
class AllGroupsOpen {
public:
    explicit AllGroupsOpen(EdListModel& model) : model_(model) {
        for (EdListRow* row = model.rows.head; row; row = row->next) Open(row);
        if (!opened_.empty()) model_.UpdateLayout();
    }
    ~AllGroupsOpen() {
        if (opened_.empty()) return;
        for (EdListRow* row : opened_) row->state &= ~EdListRow::kExpanded;
        model_.UpdateLayout();
    }
    AllGroupsOpen(const AllGroupsOpen&) = delete;
    AllGroupsOpen& operator=(const AllGroupsOpen&) = delete;

private:
    void Open(EdListRow* row) {
        if (row->children.head && !row->IsExpanded()) {
            row->state |= EdListRow::kExpanded;
            opened_.push_back(row);
        }
        for (EdListRow* child = row->children.head; child; child = child->next) Open(child);
    }

    EdListModel& model_;
    std::vector<EdListRow*> opened_;
};

} // namespace

int ListPrintScale(int dpi) {
    return std::max(1, dpi / 60);
}

ListPageLayout PaginateList(const EdListModel& model, int pageHeight) {
    ListPageLayout layout;
    layout.headHeight = model.rowHeight + 2;
    const int n = static_cast<int>(model.shownRows.size());
    int first = 0;
    while (first < n) {
        const int top = model.shownRows[static_cast<std::size_t>(first)]->rect.top;
        int last = first + 1;
        while (last < n && model.shownRows[static_cast<std::size_t>(last)]->rect.bottom - top <= pageHeight)
            ++last;
        layout.pages.emplace_back(first, last);
        first = last;
    }
    if (layout.pages.empty()) layout.pages.emplace_back(0, 0);
    return layout;
}

void PaintListPage(qw::DeviceContext& dc, EdListModel& model, const ListPageLayout& layout, int page,
                   int margin) {
    if (page < 0 || page >= static_cast<int>(layout.pages.size())) return;
    const int scale = ListPrintScale(dc.GetDeviceCaps(qw::DeviceCap::LogPixelsY));
    const int width = model.totalWidth;
    dc.SaveDC();
    dc.SetMapMode(qw::MapMode::Anisotropic);
    dc.SetWindowExt({1, 1});
    dc.SetViewportExt({scale, scale});
    dc.SetViewportOrg({margin, margin});

    // The heads over the caption and value columns, and a rule below them.
    dc.SetWindowOrg({0, 0});
    const int h = model.rowHeight;
    dc.SelectFont(model.boldFont);
    dc.SetTextColor(qw::kBlack);
    const int captionRight = model.columnEdges[0];
    const int valueRight = model.columnEdges[1];
    DrawTextInRect(dc, {4, 0, captionRight, h}, kListHeadCaption, EdListSubItem::kAlignVCentre);
    DrawTextInRect(dc, {captionRight + 1, 0, valueRight, h}, kListHeadValue,
                   EdListSubItem::kAlignCentre | EdListSubItem::kAlignVCentre);
    dc.SelectPen({qw::PenSolid, 0, qw::kBlack});
    dc.MoveTo({0, h});
    dc.LineTo({width, h});

    // The rows keep their list coordinates; the window moves to the page's
    // first row, and lines that run on to rows of other pages are cut off.
    const auto [first, last] = layout.pages[static_cast<std::size_t>(page)];
    if (first < last) {
        const int top = model.shownRows[static_cast<std::size_t>(first)]->rect.top;
        const int bottom = model.shownRows[static_cast<std::size_t>(last - 1)]->rect.bottom;
        dc.SetWindowOrg({0, top - layout.headHeight});
        dc.IntersectClipRect({0, top, width + 1, bottom + 1});
        dc.SelectFont(model.font);
        for (int i = first; i < last; ++i)
            model.shownRows[static_cast<std::size_t>(i)]->Draw(dc, model.font, model.boldFont,
                                                               model.columnsInUse);
    }
    dc.RestoreDC();
}

int PrintList(qw::DeviceContext& dc, EdListModel& model, const std::function<bool()>& newPage) {
    const AllGroupsOpen allRows(model);
    const int dpi = dc.GetDeviceCaps(qw::DeviceCap::LogPixelsY);
    const int margin = MarginOf(dpi);
    const int scale = ListPrintScale(dpi);
    const int bodyDevice = dc.DeviceSize().cy - 2 * margin;
    const int headHeight = model.rowHeight + 2;
    const int body = std::max(1, bodyDevice / scale - headHeight);
    const ListPageLayout layout = PaginateList(model, body);
    int painted = 0;
    for (int p = 0; p < static_cast<int>(layout.pages.size()); ++p) {
        if (p > 0 && newPage && !newPage()) break;
        PaintListPage(dc, model, layout, p, margin);
        ++painted;
    }
    return painted;
}
