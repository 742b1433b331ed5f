#pragma once
// Real designs in application runs: the chip's typical design record as the
// new-design wizard's Finish hands it over, a message presenter that answers
// the file-name question, and a fake programming program.

#include "app_fixture.h"

#include "app/app_profile.h"
#include "design/design_document.h"
#include "elements/param_cells.h"
#include "framework/ui/param_list_view.h"
#include "pll/chip_record.h"
#include "pll/chip_source.h"

#include <QProcess>
#include <QStandardPaths>

#include <optional>
#include <utility>

namespace apptest {

// The 13 chips of the program.
inline const char* const kDesignChips[] = {"ZR401",   "ZR402", "ZR403",   "ZR404",   "ZR411",
                                           "ZR411_1", "ZR412", "ZR412-N", "ZR412-V", "ZR413",
                                           "ZR414",   "ZR415", "ZR421"};

// File > New makes a design of `chip` from its typical design record (the
// wizard's Finish hands over a design record the same way), changed by
// `adjust` when one is given.
inline void NewDesignsOf(const std::string& chip,
                         std::function<void(DesignSpecification&)> adjust = nullptr) {
    QuenwickDoc::Services().newSpecification = [chip, adjust] {
        auto record = std::make_unique<SynthChipContext>();
        std::string error;
        EXPECT_TRUE(LoadChipSource(qwtest::SourceDir() / "data" / "chips" / (chip + ".chip"), *record, error))
            << error;
        auto spec = TypicalSpecification(chip, std::move(record));
        if (spec && adjust) adjust(*spec);
        return spec;
    };
}

// Records the message boxes and answers them and the save-file question as
// the test says.
struct AnsweringPresenter : qw::HeadlessPresenter {
    AnsweringPresenter() { qw::SetUiPresenter(this); }
    ~AnsweringPresenter() override { qw::SetUiPresenter(nullptr); }
    std::optional<std::filesystem::path> AskSavePath(const std::string&, const std::filesystem::path&,
                                                     const qw::FileType&) override {
        ++savePathQuestions;
        return savePath;
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const auto& m : messages) texts.push_back(m.text);
        messages.clear();
        return texts;
    }
    std::optional<std::filesystem::path> savePath;
    int savePathQuestions = 0;
};

// The programming program's starts, recorded instead of run.
struct FakeProgrammer {
    // After the run has started (which installs the real one).
    void Install() {
        QuenwickDoc::Services().launchProgrammer =
            [this](const std::string& program, const std::vector<std::string>& arguments, std::string&) {
                starts.push_back({program, arguments});
                return true;
            };
    }
    ~FakeProgrammer() { QuenwickDoc::Services().launchProgrammer = nullptr; }
    std::vector<std::pair<std::string, std::vector<std::string>>> starts;
};

// Lets the queued work of the present event (commits, posted recalculations)
// run.
inline void Settle() {
    for (int i = 0; i < 6; ++i) QApplication::processEvents();
}

// The list's cursor on the value cell of a parameter's row (its groups
// opened and the row scrolled into view), with the focus in the list.
inline ELStringSubItem* SelectValueCell(CChildFrame* frame, EdListRow* row) {
    EXPECT_NE(row, nullptr);
    if (!row) return nullptr;
    for (EdListRow* p = row->parent; p; p = p->parent) p->SetExpanded(true);
    EdListModel& list = frame->listPane->Model();
    list.UpdateLayout();
    EXPECT_GE(list.IndexOfShownRow(row), 0) << row->caption;
    list.MoveCursor(1, list.IndexOfShownRow(row));
    list.EnsureCursorVisible();
    frame->listPane->setFocus();
    Settle();
    return dynamic_cast<ELStringSubItem*>(row->GetSubItem(1));
}

// The text of a PDF as pdftotext reads it; none without pdftotext.
inline std::optional<std::string> PdfText(const std::filesystem::path& pdf) {
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty()) return std::nullopt;
    QProcess run;
    run.start(pdftotext, {"-layout", QString::fromStdString(pdf.string()), "-"});
    if (!run.waitForFinished(30000)) return std::nullopt;
    return run.readAllStandardOutput().toStdString();
}

inline QuenwickDoc* DesignOf(CChildFrame* frame) {
    return frame ? dynamic_cast<QuenwickDoc*>(frame->GetActiveDocument()) : nullptr;
}

} // namespace apptest
