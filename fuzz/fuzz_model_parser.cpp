// Model text through the lexer, the evaluating parser and its queries, then
// through a library object with typed fields (a limit mask, whose tables are
// checked and drawn over a few spans).

#include "elements/spectrum_masks.h"
#include "elements/symbol_parser.h"
#include "elements/template_source.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Template source for the mask object: its fields are bound to library names, and the two blocks
// under the options switch differ in that only one gives distance a library default of 3.
const char kMaskTemplate[] = R"(
template SpectrumAnalyserMask
    seed FSK 2
    entry double data
        library data
        flags optional
    end
    entry double level
        library level
        default 0
        flags library-default
    end
    entry double param
        library param
        flags optional
    end
    entry double type
        library type
    end
    entry string description
        library description
        default-text ""
        flags library-default
    end
    entry options options
        library options
        option-mask 15
        default 0
        flags library-default
    end
    entry switch options
        library options
        block 8
            entry double distance
                library distance
            end
        end
        block -1
            entry double distance
                library distance
                default 3
                flags library-default
            end
        end
    end
end
)";

// The manager is built from that source on the first call and is never deleted, so every later run
// shares the same templates.
ELObjTemplateManager& Templates() {
    static ELObjTemplateManager* manager = [] {
        auto* m = new ELObjTemplateManager;
        ReadTemplateSource(kMaskTemplate, *m);
        return m;
    }();
    return *manager;
}

// Runs the lexer and parser on the raw text: a leading string or name first, then the statements.
void PlainParse(const std::string& text) {
    CharStream stream(text);
    try {
        SymbolParser parser(stream);
        try {
            parser.SkipCR();
            parser.Advance(false);
            if (parser.token == TOKEN_STRING) {
                parser.ExpectString();
            } else {
                parser.ExpectName();
            }
            parser.SkipCR();
            parser.ParseStatements();
        } catch (const BadSyntax&) {
        }
        // The queries after a parse, on whatever was defined.
        std::ostringstream out;
        Vector<double> values;
        Vector<std::string> texts;
        // Each symbol is dumped and asked for in every form; a refusal is caught per symbol, so
        // one bad symbol does not stop the rest.
        for (Symbol* s = parser.symbols.First(); s; s = parser.symbols.Next(s)) {
            s->Dump(out);
            try {
                parser.GetNumber(s->name);
                if (parser.IsVector(s->name)) parser.GetVectorElement(s->name, values);
                if (parser.IsString(s->name)) parser.GetString(s->name);
            } catch (const BadSyntax&) {
            }
        }
        parser.GetTuningBands(texts);
        // Steps from one index before the table to one past its end, so both out-of-range items
        // are asked for; a size of 2 asks for -1, 0, 1 and 2.
        for (int i = -1; i <= parser.GetTuningTableSize(); ++i) parser.GetTuningTableItem(i);
        std::vector<std::string> unused;
        parser.ListUnusedSymbols(unused);
        parser.GetLineText();
    } catch (const BadSyntax&) {
    }
}

// Parses the text as a mask model; the parse errors are ignored.
void MaskParse(const std::string& text) {
    LibSpecAnMask mask;
    mask.BindTemplate(Templates().Find("SpectrumAnalyserMask"));
    std::string errors;
    mask.ParseModel(&text, errors);
    std::vector<double> line;
    // Four spans: symmetric about zero, from zero upwards, narrow, and very wide.
    const double spans[][2] = {{-1e6, 1e6}, {0, 1e9}, {15, 25}, {-1e12, 1e12}};
    for (const auto& span : spans) {
        // The carrier is set to each span's upper edge, and the mask type picks the builder; types
        // 1, 3, 4 and 5 have one, and any other type draws nothing.
        mask.carrierFrequency = span[1];
        line.clear();
        switch (mask.maskType) {
        case 1:
            mask.BuildTableLimitLine(span[0], span[1], line);
            break;
        case 3:
            mask.BuildBandLimitLine(span[0], span[1], line);
            break;
        case 4:
            mask.BuildTrapezoidLimitLine(span[0], span[1], line);
            break;
        case 5:
            mask.BuildMirroredLimitLine(span[0], span[1], line);
            break;
        default:
            break;
        }
    }
    std::string message;
    mask.CheckDistance(message, 3.0);
}

} // namespace

// The same text goes through both the plain parse and the mask parse.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    PlainParse(text);
    MaskParse(text);
    return 0;
}
