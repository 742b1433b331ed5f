/*
 * Runs the message log pane of a workbook document: a read-only text view filled through a stream
 * over a buffer bound to the view. The log sits in one row of a pane splitter. GrowToMessages and
 * AutoSize make that row taller for new messages by taking height from the pane above, and
 * SetLogHeight later gives that height back. LogMessage records the text line and help id of each
 * message, and F1, the context menu and What's This look these records up. The properties dialog
 * sets the line count, the timeout, auto show and the font.
 */
#include "framework/ui/log_view.h"

#include "framework/command_ids.h"
#include "framework/workbook_doc.h"
#include "platform/numbers.h"
#include "platform/ui/command_ui.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/printing.h"
#include "platform/ui/qt_services.h"
#include "platform/ui_services.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGridLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

TextLoggingView::TextLoggingView(CYAWorkbookDoc* document, QWidget* parent)
    : QPlainTextEdit(parent), stream(&buffer), buffer(this), helpLines(kHelpLines) {
    setObjectName("qw_log_view");
    SetDocument(document);
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    // The selection shows only while the log has the focus.
    pal.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
    // Selected text keeps the normal text colour while the view lacks focus, so the selection
    // cannot be seen at all.
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Text));
    setPalette(pal);
}

TextLoggingView::~TextLoggingView() {
    // The view unregisters only if it is still the document's log view, so a newer registered view
    // stays registered.
    if (auto* doc = dynamic_cast<CYAWorkbookDoc*>(GetDocument()); doc && doc->logView == this)
        doc->RegisterLogView(nullptr);
}

void TextLoggingView::SetSplitter(qw::PaneSplitter* s, int r) {
    splitter = s;
    row = r;
    if (splitter)
        connect(splitter, &QSplitter::splitterMoved, this, [this] {
            userClosed_ = RowHeight() <= 0;
            userSized_ = true;
        });
}

void TextLoggingView::OnInitialUpdate() {
    auto* doc = dynamic_cast<CYAWorkbookDoc*>(GetDocument());
    if (!doc) return;
    doc->RegisterLogView(this);
    // If the document was already set up, it rebuilds now, with this log registered.
    if (doc->IsSetUpReady()) doc->RebuildAfterLoad();
}

void TextLoggingView::AppendLogText(std::string_view text) {
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    c.insertText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    // Moving the caret to the end is what lets CaretLine report the block just written.
    setTextCursor(c);
    ensureCursorVisible();
}

int TextLoggingView::CaretLine() const {
    return textCursor().blockNumber();
}

int TextLoggingView::LineAt(const QPoint& point) const {
    return cursorForPosition(point).blockNumber();
}

void TextLoggingView::ClearLog() {
    // Flushes text still held in the buffer first, so it is not appended after the clear.
    buffer.pubsync();
    clear();
    // Line numbers restart after a clear, so the old help records no longer apply.
    helpLineCount = 0;
}

void TextLoggingView::LogMessage(int messageId, const std::string& detail) {
    auto* doc = dynamic_cast<CYAWorkbookDoc*>(GetDocument());
    const qw::StringTable* strings = doc ? doc->GetStringTable() : nullptr;
    stream << '\t' << MessageLine(strings ? strings->GetString(messageId) : std::string(), detail);
    // The flush puts the tab and message in the text before CaretLine is read. The newline comes
    // afterwards, so the caret still sits on the message's line.
    stream.flush();
    // Only the first kHelpLines messages are recorded; HelpIdAt and F1 fall back to defaultHelpId
    // for later ones.
    if (helpLineCount < kHelpLines) {
        helpLines[helpLineCount] = {CaretLine(), messageId + kHelpIdOffset};
        ++helpLineCount;
    }
    stream << '\n';
    stream.flush();
}

void TextLoggingView::WriteLine(const std::string& line) {
    stream << line << '\n';
    stream.flush();
}

int TextLoggingView::RowHeight() const {
    // Returns 0 without a splitter or with no row assigned (negative).
    return splitter && row >= 0 ? splitter->PaneSize(row) : 0;
}

int TextLoggingView::UpperHeight() const {
    // Row 0 has no pane above it.
    return splitter && row > 0 ? splitter->PaneSize(row - 1) : 0;
}

void TextLoggingView::SetRowHeights(int upper, int log) {
    QList<int> sizes = splitter->sizes();
    // Only rows 1 to size-1 are resized, and only the log row and the pane above it change. The
    // splitter must be set, because sizes() is read before any check.
    if (row <= 0 || row >= sizes.size()) return;
    sizes[row - 1] = upper;
    sizes[row] = log;
    splitter->SetPaneSizes(sizes);
}

bool TextLoggingView::HoldsMessages() const {
    // An empty document, or a single block shorter than 2 characters, counts as holding no
    // messages. After ClearLog, for example, there is one empty block.
    return !(blockCount() == 0 || (blockCount() == 1 && toPlainText().size() < 2));
}

void TextLoggingView::ShowLog() {
    if (!autoShow) return;
    if (!HoldsMessages()) {
        // With nothing to show, a log that grew automatically returns to its height from before
        // the growth.
        if (autoGrown) SetLogHeight(restoreHeight);
        autoGrown = 0;
        return;
    }
    // New messages open the log again, also after the user closed it.
    userClosed_ = false;
    // A row too low for what it holds grows (the one that opened for the
    // first messages of a run grows on for the ones after them); a row the
    // user sized keeps its size.
    if (RowHeight() <= 0 || !userSized_) GrowToMessages();
    ShowFirstError();
}

void TextLoggingView::ShowHeldMessages(bool fit) {
    if (!autoShow || userClosed_ || !HoldsMessages()) return;
    // fit forces growth even for a row the user sized. A log the user closed stays closed here,
    // unlike in ShowLog.
    if (fit || RowHeight() <= 0 || !userSized_) GrowToMessages();
    ShowFirstError();
}

void TextLoggingView::GrowToMessages() {
    const int before = RowHeight();
    // State changes only when the row actually grew.
    if (AutoSize()) {
        // Cleared, the row goes back to the height it had before it first grew.
        if (!autoGrown) restoreHeight = before;
        autoGrown = 1;
        // The grown row is no longer user-sized, so later messages keep growing it.
        userSized_ = false;
    }
}

int TextLoggingView::TextLines() const {
    return LinesBefore(document()->blockCount());
}

int TextLoggingView::LinesBefore(int blockNumber) const {
    int lines = 0;
    for (QTextBlock block = document()->firstBlock(); block.isValid() && block.blockNumber() < blockNumber;
         block = block.next()) {
        // Asking for the block's rectangle lays it out at the view's width.
        blockBoundingRect(block);
        // An empty block still takes one line.
        lines += std::max(1, block.layout()->lineCount());
    }
    return lines;
}

int TextLoggingView::MeasureLineHeight() {
    // The measured height is cached until a font change in OnProperties resets lineHeight.
    if (lineHeight > 0) return lineHeight;
    // One line of the laid-out text: the first block's height over the lines
    // it wraps to.
    const QTextBlock first = document()->firstBlock();
    if (first.isValid() && !first.text().isEmpty()) {
        const double height = blockBoundingRect(first).height();
        const int lines = first.layout()->lineCount();
        const int measured = lines > 0 ? static_cast<int>(std::lround(height / lines)) : 0;
        if (measured > 0) return lineHeight = measured;
    }
    // This fallback is not cached, so a later call with text in the log can measure the real
    // height.
    return fontMetrics().height() + fontMetrics().leading();
}

bool TextLoggingView::AutoSize() {
    int height = MeasureLineHeight();
    // Starts from the configured line count. With auto show on, the loop replaces it with the
    // lines needed. Example: a line height of 16 and 3 text lines need 64 pixels, limit 200,
    // current 40, so the upper pane gives up 24 pixels.
    wantedHeight = lineSetting * height;
    if (!splitter) return false;
    // The log never grows past a third of the splitter's extent.
    const int limit = splitter->ClientExtent() / 3;
    const int before = RowHeight();
    bool grew = false;
    // The text wraps anew at the width the row gets (a scroll bar that comes
    // or goes changes it), so the lines are counted again once after sizing.
    for (int pass = 0; pass < 2; ++pass) {
        const int needed = (TextLines() + 1) * height;
        if (autoShow) wantedHeight = needed;
        wantedHeight = std::min(wantedHeight, limit);
        currentHeight = RowHeight();
        if (currentHeight >= needed) break;
        const int grow = wantedHeight - currentHeight;
        if (grow <= 0) break;
        const int upper = UpperHeight();
        // Saves the upper pane's height once, before its first shrink, so SetLogHeight can restore
        // it exactly.
        if (upper > 0 && savedUpperHeight == 0) savedUpperHeight = upper;
        SetRowHeights(upper - grow, currentHeight + grow);
        grew = true;
        height = MeasureLineHeight();
    }
    // Reports growth only if the row really ended up taller, since the splitter can refuse sizes.
    return grew && RowHeight() > before;
}

namespace {

// A line that reports an error: "Error 203: ...", "Op Amp Error: ...", "In
// calculation Error: ...", not a warning that happens to name one.
bool IsErrorLine(const QString& text) {
    // The word-boundary match rejects "Errors" or "ErrorCode" but accepts "Error 203:" and "Op Amp
    // Error:".
    static const QRegularExpression error(QStringLiteral("\\bError\\b"));
    const QString line = text.trimmed();
    return !line.startsWith(QStringLiteral("Warning")) && error.match(line).hasMatch();
}

} // namespace

int TextLoggingView::FirstErrorLine() const {
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next())
        if (IsErrorLine(block.text())) return block.blockNumber();
    return -1;
}

void TextLoggingView::ShowFirstError() {
    const int errorLine = FirstErrorLine();
    // With no error line or a hidden log, the scroll position stays as it is.
    if (errorLine < 0 || RowHeight() <= 0) return;
    // The view scrolls by the lines of the laid-out text, wrapped lines
    // included: the error's first line is the count of those before it.
    const int top = LinesBefore(errorLine);
    QScrollBar* bar = verticalScrollBar();
    // The value is clamped to the bar's range, because an error near the end cannot scroll to the
    // top.
    bar->setValue(std::min(top, bar->maximum()));
}

void TextLoggingView::SetLogHeight(int h) {
    if (h == 0) autoShow = 1; // hiding the log re-arms auto show
    if (!splitter) return;
    const int current = RowHeight();
    // Only shrinks the row. Any height at or above the current one is ignored, after auto show has
    // already been re-armed.
    if (h >= current) return;
    int upper = UpperHeight();
    // A saved height restores the upper pane as it was. Otherwise the pane takes the freed space:
    // upper 400 and log 60 hidden with h = 0 becomes 460 and 0.
    if (savedUpperHeight > 0) {
        upper = savedUpperHeight;
        savedUpperHeight = 0;
    } else {
        upper += current - h;
    }
    SetRowHeights(upper, h);
}

int TextLoggingView::HelpIdOfLine(int line) const {
    // Returns the first record for the line, or 0 when the line has no record.
    for (int i = 0; i < helpLineCount; ++i)
        if (helpLines[i].line == line) return helpLines[i].helpId;
    return 0;
}

int TextLoggingView::HelpIdAt(const QPoint& point) const {
    int id = HelpIdOfLine(LineAt(point));
    return id ? id : defaultHelpId;
}

void TextLoggingView::PrepareContextMenu(const QPoint& point) {
    // Kept for OnUpdateCommand, which enables the menu item, and OnMessageHelp, which shows the
    // topic.
    menuHelpId = HelpIdOfLine(LineAt(point));
}

qw::MenuItemDef TextLoggingView::ContextMenu() {
    return qw::MenuItemDef::Popup("textlogger",
                                  {qw::MenuItemDef::Item("Message Help", cmd::kLogMessageHelp),
                                   qw::MenuItemDef::Separator(), qw::MenuItemDef::Item("Hide", cmd::kLogHide),
                                   qw::MenuItemDef::Item("Properties", cmd::kLogProperties)});
}

bool TextLoggingView::event(QEvent* event) {
    // Context help: a click on a line opens that line's topic. The text area
    // does not answer it itself, so it arrives here from there, or from the
    // scroll bar beside a line, in this widget's coordinates.
    if (event->type() == QEvent::QueryWhatsThis) {
        // Accepting the query tells Qt the view has context help, so the WhatsThis event follows.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::WhatsThis) {
        // cursorForPosition uses viewport coordinates, so the point is mapped from this widget's
        // coordinates first.
        const QPoint point = viewport()->mapFrom(this, static_cast<QHelpEvent*>(event)->pos());
        event->accept();
        qw::ShowContextHelp(HelpIdAt(point));
        return true;
    }
    return QPlainTextEdit::event(event);
}

void TextLoggingView::contextMenuEvent(QContextMenuEvent* event) {
    PrepareContextMenu(event->pos());
    // The menu's commands are routed to this view's OnCommand.
    qw::TrackPopupMenu(
        ContextMenu(), event->globalPos(), [this] { return qw::CommandRoute{this}; }, this);
}

void TextLoggingView::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_F1) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // F1 collapses a selection to its end, so help is for the line the selection ended on.
    QTextCursor c = textCursor();
    c.setPosition(c.selectionEnd());
    setTextCursor(c);
    ensureCursorVisible();
    int id = HelpIdOfLine(CaretLine());
    qw::ShowHelp(id ? id : defaultHelpId);
}

bool TextLoggingView::OnCommand(qw::CommandId id) {
    switch (id) {
    case cmd::kLogMessageHelp:
        OnMessageHelp();
        return true;
    case cmd::kLogHide:
        OnHide();
        return true;
    case cmd::kLogProperties:
        OnProperties();
        return true;
    case qw::ID_FILE_PRINT:
        qw::PrintTextDocumentWithDialog(*document(), this, kPrintMarginTwips);
        return true;
    default:
        return false;
    }
}

bool TextLoggingView::HasCommand(qw::CommandId id) const {
    return id == cmd::kLogMessageHelp || id == cmd::kLogHide || id == cmd::kLogProperties ||
           id == qw::ID_FILE_PRINT;
}

bool TextLoggingView::OnUpdateCommand(qw::CmdUI& ui) {
    if (ui.id != cmd::kLogMessageHelp) return false;
    // Enabled only when the right-click landed on a line that has a help record.
    ui.Enable(menuHelpId != 0);
    return true;
}

void TextLoggingView::OnMessageHelp() {
    if (menuHelpId != 0) qw::ShowHelp(menuHelpId);
}

void TextLoggingView::OnHide() {
    if (RowHeight() > 0) SetLogHeight(0);
    // Set even when the row is already hidden, so ShowHeldMessages stays quiet until ShowLog
    // reopens the log.
    userClosed_ = true;
}

void TextLoggingView::OnProperties() {
    MessageWindowProperties dialog(this);
    dialog.autoShow = autoShow;
    dialog.lines = lineSetting;
    dialog.timeoutSeconds = timeoutMs / 1000.0;
    dialog.font = font();
    dialog.FillControls();
    if (dialog.exec() != QDialog::Accepted) return;
    lineSetting = dialog.lines;
    timeoutMs = static_cast<std::int32_t>(dialog.timeoutSeconds * 1000.0);
    if (dialog.fontChanged) {
        setFont(dialog.font);
        // Resetting the cached line height makes the next sizing measure the new font.
        lineHeight = 0;
    }
    // SetLogHeight(0) both re-arms auto show and hides the log, so switching auto show on hides
    // the log at once.
    if (!autoShow && dialog.autoShow) SetLogHeight(0);
    autoShow = dialog.autoShow;
}

// ---------------------------------------------------------------------------

MessageWindowProperties::MessageWindowProperties(QWidget* parent) : QDialog(parent) {
    setObjectName("qw_log_properties");
    setWindowTitle("Message Window Properties");
    autoShowBox = new QCheckBox("Auto Show", this);
    linesEdit = new QLineEdit(this);
    linesEdit->setObjectName("qw_log_lines");
    timeoutEdit = new QLineEdit(this);
    timeoutEdit->setObjectName("qw_log_timeout");
    fontButton = new QPushButton("Font", this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(autoShowBox, 0, 0, 1, 3);
    grid->addWidget(new QLabel("Show", this), 1, 0);
    grid->addWidget(linesEdit, 1, 1);
    grid->addWidget(new QLabel("lines", this), 1, 2);
    grid->addWidget(new QLabel("Show for", this), 2, 0);
    grid->addWidget(timeoutEdit, 2, 1);
    grid->addWidget(new QLabel("seconds", this), 2, 2);
    grid->addWidget(fontButton, 3, 0);
    grid->addWidget(buttons, 4, 0, 1, 3);
    connect(buttons, &QDialogButtonBox::accepted, this, &MessageWindowProperties::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &MessageWindowProperties::reject);
    // The line and timeout fields are editable only while Auto Show is checked.
    connect(autoShowBox, &QCheckBox::toggled, this, &MessageWindowProperties::EnableEdits);
    connect(fontButton, &QPushButton::clicked, this, &MessageWindowProperties::OnFont);
}

void MessageWindowProperties::FillControls() {
    autoShowBox->setChecked(autoShow != 0);
    linesEdit->setText(QString::number(lines));
    timeoutEdit->setText(QString::fromStdString(qw::FormatGeneral(timeoutSeconds, 6)));
    EnableEdits();
}

void MessageWindowProperties::EnableEdits() {
    linesEdit->setEnabled(autoShowBox->isChecked());
    timeoutEdit->setEnabled(autoShowBox->isChecked());
}

void MessageWindowProperties::OnFont() {
    bool ok = false;
    QFont chosen = QFontDialog::getFont(&ok, font, this, "Font");
    if (!ok) return;
    font = chosen;
    // Tells OnProperties to apply the font and measure again.
    fontChanged = 1;
}

void MessageWindowProperties::accept() {
    // The whole text must be the number (a dialog's integer field reads it so).
    const std::string lineText = linesEdit->text().trimmed().toStdString();
    long long n = 0;
    std::size_t used = 0;
    // "5x" is rejected because only one of its two characters parses. The accepted range is 1 to
    // 20.
    if (!qw::ParseInt(lineText, n, &used) || used != lineText.size() || n <= 0 || n > 20) {
        qw::MessageBox("Number of lines to display must be > 0 and <= 20");
        linesEdit->setFocus();
        return;
    }
    double t = 0;
    // The timeout must lie in the range 0 < t <= 20 seconds.
    if (!qw::ParseDoubleExact(timeoutEdit->text().toStdString(), t) || t <= 0 || t > 20) {
        qw::MessageBox("Timeout must be > 0 and <= 20 seconds");
        timeoutEdit->setFocus();
        return;
    }
    // The fields change only after both checks pass, so an invalid entry or Cancel leaves the
    // caller's values as they were.
    autoShow = autoShowBox->isChecked() ? 1 : 0;
    lines = static_cast<std::int32_t>(n);
    timeoutSeconds = t;
    QDialog::accept();
}
