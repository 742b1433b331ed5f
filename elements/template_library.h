#pragma once
// A scrambled library of the resource folder whose models load into library
// objects: the preset analyser measurements and masks, the chip auxiliary
// data, the task notes and the new-design wizard's defaults. The library's own
// name is also the name of the object template of its models.

#include "elements/library_index.h"
#include "elements/library_object.h"

#include <memory>
#include <set>
#include <string>

class ELTemplateLibrary : public LibraryIndex {
public:
    explicit ELTemplateLibrary(std::string name);
    ~ELTemplateLibrary() override;

    // Reads the model `modelName` into `object`. False when the model is not in
    // the index, cannot be read, or its text has errors; the errors of a model
    // are reported once per model through ReportSyntaxError and kept in
    // `lastErrors`.
    virtual bool LoadModel(LibraryObject* object, const std::string& modelName);
    // Receives problems found in the library: syntax errors of the index and of
    // model texts. The base shows them through the library reporter.
    virtual void ReportSyntaxError(const std::string& libraryPath, const std::string& text);
    // The folder put in front of a bare library name; the base has none.
    virtual std::string GetFolder() const { return {}; }

    // Indexes the library unless it is already indexed under the same name.
    // Returns 1 when the index is valid.
    int Open(const std::string& name);
    int BuildIndex();
    bool ReadBlock(int i, std::string& text) const;
    // A new object named like the library and bound to its template.
    std::unique_ptr<LibraryObject> NewObject() const;
    void CreateRootObject();

    std::string objectName;
    std::unique_ptr<LibraryObject> root;
    std::string lastErrors; // the error report of the last model that failed to load

private:
    std::set<std::string> reported_; // models whose errors were shown
};
