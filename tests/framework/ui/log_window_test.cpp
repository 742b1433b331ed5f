#include "wb_fixture.h"

#include "platform/ui/frame_window.h"
#include "platform/ui/printing.h"
#include "platform/ui_services.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using wbtest::Window;

// A model object that writes `warnings` warnings (message 201) when it computes.
struct Warner : YADataSource, YASymbol {
    Warner(CYAWorkbookDoc& doc, int warnings) : YADataSource(&doc), YASymbol("WARNER"), warnings(warnings) {
        doc.AddChild(this);
    }
    int GetSymbolType() const override { return kResultsSource; }
    void Recompute(YARecalcManager* context, int) override {
        for (int i = 0; i < warnings; ++i) {
            context->LogMessage(201, std::to_string(i) + " dB");
            ++context->warningCount;
        }
    }
    int warnings;
};

// A model object that writes `warnings` warnings and then stops the run with
// an error whose detail is `detail`, as the transient simulation does.
struct Failer : Warner {
    Failer(CYAWorkbookDoc& doc, int warnings, std::string detail)
        : Warner(doc, warnings), detail(std::move(detail)) {}
    void Recompute(YARecalcManager* context, int forced) override {
        Warner::Recompute(context, forced);
        throw XRecalc(216, detail);
    }
    std::string detail;
};

std::string Line(TextLoggingView& log, int n) {
    return log.document()->findBlockByNumber(n).text().toStdString();
}

// A point on line n, in the coordinates of the log's text area.
QPoint PointOfLine(TextLoggingView& log, int n) {
    QTextCursor c(log.document()->findBlockByNumber(n));
    log.setTextCursor(c);
    log.ensureCursorVisible();
    return log.cursorRect(c).center();
}

TEST(LogWindow, ARunRemembersHelpForItsFirstFiftyLinesAndEndsWithTheSummary) {
    Window w({"Summary"});
    new Warner(w.doc, 55);
    w.doc.manager->RecalcAll(1);
    TextLoggingView& log = w.Log();

    EXPECT_EQ(Line(log, 0), "\tLink margin is low - 0 dB");
    EXPECT_EQ(Line(log, 54), "\tLink margin is low - 54 dB");
    EXPECT_EQ(Line(log, 55), "\t\t55 warnings,  processing complete ");
    EXPECT_EQ(Line(log, 56),
              "\t\tFor help on messages, right click on the message and select 'Message Help'");
    EXPECT_EQ(log.helpLineCount, 50);
    EXPECT_EQ(log.HelpIdOfLine(0), 201 + 0x30000);
    EXPECT_EQ(log.HelpIdOfLine(49), 201 + 0x30000);
    EXPECT_EQ(log.HelpIdOfLine(50), 0);                   // the 51st message line has none
    EXPECT_EQ(log.HelpIdOfLine(55), 0);                   // nor has the summary
    EXPECT_EQ(log.HelpIdAt(PointOfLine(log, 55)), 20001); // context help falls back to the default topic

    // Right click: Message Help only where the line has a topic, and it opens it.
    qw::HeadlessPresenter& p = qw::GetHeadlessPresenter();
    p.helpRequests.clear();
    for (int line : {50, 3}) {
        log.PrepareContextMenu(PointOfLine(log, line));
        qw::CmdUI ui(cmd::kLogMessageHelp);
        ASSERT_TRUE(log.OnUpdateCommand(ui));
        EXPECT_EQ(ui.enabled, line == 3) << line;
    }
    qw::CommandRoute{&log}.Execute(cmd::kLogMessageHelp);
    EXPECT_EQ(p.helpRequests, (std::vector<int>{201 + 0x30000}));

    // F1 opens the topic of the caret's line.
    QTextCursor c(log.document()->findBlockByNumber(7));
    log.setTextCursor(c);
    QTest::keyClick(&log, Qt::Key_F1);
    EXPECT_EQ(p.helpRequests.back(), 201 + 0x30000);

    // A run that finds nothing changed clears the log and its remembered
    // lines; without warnings it writes no summary.
    w.doc.manager->Recalc();
    EXPECT_EQ(log.helpLineCount, 0);
    EXPECT_TRUE(log.toPlainText().isEmpty());
}

TEST(LogWindow, TheRowOpensForMessagesAndClosesAgainWhenItOpenedByItself) {
    Window w({"Summary"}, QSize(900, 900));
    TextLoggingView& log = w.Log();
    qw::PaneSplitter& rows = *w.frame.outer;
    const int room = rows.ClientExtent();
    rows.SetPaneSizes({room, 0});
    ASSERT_EQ(log.RowHeight(), 0);

    log.LogMessage(202, "");
    log.ShowLog();
    const int opened = log.RowHeight();
    EXPECT_GT(opened, 0);
    EXPECT_LE(opened, room / 3);
    EXPECT_EQ(log.autoGrown, 1);

    log.LogMessage(202, ""); // opened by itself: it grows on to fit the next message
    log.ShowLog();
    EXPECT_GT(log.RowHeight(), opened);
    EXPECT_LE(log.RowHeight(), room / 3);
    // Sized by the user: a message leaves the row as it is.
    rows.SetPaneSizes({room - opened, opened});
    emit rows.splitterMoved(room - opened, 1);
    log.LogMessage(202, "");
    log.ShowLog();
    EXPECT_EQ(log.RowHeight(), opened);

    log.ClearLog(); // a run without messages
    log.ShowLog();
    EXPECT_EQ(log.RowHeight(), 0);
    EXPECT_EQ(rows.PaneSize(0), room);

    // Many lines: the row stops at a third of the window.
    for (int i = 0; i < 200; ++i) log.WriteLine("line");
    log.ShowLog();
    EXPECT_EQ(log.RowHeight(), room / 3);
}

TEST(LogWindow, ARowSizedByHandStaysAndHidingReArmsAutoShow) {
    Window w({"Summary"}, QSize(900, 900));
    TextLoggingView& log = w.Log();
    qw::PaneSplitter& rows = *w.frame.outer;
    const int room = rows.ClientExtent();
    rows.SetPaneSizes({room - 150, 150});
    log.LogMessage(202, "");
    log.ShowLog();
    log.ClearLog();
    log.ShowLog();
    EXPECT_EQ(log.RowHeight(), 150); // never grew by itself: not collapsed

    log.setPlainText("x"); // one line of fewer than two characters is empty
    log.autoGrown = 1;
    log.restoreHeight = 40;
    log.ShowLog();
    EXPECT_EQ(log.RowHeight(), 40);

    log.autoShow = 0;
    qw::CommandRoute{&log}.Execute(cmd::kLogHide);
    EXPECT_EQ(log.RowHeight(), 0);
    EXPECT_EQ(log.autoShow, 1); // hiding re-arms auto show
    log.LogMessage(202, "");
    log.ShowLog();
    EXPECT_GT(log.RowHeight(), 0);
}

TEST(LogWindow, MessagesHeldWhenTheLayoutShutTheRowShowUnlessTheUserClosedIt) {
    Window w({"Summary"}, QSize(900, 900));
    TextLoggingView& log = w.Log();
    qw::PaneSplitter& rows = *w.frame.outer;
    const int room = rows.ClientExtent();
    // Nothing to show: the row stays as laid out.
    rows.SetPaneSizes({room, 0});
    log.ShowHeldMessages(true);
    EXPECT_EQ(log.RowHeight(), 0);

    // A layout that shuts the row (or leaves it too low) after the messages
    // arrived: the row opens to fit them.
    log.LogMessage(202, "");
    log.ShowLog();
    rows.SetPaneSizes({room, 0});
    log.ShowHeldMessages(false);
    const int opened = log.RowHeight();
    EXPECT_GT(opened, 0);
    rows.SetPaneSizes({room - 2, 2});
    log.ShowHeldMessages(false); // a resize that left the row too low fits it
    EXPECT_EQ(log.RowHeight(), opened);
    rows.SetPaneSizes({room - 2, 2});
    emit rows.splitterMoved(room - 2, 1); // sized so by the user: a resize leaves it
    log.ShowHeldMessages(false);
    EXPECT_EQ(log.RowHeight(), 2);
    log.ShowHeldMessages(true); // a new layout fits it
    EXPECT_EQ(log.RowHeight(), opened);

    // Hidden by the user: it stays hidden until new messages arrive.
    qw::CommandRoute{&log}.Execute(cmd::kLogHide);
    ASSERT_EQ(log.RowHeight(), 0);
    log.ShowHeldMessages(true);
    log.ShowHeldMessages(false);
    EXPECT_EQ(log.RowHeight(), 0);
    log.LogMessage(202, "");
    log.ShowLog();
    EXPECT_GT(log.RowHeight(), 0);

    // Dragged shut by the user: the same.
    rows.SetPaneSizes({room, 0});
    emit rows.splitterMoved(room, 1);
    log.ShowHeldMessages(false);
    EXPECT_EQ(log.RowHeight(), 0);
}

// Whether line n of the log is in the view from its first wrapped line to
// its last.
bool WholeInView(TextLoggingView& log, int n) {
    const QTextBlock block = log.document()->findBlockByNumber(n);
    QTextCursor start(block), end(block);
    end.movePosition(QTextCursor::EndOfBlock);
    return log.cursorRect(start).top() >= 0 && log.cursorRect(end).bottom() <= log.viewport()->height();
}

TEST(LogWindow, OpensToShowAWrappedErrorFromItsFirstLine) {
    // A window of a usual size whose log row is shut, a run that writes a
    // short warning and then stops with an error whose detail wraps over
    // several lines of the log's width (`repeats` times the sentence).
    const std::string sentence =
        "the tuning voltage of the loop filter's op-amp output reaches 148.505154 Volts, which is out of "
        "OpAmp "
        "Range for the supply the design gives it; lower the loop bandwidth, raise the supply or choose an "
        "op-amp with a wider output swing before the transient simulation runs again. ";
    for (int repeats : {1, 12}) {
        SCOPED_TRACE(repeats);
        Window w({"Summary"}, QSize(1200, 800));
        w.doc.strings.texts[216] = "Error 203: Transient Simulation Failure - ";
        TextLoggingView& log = w.Log();
        qw::PaneSplitter& rows = *w.frame.outer;
        const int room = rows.ClientExtent();
        rows.SetPaneSizes({room, 0});
        std::string detail;
        for (int i = 0; i < repeats; ++i) detail += sentence;
        new Failer(w.doc, 1, detail);
        w.doc.manager->RecalcAll(1);
        QApplication::processEvents();

        ASSERT_EQ(log.FirstErrorLine(), 1);
        ASSERT_EQ(Line(log, 1).rfind("\tError 203: Transient Simulation Failure - the tuning voltage", 0),
                  0u);
        const QTextBlock error = log.document()->findBlockByNumber(1);
        ASSERT_GE(error.layout()->lineCount(), 2) << "the error must wrap for this test";
        EXPECT_GT(log.RowHeight(), 0);
        EXPECT_LE(log.RowHeight(), room / 3);
        if (repeats == 1) {
            // Everything fits in a third of the window: every line is in
            // view, each wrapped one with all the lines it takes.
            for (int line = 0; line < log.document()->blockCount(); ++line)
                EXPECT_TRUE(WholeInView(log, line)) << Line(log, line);
        } else {
            // The error alone is taller than a third: the row stops there and
            // the view starts at the error's first line.
            EXPECT_EQ(log.RowHeight(), room / 3);
            const QRect first = log.cursorRect(QTextCursor(error));
            EXPECT_GE(first.top(), 0);
            EXPECT_LT(first.top(), first.height());
        }
    }
}

TEST(LogWindow, CarriageReturnsAreDroppedAndLineFeedsEndLines) {
    Window w({"Summary"});
    TextLoggingView& log = w.Log();
    log.ClearLog();
    log.stream << "one\r\ntwo\rthree\n" << std::flush;
    EXPECT_EQ(log.toPlainText().toStdString(), "one\ntwothree\n");
}

TEST(LogWindow, PropertiesAreCheckedAndKeptOnOk) {
    Window w({"Summary"});
    TextLoggingView& log = w.Log();
    qw::HeadlessPresenter& p = qw::GetHeadlessPresenter();
    p.messages.clear();
    bool editsFollowAutoShow = false;
    bool stayedOpen = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<MessageWindowProperties*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->autoShowBox->setChecked(false);
        editsFollowAutoShow = !d->linesEdit->isEnabled();
        d->autoShowBox->setChecked(true);
        editsFollowAutoShow &= d->linesEdit->isEnabled();
        d->linesEdit->setText("21");
        d->accept();
        d->linesEdit->setText("5");
        d->timeoutEdit->setText("0");
        d->accept();
        stayedOpen = d->isVisible();
        d->timeoutEdit->setText("2.75");
        d->accept();
    });
    qw::CommandRoute{&log}.Execute(cmd::kLogProperties);
    EXPECT_TRUE(editsFollowAutoShow);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(p.messages.size(), 2u);
    EXPECT_EQ(p.messages[0].text, "Number of lines to display must be > 0 and <= 20");
    EXPECT_EQ(p.messages[1].text, "Timeout must be > 0 and <= 20 seconds");
    EXPECT_EQ(log.lineSetting, 5);
    EXPECT_EQ(log.timeoutMs, 2750);
}

TEST(LogWindow, HelpContextOpensOnlyWithAnId) {
    qw::HeadlessPresenter& p = qw::GetHeadlessPresenter();
    p.helpRequests.clear();
    YAHelpContext none;
    EXPECT_EQ(none.ShowHelp(), 0);
    YAHelpContext some;
    some.helpId = 0x30005;
    EXPECT_EQ(some.ShowHelp(), 1);
    EXPECT_EQ(p.helpRequests, (std::vector<int>{0x30005}));
}

// The log prints its text through the print dialog, starting from the shared
// printer setting's paper and orientation.
TEST(LogWindow, PrintsOnThePaperOfThePrinterSetting) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("log.pdf");
    qw::PrintSetting setting;
    setting.paper = "A5";
    setting.orientation = qw::PageOrientation::Landscape;
    qw::SharedPrintSetting() = setting;
    QPageLayout::Orientation offered = QPageLayout::Portrait;
    qw::SetPrintDialogRunner([&](QPrinter& printer, QWidget*) {
        offered = printer.pageLayout().orientation();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        return true;
    });
    Window w({"Summary"});
    new Warner(w.doc, 3);
    w.doc.manager->RecalcAll(1);
    TextLoggingView& log = w.Log();
    ASSERT_TRUE(log.HasCommand(qw::ID_FILE_PRINT));
    EXPECT_TRUE(log.OnCommand(qw::ID_FILE_PRINT));
    qw::SetPrintDialogRunner(nullptr);
    qw::SharedPrintSetting() = qw::PrintSetting{};

    EXPECT_EQ(offered, QPageLayout::Landscape);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QRegularExpression box(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])");
    const auto match = box.match(QString::fromLatin1(file.readAll()));
    ASSERT_TRUE(match.hasMatch());
    // A5 turned: 210 / 25.4 x 72 = 595.28 pt wide, 148 / 25.4 x 72 = 419.53 pt high.
    EXPECT_NEAR(match.captured(1).toDouble(), 210.0 / 25.4 * 72.0, 0.5);
    EXPECT_NEAR(match.captured(2).toDouble(), 148.0 / 25.4 * 72.0, 0.5);
}

} // namespace
