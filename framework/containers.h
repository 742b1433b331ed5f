#pragma once
// The program's own small containers: a counted array, intrusive owning lists
// and a name-indexed hash table. Elements link through their own `next` member,
// so an element sits in one list at a time.
//
// Ownership: the lists and the table delete their elements when emptied or
// destroyed, except an element that reports itself as not owned (object-tree
// nodes with flag bit 0, see IsNotOwned below), which is only unlinked.

#include "platform/errors.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

// Ownership hook: an element type may declare `bool NotOwnedByContainer() const`
// to keep a container from deleting it.
template <class T>
bool IsNotOwned(const T* item) {
    if constexpr (requires(const T* p) { p->NotOwnedByContainer(); }) {
        return item->NotOwnedByContainer();
    } else {
        return false;
    }
}

// Unlinks `item` from the chain that starts at `head` and clears its link.
// `previous` receives the element before it (nullptr when it was the head).
// Returns false, changing nothing, when the item is not in the chain.
template <class T>
bool UnlinkFromChain(T*& head, T* item, T*& previous) {
    previous = nullptr;
    for (T* p = head; p; previous = p, p = static_cast<T*>(p->next)) {
        if (p != item) continue;
        if (previous) {
            previous->next = p->next;
        } else {
            head = static_cast<T*>(p->next);
        }
        p->next = nullptr;
        return true;
    }
    return false;
}

// Empties a chain that the caller has already detached: deletes every owned
// element and only unlinks the others.
template <class T>
void DeleteChain(T* p) {
    while (p) {
        T* following = static_cast<T*>(p->next);
        p->next = nullptr;
        if (!IsNotOwned(p)) delete p;
        p = following;
    }
}

// Name hook: elements of name-indexed containers supply their name either by
// `GetName()` or by a `name` member.
template <class T>
const std::string& ElementName(const T* item) {
    if constexpr (requires(const T* p) { p->GetName(); }) {
        return item->GetName();
    } else {
        return item->name;
    }
}

// The first element of the chain from `p` on whose name equals `name` exactly.
template <class T>
T* FindInChain(T* p, const std::string& name) {
    for (; p; p = static_cast<T*>(p->next))
        if (ElementName(p) == name) return p;
    return nullptr;
}

// A counted heap array without spare capacity.
template <class T>
class Vector {
public:
    Vector() = default;
    explicit Vector(int n) {
        if (n < 0) throw XError("Bad dimension in Vector::Vector", 0, 0);
        Allocate(n, "Vector::Vector");
    }
    Vector(const Vector& other) {
        Allocate(other.size, "Vector copy constructor");
        for (int i = 0; i < size; ++i) elements[i] = other.elements[i];
    }
    Vector(Vector&& other) noexcept : size(other.size), elements(other.elements) {
        other.size = 0;
        other.elements = nullptr;
    }
    Vector& operator=(const Vector& other) {
        if (this == &other) return *this;
        dimension(other.size);
        for (int i = 0; i < size; ++i) elements[i] = other.elements[i];
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept {
        if (this == &other) return *this;
        Free();
        size = other.size;
        elements = other.elements;
        other.size = 0;
        other.elements = nullptr;
        return *this;
    }
    virtual ~Vector() { Free(); }

    // Changes the size; the contents are lost unless the size stays the same.
    void dimension(int n) {
        if (n == size) return;
        Free();
        if (n > 0) {
            Allocate(n, "Vector<T>::dimension");
        } else {
            size = n < 0 ? 0 : n;
        }
    }

    // Changes the size and keeps the first min(n, old size) elements. New
    // elements of plain number type are zero here (never garbage).
    void Resize(int n) {
        if (n == size) return;
        if (n <= 0) {
            Free();
            return;
        }
        T* fresh = nullptr;
        try {
            fresh = new T[static_cast<std::size_t>(n)]();
        } catch (const std::bad_alloc&) {
            throw XMemError("Vector<T>::dimension");
        }
        int keep = std::min(n, size);
        for (int i = 0; i < keep; ++i) fresh[i] = std::move(elements[i]);
        delete[] elements;
        elements = fresh;
        size = n;
    }

    void Clear() { Free(); }

    int Size() const { return size; }
    T& operator[](int i) { return elements[i]; }
    const T& operator[](int i) const { return elements[i]; }
    T* begin() { return elements; }
    T* end() { return elements + size; }
    const T* begin() const { return elements; }
    const T* end() const { return elements + size; }

    // Stores the count and the raw little-endian elements; loading re-dimensions.
    // Ar is the platform archive (see platform/archive.h).
    template <class Ar>
    void Serialize(Ar& ar) {
        static_assert(std::is_arithmetic_v<T>, "only vectors of numbers are archived");
        if (ar.IsStoring()) {
            ar.WriteInt32(size);
            for (int i = 0; i < size; ++i) ar << elements[i];
        } else {
            std::int32_t n = ar.ReadInt32();
            if (n < 0 || static_cast<std::uint64_t>(n) * sizeof(T) > ar.Remaining())
                ar.Malformed("vector count");
            dimension(n);
            for (int i = 0; i < size; ++i) ar >> elements[i];
        }
    }

    int size = 0;
    T* elements = nullptr;

private:
    void Allocate(int n, const char* operation) {
        if (n <= 0) {
            size = 0;
            elements = nullptr;
            return;
        }
        try {
            elements = new T[static_cast<std::size_t>(n)]();
        } catch (const std::bad_alloc&) {
            throw XMemError(operation);
        }
        size = n;
    }
    void Free() {
        delete[] elements;
        elements = nullptr;
        size = 0;
    }
};

// An owning singly linked list with head, tail and count.
template <class T>
class Slist {
public:
    Slist() = default;
    Slist(const Slist&) = delete;
    Slist& operator=(const Slist&) = delete;
    virtual ~Slist() { DeleteAll(); }

    void Append(T* item) {
        item->next = nullptr;
        if (tail) {
            tail->next = item;
        } else {
            head = item;
        }
        tail = item;
        ++count;
    }
    void Prepend(T* item) {
        item->next = head;
        head = item;
        if (!tail) tail = item;
        ++count;
    }
    // Unlinks the element wherever it is; it is not deleted.
    int Remove(T* item) {
        T* previous = nullptr;
        if (!UnlinkFromChain(head, item, previous)) return 0;
        if (tail == item) tail = previous;
        --count;
        return 1;
    }
    void DeleteAll() {
        T* p = head;
        head = tail = nullptr;
        count = 0;
        DeleteChain(p);
    }
    int Count() const { return count; }

    T* head = nullptr;
    T* tail = nullptr;
    int count = 0;
};

// An owning singly linked list that knows only its head.
template <class T>
class SimpleList {
public:
    SimpleList() = default;
    SimpleList(const SimpleList&) = delete;
    SimpleList& operator=(const SimpleList&) = delete;
    virtual ~SimpleList() { RemoveAll(); }

    void Append(T* item) {
        item->next = nullptr;
        if (!head) {
            head = item;
            return;
        }
        T* p = head;
        while (p->next) p = static_cast<T*>(p->next);
        p->next = item;
    }
    int Unlink(T* item) {
        T* previous = nullptr;
        return UnlinkFromChain(head, item, previous) ? 1 : 0;
    }
    void RemoveAll() {
        T* p = head;
        head = nullptr;
        DeleteChain(p);
    }

    T* head = nullptr;
};

template <class T>
class SimpleNameList : public SimpleList<T> {
public:
    // The first element from the head whose name equals `name` exactly.
    T* Find(const std::string& name) const { return FindInChain(this->head, name); }
};

// A table of named elements in a fixed number of buckets.
template <class T>
class HashTable {
public:
    explicit HashTable(int n) {
        if (n <= 0) throw XError("Bad dimension in HashTable::HashTable", 0, 0);
        try {
            buckets = new Slist<T>[static_cast<std::size_t>(n)];
        } catch (const std::bad_alloc&) {
            throw XMemError("HashTable::HashTable");
        }
        bucketCount = n;
    }
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;
    virtual ~HashTable() {
        RemoveAll();
        delete[] buckets;
    }

    // The bucket of a name: h = 2h XOR c over the name's bytes taken as signed
    // 8-bit values, in wrapping 32-bit arithmetic; the magnitude modulo the
    // bucket count.
    int Bucket(const std::string& name) const {
        std::uint32_t h = 0;
        for (char c : name) {
            h = (h << 1) ^ static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
        }
        std::int32_t signedH = static_cast<std::int32_t>(h);
        std::uint32_t magnitude = signedH < 0 ? 0u - h : h;
        return static_cast<int>(magnitude % static_cast<std::uint32_t>(bucketCount));
    }

    T* Find(const std::string& name) const { return FindInChain(buckets[Bucket(name)].head, name); }
    // Adds the item unless its name is taken; then returns the element that
    // holds the name and leaves the item alone. Returns null when added.
    T* Add(T* item) {
        const std::string& name = ElementName(item);
        Slist<T>& bucket = buckets[Bucket(name)];
        if (T* holder = FindInChain(bucket.head, name)) return holder;
        bucket.Append(item);
        ++count;
        return nullptr;
    }
    int Remove(T* item) {
        if (buckets[Bucket(ElementName(item))].Remove(item)) {
            --count;
            return 1;
        }
        return 0;
    }
    T* First(int* bucketIndex = nullptr) const {
        for (int i = 0; i < bucketCount; ++i) {
            if (buckets[i].head) {
                if (bucketIndex) *bucketIndex = i;
                return buckets[i].head;
            }
        }
        return nullptr;
    }
    T* Next(T* item) const {
        if (item->next) return static_cast<T*>(item->next);
        for (int i = Bucket(ElementName(item)) + 1; i < bucketCount; ++i)
            if (buckets[i].head) return buckets[i].head;
        return nullptr;
    }
    int Count() const { return count; }
    void RemoveAll() {
        for (int i = 0; i < bucketCount; ++i) buckets[i].DeleteAll();
        count = 0;
    }

    Slist<T>* buckets = nullptr;
    int bucketCount = 0;
    int count = 0;
};
