// The model-object half of the template links: which parameters a model
// object has, where their rows go in the parameter list, which rows the
// current choices show, and which parameters must be defined.

#include "elements/el_object.h"
#include "elements/el_variable.h"
#include "elements/object_templates.h"
#include "elements/template_links.h"
#include "framework/param_list.h"

#include <algorithm>

// Reuses the object's child of the entry's name when BindExistingVariable accepts it. Otherwise it
// creates a parameter, adds it to the object's tree and numbers it. When a child of that name
// exists but is of another kind, BindExistingVariable gives null and nothing is created. The link
// still gets kParameter but keeps a null variable, so AddRows gives it no row.
void ELTemplateLink::BindParameter(ELTemplate* templateEntry, ELObject* object) {
    YAUpdateSource* parameterOwner = static_cast<YADataSource*>(object);
    ELVariable* parameter = nullptr;
    if (YASymbol* child = object->FindChild(templateEntry->name)) {
        parameter = templateEntry->BindExistingVariable(child, parameterOwner);
    } else if (std::unique_ptr<ELVariable> created = templateEntry->CreateVariable(parameterOwner)) {
        // The object's tree owns its parameters.
        parameter = created.release();
        object->AddChild(parameter);
        // Pre-increment: with the object's counter at 0, the first created parameter gets id 1.
        // Only created parameters take an id here; bound ones keep theirs.
        parameter->parameterId = ++object->nextParameterId;
    }
    flags |= kParameter;
    variable = parameter;
    entry = templateEntry;
    // The row flag mirrors the entry's kHidden bit.
    if (templateEntry->flags & ELTemplate::kHidden) flags |= kHiddenRow;
}

void ELTemplateBlockLink::BuildForObject(ELObjTemplate* source, ELObject* object, int) {
    Restart(source, object);
    // One link per entry, in entry order, so AddRows later lays out rows in template order.
    for (ELTemplate* e = source->head; e; e = e->next) {
        auto link = std::make_unique<ELTemplateLink>();
        if (e->type == ELTemplate::Switch) {
            // Null when the child is missing or is not an ELVariable. The switch link then has no
            // variable: UpdateBlockRows treats its selection as -1, and CheckDefined skips the
            // whole switch.
            auto* control = dynamic_cast<ELVariable*>(object->FindChild(e->name));
            // The controlling choice announces every selection, so that the
            // object can show the rows of the selected block.
            if (control) control->SetModifiedMark(1);
            link->flags |= ELTemplateLink::kParameter;
            link->variable = control;
            // Each block is built against the same object, so parameters inside blocks bind to, or
            // are created in, the same object tree.
            link->BindSwitch(e, [object](ELTemplateBlockLink& blockLink, ELObjTemplate* b, int i) {
                blockLink.BuildForObject(b, object, i);
            });
        } else if (e->type == ELTemplate::Format) {
            link->flags |= ELTemplateLink::kFormat;
            link->entry = e;
        } else {
            link->BindParameter(e, object);
        }
        links.push_back(std::move(link));
    }
}

// view.level is the nesting level for the next row, and LevelParent(n) is -1 when level n has
// nothing to hang under. Each branch below restores or clears these so that nesting stays local.
void ELTemplateBlockLink::AddRows(EdListModel& view) {
    for (auto& link : links) {
        if (link->flags & ELTemplateLink::kSwitch) {
            const int start = view.level;
            // With kChildRows, the blocks go one level deeper, but only if the level below has a
            // parent. Example: at level 0, with level 1's parent set, the blocks start at level 1.
            if ((link->flags & ELTemplateLink::kChildRows) && view.LevelParent(start + 1) != -1) {
                view.level = start + 1;
                view.SetLevelParent(view.level + 1, -1);
            }
            const int blockLevel = view.level;
            // Every block starts at the same level with the level below cleared, so format steps
            // inside one block do not carry into the next.
            for (auto& b : link->blocks) {
                view.level = blockLevel;
                view.SetLevelParent(blockLevel + 1, -1);
                b->AddRows(view);
            }
            // Back to the level before the switch, with the level below cleared, so following rows
            // do not nest under the last block's rows.
            view.level = start;
            view.SetLevelParent(start + 1, -1);
            continue;
        }
        if (link->flags & ELTemplateLink::kFormat) {
            // -2 returns to the top level. -1 goes up one level, clamped at 0, so -1 at level 0
            // stays at 0. 1 goes down only if the next level has a parent. Other values change
            // nothing.
            switch (link->entry ? link->entry->layoutStep : 0) {
            case -2:
                view.level = 0;
                view.SetLevelParent(1, -1);
                break;
            case -1:
                view.level = std::max(0, view.level - 1);
                view.SetLevelParent(view.level + 1, -1);
                break;
            case 1:
                if (view.LevelParent(view.level + 1) != -1) {
                    ++view.level;
                    view.SetLevelParent(view.level + 1, -1);
                }
                break;
            default:
                break;
            }
            continue;
        }
        // A link without a parameter (a child of the wrong kind) gets no row.
        if (!link->variable) continue;
        // The id is kept beside the pointer so that later code can check, through FindRow, that
        // the row is still in the list before using the pointer.
        link->row = view.AddRowAtLevel();
        link->rowId = link->row->id;
    }
}

void ELTemplateBlockLink::RemoveRows(EdListModel& view) {
    // Last made, first deleted: a block's rows hang below rows made before
    // them, and deleting a row deletes its subtree.
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
        ELTemplateLink* link = it->get();
        if (link->flags & ELTemplateLink::kSwitch) {
            // Blocks are removed in reverse as well, keeping last-made-first-deleted across nested
            // blocks.
            for (auto b = link->blocks.rbegin(); b != link->blocks.rend(); ++b) (*b)->RemoveRows(view);
            continue;
        }
        if (link->row) {
            // The list may have lost the row with a parent row deleted elsewhere.
            if (EdListRow* live = view.FindRow(link->rowId); live == link->row) view.DeleteRow(live);
            // Cleared even when the row had already gone, so no later pass deletes through a stale
            // pointer.
            link->row = nullptr;
        }
    }
}

namespace {

// A switch shows each block whose key equals the selected id and hides the other keyed blocks. Its
// last default block (key -1) is shown only when no keyed block matched. Example: with selection 2
// and block keys 1, 2 and -1, block 2 gets `show` and the others get 0. With selection 3, the
// default block gets `show`. With show 0, everything below is hidden.
void UpdateBlockRows(ELTemplateBlockLink& blockLink, int show, int reset) {
    for (auto& link : blockLink.links) {
        if (link->flags & ELTemplateLink::kSwitch) {
            const int selected = link->variable ? link->variable->GetSelectedId() : -1;
            bool matched = false;
            ELTemplateBlockLink* fallback = nullptr;
            for (auto& b : link->blocks) {
                if (b->key == -1) {
                    fallback = b.get();
                    continue;
                }
                if (b->key == selected) {
                    matched = true;
                    UpdateBlockRows(*b, show, reset);
                } else {
                    UpdateBlockRows(*b, 0, reset);
                }
            }
            // Every other default block stays hidden; the last one decides.
            for (auto& b : link->blocks)
                if (b->key == -1 && b.get() != fallback) UpdateBlockRows(*b, 0, reset);
            if (fallback) UpdateBlockRows(*fallback, matched ? 0 : show, reset);
            continue;
        }
        if ((link->flags & ELTemplateLink::kFormat) || !link->variable) continue;
        ELVariable* parameter = link->variable;
        EdListRow* row = link->row;
        // A row counts as live only if the owner's list still returns this same pointer for the
        // stored id.
        if (row && (!blockLink.owner || !blockLink.owner->listView ||
                    blockLink.owner->listView->FindRow(link->rowId) != row)) {
            row = link->row = nullptr; // gone with its list or a parent row
        }
        if (!show) {
            if (row) row->shown = 0;
            continue;
        }
        // Only shown parameters are bound to their entry, and they are bound even without a row.
        parameter->BindTemplate(link->entry, reset);
        if (!row) continue;
        if (link->entry->flags & ELTemplate::kHidden) {
            row->shown = 0;
            continue;
        }
        // wasShown makes UpdateRowState do its full update only when the row has just become
        // visible.
        const bool wasShown = row->shown != 0;
        row->shown = 1;
        if (parameter->row == row) {
            parameter->UpdateRowState(!wasShown);
        } else {
            // The parameter is bound to a different row, so it is moved to this one and fully
            // updated.
            parameter->DetachListRow();
            parameter->BindListRow(row);
            parameter->UpdateRowState(true);
        }
    }
}

} // namespace

void ELTemplateBlockLink::UpdateRows(int show, int reset) {
    UpdateBlockRows(*this, show, reset);
    // Parameter states are updated once, after every row in the tree has been settled.
    if (owner) owner->UpdateParameterStates();
}

// The call comes before `&& ok`, so every parameter is checked even after a failure, and
// `messages` collects all undefined parameters, not just the first.
bool ELTemplateBlockLink::CheckDefined(std::string& messages) {
    bool ok = true;
    for (auto& link : links) {
        if (!link->variable) continue;
        if (link->flags & ELTemplateLink::kSwitch) {
            // Only the blocks whose key is the selection; a default block is
            // not consulted.
            const int selected = link->variable->GetSelectedId();
            for (auto& b : link->blocks)
                if (b->key == selected) ok = b->CheckDefined(messages) && ok;
            continue;
        }
        if (link->flags & ELTemplateLink::kFormat) continue;
        ok = link->variable->CheckDefined(messages) && ok;
    }
    return ok;
}

// Id of the row of the first link whose entry exists and is not a format entry. The result is 0
// when that link has no row or no such link exists.
int ELTemplateBlockLink::FirstRowIndex() const {
    for (const auto& link : links) {
        if (!link->entry || link->entry->type == ELTemplate::Format) continue;
        return link->row ? link->row->id : 0;
    }
    return 0;
}
