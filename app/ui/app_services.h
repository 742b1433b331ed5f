#pragma once
// The application's services that reach outside the program: the user's text
// editor for library files, web addresses and the programming program. Every
// program starts with an argument vector (never through a shell), and web
// addresses open through the toolkit's URL service only.

#include "elements/ui/library_error_dialog.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <string>

// The editor command: the first of VISUAL, EDITOR and the configured editor
// that is set, split into the program and its own arguments (quotes group
// words; nothing is expanded). Empty when none is set.
QStringList ChooseEditorCommand(const QString& visual, const QString& editor, const QString& configured);

// The 0-based line of a 0-based character position of a file (0 when the
// file cannot be read).
int LineOfPosition(const std::string& path, int position);

// Starts a program and waits for it to end while the windows keep working;
// false when it could not be started.
bool RunProgramAndWait(const QString& program, const QStringList& arguments);

// "http://" + address as a web address; an invalid one when the address is
// not a plain host and path (a scheme, user information, blanks or control
// characters in it).
QUrl WebAddressUrl(const std::string& address);

// The library reporter of the windowed program: messages in message boxes,
// the library error dialog, and the user's editor for "Edit File".
class AppLibraryReporter : public QtLibraryReporter {
public:
    AppLibraryReporter();

    void ShowMessage(const std::string& text) override;
    // Opens the file at the line of the character position.
    void EditLibraryFile(const std::string& path, int position) override;
    // Opens the file at a 0-based line: the editor gets "+<line>" and the
    // path. "Unable to edit library" when there is no editor or it cannot start.
    void EditFileAtLine(const std::string& path, int line);

    // The editor's own arguments, after editorProgram.
    QStringList editorArguments;
};
