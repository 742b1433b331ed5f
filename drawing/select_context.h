#pragma once
// One entry of a view's selection: the selected object, owned by its
// worksheet, and the drag copy that stands in for it while it is selected.
// Entries made by a worksheet or a view have only `object` set.

class DrawObject;

struct DrawSelectContext {
    DrawObject* object = nullptr; // owned by its worksheet
    DrawObject* copy = nullptr;   // owned by the selection's list of drag copies
    int feedback = 0;             // the copy's CreateHandles result; 1 = draw its outline
    DrawSelectContext* next = nullptr;
};
