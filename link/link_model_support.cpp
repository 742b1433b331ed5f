/*
 * Implements the helpers that link model objects share. Row visibility is flipped only on a real
 * change, and that change is reported so the caller can relay out its list once. Values of other
 * model objects are reached through the design context's registered node and dynamic casts, which
 * yield null or a fallback when the node or child is missing or of another type. Warnings and log
 * lines go to the recalculation manager's log view when there is one. SchematicFrame compares the
 * plot's update count with the count it recorded to tell whether the drawing still lacks labels.
 */
#include "link/link_model_support.h"

#include "drawing/schematic_frame.h"
#include "framework/param_list.h"
#include "framework/recalc_manager.h"
#include "framework/recalc_services.h"
#include "pll/design_spec.h"

namespace linkmodel {

// Returns true only when the stored flag actually changed, so callers relay out once; a parameter
// without a row is left alone and reports false.
bool ShowRow(ELVariable& parameter, bool shown) {
    if (!parameter.row) return false;
    const int want = shown ? 1 : 0;
    if (parameter.row->shown == want) return false;
    parameter.row->shown = want;
    return true;
}

bool ShowRow(ELObject& object, const char* name, bool shown) {
    // The cast gives null both for a missing child and for a child that is not an ELVariable, so
    // either case returns false.
    auto* variable = dynamic_cast<ELVariable*>(object.FindChild(name));
    return variable ? ShowRow(*variable, shown) : false;
}

void RelayoutRows(ELObject& object) {
    if (object.listView) object.listView->UpdateRows();
}

void FollowModels(YADataUser& user, const DesignContext& context,
                  std::initializer_list<DesignContext::Model> kinds) {
    for (DesignContext::Model kind : kinds) {
        // Kinds whose links have no node are skipped silently.
        if (YADataSource* node = context.LinksOf(kind).node) YADataLink::Connect(&user, node, 0xFFFFFFFFu, 1);
    }
}

bool ReloadRequested(const DesignSpecification& spec) {
    return spec.HasChangeFlag(DesignSpecification::kReloadMask);
}

bool DisableWithoutReceiver(ELObject& object, ELModel& heading, int& flags, int disabledBit,
                            const DesignSpecification& spec) {
    // Both branches relay out only when ShowRow reports a change, so repeated reloads do not
    // rebuild the list.
    if (spec.HasDesignFlag(DesignSpecification::TransmitterOnly)) {
        flags |= disabledBit;
        if (ShowRow(heading, false)) RelayoutRows(object);
        return true;
    }
    flags &= ~disabledBit;
    if (ShowRow(heading, true)) RelayoutRows(object);
    return false;
}

ELDouble* FindNumber(const DesignContext& context, DesignContext::Model kind, const char* name) {
    auto* symbol = dynamic_cast<YASymbol*>(context.LinksOf(kind).node);
    return symbol ? dynamic_cast<ELDouble*>(symbol->FindChild(name)) : nullptr;
}

double NumberOr(const DesignContext& context, DesignContext::Model kind, const char* name, double fallback) {
    const ELDouble* p = FindNumber(context, kind, name);
    return p ? p->value : fallback;
}

void ReportWarning(YADataSource& source, int messageId) {
    YARecalcManager* manager = source.manager;
    if (!manager) return;
    ++manager->warningCount;
    if (manager->logView) {
        manager->logView->LogMessage(messageId, {});
        manager->logView->ShowLog();
    }
}

void LogLine(YARecalcManager* context, const std::string& text) {
    if (context && context->logView) {
        context->logView->WriteLine("\t" + text);
        context->logView->ShowLog();
    }
}

void SetCalculated(ELDouble& parameter, double value) {
    // A value the user entered takes priority and is never overwritten.
    if (!parameter.Has(ELDouble::UserValue)) parameter.SetCalculatedValue(value);
}

YASubSchematic* SchematicFrame::UnlabelledCell() const {
    // Bind sets labelledLoad to -1, so any update count other than -1 reads as unlabelled until
    // MarkLabelled records it.
    if (!plot || !plot->cell || plot->updateCount == labelledLoad) return nullptr;
    return &plot->Cell();
}

// Requires a bound plot, since plot is read without a check.
void SchematicFrame::MarkLabelled() {
    labelledLoad = plot->updateCount;
}

} // namespace linkmodel
