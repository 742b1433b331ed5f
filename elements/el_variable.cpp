/*
 * Implements the row and task-mode handling shared by design parameters, and the template side
 * that creates or adopts a parameter of an entry's type. A parameter reaches its list row through
 * `row`, and the row reaches back through its `client`. The destructor and OnRowDestroyed each
 * clear one of these two links. Task notifications always update `taskState`, but touch the row
 * only while it is shown, so UpdateRowState can apply the same state when a row appears later.
 */
#include "elements/el_variable.h"

#include "elements/el_double.h"
#include "elements/el_model.h"
#include "elements/object_templates.h"

ELVariable::ELVariable(std::string name) : YASymbol(std::move(name)) {}

ELVariable::~ELVariable() {
    // Clears the row's back link only while it still names this parameter, so a row bound to
    // another client is left alone.
    if (row && row->client == this) row->client = nullptr;
    row = nullptr;
}

void ELVariable::SetTaskMark(bool on) {
    if (!row) return;
    if (on) {
        row->state |= EdListRow::kTaskMark;
    } else {
        row->state &= ~EdListRow::kTaskMark;
    }
    row->Invalidate();
}

void ELVariable::UpdateRowState(bool relayout) {
    if (!row) return;
    // Expansion is applied again only on a relayout; the task mark is always recomputed, and it is
    // set only while the row is shown.
    if (relayout) row->SetExpanded((taskState & kTaskExpanded) != 0);
    SetTaskMark((taskState & kTaskMarked) && row->shown);
}

int ELVariable::OnTreeNotify(int code, int value) {
    const auto mask = static_cast<std::uint32_t>(value);
    switch (code) {
    // `value` is a task mask. The parameter is marked when any bit of it meets its entry's
    // taskMask: with mask 0x6 and taskMask 0x2 it is marked. A parameter without a template entry
    // ignores the notification.
    case kNotifyTaskMark:
        if (!templateEntry) break;
        if (mask & templateEntry->taskMask) {
            taskState |= kTaskMarked;
        } else {
            taskState &= ~kTaskMarked;
        }
        // A hidden row keeps the state in `taskState` only; UpdateRowState shows it once the row
        // is shown.
        if (row && row->shown) SetTaskMark((taskState & kTaskMarked) != 0);
        break;
    case kNotifyTaskEnded:
        // Ending a task clears both bits and the mark, with or without a template entry.
        taskState &= ~(kTaskMarked | kTaskExpanded);
        SetTaskMark(false);
        break;
    case kNotifyTaskExpand:
        if (!templateEntry) break;
        if (mask & templateEntry->expandMask) {
            taskState |= kTaskExpanded;
        } else {
            taskState &= ~kTaskExpanded;
        }
        if (row && row->shown) row->SetExpanded((taskState & kTaskExpanded) != 0);
        break;
    default:
        break;
    }
    return 0;
}

void ELVariable::OnRowDestroyed(EdListRow* gone) {
    // A row this parameter no longer uses is ignored.
    if (gone != row) return;
    ForgetRowCells();
    row = nullptr;
}

int SetELVariableValue(double x, YASymbol* symbol) {
    auto* variable = dynamic_cast<ELVariable*>(symbol);
    return variable ? variable->SetUserValue(x) : 0;
}

std::unique_ptr<ELVariable> ELTemplate::CreateVariable(YAUpdateSource* newOwner) {
    std::unique_ptr<ELVariable> variable;
    // Double entries make a numeric parameter, and String, Options and Selector entries make a
    // choice parameter; any other type makes nothing and returns null.
    if (type == Double) {
        variable = std::make_unique<ELDouble>();
    } else if (type == String || type == Options || type == Selector) {
        variable = std::make_unique<ELModel>();
    } else {
        return nullptr;
    }
    // The entry and owner are set before InitFromTemplate runs.
    variable->templateEntry = this;
    variable->owner = newOwner;
    variable->InitFromTemplate();
    return variable;
}

ELVariable* ELTemplate::BindExistingVariable(YASymbol* symbol, YAUpdateSource* newOwner) {
    ELVariable* variable = nullptr;
    if (type == Double) {
        // The symbol is adopted only when its class matches the entry's type; otherwise the result
        // is null and the symbol is not changed.
        variable = dynamic_cast<ELDouble*>(symbol);
    } else if (type == String || type == Options || type == Selector) {
        variable = dynamic_cast<ELModel*>(symbol);
    }
    if (!variable) return nullptr;
    variable->templateEntry = this;
    variable->owner = newOwner;
    variable->InitFromTemplate();
    return variable;
}
