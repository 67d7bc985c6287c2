#include "CTileBlocks.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include <sys/mman.h>

#include "gCMemory.h"

#if defined(__SANITIZE_ADDRESS__)
#define PIGMORA_TILE_BLOCKS_ON 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PIGMORA_TILE_BLOCKS_ON 0
#endif
#endif
#ifndef PIGMORA_TILE_BLOCKS_ON
#define PIGMORA_TILE_BLOCKS_ON 1
#endif

namespace
{
constexpr int kKinds = 2;

// The blocks of a mapping, one bit each.
constexpr uint64_t AllFree(int blocks)
{
    return blocks >= 64 ? ~uint64_t(0) : (uint64_t(1) << blocks) - 1;
}
static_assert(CTileBlocks::kCoveragePerSlab <= 64);

struct SSlab
{
    uint64_t free = 0;  // blocks not handed out
    uint64_t dirty = 0; // blocks written since the mapping was made
};

// Slabs by base address, so that the lowest with a free block is found
// first and tiles stay packed into few mappings.
struct SStore
{
    explicit SStore(CTileBlocks::EKind kind)
        : blockBytes(CTileBlocks::BlockBytes(kind)), allFree(AllFree(int(CTileBlocks::kSlabBytes / blockBytes))),
          keptSlabs((kind == CTileBlocks::kCoverage ? CTileBlocks::kKeptCoverageBytes : CTileBlocks::kKeptBytes) /
                    CTileBlocks::kSlabBytes)
    {
    }
    const size_t blockBytes;
    const uint64_t allFree;
    std::mutex mutex;
    std::map<uintptr_t, SSlab> slabs;
    size_t empty = 0;  // slabs with every block free
    size_t mapped = 0; // mappings made since the start
    size_t keptSlabs;
};

SStore& Store(CTileBlocks::EKind kind)
{
    // Never destroyed: tiles of static maps may be freed after they would be.
    static SStore* const stores[kKinds] = {new SStore(CTileBlocks::kCells), new SStore(CTileBlocks::kCoverage)};
    return *stores[kind == CTileBlocks::kCoverage ? 1 : 0];
}

// A fresh 2 MiB mapping on a 2 MiB boundary (so a huge page can back it
// whole), or null.
unsigned char* MapSlab()
{
    const size_t span = 2 * CTileBlocks::kSlabBytes;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t base = (start + CTileBlocks::kSlabBytes - 1) & ~uintptr_t(CTileBlocks::kSlabBytes - 1);
    if (base > start)
        (void)munmap(raw, base - start);
    if (const size_t tail = start + span - (base + CTileBlocks::kSlabBytes))
        (void)munmap(reinterpret_cast<void*>(base + CTileBlocks::kSlabBytes), tail);
    auto* slab = reinterpret_cast<unsigned char*>(base);
    (void)madvise(slab, CTileBlocks::kSlabBytes, MADV_HUGEPAGE);
    return slab;
}
} // namespace

bool CTileBlocks::InUse()
{
    return PIGMORA_TILE_BLOCKS_ON && gCMemory::m_pAllocProc == &gCMemory::MallocProc &&
           gCMemory::m_pFreeProc == &gCMemory::FreeProc;
}

void* CTileBlocks::Take(EKind kind)
{
    if (!InUse())
        return nullptr;
    SStore& store = Store(kind);
    unsigned char* block = nullptr;
    bool dirty = false;
    {
        std::lock_guard<std::mutex> lock(store.mutex);
        auto it = store.slabs.begin();
        while (it != store.slabs.end() && it->second.free == 0)
            ++it;
        if (it == store.slabs.end())
        {
            unsigned char* slab = MapSlab();
            if (!slab)
                return nullptr;
            it = store.slabs.emplace(reinterpret_cast<uintptr_t>(slab), SSlab{store.allFree, 0}).first;
            ++store.empty;
            ++store.mapped;
        }
        SSlab& slab = it->second;
        if (slab.free == store.allFree)
            --store.empty;
        const int k = __builtin_ctzll(slab.free);
        const uint64_t bit = uint64_t(1) << k;
        slab.free &= ~bit;
        dirty = (slab.dirty & bit) != 0;
        slab.dirty |= bit;
        block = reinterpret_cast<unsigned char*>(it->first) + size_t(k) * store.blockBytes;
    }
    // Outside the lock: other threads making tiles clear theirs meanwhile.
    if (dirty)
        std::memset(block, 0, store.blockBytes);
    return block;
}

void CTileBlocks::Give(void* block, EKind kind)
{
    if (!block)
        return;
    const uintptr_t at = reinterpret_cast<uintptr_t>(block);
    const uintptr_t base = at & ~uintptr_t(kSlabBytes - 1);
    SStore& store = Store(kind);
    void* unmap = nullptr;
    {
        std::lock_guard<std::mutex> lock(store.mutex);
        auto it = store.slabs.find(base);
        if (it == store.slabs.end())
            return;
        SSlab& slab = it->second;
        slab.free |= uint64_t(1) << ((at - base) / store.blockBytes);
        if (slab.free != store.allFree)
            return;
        // Kept within the bound with its pages, which the next blocks taken
        // from it clear warm; a mapping made and emptied again and again at
        // the edge of a layer's tiles is neither unmapped nor faulted each
        // time.
        if (store.empty < store.keptSlabs)
        {
            ++store.empty;
            return;
        }
        store.slabs.erase(it);
        unmap = reinterpret_cast<void*>(base);
    }
    (void)munmap(unmap, kSlabBytes);
}

size_t CTileBlocks::SlabCount(EKind kind)
{
    SStore& store = Store(kind);
    std::lock_guard<std::mutex> lock(store.mutex);
    return store.slabs.size();
}

size_t CTileBlocks::EmptySlabCount(EKind kind)
{
    SStore& store = Store(kind);
    std::lock_guard<std::mutex> lock(store.mutex);
    return store.empty;
}

size_t CTileBlocks::MappingsMade(EKind kind)
{
    SStore& store = Store(kind);
    std::lock_guard<std::mutex> lock(store.mutex);
    return store.mapped;
}

size_t CTileBlocks::SetKeptBytes(size_t bytes, EKind kind)
{
    SStore& store = Store(kind);
    std::vector<void*> unmap;
    size_t before = 0;
    {
        std::lock_guard<std::mutex> lock(store.mutex);
        before = store.keptSlabs * kSlabBytes;
        store.keptSlabs = bytes / kSlabBytes;
        // The highest emptied mappings go first: Take fills the lowest.
        for (auto it = store.slabs.end(); store.empty > store.keptSlabs && it != store.slabs.begin();)
        {
            --it;
            if (it->second.free != store.allFree)
                continue;
            unmap.push_back(reinterpret_cast<void*>(it->first));
            it = store.slabs.erase(it);
            --store.empty;
        }
    }
    for (void* slab : unmap)
        (void)munmap(slab, kSlabBytes);
    return before;
}
