#pragma once
// A number of a chip, VCO or op-amp data record that remembers where it came
// from (the part's library entry, a default, or "the part has no such
// quantity"), and that may instead hold a list of allowed values (several
// charge-pump currents, several prescaler options).

#include "framework/containers.h"

#include <cstdint>
#include <string>

namespace qw {
class Archive;
}
class SymbolParser;

class ParamValue {
public:
    // State bits of `flags`.
    static constexpr std::uint32_t NotUsed = 0x01;  // the part has no such quantity
    static constexpr std::uint32_t Default = 0x02;  // a default, not a figure of the part
    static constexpr std::uint32_t Defined = 0x04;  // assigned by a reader or the program
    static constexpr std::uint32_t Reserved = 0x08; // never set; cleared whenever a value is set
    static constexpr std::uint32_t Table = 0x10;    // `table` holds the allowed values
    static constexpr std::uint32_t Chosen = 0x20;   // `selected` holds the user's choice

    // The record version this program writes; newer records are refused.
    static constexpr std::uint16_t kVersion = 2;

    ParamValue() = default;
    ParamValue(double value, std::uint32_t flags) : value(value), flags(flags) {}

    bool Has(std::uint32_t bits) const { return (flags & bits) != 0; }
    bool IsNotUsed() const { return Has(NotUsed); }
    bool IsDefault() const { return Has(Default); }
    bool HasTable() const { return Has(Table); }

    // Stores a plain number: frees the table and marks the value defined.
    void SetValue(double x);
    // Multiplies the value, the choice and every table entry.
    void Scale(double factor);
    // The table entries truncated toward zero (saturating at the int range).
    void ToIntVector(Vector<int>& out) const;
    // Largest and smallest table entry; 0 for an empty table.
    double GetMaxTableValue() const;
    double GetMinTableValue() const;
    // The table's extremes when it holds one, else the value.
    double GetMinValue() const;
    double GetMaxValue() const;

    // Reads the named quantity of a parsed library model: a vector becomes the
    // table (times `scale`), a number the value (times `scale`), and an absent
    // name gives `def` (not scaled) marked as a default. A BadSyntax of the
    // parser passes through.
    void ReadFromSymbol(const std::string& name, SymbolParser& parser, double def, double scale);
    // As ReadFromSymbol, but an absent name also marks the quantity not used.
    void ReadFromSymbolOptional(const std::string& name, SymbolParser& parser, double def, double scale);

    // The archive record: version, value, flags, then the table when flagged.
    void Serialize(qw::Archive& ar);

    bool operator==(const ParamValue& other) const;

    double value = 0.0;
    std::uint32_t flags = 0;
    Vector<double> table;
    double selected = 0.0; // not stored
};

// Whole numbers taken from chip data: truncation toward zero, saturated at the
// limits of a 32-bit int (NaN gives 0), so that no conversion is undefined.
int TruncToInt(double x);
