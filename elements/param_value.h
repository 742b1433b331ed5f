#pragma once
// A number of the chip, VCO and op-amp data records that remembers where it
// came from (given by the library, defaulted, not applicable) and that may
// instead be a table of allowed values. Here: the part that the library
// readers need; the records' other operations build on it.

#include "framework/containers.h"

#include <cstdint>
#include <string>

class SymbolParser;

class ParamValue {
public:
    // Bits of `flags`.
    static constexpr std::uint32_t kNotUsed = 0x01;  // the part does not have this quantity
    static constexpr std::uint32_t kDefault = 0x02;  // a default, not a figure of the part
    static constexpr std::uint32_t kDefined = 0x04;  // assigned by a library reader or the program
    static constexpr std::uint32_t kReserved = 0x08; // never set; cleared whenever a value is set
    static constexpr std::uint32_t kTable = 0x10;    // `table` holds the allowed values
    static constexpr std::uint32_t kChosen = 0x20;   // `selected` holds the user's choice

    // Sets a plain value: frees a table and marks the value defined.
    void SetValue(double x);
    // Reads the symbol `name` of a parsed library model. A vector becomes the
    // table (each entry times `scale`; the value is left alone); a number times
    // `scale` becomes the value; an absent symbol gives `def` (not scaled),
    // marked as a default. A symbol of any other kind (a text, a block, an
    // array) cannot be a number: it throws BadSyntax, which the readers report
    // as an error of the model.
    void ReadFromSymbol(const std::string& name, SymbolParser& parser, double def, double scale);

    double value = 0.0;
    std::uint32_t flags = 0;
    Vector<double> table;
    double selected = 0.0;
};
