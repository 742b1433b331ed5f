// The mark for saving tells the truth: on a saved design, after each command a
// user may give, the title's "*" and Close's question are there exactly when
// a save would write other bytes than the design's file holds. The commands
// run as the user gives them: the real dialogs, the list's editors and its
// right-click menu, the worksheet under the mouse.

#include "design_run.h"

#include "../../design/ui/shipped_wizard_resources.h"
#include "design/design_file.h"
#include "design/design_models.h"
#include "design/ui/configure_programming_dialog.h"
#include "design/ui/frequency_wizard_dialog.h"
#include "design/ui/options_dialog.h"
#include "design/ui/wizard.h"
#include "drawing/design_schematic.h"
#include "drawing/ui/view_window.h"
#include "drawing/worksheet.h"
#include "framework/command_ids.h"
#include "framework/ui/sheet_view.h"
#include "link/wizard_data.h"
#include "platform/files.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace {

using namespace apptest;

// Works the first visible top-level window of type T once it shows
// (a modal dialog or a menu runs its own loop).
template <class T>
void WhenShown(std::function<void(T&)> act) {
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<T*>(w); window && window->isVisible()) return act(*window);
        ADD_FAILURE() << "the window did not open";
    });
}

void ClickChild(QWidget& parent, const char* name) {
    auto* button = parent.findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

void Options(bool ok) {
    WhenShown<OptionsDialog>([ok](OptionsDialog& d) {
        QCheckBox* pulling = d.CheckBox(OptionsDialog::kPullingInAsk);
        ASSERT_NE(pulling, nullptr);
        QTest::mouseClick(pulling, Qt::LeftButton);
        if (ok)
            d.accept();
        else
            d.reject();
    });
}

void FrequencyWorksheet(bool ok) {
    WhenShown<FrequencyWizardDialog>([ok](FrequencyWizardDialog& d) {
        ClickChild(d, "pdUp");
        if (ok)
            QTest::mouseClick(d.OkButton(), Qt::LeftButton);
        else
            d.reject();
    });
}

// The wizard of Design Properties: the channel width typed over when
// `width` is given, then Next to the end and Finish (or Cancel).
bool Properties(DesignSpecification& pending, QWidget* parent, const char* width, bool cancel) {
    NewDesignWizard wizard(pending, designtest::ShippedWizardResources(), parent);
    wizard.show();
    QApplication::processEvents();
    if (width) {
        auto* field = qobject_cast<QLineEdit*>(wizard.Field(1170));
        EXPECT_NE(field, nullptr);
        if (!field) return false;
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, width);
    }
    for (int pages = 0; pages < 6 && !wizard.FinishButton()->isVisible(); ++pages) {
        QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
        QApplication::processEvents();
    }
    QPushButton* end = cancel ? wizard.findChild<QPushButton*>("cancelButton") : wizard.FinishButton();
    QTest::mouseClick(end, Qt::LeftButton);
    return wizard.result() == QDialog::Accepted;
}

QPoint CellCentre(CChildFrame* frame, EdListSubItem* cell) {
    CEdListView* view = frame->listPane;
    return QPoint((cell->rect.left + cell->rect.right) / 2 - view->GetScrollPosition().x,
                  (cell->rect.top + cell->rect.bottom) / 2 - view->GetScrollPosition().y);
}

// The list's right-click menu on a parameter's value, and a click on one of
// its commands.
void RightClickCommand(CChildFrame* frame, EdListRow* row, const QString& command) {
    ELStringSubItem* cell = SelectValueCell(frame, row);
    ASSERT_NE(cell, nullptr);
    WhenShown<QMenu>([command](QMenu& menu) {
        for (QAction* a : menu.actions())
            if (a->text() == command)
                return QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(a).center());
        ADD_FAILURE() << "no " << command.toStdString();
        menu.close();
    });
    QTest::mouseClick(frame->listPane->viewport(), Qt::RightButton, {}, CellCentre(frame, cell));
    Settle();
}

// A value typed into the list's cell (a double click opens its editor) and
// committed with Return.
void TypeValue(CChildFrame* frame, EdListRow* row, const QString& text) {
    ELStringSubItem* cell = SelectValueCell(frame, row);
    ASSERT_NE(cell, nullptr);
    QTest::mouseDClick(frame->listPane->viewport(), Qt::LeftButton, {}, CellCentre(frame, cell));
    Settle();
    auto* edit = qobject_cast<QLineEdit*>(frame->listPane->Editor());
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    Settle();
    EXPECT_EQ(frame->listPane->Editor(), nullptr);
}

// The design schematic dragged by the mouse on its sheet, then let go with a
// click on empty paper.
void MoveSchematic(CChildFrame* frame, QuenwickDoc* doc) {
    ASSERT_TRUE(frame->Route().Execute(QuenwickDoc::kTaskMode));
    ASSERT_TRUE(frame->workbookView->tabStrip->SelectTabByName("Schematic"));
    Settle();
    CYAViewWindow* sheet = nullptr;
    for (CYAViewWindow* v : frame->findChildren<CYAViewWindow*>())
        if (v->isVisible() && v->Controller().GetDocument()->GetTitle() == "Schematic") sheet = v;
    ASSERT_NE(sheet, nullptr);
    // The sheet shows an inch (254 units) 110 pixels wide on the offscreen
    // screen, from its top left corner.
    const qw::Rect& r = doc->designSchematic->bounds;
    const QPoint from(static_cast<int>(std::lround((r.left + r.right) / 2 * 110.0 / 254.0)),
                      static_cast<int>(std::lround(-(r.top + r.bottom) / 2 * 110.0 / 254.0)));
    QTest::mouseClick(sheet->viewport(), Qt::LeftButton, {}, from);
    QTest::mousePress(sheet->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(sheet->viewport(), from + QPoint(40, 20));
    QTest::mouseMove(sheet->viewport(), from + QPoint(80, 40));
    QTest::mouseRelease(sheet->viewport(), Qt::LeftButton, {}, from + QPoint(80, 40));
    QTest::mouseClick(sheet->viewport(), Qt::LeftButton, {}, QPoint(3, sheet->viewport()->height() - 3));
    Settle();
    EXPECT_TRUE(doc->sheets.head->IsModified() || doc->sheets.head->next->IsModified());
}

class SaveMark : public AppRun {
protected:
    ~SaveMark() override {
        QuenwickDoc::Services().newSpecification = nullptr;
        QuenwickDoc::Services().runDesignWizard = nullptr;
        SetSheetViewFactory(nullptr);
    }
    bool Run(qw::CommandId id) { return app->mainFrame->Route().Execute(id); }
    AnsweringPresenter presenter;
};

struct Case {
    const char* what;
    std::function<void(CChildFrame*, QuenwickDoc*)> act;
    // Whether the command changes what the file keeps; unset: either.
    std::optional<bool> changes;
};

TEST_F(SaveMark, AfterEveryCommandTheMarkAndCloseTellWhetherSaveWouldWriteOtherBytes) {
    RegisterWorksheetViewFactory();
    // The programming folder holds the one program for the chip: opening
    // a design takes it, which is no change to save.
    const fs::path programs = dir.path / "programs";
    fs::create_directories(programs);
    WriteText(programs / "ZR411Eval.exe", "program");
    ASSERT_TRUE(Start({"--no-splash"}));
    app->SetProgrammerFolder(programs.string());
    FakeProgrammer programmer;
    programmer.Install();

    // A saved ZR411 design at 9.6 kbit/s.
    NewDesignsOf("ZR411");
    CChildFrame* frame = ShowNewDesign();
    QuenwickDoc* doc = DesignOf(frame);
    ASSERT_NE(doc, nullptr);
    ASSERT_DOUBLE_EQ(doc->Context().Spec().dataRate, 9600);
    EXPECT_TRUE(frame->DesignTitle().endsWith(" *")) << "a design never saved";
    const fs::path saved = dir.path / "zr411.qor";
    presenter.savePath = saved;
    ASSERT_TRUE(Run(appcmd::kFileSaveAs));
    ASSERT_TRUE(Run(appcmd::kFileClose));
    Settle();
    ASSERT_TRUE(app->mainFrame->ChildFrames().empty());

    QWidget* parent = app->mainFrame.get();
    auto properties = [parent](const char* width, bool cancel) {
        return [parent, width, cancel](CChildFrame*, QuenwickDoc* d) {
            QuenwickDoc::Services().runDesignWizard = [parent, width, cancel](DesignSpecification& pending) {
                return Properties(pending, parent, width, cancel);
            };
            d->OnCommand(QuenwickDoc::kDesignProperties);
        };
    };
    auto command = [](qw::CommandId id) {
        return [id](CChildFrame* f, QuenwickDoc*) { f->Route().Execute(id); };
    };
    const Case cases[] = {
        {"Frequency Worksheet: up arrow, OK",
         [](CChildFrame* f, QuenwickDoc*) {
             FrequencyWorksheet(true);
             f->Route().Execute(QuenwickDoc::kFrequencyWorksheet);
         },
         true},
        {"Frequency Worksheet: up arrow, Cancel",
         [](CChildFrame* f, QuenwickDoc*) {
             FrequencyWorksheet(false);
             f->Route().Execute(QuenwickDoc::kFrequencyWorksheet);
         },
         false},
        {"Options: pulling unticked, OK",
         [](CChildFrame* f, QuenwickDoc*) {
             Options(true);
             f->Route().Execute(QuenwickDoc::kOptions);
         },
         true},
        {"Options: pulling unticked, Cancel",
         [](CChildFrame* f, QuenwickDoc*) {
             Options(false);
             f->Route().Execute(QuenwickDoc::kOptions);
         },
         false},
        {"Options: unticked, OK, then ticked again, OK",
         [](CChildFrame* f, QuenwickDoc*) {
             for (int i = 0; i < 2; ++i) {
                 Options(true);
                 f->Route().Execute(QuenwickDoc::kOptions);
                 Settle();
             }
         },
         false},
        // What a Finish with nothing changed does to the design is the wizard's
        // own concern; the mark follows it either way.
        {"Design Properties: Finish with nothing changed", properties(nullptr, false), std::nullopt},
        {"Design Properties: channel width 50k, Finish", properties("50k", false), true},
        {"Design Properties: channel width 50k, Cancel", properties("50k", true), false},
        {"Configure Programming: the chip's program chosen, OK",
         [this](CChildFrame* f, QuenwickDoc*) {
             dialogs.answer = [](QDialog& d) {
                 auto* dialog = qobject_cast<ConfigureProgrammingDialog*>(&d);
                 if (!dialog) return int(QDialog::Rejected);
                 dialog->show();
                 QListWidget* list = dialog->ProgramList();
                 if (list->count() > 0)
                     QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                       list->visualItemRect(list->item(0)).center());
                 QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
                 return dialog->result();
             };
             f->Route().Execute(QuenwickDoc::kConfigureProgramming);
             dialogs.answer = nullptr;
         },
         true},
        {"Build", command(QuenwickDoc::kBuild), std::nullopt},
        {"Task Mode", command(QuenwickDoc::kTaskMode), false},
        {"Recalc All", command(cmd::kRecalcAll), false},
        {"Manual Recalc", command(cmd::kManualRecalc), false},
        {"list: Desired Deviation typed 12k",
         [](CChildFrame* f, QuenwickDoc* d) {
             TypeValue(f, d->Models().wizData->desiredDeviation.row, "12k");
         },
         true},
        {"list: right-click, Eng Multipliers",
         [](CChildFrame* f, QuenwickDoc* d) {
             RightClickCommand(f, d->Models().wizData->desiredDeviation.row, "Eng Multipliers");
         },
         true},
        {"list: right-click, Eng Multipliers twice",
         [](CChildFrame* f, QuenwickDoc* d) {
             for (int i = 0; i < 2; ++i)
                 RightClickCommand(f, d->Models().wizData->desiredDeviation.row, "Eng Multipliers");
         },
         false},
        {"worksheet: the schematic moved", MoveSchematic, false},
    };
    int copy = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = dir.path / ("case" + std::to_string(++copy) + ".qor");
        fs::copy_file(saved, path);
        frame = app->OpenDocumentFile(path.string());
        app->mainFrame->activateWindow();
        Settle();
        doc = DesignOf(frame);
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(doc->Context().programFound);
        EXPECT_EQ(doc->Context().programName, "ZR411Eval");
        EXPECT_FALSE(frame->DesignTitle().endsWith("*")) << "just opened";
        EXPECT_FALSE(doc->HasUnsavedChanges()) << "just opened";

        c.act(frame, doc);
        Settle();
        const bool marked = frame->SubWindow()->windowTitle().endsWith(" *");
        // What a save would write, made as Save makes it, against the file.
        std::vector<std::uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(SaveDesignBytes(doc->Context(), bytes, error)) << error;
        const bool differs = bytes != qw::ReadFileBytes(path);
        EXPECT_EQ(marked, differs);
        EXPECT_EQ(doc->IsModified(), differs);
        if (c.changes) EXPECT_EQ(differs, *c.changes);

        // Program asks to save exactly then as well (Cancel: it stops there);
        // a saved design is handed over at once.
        presenter.answer = qw::MsgResult::Cancel;
        presenter.Texts();
        const std::size_t starts = programmer.starts.size();
        ASSERT_TRUE(Run(QuenwickDoc::kProgram));
        EXPECT_EQ(presenter.Texts(), differs ? std::vector<std::string>{"This will save your changes"}
                                             : std::vector<std::string>());
        EXPECT_EQ(programmer.starts.size(), starts + (differs ? 0 : 1));

        presenter.answer = qw::MsgResult::No;
        presenter.Texts();
        ASSERT_TRUE(Run(appcmd::kFileClose));
        Settle();
        const std::vector<std::string> asked = presenter.Texts();
        if (differs)
            EXPECT_EQ(asked, std::vector<std::string>{"Save changes to " + path.filename().string() + "?"});
        else
            EXPECT_EQ(asked, std::vector<std::string>());
        presenter.answer.reset();
        ASSERT_TRUE(app->mainFrame->ChildFrames().empty());
    }
    Exit();
}

} // namespace
