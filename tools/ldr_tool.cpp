// Build tool: turns a readable library text into a scrambled ".ldr" file and
// back. Before writing, the text is indexed with the program's own index
// reader; after writing, the file is read back through the program's own
// scrambled-file reader and compared, so a library that the program could not
// read never reaches the install tree.
//
//   ldr_tool scramble <library text> <output .ldr>
//   ldr_tool unscramble <input .ldr> <output text>
//   ldr_tool merge <output .ldr> <library text>...
//
// "merge" builds one library from several texts that each hold some items of
// the same models (the per-chip data is written by area): the bodies of models
// with the same name are joined in the order the texts are given, and a model
// keeps the place where it first appears.

#include "elements/app_folders.h"
#include "elements/library_index.h"
#include "elements/scrambled_file.h"
#include "platform/files.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: ldr_tool scramble <library text> <output .ldr>\n"
                         "       ldr_tool unscramble <input .ldr> <output text>\n"
                         "       ldr_tool merge <output .ldr> <library text>...\n");
    return 2;
}

int ScrambleText(const std::string& input, std::string text, const std::string& output);

int Scramble(const std::string& input, const std::string& output) {
    return ScrambleText(input, qw::ReadFileText(input), output);
}

std::string Trimmed(const std::string& line) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

// Joins the models of `inputs` by name. Text outside models (comments) is
// dropped; a model left open at the end of a text is an error.
std::string MergeModels(const std::vector<std::string>& inputs) {
    std::vector<std::string> names;
    std::map<std::string, std::string> bodies;
    for (const std::string& input : inputs) {
        const std::string text = qw::ReadFileText(input);
        std::size_t pos = 0;
        std::string open;
        int lineNo = 0;
        while (pos < text.size()) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(pos, end - pos);
            pos = end + 1;
            ++lineNo;
            const std::string t = Trimmed(line);
            if (open.empty()) {
                if (t.rfind(".model", 0) == 0) {
                    open = Trimmed(t.substr(6));
                    if (open.empty())
                        throw std::runtime_error(input + ":" + std::to_string(lineNo) +
                                                 ": model without a name");
                    if (bodies.find(open) == bodies.end()) {
                        names.push_back(open);
                        bodies[open];
                    }
                }
                continue;
            }
            if (t.rfind(".endmodel", 0) == 0) {
                open.clear();
                continue;
            }
            bodies[open] += line;
            bodies[open] += '\n';
        }
        if (!open.empty()) throw std::runtime_error(input + ": model " + open + " is not closed");
    }
    std::string merged = "; Merged by ldr_tool from the per-area sources.\n";
    for (const std::string& name : names) merged += ".model " + name + "\n" + bodies[name] + ".endmodel\n\n";
    return merged;
}

int ScrambleText(const std::string& input, std::string text, const std::string& output) {
    if (text.size() > kScrambledFileLimit) {
        std::fprintf(stderr, "%s: %zu bytes; a scrambled library may hold at most %zu\n", input.c_str(),
                     text.size(), kScrambledFileLimit);
        return 1;
    }
    LibraryIndex index;
    try {
        index.ScanText(text);
    } catch (const BadSyntax& e) {
        std::fprintf(stderr, "%s: %s%s\n", input.c_str(), e.message.c_str(), e.detail.c_str());
        return 1;
    }
    std::string bytes = text;
    ScrambleBytes(bytes);
    qw::WriteFileAtomically(output, bytes);

    std::filesystem::path out(output);
    SetAppFolder(AppFolderRes, out.has_parent_path() ? out.parent_path().string() : std::string("."));
    ScrambledFileReader check(out.filename().string());
    if (!check.opened || check.buffer != text) {
        std::fprintf(stderr, "%s: the written file does not read back as its source\n", output.c_str());
        std::filesystem::remove(output);
        return 1;
    }
    std::printf("%s: %d models\n", output.c_str(), index.count);
    return 0;
}

int Unscramble(const std::string& input, const std::string& output) {
    std::string bytes = qw::ReadFileText(input);
    ScrambleBytes(bytes);
    qw::WriteFileAtomically(output, bytes);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) return Usage();
    std::string command = argv[1];
    try {
        if (command == "merge") {
            std::vector<std::string> inputs(argv + 3, argv + argc);
            return ScrambleText(argv[3], MergeModels(inputs), argv[2]);
        }
        if (argc != 4) return Usage();
        if (command == "scramble") return Scramble(argv[2], argv[3]);
        if (command == "unscramble") return Unscramble(argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ldr_tool: %s\n", e.what());
        return 1;
    }
    return Usage();
}
