// Every chip through the whole application: File > New makes a design from
// the chip's typical design record (what the new-design wizard hands over on
// Finish), Recalc All leaves no error in the log, every worksheet draws,
// Save As writes the design, Close and Open bring it back with the same
// parameter list and the same file contents, it prints, and Program writes
// its hand-off file. The program itself prints designs from the command line
// (`quenwick -p FILE`) as a separate process.

#include "design_run.h"

#include "design/design_file.h"
#include "design/design_models.h"
#include "design/worksheet_layouts.h"
#include "framework/param_list.h"
#include "framework/ui/log_view.h"
#include "framework/ui/param_list_view.h"
#include "framework/ui/workbook_view.h"
#include "pll/loop_filter.h"
#include "pll/loop_filter_manager.h"

#include <QImage>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>

namespace {

using namespace apptest;

// The share of pixels that differ from the picture's most common colour.
double DrawnShare(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, long> counts;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) ++counts[image.pixel(x, y)];
    long most = 0, all = 0;
    for (const auto& [colour, n] : counts) {
        most = std::max(most, n);
        all += n;
    }
    return all ? 1.0 - static_cast<double>(most) / static_cast<double>(all) : 0.0;
}

std::vector<std::string> ListText(CChildFrame* frame) {
    std::vector<std::string> lines;
    frame->listPane->Model().ExportText(lines);
    return lines;
}

std::vector<std::uint8_t> DesignBytes(QuenwickDoc& doc) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(SaveDesignBytes(doc.Context(), bytes, error)) << error;
    return bytes;
}

// Lines of the log that tell of an error: the run stopped, or a message
// that names an error. Warnings are the design's own business.
std::vector<std::string> ErrorLines(const QString& log) {
    std::vector<std::string> errors;
    for (const QString& line : log.split('\n'))
        if (line.contains("Processing Terminated") || line.contains("Error", Qt::CaseInsensitive))
            errors.push_back(line.toStdString());
    return errors;
}

// The parameter list's rows as a sorted list. Where the rows stand may
// differ: a new design's external VCO moves its rows to the PLL's first row
// after the first recalculation, an opened one attaches them after the PLL's
// block.
std::vector<std::string> ComparableRows(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

ViewTab* TabNamed(CYAWorkbookView* view, const std::string& name) {
    for (ViewTab* t = view->tabStrip->head; t; t = t->next)
        if (t->name == name) return t;
    return nullptr;
}

class EndToEnd : public AppRun {
protected:
    ~EndToEnd() override { QuenwickDoc::Services().newSpecification = nullptr; }
    bool Enabled(qw::CommandId id) { return app->mainFrame->Route().Query(id).enabled; }
    bool Run(qw::CommandId id) { return app->mainFrame->Route().Execute(id); }

    AnsweringPresenter presenter;
    FakeProgrammer programmer;
};

TEST_F(EndToEnd, EveryChipIsDesignedSavedOpenedPrintedAndHandedOver) {
    ASSERT_TRUE(Start({"--no-splash"}));
    programmer.Install();
    app->mainFrame->showNormal();
    app->mainFrame->resize(1400, 1000);
    QApplication::processEvents();
    // Without a printer the design prints to a PDF file beside it.
    const bool toPdf = QPrinterInfo::defaultPrinter().isNull();
    const fs::path designs = dir.path / "designs";
    fs::create_directories(designs);

    int integratedDesigns = 0;
    for (const std::string chip : kDesignChips) {
        SCOPED_TRACE(chip);
        // The chip's programming program, alone in its folder.
        const fs::path programs = dir.path / "programs" / chip;
        WriteText(programs / (chip + "Eval.exe"), "program");
        app->SetProgrammerFolder(programs.string());

        // File > New.
        NewDesignsOf(chip);
        CChildFrame* frame = app->OpenNewDocument();
        QApplication::processEvents();
        QuenwickDoc* doc = DesignOf(frame);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->Context().Spec().chipName, chip);
        EXPECT_EQ(presenter.Texts(), std::vector<std::string>());
        EXPECT_EQ(ErrorLines(frame->logView->toPlainText()), std::vector<std::string>());
        EXPECT_TRUE(doc->Context().programFound);
        // A chip with a loop filter of its own is designed with it.
        const bool ownFilter =
            (doc->Context().Spec().chipRecord->featureFlags & SynthChipContext::IntegratedLoopFilter) != 0;
        EXPECT_EQ(CurrentLoopFilter(doc->Models().loopFilters.get())->GetTypeName() == "Integrated",
                  ownFilter);
        integratedDesigns += ownFilter ? 1 : 0;

        // Every worksheet as its tab shows it (the receiver's sheets of a
        // transmitter design are hidden; they are drawn all the same).
        ASSERT_TRUE(Run(QuenwickDoc::kTaskMode));
        QApplication::processEvents();
        for (const std::string& name : StandardWorksheetNames()) {
            ViewTab* tab = TabNamed(frame->workbookView, name);
            ASSERT_NE(tab, nullptr) << name;
            if (tab->visible) {
                ASSERT_TRUE(frame->workbookView->tabStrip->SelectTabByName(name)) << name;
                QApplication::processEvents();
                EXPECT_EQ(frame->workbookView->shownView, tab->view) << name;
            } else {
                tab->view->resize(frame->workbookView->shownView->size());
            }
            const double drawn = DrawnShare(tab->view->grab().toImage());
            EXPECT_GT(drawn, 0.005) << name;
        }
        const std::vector<std::string> list = ListText(frame);
        const std::vector<std::uint8_t> bytes = DesignBytes(*doc);
        EXPECT_GT(list.size(), 20u);

        // Save As, Close, Open.
        const fs::path design = designs / (chip + ".qor");
        presenter.savePath = design;
        ASSERT_TRUE(Run(appcmd::kFileSaveAs));
        ASSERT_TRUE(fs::exists(design));
        EXPECT_FALSE(doc->HasUnsavedChanges());
        ASSERT_TRUE(Run(appcmd::kFileClose));
        QApplication::processEvents();
        EXPECT_EQ(presenter.Texts(), std::vector<std::string>());
        ASSERT_TRUE(app->mainFrame->ChildFrames().empty());

        frame = app->OpenDocumentFile(design.string());
        QApplication::processEvents();
        doc = DesignOf(frame);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(presenter.Texts(), std::vector<std::string>());
        EXPECT_EQ(ErrorLines(frame->logView->toPlainText()), std::vector<std::string>());
        EXPECT_EQ(ComparableRows(ListText(frame)), ComparableRows(list));
        EXPECT_TRUE(DesignBytes(*doc) == bytes) << "the opened design differs from the saved one";

        // Printed as the command line prints it, in this process.
        const fs::path pdf = designs / (chip + ".pdf");
        if (toPdf) {
            ASSERT_TRUE(app->PrintDocumentDirect(frame, ""));
            EXPECT_TRUE(IsPdf(pdf));
            fs::remove(pdf);
            presenter.Texts();
        }

        // Program writes the hand-off file and starts the chip's program.
        // The one chip the command is never offered for hands over the same way.
        const fs::path handoffFile = designs / (chip + ".txt");
        programmer.starts.clear();
        if (doc->Context().Spec().chipCode == 4040) {
            EXPECT_FALSE(Enabled(QuenwickDoc::kProgram));
            std::string error;
            EXPECT_TRUE(handoff::RunHandoff(design.string(), doc->Context(), programs.string(),
                                            QuenwickDoc::Services().launchProgrammer, error))
                << error;
        } else {
            ASSERT_TRUE(Run(QuenwickDoc::kProgram));
        }
        EXPECT_EQ(presenter.Texts(), std::vector<std::string>());
        ASSERT_EQ(programmer.starts.size(), 1u);
        EXPECT_EQ(programmer.starts[0].first, (programs / (chip + "Eval.exe")).string());
        EXPECT_EQ(programmer.starts[0].second, std::vector<std::string>{handoffFile.string()});
        EXPECT_NE(ReadText(handoffFile).find("\n[Phy]\nChip=" + chip + "\n"), std::string::npos);

        ASSERT_TRUE(Run(appcmd::kFileClose));
        QApplication::processEvents();
        EXPECT_EQ(presenter.Texts(), std::vector<std::string>());
    }
    EXPECT_EQ(integratedDesigns, 1); // ZR414
    Exit();
    if (!toPdf) return;

    // The program prints from the command line, as a process of its own, with
    // settings of its own. A few chips: a transmitter, a transceiver with the
    // receiver's LO keys and one without.
    const fs::path home = dir.path / "home";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", QString::fromStdString(home.string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home / "config").string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString((home / "data").string()));
    const QString program = QString::fromStdString((StageDir() / "bin" / "quenwick").string());
    for (const char* chip : {"ZR402", "ZR412", "ZR421"}) {
        SCOPED_TRACE(chip);
        const fs::path design = designs / (std::string(chip) + ".qor");
        const fs::path pdf = designs / (std::string(chip) + ".pdf");
        QProcess run;
        run.setProcessEnvironment(environment);
        run.start(program, {"-p", QString::fromStdString(design.string())});
        ASSERT_TRUE(run.waitForStarted(10000));
        const bool ended = run.waitForFinished(60000);
        if (!ended) run.kill();
        const std::string output = run.readAllStandardError().toStdString();
        ASSERT_TRUE(ended) << output;
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0) << output;
        EXPECT_EQ(ErrorLines(QString::fromStdString(output)), std::vector<std::string>());
        EXPECT_TRUE(IsPdf(pdf)) << output;
    }

    // The review picture: the first page of the transceiver's print.
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    if (pdftoppm.isEmpty()) return;
    const fs::path png = qwtest::ReviewDir("document") / "printed_ZR412_page1";
    QProcess render;
    render.start(pdftoppm, {"-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile",
                            QString::fromStdString((designs / "ZR412.pdf").string()),
                            QString::fromStdString(png.string())});
    ASSERT_TRUE(render.waitForFinished(30000));
    QImage page(QString::fromStdString(png.string() + ".png"));
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(DrawnShare(page), 0.005);
}

} // namespace
