/*
 * Holds one loop filter at a time, passive, active or integrated, chosen through the "Loop Filter"
 * list. The manager registers hooks with the design context so that other parts of the design can
 * change the type or the stored bandwidth. Switching type builds the new filter, moves analysis
 * links over, carries the user's loop design across and rebinds the view. The record stores the
 * type ahead of the filter's own data, so loading sets the type before the filter reads.
 */
#include "pll/loop_filter_manager.h"

#include "framework/param_list.h"
#include "platform/archive.h"
#include "platform/record_version.h"
#include "pll/design_context.h"
#include "pll/loop_filter_active.h"
#include "pll/loop_filter_integrated.h"
#include "pll/loop_filter_passive.h"
#include "pll/pll_setup.h"

#include <string>

ELO_LoopFilter* CurrentLoopFilter(ELO_LoopFilterManager* manager) {
    // A null manager gives no filter.
    return manager ? manager->Filter() : nullptr;
}

ELO_LoopFilterManager::ELO_LoopFilterManager(YAWorkbookDocObject* document, DesignContext& context)
    : ELObject("LF_MANAGER", document), context(context), documentObject(document) {
    DeclareParameter(loopFilter, "Loop Filter", kLoopFilterId);
    loopFilter.flags |= ELModel::ListMode;
    const std::vector<std::string> names{GetLoopFilterListName(1), GetLoopFilterListName(2),
                                         GetLoopFilterListName(3)};
    loopFilter.SetOptions(&names, 0);

    // A passive filter is always present from construction on.
    filter = MakeFilter(kPassive);
    filter->BindTemplate();
    RefreshChoice(1);

    DesignContext::ModelLinks links;
    links.node = this;
    links.connectSources = [this] { filter->ConnectSources(); };
    // The lambdas capture this; the destructor unregisters them.
    links.serialize = [this](qw::Archive& ar) { Serialize(ar); };
    DesignContext::LoopFilterManagerHooks hooks;
    hooks.setFilterType = [this](int type, int redraw) { SetFilterType(type, redraw); };
    // The stored bandwidth goes into reserved2, which is saved with the record.
    hooks.setStoredBandwidth = [this](double hz) { reserved2 = hz; };
    context.Register(this, std::move(links), std::move(hooks));
}

ELO_LoopFilterManager::~ELO_LoopFilterManager() {
    // Unregistering first means no hook can reach the filter while it is being destroyed.
    context.Unregister(this);
    filter.reset();
}

std::unique_ptr<ELO_LoopFilter> ELO_LoopFilterManager::MakeFilter(int type) {
    std::unique_ptr<ELO_LoopFilter> made;
    switch (type) {
    case kPassive:
        made = std::make_unique<ELO_LoopFilterP3C>(documentObject, context);
        break;
    case kActive:
        made = std::make_unique<ELO_LoopFilterA_CP>(documentObject, context);
        break;
    case kIntegrated:
        made = std::make_unique<ELO_LoopFilterIntegrated>(documentObject, context);
        break;
    default:
        return nullptr;
    }
    made->schematic = schematic;
    return made;
}

bool ELO_LoopFilterManager::SetFilterType(int type, int redraw) {
    // Choosing the current type leaves its filter and values untouched.
    if (type == filterType) return true;
    std::unique_ptr<ELO_LoopFilter> next = MakeFilter(type);
    // A type from a damaged file: the manager keeps the filter it has.
    if (!next) return false;
    // The old filter is detached from the view and its user design saved before InstallFilter
    // destroys it.
    if (filter->listView) filter->AttachListView(0, nullptr);
    const ELO_LoopFilter::UserDesign userDesign = filter->SaveUserDesign();
    filterType = type;
    InstallFilter(std::move(next));
    // What the user set of the loop stays the user's on the new filter.
    filter->TakeUserDesign(userDesign);
    RefreshChoice(redraw);
    return true;
}

void ELO_LoopFilterManager::InstallFilter(std::unique_ptr<ELO_LoopFilter> next) {
    // The analyses that read the old filter read the new one from now on.
    filter->TransferLinks(next.get());
    filter = std::move(next);
    filter->BindTemplate();
    filter->ConnectSources();
    // With a view the new filter joins it at this row's id; otherwise its states are settled
    // directly.
    if (listView)
        filter->AttachListView(loopFilter.row ? loopFilter.row->id : 0, listView);
    else
        filter->SettleParameterStates();
}

void ELO_LoopFilterManager::RefreshChoice(int redraw) {
    loopFilter.SelectText(filter->GetTypeName(), redraw);
    loopFilter.helpId = filter->GetHelpId();
    if (loopFilter.row) loopFilter.row->helpId = filter->GetHelpId();
}

int ELO_LoopFilterManager::OnTreeNotify(int event, int value) {
    filter->VisitTree(event, value);
    // Always returns 0, whatever the filter does with the event.
    return 0;
}

void ELO_LoopFilterManager::OnListViewAttached(EdListModel* view) {
    if (view)
        filter->AttachListView(loopFilter.row ? loopFilter.row->id : 0, view);
    else
        filter->AttachListView(0, nullptr);
}

void ELO_LoopFilterManager::SettleParameterStates() {
    if (listView) return;
    ELObject::SettleParameterStates();
    filter->SettleParameterStates();
}

void ELO_LoopFilterManager::AttachSchematicLabels(YASubSchematic* cell, int attach) {
    filter->AttachSchematicLabels(cell, attach);
}

void ELO_LoopFilterManager::SetSchematic(QorSchematic* sheet) {
    schematic = sheet;
    filter->schematic = sheet;
}

void ELO_LoopFilterManager::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        // Record layout: version 1, reserved1, type, reserved2, the filter's record, then the
        // choice.
        ar.WriteUInt16(1);
        ar.WriteInt32(reserved1);
        ar.WriteInt32(filterType);
        ar.WriteDouble(reserved2);
        filter->SerializeFilter(ar);
        loopFilter.Serialize(ar);
        return;
    }
    qw::ReadRecordVersion(ar, 1, "loop-filter manager record");
    const std::int32_t stored1 = ar.ReadInt32();
    const std::int32_t type = ar.ReadInt32();
    const double stored2 = ar.ReadDouble();
    // The type is checked before any member changes.
    if (type < kPassive || type > kIntegrated) ar.Malformed("loop-filter type " + std::to_string(type));
    reserved1 = stored1;
    reserved2 = stored2;
    // The filter of the stored type must exist before its record is read. The choice row is
    // refreshed after it is loaded.
    SetFilterType(type, 0);
    filter->SerializeFilter(ar);
    loopFilter.Serialize(ar);
    RefreshChoice(1);
}
