// Build tool: compiles the readable object-template source into templates.dat.
// The written file is read back with the program's own reader and stored
// again; the two byte streams must agree, so a file that the program would read
// differently never reaches the install tree.
//
//   templates_tool <template source> <output templates.dat>

#include "elements/object_templates.h"
#include "elements/template_source.h"
#include "platform/files.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: templates_tool <template source> <output templates.dat>\n");
        return 2;
    }
    try {
        ELObjTemplateManager manager;
        ReadTemplateSource(qw::ReadFileText(argv[1]), manager);
        qw::Archive out;
        manager.Serialize(out);
        const std::vector<std::uint8_t> bytes = out.Bytes();
        qw::WriteFileAtomically(argv[2], bytes.data(), bytes.size());

        ELObjTemplateManager check;
        qw::Archive in(qw::ReadFileBytes(argv[2]), argv[2]);
        check.Serialize(in);
        qw::Archive again;
        check.Serialize(again);
        if (!in.AtEnd() || again.Bytes() != bytes) {
            std::fprintf(stderr, "%s: the written file does not read back as its source\n", argv[2]);
            std::remove(argv[2]);
            return 1;
        }
        std::printf("%s: %d object templates\n", argv[2], manager.Count());
        return 0;
    } catch (const TemplateSourceError& e) {
        std::fprintf(stderr, "%s:%d: %s\n", argv[1], e.line, e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "templates_tool: %s\n", e.what());
    }
    return 1;
}
