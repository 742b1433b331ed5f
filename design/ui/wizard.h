#pragma once
// The new-design wizard on screen: a page sheet with Back, Next, Finish,
// Cancel and Help that shows the tutorial text, the design templates, the band,
// the design type and data rate, the chip, the loop filter and the VCO. The
// pages' rules live in design/wizard_pages.h; these widgets only show them.

#include "design/wizard_nav.h"
#include "design/wizard_pages.h"
#include "framework/ui/numeric_edit.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTextEdit;
class QWidget;
class DesignSpecification;
class CYADoc;
class YASchematicLib;
class YAViewer;

// Runs the wizard modally over `parent` on `pending`. With NewDesign set the
// run starts with the tutorial text and the design templates; with
// PropertiesEdited (Design Properties) on the frequency page. True on Finish,
// with `pending` holding the design record the design builds from; false on
// Cancel (what the pages stored before stays; the caller discards it or not).
bool RunNewDesignWizard(QWidget* parent, DesignSpecification& pending);

// Where a run finds its data; the defaults are the application's folders.
struct WizardResources {
    WizardChipCatalogue chips;
    std::filesystem::path resFolder;         // "wizdefaults.ldr", "wp.rtf"
    std::vector<std::string> opAmpLibraries; // titles
    std::filesystem::path opAmpFolder;
    std::filesystem::path vcoFolder;
    // The circuit cells the loop-filter preview draws ("schdat.lib"); the
    // application's library when empty.
    std::filesystem::path circuitLibrary;
    static WizardResources FromApplication();
};

class NewDesignWizard : public QDialog {
    Q_OBJECT
public:
    // Page ids (also the pages' object names, "page<id>").
    static constexpr int kTemplatePage = 136;
    static constexpr int kFrequencyPage = 168;
    static constexpr int kDataRatePage = 162;
    static constexpr int kChipPage = 163;
    static constexpr int kLoopFilterPage = 174;
    static constexpr int kVcoPage = 244;

    NewDesignWizard(DesignSpecification& spec, WizardResources resources, QWidget* parent = nullptr);
    ~NewDesignWizard() override;

    int CurrentPageId() const { return sheet_.CurrentPage(); }
    WizardSheet& Sheet() { return sheet_; }
    // The numeric field of a control id ("control<id>"), a button, a label.
    ELDblEdit* Field(int id) const;
    QWidget* Control(int id) const;
    QPushButton* BackButton() const { return back_; }
    QPushButton* NextButton() const { return next_; }
    QPushButton* FinishButton() const { return finish_; }
    // The text of the last refusal shown.
    std::string LastMessage() const { return lastMessage_; }

    // Test hook: answers the chip page's reference-frequency question.
    std::function<bool(const std::string&)> confirm;

private slots:
    void OnBack();
    void OnNext();
    void OnFinish();

private:
    QWidget* BuildTutorialPage();
    QWidget* BuildTemplatePage();
    QWidget* BuildFrequencyPage();
    QWidget* BuildDataRatePage();
    QWidget* BuildChipPage();
    QWidget* BuildLoopFilterPage();
    QWidget* BuildVcoPage();
    // A numeric field showing `parameter` (null: attached later).
    ELDblEdit* AddField(QWidget* page, int id, ELDouble* parameter);
    void ShowCurrentPage();
    void LoadPage(int id);
    // The data exchange of the current page: commits the text still being
    // typed in its visible fields; false when a field refused it.
    bool CommitFields();
    void ShowRefusal(const std::string& text, const std::string& caption);
    // A typed value refused by a page: shown, and remembered for the field
    // being committed.
    void RefuseTypedValue(const std::string& text);
    void UpdateButtons();
    void SetText(int id, const std::string& text);
    void DrawLoopFilterPreview();

    DesignSpecification& spec_;
    WizardResources resources_;
    WizardSheet sheet_;
    WizardRun run_;
    std::unique_ptr<WizardTemplatePage> template_;
    std::unique_ptr<WizardFrequencyPage> frequency_;
    std::unique_ptr<WizardDataRatePage> dataRate_;
    std::unique_ptr<WizardChipPage> chip_;
    std::unique_ptr<WizardLoopFilterPage> loopFilter_;
    std::unique_ptr<WizardVcoPage> vco_;

    QStackedWidget* stack_ = nullptr;
    std::map<int, QWidget*> pages_;
    std::map<int, QWidget*> controls_;
    std::map<int, ELDblEdit*> fields_;
    // The text a field was refused with when leaving it (the click on Next
    // takes the focus first): Next does not ask about it, and show it, twice.
    std::map<ELDblEdit*, QString> refused_;
    QTextEdit* tutorial_ = nullptr;
    std::unique_ptr<YASchematicLib> ownCircuits_;
    std::unique_ptr<CYADoc> preview_;
    YAViewer* viewer_ = nullptr;
    QLabel* caption_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* finish_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::string lastMessage_;
    bool loading_ = false;
};
