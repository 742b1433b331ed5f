/*
 * Implements the diagnostic dumps and element access of the model-language symbols. Numbers are
 * printed through Num with 15 significant digits and no trailing zeros, and vectors print four
 * numbers per line. An ArraySymbol owns its slots through unique_ptrs. SetItem fills only an empty
 * slot and RemoveItem destroys only a filled one, so a slot is never overwritten without its
 * symbol first being removed.
 */
#include "elements/expression_symbols.h"

#include "platform/numbers.h"

namespace {

std::string Num(double v) {
    return qw::CFormat("%.15g", v);
}

} // namespace

// Only vectors of numbers have elements; the base leaves `out` untouched and reports 0.
int Symbol::GetVector(Vector<double>&) const {
    return 0;
}

void Symbol::Dump(std::ostream& out) const {
    out << "(" << name << " = " << Num(value) << ")\n";
}

int VectorSymbol::GetVector(Vector<double>& out) const {
    // `out` is sized to count before the copy, so it holds exactly the vector's elements; the
    // return value is count.
    out.dimension(count);
    for (int i = 0; i < count; ++i) out[i] = elements[i];
    return count;
}

void VectorSymbol::Dump(std::ostream& out) const {
    out << "VectorSymbol: " << name << " = {";
    for (int i = 0; i < count; ++i) {
        out << Num(elements[i]) << "\t";
        // A line break after every fourth element, at indices 3, 7, 11 and so on.
        if (i % 4 == 3) out << "\n";
    }
    out << "}\n";
}

void StringSymbol::Dump(std::ostream& out) const {
    out << "StringSymbol: " << name << " = \"" << text << "\"\n";
}

void BlockSymbol::Dump(std::ostream& out) const {
    out << text << "\n";
}

int VectorOfStringsSymbol::GetStrings(Vector<std::string>& out) const {
    // The whole container is copied, and the value returned is count, not the container's size.
    out = elements;
    return count;
}

void VectorOfStringsSymbol::Dump(std::ostream& out) const {
    out << "Vector of Strings Symbol: " << name << " has " << count << " elements\n";
    for (int i = 0; i < count; ++i) out << name << "[" << i << "] = \"" << elements[i] << "\"\n";
}

void ArraySymbol::Dump(std::ostream& out) const {
    out << "Array Symbol: " << name << " has " << count << " elements\n";
    for (int i = 0; i < count; ++i) {
        if (elements[static_cast<std::size_t>(i)]) {
            out << name << "[" << i << "] = ";
            elements[static_cast<std::size_t>(i)]->Dump(out);
        } else {
            out << name << "[" << i << "] is NULL\n";
        }
    }
}

void ArraySymbol::SetDimension(int n) {
    // Existing slots and the symbols they own are destroyed before the new dimension takes effect.
    elements.clear();
    count = n;
    if (n > 0) elements.resize(static_cast<std::size_t>(n));
}

Symbol* ArraySymbol::GetItem(int i) const {
    if (i < 0 || i >= count) return nullptr;
    return elements[static_cast<std::size_t>(i)].get();
}

bool ArraySymbol::RemoveItem(int i) {
    if (i < 0 || i >= count || !elements[static_cast<std::size_t>(i)]) return false;
    elements[static_cast<std::size_t>(i)].reset();
    return true;
}

bool ArraySymbol::SetItem(int i, std::unique_ptr<Symbol>& s) {
    // A filled slot refuses `s`, which is not moved, so the caller still owns it.
    if (i < 0 || i >= count || elements[static_cast<std::size_t>(i)]) return false;
    elements[static_cast<std::size_t>(i)] = std::move(s);
    return true;
}
