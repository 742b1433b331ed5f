// Program and Configure Programming from the Design menu of a real design in
// the application: the design is saved first, the hand-off file lands beside
// it and the programming program gets that file as its one argument; what
// goes wrong is said and starts nothing. Configure Programming is driven
// with test events on its dialog.

#include "design_run.h"

#include "design/design_models.h"
#include "design/ui/configure_programming_dialog.h"
#include "platform/files.h"
#include "pll/loop_filter.h"
#include "pll/loop_filter_manager.h"

#include <QLineEdit>
#include <QListWidget>

namespace {

using namespace apptest;

class ProgramCommand : public AppRun {
protected:
    ~ProgramCommand() override { QuenwickDoc::Services().newSpecification = nullptr; }

    // A run whose programming folder holds `programs`; designs of `chip`.
    void StartWith(const fs::path& folder, const std::vector<std::string>& programs,
                   const std::string& chip) {
        fs::create_directories(folder);
        for (const std::string& p : programs) WriteText(folder / p, "program");
        ASSERT_TRUE(Start({"--no-splash"}));
        app->SetProgrammerFolder(folder.string());
        programmer.Install();
        NewDesignsOf(chip);
        app->mainFrame->showNormal();
        app->mainFrame->resize(1200, 900);
    }
    QuenwickDoc* NewDesign() {
        CChildFrame* frame = app->OpenNewDocument();
        QApplication::processEvents();
        return DesignOf(frame);
    }
    bool Enabled(qw::CommandId id) { return app->mainFrame->Route().Query(id).enabled; }
    bool Run(qw::CommandId id) { return app->mainFrame->Route().Execute(id); }

    AnsweringPresenter presenter;
    FakeProgrammer programmer;
};

TEST_F(ProgramCommand, SavesTheDesignFirstThenHandsTheFileToTheProgram) {
    const fs::path programs = dir.path / "eval programs";
    StartWith(programs, {"ZR411Eval.exe", "ZR412Eval.exe", "Notes.txt"}, "ZR411");
    QuenwickDoc* doc = NewDesign();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->Context().programFound);
    EXPECT_EQ(doc->Context().programName, "ZR411Eval");
    ASSERT_TRUE(Enabled(QuenwickDoc::kProgram));

    // A new design has no file yet: the user agrees to save and names it.
    const fs::path design = dir.path / "my designs" / "first \"try\".qor";
    fs::create_directories(design.parent_path());
    presenter.answer = qw::MsgResult::Ok;
    presenter.savePath = design;
    EXPECT_TRUE(Run(QuenwickDoc::kProgram));
    EXPECT_EQ(presenter.Texts(), std::vector<std::string>{"This will save your changes"});
    EXPECT_EQ(presenter.savePathQuestions, 1);
    EXPECT_TRUE(fs::exists(design));
    EXPECT_EQ(doc->GetPathName(), design);
    EXPECT_FALSE(doc->HasUnsavedChanges());

    const fs::path handoffFile = dir.path / "my designs" / "first \"try\".txt";
    ASSERT_EQ(programmer.starts.size(), 1u);
    EXPECT_EQ(programmer.starts[0].first, (programs / "ZR411Eval.exe").string());
    EXPECT_EQ(programmer.starts[0].second, std::vector<std::string>{handoffFile.string()});
    const std::string text = ReadText(handoffFile);
    EXPECT_EQ(text.rfind("\n[File]\npath=\"" + design.string() + "\"\nVersion=1\n\n[Phy]\nChip=ZR411\n", 0),
              0u)
        << text;

    // Saved and unchanged: Program hands over at once, without asking.
    presenter.answer.reset();
    EXPECT_TRUE(Run(QuenwickDoc::kProgram));
    EXPECT_EQ(presenter.Texts(), std::vector<std::string>());
    EXPECT_EQ(presenter.savePathQuestions, 1);
    EXPECT_EQ(programmer.starts.size(), 2u);
    presenter.answer = qw::MsgResult::No;
    Exit();
}

TEST_F(ProgramCommand, WhatGoesWrongIsSaidAndStartsNothing) {
    StartWith(dir.path / "programs", {"ZR412Eval.exe"}, "ZR412");
    // The hand-off file's place is taken by a folder: it cannot be written.
    fs::create_directories(dir.path / "blocked.txt");
    const struct {
        const char* what;
        qw::MsgResult answer;
        std::optional<fs::path> savePath;
        std::vector<std::string> messages; // after "This will save your changes"
        bool saved;
    } cases[] = {
        {"the user cancels the save", qw::MsgResult::Cancel, dir.path / "a.qor", {}, false},
        {"the user cancels the file name", qw::MsgResult::Ok, std::nullopt, {}, false},
        {"a name without .qor",
         qw::MsgResult::Ok,
         dir.path / "upper.QOR",
         {"Error: Filename must end in .qor, change filename with SaveAs and program again"},
         true},
        {"a hand-off file that cannot be written",
         qw::MsgResult::Ok,
         dir.path / "blocked.qor",
         {"The programming settings could not be written to \"" + (dir.path / "blocked.txt").string() + "\""},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QuenwickDoc* doc = NewDesign();
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(doc->Context().programFound);
        presenter.answer = c.answer;
        presenter.savePath = c.savePath;
        Run(QuenwickDoc::kProgram);
        std::vector<std::string> texts = presenter.Texts();
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front(), "This will save your changes");
        texts.erase(texts.begin());
        ASSERT_EQ(texts.size(), c.messages.size());
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(texts[i].rfind(c.messages[i], 0), 0u) << texts[i];
        EXPECT_EQ(!doc->GetPathName().empty(), c.saved);
        if (c.savePath) EXPECT_EQ(fs::exists(*c.savePath), c.saved);
        EXPECT_TRUE(programmer.starts.empty());
    }
    EXPECT_FALSE(fs::exists(dir.path / "upper.txt"));
    EXPECT_TRUE(fs::is_directory(dir.path / "blocked.txt"));
    // Closing a changed design asks once, for the design, not for its pages.
    ASSERT_NE(NewDesign(), nullptr);
    presenter.answer = qw::MsgResult::No;
    presenter.Texts();
    ASSERT_TRUE(Run(appcmd::kFileClose));
    QApplication::processEvents();
    EXPECT_EQ(presenter.Texts(), std::vector<std::string>{"Save changes to Design5?"});
    Exit();
}

// A design whose recalculation stopped at an error is not handed over: its
// registers would be an earlier design's, or none. Program says why and
// writes, saves and starts nothing, saved or not, as a print run refuses it.
TEST_F(ProgramCommand, ADesignThatCannotBeAnalysedIsNotHandedOver) {
    StartWith(dir.path / "programs", {"ZR412Eval.exe"}, "ZR412");
    QuenwickDoc* doc = NewDesign();
    ASSERT_NE(doc, nullptr);
    const fs::path design = dir.path / "failing.qor";
    ASSERT_TRUE(doc->OnSaveDocument(design));
    // 2.5 MHz asks for a C1 of a few hundred femtofarads, which cannot be built.
    ELO_LoopFilter* filter = CurrentLoopFilter(doc->Models().loopFilters.get());
    ASSERT_NE(filter, nullptr);
    ASSERT_EQ(filter->loopBandwidth.EnterValue(2500e3, 1, 1), 1);
    QApplication::processEvents();
    ASSERT_TRUE(doc->manager->LastRunStopped());
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "saved" : "changed");
        if (saved) ASSERT_TRUE(doc->OnSaveDocument(design));
        ASSERT_EQ(doc->HasUnsavedChanges(), !saved);
        const auto savedBytes = qw::ReadFileBytes(design);
        presenter.Texts();
        presenter.answer = qw::MsgResult::Ok;
        EXPECT_TRUE(Run(QuenwickDoc::kProgram));
        const std::vector<std::string> texts = presenter.Texts();
        ASSERT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
        EXPECT_EQ(texts[0].rfind("The design was not handed to the programming program: it could not be "
                                 "analysed.\nError 201: Loop Filter Error - C1 of ",
                                 0),
                  0u)
            << texts[0];
        EXPECT_NE(texts[0].find("cannot be built"), std::string::npos) << texts[0];
        EXPECT_TRUE(programmer.starts.empty());
        EXPECT_FALSE(fs::exists(dir.path / "failing.txt"));
        EXPECT_EQ(qw::ReadFileBytes(design), savedBytes);
        EXPECT_EQ(doc->HasUnsavedChanges(), !saved);
    }

    // A bandwidth that can be built: Program hands the design over again.
    ASSERT_EQ(filter->loopBandwidth.EnterValue(100e3, 1, 1), 1);
    QApplication::processEvents();
    ASSERT_TRUE(doc->OnSaveDocument(design));
    presenter.Texts();
    EXPECT_TRUE(Run(QuenwickDoc::kProgram));
    EXPECT_EQ(presenter.Texts(), std::vector<std::string>());
    EXPECT_EQ(programmer.starts.size(), 1u);
    EXPECT_TRUE(fs::exists(dir.path / "failing.txt"));
    presenter.answer = qw::MsgResult::No;
    Exit();
}

// The dialog as the user works it: clicks in the list, typing in the folder
// box, Update and OK.
struct DialogSteps {
    std::string pick;   // the list entry to click
    std::string folder; // typed in the folder box when not empty
    bool ok = true;
    QStringList listed; // what the list showed before the click
};

int Work(QDialog& d, DialogSteps& steps) {
    auto* dialog = qobject_cast<ConfigureProgrammingDialog*>(&d);
    if (!dialog) return QDialog::Rejected;
    dialog->show();
    QApplication::processEvents();
    if (!steps.folder.empty()) {
        dialog->FolderEdit()->selectAll();
        QTest::keyClick(dialog->FolderEdit(), Qt::Key_Delete);
        QTest::keyClicks(dialog->FolderEdit(), QString::fromStdString(steps.folder));
        QTest::mouseClick(
            dialog->findChild<QPushButton*>(QString("control%1").arg(ConfigureProgrammingDialog::kUpdate)),
            Qt::LeftButton);
    }
    QListWidget* list = dialog->ProgramList();
    steps.listed.clear();
    for (int i = 0; i < list->count(); ++i) steps.listed << list->item(i)->text();
    const auto found = list->findItems(QString::fromStdString(steps.pick), Qt::MatchExactly);
    if (!found.isEmpty())
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
    if (!steps.ok) {
        dialog->reject();
        return dialog->result();
    }
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    return dialog->result();
}

TEST_F(ProgramCommand, ConfigureProgrammingChoosesAmongTheFoldersPrograms) {
    const fs::path first = dir.path / "first";
    const fs::path second = dir.path / "second";
    WriteText(second / "ZR412Only.exe", "program");
    StartWith(first, {"ZR412Eval.exe", "ZR412Lab.exe", "ZR411Eval.exe"}, "ZR412");
    QuenwickDoc* doc = NewDesign();
    ASSERT_NE(doc, nullptr);
    // Two programs for the chip: none is taken on its own.
    EXPECT_FALSE(doc->Context().programFound);
    EXPECT_FALSE(Enabled(QuenwickDoc::kProgram));
    ASSERT_TRUE(Enabled(QuenwickDoc::kConfigureProgramming));

    DialogSteps steps{"ZR412Lab"};
    dialogs.answer = [&](QDialog& d) { return Work(d, steps); };
    EXPECT_TRUE(Run(QuenwickDoc::kConfigureProgramming));
    EXPECT_EQ(dialogs.seen, std::vector<std::string>{"ConfigureProgrammingDialog"});
    EXPECT_EQ(steps.listed, (QStringList{"ZR412Eval", "ZR412Lab"}));
    EXPECT_EQ(doc->Context().programName, "ZR412Lab");
    EXPECT_TRUE(doc->Context().programFound);
    EXPECT_TRUE(Enabled(QuenwickDoc::kProgram));
    // The choice is part of the design.
    EXPECT_TRUE(doc->IsModified());

    // Another folder, typed and listed with Update: it goes into the settings.
    steps = {"ZR412Only", second.string()};
    EXPECT_TRUE(Run(QuenwickDoc::kConfigureProgramming));
    EXPECT_EQ(steps.listed, QStringList{"ZR412Only"});
    EXPECT_EQ(app->GetFolder(kFolderProgramming), second.string() + "/");
    EXPECT_EQ(doc->Context().programName, "ZR412Only");

    // Cancel changes nothing.
    steps = {"", first.string(), false};
    EXPECT_TRUE(Run(QuenwickDoc::kConfigureProgramming));
    EXPECT_EQ(app->GetFolder(kFolderProgramming), second.string() + "/");
    EXPECT_EQ(doc->Context().programName, "ZR412Only");

    // Saved, then opened where the program is not installed: Program is off
    // but the design keeps its choice, which is found again once it is there.
    const fs::path design = dir.path / "chosen.qor";
    ASSERT_TRUE(doc->OnSaveDocument(design));
    ASSERT_TRUE(Run(appcmd::kFileClose));
    QApplication::processEvents();
    app->SetProgrammerFolder((dir.path / "empty").string());
    CChildFrame* frame = app->OpenDocumentFile(design.string());
    QApplication::processEvents();
    doc = DesignOf(frame);
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->Context().programFound);
    EXPECT_EQ(doc->Context().programName, "ZR412Only");
    EXPECT_FALSE(Enabled(QuenwickDoc::kProgram));
    app->SetProgrammerFolder(second.string());
    doc->FindProgrammingProgram();
    EXPECT_TRUE(Enabled(QuenwickDoc::kProgram));
    presenter.answer = qw::MsgResult::No;
    Exit();
}

} // namespace
