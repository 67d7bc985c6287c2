#pragma once
#include <cstdint>

#include "gCBaseObject.h"
#include "gCRect.h"

class CImageBase;
class CImNavBase;

// Up to 24 successively halved copies of an image, each made from the one
// before by a five-tap low-pass filter in both directions with every second
// column and row dropped, so that an image can be drawn at a small scale from
// the copy nearest that scale. Level 0 is the half-size copy of the source;
// a level made from w × h pixels has ⌊(w + 1) / 2⌋ × ⌊(h + 1) / 2⌋, and a
// further level follows only while both sides of the image it was made from
// are at least 3. Levels have the source's depth (8, 16 or 32 bits). The
// pyramid owns its levels, their navigators and its update buffer; the source
// stays the caller's.
//
// 32-bit levels keep colour apart from transparency: fully transparent pixels
// of a window take the alpha-weighted mean colour of its visible ones, so
// only the alpha spreads and edges are not pulled toward black.
//
// Nothing takes a lock: building, updating, holding and releasing must not
// overlap any other use of the same pyramid.
class CGaussianPyramid : public gCBaseObject
{
public:
    static constexpr int32_t kMaxLevels = 24;

    // Empty, kernel weight 0.5.
    CGaussianPyramid();
    // DestroyPyramid.
    virtual ~CGaussianPyramid();
    CGaussianPyramid(const CGaussianPyramid&) = delete;
    CGaussianPyramid& operator=(const CGaussianPyramid&) = delete;

    // Sets the filter from a kernel weight of 0 to 0.5; 0.5 gives the
    // three-tap (1, 2, 1) filter.
    void SetKernelWeight(float weight);
    float GetKernelWeight() const { return m_rKernelWeight; }

    // Destroys the pyramid, then makes and fills every level from the image.
    // 0 (an empty pyramid) for a null image and no level for a 1 × 1 one; 25
    // for an image without pixels or with a side below 1; 5 when memory runs
    // out (the levels made so far stay) or the depth is not 8, 16 or 32
    // bits; else MakeLevel's first failure.
    long BuildPyramid(CImageBase* image);
    // Refilters the part of every level that a changed rectangle of the
    // source reaches; the source is the image the pyramid was built from.
    // The rectangle is widened by the filter's reach, so no level pixel next
    // to the change keeps a stale value. 0 for a null or 1 × 1 image or an
    // empty rectangle; 25 for an image without pixels; 5 when the update
    // buffer cannot be made; else MakeLevel's failure.
    long UpdatePyramid(CImageBase* image, gCRect rect);
    // Fills the part of a destination level that a rectangle of the source
    // covers, using the working image as a ring of five filtered rows. 6 when
    // an image is missing, the depths differ or the working image is too
    // small for the source; 5 when an image holds no plain pixels.
    long MakeLevel(CImageBase* source, CImageBase* destination, CImageBase* work,
                   const gCRect& rect);
    long MakeLevel(CImageBase* source, CImageBase* destination, CImageBase* work);
    // The row filter of source row `row` into one ring row: the entries
    // ⌊first / 2⌋ on for `count` source columns from `first` (even). 32-bit
    // entries are four 16-bit sums (alpha, red, green, blue), 8-bit ones one
    // 16-bit sum, 16-bit ones one 32-bit sum.
    void BuildRow(void* bufferRow, long first, long count, long row, CImNavBase& nav) const;

    // The transparent-colour rule on five (three) entries of alpha, red,
    // green and blue: an entry of alpha 0 takes the mean colour of the
    // entries of alpha at least 8 (4), weighted by alpha >> 3 (>> 2); its
    // alpha stays 0. Nothing changes when no entry has that much alpha.
    static void SafeFive(uint32_t* alpha, uint32_t* red, uint32_t* green, uint32_t* blue);
    static void SafeThree(uint32_t* alpha, uint32_t* red, uint32_t* green, uint32_t* blue);

    // Locks every level for drawing; counted. The first hold makes one
    // navigator per level (the others check them). 25 when a level cannot
    // be locked, the hold not counted.
    long HoldPyramid(long unused = 0);
    // The last release deletes the navigators.
    void ReleasePyramid();
    void DestroyNavigators();
    // Deletes navigators, levels and the update buffer.
    void DestroyPyramid();

    // Null for an index without a level.
    CImageBase* GetLevelImage(long index) const;
    // The level's navigator while the pyramid is held; null otherwise.
    CImNavBase* GetLevelNavigator(long index) const;
    // The smallest level whose scale 2^−(L + 1) is still at least the scale,
    // capped at the last level: ⌊log2(1 / scale)⌋ − 1. Below 0 when the
    // source itself suits the scale (every scale above 0.5 and below 2).
    long ChooseLevel(float scale) const;
    CImageBase* ChooseLevelImage(float scale) const;

    long GetLevelCount() const { return m_nLevelCount; }
    long GetHoldCount() const { return m_nHoldCount; }
    int32_t GetSourceWidth() const { return m_nSourceWidth; }
    int32_t GetSourceHeight() const { return m_nSourceHeight; }

private:
    void FilterColumns32(unsigned char* const ring[5], void* out, int32_t x0, int32_t x1) const;
    void FilterColumns8(unsigned char* const ring[5], void* out, int32_t x0, int32_t x1) const;
    void FilterColumns16(unsigned char* const ring[5], void* out, int32_t x0, int32_t x1) const;

    CImageBase* m_apLevel[kMaxLevels] = {};
    CImNavBase* m_apNavigator[kMaxLevels] = {};
    CImageBase* m_pUpdateBuffer = nullptr;
    long m_nHoldCount = 0;
    long m_nLevelCount = 0;
    int32_t m_nSourceWidth = 0;
    int32_t m_nSourceHeight = 0;
    // Row weights sum to 257, column weights to 256: 8-bit channels become
    // 16-bit row sums and come back with a shift by 16.
    int32_t m_nRowCentre = 0, m_nRowInner = 0, m_nRowOuter = 0;
    int32_t m_nColCentre = 0, m_nColInner = 0, m_nColOuter = 0;
    int32_t m_nShortColCentre = 0, m_nShortColInner = 0, m_nShortColOuter = 0;
    float m_rKernelWeight = 0.0f;
};
