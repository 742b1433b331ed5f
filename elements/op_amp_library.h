#pragma once
// The op-amp library: a plain text library of op-amp models in the user's
// op-amp folder. A model is read by name, evaluated and copied into an op-amp
// record. Model keys (all optional): "Description" and "Notes" (texts);
// "VNoise", "INoise", "VOffset", "IOffset", "IBias", "VnCornerFreq" and
// "InCornerFreq" (numbers or tables, in the record's units).

#include "elements/library_index.h"
#include "elements/op_amp_context.h"

#include <string>

class OpAmpLibManager : public YALibraryManager {
public:
    // A bare library name is looked up in the op-amp folder.
    std::string GetFolder() const override;

    // Fills `record` from the model `name`: true on success. A model that is
    // not indexed or cannot be read gives false silently; a model text with an
    // error gives false and, unless `quiet`, the library error dialog, from
    // which the user may edit the file (the index is then rebuilt, since the
    // file may have changed).
    bool LoadModel(const std::string& name, OpAmpContext& record, bool quiet);
    // Copies the model keys from a parsed model into the record.
    static void ReadFields(SymbolParser& parser, OpAmpContext& record);
};
