#pragma once
// A worksheet page shown as an empty sheet of paper, for worksheets whose
// drawing view is not available; the drawing layer supplies its own view
// through SetSheetViewFactory.

#include "framework/workbook_sheet.h"

#include <QAbstractScrollArea>

#include <functional>

class YABlankSheetView : public QAbstractScrollArea, public qw::View {
    Q_OBJECT
public:
    // Screen pixels per logical unit (0.1 mm) at 96 pixels per inch.
    static constexpr double kPixelsPerUnit = 96.0 / 254.0;

    explicit YABlankSheetView(YAWorkbookSheet* sheet, QWidget* parent = nullptr);
    void OnInitialUpdate() override;
    QSize PageSizePixels() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateScrollRanges();
};

// Makes the page view of a worksheet; the view must be a widget and a qw::View.
using SheetViewFactory = std::function<QAbstractScrollArea*(YAWorkbookSheet* sheet, QWidget* parent)>;
void SetSheetViewFactory(SheetViewFactory factory);
QAbstractScrollArea* CreateSheetView(YAWorkbookSheet* sheet, QWidget* parent);
