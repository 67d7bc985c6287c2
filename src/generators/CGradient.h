#pragma once
#include <cstdint>

#include "CPixel.h"
#include "gCArray.h"
#include "gCResourceObject.h"

class CImage;
class gCFile;
class gCResourceIndex;
class gCStream;

// One point of a gradient: a colour with its opacity at a position from 0
// (start) to 1 (end). A point made by growing a point list is opaque black
// at 0.
struct CGradientPoint
{
    CPixel m_pxColour = CPixel(0xFF000000u);
    float m_rPosition = 0.0f;

    void SetPoint(CPixel colour, float position)
    {
        m_pxColour = colour;
        m_rPosition = position;
    }
    // Add a signed amount to one channel, the sum held to 0..255.
    void AdjustR(long delta);
    void AdjustG(long delta);
    void AdjustB(long delta);
    void AdjustA(long delta);
};

// A colour map: points in increasing position order and a lookup table of
// 4096 colours built from them when next used after a change. Entry 4096
// stays 0 (transparent black), so that a lookup at the very end may read one
// entry further.
//
// The table is in colour form (CPixel entries) or in grey form, where each
// entry holds an alpha in bits 24 to 31 and a 16-bit grey in bits 0 to 15; a
// point's colour enters the grey form as ((red + green + blue) / 3) × 257.
// Between points it is filled linearly, by a smooth step or by a cubic
// through the neighbouring points. Before the first point it ramps from
// opaque black, after the last point toward opaque white.
//
// A lookup may rebuild the table, so a gradient that several threads read is
// rebuilt once (Rebuild) before they start.
class CGradient : public gCResourceObject
{
public:
    // 'grad', the resource type and the tag of the stream record.
    static constexpr uint32_t kResourceType = 0x67726164;
    static constexpr long kTableSize = 4096;

    // Points {start, 0} and {end, 1}: colour form, linear, table zeroed.
    CGradient(CPixel start, CPixel end);
    ~CGradient() override;
    CGradient(const CGradient&) = delete;
    // Copies the points, the form and the filling; the table is rebuilt when
    // next used.
    CGradient& operator=(const CGradient& other);

    // A new black-to-white gradient loaded from a 'grad' resource; null when
    // it cannot be made or loaded.
    [[nodiscard]] static CGradient* CreateFromRes(long id, gCFile* file, gCResourceIndex* index);
    [[nodiscard]] static CGradient* CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);
    // Loads the 'grad' resource of that id or name, its points merging into
    // those the gradient has. A null file, or the application's resource
    // file, means the application's file with its own index (6 without an
    // application); another file is searched from its position, after a
    // move to the location the given index (if any) holds. 0, the block
    // search's failure (22 when there is no such resource, 17 for a file
    // that is not open) or SetFromResData's.
    [[nodiscard]] virtual long GetFromRes(long id, gCFile* file, gCResourceIndex* index);
    [[nodiscard]] virtual long GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);
    // The stream record 'grad', version 1: 0 or the stream's failure; 6 for a
    // null stream, another tag or version, or a negative point count; 16 when
    // the record claims more points than the stream holds; 5 when memory
    // runs out. Positions are held to 0..1.
    [[nodiscard]] virtual long Read(gCStream* stream);
    [[nodiscard]] virtual long Write(gCStream* stream);
    // Reads a resource block's data from the file's position: a count, then
    // per point its colour and position, each placed with AddPoint.
    // Failures are reported to the user with code 23 and returned.
    [[nodiscard]] virtual long SetFromResData(gCFile* file);

    // --- Lookups; each rebuilds the table first when it is out of date ---
    // pos of range (0 ≤ pos ≤ range): one table entry for a range under
    // 2048, an interpolation between two above.
    CPixel GetColourAtPoint(long pos, long range);
    // At a position 0 to 1.
    CPixel GetColourAtPoint(float pos);
    // At a position in 256ths of a table step, 0 to 4095 × 256.
    CPixel GetInterpColour(uint32_t x);
    // Brings the table up to date with the points.
    void Rebuild();

    // --- Editing; each marks the table out of date ---
    // Places a point: at 0 or 1 it replaces the end point, at a position of
    // an existing point it replaces that point, else it is inserted in order.
    // Answers its index, or −1 when nothing was placed (a position outside
    // 0..1, none at or after it, or no memory).
    long AddPoint(CPixel colour, float pos);
    long AddPoint(CPixel colour, long pos, long range);
    // The colour the gradient shows at the position with a new opacity.
    long AddAlphaPoint(long alpha, float pos);
    long AddAlphaPoint(long pos, long range, long alpha);
    // A new colour with the opacity the gradient shows at the position.
    long AddColourPoint(CPixel colour, float pos);
    long AddColourPoint(long pos, long range, CPixel colour);
    // What the gradient shows at the position: changes nothing until edited.
    long AddNullPoint(float pos);
    long AddNullPoint(long pos, long range);
    // The index is held to the first or last point.
    void SetColourAtIndex(long index, CPixel colour);
    void RemovePoint(long index);
    // Removes the points strictly between the two indices (last may equal
    // the count); 6 when first is negative, first + 1 is not below the count
    // or the run reaches past the last point.
    long ClearPointsBetweenIndices(long first, long last);

    // --- Queries ---
    // The first point exactly at the position, or −1.
    long IsPointAtPos(float pos) const;
    long IsPointAtPos(long pos, long range) const;
    long GetLastIndex() const { return m_aPoints.GetSize() - 1; }

    // Fills a 32-bit image: by rows from top to bottom (vertical) or by
    // columns from left to right, optionally over a checkerboard of 4-pixel
    // squares. 5 when the image has no pixels (6 when there is none).
    long FillGradientImage(CImage* image, long vertical, long checker);

    // 4097 entries.
    uint32_t m_anLut[kTableSize + 1];
    gCArray<CGradientPoint> m_aPoints;
    int32_t m_fDirty = 1;
    int32_t m_fGrey16 = 0;
    // 0 linear, −1 smooth step, 1 cubic.
    int32_t m_nInterpolation = 0;

private:
    template <class Key> [[nodiscard]] long Load(const Key& key, gCFile* file, gCResourceIndex* index);
    void Ramp(uint32_t from, uint32_t to, uint32_t next, long start, long n);
    uint32_t ToForm(CPixel colour) const;
};
