#pragma once
// How the library readers speak to the user. Readers never show windows
// themselves: they hand messages to the installed reporter. The application
// installs one that shows message boxes and the library error dialog; without
// one, messages go to the standard error stream and no dialog is offered.

#include <string>

class LibraryReporter {
public:
    virtual ~LibraryReporter() = default;
    // A plain message (a message box with an OK button).
    virtual void ShowMessage(const std::string& text) = 0;
    // The library error dialog for a syntax error in `path`. Returns true when
    // the user asked to edit the file.
    virtual bool ShowLibraryError(const std::string& path, const std::string& message) = 0;
    // Opens `path` in the external text editor at byte `position` (0-based) and
    // returns when the editor has ended.
    virtual void EditLibraryFile(const std::string& path, int position) = 0;
};

// The installed reporter (never null).
LibraryReporter& GetLibraryReporter();
// Installs a reporter for the whole program; null restores the default. The
// caller keeps ownership and must uninstall it before destroying it.
void SetLibraryReporter(LibraryReporter* reporter);
