#pragma once
// The window side of the library readers: the library error dialog, the
// external editor for library files, and the reporter that the application
// installs so that library problems reach the user.

#include "elements/library_reporter.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Error in Library File": shows the library's path and the error message.
// OK ends it with QDialog::Accepted; "Edit File" with QDialog::Rejected, after
// which the caller opens the editor.
class LibraryFileErrorDlg : public QDialog {
    Q_OBJECT
public:
    explicit LibraryFileErrorDlg(QWidget* parent = nullptr);
    // Shows the texts of `file` and `message` (set them before exec()).
    void SetTexts(const QString& file, const QString& message);

    QString message;
    QString file;

    QLineEdit* fileField = nullptr;
    QPlainTextEdit* messageField = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* editButton = nullptr;
};

// Starts the external text editor on a library file: the editor program gets
// the file's path and the 1-based character position as two arguments (never
// a command line for a shell), and the call returns when the editor has ended.
// Returns false when the editor cannot be started.
bool RunLibraryEditor(const QString& program, const QString& file, int position);

// The reporter of a windowed program: message boxes and the error dialog.
class QtLibraryReporter : public LibraryReporter {
public:
    explicit QtLibraryReporter(QWidget* parent = nullptr);

    void ShowMessage(const std::string& text) override;
    bool ShowLibraryError(const std::string& path, const std::string& message) override;
    // On failure to start the editor shows "Unable to edit library".
    void EditLibraryFile(const std::string& path, int position) override;

    // The editor program; by default "scribbet" in the bin folder beside the
    // resource folder of the install.
    QString editorProgram;

private:
    QWidget* parent_;
};
