/*
 * Tests for Vector, Slist, SimpleNameList and HashTable, using Item as the element type
 * throughout. Vector is checked for its size and storage after construction, dimension, Resize,
 * copying and an Archive round trip. The list and table tests check how Append, Prepend, Remove,
 * Unlink and Add keep head, tail, count and the bucket walk consistent. They also check which
 * elements a container deletes itself and which the test must delete.
 */
#include "framework/containers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Element used by every list and table test. The containers compare `name`, and the Slist test
// shows NotOwnedByContainer deciding whether a dying list deletes the item.
struct Item {
    Item(std::string n, bool notOwned = false, int* deaths = nullptr)
        : name(std::move(n)), notOwned(notOwned), deaths(deaths) {}
    // Counts its own destruction through `deaths`, when that is not null, so a test can see which
    // items a container deleted.
    virtual ~Item() {
        if (deaths) ++*deaths;
    }
    bool NotOwnedByContainer() const { return notOwned; }
    std::string name;
    bool notOwned;
    int* deaths;
    Item* next = nullptr;
};

TEST(Vector, DimensionsAndErrors) {
    // A zero dimension is valid and allocates nothing.
    Vector<double> empty(0);
    EXPECT_EQ(empty.size, 0);
    EXPECT_EQ(empty.elements, nullptr);
    // A negative dimension throws XError, with both value fields left at zero.
    try {
        Vector<double> bad(-1);
        FAIL() << "negative dimension accepted";
    } catch (const XError& e) {
        EXPECT_EQ(e.text, "Bad dimension in Vector::Vector");
        EXPECT_EQ(e.value1, 0);
        EXPECT_EQ(e.value2, 0);
    }
}

// dimension(n) keeps the contents when n equals the current size; any other size gives fresh
// default elements.
TEST(Vector, DimensionKeepsContentsOnlyForTheSameSize) {
    Vector<int> v(3);
    v[0] = 1, v[1] = 2, v[2] = 3;
    v.dimension(3);
    EXPECT_EQ(v[2], 3);
    v.dimension(4);
    EXPECT_EQ(v.size, 4);
    EXPECT_EQ(v[0], 0); // fresh default elements
}

TEST(Vector, ResizeKeepsTheLeadingElements) {
    Vector<int> v(5);
    for (int i = 0; i < 5; ++i) v[i] = i + 10;
    // Shrinking keeps the first elements; growing again keeps them and zero-fills the new tail
    // (v[4] == 0).
    v.Resize(3);
    ASSERT_EQ(v.size, 3);
    EXPECT_EQ(v[0], 10);
    EXPECT_EQ(v[2], 12);
    v.Resize(5);
    ASSERT_EQ(v.size, 5);
    EXPECT_EQ(v[2], 12);
    EXPECT_EQ(v[4], 0);
}

TEST(Vector, CopyAndSelfAssignment) {
    Vector<std::string> a(2);
    a[0] = "x";
    a[1] = "y";
    Vector<std::string> b(a);
    // Self-assignment must leave the contents intact.
    b = b;
    EXPECT_EQ(b[1], "y");
    Vector<std::string> c;
    // Assigning into a default-constructed, empty vector takes the source's size and contents.
    c = a;
    EXPECT_EQ(c.size, 2);
    EXPECT_EQ(c[0], "x");
}

// Remove unlinks without deleting, so the test deletes each item itself. It returns 1 when the
// item was in the list and 0 when not.
TEST(Slist, RemoveKeepsHeadTailAndCount) {
    Slist<Item> list;
    auto* a = new Item("a");
    auto* b = new Item("b");
    auto* c = new Item("c");
    list.Append(a);
    list.Append(b);
    list.Prepend(c); // c a b
    EXPECT_EQ(list.head, c);
    EXPECT_EQ(list.Remove(b), 1);
    // Removing the tail (b) moves tail back to its predecessor a.
    EXPECT_EQ(list.tail, a);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list.Remove(b), 0);
    delete b;
    EXPECT_EQ(list.Remove(c), 1);
    EXPECT_EQ(list.Remove(a), 1);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    delete a;
    delete c;
}

// The list deletes the owned item when it goes out of scope, and skips the stack-allocated keeper,
// whose NotOwnedByContainer is true.
TEST(Slist, DeleteAllSparesElementsNotOwned) {
    int deaths = 0;
    Item keeper("keep", true, &deaths);
    {
        Slist<Item> list;
        list.Append(new Item("gone", false, &deaths));
        list.Append(&keeper);
    }
    // Only "gone" has died here; keeper dies later, at the end of the test.
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(keeper.name, "keep");
}

TEST(SimpleNameList, FindIsExactAndFromTheHead) {
    SimpleNameList<Item> list;
    auto* first = new Item("Gain");
    list.Append(first);
    list.Append(new Item("gain"));
    list.Append(new Item("Gain"));
    // Find is case-sensitive and returns the first match from the head, so the later "Gain" stays
    // hidden until `first` is unlinked.
    EXPECT_EQ(list.Find("Gain"), first);
    EXPECT_EQ(list.Find("gain")->name, "gain");
    EXPECT_EQ(list.Find("GAIN"), nullptr);
    EXPECT_EQ(list.Unlink(first), 1);
    EXPECT_NE(list.Find("Gain"), nullptr);
    delete first;
}

TEST(HashTable, BucketFollowsTheDoublingXorHash) {
    HashTable<Item> table(15);
    // "ab": h = (0*2 ^ 97) = 97; h = 97*2 ^ 98 = 194 ^ 98 = 160; 160 % 15 = 10.
    EXPECT_EQ(table.Bucket("ab"), 10);
    // A byte above 127 counts as negative: "\xff" gives h = -1, magnitude 1.
    EXPECT_EQ(table.Bucket("\xff"), 1);
    // The empty string hashes to 0, which lands in bucket 0.
    EXPECT_EQ(table.Bucket(""), 0);
}

// Add returns the item already stored under the same name and leaves the new one out, so the test
// deletes `dup`. It returns nullptr when the item is inserted. Names are case-sensitive, so "vco"
// is a separate entry.
TEST(HashTable, AddRefusesDuplicatesAndIteratesInBucketOrder) {
    HashTable<Item> table(15);
    auto* a = new Item("VCO");
    EXPECT_EQ(table.Add(a), nullptr);
    auto* dup = new Item("VCO");
    EXPECT_EQ(table.Add(dup), a);
    delete dup;
    EXPECT_EQ(table.Count(), 1);
    EXPECT_EQ(table.Add(new Item("vco")), nullptr);
    EXPECT_EQ(table.Find("vco")->name, "vco");
    EXPECT_EQ(table.Find("VCO"), a);

    int seen = 0;
    int lastBucket = -1;
    // First and Next walk the buckets in ascending order, so the bucket of each name visited never
    // decreases.
    for (Item* p = table.First(); p; p = table.Next(p)) {
        int bucket = table.Bucket(p->name);
        EXPECT_GE(bucket, lastBucket);
        lastBucket = bucket;
        ++seen;
    }
    EXPECT_EQ(seen, 2);
    // Remove unlinks `a` without deleting it; "vco" stays in the table.
    EXPECT_EQ(table.Remove(a), 1);
    EXPECT_EQ(table.Count(), 1);
    delete a;
}

} // namespace

#include "platform/archive.h"

namespace {

TEST(Vector, SerializeStoresCountAndRawValues) {
    Vector<double> v(3);
    v[0] = 1.0, v[1] = -2.5, v[2] = 1e9;
    qw::Archive out;
    v.Serialize(out);
    // A 4-byte count followed by 3 × 8 bytes of raw doubles gives 28 bytes.
    EXPECT_EQ(out.Bytes().size(), 4u + 24u); // count + three 8-byte doubles
    qw::Archive in(out.Bytes());
    Vector<double> back;
    back.Serialize(in);
    ASSERT_EQ(back.size, 3);
    EXPECT_EQ(back[1], -2.5);

    // A stored count of zero leaves the vector empty.
    qw::Archive zero(std::vector<std::uint8_t>{0, 0, 0, 0});
    back.Serialize(zero);
    EXPECT_EQ(back.size, 0);
    // A count larger than the data left is refused before anything is allocated.
    qw::Archive bad(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0x0F, 0, 0});
    EXPECT_THROW(back.Serialize(bad), qw::ArchiveError);
}

} // namespace
