#pragma once
// The parameter list on paper: every row (the rows of closed groups too,
// not those the design hides), over as many pages as the rows need, with the
// column heads at the top of each page. Rows are never split between pages.
// One list pixel becomes 1/60 inch on paper (ten device pixels of a 600 dpi
// printer).

#include "framework/param_list.h"
#include "platform/gdi.h"

#include <functional>
#include <vector>

// Which shown rows go on which page.
struct ListPageLayout {
    // Per page, the first shown row's index and one past the last.
    std::vector<std::pair<int, int>> pages;
    // Height of the heads in list pixels.
    int headHeight = 0;
};

// Column heads of the printed list.
inline constexpr const char* kListHeadCaption = "Parameter";
inline constexpr const char* kListHeadValue = "Value";

// Device pixels per list pixel on a device of `dpi` dots per inch (at least 1).
int ListPrintScale(int dpi);

// Splits the shown rows into pages whose body (below the heads) is
// `pageHeight` list pixels high. A row taller than a page gets a page of its
// own. An empty list has one page of heads alone.
ListPageLayout PaginateList(const EdListModel& model, int pageHeight);

// Paints page `page` of `layout` on a printer context in its device mapping:
// the heads at the top margin, then the page's rows, all `margin` device
// pixels in from the printable area's edges.
void PaintListPage(qw::DeviceContext& dc, EdListModel& model, const ListPageLayout& layout, int page,
                   int margin);

// Prints the whole list with every group open: lays it out for the
// context's printable area and paints every page, calling `newPage` between
// pages (false stops). Returns the number of pages painted.
int PrintList(qw::DeviceContext& dc, EdListModel& model, const std::function<bool()>& newPage);
