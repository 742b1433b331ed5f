#pragma once
// Library objects: a model read from a library becomes a named node whose
// children are typed fields, LibDouble for numbers and LibString for texts.
// The object template of the same name decides which fields exist and how each
// is read; parsing a model evaluates its statements, lets every field take its
// value from the symbol of its name, and collects every missing, ill-typed and
// unused symbol in one error text.

#include "elements/template_links.h"
#include "framework/containers.h"
#include "framework/object_tree.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class ELObjTemplate;
class ELTemplate;
class Symbol;
class SymbolParser;

// A typed field of a library object.
class LibVariable : public YASymbol {
public:
    // Bits of `fieldFlags`.
    static constexpr std::uint32_t kDefaultUsed = 0x1;   // the template entry's default was taken
    static constexpr std::uint32_t kVector = 0x2;        // the value is a vector
    static constexpr std::uint32_t kVectorDefault = 0x4; // the vector came with a default
    static constexpr std::uint32_t kUndefined = 0x8;     // no usable symbol and no default

    explicit LibVariable(std::string name) : YASymbol(std::move(name)) {}

    virtual void Dump(std::ostream& out) const = 0;
    // Writes the field back as a model statement.
    virtual void WriteModelText(std::ostream& out) const = 0;
    // Takes the value from the symbol named like the field. Problems are
    // appended to `errors` (and make the result false); nothing is thrown.
    virtual bool ReadFromParser(SymbolParser& parser, std::string& errors) = 0;
    virtual void OnTemplateSet() {}

    // Stores a new entry; OnTemplateSet runs when it differs and is not null.
    void SetTemplate(ELTemplate* newEntry);

    std::uint32_t fieldFlags = kUndefined;
    ELTemplate* entry = nullptr; // not owned

protected:
    // The symbol of the field's name in the parser's table, or null.
    Symbol* FindSymbol(SymbolParser& parser) const;
    // For a symbol the model leaves out: true when the template entry's default
    // stands in (the caller takes it); otherwise the field is undefined, which
    // is an error unless the entry is optional.
    bool TakeDefaultForMissing(std::string& errors);
    // For a symbol of the wrong type: the field is undefined and the error
    // names the type `wanted`.
    void RefuseSymbolType(std::string& errors, const char* wanted);
    // The start of a Dump line: kind, name, template type and flags.
    void DumpHead(std::ostream& out, const char* kind) const;
};

class LibDouble : public LibVariable {
public:
    explicit LibDouble(std::string name) : LibVariable(std::move(name)) {}
    int GetSymbolType() const override { return kLibraryNumber; }
    int IsVariable() const override { return 1; }
    int GetValueType() const override { return 1; }
    int GetNumber(double& out) const override;
    void Dump(std::ostream& out) const override;
    void WriteModelText(std::ostream& out) const override;
    bool ReadFromParser(SymbolParser& parser, std::string& errors) override;

    double value = 0.0;
    Vector<double> values;
};

class LibString : public LibVariable {
public:
    explicit LibString(std::string name) : LibVariable(std::move(name)) {}
    int GetSymbolType() const override { return kLibraryString; }
    int IsVariable() const override { return 1; }
    int GetValueType() const override { return 4; }
    void Dump(std::ostream& out) const override;
    void WriteModelText(std::ostream& out) const override;
    bool ReadFromParser(SymbolParser& parser, std::string& errors) override;

    std::string text;
    Vector<std::string> texts;
};

class LibraryObject : public YASymbolEx {
public:
    explicit LibraryObject(std::string name) : YASymbolEx(std::move(name)) {}
    ~LibraryObject() override;

    int GetSymbolType() const override { return kLibraryObject; }
    // Checks made after a model was parsed; may append to `errors`.
    virtual void AfterParse(std::string& errors);
    // Binds the object to `objectTemplate`, or with null to the template named
    // like the object in the application's template manager (none: unbound),
    // and rebuilds the links, which gives the object one field per entry.
    virtual void BindTemplate(ELObjTemplate* objectTemplate);
    virtual void Dump(std::ostream& out) const;

    void RebuildTemplateLinks();
    // Parses one model block's text (null: no text, only the checks after the
    // parse). True when nothing was wrong; otherwise a report is appended to
    // `errorText`.
    bool ParseModel(const std::string* text, std::string& errorText);

    // Getters: absent or unsuitable fields give false or 0 and leave the
    // output untouched.
    bool GetDouble(const std::string& name, double& out) const;
    int GetDoubleVector(const std::string& name, Vector<double>& out) const;
    bool GetString(const std::string& name, std::string& out) const;
    // Appends the "views" texts; `defaultOut` (may be null) receives the
    // default of a vector of views. An undefined "views" adds nothing but
    // answers true.
    bool GetViewList(std::vector<std::string>& list, std::string* defaultOut) const;
    int GetModeNames(Vector<std::string>& out) const;

    ELObjTemplate* objectTemplate = nullptr; // not owned
    std::unique_ptr<ELTemplateBlockLink> links;

private:
    template <class T>
    T* Field(const std::string& name) const;
};
