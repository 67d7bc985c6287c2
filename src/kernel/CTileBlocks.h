#pragma once
#include <cstddef>

// Zeroed blocks of one paint-cell tile's size, cut sixteen at a time from
// 2 MiB mappings of their own that ask for huge pages.
//
// A tile from the heap was cleared twice: the C library cannot tell the
// fresh pages the system has just cleared from reused ones, so it wrote the
// whole block again, and each of its 32 pages faulted on the way. A block
// cut from a fresh mapping is handed over unwritten, and its mapping faults
// in one huge page for sixteen tiles. A block given back and taken again is
// cleared here, warm. A mapping whose blocks are all back is returned to the
// system; one such mapping keeps its addresses for the next tiles, but not
// its pages.
//
// The store is used only with gCMemory's default procedures (a replaced
// set, such as a test's failing one, must see every tile) and not under
// AddressSanitizer, which watches heap blocks only.
class CTileBlocks
{
public:
    static constexpr size_t kBlockBytes = size_t(128) << 10;
    static constexpr int kBlocksPerSlab = 16;
    static constexpr size_t kSlabBytes = kBlockBytes * kBlocksPerSlab;

    // A zeroed block of kBlockBytes; null when the store is not in use or
    // the system gives no memory (the caller then uses the heap).
    static void* Take();
    // A block from Take back; null does nothing. Any thread.
    static void Give(void* block);
    // Mappings held now (for tests).
    static size_t SlabCount();
    // Whether Take hands out blocks here at all.
    static bool InUse();
};
