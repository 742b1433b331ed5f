// The save dialog as the user types into it: a design name without ".qor"
// gets it, a name with it stays as typed, and a file that the added
// extension names is replaced only when the user agrees.

#include "platform/ui/qt_services.h"
#include "support/modal_windows.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;
using qwtest::FileNameField;
using qwtest::TypeFileName;
using qwtest::WhenShown;

const qw::FileType kDesigns{"Quenwick Files (*.qor)", ".qor"};

class SaveDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        qw::InstallQtServices();
        ASSERT_TRUE(dir.isValid());
        folder = dir.path().toStdString();
    }
    void TearDown() override { qw::SetUiPresenter(nullptr); }
    std::optional<fs::path> Ask() {
        return qw::GetUiPresenter().AskSavePath("Save As", folder / "Design1.qor", kDesigns);
    }
    static void Touch(const fs::path& p) { std::ofstream(p) << "old"; }

    QTemporaryDir dir;
    fs::path folder;
};

TEST_F(SaveDialogTest, OffersDesignFilesAndAddsTheExtensionToANameWithoutIt) {
    QString filter, offered;
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
        filter = dialog->selectedNameFilter();
        offered = FileNameField(dialog)->text();
        TypeFileName(dialog, "noext");
    });
    EXPECT_EQ(Ask(), folder / "noext.qor");
    EXPECT_EQ(filter, "Quenwick Files (*.qor)");
    EXPECT_EQ(offered, "Design1.qor");

    WhenShown<QFileDialog>([](QFileDialog* dialog) { TypeFileName(dialog, "kept.qor"); });
    EXPECT_EQ(Ask(), folder / "kept.qor");
}

TEST_F(SaveDialogTest, AnExistingFileThatTheExtensionNamesIsReplacedOnlyWhenTheUserAgrees) {
    // "noext" names the existing "noext.qor": the user is asked and says Yes.
    Touch(folder / "noext.qor");
    QString question;
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
        TypeFileName(dialog, "noext", [&] {
            WhenShown<QMessageBox>([&](QMessageBox* box) {
                question = box->text();
                box->button(QMessageBox::Yes)->click();
            });
        });
    });
    EXPECT_EQ(Ask(), folder / "noext.qor");
    EXPECT_TRUE(question.contains("noext.qor")) << question.toStdString();

    // "design.v2" names the existing "design.v2.qor": No brings the dialog
    // back with that name, and Cancel there saves nothing.
    Touch(folder / "design.v2.qor");
    QString ours, offeredAgain;
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
        TypeFileName(dialog, "design.v2", [&] {
            WhenShown<qw::MessageDialog>([&](qw::MessageDialog* box) {
                ours = box->findChild<QLabel*>("qw_message_text")->text();
                WhenShown<QFileDialog>([&](QFileDialog* again) {
                    offeredAgain = FileNameField(again)->text();
                    again->reject();
                });
                box->Buttons()->button(QDialogButtonBox::No)->click();
            });
        });
    });
    EXPECT_EQ(Ask(), std::nullopt);
    EXPECT_EQ(ours.toStdString(),
              (folder / "design.v2.qor").string() + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(offeredAgain, "design.v2.qor");
}

} // namespace
