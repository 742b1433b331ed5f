// Build tool: turns a readable library text into a scrambled ".ldr" file and
// back. Before writing, the text is indexed with the program's own index
// reader; after writing, the file is read back through the program's own
// scrambled-file reader and compared, so a library that the program could not
// read never reaches the install tree.
//
//   ldr_tool scramble <library text> <output .ldr>
//   ldr_tool unscramble <input .ldr> <output text>

#include "elements/app_folders.h"
#include "elements/library_index.h"
#include "elements/scrambled_file.h"
#include "platform/files.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: ldr_tool scramble <library text> <output .ldr>\n"
                         "       ldr_tool unscramble <input .ldr> <output text>\n");
    return 2;
}

int Scramble(const std::string& input, const std::string& output) {
    std::string text = qw::ReadFileText(input);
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
    if (argc != 4) return Usage();
    std::string command = argv[1];
    try {
        if (command == "scramble") return Scramble(argv[2], argv[3]);
        if (command == "unscramble") return Unscramble(argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ldr_tool: %s\n", e.what());
        return 1;
    }
    return Usage();
}
