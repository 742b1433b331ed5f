#pragma once
// The report list: rows of cells under a header, owner-drawn with alternating
// row shading, a selection bar across the whole width, one tooltip per column,
// sorting by a clicked column with the column's sort kind, cells that act as
// links (hand cursor, a status line showing the link, double click opens it),
// optional check boxes, column auto-sizing and an optional tall header with
// two-line column titles.

#include "framework/containers.h"
#include "framework/report_list.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <string>
#include <vector>

class QLabel;

class CHeaderCtrlEx : public QHeaderView {
    Q_OBJECT
public:
    explicit CHeaderCtrlEx(QWidget* parent = nullptr);
    bool tallHeader = false;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sizeHint() const override;
};

class CListCtrlEx : public QTreeWidget {
    Q_OBJECT
public:
    // The grey of even rows (0, 2, 4, ...): red, green and blue all 0xE6.
    static constexpr QRgb kShade = qRgb(0xE6, 0xE6, 0xE6);
    static constexpr QRgb kLinkColour = qRgb(96, 96, 255);

    explicit CListCtrlEx(QWidget* parent = nullptr);

    // Replaces rows and columns; sorting is on when every sort kind is 0..6.
    bool SetColumns(const Vector<ColumnData>& columns);
    void SortByFirstColumn();
    void AutoSizeColumns();
    int GetTotalColumnWidth() const;
    void SetHeaderFont();
    // Rows show a check box that a click toggles.
    void SetCheckBoxes(bool on) { checkBoxes_ = on; }

    // Rows: the owner keeps the row objects alive while they are listed.
    int InsertItem(int row, const std::string& text, ListCtrlRowExtras* extras = nullptr);
    void SetItemText(int row, int column, const std::string& text);
    std::string GetItemText(int row, int column) const;
    ListCtrlRowExtras* GetItemData(int row) const;
    int GetItemCount() const { return topLevelItemCount(); }
    bool GetCheck(int row) const;
    void SetCheck(int row, bool on);

    // The tooltip of the column under a point of the rows, or "".
    QString ColumnTooltipAt(const QPoint& viewportPoint) const;
    // The sort a header click on `column` does.
    void SortByColumn(int column);

    Vector<ColumnData> columns;
    std::vector<std::uint8_t> sortKinds;
    bool sortable = false;
    int sortColumn = -1;
    int ascending = 1;
    QLabel* statusWindow = nullptr;   // shows the link under the cursor (not owned)
    bool showSelectionAlways = false; // highlight the selection without the focus too
    CHeaderCtrlEx* header;
    QFont linkFont;

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    bool viewportEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The highlight follows the focus.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QRect CheckRect(const QRect& rowRect) const;
    bool checkBoxes_ = false;
};
