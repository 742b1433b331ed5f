/*
 * Implements the Qt side of library error reporting: the error dialog, starting an external
 * editor, and a LibraryReporter that uses both. ShowLibraryError returns true when the user chose
 * Edit File. EditLibraryFile then runs the editor and blocks until it ends, showing a warning when
 * it cannot start.
 */
#include "elements/ui/library_error_dialog.h"

#include "elements/app_folders.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

LibraryFileErrorDlg::LibraryFileErrorDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Error in Library File");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Syntax error in library file:", this));
    fileField = new QLineEdit(this);
    fileField->setReadOnly(true);
    layout->addWidget(fileField);
    messageField = new QPlainTextEdit(this);
    messageField->setReadOnly(true);
    messageField->setMinimumSize(480, 160);
    layout->addWidget(messageField);
    layout->addWidget(new QLabel("Click OK to ignore and use another Library or custom parameters", this));
    layout->addWidget(new QLabel("Click Edit File to open text editor on file", this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    okButton = new QPushButton("OK", this);
    okButton->setDefault(true);
    editButton = new QPushButton("Edit File", this);
    buttons->addWidget(okButton);
    buttons->addWidget(editButton);
    layout->addLayout(buttons);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    // Edit File is wired to reject, so exec() returns Rejected for it. Escape or closing the
    // window also rejects, and so reads the same way.
    connect(editButton, &QPushButton::clicked, this, &QDialog::reject);
}

void LibraryFileErrorDlg::SetTexts(const QString& newFile, const QString& newMessage) {
    file = newFile;
    message = newMessage;
    fileField->setText(file);
    messageField->setPlainText(message);
}

bool RunLibraryEditor(const QString& program, const QString& file, int position) {
    if (program.isEmpty()) return false;
    QProcess editor;
    editor.setProgram(program);
    // The caller's 0-based position becomes 1-based, so 0 is passed as "1". The file and position
    // go as separate arguments, with no shell.
    editor.setArguments({file, QString::number(position + 1)});
    editor.start();
    if (!editor.waitForStarted()) return false;
    // waitForFinished(-1) waits with no time limit. The exit code is not checked, so true means
    // only that the editor started.
    editor.waitForFinished(-1);
    return true;
}

QtLibraryReporter::QtLibraryReporter(QWidget* parent) : parent_(parent) {
    const QString res = QString::fromStdString(GetAppFolder(AppFolderRes));
    // <res>/../bin/scribbet is normalised by cleanPath to the bin folder beside res. With no
    // resource folder, editorProgram stays empty and RunLibraryEditor returns false at once.
    if (!res.isEmpty()) editorProgram = QDir::cleanPath(res + "/../bin/scribbet");
}

void QtLibraryReporter::ShowMessage(const std::string& text) {
    QMessageBox::warning(parent_, "Quenwick", QString::fromStdString(text));
}

bool QtLibraryReporter::ShowLibraryError(const std::string& path, const std::string& message) {
    LibraryFileErrorDlg dialog(parent_);
    dialog.SetTexts(QString::fromStdString(path), QString::fromStdString(message));
    // True means the user chose Edit File.
    return dialog.exec() == QDialog::Rejected;
}

void QtLibraryReporter::EditLibraryFile(const std::string& path, int position) {
    if (!RunLibraryEditor(editorProgram, QString::fromStdString(path), position))
        QMessageBox::warning(parent_, "Quenwick", "Unable to edit library");
}
