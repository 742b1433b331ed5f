#pragma once
// One entry of a view's selection: the selected object, owned by its
// worksheet, the drag copy that stands in for it while it is selected, and
// the copy's context-menu handler, which the entry owns. Entries made by a
// worksheet or a view have only `object` set.

#include "framework/context_menu.h"

class DrawObject;

struct DrawSelectContext {
    DrawSelectContext() = default;
    DrawSelectContext(const DrawSelectContext&) = delete;
    DrawSelectContext& operator=(const DrawSelectContext&) = delete;

    DrawObject* object = nullptr; // owned by its worksheet
    DrawObject* copy = nullptr;   // owned by the selection's list of drag copies
    int feedback = 0;             // the copy's CreateHandles result; 1 = draw its outline
    // A handler whose command is still running goes when the command returns.
    OwnedContextHandler contextHandler;
    DrawSelectContext* next = nullptr;
};
