/*
 * Implements the worksheet's object list: membership tests, cyclic hit testing, rubber-band
 * collection, adding and removing, painting, archiving and handing the view and the link to every
 * object. Add, Remove, RemoveAndDelete and RemoveAll set the modified flag; storing or loading
 * clears it.
 */
#include "drawing/worksheet.h"

#include "platform/record_version.h"

CYADoc::CYADoc() = default;

CYADoc::~CYADoc() {
    objects.DeleteAll();
}

bool CYADoc::Contains(const DrawObject* object) const {
    for (DrawObject* o = objects.head; o; o = o->next)
        if (o == object) return true;
    return false;
}

DrawObject* CYADoc::HitTestObjects(qw::Point p, int tolerance, DrawObject* after) {
    // An `after` that is not in the list falls back to a plain search from the head; Contains only
    // compares pointers, so a stale `after` is not dereferenced.
    if (!after || !Contains(after)) {
        for (DrawObject* o = objects.head; o; o = o->next)
            if (o->HitTest(p, tolerance)) return o;
        return nullptr;
    }
    DrawObject* o = after;
    // Count() steps, starting after `after` and wrapping from the tail to the head, so `after` is
    // tested last. With A, B, C and after = A, the tests run B, C, A.
    for (int i = 0; i < objects.Count(); ++i) {
        o = o->next ? o->next : objects.head;
        if (o->HitTest(p, tolerance)) return o;
    }
    return nullptr;
}

// Entries already in `selection` stay, so the result is true whenever the list was not empty, even
// if no object here lies inside `rect`.
bool CYADoc::CollectInRect(const qw::Rect& rect, Slist<DrawSelectContext>& selection) {
    for (DrawObject* o = objects.head; o; o = o->next) {
        if (!o->IsInsideRect(rect)) continue;
        auto* entry = new DrawSelectContext;
        entry->object = o;
        selection.Prepend(entry);
    }
    return selection.head != nullptr;
}

bool CYADoc::RemoveAndDelete(DrawObject* object) {
    // Remove fails for an object not in the list, so nothing is deleted and the modified flag is
    // left alone.
    if (!object || !objects.Remove(object)) return false;
    delete object;
    SetModifiedFlag(true);
    return true;
}

bool CYADoc::Remove(DrawObject* object) {
    if (!object || !objects.Remove(object)) return false;
    SetModifiedFlag(true);
    return true;
}

void CYADoc::Add(std::unique_ptr<DrawObject> object) {
    if (!object) return;
    // The new object learns the current view before it joins, as SetView would have told it.
    if (view) object->SetView(view);
    objects.Prepend(object.release());
    SetModifiedFlag(true);
}

void CYADoc::RemoveAll() {
    objects.DeleteAll();
    SetModifiedFlag(true);
}

void CYADoc::DrawAll(qw::DeviceContext& dc, bool skipSelected) {
    for (DrawObject* o = objects.head; o; o = o->next) {
        if (skipSelected && o->state != 0) continue;
        o->Draw(dc, false);
    }
}

void CYADoc::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(1);
        ar.WriteInt32(objects.Count());
        for (DrawObject* o = objects.head; o; o = o->next) o->Serialize(ar);
        SetModifiedFlag(false);
        return;
    }
    qw::ReadRecordVersion(ar, 1, "worksheet record");
    // Each record holds at least its two-byte type code.
    int count = ar.ReadCount(1 << 24, 2, "worksheet object count");
    // Loaded objects go in front of any objects the list already holds.
    for (int i = 0; i < count; ++i) objects.Prepend(LoadDrawObject(ar).release());
    SetModifiedFlag(false);
}

void CYADoc::SetView(CYAView* newView) {
    view = newView;
    for (DrawObject* o = objects.head; o; o = o->next) o->SetView(newView);
}

void CYADoc::ViewGone(CYAView* goneView) {
    // A call from a view other than the current one leaves the worksheet and its objects
    // unchanged.
    if (!goneView || view != goneView) return;
    SetView(nullptr);
}

void CYADoc::LinkObjects() {
    for (DrawObject* o = objects.head; o; o = o->next) o->SetLink(this);
}

void CYADoc::NotifyObjects(int code, int value) {
    for (DrawObject* o = objects.head; o; o = o->next) o->OnViewCommand(code, value, nullptr);
}
