// The program itself printing from the command line (`quenwick -p FILE`), as
// a process of its own with settings of its own: without a display, with the
// offscreen platform, and on a display when this machine has one. A file it
// cannot read or a PDF it cannot write ends the run at once, non-zero, with
// the reason on standard error; nothing waits for an answer.

#include "design_run.h"

#include "app/command_line.h"

#include "design/design_models.h"
#include "pll/loop_filter.h"
#include "pll/loop_filter_manager.h"

#include <QPrinterInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <regex>
#include <unistd.h>

namespace {

using namespace apptest;

struct Ran {
    bool ended = false;
    int code = -1;
    bool crashed = false;
    std::string err;
    double seconds = 0;
};

// How the program finds its screen: `platform` empty leaves the choice to the
// program; `display` false removes every display from the environment.
struct Screen {
    const char* name;
    const char* platform;
    bool display;
};

class CommandLinePrint : public AppRun {
protected:
    ~CommandLinePrint() override { QuenwickDoc::Services().newSpecification = nullptr; }

    // A design of `chip` made and saved as File > New and Save As do, after
    // `change` when one is given.
    fs::path SavedDesign(const std::string& chip, std::function<void(QuenwickDoc&)> change = nullptr) {
        const fs::path design = dir.path / "designs" / (chip + ".qor");
        fs::create_directories(design.parent_path());
        EXPECT_TRUE(Start({"--no-splash"}));
        NewDesignsOf(chip);
        CChildFrame* frame = app->OpenNewDocument();
        QApplication::processEvents();
        EXPECT_NE(DesignOf(frame), nullptr);
        if (change && DesignOf(frame)) {
            change(*DesignOf(frame));
            Settle();
        }
        presenter.savePath = design;
        EXPECT_TRUE(app->mainFrame->Route().Execute(appcmd::kFileSaveAs));
        Exit();
        EXPECT_TRUE(fs::is_regular_file(design));
        return design;
    }

    // The screens to try: none, offscreen, and this machine's display if it has one.
    static std::vector<Screen> Screens() {
        std::vector<Screen> screens = {{"no display", "", false}, {"offscreen", "offscreen", false}};
        if (!qEnvironmentVariable("DISPLAY").isEmpty()) {
            screens.push_back({"the display, platform left to the program", "", true});
            screens.push_back({"the display's own platform", "xcb", true});
        }
        return screens;
    }

    Ran Run(const QStringList& arguments, const Screen& screen) {
        const fs::path home = dir.path / "home";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(home.string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((home / "config").string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString((home / "data").string()));
        env.remove("QT_QPA_PLATFORM");
        if (*screen.platform) env.insert("QT_QPA_PLATFORM", screen.platform);
        if (!screen.display) {
            env.remove("DISPLAY");
            env.remove("WAYLAND_DISPLAY");
        }
        QProcess run;
        run.setProcessEnvironment(env);
        const auto begin = std::chrono::steady_clock::now();
        run.start(QString::fromStdString((StageDir() / "bin" / "quenwick").string()), arguments);
        Ran r;
        if (!run.waitForStarted(10000)) return r;
        // Far more than a print takes: a run that is still going waits for an answer.
        r.ended = run.waitForFinished(60000);
        if (!r.ended) {
            run.kill();
            run.waitForFinished(5000);
        }
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        r.crashed = run.exitStatus() != QProcess::NormalExit;
        r.code = run.exitCode();
        r.err = run.readAllStandardError().toStdString();
        return r;
    }

    // The display could not be reached: nothing to learn from that screen here.
    static bool NoDisplayHere(const Ran& r) {
        return r.err.find("could not connect to display") != std::string::npos;
    }

    AnsweringPresenter presenter;
};

// The lines of one section of a settings text, its header first; empty when
// the text has no such section.
std::string SectionOf(const std::string& settings, const std::string& section) {
    const std::string header = "[" + section + "]\n";
    const std::size_t begin = settings.find(header);
    if (begin == std::string::npos) return {};
    const std::size_t end = settings.find("\n[", begin);
    return settings.substr(begin, end == std::string::npos ? std::string::npos : end + 1 - begin);
}

// A command line the program cannot follow ends the run before the toolkit
// starts: the reason and the usage on standard error and exit code 2, the same
// with a display or without one; no window opens and no setting is written.
TEST_F(CommandLinePrint, AWrongCommandLineShowsTheUsageWithOrWithoutADisplay) {
    const fs::path design = dir.path / "designs" / "ZR412.qor";
    WriteText(design, "not read: the command line is wrong before it");
    const QString file = QString::fromStdString(design.string());
    const struct {
        QStringList arguments;
        const char* reason;
    } cases[] = {
        {{"-p"}, "-p was given without the design FILE to print."},
        {{"-pt", file}, "-pt was given without the PRINTER to print on."},
        {{"--bogus", file}, "The option --bogus is not one of quenwick's options."},
    };
    for (const Screen& screen : Screens()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(screen.name) + ": " + c.arguments.join(' ').toStdString());
            const Ran r = Run(c.arguments, screen);
            ASSERT_TRUE(r.ended) << "the run waited; it said:\n" << r.err;
            EXPECT_FALSE(r.crashed) << r.err;
            EXPECT_EQ(r.code, 2) << r.err;
            EXPECT_EQ(r.err, std::string("quenwick: ") + c.reason + "\n" + CommandLineUsage());
            EXPECT_FALSE(fs::exists(dir.path / "home" / "config")) << "the program started";
        }
    }
}

TEST_F(CommandLinePrint, AFileThatIsNoDesignEndsTheRunAtOnceWithTheReason) {
    const fs::path good = SavedDesign("ZR402");
    const std::string bytes = ReadText(good);
    const fs::path bad = dir.path / "bad";
    std::mt19937 random(20261217);
    std::string noise(4096, '\0');
    for (char& c : noise) c = static_cast<char>(random() & 0xff);
    WriteText(bad / "empty.qor", "");
    WriteText(bad / "noise.qor", noise);
    WriteText(bad / "truncated.qor", bytes.substr(0, bytes.size() / 2));
    fs::create_directories(bad / "folder.qor");

    for (const Screen& screen : Screens()) {
        for (const char* name : {"empty.qor", "noise.qor", "truncated.qor", "folder.qor"}) {
            SCOPED_TRACE(std::string(screen.name) + ": " + name);
            const Ran r = Run({"-p", QString::fromStdString((bad / name).string())}, screen);
            if (NoDisplayHere(r)) break;
            ASSERT_TRUE(r.ended) << "the run waited; it said:\n" << r.err;
            EXPECT_FALSE(r.crashed) << r.err;
            EXPECT_NE(r.code, 0) << r.err;
            // The reader's reason names the file it could not read.
            EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("printed to"), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(bad / (fs::path(name).stem().string() + ".pdf")));
            // Loading the program's data takes a moment; reading the file none.
            EXPECT_LT(r.seconds, 20.0) << r.err;
        }
    }
}

TEST_F(CommandLinePrint, AGoodDesignPrintsWithoutADisplayAndAPdfThatCannotBeWrittenIsSaid) {
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a printer is set up here: -p prints on it";
    const fs::path design = SavedDesign("ZR412");
    const fs::path pdf = dir.path / "designs" / "ZR412.pdf";
    const Screen none = Screens()[0];

    Ran r = Run({"-p", QString::fromStdString(design.string())}, none);
    ASSERT_TRUE(r.ended) << r.err;
    EXPECT_FALSE(r.crashed) << r.err;
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(IsPdf(pdf)) << r.err;
    EXPECT_NE(r.err.find("printed to " + pdf.string()), std::string::npos) << r.err;
    fs::remove(pdf);

    // Where the PDF should go, nothing can be written: a folder stands in its
    // place, an older PDF there is read-only (which stops root as well), or,
    // for other users, the design's folder is read-only. An older PDF keeps
    // every byte. An older PDF that may be written in a read-only folder is
    // written in place.
    struct Case {
        const char* what;
        bool olderPdf;
        std::function<void()> make;
        std::function<void()> undo;
        std::string reason; // empty: printed
    };
    const fs::path folder = design.parent_path();
    const std::string older = "%PDF-1.4\n% an earlier print of this design\n%%EOF\n";
    const auto readOnlyFolder = [&] {
        fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
    };
    const auto writableFolder = [&] {
        fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    };
    std::vector<Case> cases = {
        {"a folder in the PDF's place", false, [&] { fs::create_directories(pdf); }, [&] { fs::remove(pdf); },
         "a folder of that name stands in its place."},
        {"a read-only older PDF", true, [&] { fs::permissions(pdf, fs::perms(0444)); },
         [&] { fs::permissions(pdf, fs::perms(0644)); },
         "the file is read-only. The file that was there is unchanged."},
    };
    if (::geteuid() != 0) {
        cases.push_back({"a read-only folder", false, readOnlyFolder, writableFolder,
                         "the folder " + folder.string() + " may not be written."});
        cases.push_back({"a read-only folder with an older PDF", true, readOnlyFolder, writableFolder, ""});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.olderPdf) WriteText(pdf, older);
        c.make();
        r = Run({"-p", QString::fromStdString(design.string())}, none);
        c.undo();
        ASSERT_TRUE(r.ended) << r.err;
        EXPECT_FALSE(r.crashed) << r.err;
        if (c.reason.empty()) {
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_TRUE(IsPdf(pdf)) << r.err;
            EXPECT_NE(ReadText(pdf), older);
        } else {
            EXPECT_NE(r.code, 0) << r.err;
            EXPECT_NE(r.err.find("The design could not be printed to " + pdf.string() + ": " + c.reason),
                      std::string::npos)
                << r.err;
            EXPECT_EQ(r.err.find("printed to " + pdf.string() + "\n"), std::string::npos) << r.err;
            if (c.olderPdf) {
                EXPECT_EQ(ReadText(pdf), older);
            } else {
                EXPECT_FALSE(fs::is_regular_file(pdf));
            }
        }
        // Nothing of the print is left beside the design.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()),
                  fs::exists(pdf) ? 2 : 1)
            << r.err;
        fs::remove(pdf);
    }
}

// A print run never writes over the design it prints: not when the design's
// own name ends in .pdf, nor when the PDF's name leads to the design through
// a symbolic link or is a second hard link of it. A PDF name that is a link
// elsewhere gets the print in the file it leads to, and stays a link.
TEST_F(CommandLinePrint, APrintNeverWritesOverItsDesignAndWritesThroughALink) {
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a printer is set up here: -p prints on it";
    const fs::path saved = SavedDesign("ZR412");
    const fs::path folder = saved.parent_path();
    const std::string bytes = ReadText(saved);
    struct Case {
        const char* what;
        const char* design;
        std::function<void(const fs::path& design)> link;
    };
    const Case cases[] = {
        {"a design named .pdf", "named.pdf", [](const fs::path&) {}},
        {"a PDF that links to the design", "linked.qor",
         [](const fs::path& d) { fs::create_symlink(d.filename(), fs::path(d).replace_extension(".pdf")); }},
        {"a PDF that is a second hard link", "hard.qor",
         [](const fs::path& d) { fs::create_hard_link(d, fs::path(d).replace_extension(".pdf")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path design = folder / c.design;
        fs::copy_file(saved, design);
        c.link(design);
        const fs::path pdf = fs::path(design).replace_extension(".pdf");
        const bool wasLink = fs::is_symlink(pdf);
        const Ran r = Run({"-p", QString::fromStdString(design.string())}, Screens()[0]);
        ASSERT_TRUE(r.ended) << r.err;
        EXPECT_FALSE(r.crashed) << r.err;
        EXPECT_NE(r.code, 0) << r.err;
        EXPECT_NE(r.err.find("The design could not be printed to " + pdf.string() +
                             ": that file is the design itself. The design is unchanged."),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(ReadText(design), bytes);
        EXPECT_EQ(fs::is_symlink(pdf), wasLink);
    }

    // A PDF name that is a link to another folder, first dangling, then to
    // an older PDF: the print goes where the link leads.
    const fs::path elsewhere = dir.path / "prints" / "ZR412 print.pdf";
    fs::create_directories(elsewhere.parent_path());
    const fs::path link = folder / "ZR412.pdf";
    fs::create_symlink(elsewhere, link);
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "a link to an older PDF" : "a dangling link");
        if (older) WriteText(elsewhere, "%PDF-1.4\n% older\n%%EOF\n");
        const Ran r = Run({"-p", QString::fromStdString(saved.string())}, Screens()[0]);
        ASSERT_TRUE(r.ended) << r.err;
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_TRUE(IsPdf(elsewhere)) << r.err;
        EXPECT_GT(fs::file_size(elsewhere), 1000u);
        fs::remove(elsewhere);
    }
}

// A design whose loop filter cannot be built (a loop bandwidth far above
// what the chip's charge pump and VCO allow) has no analysis to print: the
// run says why and fails, whichever printer it was asked for, and a PDF of
// an earlier print keeps every byte.
TEST_F(CommandLinePrint, ADesignThatCannotBeComputedPrintsNothingAndKeepsAnOlderPdf) {
    const fs::path design = SavedDesign("ZR412", [](QuenwickDoc& doc) {
        ELO_LoopFilter* filter = CurrentLoopFilter(doc.Models().loopFilters.get());
        ASSERT_NE(filter, nullptr);
        ASSERT_EQ(filter->loopBandwidth.EnterValue(2500e3, 0, 1), 1);
    });
    const fs::path pdf = dir.path / "designs" / "ZR412.pdf";
    const std::string older = "%PDF-1.4\n% an earlier print of this design\n%%EOF\n";

    const QString file = QString::fromStdString(design.string());
    for (const QStringList& arguments :
         {QStringList{"-p", file}, QStringList{"-pt", file, "No Such Printer"}}) {
        for (const bool olderPdf : {true, false}) {
            SCOPED_TRACE(arguments.join(' ').toStdString() + (olderPdf ? ", an older PDF" : ", no PDF"));
            if (olderPdf) WriteText(pdf, older);
            const Ran r = Run(arguments, Screens()[0]);
            ASSERT_TRUE(r.ended) << r.err;
            EXPECT_FALSE(r.crashed) << r.err;
            EXPECT_NE(r.code, 0) << r.err;
            EXPECT_NE(r.err.find("Error 201: Loop Filter Error - "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("cannot be built"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("printed to"), std::string::npos) << r.err;
            if (olderPdf) {
                EXPECT_EQ(ReadText(pdf), older);
            } else {
                EXPECT_FALSE(fs::exists(pdf));
            }
            fs::remove(pdf);
        }
    }
}

// A design left in task mode prints as File > Print prints its first sheet
// with task mode off: the report, with the design's chip in it, not the
// page of tasks. What the user last chose for the file stays as it was.
TEST_F(CommandLinePrint, ADesignLeftInTaskModePrintsItsReportAndKeepsItsTaskMode) {
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a printer is set up here: -p prints on it";
    const fs::path design = SavedDesign("ZR412");
    const fs::path pdf = dir.path / "designs" / "ZR412.pdf";
    // The run's own settings are those the design was saved with: a new
    // design starts in task mode, and saving it remembers that for its file.
    const fs::path saved = dir.path / "config/Pellworth/Quenwick.conf";
    const fs::path settings = dir.path / "home/config/Pellworth/Quenwick.conf";
    const std::string taskModes = SectionOf(ReadText(saved), "Task Mode");
    ASSERT_NE(taskModes.find("=1\n"), std::string::npos) << taskModes;
    fs::create_directories(settings.parent_path());
    fs::copy_file(saved, settings);

    const Ran r = Run({"-p", QString::fromStdString(design.string())}, Screens()[0]);
    ASSERT_TRUE(r.ended) << r.err;
    EXPECT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(IsPdf(pdf)) << r.err;
    const std::optional<std::string> text = PdfText(pdf);
    if (!text) GTEST_SKIP() << "pdftotext is not installed";
    // The report's heading names the design's file; its summary of settings, the chip.
    EXPECT_NE(text->find("ZR412.qor analysed at"), std::string::npos) << *text;
    EXPECT_TRUE(std::regex_search(*text, std::regex("\\bChip +ZR412\\b"))) << *text;
    EXPECT_EQ(text->find("Tasks for a"), std::string::npos) << *text;
    EXPECT_EQ(SectionOf(ReadText(settings), "Task Mode"), taskModes);
}

} // namespace
