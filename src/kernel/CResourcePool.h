#pragma once
#include <cstdint>

#include "gCArray.h"
#include "gCBaseObject.h"

class gCResourceObject;
class gCString;

// The application's pools, by kind of shared resource. A search of all pools
// (eResourcePoolAll) covers pools 0 to 4: fonts are found only in their own.
enum EResourcePoolType : int32_t
{
    eResourcePoolAll = -1,
    // String lists and image lists, and the string lists that resource
    // collections make for their menus.
    eResourcePoolLists = 0,
    // Images, and the images that image lists add; widgets find theirs here
    // by name.
    eResourcePoolImages = 1,
    // The image lists of the file-icon manager.
    eResourcePoolFileIcons = 2,
    // Nothing is put into these two.
    eResourcePoolReserved3 = 3,
    eResourcePoolReserved4 = 4,
    eResourcePoolFonts = 5,
};

constexpr long kResourcePoolCount = 6;

// An owning list of shared resources. An object belongs to at most one pool
// and is added once (Add does not look for duplicates); while it belongs to
// one it carries the pool-owned mark, and its holders leave deleting it to
// the pool. There is no reference counting: a shared object lives until its
// pool deletes it, however many holders point to it.
class CResourcePool : public gCBaseObject
{
public:
    CResourcePool() = default;
    // Deletes every object (Empty).
    ~CResourcePool();
    CResourcePool(const CResourcePool&) = delete;
    CResourcePool& operator=(const CResourcePool&) = delete;

    // Appends the object and marks it pool-owned: 0, or the array's code (5
    // when memory runs out), the object then neither listed nor marked.
    long Add(gCResourceObject* object);
    // Takes the object out without deleting it and clears its mark. An index
    // outside the pool changes nothing.
    void RemoveAt(long index);
    // Takes the object out and deletes it. An index outside the pool changes
    // nothing.
    void DestroyAt(long index);
    // Deletes every object and releases the list.
    void Empty();

    // The first object, in pool order, whose name equals the given one
    // exactly (an empty name matches an empty name); null when none.
    gCResourceObject* FindByName(const gCString& name) const;
    // The first object with that resource id; null when none.
    gCResourceObject* FindByID(uint32_t id) const;
    // The object's position, or -1.
    long GetIndex(const gCResourceObject* object) const;
    // The object at the index, clamped to the first or last; null for an
    // empty pool.
    gCResourceObject* GetResourceAtIndex(long index) const;
    long GetSize() const { return m_aObjects.GetSize(); }

private:
    gCArray<gCResourceObject*> m_aObjects;
};
