#include "elements/el_object.h"

#include "elements/el_variable.h"
#include "elements/object_templates.h"
#include "framework/param_list.h"
#include "framework/recalc_manager.h"

ELObject::ELObject(std::string keyword, YAWorkbookDocObject* document)
    : YAResultsSource(std::move(keyword), document),
      YAWorkbookDocObject(document ? document->document : nullptr) {}

ELObject::~ELObject() {
    // Parameters the object declared are gone by now; the rows tell the ones
    // still alive, so nothing here touches a parameter.
    if (listView && blockLink) {
        blockLink->RemoveRows(*listView);
        listView->UpdateRows();
    }
    listView = nullptr;
    blockLink.reset();
}

void ELObject::DeclareParameter(ELVariable& parameter, const char* name, int id) {
    parameter.name = name;
    parameter.owner = static_cast<YADataSource*>(this);
    parameter.parameterId = id;
    AddChildNotOwned(&parameter);
}

bool ELObject::CheckParametersDefined(std::string& messages) {
    return blockLink ? blockLink->CheckDefined(messages) : true;
}

void ELObject::RefreshFromTemplate(int recalcMode) {
    if (blockLink) blockLink->UpdateRows(1, 1);
    OnTemplateRefreshed();
    if (listView) listView->UpdateRows();
    if (recalcMode && manager) manager->RecalcAll(recalcMode);
}

int ELObject::Notify(int, int kind) {
    // The selected block's entries and the parameters' states follow the
    // choice whether or not a list shows the rows.
    if (kind == 1 && blockLink) {
        blockLink->UpdateRows(1, 0);
        if (listView) listView->UpdateRows();
    }
    return 0;
}

void ELObject::SettleParameterStates() {
    if (listView) return;
    if (blockLink) blockLink->UpdateRows(1, 0);
}

void ELObject::BindTemplate(ELObjTemplateManager* templates) {
    if (!templates) templates = GetTemplateManager();
    objectTemplate = templates ? templates->Find(name) : nullptr;
    RebuildTemplateLinks();
    OnTemplateRefreshed();
}

void ELObject::RebuildTemplateLinks() {
    blockLink.reset();
    // Without a template the object has no links: no rows and no bound
    // parameters, and its declared parameters keep their own settings.
    if (objectTemplate) {
        blockLink = std::make_unique<ELTemplateBlockLink>();
        blockLink->BuildForObject(objectTemplate, this, -1);
    }
    OnTemplateBound();
}

void ELObject::AttachListView(int newRowIndex, EdListModel* view) {
    if (view) {
        if (listView) return;
        rowIndex = newRowIndex;
        listView = view;
        view->BeginRowLevels(rowIndex);
        if (blockLink) {
            blockLink->AddRows(*view);
            blockLink->UpdateRows(1, 0);
        }
        view->UpdateRows();
        OnListViewAttached(view);
        return;
    }
    rowIndex = 0;
    if (listView) {
        if (blockLink) blockLink->RemoveRows(*listView);
        listView->UpdateRows();
    }
    listView = nullptr;
    OnListViewAttached(nullptr);
}
