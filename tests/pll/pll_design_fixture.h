#pragma once
// A design for the tests of the synthesiser's model objects: a document, the
// fake design context with a 860-870 MHz specification on 25 kHz channels, a
// 10 MHz crystal and a 1 MHz phase-detector frequency, the program's own
// templates, and a parameter list that can show an object's rows.

#include "../framework/param_list_fixture.h"
#include "../support/fake_design_context.h"
#include "elements/object_templates.h"
#include "framework/param_list.h"
#include "platform/ui_services.h"
#include "pll/chip_record.h"
#include "pll/design_spec.h"
#include "pll_objects_support.h"

#include <memory>
#include <string>

namespace plltest {

struct Design {
    Design() {
        LoadPllTemplates(templates);
        previousTemplates = GetTemplateManager();
        SetTemplateManager(&templates);
        DesignSpecification& s = context.spec;
        s.SetChipName("ZR411");
        s.chipRecord = std::make_unique<SynthChipContext>();
        s.bandLower = 860e6;
        s.bandUpper = 870e6;
        s.firstChannel = 860e6;
        s.lastChannel = 870e6;
        s.channelSpacing = 25e3;
        s.fracModulus = 0;
        s.changeFlags = DesignSpecification::NewDesign;
        context.plan.crystal = 10e6;
        context.plan.pdFrequency = 1e6;
        context.plan.vcoDivider = 1;
        context.rules.channelStep = 25e3;
        listtest::CreateList(list, &listHost);
        qw::GetHeadlessPresenter().messages.clear();
    }
    ~Design() { SetTemplateManager(previousTemplates); }

    // Binds the object's template and shows its rows in the list under a
    // group row.
    template <class T>
    void Show(T& object, const char* caption) {
        object.BindTemplate(&templates);
        EdListRow* group = list.AddRow(0, caption);
        object.AttachListView(group->id, &list);
        group->SetExpanded(true);
    }
    static bool RowShown(const ELVariable& p) { return p.row && p.row->shown; }
    static std::string LastMessage() {
        const auto& m = qw::GetHeadlessPresenter().messages;
        return m.empty() ? std::string() : m.back().text;
    }

    ELObjTemplateManager templates;
    ELObjTemplateManager* previousTemplates = nullptr;
    qwtest::FakeDesignDocument doc; // before the context: the manager outlives the sources
    qwtest::FakeDesignContext context{&doc.owner};
    listtest::FakeHost listHost;
    EdListModel list;
};

} // namespace plltest
