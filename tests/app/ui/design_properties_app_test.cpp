// Design Properties in the application: a change made in the wizard leaves
// the design to be saved, so its title shows the mark and Close asks; Cancel
// leaves it as saved.

#include "design_run.h"

#include "../../design/ui/shipped_wizard_resources.h"
#include "design/ui/wizard.h"

#include <QLineEdit>
#include <QMdiSubWindow>

namespace {

using namespace apptest;

class DesignPropertiesApp : public AppRun {
protected:
    // The test sets both service hooks and the wizard hook captures the main frame's pointer, so
    // clearing them keeps later tests from calling into a finished run.
    ~DesignPropertiesApp() override {
        QuenwickDoc::Services().newSpecification = nullptr;
        QuenwickDoc::Services().runDesignWizard = nullptr;
    }
    // Sends the command along the main frame's command route and returns whether it was carried
    // out.
    bool Run(qw::CommandId id) { return app->mainFrame->Route().Execute(id); }
    AnsweringPresenter presenter;
};

// The wizard of Design Properties with the channel width typed over on its
// first page, then Next to the end and Finish or Cancel.
bool WidenChannels(DesignSpecification& pending, QWidget* parent, bool cancel) {
    // Showing the wizard and processing events lays its first page out before the width field is
    // looked up and typed into.
    NewDesignWizard wizard(pending, designtest::ShippedWizardResources(), parent);
    wizard.show();
    QApplication::processEvents();
    auto* width = qobject_cast<QLineEdit*>(wizard.Field(1170));
    EXPECT_NE(width, nullptr);
    if (!width) return false;
    width->setFocus();
    // Selecting all makes the typed "50k" replace the old width instead of being added to it.
    width->selectAll();
    QTest::keyClicks(width, "50k");
    // At most six Next clicks, stopping as soon as Finish shows, so a wizard that never shows
    // Finish cannot keep the test looping.
    for (int pages = 0; pages < 6 && !wizard.FinishButton()->isVisible(); ++pages) {
        QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
        QApplication::processEvents();
    }
    QPushButton* end = cancel ? wizard.findChild<QPushButton*>("cancelButton") : wizard.FinishButton();
    QTest::mouseClick(end, Qt::LeftButton);
    // The hook's answer to the document: true only when the wizard was accepted, so Cancel yields
    // false.
    return wizard.result() == QDialog::Accepted;
}

// Two passes, Finish then Cancel, each on a new ZR413 design saved first so that it starts with
// nothing to save.
TEST_F(DesignPropertiesApp, CloseAsksAfterAChangeAndNotAfterCancel) {
    ASSERT_TRUE(Start({"--no-splash"}));
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "Cancel" : "Finish");
        NewDesignsOf("ZR413");
        CChildFrame* frame = ShowNewDesign();
        QuenwickDoc* doc = DesignOf(frame);
        ASSERT_NE(doc, nullptr);
        presenter.savePath = dir.path / (cancel ? "cancelled.qor" : "widened.qor");
        ASSERT_TRUE(Run(appcmd::kFileSaveAs));
        ASSERT_FALSE(doc->HasUnsavedChanges());

        QWidget* parent = app->mainFrame.get();
        QuenwickDoc::Services().runDesignWizard = [parent, cancel](DesignSpecification& pending) {
            return WidenChannels(pending, parent, cancel);
        };
        // Drops the messages gathered so far, so only those of Close are read after it.
        presenter.Texts();
        ASSERT_TRUE(Run(QuenwickDoc::kDesignProperties));
        Settle();
        // Finish turns the width from 25e3 into the typed 50e3; Cancel keeps 25e3 and leaves the
        // design unmarked.
        EXPECT_EQ(doc->Context().Spec().channelWidth, cancel ? 25e3 : 50e3);
        EXPECT_EQ(doc->HasUnsavedChanges(), !cancel);
        EXPECT_EQ(frame->SubWindow()->windowTitle().endsWith("*"), !cancel)
            << frame->SubWindow()->windowTitle().toStdString();

        // No lets Close go ahead without saving the widened design again.
        presenter.answer = qw::MsgResult::No;
        presenter.Texts();
        ASSERT_TRUE(Run(appcmd::kFileClose));
        Settle();
        const std::vector<std::string> asked = presenter.Texts();
        if (cancel)
            EXPECT_EQ(asked, std::vector<std::string>());
        else
            EXPECT_EQ(asked, std::vector<std::string>{"Save changes to widened.qor?"});
        // Clearing the answer leaves no message box of the next pass answered by accident; each
        // pass must end with every frame closed.
        presenter.answer.reset();
        ASSERT_TRUE(app->mainFrame->ChildFrames().empty());
    }
    Exit();
}

} // namespace
