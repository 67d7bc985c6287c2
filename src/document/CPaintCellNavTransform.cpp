// The live transform of a paint layer at the cell level: every destination
// cell takes its paint from the source around the position that maps onto it
// (inverse mapping), by one of four paths chosen from the record: a sub-cell
// shift for pure moves, an affine walk (box average, one-axis average or
// bilinear sample, by how much it shrinks), and a coverage-weighted average
// for the four-corner distortions. With a selection mask only selected paint
// moves; what the mask leaves unselected stays in place under the moved paint.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "CAffineFrame.h"
#include "CDistortion.h"
#include "CDynamicTransformInfo.h"
#include "CImNav16.h"
#include "CImage16.h"
#include "CMemBlockT.h"
#include "CPaintCellNav.h"
#include "MessageIds.h"
#include "gCBaseObject.h"
#include "gCCmdTarget.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace paintcellnavtransform
{
// Sample positions are signed 16.16: a side of 32768 cells would no longer
// fit them.
constexpr int32_t kMaxSide = 32768;
// 2π rounded to a float: turns become radians exactly as the transform
// record has always been read, so replayed transforms land on the same cells.
constexpr float kTwoPi = 6.2831855f;
// A footprint of two source cells or more is averaged rather than sampled.
constexpr int64_t kAverageFootprint = 0x20000;
// Positions advance in 64 bits and every rounded fixed-point value is held
// within ±2^46 (2^30 cells, far off any map): a row of 32767 steps plus a
// column of 32767 row steps then stays inside 63 bits whatever the scale.
constexpr int64_t kFixedLimit = int64_t(1) << 46;

const CPaintCell kZeroCell{};

// Rounds half away from zero; values past the limit (or no number at all,
// from an absurd but finite record) land far off the map.
int64_t R(double v)
{
    if (std::isnan(v))
        return kFixedLimit;
    const double r = v > 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
    return int64_t(std::clamp(r, -double(kFixedLimit), double(kFixedLimit)));
}

// A 64-bit position as a 16.16 sample position. The samplers read nothing
// below cell -1 or from the width on, and a side is below 32768, so limiting
// to [-2 cells, INT32_MAX] keeps every position that lies off the map off it.
int32_t SamplePos(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, -0x20000, INT32_MAX));
}

int64_t Clamp(int64_t v, int64_t high)
{
    return std::clamp<int64_t>(v, 0, high);
}

// Fades moved paint toward nothing by how unselected its source is (0 to 255).
void Fade(CPaintCell& cell, uint32_t unselected)
{
    if (unselected)
        cell.Lerp255(kZeroCell, unselected);
}

// The high byte of the mask (255: not selected) sampled at a 16.16 position.
uint32_t Unselected(const CImNav16* mask, int64_t x, int64_t y)
{
    return mask ? uint32_t(mask->SubSample(SamplePos(x), SamplePos(y), 1)) : 0;
}

struct CSides
{
    int32_t m_nSourceWidth, m_nSourceHeight, m_nDestWidth, m_nDestHeight;
};

// The record is refused before anything is written when it has a value that
// is no number, a scale that the affine walk would divide by while not
// positive, or when a side is too long for 16.16 positions.
long CheckRecord(const CDynamicTransformInfo& info, bool fourCorner, const CSides& sides)
{
    const float values[] = {info.m_rRotation,      info.m_rScaleX,        info.m_rScaleY,
                            info.m_rOffsetX,       info.m_rOffsetY,       info.m_aCorners[0].x,
                            info.m_aCorners[0].y,  info.m_aCorners[1].x,  info.m_aCorners[1].y,
                            info.m_aCorners[2].x,  info.m_aCorners[2].y,  info.m_aCorners[3].x,
                            info.m_aCorners[3].y,  info.m_rcSource.left,  info.m_rcSource.top,
                            info.m_rcSource.right, info.m_rcSource.bottom};
    for (float v : values)
        if (!std::isfinite(v))
            return 6;
    if (!fourCorner && !(info.m_rScaleX > 0.0f && info.m_rScaleY > 0.0f))
        return 6;
    const int32_t all[] = {sides.m_nSourceWidth, sides.m_nSourceHeight, sides.m_nDestWidth,
                           sides.m_nDestHeight};
    for (int32_t side : all)
        if (side >= kMaxSide)
            return 6;
    return 0;
}

// Writes each destination cell: the moved paint alone, or with a mask the
// moved paint laid over the share of the cell's old paint that the mask keeps
// in place (all of it where unselected, none where fully selected).
class CCellWriter
{
public:
    CCellWriter(CPaintCellNav& destination, CPaintCellNav* staying, const CImNav16* mask)
        : m_Destination(destination), m_pStaying(staying), m_pMask(mask)
    {
    }

    void StartRow(int32_t y)
    {
        m_Destination.StartAt(0, y);
        if (m_pMask)
        {
            m_pStaying->StartAt(0, y);
            m_pMaskRow = m_pMask->Row(y);
        }
    }

    void Put(int32_t x, const CPaintCell& moved)
    {
        if (!m_pMask)
        {
            m_Destination.SetNext(&moved);
            return;
        }
        const CPaintCell* here = m_pStaying->GetNext(1);
        const uint32_t kept = uint32_t(m_pMaskRow[x] >> 8);
        if (!here || kept == 0)
        {
            m_Destination.SetNext(&moved);
            return;
        }
        CPaintCell cell = *here;
        Fade(cell, 255 - kept);
        cell.Blend(moved);
        m_Destination.SetNext(&cell);
    }

private:
    CPaintCellNav& m_Destination;
    CPaintCellNav* m_pStaying;
    const CImNav16* m_pMask;
    const uint16_t* m_pMaskRow = nullptr;
};

// Every path hands out the moved paint of a row's cells in order.
template <class TPath> void WriteRows(CCellWriter& writer, const CSides& sides, TPath& path)
{
    for (int32_t y = 0; y < sides.m_nDestHeight; ++y)
    {
        writer.StartRow(y);
        path.StartRow(y);
        for (int32_t x = 0; x < sides.m_nDestWidth; ++x)
            writer.Put(x, path.Next());
    }
}

// One source row read left to right from any column, cells off the map or in
// missing tiles coming out absent.
class CRowReader
{
public:
    explicit CRowReader(CPaintCellNav& nav) : m_Nav(nav) {}

    void Start(int64_t row, int64_t column)
    {
        m_fOnMap = row >= 0 && row < m_Nav.m_nAreaHeight;
        m_nRow = int32_t(m_fOnMap ? row : 0);
        m_nColumn = column;
        m_fPositioned = false;
    }

    const CPaintCell* Next()
    {
        const int64_t column = m_nColumn++;
        if (!m_fOnMap || column < 0 || column >= m_Nav.m_nAreaWidth)
            return nullptr;
        if (!m_fPositioned)
        {
            m_Nav.StartAt(int32_t(column), m_nRow);
            m_fPositioned = true;
        }
        return m_Nav.GetNext(1);
    }

private:
    CPaintCellNav& m_Nav;
    int64_t m_nColumn = 0;
    int32_t m_nRow = 0;
    bool m_fOnMap = false;
    bool m_fPositioned = false;
};

// A pure move: each cell blends the four source cells around its position,
// which is the same fraction off for every cell; two row readers keep step.
class CShiftPath
{
public:
    CShiftPath(CPaintCellNav& top, CPaintCellNav& bottom, const CImNav16* mask, const CSides& sides,
               const CDynamicTransformInfo& info, int32_t wholeCells)
        : m_Top(top), m_Bottom(bottom), m_pMask(mask)
    {
        // 24.8 fixed point; the centres of maps of different sizes coincide.
        int64_t dx =
            128 * int64_t(sides.m_nSourceWidth - sides.m_nDestWidth) - R(256.0f * info.m_rOffsetX);
        int64_t dy = 128 * int64_t(sides.m_nSourceHeight - sides.m_nDestHeight) -
                     R(256.0f * info.m_rOffsetY);
        if (wholeCells)
        {
            dx = (dx + 128) & ~int64_t(0xFF);
            dy = (dy + 128) & ~int64_t(0xFF);
        }
        m_nX0 = dx >> 8;
        m_nY0 = dy >> 8;
        m_nFx = int32_t(dx & 0xFF);
        m_nFy = int32_t(dy & 0xFF);
    }

    void StartRow(int32_t y)
    {
        m_nRow = m_nY0 + y;
        m_nColumn = m_nX0;
        m_Top.Start(m_nRow, m_nX0);
        m_Bottom.Start(m_nRow + 1, m_nX0);
        Take(m_Top.Next(), m_Left[0], m_fLeft[0]);
        Take(m_Bottom.Next(), m_Left[1], m_fLeft[1]);
    }

    CPaintCell Next()
    {
        CPaintCell right[2];
        bool present[2];
        Take(m_Top.Next(), right[0], present[0]);
        Take(m_Bottom.Next(), right[1], present[1]);

        CPaintCell moved;
        if (m_nFx == 0 && m_nFy == 0)
        {
            // Whole cells: the cell itself, every byte.
            if (m_fLeft[0])
                moved = m_Left[0];
        }
        else if (m_fLeft[0] || present[0] || m_fLeft[1] || present[1])
        {
            moved.Blerp(m_Left[0], right[0], m_Left[1], right[1], m_nFx, m_nFy);
        }
        if (m_pMask)
            Fade(moved, Unselected(m_pMask, m_nColumn * 65536 + m_nFx * 256,
                                   m_nRow * 65536 + m_nFy * 256));

        m_Left[0] = right[0];
        m_Left[1] = right[1];
        m_fLeft[0] = present[0];
        m_fLeft[1] = present[1];
        ++m_nColumn;
        return moved;
    }

private:
    static void Take(const CPaintCell* cell, CPaintCell& value, bool& present)
    {
        present = cell != nullptr;
        value = cell ? *cell : kZeroCell;
    }

    CRowReader m_Top, m_Bottom;
    const CImNav16* m_pMask;
    int64_t m_nX0 = 0, m_nY0 = 0, m_nRow = 0, m_nColumn = 0;
    int32_t m_nFx = 0, m_nFy = 0;
    CPaintCell m_Left[2];
    bool m_fLeft[2] = {false, false};
};

// Plain sums of cells for the averages over whole cells, in 64 bits: a box
// may cover the whole of a 32767-square map.
struct CCellSums
{
    uint64_t m_nAlpha = 0, m_nRed = 0, m_nGreen = 0, m_nBlue = 0;
    uint64_t m_nHeight = 0, m_nShine = 0, m_nWet = 0, m_nMetal = 0;

    void Add(const CPaintCell& cell)
    {
        const uint64_t a = cell.m_pxColour.A();
        m_nAlpha += a;
        m_nRed += a * cell.m_pxColour.R();
        m_nGreen += a * cell.m_pxColour.G();
        m_nBlue += a * cell.m_pxColour.B();
        m_nHeight += cell.m_nHeight;
        m_nShine += cell.m_nShine & 0xFEu;
        m_nWet += cell.m_nShine & 1u;
        m_nMetal += cell.m_nMetal;
    }

    // Alpha by the count of cells, colour by alpha.
    CPaintCell Average(uint64_t count) const
    {
        CPaintCell cell;
        if (m_nAlpha)
            cell.m_pxColour = CPixel(uint32_t(m_nAlpha / count), uint32_t(m_nRed / m_nAlpha),
                                     uint32_t(m_nGreen / m_nAlpha), uint32_t(m_nBlue / m_nAlpha));
        cell.m_nHeight = uint16_t(m_nHeight / count);
        cell.m_nShine = uint8_t(((m_nShine / count) & 0xFEu) | (m_nWet > (count >> 1) ? 1u : 0u));
        cell.m_nMetal = uint8_t(m_nMetal / count);
        return cell;
    }
};

CAffineFrame MakeAffineFrame(const CDynamicTransformInfo& info, const CSides& sides,
                             int32_t wholeCells)
{
    return CAffineFrame::Make(info, sides.m_nSourceWidth, sides.m_nSourceHeight, sides.m_nDestWidth,
                              sides.m_nDestHeight, wholeCells);
}
} // namespace paintcellnavtransform

CAffineFrame CAffineFrame::Make(const CDynamicTransformInfo& info, int32_t sourceWidth,
                                int32_t sourceHeight, int32_t destWidth, int32_t destHeight,
                                int32_t wholeCells)
{
    const paintcellnavtransform::CSides sides{sourceWidth, sourceHeight, destWidth, destHeight};
    const float theta = paintcellnavtransform::kTwoPi * info.m_rRotation;
    const float c = float(std::cos(double(theta))), s = float(std::sin(double(theta)));
    const bool mirrorH = info.m_fMirrorH != 0, mirrorV = info.m_fMirrorV != 0;
    const float signX = mirrorH ? -1.0f : 1.0f, signY = mirrorV ? -1.0f : 1.0f;
    const float ox = signX * info.m_rOffsetX, oy = signY * info.m_rOffsetY;
    // One mirror turns the rotation of the offset the other way.
    const float cm = c, sm = mirrorH == mirrorV ? s : -s;
    const float scaleX = info.m_rScaleX, scaleY = info.m_rScaleY;
    const float u = -0.5f * float(sides.m_nDestWidth), v = -0.5f * float(sides.m_nDestHeight);

    const float baseX = 0.5f * float(sides.m_nSourceWidth) - (ox * cm - oy * sm) / scaleX;
    const float baseY = 0.5f * float(sides.m_nSourceHeight) - (ox * sm + oy * cm) / scaleY;
    const float turnX = signX * (c * u - s * v) / scaleX;
    const float turnY = signY * (s * u + c * v) / scaleY;
    float x, y;
    if (wholeCells)
    {
        x = float(paintcellnavtransform::R(baseX + turnX)) - (mirrorH ? 1.0f : 0.0f);
        y = float(paintcellnavtransform::R(baseY + turnY)) - (mirrorV ? 1.0f : 0.0f);
    }
    else
    {
        x = baseX - (mirrorH ? 1.0f : 0.0f) + turnX;
        y = baseY - (mirrorV ? 1.0f : 0.0f) + turnY;
    }

    CAffineFrame frame;
    frame.m_nX = paintcellnavtransform::R(65536.0f * x);
    frame.m_nY = paintcellnavtransform::R(65536.0f * y);
    frame.m_nRightX = paintcellnavtransform::R(65536.0f * signX * c / scaleX);
    frame.m_nRightY = paintcellnavtransform::R(65536.0f * signY * s / scaleY);
    frame.m_nDownX = paintcellnavtransform::R(-65536.0f * signX * s / scaleX);
    frame.m_nDownY = paintcellnavtransform::R(65536.0f * signY * c / scaleY);
    frame.m_nFootX = paintcellnavtransform::R(65536.0f / scaleX);
    frame.m_nFootY = paintcellnavtransform::R(65536.0f / scaleY);
    return frame;
}

namespace paintcellnavtransform
{

// The affine walk over destination cells; the sampler turns a source
// position into moved paint.
template <class TSampler> class CAffinePath
{
public:
    CAffinePath(const CAffineFrame& frame, TSampler& sampler) : m_Frame(frame), m_Sampler(sampler)
    {
    }

    void StartRow(int32_t y)
    {
        m_nX = m_Frame.m_nX + int64_t(y) * m_Frame.m_nDownX;
        m_nY = m_Frame.m_nY + int64_t(y) * m_Frame.m_nDownY;
    }

    CPaintCell Next()
    {
        const CPaintCell moved = m_Sampler.Sample(m_nX, m_nY);
        m_nX += m_Frame.m_nRightX;
        m_nY += m_Frame.m_nRightY;
        return moved;
    }

private:
    const CAffineFrame& m_Frame;
    TSampler& m_Sampler;
    int64_t m_nX = 0, m_nY = 0;
};

// The cells of the source box under the destination cell, alpha averaged by
// the box's area and colour by alpha. The box runs to the map's far edge
// inclusive: its last column and row belong to the boxes that reach them.
class CBoxSampler
{
public:
    CBoxSampler(CPaintCellNav& source, const CImNav16* mask, const CAffineFrame& frame)
        : m_Source(source), m_pMask(mask), m_nFootX(frame.m_nFootX), m_nFootY(frame.m_nFootY)
    {
    }

    CPaintCell Sample(int64_t x, int64_t y)
    {
        const int64_t xa = x >> 16, xb = (x + m_nFootX) >> 16;
        const int64_t ya = y >> 16, yb = (y + m_nFootY) >> 16;
        const int64_t area = (xb - xa) * (yb - ya);
        const int64_t c0 = Clamp(xa, m_Source.m_nAreaWidth), c1 = Clamp(xb, m_Source.m_nAreaWidth);
        const int64_t r0 = Clamp(ya, m_Source.m_nAreaHeight),
                      r1 = Clamp(yb, m_Source.m_nAreaHeight);
        if (c1 <= 0 || r1 <= 0 || area <= 0)
            return kZeroCell;

        CCellSums sums;
        uint64_t selected = 0;
        for (int64_t r = r0; r < r1; ++r)
        {
            m_Source.StartAt(int32_t(c0), int32_t(r));
            for (int64_t c = c0; c < c1; ++c)
                if (const CPaintCell* cell = m_Source.GetNext(1))
                    sums.Add(*cell);
            if (m_pMask)
            {
                const uint16_t* row = m_pMask->Row(int32_t(r));
                for (int64_t c = c0; c < c1; ++c)
                    selected += 255u - uint32_t(row[c] >> 8);
            }
        }
        CPaintCell moved = sums.Average(uint64_t(area));
        if (m_pMask)
            Fade(moved, 255u - uint32_t(selected / uint64_t(area)));
        return moved;
    }

private:
    CPaintCellNav& m_Source;
    const CImNav16* m_pMask;
    int64_t m_nFootX, m_nFootY;
};

// Shrinking along one axis only: bilinear samples at each whole cell the
// footprint spans along that axis, averaged like the box.
template <bool kColumns> class COneAxisSampler
{
public:
    COneAxisSampler(CPaintCellNav& source, const CImNav16* mask, const CAffineFrame& frame)
        : m_Source(source), m_pMask(mask), m_nFoot(kColumns ? frame.m_nFootX : frame.m_nFootY),
          m_nSide(kColumns ? source.m_nAreaWidth : source.m_nAreaHeight)
    {
    }

    CPaintCell Sample(int64_t x, int64_t y)
    {
        const int64_t along = kColumns ? x : y;
        const int64_t a = along >> 16, b = (along + m_nFoot) >> 16;
        const int64_t count = b - a;
        const int64_t first = Clamp(a, m_nSide), end = Clamp(b, m_nSide);
        if (end <= 0 || count <= 0)
            return kZeroCell;

        CCellSums sums;
        uint64_t selected = 0;
        for (int64_t i = first; i < end; ++i)
        {
            const int64_t sx = kColumns ? i << 16 : x, sy = kColumns ? y : i << 16;
            const CPaintCell cell = m_Source.SubSample(SamplePos(sx), SamplePos(sy));
            if (!cell.IsEmpty())
                sums.Add(cell);
            if (m_pMask)
                selected += 255u - Unselected(m_pMask, sx, sy);
        }
        CPaintCell moved = sums.Average(uint64_t(count));
        if (m_pMask)
            Fade(moved, 255u - uint32_t(selected / uint64_t(count)));
        return moved;
    }

private:
    CPaintCellNav& m_Source;
    const CImNav16* m_pMask;
    int64_t m_nFoot;
    int64_t m_nSide;
};

class CBilinearSampler
{
public:
    CBilinearSampler(CPaintCellNav& source, const CImNav16* mask, const CAffineFrame&)
        : m_Source(source), m_pMask(mask)
    {
    }

    CPaintCell Sample(int64_t x, int64_t y)
    {
        const uint32_t unselected = Unselected(m_pMask, x, y);
        if (unselected >= 255)
            return kZeroCell;
        CPaintCell moved = m_Source.SubSample(SamplePos(x), SamplePos(y));
        Fade(moved, unselected);
        return moved;
    }

private:
    CPaintCellNav& m_Source;
    const CImNav16* m_pMask;
};

template <class TSampler>
void RunAffine(CCellWriter& writer, const CSides& sides, const CAffineFrame& frame,
               CPaintCellNav& source, const CImNav16* mask)
{
    TSampler sampler(source, mask, frame);
    CAffinePath<TSampler> path(frame, sampler);
    WriteRows(writer, sides, path);
}

// Scale, rotation and mirroring.
void AffinePath(CCellWriter& writer, const CSides& sides, const CDynamicTransformInfo& info,
                int32_t wholeCells, CPaintCellNav& source, const CImNav16* mask)
{
    const CAffineFrame frame = MakeAffineFrame(info, sides, wholeCells);
    const bool shrinkX = frame.m_nFootX >= kAverageFootprint,
               shrinkY = frame.m_nFootY >= kAverageFootprint;
    if (shrinkX && shrinkY)
        RunAffine<CBoxSampler>(writer, sides, frame, source, mask);
    else if (shrinkX)
        RunAffine<COneAxisSampler<true>>(writer, sides, frame, source, mask);
    else if (shrinkY)
        RunAffine<COneAxisSampler<false>>(writer, sides, frame, source, mask);
    else
        RunAffine<CBilinearSampler>(writer, sides, frame, source, mask);
}

// Weighted sums of the four-corner average, in double.
struct CWeightedSums
{
    double m_rWeight = 0, m_rAlpha = 0, m_rRed = 0, m_rGreen = 0, m_rBlue = 0;
    double m_rHeight = 0, m_rShine = 0, m_rWet = 0, m_rMetal = 0, m_rSelected = 0;

    // An absent or empty cell adds its weight only.
    void Add(const CPaintCell* cell, double weight)
    {
        m_rWeight += weight;
        if (!cell || cell->IsEmpty())
            return;
        const double aw = double(cell->m_pxColour.A()) * weight;
        m_rAlpha += aw;
        m_rRed += double(cell->m_pxColour.R()) * aw;
        m_rGreen += double(cell->m_pxColour.G()) * aw;
        m_rBlue += double(cell->m_pxColour.B()) * aw;
        m_rHeight += double(cell->m_nHeight) * weight;
        m_rShine += double(cell->m_nShine & 0xFEu) * weight;
        m_rWet += double(cell->m_nShine & 1u) * weight;
        m_rMetal += double(cell->m_nMetal) * weight;
    }

    CPaintCell Result() const
    {
        CPaintCell cell;
        if (m_rWeight <= 0)
            return cell;
        if (m_rAlpha > 0)
        {
            auto channel = [this](double sum)
            { return uint32_t(std::min<int64_t>(R(sum / m_rAlpha), 255)); };
            cell.m_pxColour = CPixel(uint32_t(std::min<int64_t>(R(m_rAlpha / m_rWeight), 255)),
                                     channel(m_rRed), channel(m_rGreen), channel(m_rBlue));
        }
        cell.m_nHeight = uint16_t(std::min<int64_t>(R(m_rHeight / m_rWeight), 65535));
        const uint32_t shine = uint32_t(m_rShine / m_rWeight) & 0xFEu;
        cell.m_nShine = uint8_t(shine | (m_rWet > 0.5 * m_rWeight ? 1u : 0u));
        cell.m_nMetal = uint8_t(std::min(uint32_t(m_rMetal / m_rWeight), 255u));
        return cell;
    }
};

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// Whole cells lo .. hi (both included) under the span [low, high] of the
// footprint, limited to the map.
void SpanCells(float low, float high, int32_t side, int32_t& lo, int32_t& hi)
{
    lo = int32_t(Clamp(int64_t(low), side - 1));
    hi = std::floor(low) == std::floor(high) ? lo : int32_t(Clamp(int64_t(high + 1.0f), side - 1));
}

// Coverage of cell i by the span [low, high].
float Coverage(float low, float high, int32_t i)
{
    return (1.0f - Clamp01(low - float(i))) * Clamp01(high - float(i));
}

// A distortion allocated through the memory hooks, so that running out of
// memory shows as a null pointer rather than an exception.
template <class TDistortion> class CHookedDistortion : public gCBaseObject, public TDistortion
{
public:
    using TDistortion::TDistortion;
};

std::unique_ptr<CDistortion::CDistortionBase> MakeDistortion(const CDynamicTransformInfo& info)
{
    gCRRect rect = info.m_rcSource;
    if (info.m_fMirrorH)
        std::swap(rect.left, rect.right);
    if (info.m_fMirrorV)
        std::swap(rect.top, rect.bottom);
    if (info.m_nMode == 2)
        return std::unique_ptr<CDistortion::CDistortionBase>(
            new CHookedDistortion<CDistortion::CPerspective>(info.m_aCorners, rect));
    return std::unique_ptr<CDistortion::CDistortionBase>(
        new CHookedDistortion<CDistortion::CBilinear>(info.m_aCorners, rect));
}

// The coverage-weighted average of the source under one distorted cell whose
// corners p[0] .. p[3] (top-left, top-right, bottom-left, bottom-right) all
// lie on the source map.
CPaintCell FourCornerSample(CPaintCellNav& source, const CImNav16* mask, const gCRPoint* p)
{
    const float cx = 0.25f * (p[0].x + p[1].x + p[2].x + p[3].x);
    const float hx = 0.25f * std::fabs((p[1].x - p[0].x) + (p[3].x - p[2].x));
    const float cy = 0.25f * (p[0].y + p[1].y + p[2].y + p[3].y);
    const float hy = 0.25f * std::fabs((p[2].y - p[0].y) + (p[3].y - p[1].y));
    const float xmin = cx - hx, xmax = cx + hx, ymin = cy - hy, ymax = cy + hy;
    // Cell-centre positions: half a cell back to the sampler's corner grid.
    const int64_t centreX = R(65536.0f * cx) - 0x8000, centreY = R(65536.0f * cy) - 0x8000;

    if (hx < 0.5f && hy < 0.5f)
    {
        const uint32_t unselected = Unselected(mask, centreX, centreY);
        if (unselected >= 255)
            return kZeroCell;
        CPaintCell moved = source.SubSample(SamplePos(centreX), SamplePos(centreY));
        Fade(moved, unselected);
        return moved;
    }

    int32_t c0, c1, r0, r1;
    SpanCells(xmin, xmax, source.m_nAreaWidth, c0, c1);
    SpanCells(ymin, ymax, source.m_nAreaHeight, r0, r1);
    CWeightedSums sums;
    if (hx >= 0.5f && hy >= 0.5f)
    {
        for (int32_t j = r0; j <= r1; ++j)
        {
            const float wy = Coverage(ymin, ymax, j);
            if (wy == 0.0f)
                continue;
            source.StartAt(c0, j);
            const uint16_t* maskRow = mask ? mask->Row(j) : nullptr;
            for (int32_t i = c0; i <= c1; ++i)
            {
                const CPaintCell* cell = source.GetNext(1);
                const float w = Coverage(xmin, xmax, i) * wy;
                if (w == 0.0f)
                    continue;
                sums.Add(cell, w);
                if (maskRow)
                    sums.m_rSelected += double(255u - uint32_t(maskRow[i] >> 8)) * w;
            }
        }
    }
    else
    {
        // One axis: bilinear samples at each whole cell along it.
        const bool columns = hx >= 0.5f;
        const int32_t first = columns ? c0 : r0, last = columns ? c1 : r1;
        for (int32_t i = first; i <= last; ++i)
        {
            const float w = columns ? Coverage(xmin, xmax, i) : Coverage(ymin, ymax, i);
            if (w == 0.0f)
                continue;
            const int64_t sx = columns ? int64_t(i) << 16 : centreX;
            const int64_t sy = columns ? centreY : int64_t(i) << 16;
            const CPaintCell cell = source.SubSample(SamplePos(sx), SamplePos(sy));
            sums.Add(&cell, w);
            if (mask)
                sums.m_rSelected += double(255u - Unselected(mask, sx, sy)) * w;
        }
    }
    CPaintCell moved = sums.Result();
    if (mask && sums.m_rWeight > 0)
        Fade(moved, 255u - uint32_t(std::min<int64_t>(R(sums.m_rSelected / sums.m_rWeight), 255)));
    return moved;
}

// The four-corner distortions. Each destination cell's corners are shared
// with its neighbours, so one row of mapped corners serves two rows of cells.
class CFourCornerPath
{
public:
    CFourCornerPath(CPaintCellNav& source, const CImNav16* mask, const CSides& sides,
                    const CDistortion::CDistortionBase& distortion, gCRPoint* rows)
        : m_Source(source), m_pMask(mask), m_Sides(sides), m_Distortion(distortion), m_pUpper(rows),
          m_pLower(rows + sides.m_nDestWidth + 1),
          m_rOffsetX(0.5f * float(sides.m_nDestWidth - sides.m_nSourceWidth)),
          m_rOffsetY(0.5f * float(sides.m_nDestHeight - sides.m_nSourceHeight))
    {
    }

    void StartRow(int32_t y)
    {
        if (y == 0)
            MapRow(0, m_pLower);
        std::swap(m_pUpper, m_pLower);
        MapRow(y + 1, m_pLower);
        m_nColumn = 0;
    }

    CPaintCell Next()
    {
        const int32_t x = m_nColumn++;
        const gCRPoint corners[4] = {m_pUpper[x], m_pUpper[x + 1], m_pLower[x], m_pLower[x + 1]};
        // Cut off without a soft edge. The far edges themselves belong to
        // the source: a cell whose corner lands on them lies wholly on it.
        for (const gCRPoint& p : corners)
            if (!(p.x >= 0.0f && p.x <= float(m_Sides.m_nSourceWidth) && p.y >= 0.0f &&
                  p.y <= float(m_Sides.m_nSourceHeight)))
                return kZeroCell;
        return FourCornerSample(m_Source, m_pMask, corners);
    }

private:
    void MapRow(int32_t y, gCRPoint* row) const
    {
        for (int32_t x = 0; x <= m_Sides.m_nDestWidth; ++x)
        {
            const gCRPoint p = m_Distortion.Transform(gCRPoint(float(x), float(y)));
            row[x] = gCRPoint(p.x - m_rOffsetX, p.y - m_rOffsetY);
        }
    }

    CPaintCellNav& m_Source;
    const CImNav16* m_pMask;
    const CSides& m_Sides;
    const CDistortion::CDistortionBase& m_Distortion;
    gCRPoint* m_pUpper;
    gCRPoint* m_pLower;
    float m_rOffsetX, m_rOffsetY;
    int32_t m_nColumn = 0;
};

long FourCornerPath(CCellWriter& writer, const CSides& sides, const CDynamicTransformInfo& info,
                    CPaintCellNav& source, const CImNav16* mask)
{
    const std::unique_ptr<CDistortion::CDistortionBase> distortion = MakeDistortion(info);
    if (!distortion)
        return 24;
    CMemBlockT<gCRPoint> rows;
    if (!rows.Resize(2 * static_cast<unsigned long>(sides.m_nDestWidth + 1), 0))
        return 5;
    CFourCornerPath path(source, mask, sides, *distortion, rows.m_pData);
    WriteRows(writer, sides, path);
    return 0;
}

void ShiftPath(CCellWriter& writer, const CSides& sides, const CDynamicTransformInfo& info,
               int32_t wholeCells, CPaintCellNav& source, const CImNav16* mask)
{
    CPaintCellNav lower(source.m_pMap, &source.m_rcArea);
    CShiftPath path(source, lower, mask, sides, info, wholeCells);
    WriteRows(writer, sides, path);
}
} // namespace paintcellnavtransform

long CPaintCellNav::Transform(CPaintCellNav& source, const CDynamicTransformInfo& info,
                              CImage16* mask)
{
    const paintcellnavtransform::CSides sides{source.m_nAreaWidth, source.m_nAreaHeight, m_nAreaWidth, m_nAreaHeight};
    const bool fourCorner = info.m_nMode == 1 || info.m_nMode == 2;
    if (const long result = paintcellnavtransform::CheckRecord(info, fourCorner, sides))
        return result;
    // Reading and writing one map at once would read paint already moved.
    if (source.m_pMap == m_pMap)
        return 6;

    std::unique_ptr<CImNav16> maskNav;
    if (mask)
    {
        maskNav.reset(new CImNav16(mask));
        if (!maskNav)
            return 5;
        // The mask is read at source and destination positions alike.
        if (!maskNav->GetPixels() || maskNav->m_nWidth != sides.m_nSourceWidth ||
            maskNav->m_nHeight != sides.m_nSourceHeight ||
            sides.m_nSourceWidth != sides.m_nDestWidth ||
            sides.m_nSourceHeight != sides.m_nDestHeight)
            return 6;
    }
    if (sides.m_nDestWidth <= 0 || sides.m_nDestHeight <= 0)
        return 0;

    const bool unturned =
        info.m_rRotation == 0.0f && info.m_rScaleX == 1.0f && info.m_rScaleY == 1.0f;
    int32_t wholeCells = 0;
    if (unturned)
    {
        wholeCells = 1;
        // Unanswered, the setting keeps its default (on).
        (void)gCCmdTarget::GetBackboneDataStatic(msgXFormWholePixelMoves, this,
                                                 int64_t(reinterpret_cast<intptr_t>(&wholeCells)));
    }

    // The paint each destination cell had at the same place in the source,
    // part of which the selection keeps there.
    CPaintCellNav staying(source.m_pMap, &source.m_rcArea);
    paintcellnavtransform::CCellWriter writer(*this, &staying, maskNav.get());

    long result = 0;
    if (fourCorner)
        result = paintcellnavtransform::FourCornerPath(writer, sides, info, source, maskNav.get());
    else if (unturned && !info.m_fMirrorH && !info.m_fMirrorV)
        paintcellnavtransform::ShiftPath(writer, sides, info, wholeCells, source, maskNav.get());
    else
        paintcellnavtransform::AffinePath(writer, sides, info, wholeCells, source, maskNav.get());

    // Tiles held by the walks are let go; the caller takes the map's tiles.
    Unlock();
    source.Unlock();
    return result;
}
