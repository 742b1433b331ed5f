#pragma once
// Shared pieces of the tests of the synthesiser's model objects: the
// program's own templates read from the source tree, and small builders.

#include "elements/object_templates.h"
#include "elements/template_source.h"
#include "framework/containers.h"

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "../support/test_paths.h"

namespace plltest {

// The templates of data/templates/pll.txt, as the build compiles them.
inline void LoadPllTemplates(ELObjTemplateManager& manager) {
    std::ifstream in(qwtest::SourceDir() / "data" / "templates" / "pll.txt");
    std::stringstream text;
    text << in.rdbuf();
    ReadTemplateSource(text.str(), manager);
}

inline Vector<double> Vec(std::initializer_list<double> values) {
    Vector<double> v(static_cast<int>(values.size()));
    int i = 0;
    for (double x : values) v[i++] = x;
    return v;
}

} // namespace plltest
