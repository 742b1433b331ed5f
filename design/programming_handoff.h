#pragma once
// Handing a finished design to the chip maker's programming program: the
// register settings are written as an INI text beside the design file and
// the program, found in the programming folder, is started with that file's
// path as its one argument.
//
// Nothing from a design file steers what is run: the stored program name is
// only used when it is a bare name that the programming folder lists, and
// the program gets an argument vector, never a command line to be parsed.

#include <functional>
#include <string>
#include <vector>

class QorDesignContext;

namespace handoff {

// The folder kind of the programming programs among the application folders.
constexpr int kProgrammingFolder = 16;
// The programs' file-name extension.
constexpr const char* kProgramExtension = ".exe";

constexpr const char* kSaveChanges = "This will save your changes";
constexpr const char* kNeedsQorName =
    "Error: Filename must end in .qor, change filename with SaveAs and program again";
constexpr const char* kStartFailed = "CreateProcess failed: \"%s\"";
// Program refuses a design whose last recalculation stopped; the errors follow.
constexpr const char* kNotAnalysed =
    "The design was not handed to the programming program: it could not be analysed.";

// The hand-off file of a design: its path with the final ".qor" (exact
// letter case) replaced by ".txt". Empty when the path does not end in ".qor".
std::string HandoffFileName(const std::string& designPath);

// True when `text` begins with the chip name cut before its first '-' (a '-'
// in the first place does not cut). Exact letter case.
bool NameStartsWithChip(const std::string& text, const std::string& chipName);

// A name that can only mean a file directly inside the programming folder:
// not empty, no folder separator, no "..", no control character.
bool IsBareProgramName(const std::string& name);

// The folder as typed, with trailing separators removed and one appended;
// empty stays empty.
std::string NormaliseFolder(const std::string& folder);

// The titles (names without the extension) of the regular "*.exe" files of
// `folder` whose titles begin with the chip's name, sorted. An unreadable or
// missing folder lists nothing.
std::vector<std::string> ListPrograms(const std::string& folder, const std::string& chipName);

// Recomputes whether the design has a programming program. A stored name is
// found when it is bare, begins with the chip's name and is listed in the
// folder; otherwise exactly one listed program is taken, else none. When
// nothing is found a usable stored name stays (a design opened on a machine
// without its program keeps its choice); one that is not bare or names
// another chip's program is dropped.
void FindProgrammingProgram(const std::string& folder, const std::string& chipName, std::string& programName,
                            bool& programFound);

// The full path of a found program.
std::string ProgramPath(const std::string& folder, const std::string& programName);

// The hand-off text of the design saved at `designPath`. False, with the
// reason, when a name or value holds a control character (it would let a
// value start keys of its own in the other program).
bool BuildHandoffText(const std::string& designPath, QorDesignContext& context, std::string& text,
                      std::string& error);

// Starts a program with an argument vector, without waiting; false with the
// reason when it could not be started.
using Launcher = std::function<bool(const std::string& program, const std::vector<std::string>& arguments,
                                    std::string& error)>;

// The Program command once the design is saved at `designPath`: builds the
// text, writes the hand-off file (temporary file and rename) and starts the
// program found in `folder` with that file's path as its only argument. Any
// failure stops there, with a message for the user in `error`; the program is
// started only after the file was written.
bool RunHandoff(const std::string& designPath, QorDesignContext& context, const std::string& folder,
                const Launcher& launch, std::string& error);

} // namespace handoff
