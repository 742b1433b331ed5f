#include "elements/op_amp_library.h"

#include "elements/app_folders.h"
#include "elements/library_reporter.h"
#include "elements/symbol_parser.h"
#include "platform/numbers.h"

namespace {

// The library defaults of the noise, offset and bias figures.
constexpr double kOpAmpValueDefault = 0.0;

} // namespace

std::string OpAmpLibManager::GetFolder() const {
    return GetAppFolder(AppFolderOpAmp);
}

void OpAmpLibManager::ReadFields(SymbolParser& parser, OpAmpContext& record) {
    // A text key of another kind is ignored; only a symbol that exists can be
    // asked whether it is a text.
    if (parser.symbols.Find("Description") && parser.IsString("Description"))
        record.Description = parser.GetString("Description");
    if (parser.symbols.Find("Notes") && parser.IsString("Notes")) record.Notes = parser.GetString("Notes");
    record.VNoise.ReadFromSymbol("VNoise", parser, kOpAmpValueDefault, 1.0);
    record.INoise.ReadFromSymbol("INoise", parser, kOpAmpValueDefault, 1.0);
    record.VOffset.ReadFromSymbol("VOffset", parser, kOpAmpValueDefault, 1.0);
    record.IOffset.ReadFromSymbol("IOffset", parser, kOpAmpValueDefault, 1.0);
    record.IBias.ReadFromSymbol("IBias", parser, kOpAmpValueDefault, 1.0);
    record.VnCornerFreq.ReadFromSymbol("VnCornerFreq", parser, 0.0, 1.0);
    record.InCornerFreq.ReadFromSymbol("InCornerFreq", parser, 0.0, 1.0);
}

bool OpAmpLibManager::LoadModel(const std::string& name, OpAmpContext& record, bool quiet) {
    record.SetDefaults();
    record.name = name;
    record.modelKind = OpAmpContext::Library;
    const int i = FindModel(name);
    if (i < 0) return false;
    std::string text;
    if (!ReadBlock(i, text)) return false;
    record.checksum = ModelTextChecksum(text);
    try {
        CharStream stream(text);
        SymbolParser parser(stream);
        parser.SkipCR();
        parser.Advance(false);
        record.name = parser.token == TOKEN_STRING ? parser.ExpectString() : parser.ExpectName();
        parser.SkipCR();
        parser.ParseStatements();
        ReadFields(parser, record);
        return true;
    } catch (const BadSyntax& e) {
        if (quiet) return false;
        const std::string message =
            qw::CFormat("Syntax Error in model %s: %s%s", name.c_str(), e.message.c_str(), e.detail.c_str());
        const int modelStart = starts[i];
        const std::string file = path;
        LibraryReporter& reporter = GetLibraryReporter();
        if (reporter.ShowLibraryError(file, message)) {
            reporter.EditLibraryFile(file, e.position == -1 ? modelStart : modelStart + e.position);
            // The user may have changed the file: offsets of the old index
            // would read the wrong text.
            Reindex();
        }
        return false;
    }
}
