#include "framework/object_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The result classes live above the tree; these tests only need result
// pointers as identities, so a result node answers its own address as a token
// that is compared and never dereferenced.
YAResult* Token(const void* p) {
    return static_cast<YAResult*>(const_cast<void*>(p));
}

struct Node : YASymbol {
    explicit Node(std::string n, int* deaths = nullptr, std::vector<std::string>* visits = nullptr)
        : YASymbol(std::move(n)), deaths(deaths), visits(visits) {}
    ~Node() override {
        if (deaths) ++*deaths;
    }
    int GetSymbolType() const override { return kResultsSource; }
    int OnTreeNotify(int code, int value) override {
        if (visits) visits->push_back(name + ":" + std::to_string(code));
        return value + static_cast<int>(name.size());
    }
    int* deaths;
    std::vector<std::string>* visits;
};

struct Parameter : Node {
    using Node::Node;
    int GetSymbolType() const override { return kNumericParameter; }
    int IsVariable() const override { return 1; }
};

struct DeclaredResult : Node {
    DeclaredResult(std::string n, int kind) : Node(std::move(n)), kind(kind) {}
    int GetSymbolType() const override { return kResult; }
    int IsResult() const override { return 1; }
    int GetResultKind() const override { return kind; }
    YAResult* AsResult() override { return Token(this); }
    int kind;
};

struct BuiltResult : DeclaredResult {
    using DeclaredResult::DeclaredResult;
    int IsPlaceholder() const override { return 0; }
};

// A model object: builds results on demand and holds a parameter as a member.
struct ModelObject : Node {
    explicit ModelObject(std::string n, int* deaths = nullptr)
        : Node(std::move(n), deaths), gain("Gain", deaths) {
        AddChildNotOwned(&gain);
    }
    YAResult* CreateResult(int kind, const YARange* context) override {
        requests.push_back(kind);
        contexts.push_back(context);
        built.emplace_back(new BuiltResult("built", kind));
        return built.back()->AsResult();
    }
    ~ModelObject() override {
        for (BuiltResult* r : built) delete r;
    }
    Parameter gain;
    std::vector<int> requests;
    std::vector<const YARange*> contexts;
    std::vector<BuiltResult*> built;
};

struct WorkbookRoot : Node {
    WorkbookRoot() : Node("") { flags = kNotOwned | kPathRoot; }
    int GetSymbolType() const override { return kWorkbookDocument; }
};

struct Library : YASymbolEx {
    explicit Library(std::string n) : YASymbolEx(std::move(n)) {}
    int GetSymbolType() const override { return kLibraryObject; }
};

TEST(ObjectTree, ChildChainIsNewestFirstAndFindsTheNewestOfTwoNames) {
    Node root("root");
    auto* a = root.AddChild(new Node("A"));
    auto* b = root.AddChild(new Node("B"));
    auto* a2 = root.AddChild(new Node("A"));
    EXPECT_EQ(root.FirstChild(), a2);
    EXPECT_EQ(root.NextChild(a2), b);
    EXPECT_EQ(root.NextChild(b), a);
    EXPECT_EQ(root.NextChild(a), nullptr);
    EXPECT_EQ(root.NextChild(nullptr), nullptr);
    EXPECT_EQ(root.FindChild("A"), a2);
    EXPECT_EQ(root.FindChild("a"), nullptr); // names compare case-sensitively
    EXPECT_EQ(root.CountChildren(), 3);
    EXPECT_EQ(b->parent, &root);

    EXPECT_EQ(root.RemoveChild(b), 1);
    EXPECT_EQ(b->parent, nullptr);
    EXPECT_EQ(root.RemoveChild(b), 0);
    EXPECT_EQ(root.CountChildren(), 2);
    delete b; // detached: its destructor has no parent to call back
    EXPECT_EQ(root.FindChild("B"), nullptr);
}

TEST(ObjectTree, QualifiedNamesStopAtThePathRoot) {
    WorkbookRoot doc;
    auto* object = new ModelObject("FREQ_DOMAIN");
    doc.AddChild(object);
    auto* result = object->AddChild(new BuiltResult("LoopGain", 3));
    EXPECT_EQ(doc.GetQualifiedName(), "");
    EXPECT_EQ(object->GetQualifiedName(), "FREQ_DOMAIN");
    EXPECT_EQ(result->GetQualifiedName(), "FREQ_DOMAIN.LoopGain");
    EXPECT_EQ(object->gain.GetQualifiedName(), "FREQ_DOMAIN.Gain");

    // Without a path root every ancestor's name is part of the path.
    Node top("Top");
    Node* mid = static_cast<Node*>(top.AddChild(new Node("Mid")));
    Node* leaf = static_cast<Node*>(mid->AddChild(new Node("Leaf")));
    EXPECT_EQ(leaf->GetQualifiedName(), "Top.Mid.Leaf");
    EXPECT_EQ(top.GetQualifiedName(), "Top");
    EXPECT_EQ(leaf->Describe(), "YASymbol: \"Leaf\"");
    doc.RemoveChild(object);
    delete object;
}

TEST(ObjectTree, ResolvePathReachesOnlyResults) {
    WorkbookRoot doc;
    auto* object = new ModelObject("FREQ_DOMAIN");
    doc.AddChild(object);
    auto* loopGain = new BuiltResult("LoopGain", 3);
    object->AddChild(loopGain);
    object->AddChild(new DeclaredResult("PhaseNoise", 7));

    struct Case {
        const char* path;
        YAResult* expected;
    };
    const Case cases[] = {
        {"FREQ_DOMAIN.LoopGain", Token(loopGain)},
        {".LoopGain", nullptr},             // leading dot
        {"FREQ_DOMAIN.", nullptr},          // trailing dot
        {"FREQ_DOMAIN..LoopGain", nullptr}, // empty middle step
        {"MISSING.LoopGain", nullptr},      // missing object
        {"FREQ_DOMAIN.Missing", nullptr},   // missing result
        {"FREQ_DOMAIN.Gain", nullptr},      // a parameter is not a result
        {"FREQ_DOMAIN", nullptr},           // an object is not a result
        {"freq_domain.LoopGain", nullptr},  // case-sensitive
    };
    for (const Case& c : cases) EXPECT_EQ(doc.ResolvePath(c.path, nullptr), c.expected) << c.path;
    EXPECT_TRUE(object->requests.empty()); // no declared result was asked for

    // A declared result is built by its owner with the kind it carries, every
    // time it is asked for; the caller's range is passed through.
    const YARange* range = reinterpret_cast<const YARange*>(&doc);
    YAResult* first = doc.ResolvePath("FREQ_DOMAIN.PhaseNoise", range);
    YAResult* second = doc.ResolvePath("FREQ_DOMAIN.PhaseNoise", nullptr);
    ASSERT_EQ(object->requests, (std::vector<int>{7, 7}));
    EXPECT_EQ(object->contexts[0], range);
    EXPECT_EQ(first, object->built[0]->AsResult());
    EXPECT_EQ(second, object->built[1]->AsResult());
    EXPECT_NE(first, second);
}

TEST(ObjectTree, ResultWalkSkipsNonResults) {
    ModelObject object("X");
    auto* r1 = object.AddChild(new BuiltResult("R1", 1));
    object.AddChild(new Node("plain"));
    auto* r2 = object.AddChild(new DeclaredResult("R2", 2));
    // Chain: R2, plain, R1, Gain.
    EXPECT_EQ(object.CountResults(), 2);
    EXPECT_EQ(object.FirstResult(), Token(r2));
    EXPECT_EQ(object.NextResult(r2), Token(r1));
    EXPECT_EQ(object.NextResult(r1), nullptr);
    EXPECT_EQ(object.NextResult(nullptr), nullptr);
}

TEST(ObjectTree, DestructionDeletesOwnedChildrenAndReleasesMembers) {
    int deaths = 0;
    auto* doc = new WorkbookRoot();
    auto* object = new ModelObject("PLL", &deaths);
    doc->AddChild(object);
    Node* owned = static_cast<Node*>(object->AddChild(new Node("owned", &deaths)));
    owned->AddChild(new Node("grandchild", &deaths));
    Node outside("outside", &deaths);
    object->AddChildNotOwned(&outside);
    EXPECT_TRUE(outside.NotOwnedByContainer());

    // Deleting a child on its own takes it out of its parent's chain.
    auto* lone = new Node("lone", &deaths);
    object->AddChild(lone);
    delete lone;
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(object->FindChild("lone"), nullptr);

    // The workbook root is never deleted by a parent; deleting the model object
    // deletes its owned subtree and leaves its member parameter and the node
    // it does not own to their owners.
    EXPECT_EQ(doc->CountChildren(), 1);
    delete object;
    EXPECT_EQ(deaths, 1 + 4); // object, owned, grandchild, and the member parameter with the object
    EXPECT_EQ(doc->CountChildren(), 0);
    EXPECT_EQ(outside.parent, nullptr);
    EXPECT_EQ(outside.next, nullptr);
    delete doc;
}

TEST(ObjectTree, VisitTreeNotifiesEveryNodeDepthFirst) {
    std::vector<std::string> visits;
    Node root("r", nullptr, &visits);
    Node* a = static_cast<Node*>(root.AddChild(new Node("a", nullptr, &visits)));
    a->AddChild(new Node("aa", nullptr, &visits));
    root.AddChild(new Node("bbb", nullptr, &visits));
    // Our OnTreeNotify answers value + name length: the last call is "aa" (2).
    EXPECT_EQ(root.VisitTree(110, 100), 102);
    EXPECT_EQ(visits, (std::vector<std::string>{"r:110", "bbb:110", "a:110", "aa:110"}));
}

TEST(ObjectTreeIndexed, DuplicateNamesAreRefusedAndAnswerTheFirst) {
    Library lib("Lib");
    auto* alpha = new Node("alpha");
    EXPECT_EQ(lib.AddChild(alpha), nullptr);
    EXPECT_EQ(lib.AddChild(new Node("beta")), nullptr);
    Node duplicate("alpha");
    EXPECT_EQ(lib.AddChildNotOwned(&duplicate), alpha);
    EXPECT_EQ(lib.CountChildren(), 2);
    EXPECT_EQ(duplicate.parent, &lib); // the caller decides what to do with it
    EXPECT_TRUE(duplicate.NotOwnedByContainer());
    EXPECT_EQ(lib.FindChild("alpha"), alpha);
    // Letting go of the duplicate does not touch the indexed child.
    EXPECT_EQ(lib.RemoveChild(&duplicate), 0);
    EXPECT_EQ(duplicate.parent, nullptr);
    EXPECT_EQ(lib.FindChild("alpha"), alpha);
    EXPECT_EQ(lib.children.head, nullptr); // the inherited chain stays empty
}

TEST(ObjectTreeIndexed, WalksResolvesAndDestroysThroughTheIndex) {
    int deaths = 0;
    std::vector<std::string> visits;
    WorkbookRoot doc;
    auto* lib = new Library("Chips");
    doc.AddChild(lib);
    const char* names[] = {"ZR401", "ZR402", "ZR411", "ZR412", "Fmax", "Fmin", "Notes"};
    for (const char* n : names) lib->AddChild(new Node(n, &deaths, &visits));
    auto* table = new BuiltResult("Table", 1);
    lib->AddChild(table);
    Node member("member", &deaths);
    lib->AddChildNotOwned(&member);

    EXPECT_TRUE(lib->HasChildren());
    EXPECT_EQ(lib->CountChildren(), 9);
    int walked = 0;
    for (YASymbol* p = lib->FirstChild(); p; p = lib->NextChild(p)) ++walked;
    EXPECT_EQ(walked, 9);
    EXPECT_EQ(lib->CountResults(), 1);
    EXPECT_EQ(lib->FirstResult(), Token(table));
    EXPECT_EQ(doc.ResolvePath("Chips.Table", nullptr), Token(table));
    EXPECT_EQ(doc.ResolvePath("Chips.Fmax", nullptr), nullptr);
    EXPECT_EQ(table->GetQualifiedName(), "Chips.Table");

    lib->VisitTree(5, 0);
    EXPECT_EQ(visits.size(), 7u); // every Node child once (the library itself records nothing)

    EXPECT_EQ(lib->RemoveChild(table), 1);
    EXPECT_EQ(table->parent, nullptr);
    EXPECT_EQ(lib->CountChildren(), 8);
    delete table;

    delete lib;
    EXPECT_EQ(deaths, 7); // the owned nodes; the member survives, detached
    EXPECT_EQ(member.parent, nullptr);
    EXPECT_EQ(doc.CountChildren(), 0);
}

} // namespace
