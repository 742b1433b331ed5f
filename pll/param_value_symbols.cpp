// Reading chip, VCO and op-amp values from a parsed library model.

#include "elements/symbol_parser.h"
#include "pll/param_value.h"

// Takes the value in one of three ways: an absent symbol gives the unscaled default, a vector
// gives a table with each entry multiplied by scale, and anything else gives a scaled number
// through SetValue.
void ParamValue::ReadFromSymbol(const std::string& name, SymbolParser& parser, double def, double scale) {
    // An absent symbol drops any earlier table, so a stale table never outlives a reload.
    if (!parser.symbols.Find(name)) {
        value = def;
        table.dimension(0);
        flags = (flags & ~(NotUsed | Reserved | Table)) | Default | Defined;
        return;
    }
    if (parser.IsVector(name)) {
        parser.GetVectorElement(name, table);
        if (scale != 1.0)
            for (double& entry : table) entry *= scale;
        flags = (flags & ~(NotUsed | Default | Reserved)) | Defined | Table;
        return;
    }
    SetValue(parser.GetNumberOrDefault(name, def) * scale);
}

void ParamValue::ReadFromSymbolOptional(const std::string& name, SymbolParser& parser, double def,
                                        double scale) {
    bool present = parser.symbols.Find(name) != nullptr;
    // NotUsed is added only after the read, because the absent-symbol branch of ReadFromSymbol
    // clears it.
    ReadFromSymbol(name, parser, def, scale);
    if (!present) flags |= NotUsed;
}
