#pragma once
// The log window below the worksheets: a read-only text view into which the
// recalculation and the model objects write their errors, warnings and
// summaries. The first 50 message lines after each clearing remember their help
// topic, offered by "Message Help" on a right click. The log's splitter row
// opens by itself when messages arrive while it is collapsed, grows to fit its
// text (the lines it wraps to) up to a third of the window's height, goes on
// growing for later messages until the user sizes it, shows the first error
// from its first line, and collapses again when it is cleared after growing
// by itself.

#include "framework/containers.h"
#include "framework/help_context.h"
#include "framework/log_buffer.h"
#include "framework/message_texts.h"
#include "framework/recalc_services.h"
#include "platform/document.h"

#include <QDialog>
#include <QFont>
#include <QPlainTextEdit>

#include <memory>
#include <ostream>

class CYAWorkbookDoc;
class QCheckBox;
class QLineEdit;
class QPushButton;
namespace qw {
class PaneSplitter;
}

struct TextHelpContext {
    std::int32_t line = 0;
    std::int32_t helpId = 0;
};

class TextLoggingView : public QPlainTextEdit, public qw::View, public qw::LogSink, public LogTextTarget {
    Q_OBJECT
public:
    static constexpr int kHelpLines = 50;
    static constexpr int kHelpIdOffset = msg::kHelpBase;
    // Print margins: half an inch on every side, as the text pages print.
    static constexpr int kPrintMarginTwips = 720;

    explicit TextLoggingView(CYAWorkbookDoc* document, QWidget* parent = nullptr);
    ~TextLoggingView() override;

    // The splitter row the log occupies (the child frame gives it row 1).
    void SetSplitter(qw::PaneSplitter* splitter, int row);

    // --- The log sink of the recalculation.
    void ClearLog() override;
    void LogMessage(int messageId, const std::string& detail) override;
    void WriteLine(const std::string& line) override;
    void ShowLog() override;
    void AppendLogText(std::string_view text) override;

    // Grows the collapsed row to fit the text (the lines it wraps to at the
    // view's width), up to a third of the window; true when it grew.
    bool AutoSize();
    // The lines the text takes at the view's width (a wrapped message counts
    // as the lines it wraps to).
    int TextLines() const;
    // The first line that reports an error, or -1.
    int FirstErrorLine() const;
    // Scrolls the first error line to the top of the view when the view
    // cannot show every line, so that it and the lines after it are in view.
    void ShowFirstError();
    // The log holds messages (text beyond an empty line).
    bool HoldsMessages() const;
    // The frame laid its panes out anew (`fit`: the row also grows when it is
    // too low for the messages) or changed its size: a log that holds
    // messages shows them, as it does when they arrive, unless the user
    // closed it since.
    void ShowHeldMessages(bool fit);
    void SetLogHeight(int height);
    int RowHeight() const;

    // The help id recorded for a line, or 0.
    int HelpIdOfLine(int line) const;
    // The help id for the line under a point of the view (the default topic
    // when the line has none), as context help asks for it.
    int HelpIdAt(const QPoint& point) const;
    // Finds the line under a point and remembers its help id for the menu.
    void PrepareContextMenu(const QPoint& point);
    static qw::MenuItemDef ContextMenu();

    void OnInitialUpdate() override;
    bool OnCommand(qw::CommandId id) override;
    bool HasCommand(qw::CommandId id) const override;
    bool OnUpdateCommand(qw::CmdUI& ui) override;
    void OnMessageHelp();
    void OnHide();
    void OnProperties();

    std::ostream stream;
    LogWindowBuffer buffer;
    qw::PaneSplitter* splitter = nullptr;
    int row = -1;
    int wantedHeight = 0;
    int currentHeight = 0;
    int savedUpperHeight = 0;
    std::int32_t timeoutMs = 2000;
    std::int32_t lineSetting = 10;
    int lineHeight = 0;
    std::int32_t autoShow = 1;
    int restoreHeight = 0;
    std::int32_t autoGrown = 0;
    std::int32_t defaultHelpId = 20001;
    std::int32_t menuHelpId = 0;
    Vector<TextHelpContext> helpLines;
    std::int32_t helpLineCount = 0;

protected:
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int LineAt(const QPoint& point) const;
    int CaretLine() const;
    // Height of one text line in pixels, measured from the laid-out text.
    int MeasureLineHeight();
    // The lines the blocks before `blockNumber` take at the view's width.
    int LinesBefore(int blockNumber) const;
    void SetRowHeights(int upper, int log);
    int UpperHeight() const;
    // AutoSize, remembering the height to go back to when the log is cleared.
    void GrowToMessages();
    // The user hid the log or dragged its row shut.
    bool userClosed_ = false;
    // The user dragged the row to a size since it last opened by itself.
    bool userSized_ = false;
};

// The "Message Window Properties" dialog.
class MessageWindowProperties : public QDialog {
    Q_OBJECT
public:
    explicit MessageWindowProperties(QWidget* parent = nullptr);
    // Fills the controls from the fields.
    void FillControls();

    std::int32_t autoShow = 1;
    std::int32_t lines = 10;
    double timeoutSeconds = 2.0;
    QFont font;
    std::int32_t fontChanged = 0;

    QCheckBox* autoShowBox;
    QLineEdit* linesEdit;
    QLineEdit* timeoutEdit;
    QPushButton* fontButton;

    // Takes the values; a bad value is reported and keeps the dialog open.
    void accept() override;

private:
    void OnFont();
    void EnableEdits();
};
