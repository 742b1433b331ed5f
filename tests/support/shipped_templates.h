#pragma once
// Installs the object templates the build compiled (stage res/templates.dat)
// as the application's template manager for the lifetime of the object, so
// that libraries whose models bind by name (the chips' aux data, presets)
// read as they do in the program.

#include "elements/object_templates.h"
#include "platform/archive.h"
#include "platform/files.h"
#include "tests/support/test_paths.h"

namespace qwtest {

class ShippedTemplates {
public:
    ShippedTemplates() : previous(GetTemplateManager()) {
        const auto path = (StageDir() / "res" / "templates.dat").string();
        qw::Archive ar(qw::ReadFileBytes(path), path);
        manager.Serialize(ar);
        SetTemplateManager(&manager);
    }
    ~ShippedTemplates() { SetTemplateManager(previous); }
    ShippedTemplates(const ShippedTemplates&) = delete;
    ShippedTemplates& operator=(const ShippedTemplates&) = delete;

    ELObjTemplateManager manager;

private:
    ELObjTemplateManager* previous;
};

} // namespace qwtest
