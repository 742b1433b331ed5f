#pragma once
// A library of schematic cells looked up by name, read from a file once. The
// application keeps two for the whole run: "schdat.lib", the circuit cells
// (loop filters, VCO, crystal oscillator, antennas, lock-detect outputs, link,
// packet, power and analyser diagrams), and "schChipDat.lib", one cell per
// chip. Callers copy a cell (YASubSchematic::CopyFrom) and never change the
// library's own; the program never writes a library back.
//
// File (little-endian): int32 cell count, then for each cell a uint16 type
// code (55, not checked) and the cell record. When two cells share a name the
// first one wins.

#include "drawing/sub_schematic.h"
#include "framework/containers.h"

#include <memory>
#include <string>
#include <vector>

class YASchematicLib {
public:
    static constexpr int kBucketCount = 15;

    // An empty library (for building one).
    YASchematicLib();
    // Reads the file. A file that cannot be opened gives an empty library;
    // a damaged one gives an empty library and a message in LoadError().
    explicit YASchematicLib(std::string path);
    YASchematicLib(const YASchematicLib&) = delete;
    YASchematicLib& operator=(const YASchematicLib&) = delete;
    virtual ~YASchematicLib();

    // (Re)reads `path`; never throws for a missing or damaged file.
    void Load();
    // Reads cells from library bytes, adding them to the table; throws the
    // archive's exception on a short or malformed stream.
    void Read(qw::Archive& ar);
    // The library's bytes: the count, then the cells in table order.
    void Write(qw::Archive& ar) const;

    // The cell of that name, or none.
    YASubSchematic* Find(const std::string& cellName) const { return cells.Find(cellName); }
    // Takes a cell; false (and the cell dropped) when its name is taken.
    bool Add(std::unique_ptr<YASubSchematic> cell);
    // The cell names in table order.
    std::vector<std::string> CellNames() const;
    int Count() const { return cells.Count(); }

    // Why the file was refused, for the user; empty when it read or could
    // not be opened.
    const std::string& LoadError() const { return loadError; }

    std::string path;
    int openFailed = 0;
    HashTable<YASubSchematic> cells{kBucketCount};
    std::string loadError;

    // The application's two libraries (not owned), or none.
    static const YASchematicLib* Circuits();
    static const YASchematicLib* Chips();
    static void SetApplicationLibraries(const YASchematicLib* circuits, const YASchematicLib* chips);
};
