#pragma once
// "Configure Programming Software Link": the user names the folder where the
// chip maker's programming programs are installed and picks the program for
// this design's chip among those the folder holds.

#include <QDialog>

#include <functional>

#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;

class ConfigureProgrammingDialog : public QDialog {
    Q_OBJECT
public:
    // Control ids (also the object names, "control<id>").
    static constexpr int kFolderEdit = 1213;
    static constexpr int kProgramList = 1207;
    static constexpr int kUpdate = 1215;
    static constexpr int kBrowse = 1216;

    ConfigureProgrammingDialog(const std::string& folder, const std::string& chipName,
                               const std::string& chosenProgram, QWidget* parent = nullptr);

    // After OK: the folder as typed and the chosen program (empty when the
    // folder lists none).
    std::string Folder() const { return folder_; }
    std::string ChosenProgram() const { return chosen_; }

    QLineEdit* FolderEdit() const { return folderEdit_; }
    QListWidget* ProgramList() const { return list_; }
    QPushButton* OkButton() const { return ok_; }

    // Lists the programs of the folder in the edit box again.
    void UpdateList();
    // Browse runs this instead of the folder dialog when set (tests).
    std::function<QString(const QString& start)> chooseFolder;

    void accept() override;

private:
    void Browse();

    std::string folder_;
    std::string chipName_;
    std::string chosen_;
    QLineEdit* folderEdit_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* ok_ = nullptr;
};

// Starts a program detached from this one, with an argument vector.
bool StartProgramDetached(const std::string& program, const std::vector<std::string>& arguments,
                          std::string& error);

class QorDesignContext;

// The Configure Programming command: runs the dialog on the programming
// folder and the design's chip; on OK stores a changed folder, takes the
// chosen program and looks for it again. `configure`, when set, runs the
// dialog instead of exec() (the application's dialog runner, tests); it
// returns true for OK. `storeFolder`, when set, keeps a changed folder (the
// application's settings, which publish it); otherwise it is only published.
bool RunConfigureProgramming(QorDesignContext& context, QWidget* parent,
                             const std::function<bool(ConfigureProgrammingDialog&)>& configure = {},
                             const std::function<void(const std::string& folder)>& storeFolder = {});
