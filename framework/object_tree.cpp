/*
 * Implements the named tree in two storage forms. YASymbol keeps its children in a singly linked
 * chain, with new ones at the front, and YASymbolEx keeps them in a hashed name index. The base
 * class does traversal, result lookup and dotted-path resolution through the virtual FirstChild,
 * NextChild and FindChild, so these work on either form. Removal and teardown clear a child's
 * parent before deleting it, so the child's destructor cannot call back into a parent that is
 * being destroyed.
 */
#include "framework/object_tree.h"

#include <utility>

YASymbol::YASymbol(std::string name) : name(std::move(name)) {}

YASymbol::~YASymbol() {
    // Drains the chain from the head, one child at a time. Each child is unlinked before it is
    // released, so the chain never points at a deleted node.
    while (YASymbol* child = children.head) {
        children.Unlink(child);
        ReleaseChild(child);
    }
    // For a YASymbolEx, its own destructor has already emptied the index before this runs.
    if (parent) parent->RemoveChild(this);
    parent = nullptr;
}

void YASymbol::ReleaseChild(YASymbol* child) {
    child->next = nullptr;
    child->parent = nullptr;
    // Children flagged kNotOwned belong to another object and are only detached here.
    if (!(child->flags & kNotOwned)) delete child;
}

YAResult* YASymbol::CreateResult(int, const YARange*) {
    return nullptr;
}

int YASymbol::RemoveChild(YASymbol* child) {
    if (!child || !children.Unlink(child)) return 0;
    child->parent = nullptr;
    return 1;
}

const std::string& YASymbol::GetName() const {
    return name;
}

std::string YASymbol::GetQualifiedName() const {
    std::string text = GetName();
    // The walk stops below a kPathRoot node, so that node's name is left out. Example: a document
    // marked kPathRoot, then "FREQ_DOMAIN", then "LoopGain" gives "FREQ_DOMAIN.LoopGain".
    for (const YASymbol* p = parent; p && !(p->flags & kPathRoot); p = p->parent) {
        text = p->GetName() + "." + text;
    }
    return text;
}

std::string YASymbol::Describe() const {
    return "YASymbol: \"" + name + "\"";
}

YASymbol* YASymbol::AddChild(YASymbol* child) {
    if (!child) return nullptr;
    // There is no duplicate check, so a later child of the same name sits in front and shadows the
    // earlier one in FindChild.
    child->next = children.head;
    children.head = child;
    child->parent = this;
    return child;
}

YASymbol* YASymbol::AddChildNotOwned(YASymbol* child) {
    if (!child) return nullptr;
    child->flags |= kNotOwned;
    return AddChild(child);
}

int YASymbol::IsVariable() const {
    return 0;
}
int YASymbol::GetValueType() const {
    return 0;
}
int YASymbol::Hook11(int) {
    return 0;
}
int YASymbol::Hook12(int) {
    return 0;
}
int YASymbol::GetNumber(double&) const {
    return 0;
}
int YASymbol::HasChildren() const {
    return children.head != nullptr;
}

YASymbol* YASymbol::FindChild(const std::string& name) const {
    return children.Find(name);
}

YASymbol* YASymbol::FirstChild() const {
    return children.head;
}

YASymbol* YASymbol::NextChild(const YASymbol* child) const {
    return child ? child->next : nullptr;
}

int YASymbol::CountChildren() const {
    int n = 0;
    for (YASymbol* p = children.head; p; p = p->next) ++n;
    return n;
}

int YASymbol::IsResultsSource() const {
    return 0;
}

int YASymbol::CountResults() const {
    int n = 0;
    // These result walks use the virtual child iteration, so YASymbolEx can forward to them and
    // still walk its index.
    for (YASymbol* p = FirstChild(); p; p = NextChild(p))
        if (p->IsResult()) ++n;
    return n;
}

YAResult* YASymbol::FirstResult() const {
    for (YASymbol* p = FirstChild(); p; p = NextChild(p))
        if (p->IsResult()) return p->AsResult();
    return nullptr;
}

YAResult* YASymbol::NextResult(const YASymbol* previous) const {
    if (!previous) return nullptr;
    for (YASymbol* p = NextChild(previous); p; p = NextChild(p))
        if (p->IsResult()) return p->AsResult();
    return nullptr;
}

YAResult* YASymbol::FindResult(const std::string& name, const YARange* context) {
    YASymbol* child = FindChild(name);
    if (!child || !child->IsResult()) return nullptr;
    // The base IsPlaceholder answers 1, so any result child that does not override it is built
    // through CreateResult on each lookup.
    if (child->IsPlaceholder()) return CreateResult(child->GetResultKind(), context);
    return child->AsResult();
}

YAResult* YASymbol::ResolvePath(const std::string& path, const YARange* context) {
    std::string::size_type dot = path.find('.');
    if (dot == std::string::npos) return FindResult(path, context);
    // A leading or trailing dot gives null, and so does an empty segment such as "a..b" when the
    // recursion reaches it.
    if (dot == 0 || dot + 1 == path.size()) return nullptr;
    YASymbol* child = FindChild(path.substr(0, dot));
    if (!child) return nullptr;
    // Example: "FREQ_DOMAIN.LoopGain" finds the child FREQ_DOMAIN, then asks that child for
    // "LoopGain" as a result.
    return child->ResolvePath(path.substr(dot + 1), context);
}

int YASymbol::VisitTree(int code, int value) {
    // The walk is pre-order: the node is notified before its children. With no children, the
    // node's own answer is returned.
    int last = OnTreeNotify(code, value);
    for (YASymbol* p = children.head; p;) {
        YASymbol* following = p->next; // a visit may unlink the child it visits
        last = p->VisitTree(code, value);
        p = following;
    }
    return last;
}

int YASymbol::OnTreeNotify(int, int) {
    return 0;
}
int YASymbol::IsResult() const {
    return 0;
}
int YASymbol::IsPlaceholder() const {
    return 1;
}
YAResult* YASymbol::AsResult() {
    return nullptr;
}
int YASymbol::GetResultKind() const {
    return 0;
}

// ---------------------------------------------------------------------------

YASymbolEx::YASymbolEx(std::string name) : YASymbol(std::move(name)), index(kBucketCount) {}

YASymbolEx::~YASymbolEx() {
    // Children are drained through the index here, before the base destructor runs, so the base
    // finds an empty chain.
    while (YASymbol* child = index.First()) {
        index.Remove(child);
        ReleaseChild(child);
    }
}

int YASymbolEx::RemoveChild(YASymbol* child) {
    if (!child) return 0;
    int found = index.Remove(child);
    // A same-named duplicate that was never indexed still points here; it is
    // let go as well, so its own destructor finds no parent to call back.
    if (child->parent == this) child->parent = nullptr;
    return found;
}

YASymbol* YASymbolEx::AddChild(YASymbol* child) {
    if (!child) return nullptr;
    child->parent = this;
    // The parent is set before indexing, so a child refused as a duplicate still points here.
    return index.Add(child);
}

YASymbol* YASymbolEx::AddChildNotOwned(YASymbol* child) {
    if (!child) return nullptr;
    child->flags |= kNotOwned;
    return AddChild(child);
}

int YASymbolEx::HasChildren() const {
    return index.Count() > 0;
}

YASymbol* YASymbolEx::FindChild(const std::string& name) const {
    return index.Find(name);
}

YASymbol* YASymbolEx::FirstChild() const {
    return index.First();
}

YASymbol* YASymbolEx::NextChild(const YASymbol* child) const {
    return child ? index.Next(const_cast<YASymbol*>(child)) : nullptr;
}

int YASymbolEx::CountChildren() const {
    return index.Count();
}

int YASymbolEx::CountResults() const {
    return YASymbol::CountResults();
}

YAResult* YASymbolEx::FirstResult() const {
    return YASymbol::FirstResult();
}

YAResult* YASymbolEx::NextResult(const YASymbol* previous) const {
    return YASymbol::NextResult(previous);
}

YAResult* YASymbolEx::FindResult(const std::string& name, const YARange* context) {
    return YASymbol::FindResult(name, context);
}

int YASymbolEx::VisitTree(int code, int value) {
    int last = OnTreeNotify(code, value);
    for (YASymbol* p = index.First(); p;) {
        // The successor is taken before the visit, because the visit may remove the child it
        // visits from the index.
        YASymbol* following = index.Next(p);
        last = p->VisitTree(code, value);
        p = following;
    }
    return last;
}
