/*
 * Keeps the program-wide reporter in an atomic pointer. When none is installed, a built-in
 * reporter writes to standard error, never offers editing and ignores edit requests.
 */
#include "elements/library_reporter.h"

#include <atomic>
#include <cstdio>

namespace {

class StandardErrorReporter : public LibraryReporter {
public:
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    bool ShowLibraryError(const std::string& path, const std::string& message) override {
        std::fprintf(stderr, "Error in Library File %s:\n%s\n", path.c_str(), message.c_str());
        return false;
    }
    void EditLibraryFile(const std::string&, int) override {}
};

StandardErrorReporter defaultReporter;
std::atomic<LibraryReporter*> installed{nullptr};

} // namespace

LibraryReporter& GetLibraryReporter() {
    LibraryReporter* r = installed.load();
    // A null pointer means no reporter is installed, so the standard-error default answers.
    return r ? *r : defaultReporter;
}

void SetLibraryReporter(LibraryReporter* reporter) {
    installed.store(reporter);
}
