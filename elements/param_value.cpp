/*
 * Implements ParamValue's setters, readers from parsed models, scaling, extremes, archive record
 * and comparison, plus the saturating TruncToInt. Among the setters, only ReadFromSymbol with an
 * absent symbol sets kDefault, and every other setter clears it.
 */
#include "elements/param_value.h"

#include "elements/el_double.h"
#include "elements/symbol_parser.h"
#include "platform/archive.h"
#include "platform/record_version.h"

#include <algorithm>
#include <cmath>
#include <limits>

int TruncToInt(double x) {
    if (std::isnan(x)) return 0;
    if (x >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (x <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}

void ParamValue::SetValue(double x) {
    value = x;
    // The table is emptied only when it is flagged; kChosen and selected are left as they are.
    if (flags & kTable) table.dimension(0);
    flags = (flags & ~(kNotUsed | kDefault | kReserved | kTable)) | kDefined;
}

void ParamValue::ReadFromSymbol(const std::string& name, SymbolParser& parser, double def, double scale) {
    Symbol* s = parser.symbols.Find(name);
    if (!s) {
        value = def;
        // An absent symbol also empties any table, so an old table cannot survive under the
        // default.
        table.dimension(0);
        flags = (flags & ~(kNotUsed | kReserved | kTable)) | kDefault | kDefined;
        return;
    }
    if (s->GetType() == Symbol::NumberVector) {
        // A vector leaves `value` untouched: with scale 1e-3, a table {5, 10} becomes {0.005,
        // 0.01}.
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

void ParamValue::ReadFromSymbolOptional(const std::string& name, SymbolParser& parser, double def,
                                        double scale) {
    // Presence is checked before the read, because the read fills the value either way. An absent
    // symbol with def 0 gives value 0, flagged default, defined and not used.
    bool present = parser.symbols.Find(name) != nullptr;
    ReadFromSymbol(name, parser, def, scale);
    if (!present) flags |= kNotUsed;
}

void ParamValue::Scale(double factor) {
    value *= factor;
    // selected is scaled too, so a chosen entry keeps matching its scaled table entry.
    selected *= factor;
    if (HasTable())
        for (double& entry : table) entry *= factor;
}

void ParamValue::ToIntVector(Vector<int>& out) const {
    out.dimension(table.Size());
    for (int i = 0; i < table.Size(); ++i) out[i] = TruncToInt(table[i]);
}

// An empty table can come from a damaged record that carries the table flag;
// it answers 0 rather than reading past the end.
double ParamValue::GetMaxTableValue() const {
    if (table.Size() == 0) return 0.0;
    return *std::max_element(table.begin(), table.end());
}

double ParamValue::GetMinTableValue() const {
    if (table.Size() == 0) return 0.0;
    return *std::min_element(table.begin(), table.end());
}

double ParamValue::GetMinValue() const {
    return HasTable() ? GetMinTableValue() : value;
}
double ParamValue::GetMaxValue() const {
    return HasTable() ? GetMaxTableValue() : value;
}

void ParamValue::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(kVersion);
        ar.WriteDouble(value);
        ar.WriteInt32(static_cast<std::int32_t>(flags));
        if (HasTable()) table.Serialize(ar);
        return;
    }
    // Every version up to the newest reads, 0 included (as always).
    const std::uint16_t version = qw::ReadRecordVersion(ar, kVersion, "value record", 0);
    // Everything is read into locals and only then assigned, so if a read throws, the object keeps
    // its old contents.
    const double storedValue = ar.ReadDouble();
    const auto storedFlags = static_cast<std::uint32_t>(ar.ReadInt32());
    // A version-1 record never carried its table: the table flag then keeps
    // whatever table the value already held.
    Vector<double> storedTable;
    // Only a record of version 2 or later with the table flag carries a table. selected is never
    // read.
    const bool withTable = (storedFlags & kTable) && version >= 2;
    if (withTable) storedTable.Serialize(ar);
    value = storedValue;
    flags = storedFlags;
    if (withTable) table = std::move(storedTable);
}

bool ParamValue::operator==(const ParamValue& other) const {
    // selected takes part even though it is not stored. The tables are compared whether or not
    // kTable is set, so a value whose table SetFromELDouble left allocated differs from one with
    // no table.
    if (value != other.value || flags != other.flags || selected != other.selected) return false;
    if (table.Size() != other.table.Size()) return false;
    return std::equal(table.begin(), table.end(), other.table.begin());
}

void ParamValue::SetFromELDouble(const ELDouble& parameter) {
    value = parameter.value;
    flags &= ~(kDefault | kReserved);
    if (parameter.Has(ELDouble::NotUsed)) {
        flags |= kNotUsed;
    } else {
        flags &= ~kNotUsed;
    }
    // A listed parameter at 2.5 gives its list as the table, kTable and kChosen, and 2.5 as both
    // value and selected.
    if (parameter.Has(ELDouble::HasList)) {
        table = parameter.valueList;
        flags |= kTable | kChosen;
        selected = parameter.value;
    } else {
        // The old table stays allocated but no longer counts.
        flags &= ~(kTable | kChosen);
    }
}
