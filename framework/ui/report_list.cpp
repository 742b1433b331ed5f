/*
 * A QTreeWidget used as a flat list whose rows drawRow paints itself, with the column descriptions
 * kept in columns. SetColumns numbers the visible columns and decides whether sorting is allowed.
 * A header click reaches SortByColumn, which empties the list, stable-sorts the items through
 * CompareCells with LocaleDate as its date reader, and puts them back. Each item carries a
 * ListCtrlRowExtras pointer and a check flag in its column-0 data, which the painting and mouse
 * handlers read for links and check boxes. CHeaderCtrlEx adds a tall mode in which titles are
 * painted on bevels in the application font.
 */
#include "framework/ui/report_list.h"

#include <QApplication>
#include <QDateTime>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QToolTip>

#include <algorithm>

namespace {

// Role UserRole + 2 in the same column holds the row's check flag.
constexpr int kRowsRole = Qt::UserRole + 1; // the row object pointer

// Dates in the user's locale, in the short and the long form, with or without a time.
std::optional<double> LocaleDate(std::string_view text) {
    // The short form is tried before the long form, each first as a date and time and then as a
    // bare date taken at the start of that day; ISO 8601 comes last. The result is seconds since
    // the epoch as a double, so dates can be ordered as numbers; nullopt means the text is not a
    // date.
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
    const QLocale locale = QLocale::system();
    for (QLocale::FormatType f : {QLocale::ShortFormat, QLocale::LongFormat}) {
        QDateTime dt = locale.toDateTime(s, f);
        if (dt.isValid()) return static_cast<double>(dt.toSecsSinceEpoch());
        QDate d = locale.toDate(s, f);
        if (d.isValid()) return static_cast<double>(d.startOfDay().toSecsSinceEpoch());
    }
    QDateTime iso = QDateTime::fromString(s, Qt::ISODate);
    if (iso.isValid()) return static_cast<double>(iso.toSecsSinceEpoch());
    return std::nullopt;
}

// Any format other than kLeft or kRight, kCentre included, is centred.
Qt::Alignment AlignmentOf(int format) {
    switch (format) {
    case ColumnData::kLeft:
        return Qt::AlignLeft;
    case ColumnData::kRight:
        return Qt::AlignRight;
    default:
        return Qt::AlignHCenter;
    }
}

// Maps a Qt column number to its description through the index that SetColumns assigned, giving
// nullptr when no description matches.
const ColumnData* VisibleColumn(const Vector<ColumnData>& columns, int index) {
    for (const ColumnData& c : columns)
        if (c.index == index) return &c;
    return nullptr;
}

} // namespace

CHeaderCtrlEx::CHeaderCtrlEx(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setStretchLastSection(false);
}

QSize CHeaderCtrlEx::sizeHint() const {
    QSize s = QHeaderView::sizeHint();
    // Tall mode makes room for two text lines plus 6 pixels. The height comes from the header's
    // own font, which SetHeaderFont enlarges, while paintSection draws the titles in the
    // application font.
    if (tallHeader) s.setHeight(std::max(s.height(), 2 * QFontMetrics(font()).height() + 6));
    return s;
}

void CHeaderCtrlEx::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!tallHeader) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // A push button with its (one- or two-line) title centred from the top.
    QStyleOptionButton button;
    button.rect = rect;
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    // Only a plain bevel is drawn, with no sort indicator, and the title is aligned to the top so
    // a two-line title starts at the top edge.
    style()->drawControl(QStyle::CE_PushButtonBevel, &button, painter, this);
    QString title = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    // The application font matches the metrics that AutoSizeColumns uses for tall headers.
    painter->setFont(QApplication::font());
    painter->drawText(rect.adjusted(2, 2, -2, -2), Qt::AlignHCenter | Qt::AlignTop, title);
}

CListCtrlEx::CListCtrlEx(QWidget* parent) : QTreeWidget(parent) {
    setObjectName("qw_report_list");
    header = new CHeaderCtrlEx(this);
    setHeader(header);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setMouseTracking(true);
    setSortingEnabled(false); // the list sorts itself; this also made the header unclickable
    header->setSectionsClickable(true);
    // The underlined link font is copied from the list font at construction.
    linkFont = font();
    linkFont.setUnderline(true);
    // Header clicks are the only path into SortByColumn here; the list keeps the sort state
    // itself.
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { SortByColumn(column); });
}

bool CListCtrlEx::SetColumns(const Vector<ColumnData>& list) {
    // Clearing removes every row first, so no row built for the old columns survives, and the sort
    // state resets to no column, ascending.
    clear();
    columns = list;
    sortKinds.clear();
    sortable = false;
    sortColumn = -1;
    ascending = 1;
    QStringList titles;
    std::vector<const ColumnData*> shown;
    int index = 0;
    for (ColumnData& c : columns) {
        // Visible columns are numbered in order and hidden ones get -1. For example, visible,
        // hidden, visible gives 0, -1, 1, and these numbers are the Qt column numbers used
        // everywhere else.
        c.index = c.visible ? index++ : -1;
        if (c.visible) shown.push_back(&c);
    }
    // sortKinds is indexed by visible column number. When the check fails it stays empty and
    // sortable stays false, so header clicks do nothing.
    if (ValidSortKinds(columns)) {
        for (const ColumnData* c : shown) sortKinds.push_back(c->sortKind);
        sortable = true;
    }
    setColumnCount(static_cast<int>(shown.size()));
    for (const ColumnData* c : shown) titles << QString::fromStdString(c->title);
    setHeaderLabels(titles);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        setColumnWidth(static_cast<int>(i), shown[i]->width);
        // The header title follows the column's format, while drawRow left-aligns the cells of
        // column 0 whatever their format.
        headerItem()->setTextAlignment(static_cast<int>(i), AlignmentOf(shown[i]->format) | Qt::AlignVCenter);
    }
    return true;
}

QString CListCtrlEx::ColumnTooltipAt(const QPoint& p) const {
    int column = columnAt(p.x());
    const ColumnData* c = VisibleColumn(columns, column);
    return c ? QString::fromStdString(c->tooltip) : QString();
}

int CListCtrlEx::InsertItem(int row, const std::string& text, ListCtrlRowExtras* extras) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, QString::fromStdString(text));
    // Only the pointer is stored and the list never deletes the object, so the owner must keep it
    // alive while the row exists.
    item->setData(0, kRowsRole, QVariant::fromValue(reinterpret_cast<quintptr>(extras)));
    // An empty check-state value keeps Qt from drawing its own indicator; the list's own flag
    // lives in UserRole + 2 and starts unchecked.
    item->setData(0, Qt::CheckStateRole, QVariant()); // the check box is drawn by the list
    item->setData(0, Qt::UserRole + 2, false);
    // Out-of-range rows are pinned: with 3 rows, 10 inserts at 3 and -1 inserts at 0, and the row
    // actually used is returned.
    row = std::clamp(row, 0, topLevelItemCount());
    insertTopLevelItem(row, item);
    return row;
}

void CListCtrlEx::SetItemText(int row, int column, const std::string& text) {
    if (QTreeWidgetItem* item = topLevelItem(row)) item->setText(column, QString::fromStdString(text));
}

std::string CListCtrlEx::GetItemText(int row, int column) const {
    QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column).toStdString() : std::string();
}

ListCtrlRowExtras* CListCtrlEx::GetItemData(int row) const {
    QTreeWidgetItem* item = topLevelItem(row);
    return item ? reinterpret_cast<ListCtrlRowExtras*>(item->data(0, kRowsRole).value<quintptr>()) : nullptr;
}

bool CListCtrlEx::GetCheck(int row) const {
    QTreeWidgetItem* item = topLevelItem(row);
    return item && item->data(0, Qt::UserRole + 2).toBool();
}

void CListCtrlEx::SetCheck(int row, bool on) {
    if (QTreeWidgetItem* item = topLevelItem(row)) {
        item->setData(0, Qt::UserRole + 2, on);
        // drawRow paints the check box from the flag, so the viewport must be repainted for the
        // change to show.
        viewport()->update();
    }
}

void CListCtrlEx::SortByColumn(int column) {
    // Does nothing when sorting is off or the column has no sort kind.
    if (!sortable || column < 0 || static_cast<std::size_t>(column) >= sortKinds.size()) return;
    // A new column starts ascending and a repeated click flips the order: the first click on
    // column 2 sorts ascending, the second descending, the third ascending again.
    ascending = column != sortColumn ? 1 : (ascending ? 0 : 1);
    sortColumn = column;
    const int kind = sortKinds[static_cast<std::size_t>(column)];
    // Each row with its text in the sort column; a stable sort keeps equal
    // rows (and every row of an unsortable column) in their order.
    struct Entry {
        QTreeWidgetItem* item;
        std::string text;
    };
    std::vector<Entry> rows;
    // Taking the items out drops the current item, so it is remembered here and restored after the
    // items are put back.
    QTreeWidgetItem* selected = currentItem();
    while (topLevelItemCount() > 0) {
        // Each item is handed back without being deleted, so the same objects, with their data and
        // check flags, are added again.
        QTreeWidgetItem* item = takeTopLevelItem(0);
        rows.push_back({item, item->text(column).toStdString()});
    }
    const bool up = ascending != 0;
    std::stable_sort(rows.begin(), rows.end(), [&](const Entry& a, const Entry& b) {
        int c = CompareCells(kind, a.text, b.text, LocaleDate);
        // The descending order tests c > 0 instead of reversing the result, so equal rows keep
        // their order in both directions.
        return up ? c < 0 : c > 0;
    });
    for (const Entry& e : rows) addTopLevelItem(e.item);
    if (selected) setCurrentItem(selected);
}

void CListCtrlEx::SortByFirstColumn() {
    // Does nothing on a list without columns.
    if (header->count() > 0) SortByColumn(0);
}

int CListCtrlEx::GetTotalColumnWidth() const {
    int total = 0;
    for (int i = 0; i < columnCount(); ++i) total += columnWidth(i);
    return total;
}

void CListCtrlEx::SetHeaderFont() {
    // Switches the header to tall painting and sets a 19-point font, which affects only its height
    // through sizeHint; the titles stay in the application font.
    header->tallHeader = true;
    QFont f("Serif");
    f.setPointSize(19);
    header->setFont(f);
    header->updateGeometry();
    // Both calls make the header's new size hint take effect, so the rows move down below the
    // taller header.
    updateGeometries();
}

void CListCtrlEx::AutoSizeColumns() {
    // Painting is held off while every column is resized, and the viewport is then redrawn once.
    setUpdatesEnabled(false);
    // The metrics follow the font the titles are really painted in: the application font when the
    // header is tall, the header font otherwise.
    QFontMetrics headerMetrics(header->tallHeader ? QApplication::font() : header->font());
    for (int i = 0; i < columnCount(); ++i) {
        resizeColumnToContents(i);
        int width = columnWidth(i);
        QStringList lines = headerItem()->text(i).split('\n');
        int title = 0;
        for (const QString& line : lines) title = std::max(title, headerMetrics.horizontalAdvance(line));
        if (header->tallHeader) {
            // Two-line titles: the wider line and the width of an "m".
            width = std::max(width, title + headerMetrics.horizontalAdvance('m'));
        } else {
            width = std::max(width, header->sectionSizeHint(i));
        }
        setColumnWidth(i, width);
    }
    setUpdatesEnabled(true);
    viewport()->update();
}

QRect CListCtrlEx::CheckRect(const QRect& rowRect) const {
    int size = style()->pixelMetric(QStyle::PM_IndicatorWidth);
    // The indicator square sits 2 pixels from the left edge and is centred vertically: a 13-pixel
    // indicator in a 20-pixel row starts 3 pixels down.
    return QRect(rowRect.left() + 2, rowRect.top() + (rowRect.height() - size) / 2, size, size);
}

void CListCtrlEx::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    const int row = index.row();
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item) return;
    const bool selected = selectionModel()->isSelected(index);
    // With showSelectionAlways set, the bar keeps its highlight while the list lacks focus;
    // otherwise an unfocused selected row is painted like any other row.
    const bool highlighted = selected && (hasFocus() || showSelectionAlways);
    // The bar reaches the right edge of the window, past the last column.
    QRect full(0, option.rect.top(), viewport()->width() + 1, option.rect.height());
    // Rows that are not highlighted alternate: rows 0, 2, 4 take kShade and odd rows the palette's
    // base colour.
    QColor back = highlighted    ? palette().color(QPalette::Highlight)
                  : row % 2 == 0 ? QColor(kShade)
                                 : palette().color(QPalette::Base);
    QColor fore = highlighted ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::Text);
    painter->fillRect(full, back);

    auto* extras = reinterpret_cast<ListCtrlRowExtras*>(item->data(0, kRowsRole).value<quintptr>());
    // The width of a space pads each cell's text on both sides.
    const int blank = fontMetrics().horizontalAdvance(' ');
    // Cells start at minus the horizontal scroll offset, so the painted columns move with the
    // scroll bar.
    int x = -horizontalScrollBar()->value();
    for (int col = 0; col < columnCount(); ++col) {
        int w = columnWidth(col);
        QRect cell(x, option.rect.top(), w, option.rect.height());
        x += w;
        QRect textRect = cell.adjusted(blank, 0, -blank, 0);
        if (col == 0 && checkBoxes_) {
            QStyleOptionButton check;
            check.rect = CheckRect(cell);
            check.state = QStyle::State_Enabled |
                          (item->data(0, Qt::UserRole + 2).toBool() ? QStyle::State_On : QStyle::State_Off);
            style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, this);
            // In column 0 the text starts one space to the right of the check box instead of at
            // the usual padding.
            textRect.setLeft(check.rect.right() + blank);
        }
        const ColumnData* c = VisibleColumn(columns, col);
        // Column 0 is always left-aligned; other columns use their format, and are centred when no
        // description matches.
        Qt::Alignment align = col == 0 ? Qt::AlignLeft : AlignmentOf(c ? c->format : ColumnData::kCentre);
        const bool link = extras && extras->HasLink(col);
        painter->setFont(link ? linkFont : font());
        // The link colour is dropped on the highlighted bar, so link text uses the highlight text
        // colour there.
        painter->setPen(link && !highlighted ? QColor(kLinkColour) : fore);
        QString text = item->text(col);
        // The first column is never cut short at its right edge.
        if (col != 0) text = painter->fontMetrics().elidedText(text, Qt::ElideRight, textRect.width());
        painter->drawText(textRect, align | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
    // The focus frame spans the full-width bar of the current row, and only while the list has
    // focus.
    if (hasFocus() && currentIndex().row() == row) {
        QStyleOptionFocusRect focus;
        focus.rect = full.adjusted(0, 0, -1, -1);
        focus.backgroundColor = back;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
    }
}

bool CListCtrlEx::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QString tip = ColumnTooltipAt(help->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), tip, viewport());
        }
        // Every tooltip event is consumed: where no column tooltip exists any tip is hidden, and
        // item tooltips never appear.
        return true;
    }
    return QTreeWidget::viewportEvent(event);
}

void CListCtrlEx::mouseMoveEvent(QMouseEvent* event) {
    // The base handler runs first, and the mouse tracking set in the constructor makes this
    // handler run with no button held.
    QTreeWidget::mouseMoveEvent(event);
    QPoint p = event->position().toPoint();
    int row = indexAt(p).row();
    int column = columnAt(p.x());
    ListCtrlRowExtras* extras = row >= 0 ? GetItemData(row) : nullptr;
    // HasLink decides the cursor and IsLinkColumn decides the status text, so a cell can show the
    // hand cursor without changing the status line.
    if (extras && column >= 0 && extras->HasLink(column)) {
        viewport()->setCursor(Qt::PointingHandCursor);
        if (statusWindow && extras->IsLinkColumn(column))
            statusWindow->setText(QString::fromStdString(extras->GetLinkText(column)));
    } else {
        viewport()->unsetCursor();
        if (statusWindow) statusWindow->clear();
    }
}

void CListCtrlEx::mousePressEvent(QMouseEvent* event) {
    QPoint p = event->position().toPoint();
    QModelIndex index = indexAt(p);
    if (checkBoxes_ && index.isValid() && event->button() == Qt::LeftButton &&
        CheckRect(visualRect(index.siblingAtColumn(0))).contains(p)) {
        SetCheck(index.row(), !GetCheck(index.row()));
    }
    QTreeWidget::mousePressEvent(event);
}

void CListCtrlEx::mouseDoubleClickEvent(QMouseEvent* event) {
    QPoint p = event->position().toPoint();
    int row = indexAt(p).row();
    int column = columnAt(p.x());
    if (ListCtrlRowExtras* extras = row >= 0 ? GetItemData(row) : nullptr) {
        // A double click is consumed when OpenLink handles it; any other double click goes on to
        // the base handler.
        if (column >= 0 && extras->OpenLink(column)) {
            event->accept();
            return;
        }
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void CListCtrlEx::focusInEvent(QFocusEvent* event) {
    QTreeWidget::focusInEvent(event);
    // drawRow chooses the highlight and the focus frame from hasFocus, so every focus change needs
    // a repaint.
    viewport()->update();
}

void CListCtrlEx::focusOutEvent(QFocusEvent* event) {
    QTreeWidget::focusOutEvent(event);
    viewport()->update();
}
