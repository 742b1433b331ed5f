#pragma once
// Worksheets drawn into pictures for review: the worksheet view's mapping on a
// device context, a view link for a sheet that no window shows, the whole page
// drawn to a PNG file, and a worksheet on a workbook with the drawing options
// its frames are made with. Worksheet units are 0.1 mm (254 per inch), y up.
// For test programs that link the toolkit's drawing layer.

#include "drawing/plot_document.h"
#include "drawing/plot_frames.h"
#include "drawing/worksheet.h"
#include "drawing/worksheet_view_link.h"
#include "framework/workbook_doc.h"
#include "platform/ui/qt_dc.h"
#include "support/worksheet_mapping.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qwtest {

// The resolution of the review pictures, pixels per inch.
constexpr int kReviewPpi = 110;

// The view as the frames see it while a page is built without a window:
// layouts are measured in a screen-like context; repaint requests are counted.
struct ReviewViewLink : WorksheetViewLink {
    explicit ReviewViewLink(int ppi = kReviewPpi) : ppi(ppi) {}
    void InvalidateLogical(const qw::Rect&) override { ++invalidations; }
    std::unique_ptr<qw::DeviceContext> CreatePreparedContext() override {
        auto dc = std::make_unique<qw::ImageContext>(8, 8, ppi);
        PrepareWorksheet(*dc, ppi);
        return dc;
    }
    void EndSelectionDrag() override {}
    void SelectAnew(DrawObject*) override {}
    void UpdateSelectionHandles() override {}
    void TrackContextMenu(const std::vector<qw::MenuItemDef>&, qw::Point) override {}
    void AddClipboardText(const std::string&) override {}
    int ppi;
    int invalidations = 0;
};

// The page's edge in light grey, for the reviewer.
inline void DrawPageEdge(const CYADoc& sheet, qw::DeviceContext& dc) {
    dc.SelectPen({qw::PenSolid, 0, qw::kLightGrey});
    dc.SelectBrush(qw::Brush::Hollow());
    dc.Rectangle({0, 0, sheet.pageWidth, -sheet.pageHeight});
    dc.SelectPen({});
}

// The whole page (its edge, then every object) on an image of `ppi`, saved
// to `png` unless that is empty. False when the file could not be written.
inline bool RenderPage(CYADoc& sheet, const std::filesystem::path& png, int ppi = kReviewPpi) {
    qw::ImageContext dc(sheet.pageWidth * ppi / 254, sheet.pageHeight * ppi / 254, ppi);
    PrepareWorksheet(dc, ppi);
    DrawPageEdge(sheet, dc);
    sheet.DrawAll(dc, false);
    return png.empty() || dc.SavePng(png.string());
}

// A worksheet of a workbook, shown by no window, with the drawing options
// that its plots, text frames and schematic frames are made with.
struct ReviewSheet {
    explicit ReviewSheet(CYAWorkbookDoc& doc) {
        worksheet.workbook = &doc;
        worksheet.viewLink = &view;
        options.worksheet = &worksheet;
    }
    template <class T>
    T* Add(std::unique_ptr<T> object, qw::Rect r) {
        object->SetRect(r);
        T* raw = object.get();
        worksheet.Add(std::move(object));
        return raw;
    }
    // A plot bound by name to a result ("OBJECT.Result").
    PlotDocContext* Plot(const char* result, qw::Rect r) {
        return Add(std::make_unique<PlotDocContext>(options, result, "", 0), r);
    }
    // A text frame bound to a result, with its tab stops (worksheet units).
    PlotFormattedText* Text(const char* result, qw::Rect r, const std::vector<std::int32_t>& tabs) {
        auto* t = Add(std::make_unique<PlotFormattedText>(options, result), r);
        t->tabCount = static_cast<std::int32_t>(tabs.size());
        for (std::size_t i = 0; i < tabs.size(); ++i) t->tabStops[i] = tabs[i];
        return t;
    }
    // Binds every frame to its result.
    void Link() {
        for (DrawObject* o = worksheet.objects.head; o; o = o->next) o->SetLink(&worksheet);
    }
    bool SavePng(const std::filesystem::path& path, int ppi = kReviewPpi) {
        return RenderPage(worksheet, path, ppi);
    }

    ReviewViewLink view;
    CYADoc worksheet;
    YADrawOptions options;
};

} // namespace qwtest
