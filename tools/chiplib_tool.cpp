// Builds the enciphered chip library from the readable chip sources.
//
//   chiplib_tool <enciphering key file> <library file> <chip source>...
//
// Each source is read and checked, stored in the chip record's archive form
// and enciphered; the directory lists the chips in the order of their chip
// codes. The finished library is then read back with the program's own reader
// and every record compared with its source before the file is kept.

#include "elements/chip_key.h"
#include "elements/chip_library.h"
#include "elements/chip_library_writer.h"
#include "elements/library_reporter.h"
#include "platform/archive.h"
#include "platform/files.h"
#include "pll/chip_library_codec.h"
#include "pll/chip_record.h"
#include "pll/chip_source.h"
#include "pll/chip_table.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Source {
    fs::path file;
    SynthChipContext chip;
    int code = 0;
};

// Messages of the reader during the check are failures of the build.
class FailingReporter : public LibraryReporter {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool ShowLibraryError(const std::string&, const std::string& message) override {
        messages.push_back(message);
        return false;
    }
    void EditLibraryFile(const std::string&, int) override {}
    std::vector<std::string> messages;
};

int Fail(const std::string& message) {
    std::fprintf(stderr, "chiplib_tool: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: chiplib_tool <enciphering key file> <library file> <chip source>...\n");
        return 2;
    }
    const fs::path keyFile = argv[1];
    const fs::path library = argv[2];
    try {
        ChipEncipherKey key;
        std::string error;
        if (!ParseChipEncipherKey(qw::ReadFileText(keyFile), key, error))
            return Fail(keyFile.string() + ": " + error);

        ZelChipType::InitChipTable();
        std::vector<Source> sources;
        for (int i = 3; i < argc; ++i) {
            Source s;
            s.file = argv[i];
            if (!LoadChipSource(s.file, s.chip, error)) return Fail(error);
            if (!CheckChipRecord(s.chip, error)) return Fail(s.file.string() + ": " + error);
            ZelChipType::LookupChipCode(s.chip.chipName, s.code);
            for (const Source& other : sources)
                if (other.code == s.code)
                    return Fail(s.file.string() + ": a second source for " + s.chip.chipName);
            sources.push_back(std::move(s));
        }
        std::sort(sources.begin(), sources.end(),
                  [](const Source& a, const Source& b) { return a.code < b.code; });

        ChipLibraryWriter writer(key);
        std::vector<std::string> names;
        for (const Source& s : sources) names.push_back(s.chip.chipName);
        if (!writer.SetDirectory(names, error)) return Fail(error);
        for (Source& s : sources) {
            qw::Archive ar;
            s.chip.Serialize(ar);
            if (!writer.AddChip(ar.Bytes(), error)) return Fail(s.file.string() + ": " + error);
        }
        std::vector<std::uint8_t> bytes = writer.Bytes();

        // Read the library back the way the program will, from a scratch copy.
        fs::path scratch = library;
        scratch += ".check";
        qw::WriteFileAtomically(scratch, bytes.data(), bytes.size());
        FailingReporter reporter;
        SetLibraryReporter(&reporter);
        EncChipLibManager reader(PublicHalf(key), &SynthChipCodec());
        reader.baseName = scratch.string();
        bool ok = reader.LoadDirectory() == 1 && reader.chipNames == names;
        for (const Source& s : sources) {
            SynthChipContext back;
            if (!ok) break;
            ok = reader.LoadChipRecord(s.chip.chipName, back) == 1 && back.SameStoredFields(s.chip);
            if (!ok) error = s.chip.chipName + " does not read back as written";
        }
        SetLibraryReporter(nullptr);
        fs::remove(scratch);
        if (!ok) {
            for (const std::string& m : reporter.messages) error += "\n" + m;
            return Fail("the built library does not read back: " + error);
        }

        std::error_code ec;
        if (library.has_parent_path()) fs::create_directories(library.parent_path(), ec);
        qw::WriteFileAtomically(library, bytes.data(), bytes.size());
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    return 0;
}
