// Ctrl+S on a design as the user meets it: a design file that is read-only
// is not written, and the box that says so offers Save As; a design opened
// through a symbolic link is saved into the file the link leads to, and the
// link stays.

#include "design_run.h"

#include "design/design_file.h"
#include "design/design_models.h"
#include "platform/files.h"
#include "platform/ui/qt_services.h"
#include "pll/loop_filter.h"
#include "pll/loop_filter_manager.h"
#include "support/modal_windows.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

namespace {

using namespace apptest;
using qwtest::TypeFileName;
using qwtest::WhenShown;

class SaveInPlace : public AppRun {
protected:
    ~SaveInPlace() override {
        qw::SetUiPresenter(nullptr);
        QuenwickDoc::Services().newSpecification = nullptr;
    }

    // A change the design file keeps: another loop bandwidth.
    static void Change(QuenwickDoc& doc, double bandwidth) {
        ELO_LoopFilter* filter = CurrentLoopFilter(doc.Models().loopFilters.get());
        ASSERT_NE(filter, nullptr);
        ASSERT_EQ(filter->loopBandwidth.EnterValue(bandwidth, 0, 1), 1);
        Settle();
        ASSERT_TRUE(doc.IsModified());
    }

    void PressCtrlS() {
        app->mainFrame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app->mainFrame.get()));
        QTest::keyClick(app->mainFrame.get(), Qt::Key_S, Qt::ControlModifier);
        Settle();
    }

    // The text of the next message box and its buttons' texts; clicks the
    // button whose text is `click` (after `then`, which may await the next window).
    void AnswerBox(const QString& click, std::function<void()> then = {}) {
        WhenShown<qw::MessageDialog>([this, click, then](qw::MessageDialog* box) {
            boxText = box->findChild<QLabel*>("qw_message_text")->text().toStdString();
            buttons.clear();
            QPushButton* chosen = nullptr;
            for (QAbstractButton* b : box->Buttons()->buttons()) {
                buttons.push_back(b->text().toStdString());
                if (b->text() == click) chosen = qobject_cast<QPushButton*>(b);
            }
            if (then) then();
            ASSERT_NE(chosen, nullptr) << click.toStdString();
            QTest::mouseClick(chosen, Qt::LeftButton);
        });
    }

    std::string boxText;
    std::vector<std::string> buttons;
};

TEST_F(SaveInPlace, AReadOnlyDesignOffersSaveAsAndALinkedDesignIsSavedThroughItsLink) {
    ASSERT_TRUE(Start({"--no-splash"}));
    NewDesignsOf("ZR412");
    CChildFrame* frame = ShowNewDesign();
    QuenwickDoc* doc = DesignOf(frame);
    ASSERT_NE(doc, nullptr);
    const fs::path folder = dir.path / "designs";
    fs::create_directories(folder / "real");
    const fs::path readOnly = folder / "ro.qor";
    ASSERT_TRUE(doc->OnSaveDocument(readOnly));
    fs::permissions(readOnly, fs::perms(0444));
    const std::string saved = ReadText(readOnly);
    Change(*doc, 90e3);
    qw::InstallQtServices();

    // Cancel: nothing is written, and the design stays changed.
    AnswerBox("Cancel");
    PressCtrlS();
    EXPECT_EQ(boxText,
              "ro.qor could not be saved: the file is read-only. The file that was there is unchanged."
              "\n\nSave it under another name?");
    EXPECT_EQ(buttons, (std::vector<std::string>{"Save As...", "Cancel"}));
    EXPECT_EQ(ReadText(readOnly), saved);
    EXPECT_EQ(fs::status(readOnly).permissions() & fs::perms::all, fs::perms(0444));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), readOnly);

    // Save As: the design goes to the name the user types; the read-only
    // file keeps every byte.
    const fs::path target = folder / "real" / "target.qor";
    boxText.clear();
    AnswerBox("Save As...", [&] {
        WhenShown<QFileDialog>([&](QFileDialog* dialog) {
            dialog->setDirectory(QString::fromStdString((folder / "real").string()));
            TypeFileName(dialog, "target.qor");
        });
    });
    PressCtrlS();
    EXPECT_FALSE(boxText.empty()) << "the read-only box showed";
    EXPECT_EQ(ReadText(readOnly), saved);
    ASSERT_TRUE(fs::is_regular_file(target));
    EXPECT_NE(ReadText(target), saved);
    EXPECT_EQ(doc->GetPathName(), target);
    EXPECT_FALSE(doc->IsModified());

    // Through a link: the design is opened by the link's name, changed and
    // saved; the file it leads to takes the change, and the link stays.
    const fs::path link = folder / "link.qor";
    fs::create_symlink("real/target.qor", link);
    const std::string before = ReadText(target);
    ASSERT_TRUE(app->mainFrame->Route().Execute(appcmd::kFileClose));
    Settle();
    ASSERT_TRUE(app->mainFrame->ChildFrames().empty());
    frame = app->OpenDocumentFile(link.string());
    doc = DesignOf(frame);
    ASSERT_NE(doc, nullptr);
    Change(*doc, 110e3);
    PressCtrlS();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(doc->GetPathName(), link);
    const std::string after = ReadText(target);
    EXPECT_NE(after, before);
    // What Save wrote is the design as it is now.
    std::string error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(SaveDesignBytes(doc->Context(), bytes, error)) << error;
    EXPECT_EQ(after, std::string(bytes.begin(), bytes.end()));
    Exit();
}

} // namespace
