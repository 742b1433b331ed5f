/*
 * Shows a resizable list dialog for choosing a row. SelectorGuideDialog fills its list from
 * tab-separated text rows on first show, widens itself to fit the columns, and places its controls
 * by hand on every resize. On OK, it maps the selected item back to its row number from before any
 * sort. VCOSelectorDialog keeps that frame but fills the list from a VCOSelectorGuide over a
 * library folder, showing a status box while the guide works, and hands the chosen row's short
 * form back to the guide.
 */
#include "pll/ui/vco_selector_dialog.h"

#include "framework/help_context.h"
#include "framework/ui/progress_dialogs.h"
#include "framework/ui/report_list.h"
#include "pll/vco_library.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStyle>
#include <QTreeWidgetItem>

#include <algorithm>
#include <sstream>

namespace {

constexpr int kListId = 170;
constexpr int kInstructionsId = 171;
constexpr int kHoverId = 172;

// getline drops a trailing empty field, so it is added back: "a\tb\t" gives three fields, and an
// empty row gives none.
std::vector<std::string> SplitTabs(const std::string& row) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(row);
    while (std::getline(in, field, '\t')) fields.push_back(field);
    if (!row.empty() && row.back() == '\t') fields.emplace_back();
    return fields;
}

} // namespace

SelectorGuideDialog::SelectorGuideDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Select Device"));
    setSizeGripEnabled(false);
    list = new CListCtrlEx(this);
    list->setObjectName(QStringLiteral("list%1").arg(kListId));
    instructions = new QLabel(QString::fromUtf8(VCOSelectorGuide::kInstructions), this);
    instructions->setObjectName(QStringLiteral("static%1").arg(kInstructionsId));
    hoverText = new QLabel(this);
    hoverText->setObjectName(QStringLiteral("static%1").arg(kHoverId));
    okButton = new QPushButton(QStringLiteral("OK"), this);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    helpButton = new QPushButton(QStringLiteral("Help"), this);
    okButton->setDefault(true);
    grip = new QSizeGrip(this);
    connect(okButton, &QPushButton::clicked, this, &SelectorGuideDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &SelectorGuideDialog::reject);
    // Help is shown only when a nonzero help id was set.
    connect(helpButton, &QPushButton::clicked, this, [this] {
        if (helpId != 0) YAHelpContext{helpId, 1}.ShowHelp();
    });
    // A double click that no link took acts as OK.
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    instructions->adjustSize();
    resize(520, 300);
}

void SelectorGuideDialog::Fill() {
    list->SetColumns(textRows.columns);
    int row = 0;
    for (const std::string& text : textRows.rows) {
        std::vector<std::string> fields = SplitTabs(text);
        // A row without fields gets an empty first column.
        const int at = list->InsertItem(row, fields.empty() ? std::string() : fields[0]);
        for (std::size_t c = 1; c < fields.size(); ++c) list->SetItemText(at, static_cast<int>(c), fields[c]);
        // The row number travels with the item, so a sort keeps it.
        list->topLevelItem(at)->setData(0, Qt::UserRole + 7, row);
        ++row;
    }
    // chosenRow counts rows in insertion order, so it is applied before the sort; an out-of-range
    // value selects nothing.
    if (textRows.chosenRow >= 0 && textRows.chosenRow < list->GetItemCount())
        list->setCurrentItem(list->topLevelItem(textRows.chosenRow));
    list->AutoSizeColumns();
    // Adds 5 pixels to the first column when the header is visible.
    if (!list->header->isHidden() && list->columnCount() > 0)
        list->setColumnWidth(0, list->columnWidth(0) + 5);
    list->SortByFirstColumn();
    filled = true;
}

void SelectorGuideDialog::showEvent(QShowEvent* event) {
    // The dialog places itself over its owner first: once the set-up has
    // widened it, it counts as placed and would stay where it was made.
    QDialog::showEvent(event);
    if (!initialised_) InitDialog();
}

// Runs once, on the first show. Fill must come before FitWidthToColumns, which measures the filled
// columns, and LayoutControls comes last, after the width is known.
void SelectorGuideDialog::InitDialog() {
    initialised_ = true;
    okButton->setVisible(!hideOk);
    Fill();
    list->statusWindow = hoverText;
    FitWidthToColumns();
    if (!titleText.isEmpty()) setWindowTitle(titleText);
    hoverText->clear();
    LayoutControls();
}

// Needs the column widths plus a scroll bar and 8 pixels. For example, a 400-pixel list needing
// 520 inside a 520-pixel dialog gives margins of 120 and growth of 120, capped so that the dialog
// stays within 90 % of the screen's width. Without a screen, 1024 x 768 is assumed.
void SelectorGuideDialog::FitWidthToColumns() {
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int needed = list->GetTotalColumnWidth() + scrollBar + 8;
    if (list->width() >= needed) return;
    const int margins = width() - list->width();
    QScreen* screen = this->screen() ? this->screen() : QApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int wanted = std::min(needed + margins, area.width() * 9 / 10);
    const int growth = wanted - width();
    if (growth <= 0) return;
    QRect frame = geometry();
    // Half of the growth on the left when there is room there, the rest on
    // the right while it stays on the screen.
    int left = frame.left();
    int right = frame.right();
    const int half = growth / 2;
    if (left - half >= area.left()) {
        left -= half;
    } else if (right + half <= area.right()) {
        right += half;
    }
    // The second half goes right if it stays on screen, otherwise left, but never past the
    // screen's left edge.
    if (right + (growth - half) <= area.right())
        right += growth - half;
    else
        left = std::max(area.left(), left - (growth - half));
    setGeometry(QRect(QPoint(left, frame.top()), QPoint(right, frame.bottom())));
}

void SelectorGuideDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayoutControls();
}

// Places the controls from the bottom right. Cancel sits in the corner, Help above it and OK to
// its left. The instructions fill the bottom line up to OK, the hover text sits above them up to
// Help, and the list takes what is left at the top.
void SelectorGuideDialog::LayoutControls() {
    const QSize s = size();
    const QSize g = grip->sizeHint();
    grip->setGeometry(s.width() - g.width(), s.height() - g.height(), g.width(), g.height());
    const QSize okSize = okButton->sizeHint();
    const int textHeight = instructions->sizeHint().height();
    // Too small to arrange: only the grip follows the corner.
    if (s.height() < 3 * textHeight || s.width() < 4 * okSize.width()) return;
    const int bw = okSize.width(), bh = okSize.height();
    const int bottom = s.height() - 8;
    cancelButton->setGeometry(s.width() - 20 - bw, bottom - bh, bw, bh);
    helpButton->setGeometry(cancelButton->x(), cancelButton->y() - 5 - bh, bw, bh);
    okButton->setGeometry(cancelButton->x() - 10 - bw, cancelButton->y(), bw, bh);
    const int textRight = okButton->x() - 5;
    instructions->setGeometry(5, bottom - textHeight, std::max(0, textRight - 5), textHeight);
    const int hoverHeight = hoverText->sizeHint().height();
    const int hoverBottom = instructions->y() - 2;
    hoverText->setGeometry(5, hoverBottom - hoverHeight, std::max(0, helpButton->x() - 2 - 5), hoverHeight);
    const int listBottom = hoverText->y() - 5;
    list->setGeometry(5, 5, std::max(0, s.width() - 10), std::max(0, listBottom - 5));
    update();
}

// The index in the list's current, possibly sorted order, or -1 when no item is selected.
int SelectorGuideDialog::SelectedListRow() const {
    QTreeWidgetItem* item = list->currentItem();
    if (!item || !item->isSelected()) return -1;
    return list->indexOfTopLevelItem(item);
}

void SelectorGuideDialog::TakeSelection() {
    const int row = SelectedListRow();
    // Maps the sorted position back to the row number stored by Fill.
    textRows.chosenRow = row < 0 ? -1 : list->topLevelItem(row)->data(0, Qt::UserRole + 7).toInt();
}

void SelectorGuideDialog::accept() {
    // Before Fill has run, there is no selection to read.
    if (filled) TakeSelection();
    QDialog::accept();
}

VCOSelectorDialog::VCOSelectorDialog(VCOSelectorGuide& guide, VCOLibraryFolder& folder, QWidget* parent)
    : SelectorGuideDialog(parent), guide_(guide), folder_(folder) {
    titleText = QString::fromStdString(guide.title);
    helpId = guide.helpId;
}

void VCOSelectorDialog::Fill() {
    // The status box stays up while the guide fills. Each progress line repaints it, with user
    // input excluded so that the dialog cannot be used meanwhile.
    StatusBoxDialog status(this);
    status.Create();
    status.show();
    guide_.Fill(folder_, [&status](const std::string& line) {
        status.SetLines(QString::fromStdString(line), QString());
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    list->SetHeaderFont();
    const Vector<ColumnData> columns = VCOSelectorGuide::Columns(guide_.mode);
    list->SetColumns(columns);
    for (int i = 0; i < guide_.Count(); ++i) {
        VCOShortform* row = guide_.Row(i);
        const std::vector<std::string> cells = guide_.CellTexts(*row);
        // Each item carries its short form, which TakeSelection reads back.
        const int at = list->InsertItem(i, cells[0], row);
        for (int c = 1; c < columns.Size() && c < static_cast<int>(cells.size()); ++c)
            if (list->columns[c].index > 0) list->SetItemText(at, list->columns[c].index, cells[c]);
    }
    list->AutoSizeColumns();
    status.hide();
    filled = true;
}

void VCOSelectorDialog::TakeSelection() {
    const int row = SelectedListRow();
    // The row's own short form, wherever a sort has moved the row.
    guide_.Choose(row < 0 ? nullptr : list->GetItemData(row));
}
