#pragma once
// Shared pieces of the tests of the synthesiser's model objects: the
// program's own templates read from the source tree, and small builders.

#include "elements/library_object.h"
#include "elements/object_templates.h"
#include "elements/template_source.h"
#include "framework/containers.h"
#include "pll/pll_context.h"

#include <fstream>
#include <initializer_list>
#include <memory>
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

// A request for the band from `lo` to `hi` (Hz) and nothing else.
inline PLLContext Band(double lo, double hi) {
    PLLContext req;
    req.fLower = lo;
    req.fUpper = hi;
    return req;
}

// One chip's aux data parsed from a model text (".model ... .endmodel") with
// the "ChipData" template of data/templates/pll.txt. Null when the text does
// not parse.
inline std::unique_ptr<LibraryObject> ParseChipData(const std::string& model,
                                                    ELObjTemplateManager& templates) {
    if (!templates.Find("ChipData")) LoadPllTemplates(templates);
    auto object = std::make_unique<LibraryObject>("ChipData");
    object->BindTemplate(templates.Find("ChipData"));
    std::string errors;
    if (!object->ParseModel(&model, errors)) return nullptr;
    return object;
}

// The model texts of data/libraries/auxData/pll.txt by chip name.
inline std::string ShippedChipModel(const std::string& chip) {
    std::ifstream in(qwtest::SourceDir() / "data" / "libraries" / "auxData" / "pll.txt");
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    const std::string head = ".model \"" + chip + "\"";
    const auto from = text.find(head);
    if (from == std::string::npos) return {};
    const auto to = text.find(".endmodel", from);
    return text.substr(from, to + 9 - from) + "\n";
}

} // namespace plltest
