#pragma once
#include "CRLE.h"

// A second reader over another CRLE's block: the same block, size and flag,
// its own reader state, and it never frees, resizes or writes the block. It
// lets code walk a run-length form (a placed sticker's, say) while the
// owner's own reader is in use. The owner must keep its block, unchanged,
// while the reference is attached.
class CRLERef : public CRLE
{
public:
    CRLERef() = default;
    // Leaves the block to its owner.
    ~CRLERef() override;

    // Shares the owner's block after checking it: 0, or 16 when it is
    // damaged, the reference then being left empty.
    long Attach(const CRLE& owner);
    // Empty again; the owner's block is untouched.
    void Detach();

    // The block is not the reference's to reallocate: 0, nothing changed
    // (so creating from an image answers 5), and not its to write.
    long Resize(unsigned long count, long clear) override;
    long DoCompress(CImNav& nav) = delete;
};
