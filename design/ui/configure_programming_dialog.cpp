/*
 * Lets the user type or browse to the folder that holds the programming software, then pick one
 * program from those the folder lists for the design's chip. RunConfigureProgramming runs this as
 * a command that updates the design context. The constructor lays out the edit box, Browse, a
 * sorted program list, Update and OK/Cancel, then fills the list once. Browse and Update both go
 * through UpdateList, which keeps chosen_ and the OK button in step with the list. accept copies
 * the edited folder and the current item into folder_ and chosen_; RunConfigureProgramming reads
 * them afterwards to store a changed folder and look for the chosen program again.
 */
#include "design/ui/configure_programming_dialog.h"

#include "design/design_context.h"
#include "design/programming_handoff.h"
#include "elements/app_folders.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Reads the std::string as UTF-8, as QString::fromStdString does.
QString ToQt(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

// chosen_ starts as the program passed in, so the UpdateList call at the end of the constructor
// can select it again when the folder still lists it.
ConfigureProgrammingDialog::ConfigureProgrammingDialog(const std::string& folder, const std::string& chipName,
                                                       const std::string& chosenProgram, QWidget* parent)
    : QDialog(parent), folder_(folder), chipName_(chipName), chosen_(chosenProgram) {
    setObjectName("ConfigureProgrammingDialog");
    setWindowTitle("Configure Programming Software Link");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Programming software location, typically:\n"
                                 "c:\\Program Files\\Marrowind BV\\ZR4xx Evaluation Software"));
    auto* folderRow = new QHBoxLayout;
    folderEdit_ = new QLineEdit(ToQt(folder));
    folderEdit_->setObjectName(QString("control%1").arg(kFolderEdit));
    folderRow->addWidget(folderEdit_);
    auto* browse = new QPushButton("Browse...");
    browse->setObjectName(QString("control%1").arg(kBrowse));
    folderRow->addWidget(browse);
    layout->addLayout(folderRow);
    layout->addWidget(new QLabel("Select Programmer for your configuration:"));
    auto* listRow = new QHBoxLayout;
    list_ = new QListWidget;
    list_->setObjectName(QString("control%1").arg(kProgramList));
    // With sorting on, items show in alphabetical order whatever order ListPrograms returns them
    // in, and item(0) in UpdateList is the first one after sorting.
    list_->setSortingEnabled(true);
    listRow->addWidget(list_);
    auto* update = new QPushButton("Update");
    update->setObjectName(QString("control%1").arg(kUpdate));
    listRow->addWidget(update, 0, Qt::AlignTop);
    layout->addLayout(listRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The OK button is kept so UpdateList can disable it while the list is empty.
    ok_ = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(update, &QPushButton::clicked, this, &ConfigureProgrammingDialog::UpdateList);
    connect(browse, &QPushButton::clicked, this, &ConfigureProgrammingDialog::Browse);
    // Follows every change of the current item, including the user's clicks; UpdateList blocks
    // this while it adds items.
    connect(list_, &QListWidget::currentTextChanged, this,
            [this](const QString& text) { chosen_ = text.toStdString(); });
    // Fills the list from the folder passed in, so the dialog opens already showing its programs.
    UpdateList();
}

void ConfigureProgrammingDialog::UpdateList() {
    list_->clear();
    // The typed text is normalised before the search; if normalising leaves an empty string, no
    // search runs and the list stays empty.
    const std::string folder = handoff::NormaliseFolder(folderEdit_->text().toStdString());
    std::vector<std::string> titles;
    if (!folder.empty()) titles = handoff::ListPrograms(folder, chipName_);
    const std::string previous = chosen_;
    {
        // While the items are added, the list's signals are blocked so the selection lambda cannot
        // overwrite chosen_; previous holds the choice to look for afterwards.
        const QSignalBlocker quiet(list_);
        for (const std::string& t : titles) list_->addItem(ToQt(t));
    }
    // With no programs nothing can be chosen, so chosen_ is emptied and OK is disabled; the dialog
    // then cannot be accepted through OK.
    if (list_->count() == 0) {
        chosen_.clear();
        ok_->setEnabled(false);
        return;
    }
    // With two or more programs the earlier choice stays selected when the
    // folder still holds it (letter case ignored, as the list's own search).
    QListWidgetItem* select = list_->item(0);
    // With exactly one program, that program is selected whatever was chosen before. Example:
    // previous "B" and list {"a", "b"}: MatchFixedString ignores case, finds "b" and selects it;
    // if previous matches nothing, item(0) stays selected.
    if (!previous.empty() && list_->count() >= 2) {
        const auto found = list_->findItems(ToQt(previous), Qt::MatchFixedString);
        if (!found.isEmpty()) select = found.front();
    }
    list_->setCurrentItem(select);
    // setCurrentItem already updates chosen_ through the unblocked signal; setting chosen_ here as
    // well covers the case where the current item did not change.
    chosen_ = select->text().toStdString();
    ok_->setEnabled(true);
}

void ConfigureProgrammingDialog::Browse() {
    const QString start = folderEdit_->text();
    QString chosen;
    // When the chooseFolder hook is set, it replaces the folder dialog.
    if (chooseFolder)
        chosen = chooseFolder(start);
    else
        chosen = QFileDialog::getExistingDirectory(
            this, "Choose directory where Programming Software is installed", start);
    // A cancelled choice returns an empty string, which leaves the edit box and the list as they
    // were.
    if (chosen.isEmpty()) return;
    folderEdit_->setText(chosen);
    UpdateList();
}

void ConfigureProgrammingDialog::accept() {
    // folder_ keeps the text exactly as typed; RunConfigureProgramming normalises it only when it
    // stores it itself.
    folder_ = folderEdit_->text().toStdString();
    QListWidgetItem* item = list_->currentItem();
    // An empty list or no current item gives an empty program name.
    chosen_ = list_->count() > 0 && item ? item->text().toStdString() : std::string();
    QDialog::accept();
}

// Returns true as soon as QProcess starts the program; error is written only when it cannot be
// started.
bool StartProgramDetached(const std::string& program, const std::vector<std::string>& arguments,
                          std::string& error) {
    QStringList args;
    for (const std::string& a : arguments) args << ToQt(a);
    if (QProcess::startDetached(ToQt(program), args)) return true;
    error = "the program could not be started";
    return false;
}

// The dialog opens on the stored programming folder, with the design's program preselected only
// when an earlier search found it.
bool RunConfigureProgramming(QorDesignContext& context, QWidget* parent,
                             const std::function<bool(ConfigureProgrammingDialog&)>& configure,
                             const std::function<void(const std::string& folder)>& storeFolder) {
    const std::string folder = GetAppFolder(handoff::kProgrammingFolder);
    ConfigureProgrammingDialog dialog(folder, context.Spec().chipName,
                                      context.programFound ? context.programName : std::string(), parent);
    // When the configure hook is set, it runs the dialog in place of exec(), and its return value
    // stands for OK.
    const bool ok = configure ? configure(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok) return false;
    // Compares the raw text from the dialog with the stored folder. storeFolder receives that raw
    // text; the default path stores it normalised.
    if (dialog.Folder() != folder) {
        if (storeFolder)
            storeFolder(dialog.Folder());
        else
            SetAppFolder(handoff::kProgrammingFolder, handoff::NormaliseFolder(dialog.Folder()));
    }
    // The user's choice is the design's, and its file keeps it.
    context.programName = context.programChoice = dialog.ChosenProgram();
    // Reads the folder back from the settings after any store above, and looks for the chosen
    // program there; the context's program name and found flag are passed to the search.
    handoff::FindProgrammingProgram(GetAppFolder(handoff::kProgrammingFolder), context.Spec().chipName,
                                    context.programName, context.programFound);
    return true;
}
