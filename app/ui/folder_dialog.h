#pragma once
// The folder-browse dialog: asks for a folder, starting in the folder that the
// last dialog of the run was given (one start folder for every folder dialog).

#include <QString>

#include <functional>

class QFileDialog;
class QWidget;

class CFolderDlg {
public:
    // An empty initial folder means the current directory.
    CFolderDlg(const QString& initialFolder, QWidget* owner, QString title = "Select Folder");

    // Shows the browser; true (OK) when a folder was chosen, whose path is then
    // in `path`.
    bool DoModal();

    // The start folder shared by the run's folder dialogs.
    static QString InitialFolder();
    // Runs the browser and returns whether it was accepted; tests replace it.
    static std::function<bool(QFileDialog&)> runBrowser;

    QString title;
    QWidget* owner;
    bool hideNewFolderButton = true;
    QString path;
};
