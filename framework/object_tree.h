#pragma once
// The named object tree: the workbook document at the root, model objects
// below it, their parameters and named results below them. Dotted paths such
// as "FREQ_DOMAIN.LoopGain" address results from the root; one notification
// can walk a whole subtree.
//
// A node owns its children unless a child carries flag bit 0 (then the child is
// a member of some other object and is only unlinked when the parent dies).

#include "framework/containers.h"

#include <cstdint>
#include <string>

class YAResult;
class YARange;

class YASymbol {
public:
    // Flag bits of `flags`; bits from 2 up are free for derived classes.
    static constexpr std::uint32_t kNotOwned = 0x1; // the parent only unlinks the node
    static constexpr std::uint32_t kPathRoot = 0x2; // names below do not include this node's name

    // Symbol types answered by GetSymbolType.
    enum SymbolType {
        kWorkbookDocument = 1,
        kNumericParameter = 2,
        kChoiceParameter = 3,
        kResult = 4,
        kResultsSource = 5,
        kLibraryNumber = 10,
        kLibraryString = 11,
        kLibraryObject = 12,
    };

    explicit YASymbol(std::string name);
    YASymbol(const YASymbol&) = delete;
    YASymbol& operator=(const YASymbol&) = delete;

    // Builds the concrete result of `kind` when a declared result is first
    // asked for; `context` is the range the asking view wants (may be null).
    // Model objects override it; the base builds nothing.
    virtual YAResult* CreateResult(int kind, const YARange* context);
    virtual int GetSymbolType() const = 0;
    // Unlinks the child; 1 when it was a child (its parent is then cleared).
    virtual int RemoveChild(YASymbol* child);
    // Deletes the owned children, unlinks the others, then leaves the parent.
    virtual ~YASymbol();
    virtual const std::string& GetName() const;
    // The dotted path from the nearest path root down to this node.
    virtual std::string GetQualifiedName() const;
    virtual std::string Describe() const;
    // Puts the child first in the chain; the parent owns it. Returns the child.
    virtual YASymbol* AddChild(YASymbol* child);
    // As AddChild, but the child stays owned by whoever made it (flag bit 0).
    virtual YASymbol* AddChildNotOwned(YASymbol* child);
    virtual int IsVariable() const;
    virtual int GetValueType() const;
    virtual int Hook11(int arg);
    virtual int Hook12(int arg);
    // Writes the node's number to `out` and returns 1 when it has one.
    virtual int GetNumber(double& out) const;
    virtual int HasChildren() const;
    // The first child, counted from the front, whose name equals `name`.
    virtual YASymbol* FindChild(const std::string& name) const;
    virtual YASymbol* FirstChild() const;
    virtual YASymbol* NextChild(const YASymbol* child) const;
    virtual int CountChildren() const;
    virtual int IsResultsSource() const;
    virtual int CountResults() const;
    virtual YAResult* FirstResult() const;
    // The next result child after `previous` (a result's symbol part).
    virtual YAResult* NextResult(const YASymbol* previous) const;
    // The result child of that name; a declared (placeholder) result is built
    // through CreateResult first.
    virtual YAResult* FindResult(const std::string& name, const YARange* context);
    // Resolves a dotted path below this node down to a result; null when any
    // step is missing or the path ends at something that is not a result.
    virtual YAResult* ResolvePath(const std::string& path, const YARange* context);
    // OnTreeNotify on this node, then VisitTree on every child; returns the
    // value of the last call.
    virtual int VisitTree(int code, int value);
    virtual int OnTreeNotify(int code, int value);
    virtual int IsResult() const;
    // 1 for a declared result that has not been built; concrete results say 0.
    virtual int IsPlaceholder() const;

    // Typed access for the result classes, which live above this header:
    // a result answers its own result part and the kind number it carries.
    virtual YAResult* AsResult();
    virtual int GetResultKind() const;

    // Container hook: a not-owned child is never deleted by a child list.
    bool NotOwnedByContainer() const { return (flags & kNotOwned) != 0; }

    YASymbol* parent = nullptr;
    std::string name;
    SimpleNameList<YASymbol> children;
    std::uint32_t flags = 0;
    YASymbol* next = nullptr;

protected:
    // Unlinks `child` from whatever held it, clears its parent and deletes it
    // unless it is not owned. The parent pointer goes first, so the child's
    // destructor never calls back into a parent that is being torn down.
    static void ReleaseChild(YASymbol* child);
};

// A node with many children: they live in a 15-bucket name index instead of
// the chain. Adding a name that is already indexed does not index the new
// child and answers the existing one.
class YASymbolEx : public YASymbol {
public:
    static constexpr int kBucketCount = 15;

    explicit YASymbolEx(std::string name);
    ~YASymbolEx() override;

    int RemoveChild(YASymbol* child) override;
    // Null when added; the child already indexed under that name otherwise
    // (the new child's parent is still set, and the caller handles it).
    YASymbol* AddChild(YASymbol* child) override;
    YASymbol* AddChildNotOwned(YASymbol* child) override;
    int HasChildren() const override;
    YASymbol* FindChild(const std::string& name) const override;
    YASymbol* FirstChild() const override;
    YASymbol* NextChild(const YASymbol* child) const override;
    int CountChildren() const override;
    int CountResults() const override;
    YAResult* FirstResult() const override;
    YAResult* NextResult(const YASymbol* previous) const override;
    YAResult* FindResult(const std::string& name, const YARange* context) override;
    int VisitTree(int code, int value) override;

    HashTable<YASymbol> index;
};
