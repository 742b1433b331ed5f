/*
 * TempFolder owns a fresh folder made by mkdtemp for its lifetime and removes it, with everything
 * in it, when destroyed. RecordingReporter stores the arguments of the reporter's three callbacks
 * in public vectors, while answerEdit and onEdit let a test choose the dialog's answer and run
 * code when an edit is requested.
 */
#pragma once
// Shared helpers of the element tests: a temporary folder and a reporter that
// records what the library readers would show.

#include "elements/library_reporter.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qwtest {

class TempFolder {
public:
    // mkdtemp fills in the trailing XXXXXX in place, so the template must be a writable string; a
    // failure throws rather than leaving an empty path.
    TempFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qw-elements-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // Copying is deleted so that two objects never remove the same folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    // Writes in binary mode, replacing any earlier file of that name, and returns the full path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::string file = path_ + "/" + name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
        return file;
    }

private:
    std::string path_;
};

class RecordingReporter : public LibraryReporter {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    // Returns answerEdit as the reply to the error dialog.
    bool ShowLibraryError(const std::string& path, const std::string& message) override {
        dialogs.emplace_back(path, message);
        return answerEdit;
    }
    void EditLibraryFile(const std::string& path, int position) override {
        edits.emplace_back(path, position);
        if (onEdit) onEdit();
    }

    std::vector<std::string> messages;
    std::vector<std::pair<std::string, std::string>> dialogs;
    std::vector<std::pair<std::string, int>> edits;
    bool answerEdit = false;
    void (*onEdit)() = nullptr;
};

} // namespace qwtest
