#pragma once
// A number of the chip, VCO and op-amp data records that remembers where it
// came from (given by the library, defaulted, not applicable) and that may
// instead be a table of allowed values (several charge-pump currents, several
// prescaler options). The library readers fill it from parsed models; the
// records store it in their archives.

#include "framework/containers.h"

#include <cstdint>
#include <string>

namespace qw {
class Archive;
}
class SymbolParser;
class ELDouble;

class ParamValue {
public:
    // Bits of `flags`.
    static constexpr std::uint32_t kNotUsed = 0x01;  // the part does not have this quantity
    static constexpr std::uint32_t kDefault = 0x02;  // a default, not a figure of the part
    static constexpr std::uint32_t kDefined = 0x04;  // assigned by a library reader or the program
    static constexpr std::uint32_t kReserved = 0x08; // never set; cleared whenever a value is set
    static constexpr std::uint32_t kTable = 0x10;    // `table` holds the allowed values
    static constexpr std::uint32_t kChosen = 0x20;   // `selected` holds the user's choice

    // The record version this program writes; newer records are refused.
    static constexpr std::uint16_t kVersion = 2;

    ParamValue() = default;
    ParamValue(double value, std::uint32_t flags) : value(value), flags(flags) {}

    bool Has(std::uint32_t bits) const { return (flags & bits) != 0; }
    bool IsNotUsed() const { return Has(kNotUsed); }
    bool IsDefault() const { return Has(kDefault); }
    bool HasTable() const { return Has(kTable); }

    // Sets a plain value: frees a table and marks the value defined.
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

    // Reads the symbol `name` of a parsed library model. A vector becomes the
    // table (each entry times `scale`; the value is left alone); a number times
    // `scale` becomes the value; an absent symbol gives `def` (not scaled),
    // marked as a default. A symbol of any other kind (a text, a block, an
    // array) cannot be a number: it throws BadSyntax, which the readers report
    // as an error of the model.
    void ReadFromSymbol(const std::string& name, SymbolParser& parser, double def, double scale);
    // As ReadFromSymbol, but an absent symbol also marks the quantity not used.
    void ReadFromSymbolOptional(const std::string& name, SymbolParser& parser, double def, double scale);

    // Takes a parameter's value: its "not used" state, and its discrete value
    // list as the table with the current value as the choice. The defined bit
    // is left as it is.
    void SetFromELDouble(const ELDouble& parameter);

    // The archive record: version, value, flags, then the table when flagged.
    void Serialize(qw::Archive& ar);

    bool operator==(const ParamValue& other) const;

    double value = 0.0;
    std::uint32_t flags = 0;
    Vector<double> table;
    double selected = 0.0; // not stored
};

// Whole numbers taken from record values: truncation toward zero, saturated at
// the limits of a 32-bit int (NaN gives 0), so that no conversion is undefined.
int TruncToInt(double x);
