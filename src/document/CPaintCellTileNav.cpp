#include "CPaintCellTileNav.h"

#include <algorithm>

#include "CImNav16.h"
#include "gCMaths.h"

using CTile = CPaintCellMap::CPaintCellTile;
using CTileNav = CPaintCellMap::CPaintCellTileNav;

CTileNav::CPaintCellTileNav(CPaintCellTile* tile, const gCRect* rect) : CImNavBase(tile, rect) {}


CTileNav::~CPaintCellTileNav() = default;

CTileNav& CTileNav::Fill(const CPaintCell& cell)
{
    if (!m_pPixels)
        return *this;
    for (int32_t y = 0; y < m_nHeight; ++y)
        std::fill_n(Row(y), m_nWidth, cell);
    return *this;
}

CTileNav& CTileNav::SetAlpha(uint32_t alpha)
{
    if (!m_pPixels)
        return *this;
    for (int32_t y = 0; y < m_nHeight; ++y)
    {
        CPaintCell* row = Row(y);
        for (int32_t x = 0; x < m_nWidth; ++x)
            row[x].m_pxColour.SetAlpha(alpha);
    }
    return *this;
}

namespace
{
// The four cells around a 16.16 position and the fractions toward the right
// and lower ones. Cells one step outside the area are the zero cell, so the
// area fades out over its last cell instead of ending sharply.
struct SNeighbours
{
    CPaintCell c00, c10, c01, c11;
    int32_t fx = 0, fy = 0;
};

// False when the position lies more than one cell left of or above the
// area, or at or past its right or bottom edge: nothing to sample there.
bool Gather(const CTileNav& nav, int32_t x, int32_t y, SNeighbours& out)
{
    const int32_t x0 = x >> 16, y0 = y >> 16;
    if (!nav.m_pPixels || x < -65536 || y < -65536 || x0 >= nav.m_nWidth || y0 >= nav.m_nHeight)
        return false;
    auto at = [&nav](int32_t cx, int32_t cy) {
        return cx >= 0 && cy >= 0 && cx < nav.m_nWidth && cy < nav.m_nHeight ? nav.Row(cy)[cx] : CPaintCell();
    };
    out.c00 = at(x0, y0);
    out.c10 = at(x0 + 1, y0);
    out.c01 = at(x0, y0 + 1);
    out.c11 = at(x0 + 1, y0 + 1);
    out.fx = (x >> 8) & 0xFF;
    out.fy = (y >> 8) & 0xFF;
    return true;
}
} // namespace

CPixel CTileNav::SubSamplePixel(int32_t x, int32_t y) const
{
    SNeighbours n;
    if (!Gather(*this, x, y, n))
        return CPixel(0);
    return CPixel(SafeBlerp(n.c00.m_pxColour, n.c10.m_pxColour, n.c01.m_pxColour, n.c11.m_pxColour,
                            uint32_t(n.fx), uint32_t(n.fy)));
}

CPaintCell CTileNav::SubSample(int32_t x, int32_t y) const
{
    SNeighbours n;
    CPaintCell result;
    if (!Gather(*this, x, y, n))
        return result;
    if (n.c00.IsEmpty() && n.c10.IsEmpty() && n.c01.IsEmpty() && n.c11.IsEmpty())
        return result;
    result.Blerp(n.c00, n.c10, n.c01, n.c11, n.fx, n.fy);
    return result;
}

// The weight is the union of the mask's two bytes, as screen blending joins
// two coverages: either byte at 255 copies the other cell whole.
long CTile::MaskMergeTile(CPaintCellTile* other, CImNav16* mask)
{
    if (!mask || !mask->m_pPixels || !other)
        return 0;
    CPaintCellTileNav into(this, nullptr);
    CPaintCellTileNav from(other, nullptr);
    if (!into.m_pPixels || !from.m_pPixels)
        return 5;
    // Tiles may be scratch images of any size: the merge never reaches past
    // the smaller of the two, as well as past the mask or one tile's side.
    const int32_t width = std::min({mask->m_nWidth, CPaintCellMap::kTileSize, into.m_nWidth, from.m_nWidth});
    const int32_t height = std::min({mask->m_nHeight, CPaintCellMap::kTileSize, into.m_nHeight, from.m_nHeight});
    for (int32_t y = 0; y < height; ++y)
    {
        const uint16_t* weights = mask->Row(y);
        CPaintCell* cells = into.Row(y);
        const CPaintCell* targets = from.Row(y);
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t low = weights[x] & 0xFFu, high = uint32_t(weights[x]) >> 8;
            const uint32_t keep = (255 - low) * (255 - high);
            if (keep < 65025)
                cells[x].Lerp255(targets[x], 255 - keep / 255);
        }
    }
    return 0;
}
