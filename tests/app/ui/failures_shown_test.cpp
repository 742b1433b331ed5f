// A design that cannot be analysed says so wherever it is seen: its log
// shows what stopped the first recalculation however the design was opened
// (the command line lays the window out after the design is read), and its
// report holds no figure of an earlier analysis but the error instead, live,
// after Save As, in print and after reopening; the next good run brings the
// report back. Pictures of the log after a command-line open and of the
// failed design's report go to build/review/failures_shown/.

#include "design_run.h"

#include "../../design/ui/new_design_fixture.h"
#include "design/design_models.h"
#include "drawing/plot_frames.h"
#include "drawing/worksheet.h"
#include "framework/command_ids.h"
#include "framework/rich_edit_doc.h"
#include "framework/ui/log_view.h"
#include "framework/ui/rich_edit_view.h"
#include "framework/ui/workbook_view.h"
#include "platform/ui/printing.h"
#include "pll/loop_filter.h"
#include "pll/loop_filter_manager.h"
#include "pll/vco_object.h"

#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>

namespace {

using namespace apptest;

// Sections that only an analysis writes into the report.
const char* const kAnalysisSections[] = {"Phase Noise Table", "VCO Data",   "Loop Statistics",
                                         "Loop as analysed",  "Lock Times", "Summary of Settings"};

std::string ReportText(QuenwickDoc* doc) {
    return doc->reportDoc->text.TextUtf8();
}

std::string LogText(CChildFrame* frame) {
    return frame->logView->toPlainText().toStdString();
}

// The lines of a report that carry figures of its analysis: the loop as
// analysed and the loop filter's parts in the summary of settings.
std::vector<std::string> FigureLines(const std::string& report) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < report.size()) {
        std::size_t end = report.find('\n', begin);
        if (end == std::string::npos) end = report.size();
        const std::string line = report.substr(begin, end - begin);
        for (const char* start : {"  Loop as analysed", "Loop Bandwidth\t", "C1\t", "R2\t"})
            if (line.rfind(start, 0) == 0) lines.push_back(line);
        begin = end + 1;
    }
    return lines;
}

// The loop filter's error as the log gives it.
const std::vector<const char*> kFilterError = {"Error 201: Loop Filter Error - C1 of ", "cannot be built"};

void ExpectNotAnalysed(const std::string& report, const std::string& title,
                       const std::vector<std::string>& earlierFigures, const char* when,
                       const std::vector<const char*>& error = kFilterError) {
    SCOPED_TRACE(when);
    EXPECT_NE(report.find(title + " could not be analysed at "), std::string::npos) << report;
    for (const char* part : error) EXPECT_NE(report.find(part), std::string::npos) << report;
    for (const char* section : kAnalysisSections)
        EXPECT_EQ(report.find(section), std::string::npos) << section;
    for (const std::string& figure : earlierFigures)
        EXPECT_EQ(report.find(figure), std::string::npos) << figure;
}

// The log shows the error of the design's first recalculation, just as a
// Recalc All by hand writes it.
void ExpectLogShowsTheError(CChildFrame* frame, const char* how) {
    SCOPED_TRACE(how);
    EXPECT_GT(frame->logView->RowHeight(), 0);
    const std::string log = LogText(frame);
    EXPECT_NE(log.find("\tError 201: Loop Filter Error - C1 of "), std::string::npos) << log;
    EXPECT_NE(log.find("\tProcessing Terminated due to error"), std::string::npos) << log;
    ASSERT_TRUE(frame->Route().Execute(cmd::kRecalcAll));
    Settle();
    EXPECT_EQ(LogText(frame), log);
}

// The report page as it prints, as text.
std::string PrintedReport(QuenwickDoc* doc, const fs::path& pdf) {
    YARichEditView view(doc->reportDoc);
    view.OnInitialUpdate();
    {
        QPdfWriter writer(QString::fromStdString(pdf.string()));
        qw::PrintTextDocument(*view.document(), writer, YARichEditView::kPrintMarginTwips);
    }
    QProcess text;
    text.start(QStandardPaths::findExecutable("pdftotext"), {QString::fromStdString(pdf.string()), "-"});
    if (!text.waitForFinished(30000)) return {};
    return text.readAllStandardOutput().toStdString();
}

class FailuresShown : public AppRun {
protected:
    ~FailuresShown() override {
        QuenwickDoc::Services().newSpecification = nullptr;
        QuenwickDoc::Services().runDesignWizard = nullptr;
    }
    AnsweringPresenter presenter;
};

// Whatever else writes the report or draws a text frame (moved list rows, a
// new VCO, sheets made afresh) reads how the last run ended as the run does:
// the failed design's report and frames show no figure of the design before.
TEST_F(FailuresShown, DesignPropertiesOnAFailedDesignBringsBackNoEarlierFigures) {
    ASSERT_TRUE(Start({"--no-splash"}));
    NewDesignsOf("ZR412");
    CChildFrame* frame = ShowNewDesign();
    QuenwickDoc* doc = DesignOf(frame);
    ASSERT_NE(doc, nullptr);
    const std::vector<std::string> figures = FigureLines(ReportText(doc));
    ASSERT_EQ(figures.size(), 4u) << ReportText(doc);
    ELO_LoopFilter* filter = CurrentLoopFilter(doc->Models().loopFilters.get());
    ASSERT_NE(filter, nullptr);
    ASSERT_EQ(filter->loopBandwidth.EnterValue(2500e3, 1, 1), 1);
    Settle();
    ExpectNotAnalysed(ReportText(doc), "Design1", figures, "as typed");

    // Design Properties: a library VCO instead of the chip's own. The loop
    // filter can be built for it, but the run stops in the transient.
    std::shared_ptr<VCOContext> vco = designtest::LibraryVco("HRF-V868");
    ASSERT_NE(vco, nullptr);
    QuenwickDoc::Services().runDesignWizard = [vco](DesignSpecification& pending) {
        designtest::UseLibraryVco(pending, "HRF-V868", *vco);
        return true;
    };
    ASSERT_TRUE(frame->Route().Execute(QuenwickDoc::kDesignProperties));
    Settle();
    ASSERT_TRUE(doc->Models().vco->IsExternal());
    ASSERT_TRUE(doc->manager->LastRunStopped()) << LogText(frame);
    const std::vector<const char*> transientError = {"Error 203: Transient Simulation Failure - ",
                                                     "Volts is out of Phase Detector Range"};
    EXPECT_NE(LogText(frame).find(transientError[0]), std::string::npos) << LogText(frame);
    ExpectNotAnalysed(ReportText(doc), "Design1", figures, "after Design Properties", transientError);

    // Every text frame says so too, those below the loop filter and the
    // others that the stopped full run did not reach.
    int frames = 0;
    for (YAWorkbookSheet* s = doc->sheets.head; s; s = s->next)
        if (auto* sheet = dynamic_cast<CYADoc*>(s))
            for (DrawObject* o = sheet->objects.head; o; o = o->next)
                if (auto* text = dynamic_cast<PlotFormattedText*>(o); text && text->result) {
                    ++frames;
                    EXPECT_TRUE(text->ShowsStaleText()) << text->resultName;
                    EXPECT_EQ(text->CopiedText(), "") << text->resultName;
                }
    EXPECT_GT(frames, 0);
    // Task mode shows other sheets and refreshes the list.
    ASSERT_TRUE(frame->Route().Execute(QuenwickDoc::kTaskMode));
    Settle();
    ExpectNotAnalysed(ReportText(doc), "Design1", figures, "in task mode", transientError);
    presenter.answer = qw::MsgResult::No;
    Exit();
}

TEST_F(FailuresShown, ADesignThatCannotBeAnalysedShowsItsErrorInTheLogAndTheReportHoweverItIsOpened) {
    ASSERT_TRUE(Start({"--no-splash"}));
    NewDesignsOf("ZR412");
    CChildFrame* frame = ShowNewDesign();
    QuenwickDoc* doc = DesignOf(frame);
    ASSERT_NE(doc, nullptr);
    // The new design's first recalculation warns about its crystal.
    EXPECT_GT(frame->logView->RowHeight(), 0);
    const std::string good = ReportText(doc);
    ASSERT_EQ(good.find("could not be analysed"), std::string::npos);
    const std::vector<std::string> figures = FigureLines(good);
    ASSERT_EQ(figures.size(), 4u) << good;

    // 2.5 MHz asks for a C1 of a few hundred femtofarads, which cannot be built.
    ELO_LoopFilter* filter = CurrentLoopFilter(doc->Models().loopFilters.get());
    ASSERT_NE(filter, nullptr);
    ASSERT_EQ(filter->loopBandwidth.EnterValue(2500e3, 1, 1), 1);
    Settle();
    ExpectNotAnalysed(ReportText(doc), "Design1", figures, "as typed");
    ASSERT_TRUE(frame->Route().Execute(cmd::kRecalcAll));
    ExpectNotAnalysed(ReportText(doc), "Design1", figures, "after Recalc All");

    const fs::path design = dir.path / "zr412_failed.qor";
    presenter.savePath = design;
    ASSERT_TRUE(app->mainFrame->Route().Execute(appcmd::kFileSaveAs));
    ExpectNotAnalysed(ReportText(doc), "zr412_failed.qor", figures, "after Save As");
    if (!QStandardPaths::findExecutable("pdftotext").isEmpty())
        ExpectNotAnalysed(PrintedReport(doc, dir.path / "report.pdf"), "zr412_failed.qor", figures,
                          "in print");

    // File > Open.
    ASSERT_TRUE(app->mainFrame->Route().Execute(appcmd::kFileClose));
    Settle();
    app->askOpenPath = [&] { return design.string(); };
    app->OnCommand(appcmd::kFileOpen);
    Settle();
    frame = app->mainFrame->ActiveChildFrame();
    ASSERT_NE(frame, nullptr);
    doc = DesignOf(frame);
    ExpectNotAnalysed(ReportText(doc), "zr412_failed.qor", figures, "opened");
    ExpectLogShowsTheError(frame, "File > Open");

    // A bandwidth that can be built brings the whole report back.
    filter = CurrentLoopFilter(doc->Models().loopFilters.get());
    ASSERT_EQ(filter->loopBandwidth.EnterValue(100e3, 1, 1), 1);
    Settle();
    const std::string again = ReportText(doc);
    EXPECT_NE(again.find("zr412_failed.qor analysed at "), std::string::npos) << again;
    EXPECT_EQ(again.find("could not be analysed"), std::string::npos);
    for (const char* section : kAnalysisSections)
        EXPECT_NE(again.find(section), std::string::npos) << section;
    EXPECT_EQ(FigureLines(again), figures);
    Exit();

    // The command line, in a first run (no window placement of its own yet:
    // the window opens maximised on a screen too low for the worksheets'
    // ideal height and the log's row besides).
    fs::remove(dir.path / "config/Pellworth/Quenwick.conf");
    ASSERT_TRUE(Start({"--no-splash", design.string()}));
    Settle();
    frame = app->mainFrame->ActiveChildFrame();
    ASSERT_NE(frame, nullptr);
    doc = DesignOf(frame);
    ExpectNotAnalysed(ReportText(doc), "zr412_failed.qor", figures, "command line");
    EXPECT_TRUE(app->mainFrame->grab().toImage().save(QString::fromStdString(
        (qwtest::ReviewDir("failures_shown") / "log_after_command_line_open.png").string())));
    ExpectLogShowsTheError(frame, "command line");

    // The report as its tab shows it.
    ASSERT_TRUE(frame->Route().Execute(QuenwickDoc::kTaskMode));
    ASSERT_TRUE(frame->workbookView->tabStrip->SelectTabByName("Report"));
    Settle();
    EXPECT_TRUE(app->mainFrame->grab().toImage().save(QString::fromStdString(
        (qwtest::ReviewDir("failures_shown") / "report_of_failed_design.png").string())));
    Exit();
}

} // namespace
