#pragma once
// A design for tests of the link model objects: the fake design context with
// its document, the link templates read from their source, the chips'
// auxiliary data parsed from theirs, and stand-ins for the frequency and
// crystal objects (their "Frequency" and "Stability" parameters).

#include "elements/el_double.h"
#include "elements/el_object.h"
#include "elements/library_object.h"
#include "elements/object_templates.h"
#include "elements/template_source.h"
#include "framework/recalc_manager.h"
#include "platform/files.h"
#include "pll/chip_table.h"
#include "pll/design_spec.h"
#include "support/fake_design_context.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace linktest {

inline std::string LinkTemplatesText() {
    return qw::ReadFileText((qwtest::SourceDir() / "data" / "templates" / "link.txt").string());
}

// The body of one chip's model in the link area's auxiliary-data source.
inline std::string AuxModelText(const std::string& chip) {
    const std::string all =
        qw::ReadFileText((qwtest::SourceDir() / "data" / "libraries" / "auxData" / "link.txt").string());
    const std::string head = ".model \"" + chip + "\"";
    const std::size_t at = all.find(head);
    if (at == std::string::npos) return {};
    const std::size_t end = all.find(".endmodel", at);
    return all.substr(at, end + 9 - at) + "\n";
}

// One chip's auxiliary data from the link area's source, bound to the
// "ChipData" template of `templates`; null (and a test failure) when the
// model is missing or does not parse.
inline std::unique_ptr<LibraryObject> ParseAuxData(const std::string& chip, ELObjTemplateManager& templates) {
    auto aux = std::make_unique<LibraryObject>("ChipData");
    aux->BindTemplate(templates.Find("ChipData"));
    const std::string text = AuxModelText(chip);
    std::string errors;
    const bool ok = !text.empty() && aux->ParseModel(&text, errors);
    EXPECT_TRUE(ok) << chip << ": " << errors;
    return ok ? std::move(aux) : nullptr;
}

// A model object that only carries one number, standing in for the PLL
// layer's frequency and crystal objects.
struct NumberHolder : ELObject {
    NumberHolder(const char* keyword, const char* name, double v, YAWorkbookDocObject* document)
        : ELObject(keyword, document) {
        number.value = v;
        DeclareParameter(number, name, 1);
    }
    ELDouble number;
};

// Registers the stand-ins as the design's frequency and crystal objects.
inline void RegisterStandIns(DesignContext& context, NumberHolder& frequency, NumberHolder& crystal) {
    DesignContext::ModelLinks f;
    f.node = &frequency;
    context.Register(static_cast<ELOFrequency*>(nullptr), f, DesignContext::FrequencyHooks{});
    DesignContext::ModelLinks x;
    x.node = &crystal;
    context.Register(static_cast<ELOCrystalOsc*>(nullptr), x, DesignContext::CrystalHooks{});
}

struct LinkDesign {
    LinkDesign() {
        ReadTemplateSource(LinkTemplatesText(), templates);
        SetTemplateManager(&templates);
        ZelChipType::InitChipTable();
        RegisterStandIns(context, frequency, crystal);
        SetChip("ZR412");
        context.spec.modulation = 3;
        context.spec.dataRate = 9600;
        context.spec.changeFlags = DesignSpecification::RecalcAll;
    }
    ~LinkDesign() { SetTemplateManager(nullptr); }

    // Chooses the chip by name and loads its auxiliary data; false when the
    // model does not parse.
    bool SetChip(const std::string& name) {
        context.spec.chipName = name;
        int code = 0;
        ZelChipType::LookupChipCode(name, code);
        context.spec.chipCode = code;
        if (code == 4140)
            context.spec.designFlags |= DesignSpecification::DividerRecordPath;
        else
            context.spec.designFlags &= ~DesignSpecification::DividerRecordPath;
        context.auxData = ParseAuxData(name, templates);
        return context.auxData != nullptr;
    }
    void SetFlag(std::int32_t bit, bool on) {
        if (on)
            context.spec.designFlags |= bit;
        else
            context.spec.designFlags &= ~bit;
    }
    // Binds an object to its template, as the document does.
    void Bind(ELObject& object) { object.BindTemplate(&templates); }
    YARecalcManager* Run() { return &doc.manager; }

    ELObjTemplateManager templates;
    qwtest::FakeDesignDocument doc;
    qwtest::FakeDesignContext context{&doc.owner};
    NumberHolder frequency{"FREQUENCY", "Frequency", 433.92e6, &doc.owner};
    NumberHolder crystal{"CRYSTAL", "Stability", 20.0, &doc.owner};
};

} // namespace linktest
