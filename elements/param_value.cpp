#include "elements/param_value.h"

#include "elements/symbol_parser.h"

void ParamValue::SetValue(double x) {
    value = x;
    if (flags & kTable) table.dimension(0);
    flags = (flags & ~(kNotUsed | kDefault | kReserved | kTable)) | kDefined;
}

void ParamValue::ReadFromSymbol(const std::string& name, SymbolParser& parser, double def, double scale) {
    Symbol* s = parser.symbols.Find(name);
    if (!s) {
        value = def;
        table.dimension(0);
        flags = (flags & ~(kNotUsed | kReserved | kTable)) | kDefault | kDefined;
        return;
    }
    if (s->GetType() == Symbol::NumberVector) {
        parser.GetVectorElement(name, table);
        if (scale != 1.0)
            for (double& entry : table) entry *= scale;
        flags = (flags & ~(kNotUsed | kDefault | kReserved)) | kDefined | kTable;
        return;
    }
    if (s->GetType() != Symbol::Number)
        throw BadSyntax(name, parser.tokenPosition, " should be a number or a vector");
    SetValue(s->value * scale);
}
