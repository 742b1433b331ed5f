#include "drawing/schematic_library.h"

#include "platform/errors.h"
#include "platform/files.h"

namespace {

const YASchematicLib* g_circuits = nullptr;
const YASchematicLib* g_chips = nullptr;

// A cell record holds at least its type code, a one-byte name length and its
// child count.
constexpr std::size_t kMinCellBytes = 2 + 1 + 4;
// Libraries are small; anything larger is not one of ours.
constexpr std::uintmax_t kMaxLibraryBytes = 64u << 20;

} // namespace

YASchematicLib::YASchematicLib() = default;

YASchematicLib::YASchematicLib(std::string path) : path(std::move(path)) {
    Load();
}

YASchematicLib::~YASchematicLib() {
    if (g_circuits == this) g_circuits = nullptr;
    if (g_chips == this) g_chips = nullptr;
}

void YASchematicLib::Load() {
    cells.RemoveAll();
    openFailed = 0;
    loadError.clear();
    std::vector<std::uint8_t> bytes;
    try {
        bytes = qw::ReadFileBytes(path, kMaxLibraryBytes);
    } catch (const qw::FileError&) {
        openFailed = 1;
        return;
    }
    // A damaged library must not stop the program: it loads nothing, and the
    // message says which file and where it broke.
    try {
        qw::Archive ar(std::move(bytes), path);
        Read(ar);
        return;
    } catch (const qw::ArchiveError& e) {
        loadError = "The schematic library is damaged: " + std::string(e.what()) + ".";
    } catch (const QLM_error& e) {
        loadError = "The schematic library \"" + path + "\" is damaged (" + e.construct + ").";
    } catch (const XError& e) {
        loadError = "The schematic library \"" + path + "\" is damaged (" + e.text + ").";
    } catch (const XMemError& e) {
        loadError = "The schematic library \"" + path + "\" could not be read (" + e.text + ").";
    }
    loadError += " Its schematics cannot be shown.";
    cells.RemoveAll();
}

void YASchematicLib::Read(qw::Archive& ar) {
    int count = ar.ReadCount(1 << 20, kMinCellBytes, "schematic cell count");
    for (int i = 0; i < count; ++i) {
        ar.ReadUInt16(); // the cell's type code
        auto cell = std::make_unique<YASubSchematic>();
        cell->Serialize(ar);
        Add(std::move(cell));
    }
}

void YASchematicLib::Write(qw::Archive& ar) const {
    ar.WriteInt32(cells.Count());
    for (YASubSchematic* c = cells.First(); c; c = cells.Next(c)) c->Serialize(ar);
}

bool YASchematicLib::Add(std::unique_ptr<YASubSchematic> cell) {
    if (!cell) return false;
    if (cells.Add(cell.get())) return false; // the name is taken: the first cell stays
    cell.release();
    return true;
}

std::vector<std::string> YASchematicLib::CellNames() const {
    std::vector<std::string> names;
    for (YASubSchematic* c = cells.First(); c; c = cells.Next(c)) names.push_back(c->name);
    return names;
}

const YASchematicLib* YASchematicLib::Circuits() {
    return g_circuits;
}

const YASchematicLib* YASchematicLib::Chips() {
    return g_chips;
}

void YASchematicLib::SetApplicationLibraries(const YASchematicLib* circuits, const YASchematicLib* chips) {
    g_circuits = circuits;
    g_chips = chips;
}
