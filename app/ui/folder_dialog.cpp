/*
 * Runs a folder-only file browser. The starting folder is held in a static that every CFolderDlg
 * shares, so the most recently constructed dialog decides where each browser opens. Tests can set
 * runBrowser to answer the browser instead of exec.
 */
#include "app/ui/folder_dialog.h"

#include <QDir>
#include <QFileDialog>

namespace {
QString& SharedInitialFolder() {
    static QString folder;
    return folder;
}
} // namespace

std::function<bool(QFileDialog&)> CFolderDlg::runBrowser;

CFolderDlg::CFolderDlg(const QString& initialFolder, QWidget* o, QString t) : title(std::move(t)), owner(o) {
    // An empty folder falls back to the process's current directory.
    SharedInitialFolder() = initialFolder.isEmpty() ? QDir::currentPath() : initialFolder;
}

QString CFolderDlg::InitialFolder() {
    return SharedInitialFolder();
}

bool CFolderDlg::DoModal() {
    QFileDialog browser(owner, title, SharedInitialFolder());
    browser.setFileMode(QFileDialog::Directory);
    browser.setOption(QFileDialog::ShowDirsOnly, true);
    // A read-only browser offers no new folder.
    browser.setOption(QFileDialog::ReadOnly, hideNewFolderButton);
    const bool accepted = runBrowser ? runBrowser(browser) : browser.exec() == QDialog::Accepted;
    path.clear();
    if (accepted && !browser.selectedFiles().isEmpty()) {
        const QString chosen = browser.selectedFiles().front();
        // A selection that is not an existing directory leaves path empty, so DoModal returns
        // false.
        if (QFileInfo(chosen).isDir()) path = QDir::cleanPath(chosen);
    }
    return !path.isEmpty();
}
