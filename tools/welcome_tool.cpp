// Builds the welcome pages file from RTF pages, in the order given:
//
//   welcome_tool <wel.dat> <page.rtf>...
//
// Each page must be a whole RTF document. The file is read back with the
// program's own reader and every page compared with its source.

#include "app/welcome_file.h"
#include "platform/files.h"
#include "platform/rtf_reader.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: welcome_tool <wel.dat> <page.rtf>...\n");
        return 2;
    }
    try {
        std::vector<std::string> pages;
        for (int i = 2; i < argc; ++i) {
            std::string text = qw::ReadFileText(argv[i]);
            qw::RichDocument check;
            if (!qw::ReadRtf(text, check).ok()) {
                std::fprintf(stderr, "welcome_tool: %s is not a whole RTF document\n", argv[i]);
                return 1;
            }
            pages.push_back(std::move(text));
        }
        const std::vector<std::uint8_t> bytes = WriteWelcomeFile(pages);
        AdFile reader(bytes);
        if (!reader.IsValid() || reader.PageCount() != static_cast<int>(pages.size())) {
            std::fprintf(stderr, "welcome_tool: the reader refuses the file\n");
            return 1;
        }
        for (std::size_t k = 0; k < pages.size(); ++k) {
            auto archive = reader.GetWelcomePage(static_cast<int>(k));
            std::string back(archive ? archive->Remaining() : 0, '\0');
            if (archive) archive->ReadBytes(back.data(), back.size());
            if (back != pages[k]) {
                std::fprintf(stderr, "welcome_tool: page %zu does not read back\n", k);
                return 1;
            }
        }
        qw::WriteFileAtomically(argv[1], bytes.data(), bytes.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "welcome_tool: %s\n", e.what());
        return 1;
    }
    return 0;
}
