#pragma once
#include <cstddef>

// Zeroed blocks of one paint-cell tile's size, cut sixteen at a time from
// 2 MiB mappings of their own that ask for huge pages; and, apart from them,
// blocks of a transit tile's coverage values, a quarter of that, cut 64 at a
// time.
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
// A stroke's transit tiles are made by the workers that first reach them
// and all freed at its end. From the heap, each worker's blocks came from
// an arena of its own, which grew whenever a stroke gave that worker more
// new tiles than the last, and every new block faulted its pages in on the
// worker, tens to hundreds a stroke; from here they are the same few
// mappings, stroke after stroke.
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

    // What the blocks hold; each kind has mappings and a bound of its own.
    enum EKind
    {
        kCells,    // a paint-cell tile's, kBlockBytes
        kCoverage, // a transit tile's, kCoverageBytes
    };
    static constexpr size_t kCoverageBytes = size_t(32) << 10;
    static constexpr int kCoveragePerSlab = int(kSlabBytes / kCoverageBytes);
    // Over twice the 7 MiB of transit (223 tiles) that a 200-pixel airbrush
    // stroke across a 4096-square layer makes: every stroke frees its whole
    // transit at its end, and the next takes it up again.
    static constexpr size_t kKeptCoverageBytes = size_t(16) << 20;

    // The size of the kind's blocks.
    static constexpr size_t BlockBytes(EKind kind) { return kind == kCoverage ? kCoverageBytes : kBlockBytes; }

    // A zeroed block of the kind's size; null when the store is not in use
    // or the system gives no memory (the caller then uses the heap).
    static void* Take(EKind kind = kCells);
    // A block from Take of the same kind back; null does nothing. Any
    // thread.
    static void Give(void* block, EKind kind = kCells);
    // Mappings of the kind held now, with blocks out or not (for tests).
    static size_t SlabCount(EKind kind = kCells);
    // Mappings of the kind held with every block back (for tests).
    static size_t EmptySlabCount(EKind kind = kCells);
    // Mappings of the kind asked of the system since the start (for tests).
    static size_t MappingsMade(EKind kind = kCells);
    // The bound on emptied mappings of the kind kept (whole mappings: a
    // bound under kSlabBytes keeps none); emptied mappings past a lowered
    // bound go back at once. Returns the bound before.
    static size_t SetKeptBytes(size_t bytes, EKind kind = kCells);
    // Whether Take hands out blocks here at all.
    static bool InUse();
};
