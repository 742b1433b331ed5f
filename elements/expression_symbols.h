#pragma once
// The symbols that a library model defines in the model language: numbers,
// vectors of numbers, strings, raw text blocks, vectors of strings and arrays
// of any of these. The parser keeps them in a table by name; the readers of a
// model query that table after the parse.

#include "framework/containers.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// A named entry of a table (HashTable links entries through `next`).
class nlink {
public:
    explicit nlink(std::string name) : name(std::move(name)) {}
    nlink(const nlink&) = delete;
    nlink& operator=(const nlink&) = delete;
    virtual ~nlink() = default;

    nlink* next = nullptr;
    std::string name;
};

// A number, and the base of every symbol kind.
class Symbol : public nlink {
public:
    enum Type { Number = 1, NumberVector = 2, String = 3, Block = 4, StringVector = 5, Array = 6 };
    // Flag bits.
    static constexpr unsigned kUsed = 0x1;       // read by a library field
    static constexpr unsigned kPredefined = 0x2; // defined by the program, not the model text

    explicit Symbol(std::string name, double value = 0.0) : nlink(std::move(name)), value(value) {}

    virtual int GetType() const { return Number; }
    // Fills `out` with the elements of a vector of numbers; 0 for other kinds.
    virtual int GetVector(Vector<double>& out) const;
    // Writes a diagnostic description.
    virtual void Dump(std::ostream& out) const;

    // For a number the number; for a vector of numbers its default (0 without
    // one); for the other kinds 0 unless a number was assigned to them.
    double value = 0.0;
    unsigned flags = 0;
};

class VectorSymbol : public Symbol {
public:
    explicit VectorSymbol(std::string name) : Symbol(std::move(name)) {}
    int GetType() const override { return NumberVector; }
    int GetVector(Vector<double>& out) const override;
    void Dump(std::ostream& out) const override;

    Vector<double> elements;
    int count = 0;
    bool hasDefault = false;
};

class StringSymbol : public Symbol {
public:
    StringSymbol(std::string name, std::string text) : Symbol(std::move(name)), text(std::move(text)) {}
    int GetType() const override { return String; }
    void Dump(std::ostream& out) const override;

    std::string text;
};

// A raw text block, kept exactly as written between its tags.
class BlockSymbol : public Symbol {
public:
    BlockSymbol(std::string name, std::string text) : Symbol(std::move(name)), text(std::move(text)) {}
    int GetType() const override { return Block; }
    void Dump(std::ostream& out) const override;

    std::string text;
};

class VectorOfStringsSymbol : public Symbol {
public:
    explicit VectorOfStringsSymbol(std::string name) : Symbol(std::move(name)) {}
    int GetType() const override { return StringVector; }
    void Dump(std::ostream& out) const override;
    // Copies the texts into `out` and returns their count.
    virtual int GetStrings(Vector<std::string>& out) const;

    Vector<std::string> elements;
    int count = 0;
    std::string defaultText; // empty: no default
};

// An array of symbols of any kind, declared with a fixed dimension. Each slot
// is empty or owns its symbol.
class ArraySymbol : public Symbol {
public:
    explicit ArraySymbol(std::string name) : Symbol(std::move(name)) {}
    int GetType() const override { return Array; }
    void Dump(std::ostream& out) const override;

    // Gives a new array n empty slots (none for n <= 0).
    void SetDimension(int n);
    // Slot i, or null when i is outside 0 .. count-1 or the slot is empty.
    Symbol* GetItem(int i) const;
    // Destroys the symbol in slot i; false when i is out of range or the slot is empty.
    bool RemoveItem(int i);
    // Stores s in the empty slot i and takes it over; false (s not taken) when i
    // is out of range or the slot is filled.
    bool SetItem(int i, std::unique_ptr<Symbol>& s);

    std::vector<std::unique_ptr<Symbol>> elements;
    int count = 0;
};

// An entry of the parser's function table.
class FunctionName : public nlink {
public:
    using Function = double (*)(double);
    FunctionName(std::string name, Function function) : nlink(std::move(name)), function(function) {}
    Function function;
};
