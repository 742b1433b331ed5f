// Build tool: turns schematic cell sources into a schematic library file.
//
//   schematic_lib_tool <output .lib> <cell source>...
//
// A source holds cells in the drawing objects' text form, one after another
// ({55 {name}count {child}...). A line whose first non-blank character is "#"
// is a comment. Cells are read with the program's own readers; the written
// library is read back twice with the program's loader and must store again to
// the same bytes, so a file the program would read differently never reaches
// the install tree.

#include "drawing/schematic_library.h"
#include "platform/errors.h"
#include "platform/files.h"

#include <cstdio>
#include <sstream>
#include <string>

namespace {

struct SourceError {
    std::string message;
    int line;
};

// The text without its comment lines (kept as empty lines, so that line
// numbers still match).
std::string StripComments(const std::string& text) {
    std::string out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] != '#') out += line;
        out += '\n';
    }
    return out;
}

int LineAt(const std::string& text, std::streamoff offset) {
    if (offset < 0) offset = static_cast<std::streamoff>(text.size());
    int line = 1;
    for (std::streamoff i = 0; i < offset && i < static_cast<std::streamoff>(text.size()); ++i)
        if (text[static_cast<std::size_t>(i)] == '\n') ++line;
    return line;
}

void ReadSource(const std::string& text, YASchematicLib& library) {
    std::istringstream in(text);
    for (;;) {
        in >> std::ws;
        if (in.peek() == std::char_traits<char>::eof()) return;
        const std::streamoff start = in.tellg();
        try {
            if (ReadDrawObjectHeader(in) != DrawTypeCode::SubSchematic) throw QLM_error("not a cell");
            auto cell = std::make_unique<YASubSchematic>();
            cell->ReadText(in);
            if (cell->name.empty()) throw QLM_error("a cell without a name");
            const std::string name = cell->name;
            if (!library.Add(std::move(cell)))
                throw SourceError{"a second cell named \"" + name + "\"", LineAt(text, start)};
        } catch (const QLM_error& e) {
            in.clear();
            throw SourceError{"malformed " + e.construct, LineAt(text, in.tellg())};
        }
    }
}

std::vector<std::uint8_t> Stored(const YASchematicLib& library) {
    qw::Archive ar;
    library.Write(ar);
    return ar.TakeBytes();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: schematic_lib_tool <output .lib> <cell source>...\n");
        return 2;
    }
    const std::string output = argv[1];
    std::string current;
    try {
        YASchematicLib library;
        for (int i = 2; i < argc; ++i) {
            current = argv[i];
            ReadSource(StripComments(qw::ReadFileText(current)), library);
        }
        current.clear();
        const std::vector<std::uint8_t> bytes = Stored(library);
        qw::WriteFileAtomically(output, bytes.data(), bytes.size());

        // Loading reverses the order of each cell's children, so it takes two
        // loads to come back to the bytes written.
        YASchematicLib once(output);
        qw::Archive again;
        once.Write(again);
        YASchematicLib twice;
        qw::Archive reread(again.TakeBytes(), output);
        twice.Read(reread);
        if (!once.LoadError().empty() || once.openFailed || once.Count() != library.Count() ||
            !reread.AtEnd() || Stored(twice) != bytes) {
            std::fprintf(stderr, "%s: the written library does not read back as its sources\n",
                         output.c_str());
            std::remove(output.c_str());
            return 1;
        }
        std::printf("%s: %d cells\n", output.c_str(), library.Count());
        return 0;
    } catch (const SourceError& e) {
        std::fprintf(stderr, "%s:%d: %s\n", current.c_str(), e.line, e.message.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "schematic_lib_tool: %s%s%s\n", current.c_str(), current.empty() ? "" : ": ",
                     e.what());
    }
    return 1;
}
