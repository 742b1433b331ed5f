// The Configure Programming dialog driven as a user would: the list shows the
// folder's programs for the chip, sorted; OK is only possible with a program
// listed; Update and Browse list another folder; and the command stores the
// choice, which is found again while the program exists.

#include "design/design_context.h"
#include "design/programming_handoff.h"
#include "design/ui/configure_programming_dialog.h"
#include "elements/app_folders.h"
#include "support/fake_design_context.h"
#include "support/test_paths.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class ConfigureProgramming : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("qw_configure_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir / "a");
        fs::create_directories(dir / "b");
        for (const char* name : {"ZR412Lab.exe", "ZR412Eval.exe", "ZR411Eval.exe", "ZR412Notes.txt"})
            std::ofstream(dir / "a" / name) << "x";
        std::ofstream(dir / "b" / "ZR412Only.exe") << "x";
    }
    void TearDown() override {
        SetAppFolder(handoff::kProgrammingFolder, "");
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static QStringList Items(ConfigureProgrammingDialog& d) {
        QStringList items;
        for (int i = 0; i < d.ProgramList()->count(); ++i) items << d.ProgramList()->item(i)->text();
        return items;
    }
    QPushButton* Button(ConfigureProgrammingDialog& d, int id) {
        return d.findChild<QPushButton*>(QString("control%1").arg(id));
    }

    fs::path dir;
};

TEST_F(ConfigureProgramming, ListsTheChipsProgramsAndKeepsAnEarlierChoice) {
    ConfigureProgrammingDialog d((dir / "a").string() + "///", "ZR412-N", "zr412lab");
    EXPECT_EQ(d.windowTitle(), "Configure Programming Software Link");
    EXPECT_EQ(Items(d), (QStringList{"ZR412Eval", "ZR412Lab"}));
    // Two or more programs: the earlier choice, found ignoring letter case.
    EXPECT_EQ(d.ChosenProgram(), "ZR412Lab");
    EXPECT_TRUE(d.OkButton()->isEnabled());

    // Another folder through the edit box and Update: one program, selected.
    d.FolderEdit()->setText(QString::fromStdString((dir / "b").string()));
    QTest::mouseClick(Button(d, ConfigureProgrammingDialog::kUpdate), Qt::LeftButton);
    EXPECT_EQ(Items(d), (QStringList{"ZR412Only"}));
    EXPECT_EQ(d.ChosenProgram(), "ZR412Only");

    // A folder without programs for the chip: nothing to choose, no OK.
    d.chooseFolder = [&](const QString& start) {
        EXPECT_EQ(start.toStdString(), (dir / "b").string());
        return QString::fromStdString((dir / "none").string());
    };
    QTest::mouseClick(Button(d, ConfigureProgrammingDialog::kBrowse), Qt::LeftButton);
    EXPECT_TRUE(Items(d).isEmpty());
    EXPECT_EQ(d.ChosenProgram(), "");
    EXPECT_FALSE(d.OkButton()->isEnabled());

    // The folder dialog cancelled: nothing changes.
    d.chooseFolder = [](const QString&) { return QString(); };
    QTest::mouseClick(Button(d, ConfigureProgrammingDialog::kBrowse), Qt::LeftButton);
    EXPECT_EQ(d.FolderEdit()->text().toStdString(), (dir / "none").string());
}

TEST_F(ConfigureProgramming, TheCommandStoresTheChoiceAndFindsItAgain) {
    qwtest::FakeDesignDocument doc;
    QorDesignContext context(&doc.owner, (qwtest::StageDir() / "res" / "auxData.ldr").string());
    context.Current().SetChipName("ZR412");
    SetAppFolder(handoff::kProgrammingFolder, (dir / "b").string());

    // Two programs and no choice: none is found.
    handoff::FindProgrammingProgram((dir / "a/").string(), "ZR412", context.programName,
                                    context.programFound);
    EXPECT_FALSE(context.programFound);

    // The user types folder a and picks the second program.
    const bool ok = RunConfigureProgramming(context, nullptr, [&](ConfigureProgrammingDialog& d) {
        EXPECT_EQ(Items(d), (QStringList{"ZR412Only"}));
        d.FolderEdit()->setText(QString::fromStdString((dir / "a").string()));
        QTest::mouseClick(
            d.findChild<QPushButton*>(QString("control%1").arg(ConfigureProgrammingDialog::kUpdate)),
            Qt::LeftButton);
        d.ProgramList()->setCurrentRow(1);
        d.accept();
        return true;
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(GetAppFolder(handoff::kProgrammingFolder), (dir / "a").string() + "/");
    EXPECT_EQ(context.programName, "ZR412Lab");
    EXPECT_TRUE(context.programFound);

    // Found again while its file exists; gone, the choice is dropped.
    handoff::FindProgrammingProgram(GetAppFolder(handoff::kProgrammingFolder), "ZR412", context.programName,
                                    context.programFound);
    EXPECT_TRUE(context.programFound);
    fs::remove(dir / "a" / "ZR412Lab.exe");
    handoff::FindProgrammingProgram(GetAppFolder(handoff::kProgrammingFolder), "ZR412", context.programName,
                                    context.programFound);
    EXPECT_TRUE(context.programFound); // the one program left is taken
    EXPECT_EQ(context.programName, "ZR412Eval");

    // Cancel changes nothing.
    EXPECT_FALSE(RunConfigureProgramming(context, nullptr, [](ConfigureProgrammingDialog& d) {
        d.FolderEdit()->setText("/elsewhere");
        return false;
    }));
    EXPECT_EQ(GetAppFolder(handoff::kProgrammingFolder), (dir / "a").string() + "/");
    EXPECT_EQ(context.programName, "ZR412Eval");
}

} // namespace
