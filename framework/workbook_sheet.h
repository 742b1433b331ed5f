#pragma once
// A worksheet page as the workbook sees it: a document with a title, a page
// size, the tab view that shows it and the workbook that owns it. The drawing
// layer's worksheet derives from this and fills in the drawing objects.

#include "platform/document.h"

#include <cstdint>

class CYAWorkbookDoc;

class YAWorkbookSheet : public qw::Document {
public:
    YAWorkbookSheet() = default;

    // Links every drawing object of the page to the page, through which plots
    // and text frames reach the workbook and find their results by path.
    virtual void LinkObjects() {}
    // Passes a tree notification (code, value) to every drawing object.
    virtual void NotifyObjects(int /*code*/, int /*value*/) {}
    // A page of a workbook is saved with its workbook, which asks once for
    // all its pages; only a stand-alone page asks for itself.
    bool SaveModified() override { return workbook ? true : qw::Document::SaveModified(); }

    // Page size in logical units of 0.1 mm (254 per inch).
    std::int32_t pageWidth = 2600;
    std::int32_t pageHeight = 1900;
    // The tab view that shows the page (not owned), null while it has none.
    qw::View* view = nullptr;
    // The page has a view and nobody can see it now.
    bool IsHiddenNow() const { return view && !view->IsShownToUser(); }
    // The link by which the page sits in its workbook's list.
    YAWorkbookSheet* next = nullptr;
    // The owning workbook (not owned); null for a stand-alone page.
    CYAWorkbookDoc* workbook = nullptr;
};
