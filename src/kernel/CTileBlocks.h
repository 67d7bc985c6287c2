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
// cleared here, warm.
//
// A mapping whose blocks are all back is kept, pages and all, while the
// emptied mappings kept come to no more than KeptBytes (as the C library's
// trim threshold keeps freed heap): a layer cleared and painted again takes
// its tiles from them without a fault or a call to the system. Past the
// bound an emptied mapping goes back to the system at once.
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
    // The bound on emptied mappings kept for reuse: the largest trim
    // threshold the C library grows to on 64 bits, half a 4096-square
    // layer's cells.
    static constexpr size_t kKeptBytes = size_t(64) << 20;

    // A zeroed block of kBlockBytes; null when the store is not in use or
    // the system gives no memory (the caller then uses the heap).
    static void* Take();
    // A block from Take back; null does nothing. Any thread.
    static void Give(void* block);
    // Mappings held now, with blocks out or not (for tests).
    static size_t SlabCount();
    // Mappings held with every block back (for tests).
    static size_t EmptySlabCount();
    // Mappings asked of the system since the start (for tests).
    static size_t MappingsMade();
    // The bound on emptied mappings kept (whole mappings: a bound under
    // kSlabBytes keeps none); emptied mappings past a lowered bound go back
    // at once. Returns the bound before.
    static size_t SetKeptBytes(size_t bytes);
    // Whether Take hands out blocks here at all.
    static bool InUse();
};
