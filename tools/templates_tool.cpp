// Build tool: compiles the readable object-template source into templates.dat.
// The written file is read back with the program's own reader and stored
// again; the two byte streams must agree, so a file that the program would read
// differently never reaches the install tree.
//
//   templates_tool <template source>... <output templates.dat>
//
// Each area of the program keeps its templates in its own source file; all of
// them go into the one templates.dat, in the order given.

#include "elements/object_templates.h"
#include "elements/template_source.h"
#include "platform/files.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: templates_tool <template source>... <output templates.dat>\n");
        return 2;
    }
    const char* output = argv[argc - 1];
    const char* source = argv[1];
    try {
        ELObjTemplateManager manager;
        for (int i = 1; i < argc - 1; ++i) {
            source = argv[i];
            ReadTemplateSource(qw::ReadFileText(source), manager);
        }
        qw::Archive out;
        manager.Serialize(out);
        const std::vector<std::uint8_t> bytes = out.Bytes();
        qw::WriteFileAtomically(output, bytes.data(), bytes.size());

        ELObjTemplateManager check;
        qw::Archive in(qw::ReadFileBytes(output), output);
        check.Serialize(in);
        qw::Archive again;
        check.Serialize(again);
        if (!in.AtEnd() || again.Bytes() != bytes) {
            std::fprintf(stderr, "%s: the written file does not read back as its source\n", output);
            std::remove(output);
            return 1;
        }
        std::printf("%s: %d object templates\n", output, manager.Count());
        return 0;
    } catch (const TemplateSourceError& e) {
        std::fprintf(stderr, "%s:%d: %s\n", source, e.line, e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "templates_tool: %s\n", e.what());
    }
    return 1;
}
