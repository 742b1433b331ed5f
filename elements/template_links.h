#pragma once
// Template links tie the entries of an object template to what carries them in
// a live object: a library field of a library object, or a parameter and its
// list row of a model object. Switch entries carry blocks, so the links form a
// tree that mirrors the template.
//
// template_links.cpp holds the tree and its library-object half (building the
// links of a library object and reading its fields from a parsed model);
// object_template_links.cpp the model-object half (parameters, rows,
// visibility, definition checks).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ELObjTemplate;
class ELTemplate;
class ELTemplateBlockLink;
class LibVariable;
class LibraryObject;
class SymbolParser;
class ELVariable;
class EdListRow;
class ELObject;
class EdListModel;

class ELTemplateLink {
public:
    // Flag bits.
    static constexpr std::uint32_t kLibraryField = 0x1; // a library field is bound
    static constexpr std::uint32_t kParameter = 0x2;    // a parameter is bound
    static constexpr std::uint32_t kSwitch = 0x4;       // a switch entry with blocks
    static constexpr std::uint32_t kChildRows = 0x8;    // a switch's block rows become children
    static constexpr std::uint32_t kHiddenRow = 0x10;   // the entry shows no row
    static constexpr std::uint32_t kFormat = 0x100;     // a layout step: no parameter, no row

    virtual ~ELTemplateLink();

    // Binds the model object's parameter named like the entry, or creates it
    // (owned by the object, with the object's next template id). A child of
    // the wrong kind binds nothing and leaves the link without a parameter.
    void BindParameter(ELTemplate* templateEntry, ELObject* object);
    // Makes this the link of a switch entry with one block link per block, in
    // order, each built by `build(blockLink, block, index)`. The caller binds
    // the controlling field or parameter.
    using BlockBuilder = std::function<void(ELTemplateBlockLink&, ELObjTemplate*, int)>;
    void BindSwitch(ELTemplate* switchEntry, const BlockBuilder& build);

    std::uint32_t flags = 0;
    LibVariable* libraryField = nullptr; // not owned: a child of the library object
    ELVariable* variable = nullptr;      // not owned
    EdListRow* row = nullptr;            // owned by the list view
    std::int32_t rowId = 0;              // the row's id, to find out whether the list still has it
    ELTemplate* entry = nullptr;         // not owned
    std::vector<std::unique_ptr<ELTemplateBlockLink>> blocks; // one per block of a switch
};

class ELTemplateBlockLink {
public:
    virtual ~ELTemplateBlockLink();

    // Builds the links of a library object for `block` (the object's template
    // at the root, `index` -1): binds existing fields named by the entries'
    // library names, or creates and adds the missing ones.
    void BuildForLibrary(ELObjTemplate* block, LibraryObject* object, int index);
    // Reads the fields of the active links from a parsed model; messages are
    // appended to `messages`. False when any field reported a problem.
    bool ApplyLibrary(SymbolParser& parser, std::string& messages);

    // --- Model objects.
    // Builds the links of a model object for `block` (the object's template
    // at the root, `index` -1): every entry finds or creates its parameter.
    void BuildForObject(ELObjTemplate* block, ELObject* object, int index);
    // Creates the rows of all links at the list's insertion levels; a switch's
    // blocks nest under the row added last unless the switch keeps them flat.
    void AddRows(EdListModel& view);
    void RemoveRows(EdListModel& view);
    // Shows the rows of the selected blocks (and binds their parameters to
    // their entries, with `reset` back to the entries' defaults) and hides the
    // others; then the owner sets its parameters' states.
    void UpdateRows(int show, int reset);
    // True when every parameter of the selected blocks is defined.
    bool CheckDefined(std::string& messages);
    // The row id of the first parameter link, or 0.
    int FirstRowIndex() const;

    ELObject* owner = nullptr;      // null for library objects
    ELObjTemplate* block = nullptr; // not owned
    std::int32_t key = -1;
    std::vector<std::unique_ptr<ELTemplateLink>> links;

private:
    // Starts the links of `source` afresh, for `newOwner` (null for a library
    // object).
    void Restart(ELObjTemplate* source, ELObject* newOwner);
};
