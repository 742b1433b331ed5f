/*
 * Builds the link tree of a library object and reads its fields from a parsed model.
 * BuildForLibrary walks a block's entries in order and makes one link per entry. Switch entries
 * recurse: BindSwitch calls a builder for each block, and that builder calls BuildForLibrary
 * again, so the tree follows the template's nesting. ApplyLibrary walks the finished tree with a
 * parser that has already read the model. At each switch it reads only the blocks chosen by the
 * current value of the switch's controlling field. The links therefore have to be built before
 * ApplyLibrary is called.
 */
#include "elements/template_links.h"

#include "elements/library_object.h"
#include "elements/object_templates.h"

#include <cmath>

ELTemplateLink::~ELTemplateLink() = default;
ELTemplateBlockLink::~ELTemplateBlockLink() = default;

void ELTemplateLink::BindSwitch(ELTemplate* switchEntry, const BlockBuilder& build) {
    entry = switchEntry;
    // AddRows uses kChildRows to nest block rows under the switch row, unless the template keeps
    // the switch flat.
    flags |= kSwitch;
    if (!(switchEntry->flags & ELTemplate::kFlatSwitch)) flags |= kChildRows;
    // A switch without a block list keeps its flags but gets no block links.
    if (!switchEntry->blocks) return;
    // i counts the blocks, so each builder receives the block's position in the list, starting at
    // 0.
    int i = 0;
    for (ELObjTemplate* b = switchEntry->blocks->head; b; b = b->next, ++i) {
        auto blockLink = std::make_unique<ELTemplateBlockLink>();
        build(*blockLink, b, i);
        blocks.push_back(std::move(blockLink));
    }
}

void ELTemplateBlockLink::Restart(ELObjTemplate* source, ELObject* newOwner) {
    owner = newOwner;
    block = source;
    key = source->key;
    // Dropping the old links lets the same block link be rebuilt from scratch.
    links.clear();
}

void ELTemplateBlockLink::BuildForLibrary(ELObjTemplate* source, LibraryObject* object, int) {
    // Library links have no owning model object.
    Restart(source, nullptr);
    for (ELTemplate* e = source->head; e; e = e->next) {
        auto link = std::make_unique<ELTemplateLink>();
        link->entry = e;
        if (e->type == ELTemplate::Switch) {
            // The controlling field is looked up and never created here. When it is absent or not
            // a LibVariable, libraryField is null and ApplyLibrary skips the whole switch.
            link->libraryField = dynamic_cast<LibVariable*>(object->FindChild(e->libraryName));
            link->flags |= ELTemplateLink::kLibraryField;
            link->BindSwitch(e, [object](ELTemplateBlockLink& blockLink, ELObjTemplate* b, int i) {
                blockLink.BuildForLibrary(b, object, i);
            });
        } else if (e->type == ELTemplate::Format) {
            // Format entries are layout steps and get no field.
            link->flags |= ELTemplateLink::kFormat;
        } else {
            // An existing child of the wrong kind keeps its place: the entry
            // then has no field rather than a second, unreachable one.
            LibVariable* field = nullptr;
            if (YASymbol* existing = object->FindChild(e->libraryName)) {
                field = e->BindExistingLibField(dynamic_cast<LibVariable*>(existing));
            } else if ((field = e->CreateLibField()) != nullptr) {
                object->AddChild(field);
            }
            if (field) link->flags |= ELTemplateLink::kLibraryField;
            link->libraryField = field;
            // Only ordinary entries carry the hidden flag over to kHiddenRow.
            if (e->flags & ELTemplate::kHidden) link->flags |= ELTemplateLink::kHiddenRow;
        }
        links.push_back(std::move(link));
    }
}

bool ELTemplateBlockLink::ApplyLibrary(SymbolParser& parser, std::string& messages) {
    bool ok = true;
    for (auto& link : links) {
        if (link->flags & ELTemplateLink::kSwitch) {
            // The control must be a LibDouble bound to an options or selector entry. Otherwise the
            // switch is skipped, its default block included.
            auto* control = dynamic_cast<LibDouble*>(link->libraryField);
            if (!control || !control->entry) continue;
            // Blocks whose key matches the controlling value are read; when none
            // matches, the default block (key -1, the last such) is read, just
            // as it is the one shown.
            const int type = control->entry->type;
            if (type != ELTemplate::Options && type != ELTemplate::Selector) continue;
            // The value is truncated toward zero. It is accepted from the signed 32-bit minimum up
            // to the unsigned 32-bit maximum, so a mask written unsigned still counts. For example
            // 2.7 gives 2, while 5e9 gives v = 0 and no block matches.
            const double t = std::trunc(control->value);
            const bool integral = t >= -2147483648.0 && t <= 4294967295.0;
            const std::int64_t v = integral ? static_cast<std::int64_t>(t) : 0;
            bool matched = false;
            ELTemplateBlockLink* fallback = nullptr;
            for (auto& b : link->blocks) {
                if (b->key == -1) {
                    fallback = b.get();
                    continue;
                }
                // With options a block applies when any bit is shared: key 4 with value 6 applies,
                // and several blocks may apply. A selector needs an exact, in-range match.
                bool applies = type == ELTemplate::Options
                                   ? (static_cast<std::uint32_t>(b->key) & static_cast<std::uint32_t>(v)) != 0
                                   : integral && b->key == v;
                if (!applies) continue;
                matched = true;
                ok = b->ApplyLibrary(parser, messages) && ok;
                // A selector reads at most its first matching block.
                if (type == ELTemplate::Selector) break;
            }
            // The default block is read only when nothing matched. Since a later block with key -1
            // replaces an earlier one, the last of them is used.
            if (!matched && fallback) ok = fallback->ApplyLibrary(parser, messages) && ok;
            continue;
        }
        if (link->flags & ELTemplateLink::kFormat) continue;
        LibVariable* field = link->libraryField;
        if (!field) continue;
        // A field bound to a different entry with the same library name is rebound to this link's
        // entry before reading.
        if (field->entry != link->entry) field->SetTemplate(link->entry);
        // The call comes before && so that every field is read after a failure too, and all
        // messages are collected.
        ok = field->ReadFromParser(parser, messages) && ok;
    }
    return ok;
}
