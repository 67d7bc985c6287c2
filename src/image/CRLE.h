#pragma once
#include <cstdint>

#include "CPixel.h"
#include "CRLECore.h"

class CImage;
class CImNav;

// The run-length form of a 32-bit image in memory, for mostly flat pictures,
// in the layout of CRLECore over 32-bit words: a row table of word indexes,
// then the runs of each row, then one spare 0 word. A run's header word has
// bit 31 set for a literal run and the pixel count in bits 0 to 30; runs are
// not limited in length, and fully transparent pixels share a repeat run
// whatever their colour bits (they read back with the colour bits of the
// run's first pixel).
class CRLE : public CRLECore<CRLE, CPixel>
{
public:
    CRLE() = default;
    ~CRLE() override;

    // 5 when the image does not lock (no pixels, or only a run-length form).
    long CreateFromImage(CImage* image);
    // Encodes the navigator's rectangle, compressed when that is below the
    // threshold, else raw. 5 without memory or for an unlocked navigator, 6
    // when the encoder finds the block too small.
    long CreateFromImage(CImNav& nav);
    // Words the run-length form would take (table, runs, spare), or
    // width × height when it would not be smaller by more than 9 words or a
    // side is under 9 pixels.
    long TestCompression(CImNav& nav) const;
    long TestCompression(CImage* image) const;
    // Writes the run-length form into the block, which must already hold
    // TestCompression's size; 6 when a run (with the spare word after it)
    // would not fit.
    long DoCompress(CImNav& nav);

private:
    friend class CRLECore<CRLE, CPixel>;
    static constexpr int32_t kMaxRun = 0x7FFFFFFF;
    // Pixels that may share a repeat run: equal words, or both fully
    // transparent.
    static bool Same(CPixel a, CPixel b)
    {
        return a.Value() == b.Value() || (a.Value() < 0x01000000 && b.Value() < 0x01000000);
    }
};
