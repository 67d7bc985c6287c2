// The watercolour's images and its blob: the well's blur, the diffuse map,
// the taking up of wet paint into the well and the laying of the blob.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CBlur.h"
#include "CImNav16.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CLayerNavs.h"
#include "CPaintCellNav.h"
#include "CPaintCellTileNav.h"
#include "CThreadGroup.h"
#include "CThreadPool.h"
#include "CThreadWait.h"
#include "CTransitWriter.h"
#include "CWaterColour.h"
#include "CWorkSplit.h"
#include "HeadToolMaths.h"
#include "PaperGrain.h"
#include "WaterColourRim.h"

using namespace HeadTool;

namespace
{
using CWellNav = CPaintCellMap::CPaintCellTileNav;
} // namespace

namespace watercolourblob
{
// A navigator made in place when first needed and unmade with its holder.
// An empty std::optional of one was filled with 0s across the whole of its
// room by the compiler each time it was made, which a blob's growth, rows
// and coverage did for every blob, most of them never making the navigator.
template <class T> class CInPlace
{
public:
    CInPlace() {}
    ~CInPlace() { Reset(); }
    CInPlace(const CInPlace&) = delete;
    CInPlace& operator=(const CInPlace&) = delete;
    template <class... Args> T& Emplace(Args&&... args)
    {
        Reset();
        T* const made = new (&m_Value) T(std::forward<Args>(args)...);
        m_fMade = true;
        return *made;
    }
    void Reset()
    {
        if (!m_fMade)
            return;
        m_fMade = false;
        m_Value.~T();
    }
    explicit operator bool() const { return m_fMade; }
    T& operator*() { return m_Value; }
    T* operator->() { return &m_Value; }

private:
    union
    {
        T m_Value;
    };
    bool m_fMade = false;
};

// The layer's cells a blob's rows read, one cursor for each column of tiles
// the blob's rectangle meets (it is narrower than three tiles): a cursor
// holds its tile, and a tile's cells are read in place from its first from
// row to row, where placing one cursor at each row's run let go of the tile
// and locked it again. A tile found missing is looked for again each time:
// another band's cursor may make it meanwhile.
class CRunCells
{
public:
    explicit CRunCells(CPaintCellMap* map) : m_pMap(map) {}

    // The cell (x, y) and the rest of its tile's row after it, null where
    // there is no tile and `noCreate` is set; else the tile is made.
    CPaintCell* At(int32_t x, int32_t y, long noCreate)
    {
        const int32_t tx = x >> kShift, ty = y >> kShift;
        CPaintCell* const first = tx == m_nLastX && ty == m_nLastY ? m_pLast : Find(tx, ty, noCreate);
        return first ? first + ((y & kMask) << kShift) + (x & kMask) : nullptr;
    }

private:
    static constexpr int32_t kShift = CPaintCellMap::kTileShift, kMask = (1 << kShift) - 1;
    // The first cell of tile (tx, ty), held in its column's slot, and then
    // the tile last found; null where there is no tile and `noCreate` is
    // set.
    CPaintCell* Find(int32_t tx, int32_t ty, long noCreate)
    {
        // The slot changed may be the one of the tile last found.
        m_nLastX = m_nLastY = kNone;
        m_pLast = nullptr;
        SSlot& slot = m_aSlots[tx % 3];
        if (!slot.m_pFirst || slot.m_nTileX != tx || slot.m_nTileY != ty)
        {
            // A slot's cursor is made when the slot is first used: a small
            // blob's rows mostly meet one column of tiles.
            CPaintCellNav& cells = slot.m_Cells ? *slot.m_Cells : slot.m_Cells.Emplace(m_pMap, nullptr);
            slot.m_pFirst = cells.GetRandomCell(tx << kShift, ty << kShift);
            if (!slot.m_pFirst && !noCreate)
            {
                cells.StartAt(tx << kShift, ty << kShift);
                slot.m_pFirst = cells.GetNext(0);
            }
            if (!slot.m_pFirst)
                return nullptr;
            slot.m_nTileX = tx;
            slot.m_nTileY = ty;
        }
        m_nLastX = tx;
        m_nLastY = ty;
        m_pLast = slot.m_pFirst;
        return m_pLast;
    }

    struct SSlot
    {
        CInPlace<CPaintCellNav> m_Cells;
        // The held tile's place and first cell, null while none is held.
        int32_t m_nTileX = -1, m_nTileY = -1;
        CPaintCell* m_pFirst = nullptr;
    };
    CPaintCellMap* m_pMap;
    // The tile last found and its first cell, looked at before the slots:
    // a blob's runs mostly lie in the tile of the run before. Never a
    // missing tile, which is looked for again each time.
    static constexpr int32_t kNone = std::numeric_limits<int32_t>::min();
    int32_t m_nLastX = kNone, m_nLastY = kNone;
    CPaintCell* m_pLast = nullptr;
    SSlot m_aSlots[3];
};
} // namespace watercolourblob

namespace
{
using watercolourblob::CRunCells;

// A navigator over the whole of a well or map image, as the blob reads it.
bool Whole(const CImNavBase& nav)
{
    return nav.IsLocked() && nav.m_nWidth >= CWaterColour::kImageSide && nav.m_nHeight >= CWaterColour::kImageSide;
}

// a moved toward b by w / 256 (0 .. 256), rounded alike either way. The
// step is worked out once and its sign chosen last, so the choice is a
// select rather than a branch (which way a cell moves is at random).
int32_t ByteLerp(int32_t a, int32_t b, int32_t w)
{
    const int32_t step = (w * std::abs(a - b) + 127) >> 8;
    return a > b ? a - step : a + step;
}

// CImNav16::SubSample of a locked map along one row of 16.16 positions,
// inline: the blend of the four pixels around the position, those outside
// the map counting as 0. The row's two lines are found once.
class CMapRow
{
public:
    // A row outside every map, for a caller that reads none.
    CMapRow() : m_nWidth(0), m_nFy(0), m_fOutside(true) {}
    CMapRow(const CImNav16& map, int32_t y)
        : m_nWidth(map.m_nWidth), m_nFy(uint32_t(y >> 8) & 255),
          m_fOutside(y < -65536 || (y >> 16) >= map.m_nHeight)
    {
        const int32_t row = y >> 16;
        m_nRow = row;
        if (m_fOutside)
            return;
        m_pTop = row >= 0 ? map.Row(row) : nullptr;
        m_pBottom = row + 1 < map.m_nHeight ? map.Row(row + 1) : nullptr;
    }

    [[gnu::always_inline]] uint16_t At(int32_t x) const
    {
        // Most positions lie between two columns of two lines, all four
        // read as they are: the blend of four 0s is 0. (A row outside the
        // map has neither line.)
        const int32_t inner = x >> 16;
        if (inner >= 0 && inner < m_nWidth - 1 && m_pTop && m_pBottom)
        {
            const uint32_t fx = uint32_t(x >> 8) & 255;
            return uint16_t(CPixel::Step(CPixel::Step(m_pTop[inner], m_pTop[inner + 1], fx),
                                         CPixel::Step(m_pBottom[inner], m_pBottom[inner + 1], fx), m_nFy));
        }
        if (m_fOutside || x < -65536 || (x >> 16) >= m_nWidth)
            return 0;
        // col is -1 at least and below the width.
        const int32_t col = x >> 16;
        const bool left = col >= 0, right = col + 1 < m_nWidth;
        const uint32_t a = m_pTop && left ? m_pTop[col] : 0, b = m_pTop && right ? m_pTop[col + 1] : 0;
        const uint32_t c = m_pBottom && left ? m_pBottom[col] : 0, d = m_pBottom && right ? m_pBottom[col + 1] : 0;
        if ((a | b | c | d) == 0)
            return 0;
        const uint32_t fx = uint32_t(x >> 8) & 255;
        return uint16_t(CPixel::Step(CPixel::Step(a, b, fx), CPixel::Step(c, d, fx), m_nFy));
    }

    // (At · F) >> 16 for columns from fixed[0] on, as many runs of eight
    // as the vector form takes (none past 80 columns), where the processor
    // has AVX2: the number done. `lines` holds the lines of the row `loaded`, and is
    // loaded again for another.
    int32_t Strengths(const int32_t* fixed, int32_t count, uint32_t F, int32_t* out, WaterColourRim::SMapLines& lines,
                      int32_t& loaded) const
    {
        if (m_fOutside || m_nWidth > WaterColourRim::SMapLines::kRoom - 10)
            return 0;
        if (loaded != m_nRow)
        {
            lines.Load(m_pTop, m_pBottom, m_nWidth);
            loaded = m_nRow;
        }
        return WaterColourRim::MapStrengthsAvx2(lines, m_nWidth, m_nFy, fixed, count, F, out);
    }

private:
    int32_t m_nWidth;
    uint32_t m_nFy;
    bool m_fOutside;
    int32_t m_nRow = 0;
    const uint16_t* m_pTop = nullptr;
    const uint16_t* m_pBottom = nullptr;
};

} // namespace

namespace watercolourblob
{
// Which parts of a set (lines, or runs of eight columns of a line) are
// made: each is made once, by the first caller that asks for it. Shared by
// the threads of a split segment, a part another thread is making is waited
// for (the few hundred cycles it takes); on one thread the flags are plain
// stores.
class CMadeParts
{
public:
    void Reset(size_t count, bool shared)
    {
        m_fShared = shared;
        m_aStates.assign(count, kFree);
    }

    // Parts first .. first + count - 1 to be made again: for one thread's
    // set alone.
    void Clear(size_t first, size_t count)
    {
        std::fill(m_aStates.begin() + ptrdiff_t(first), m_aStates.begin() + ptrdiff_t(first + count), kFree);
    }

    // Whether part i is made, as Ensure would find it.
    bool Made(size_t i) { return std::atomic_ref<uint8_t>(m_aStates[i]).load(std::memory_order_acquire) == kMade; }

    template <class Make> void Ensure(size_t i, Make&& make)
    {
        std::atomic_ref<uint8_t> state(m_aStates[i]);
        if (state.load(std::memory_order_acquire) == kMade)
            return;
        uint8_t free = kFree;
        if (!m_fShared || state.compare_exchange_strong(free, kMaking, std::memory_order_relaxed))
        {
            make();
            state.store(kMade, std::memory_order_release);
            return;
        }
        for (int round = 0; state.load(std::memory_order_acquire) != kMade; ++round)
            if (!CThreadWait::Spin(std::min(round, 1 << 20)))
                std::this_thread::yield();
    }

private:
    static constexpr uint8_t kFree = 0, kMaking = 1, kMade = 2;
    bool m_fShared = false;
    std::vector<uint8_t> m_aStates;
};

// The map's bilinear blend at reduced scale split into its two steps: each
// map line stepped across at every column's 16.16 position once, kept for
// the rows after that read the same line, and a row then only steps down
// between its two lines. The same values as CMapRow::At: a line or column
// outside the map counts as 0, and Step of two 0s is 0. Shared by the
// laying bands of a split segment, each line is stepped across once for
// all of them rather than once for each band that reads it.
class CMapAcross
{
public:
    // For `count` columns at the positions `fixed`, over the map `map`,
    // for this thread alone or for several at once (`shared`).
    void Start(const CImNav16& map, const int32_t* fixed, int32_t count, bool vector,
               bool shared = false)
    {
        m_fVector = vector;
        m_pMap = &map;
        m_pFixed = fixed;
        m_nCount = count;
        // The lines, then one of 0s: a place for each line where bands lay
        // rows anywhere at once, else two taken in turn, as CWellAcross
        // keeps its lines.
        m_fTurns = !shared;
        const size_t places = m_fTurns ? size_t(kTurns) : size_t(map.m_nHeight);
        m_aValues.resize((places + 1) * size_t(count));
        std::fill(m_aValues.end() - count, m_aValues.end(), 0);
        m_anHeld.assign(places, -1);
        m_Ready.Reset(places, shared);
    }

    // The strengths (v · F) >> 16 of the row at the 16.16 position y, for
    // the columns first .. first + count - 1 (of those given to Start).
    void Strengths(int32_t y, int32_t first, int32_t count, uint32_t F, int32_t* out)
    {
        const int32_t height = m_pMap->m_nHeight, row = y >> 16;
        if (y < -65536 || row >= height)
        {
            std::fill(out, out + count, 0);
            return;
        }
        // A line outside the map is a line of 0s.
        const int32_t* top = (row >= 0 ? Line(row) : Zeros()) + first;
        const int32_t* bottom = (row + 1 < height ? Line(row + 1) : Zeros()) + first;
        const uint32_t fy = uint32_t(y >> 8) & 255;
        if (m_fVector)
            WaterColourRim::MapDownAvx2(top, bottom, count, fy, F, out);
        else
            WaterColourRim::MapDownPortable(top, bottom, count, fy, F, out);
    }

private:
    // The places taken in turn by one thread's lines, the even lines' and
    // the odd lines'.
    static constexpr int32_t kTurns = 2;

    const int32_t* Zeros() const { return &m_aValues[m_anHeld.size() * size_t(m_nCount)]; }
    const int32_t* Line(int32_t row)
    {
        size_t place = size_t(row);
        if (m_fTurns)
        {
            place = size_t(row & (kTurns - 1));
            if (m_anHeld[place] != row)
            {
                m_anHeld[place] = row;
                m_Ready.Clear(place, 1);
            }
        }
        int32_t* values = &m_aValues[place * size_t(m_nCount)];
        m_Ready.Ensure(place,
                       [&]
                       {
                           if (m_fVector)
                               WaterColourRim::MapAcrossAvx2(m_pMap->Row(row), m_pMap->m_nWidth,
                                                             m_pFixed, m_nCount, values);
                           else
                               WaterColourRim::MapAcrossPortable(m_pMap->Row(row), m_pMap->m_nWidth,
                                                                 m_pFixed, m_nCount, values);
                       });
        return values;
    }

    bool m_fVector = false;
    const CImNav16* m_pMap = nullptr;
    const int32_t* m_pFixed = nullptr;
    int32_t m_nCount = 0;
    // Whether the places are taken in turn, and the line each holds (-1
    // for none yet).
    bool m_fTurns = false;
    std::vector<int32_t> m_anHeld;
    std::vector<int32_t> m_aValues;
    CMadeParts m_Ready;
};

} // namespace watercolourblob

namespace
{
// CPaintCellTileNav::SubSample of the well along one row of 16.16
// positions, inline: the four cells around the position (those outside the
// well the zero cell) blended by CPaintCell::Blerp, nothing where all four
// are empty. The row's two lines are found once.
class CWellRow
{
public:
    // A row outside every well, for a caller that reads none.
    CWellRow() : m_nWidth(0), m_nFy(0), m_fOutside(true) {}
    CWellRow(const CPaintCellMap::CPaintCellTileNav& well, int32_t y)
        : m_nWidth(well.m_nWidth), m_nFy(int32_t(y >> 8) & 0xFF),
          m_fOutside(!well.m_pPixels || y < -65536 || (y >> 16) >= well.m_nHeight)
    {
        const int32_t row = y >> 16;
        if (m_fOutside)
            return;
        m_pTop = row >= 0 ? well.Row(row) : nullptr;
        m_pBottom = row + 1 < well.m_nHeight ? well.Row(row + 1) : nullptr;
    }

    // The colour and metallicity of the blend at x, the rest of the cell
    // left empty: all the laying reads of its source.
    [[gnu::always_inline]] CPaintCell Paint(int32_t x) const
    {
        CPaintCell result;
        if (m_fOutside || x < -65536 || (x >> 16) >= m_nWidth)
            return result;
        const int32_t col = x >> 16;
        const bool left = col >= 0, right = col + 1 < m_nWidth;
        const CPaintCell c00 = m_pTop && left ? m_pTop[col] : CPaintCell();
        const CPaintCell c10 = m_pTop && right ? m_pTop[col + 1] : CPaintCell();
        const CPaintCell c01 = m_pBottom && left ? m_pBottom[col] : CPaintCell();
        const CPaintCell c11 = m_pBottom && right ? m_pBottom[col + 1] : CPaintCell();
        if (c00.IsEmpty() && c10.IsEmpty() && c01.IsEmpty() && c11.IsEmpty())
            return result;
        const uint32_t fx = uint32_t(x >> 8) & 0xFF, fy = uint32_t(m_nFy);
        result.m_pxColour = CPixel(SafeBlerpInline(c00.m_pxColour.Value(), c10.m_pxColour.Value(),
                                                   c01.m_pxColour.Value(), c11.m_pxColour.Value(), fx, fy));
        result.m_nMetal = uint8_t(CPixel::Step(CPixel::Step(c00.m_nMetal, c10.m_nMetal, fx),
                                               CPixel::Step(c01.m_nMetal, c11.m_nMetal, fx), fy));
        return result;
    }

private:
    int32_t m_nWidth;
    int32_t m_nFy;
    bool m_fOutside;
    const CPaintCell* m_pTop = nullptr;
    const CPaintCell* m_pBottom = nullptr;
};

} // namespace

namespace watercolourblob
{
// The well's bilinear blend at reduced scale split into its two steps, as
// CMapAcross splits the map's: each well line stepped across at every
// column's position once, kept for the rows after that read the same line,
// and eight columns of a row then only stepped down between the row's two
// lines. The same cells as CWellRow::PaintEight: a line outside the well
// reads as zero cells, and a row outside it is empty. Shared as the map's
// is, each line's eight columns are stepped across once for all bands.
class CWellAcross
{
public:
    // For `count` columns at the positions `fixed`, over the well `well`,
    // for this thread alone or for several at once (`shared`).
    void Start(const CPaintCellMap::CPaintCellTileNav& well, const int32_t* fixed, int32_t count,
               bool shared = false)
    {
        m_pWell = &well;
        // Whole runs of eight, and one more for eight columns read from
        // within the last.
        m_nBlocks = (count + 7) / 8 + 1;
        m_nStride = 8 * m_nBlocks;
        m_aFixed.assign(size_t(m_nStride), count > 0 ? fixed[count - 1] : 0);
        std::copy(fixed, fixed + count, m_aFixed.begin());
        // The lines, then one of zero cells; each stepped across eight
        // columns at a time as the rows come to them. Bands laying rows
        // anywhere at once keep a place for each line. One thread's rows
        // come down the well in order, each reading two neighbouring lines
        // (one even, one odd), so two places taken in turn (and one for the
        // zero cells) hold every line still read and stay in the
        // processor's nearest cache, where a place for each line was a
        // stretch of some hundred kilobytes, cold again at each blob.
        m_fTurns = !shared;
        const size_t places = m_fTurns ? size_t(kTurns + 1) : size_t(well.m_nHeight + 1);
        m_aWords.resize(places * 4 * size_t(m_nStride));
        m_aReals.resize(places * 4 * size_t(m_nStride));
        m_aCells.resize(places);
        // Each place's arrays, in the stretch of its words and reals.
        m_aLines.resize(places);
        for (size_t place = 0; place < places; ++place)
        {
            const size_t base = place * 4 * size_t(m_nStride), stride = size_t(m_nStride);
            uint32_t* words = &m_aWords[base];
            float* reals = &m_aReals[base];
            m_aLines[place] = WaterColourRim::SWellAcross{
                words,
                words + stride,
                reinterpret_cast<int32_t*>(words + 2 * stride),
                words + 3 * stride,
                {reals, reals + stride, reals + 2 * stride, reals + 3 * stride}};
        }
        m_anHeld.assign(places, -1);
        m_Loaded.Reset(places, shared);
        m_Ready.Reset(places * size_t(m_nBlocks), shared);
    }

    // The paint of the row at the 16.16 position y for eight columns from
    // `at` (of those given to Start), for the lanes set in `lanes`.
    void PaintEight(int32_t y, int32_t at, uint32_t lanes, uint64_t* sources)
    {
        const int32_t height = m_pWell->m_nHeight, row = y >> 16;
        if (!m_pWell->m_pPixels || y < -65536 || row >= height)
        {
            std::fill(sources, sources + 8, uint64_t(0));
            return;
        }
        const int32_t top = row >= 0 ? row : height, bottom = row + 1 < height ? row + 1 : height;
        const size_t topPlace = Place(top), bottomPlace = Place(bottom);
        WaterColourRim::WellBlendDownAvx2(Line(top, topPlace, at), Line(bottom, bottomPlace, at), at,
                                          uint32_t(y >> 8) & 0xFF, lanes, sources);
    }

    // The paint of the row at the 16.16 position y laid into eight cells
    // at a time, from left to right, by the rim values from K, L, M and Ie,
    // as LayPaintAvx2 lays what PaintEight gives: the row's two lines are
    // found once, and a run of eight found made for one call is not looked
    // at again for the next, whose first run it is.
    // Started for each row it lays.
    class CLayRow
    {
    public:
        void Start(CWellAcross& across, int32_t y)
        {
            m_nKnown = -1;
            const int32_t height = across.m_pWell->m_nHeight, row = y >> 16;
            m_fOutside = !across.m_pWell->m_pPixels || y < -65536 || row >= height;
            if (m_fOutside)
                return;
            m_Down = WaterColourRim::WellDownOf(uint32_t(y >> 8) & 0xFF);
            const int32_t top = row >= 0 ? row : height, bottom = row + 1 < height ? row + 1 : height;
            // A row that reads the lines of the row laid before it finds
            // them where that row did: only the rows laid take places.
            if (m_pAcross == &across && top == m_nTop && bottom == m_nBottom)
                return;
            m_pAcross = &across;
            m_nTop = top;
            m_nBottom = bottom;
            // Two neighbouring lines, or a line and the zero cells' line,
            // never share a place.
            m_nTopPlace = across.Place(m_nTop);
            m_nBottomPlace = across.Place(m_nBottom);
            m_pTop = &across.m_aLines[m_nTopPlace];
            m_pBottom = &across.m_aLines[m_nBottomPlace];
            m_nTopRuns = m_nTopPlace * size_t(across.m_nBlocks);
            m_nBottomRuns = m_nBottomPlace * size_t(across.m_nBlocks);
        }

        uint32_t LayEight(int32_t at, uint32_t lanes, CPaintCell* cells, const float* K, const float* L,
                          const float* M, const float* Ie)
        {
            if (m_fOutside)
            {
                const uint64_t none[8] = {};
                return WaterColourRim::LayPaintAvx2(cells, none, K, L, M, Ie, lanes);
            }
            const int32_t first = at >> 3, last = (at + 7) >> 3;
            if (first != m_nKnown)
            {
                m_pAcross->Ready(m_nTop, m_nTopPlace, m_nTopRuns, first);
                m_pAcross->Ready(m_nBottom, m_nBottomPlace, m_nBottomRuns, first);
            }
            if (last != first)
            {
                m_pAcross->Ready(m_nTop, m_nTopPlace, m_nTopRuns, last);
                m_pAcross->Ready(m_nBottom, m_nBottomPlace, m_nBottomRuns, last);
            }
            m_nKnown = last;
            return WaterColourRim::WellLayPaintAvx2(*m_pTop, *m_pBottom, at, m_Down, cells, K, L, M, Ie, lanes);
        }

    private:
        CWellAcross* m_pAcross = nullptr;
        bool m_fOutside = true;
        int32_t m_nTop = 0, m_nBottom = 0;
        // The two lines' places, and where their runs' flags start, found
        // once for the row.
        size_t m_nTopPlace = 0, m_nBottomPlace = 0;
        size_t m_nTopRuns = 0, m_nBottomRuns = 0;
        const WaterColourRim::SWellAcross* m_pTop = nullptr;
        const WaterColourRim::SWellAcross* m_pBottom = nullptr;
        WaterColourRim::SWellDown m_Down;
        int32_t m_nKnown = -1;
    };

private:
    // The places taken in turn by one thread's lines, the even lines' and
    // the odd lines', and one more for the zero cells' line.
    static constexpr int32_t kTurns = 2;

    // The place of line `row` (the well's height for the line of zero
    // cells); taken in turn, a place holding another line is made ready
    // for this one, each of its runs to be made again.
    size_t Place(int32_t row)
    {
        if (!m_fTurns)
            return size_t(row);
        const size_t place = row == m_pWell->m_nHeight ? size_t(kTurns) : size_t(row & (kTurns - 1));
        if (m_anHeld[place] != row)
        {
            m_anHeld[place] = row;
            m_Loaded.Clear(place, 1);
            m_Ready.Clear(place * size_t(m_nBlocks), size_t(m_nBlocks));
        }
        return place;
    }

    // Run `block` of line `row` at its place made, the place's runs' flags
    // from `runs` on.
    void Ready(int32_t row, size_t place, size_t runs, int32_t block)
    {
        if (!m_Ready.Made(runs + size_t(block)))
            Make(row, place, block);
    }

    // Line `row` (the line of zero cells for the well's height) at its
    // place, stepped across at least for the eight columns from `at`. Most
    // calls find both of their runs of eight made, so that test comes first
    // and the making is apart.
    const WaterColourRim::SWellAcross& Line(int32_t row, size_t place, int32_t at)
    {
        // The run of `at` and the run of its eighth column: the same one
        // where `at` starts a run, looked at again.
        const size_t base = place * size_t(m_nBlocks);
        const int32_t first = at >> 3, last = (at + 7) >> 3;
        if (!m_Ready.Made(base + size_t(first)))
            Make(row, place, first);
        if (!m_Ready.Made(base + size_t(last)))
            Make(row, place, last);
        return m_aLines[place];
    }

    [[gnu::noinline]] void Make(int32_t row, size_t place, int32_t block)
    {
        const WaterColourRim::SWellAcross& line = m_aLines[place];
        m_Ready.Ensure(place * size_t(m_nBlocks) + size_t(block),
                       [&]
                       {
                           WaterColourRim::SWellLines& cells = m_aCells[place];
                           m_Loaded.Ensure(place,
                                           [&]
                                           {
                                               cells.LoadTopAvx2(row < m_pWell->m_nHeight ? m_pWell->Row(row) : nullptr,
                                                                 m_pWell->m_nWidth);
                                           });
                           const size_t first = size_t(8 * block);
                           const WaterColourRim::SWellAcross part{
                               line.m_pEven + first,
                               line.m_pMetal + first,
                               line.m_pAlpha + first,
                               line.m_pFilled + first,
                               {line.m_pReal[0] + first, line.m_pReal[1] + first, line.m_pReal[2] + first,
                                line.m_pReal[3] + first}};
                           WaterColourRim::WellAcrossAvx2(cells.m_anColour[0], cells.m_anSecond[0],
                                                          m_pWell->m_nWidth, &m_aFixed[first], 8, part);
                       });
    }

    const CPaintCellMap::CPaintCellTileNav* m_pWell = nullptr;
    int32_t m_nBlocks = 0, m_nStride = 0;
    // Whether the places are taken in turn, and the line each holds (-1
    // for none yet).
    bool m_fTurns = false;
    std::vector<int32_t> m_anHeld;
    std::vector<int32_t> m_aFixed;
    std::vector<uint32_t> m_aWords;
    std::vector<float> m_aReals;
    // Each place's line's cells by column from -1 on, once a band reads it.
    std::vector<WaterColourRim::SWellLines> m_aCells;
    std::vector<WaterColourRim::SWellAcross> m_aLines;
    CMadeParts m_Loaded;
    CMadeParts m_Ready;
};

} // namespace watercolourblob

namespace
{
// The four bytes of a colour spread into the 16-bit fields of a word, so
// that one addition works on every channel: no sum here passes 1022.
uint64_t Spread(uint32_t v)
{
    return (uint64_t(v) & 0x00FF00FFu) | (uint64_t(v) & 0xFF00FF00u) << 24;
}

uint32_t Pack(uint64_t v)
{
    return uint32_t(v & 0x00FF00FFu) | uint32_t((v >> 24) & 0xFF00FF00u);
}

constexpr uint64_t kSpreadBytes = 0x00FF00FF00FF00FFu;

// The colour at the end of a line, from its old value and its one
// neighbour's: red and blue (a + b) >> 1, green and alpha (a >> 1) +
// (b >> 1). Spread in, spread out.
uint64_t EndColour(uint64_t self, uint64_t other)
{
    // Spread, blue and red are the two low fields, green and alpha the two
    // high ones.
    constexpr uint64_t kRedBlue = 0x0000000000FF00FFu, kGreenAlphaHalves = 0x007F007F00000000u;
    const uint64_t redBlue = (((self & kRedBlue) + (other & kRedBlue)) >> 1) & kRedBlue;
    const uint64_t greenAlpha = ((self >> 1) & kGreenAlphaHalves) + ((other >> 1) & kGreenAlphaHalves);
    return redBlue | greenAlpha;
}

// [1, 2, 1] / 4 of spread colours, rounded to nearest.
uint64_t InnerColour(uint64_t before, uint64_t self, uint64_t after)
{
    return ((before + 2 * self + after + 0x0002000200020002u) >> 2) & kSpreadBytes;
}
#if defined(__SSE2__)
// InnerColour of two spread colours at a time.
inline __m128i InnerColours(__m128i before, __m128i self, __m128i after)
{
    const __m128i sum = _mm_add_epi64(_mm_add_epi64(before, _mm_add_epi64(self, self)),
                                      _mm_add_epi64(after, _mm_set1_epi64x(0x0002000200020002)));
    return _mm_and_si128(_mm_srli_epi64(sum, 2), _mm_set1_epi64x(int64_t(kSpreadBytes)));
}

// (before + 2 self + after + round) >> 2 of four metallicities at a time.
inline __m128i InnerMetals(const uint32_t* before, const uint32_t* self, const uint32_t* after, int32_t round)
{
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(self));
    const __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(before)),
                                                    _mm_add_epi32(s, s)),
                                      _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(after)),
                                                    _mm_set1_epi32(round)));
    return _mm_srli_epi32(sum, 2);
}
#endif

// A bit for each of the eight states from `state` on that paints.
uint32_t PaintingLanes(const int32_t* state)
{
#if defined(__SSE2__)
    const __m128i paints = _mm_set1_epi32(WaterColourRim::kPaints);
    const __m128i low = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), paints);
    const __m128i high = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), paints);
    return uint32_t(_mm_movemask_ps(_mm_castsi128_ps(low)) | _mm_movemask_ps(_mm_castsi128_ps(high)) << 4);
#else
    uint32_t lanes = 0;
    for (uint32_t lane = 0; lane < 8; ++lane)
        lanes |= uint32_t(state[lane] == WaterColourRim::kPaints) << lane;
    return lanes;
#endif
}

// (values[i] · f) >> 16 for `count` values (f at most 65536): below 65536
// it is the high half of the 16-bit product, at 65536 the value itself (a
// brush that has not begun to run dry), eight at a time. A count that is
// not a multiple of eight ends with its last eight, some of them worked out
// twice from the same values.
[[gnu::always_inline]] inline void MapStrengths(const uint16_t* values, int32_t count, uint32_t f, int32_t* out)
{
    int32_t i = 0;
#if defined(__SSE2__)
    if (f <= 65536 && count >= 8)
    {
        const bool whole = f == 65536;
        const __m128i k = _mm_set1_epi16(int16_t(f)), zero = _mm_setzero_si128();
        auto eight = [&](int32_t at)
        {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + at));
            const __m128i high = whole ? v : _mm_mulhi_epu16(v, k);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_unpacklo_epi16(high, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 4), _mm_unpackhi_epi16(high, zero));
        };
        for (; i + 8 <= count; i += 8)
            eight(i);
        if (i < count)
            eight(count - 8);
        return;
    }
#endif
    for (; i < count; ++i)
        out[i] = int32_t((uint32_t(values[i]) * f) >> 16);
}

// Row values 0 .. w - 1 set to 65535 from lo to hi and to 0 elsewhere (lo >
// hi for a row of 0s), eight at a time where SSE2 is: a map row is a
// couple of eights, which the two fills took a call each for.
[[gnu::always_inline]] inline void CoreRow(uint16_t* row, int32_t w, int32_t lo, int32_t hi)
{
#if defined(__SSE2__)
    if (w >= 8)
    {
        // A row of 0s is a run of one column at w, past the row's end:
        // every offset lies below 0, past the run. Its eights stored as
        // 0s were taken for a fill and made a call to the library's, for
        // most of a blob's rows.
        if (lo > hi)
            lo = hi = w;
        // Lane i of the eight from `at` on lies in the run when at + i - lo
        // lies in 0 .. hi - lo, as unsigned 16-bit values (w is below 2^15).
        const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
        const __m128i bias = _mm_set1_epi16(int16_t(0x8000));
        const __m128i span = _mm_set1_epi16(int16_t(uint16_t(hi - lo) ^ 0x8000u));
        auto eight = [&](int32_t at)
        {
            const __m128i offset = _mm_add_epi16(lanes, _mm_set1_epi16(int16_t(at - lo)));
            // Past the run where the offset, as unsigned, exceeds hi - lo.
            const __m128i past = _mm_cmpgt_epi16(_mm_xor_si128(offset, bias), span);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + at), _mm_andnot_si128(past, _mm_set1_epi16(-1)));
        };
        int32_t at = 0;
        for (; at + 8 <= w; at += 8)
            eight(at);
        if (at < w)
            eight(w - 8);
        return;
    }
#endif
    std::fill(row, row + w, uint16_t(0));
    if (lo <= hi)
        std::fill(row + lo, row + hi + 1, uint16_t(65535));
}
} // namespace

void CWaterColour::SColumns::SetTables(const SBlob& b, int32_t lo, int32_t hi)
{
    m_nTableU = b.u;
    m_nTableD = b.D;
    m_nTableLo = lo;
    m_nCopiedCount = -1;
    const size_t n = size_t(hi - lo + 1);
    m_arOffsetPos.resize(n);
    m_anOffsetFixed.resize(n);
    m_anOffsetWhole.resize(n);
    m_anOffsetWell.resize(n);
    m_anOffsetLast.resize(n);
    for (int32_t offset = lo; offset <= hi; ++offset)
    {
        const float mx = b.MapPos(offset);
        const size_t i = size_t(offset - lo);
        m_arOffsetPos[i] = mx;
        m_anOffsetFixed[i] = int32_t(Nint(65536.0f * mx));
        m_anOffsetWhole[i] = int32_t(mx);
        m_anOffsetWell[i] = std::clamp<int32_t>(int32_t(Nint(mx)), b.blobFirst, b.blobFirst + b.D - 1);
    }
    // The well column never falls from one offset to the next, so those
    // sharing one well cell lie side by side.
    for (size_t i = n; i-- > 0;)
        m_anOffsetLast[i] = i + 1 < n && m_anOffsetWell[i + 1] == m_anOffsetWell[i] ? m_anOffsetLast[i + 1] : int32_t(i);
}

void CWaterColour::SColumns::SetLine(const SBlob& b, int32_t start, int32_t end, int32_t centre)
{
    m_nLeft = start;
    m_nRight = end;
    m_nCentre = centre;
    m_nU = b.u;
    m_nD = b.D;
    const int32_t count = std::max(0, end - start);
    const size_t n = size_t(count);
    // A blob's rectangle lies within u of its centre either way; the
    // tables are made for that much, or for more when a caller asks.
    const int32_t lo = std::min(-b.u, start - centre), hi = std::max(b.u, end - 1 - centre);
    if (m_nTableU != b.u || m_nTableD != b.D || m_arOffsetPos.empty() || lo < m_nTableLo ||
        hi - m_nTableLo >= int32_t(m_arOffsetPos.size()))
        SetTables(b, lo, hi);
    // The table index of the line's first position.
    const int32_t first = start - centre - m_nTableLo;
    if (first == m_nCopiedFirst && count == m_nCopiedCount)
        return;
    m_nCopiedFirst = first;
    m_nCopiedCount = count;
    auto from = [first, count](const auto& table, auto& to)
    { to.assign(table.begin() + first, table.begin() + first + count); };
    from(m_arOffsetPos, m_arPos);
    from(m_anOffsetFixed, m_anFixed);
    from(m_anOffsetWhole, m_anWhole);
    from(m_anOffsetWell, m_anWell);
    // A run of one well cell ends where the table's does, or at the
    // rectangle's last column.
    m_anWellLast.resize(n);
    for (int32_t i = 0; i < count; ++i)
        m_anWellLast[size_t(i)] = std::min(count - 1, m_anOffsetLast[size_t(first + i)] - first);
    m_fSideBySide = true;
    for (size_t c = 1; c < n && m_fSideBySide; ++c)
        m_fSideBySide = m_anWell[c] == m_anWell[c - 1] + 1 && m_anWhole[c] == m_anWhole[c - 1] + 1;
}

void CWaterColour::SRows::Set(const SBlob& b, const gCRect& rect)
{
    m_Lines.SetLine(b, rect.top, rect.bottom, b.rY);
    m_rX = b.X;
    m_rY = b.Y;
    m_rR = b.r;
    m_nLeft = rect.left;
    m_nRight = rect.right;
    const size_t n = m_Lines.m_arPos.size();
    m_anFrom.resize(n);
    m_anTo.resize(n);
    // Columns outside a row's run are outside the disc, where the loops
    // neither read nor write.
    const bool vector = WaterColourRim::m_fVectorRows && WaterColourRim::HaveAvx2();
    (vector ? WaterColourRim::DiscRowsAvx2 : WaterColourRim::DiscRowsPortable)(
        b.X, b.Y, b.r, rect.top, int32_t(n), rect.left, rect.right, m_anFrom.data(), m_anTo.data());
}

void CWaterColour::SPaperColumns::Set(const CPaperGrain& grain, const gCRect& rect)
{
    if (grain.Flat() || rect.right <= rect.left)
    {
        m_nLeft = rect.left;
        m_nRight = rect.right;
        m_anX.clear();
        m_Grain.reset();
        return;
    }
    m_Grain.emplace(grain);
    // A column's position hangs on the column and the paper's terms alone:
    // those of the last rectangle's columns that this one shares are kept
    // (a blob's rectangle mostly lies a column or none from the last
    // blob's), and the rest are each a step on from the column before, as
    // the paper extents step along a row, where each was wrapped into the
    // paper anew by a division.
    const std::array<int32_t, 3> terms = grain.ColumnTerms();
    const bool kept = !m_anX.empty() && terms == m_anTerms && rect.left < m_nRight && m_nLeft < rect.right;
    if (kept && rect.left == m_nLeft && rect.right == m_nRight)
        return;
    const int32_t keptFrom = kept ? std::max(rect.left, m_nLeft) : rect.right;
    const int32_t keptEnd = kept ? std::min(rect.right, m_nRight) : rect.right;
    m_anSpare.resize(size_t(rect.right - rect.left));
    int64_t* const to = m_anSpare.data();
    int32_t x = rect.left;
    int64_t px = 0;
    if (x < keptFrom)
        for (px = grain.PositionX(x); x < keptFrom; ++x, px = grain.StepX(px))
            to[x - rect.left] = px;
    if (keptFrom < keptEnd)
    {
        const int64_t* const from = m_anX.data();
        std::copy(from + (keptFrom - m_nLeft), from + (keptEnd - m_nLeft), to + (keptFrom - rect.left));
        px = grain.StepX(from[keptEnd - 1 - m_nLeft]);
        x = keptEnd;
    }
    for (; x < rect.right; ++x, px = grain.StepX(px))
        to[x - rect.left] = px;
    m_anX.swap(m_anSpare);
    m_nLeft = rect.left;
    m_nRight = rect.right;
    m_anTerms = terms;
}

void CWaterColour::STakers::Start(const gCRect& rect, int32_t bandRows)
{
    m_rcArea = rect;
    m_fReady = false;
    m_nWords = (std::max(0, rect.right - rect.left) + 63) / 64 + 1;
    const int32_t rows = std::max(0, rect.bottom - rect.top);
    m_anBits.assign(size_t(rows) * size_t(m_nWords), 0);
    m_anWet.assign(m_anBits.size(), 0);
    m_nBandRows = std::max(1, bandRows);
    m_afBandDone.assign(size_t((rows + m_nBandRows - 1) / m_nBandRows), 0);
}

bool CWaterColour::STakers::Gathered(int32_t y0, int32_t y1)
{
    for (int32_t band = (y0 - m_rcArea.top) / m_nBandRows;
         band <= (y1 - m_rcArea.top) / m_nBandRows; ++band)
        if (std::atomic_ref<uint8_t>(m_afBandDone[size_t(band)]).load(std::memory_order_acquire) ==
            0)
            return false;
    return true;
}

void CWaterColour::STakers::Gather(CPaintCellMap* map, int32_t first, int32_t rows, bool vector)
{
    CPaintCellNav cells(map, nullptr);
    for (int32_t y = m_rcArea.top + first; y < m_rcArea.top + first + rows; ++y)
    {
        uint64_t* row = &m_anBits[size_t(y - m_rcArea.top) * size_t(m_nWords)];
        uint64_t* wetRow = &m_anWet[size_t(y - m_rcArea.top) * size_t(m_nWords)];
        // A tile's run of the row at a time, 64 cells at a time within it:
        // the cells of a run follow its first.
        for (int32_t from = m_rcArea.left; from < m_rcArea.right;)
        {
            const int32_t runEnd =
                std::min(m_rcArea.right, ((from >> CPaintCellMap::kTileShift) + 1) << CPaintCellMap::kTileShift);
            cells.StartAt(from, y);
            if (const CPaintCell* const cell = cells.GetNext(1))
                for (int32_t base = from; base < runEnd; base += 64)
                {
                    const int32_t n = std::min(64, runEnd - base);
                    const CPaintCell* const run = cell + (base - from);
                    const uint64_t bits =
                        vector ? WaterColourRim::WetPaintAvx2(run, n) : WaterColourRim::WetPaintPortable(run, n);
                    const uint64_t wet = vector ? WaterColourRim::WetCellsAvx2(run, n)
                                                : WaterColourRim::WetCellsPortable(run, n);
                    const int32_t o = base - m_rcArea.left, shift = o & 63;
                    row[o >> 6] |= bits << shift;
                    wetRow[o >> 6] |= wet << shift;
                    if (shift)
                    {
                        row[(o >> 6) + 1] |= bits >> (64 - shift);
                        wetRow[(o >> 6) + 1] |= wet >> (64 - shift);
                    }
                }
            from = runEnd;
        }
    }
    std::atomic_ref<uint8_t>(m_afBandDone[size_t(first / m_nBandRows)])
        .store(1, std::memory_order_release);
}

void CWaterColour::SetBlobLines(CLayerNavs* navs, const SBlob& b, const gCRect& rect)
{
    m_Columns.Set(b, rect);
    m_Rows.Set(b, rect);
    if (navs)
        m_PaperColumns.Set(CPaperGrain(*navs, m_pCanvas), rect);
}

struct CWaterColour::SAcrossLines
{
    std::optional<CImNav16> m_Map;
    std::optional<CWellNav> m_Well;
    watercolourblob::CMapAcross m_MapLines;
    watercolourblob::CWellAcross m_WellLines;
};

void CWaterColour::StartAcrossLines(const SBlob& b, const gCRect& rect)
{
    m_fAcrossShared = false;
    if (b.D == b.u || !m_Columns.Fits(b, rect))
        return;
    if (!m_pAcross)
        m_pAcross = std::make_shared<SAcrossLines>();
    SAcrossLines& lines = *m_pAcross;
    lines.m_Map.emplace(&m_imDiffuseMap);
    lines.m_Well.emplace(&m_tileWell, nullptr);
    // Bands that cannot read the images fail on their own.
    if (!Whole(*lines.m_Map) || !Whole(*lines.m_Well))
    {
        EndAcrossLines();
        return;
    }
    const int32_t* fixed = m_Columns.m_anFixed.data();
    const int32_t count = int32_t(m_Columns.m_anFixed.size());
    lines.m_MapLines.Start(*lines.m_Map, fixed, count,
                           WaterColourRim::m_fVectorRows && WaterColourRim::HaveAvx2(), true);
    lines.m_WellLines.Start(*lines.m_Well, fixed, count, true);
    m_fAcrossShared = true;
}

void CWaterColour::EndAcrossLines()
{
    m_fAcrossShared = false;
    if (!m_pAcross)
        return;
    m_pAcross->m_Map.reset();
    m_pAcross->m_Well.reset();
}

const CWaterColour::SRows& CWaterColour::RowsFor(const SBlob& b, const gCRect& rect, std::unique_ptr<SRows>& spare) const
{
    if (m_Rows.Fits(b, rect))
        return m_Rows;
    spare = std::make_unique<SRows>();
    spare->Set(b, rect);
    return *spare;
}

const CWaterColour::SColumns& CWaterColour::ColumnsFor(const SBlob& b, const gCRect& rect,
                                                       std::unique_ptr<SColumns>& spare) const
{
    if (m_Columns.Fits(b, rect))
        return m_Columns;
    spare = std::make_unique<SColumns>();
    spare->Set(b, rect);
    return *spare;
}

// Every cell of a line is blurred from the old values of its neighbours,
// rows first, then columns: inside a line [1, 2, 1] / 4 (colours rounded
// to nearest, the metallicity down along rows and to nearest down
// columns), at its ends the mean with the one neighbour. The two passes go
// down the square together: each row is blurred along into a ring of three
// rows of spread colours and metallicities, and a row is written, blurred
// down, once the row below it is blurred along, so each row is read and
// written once. The rest of a cell (height) is kept; the shine is cleared:
// each segment starts with an unsampled well. A square narrower than 3
// cells is left.
long CWaterColour::BlurPaintWell(const SBlob& b, const CWellNav* whole)
{
    const gCRect square(b.mapFirst, b.mapFirst, b.mapFirst + b.mapSide, b.mapFirst + b.mapSide);
    CWellNav well = whole ? CWellNav(*whole, square) : CWellNav(&m_tileWell, &square);
    if (!well.IsLocked() || well.m_nWidth != square.right - square.left || well.m_nHeight != square.bottom - square.top)
        return 5;
    const int32_t n = well.m_nWidth;
    if (n < 3 || n > kImageSide || well.m_nHeight != n)
        return 0;
    static_assert(WaterColourRim::kWellSide == kImageSide);
    if (WaterColourRim::m_fVectorRows && WaterColourRim::HaveAvx2() && n >= 6)
    {
        CPaintCell* rows[kImageSide];
        for (int32_t y = 0; y < n; ++y)
            rows[y] = well.Row(y);
        WaterColourRim::WellBlurAvx2(rows, n);
        return 0;
    }
    uint64_t colours[3][kImageSide];
    uint32_t metals[3][kImageSide];
    uint64_t spread[kImageSide];
    uint32_t metal[kImageSide];
    for (int32_t y = -1; y < n; ++y)
    {
        if (y + 1 < n)
        {
            // Row y + 1 blurred along, from the well as it was.
            const CPaintCell* row = well.Row(y + 1);
            uint64_t* c = colours[(y + 1) % 3];
            uint32_t* m = metals[(y + 1) % 3];
            int32_t x = 0;
#if defined(__SSE2__)
            // Two cells a time: the colour is the low half of each cell's
            // word, the metallicity its top byte.
            for (; x + 2 <= n; x += 2)
            {
                const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
                const __m128i low = _mm_and_si128(cells, _mm_set1_epi64x(0x00FF00FF));
                const __m128i high = _mm_slli_epi64(_mm_and_si128(cells, _mm_set1_epi64x(0xFF00FF00)), 24);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(spread + x), _mm_or_si128(low, high));
                const __m128i metals2 = _mm_srli_epi64(cells, 56);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(metal + x),
                                 _mm_shuffle_epi32(metals2, _MM_SHUFFLE(3, 1, 2, 0)));
            }
#endif
            for (; x < n; ++x)
            {
                spread[x] = Spread(row[x].m_pxColour.Value());
                metal[x] = row[x].m_nMetal;
            }
            c[0] = EndColour(spread[0], spread[1]);
            m[0] = (metal[0] + metal[1]) >> 1;
            x = 1;
#if defined(__SSE2__)
            for (; x + 4 <= n - 1; x += 4)
            {
                for (int32_t h = 0; h < 4; h += 2)
                {
                    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(spread + x + h - 1));
                    const __m128i self = _mm_loadu_si128(reinterpret_cast<const __m128i*>(spread + x + h));
                    const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(spread + x + h + 1));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(c + x + h), InnerColours(before, self, after));
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(m + x), InnerMetals(metal + x - 1, metal + x, metal + x + 1, 1));
            }
#endif
            for (; x < n - 1; ++x)
            {
                c[x] = InnerColour(spread[x - 1], spread[x], spread[x + 1]);
                m[x] = (metal[x - 1] + 2 * metal[x] + metal[x + 1] + 1) >> 2;
            }
            c[n - 1] = EndColour(spread[n - 1], spread[n - 2]);
            m[n - 1] = (metal[n - 1] + metal[n - 2]) >> 1;
        }
        if (y < 0)
            continue;
        const uint64_t* self = colours[y % 3];
        const uint32_t* selfMetal = metals[y % 3];
        CPaintCell* row = well.Row(y);
        auto put = [row](int32_t x, uint64_t colour, uint32_t m)
        {
            const uint64_t bits = uint64_t(Pack(colour)) | uint64_t(row[x].m_nHeight) << 32 | uint64_t(m) << 56;
            std::memcpy(static_cast<void*>(&row[x]), &bits, sizeof bits);
        };
        if (y == 0 || y == n - 1)
        {
            const int32_t k = (y == 0 ? 1 : y - 1) % 3;
            const uint64_t* other = colours[k];
            const uint32_t* otherMetal = metals[k];
            for (int32_t x = 0; x < n; ++x)
                put(x, EndColour(self[x], other[x]), (selfMetal[x] + otherMetal[x]) >> 1);
        }
        else
        {
            const uint64_t *above = colours[(y - 1) % 3], *below = colours[(y + 1) % 3];
            const uint32_t *aboveMetal = metals[(y - 1) % 3], *belowMetal = metals[(y + 1) % 3];
            int32_t x = 0;
#if defined(__SSE2__)
            // Four cells a time, each written whole: the packed colour, the
            // height kept, the shine cleared, the metallicity on top.
            for (; x + 4 <= n; x += 4)
            {
                const __m128i metals4 = InnerMetals(aboveMetal + x, selfMetal + x, belowMetal + x, 2);
                for (int32_t h = 0; h < 4; h += 2)
                {
                    const __m128i colour = InnerColours(_mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x + h)),
                                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(self + x + h)),
                                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x + h)));
                    const __m128i packed = _mm_or_si128(_mm_and_si128(colour, _mm_set1_epi64x(0x00FF00FF)),
                                                        _mm_and_si128(_mm_srli_epi64(colour, 24), _mm_set1_epi64x(0xFF00FF00)));
                    auto* at = reinterpret_cast<__m128i*>(row + x + h);
                    const __m128i height = _mm_and_si128(_mm_loadu_si128(at), _mm_set1_epi64x(0x0000FFFF00000000));
                    const __m128i metal2 = h == 0 ? _mm_unpacklo_epi32(metals4, _mm_setzero_si128())
                                                  : _mm_unpackhi_epi32(metals4, _mm_setzero_si128());
                    _mm_storeu_si128(at, _mm_or_si128(_mm_or_si128(packed, height), _mm_slli_epi64(metal2, 56)));
                }
            }
#endif
            for (; x < n; ++x)
                put(x, InnerColour(above[x], self[x], below[x]),
                    (aboveMetal[x] + 2 * selfMetal[x] + belowMetal[x] + 2) >> 2);
        }
    }
    return 0;
}

// The layer's wetness as the map's growth reads it, within the map: a
// read looks up its tile among those read before, each held by a navigator
// of its own, and a cell of a held tile is read in place. A navigator's
// random read placed the cursor anew each time, and one navigator let go
// of its tile and locked another whenever the growth went on to a side in
// another tile. A blob's rectangle is narrower than a tile, so it meets at
// most two by two.
struct CWaterColour::SGrowthCells
{
    static constexpr int kMostTiles = 4;
    static constexpr int32_t kShift = CPaintCellMap::kTileShift, kMask = (1 << kShift) - 1;
    CPaintCellMap* m_pMap;
    watercolourblob::CInPlace<CPaintCellNav> m_aNavs[kMostTiles];
    int32_t m_anTileX[kMostTiles] = {}, m_anTileY[kMostTiles] = {};
    // The tile's first cell, null for a tile without cells.
    const CPaintCell* m_apFirst[kMostTiles] = {};
    int m_nTiles = 0;
    // The tile read last, and its first cell: a side's reads mostly stay
    // in one tile.
    int32_t m_nLastX = -1, m_nLastY = -1;
    const CPaintCell* m_pLast = nullptr;
    explicit SGrowthCells(CPaintCellMap* map) : m_pMap(map) {}
    bool Wet(int32_t x, int32_t y)
    {
        const CPaintCell* const cell = At(x, y);
        return cell && cell->IsWet();
    }
    // The cell (x, y), the rest of its tile's row after it and the rest of
    // its column below it a tile's row apart; null for a tile without
    // cells.
    const CPaintCell* At(int32_t x, int32_t y)
    {
        if ((x >> kShift) != m_nLastX || (y >> kShift) != m_nLastY)
            Find(x >> kShift, y >> kShift);
        return m_pLast ? m_pLast + ((y & kMask) << kShift) + (x & kMask) : nullptr;
    }
    [[gnu::noinline]] void Find(int32_t tx, int32_t ty)
    {
        int t = 0;
        while (t < m_nTiles && (m_anTileX[t] != tx || m_anTileY[t] != ty))
            ++t;
        if (t == m_nTiles)
        {
            if (t == kMostTiles)
                t = 0; // never for a blob's rectangle: read on as before
            else
                ++m_nTiles;
            m_aNavs[t].Emplace(m_pMap, nullptr);
            m_anTileX[t] = tx;
            m_anTileY[t] = ty;
            m_apFirst[t] = m_aNavs[t]->GetRandomCell(tx << kShift, ty << kShift);
        }
        m_nLastX = tx;
        m_nLastY = ty;
        m_pLast = m_apFirst[t];
    }
    // In the dry-paint mode: has coverage.
    bool Covered(int32_t x, int32_t y)
    {
        if (!m_aNavs[0])
            m_aNavs[0].Emplace(m_pMap, nullptr);
        return m_aNavs[0]->GetRandomTransitValue(x, y) != 0;
    }
};

// The map's growth through the layer's wetness, ring by ring, each ring's
// four sides in turn: what every side of a blob's rings reads the same is
// worked out once for the blob. Sides: 0 top, 1 bottom, 2 left, 3 right.
struct CWaterColour::SGrowth
{
    // The sides across the rows (top and bottom) or the columns (left and
    // right): the blob's centre along and across them, its fraction beyond
    // the centre pixel either way and the rectangle's bounds.
    struct SAxis
    {
        float m_rAlong = 0.0f, m_rAcross = 0.0f;
        int32_t m_nStart = 0, m_nCentre = 0;
        int32_t m_nAlongLo = 0, m_nAlongHi = 0, m_nLineLo = 0, m_nLineHi = 0;
        // What the sides of every ring share: the offsets across whose
        // lines lie in the rectangle and the map, and the offsets along
        // within the rectangle and the map, from the first to the first
        // past them.
        int32_t m_nLo = 0, m_nHi = 0, m_nFirst = 0, m_nEnd = 0;
        void Share(int32_t firstIn, int32_t lastIn)
        {
            m_nLo = std::max(firstIn, m_nLineLo - m_nCentre);
            m_nHi = std::min(lastIn, m_nLineHi - 1 - m_nCentre);
            m_nFirst = std::max(m_nAlongLo - m_nStart, firstIn);
            m_nEnd = std::min(m_nAlongHi - m_nStart, lastIn + 1);
        }
    };
    // A side's offsets inside the disc: the side moves out ring by ring,
    // its term across the disc never falls, and so its run inside never
    // widens. The bounds hold the run's ends once a ring found them short
    // of the side's own ends, else lie beyond any end.
    struct SChord
    {
        int32_t m_nLo = std::numeric_limits<int32_t>::min(), m_nHi = std::numeric_limits<int32_t>::max();
    };

    CWaterColour& m_Tool;
    SGrowthCells& m_Layer;
    SGrowthBits& m_Bits;
    const int32_t* m_pScaled;
    const int32_t* m_pLastSame;
    const int32_t* m_pFirstOf;
    // The map square's first pixel and the step from a row to the next.
    uint16_t* m_pMap;
    ptrdiff_t m_nStride;
    int32_t m_nMapLo;
    float m_rR2;
    bool m_fFull;
    SAxis m_aAxes[2];
    SChord m_aChords[4];

    SGrowth(CWaterColour& tool, SGrowthCells& layer, SGrowthBits& bits, const SBlob& b, const gCRect& rect,
            CImNav16& map, const int32_t* scaled, const int32_t* lastSame, const int32_t* firstOf, int32_t firstIn,
            int32_t lastIn)
        : m_Tool(tool), m_Layer(layer), m_Bits(bits), m_pScaled(scaled), m_pLastSame(lastSame), m_pFirstOf(firstOf),
          m_pMap(map.Row(0)), m_nStride(map.Row(1) - map.Row(0)), m_nMapLo(b.mapFirst), m_rR2(b.r * b.r),
          m_fFull(b.D == b.u)
    {
        const float sx = b.X - float(b.rX), sy = b.Y - float(b.rY);
        m_aAxes[0] = SAxis{sx, sy, b.rX, b.rY, rect.left, rect.right, rect.top, rect.bottom};
        m_aAxes[1] = SAxis{sy, sx, b.rY, b.rX, rect.top, rect.bottom, rect.left, rect.right};
        for (SAxis& a : m_aAxes)
            a.Share(firstIn, lastIn);
    }

    // One side of the ring at offset o across it (-reach or reach): whether
    // it grows on. kLanes: a row side at full scale of 16 pixels or more
    // goes in vector lanes.
    template <bool kRows, bool kLanes = false> bool Side(int32_t o, SChord& chord);
    // Whether each side of the ring at `reach`, its pixels all set
    // already, grows on and sets nothing: its line and its offsets lie in
    // the rectangle and the map, and the disc holds its middle offset, so
    // the side looks at its pixels and finds each set.
    bool Settled(int32_t reach) const;
};

bool CWaterColour::SGrowth::Settled(int32_t reach) const
{
    for (const SAxis& a : m_aAxes)
    {
        // The other axis's lines are this one's offsets.
        if (-reach < a.m_nLo || reach > a.m_nHi)
            return false;
        // The disc test of the side's offset 0, as the side makes it.
        const float s = 0.0f + a.m_rAlong;
        for (const int32_t o : {-reach, reach})
        {
            const float across2 = (float(o) + a.m_rAcross) * (float(o) + a.m_rAcross);
            if (!(s * s + across2 < m_rR2))
                return false;
        }
    }
    return true;
}

template <bool kRows, bool kLanes> bool CWaterColour::SGrowth::Side(int32_t o, SChord& chord)
{
    constexpr bool horizontal = kRows;
    const SAxis& a = m_aAxes[kRows ? 0 : 1];
    const int32_t reach = o < 0 ? -o : o;
    // The line and the inner line both lie in the map wherever the line
    // does: the map square reaches past the centre line either way by more
    // than one, and the inner line lies between the two (the map position
    // rises with the offset, from kCentre at offset 0).
    if (o < a.m_nLo || o > a.m_nHi || -reach >= a.m_nEnd)
        return true; // left as it is
    const int32_t line = m_pScaled[o];
    const int32_t inner = line + (o < 0 ? 1 : o > 0 ? -1 : 0);
    const int32_t canvasLine = a.m_nCentre + o;
    const int32_t mapLo = m_nMapLo;
    // The offsets looked at run from the first within the side, the
    // rectangle and the map to the first past any of them: the map
    // position rises with the offset.
    const int32_t canvasStart = a.m_nStart;
    const int32_t jFirst = std::max(-reach, a.m_nFirst);
    const int32_t jEnd = std::min(reach + 1, a.m_nEnd);
    if (jFirst >= jEnd)
        return false;
    // The offsets inside the disc, jLo .. jHi: |float(j) + m_rAlong| falls
    // to its least at 0 (the fraction lies within a half) and rises either
    // way, and the rounded test follows it, so they are one run, which
    // holds 0 unless it is empty; its ends move in from the last ring's.
    // The disc test's term across the side is the same all along it (and
    // the sum of the two terms is the same either way round).
    const float across2 = (float(o) + a.m_rAcross) * (float(o) + a.m_rAcross), r2 = m_rR2;
    auto inside = [&](int32_t j)
    {
        const float s = float(j) + a.m_rAlong;
        return s * s + across2 < r2;
    };
    int32_t jHi = std::min(chord.m_nHi, reach + 1);
    while (jHi >= 0 && !inside(jHi))
        --jHi;
    if (jHi < reach + 1)
        chord.m_nHi = jHi;
    int32_t jLo = 1;
    if (jHi >= 0)
    {
        jLo = std::max(chord.m_nLo, -reach - 1);
        while (!inside(jLo))
            ++jLo;
        if (jLo > -reach - 1)
            chord.m_nLo = jLo;
    }
    // Outside the disc a top or bottom side stays alive and nothing else
    // happens, at either end: a side known alive from the start reads the
    // layer only where a pixel may be set, as its wetness elsewhere would
    // keep it alive and nothing more.
    const int32_t from = std::max(jFirst, jLo), to = std::min(jEnd - 1, jHi);
    bool alive = horizontal && (jFirst < std::min(jEnd, jLo) || std::max(jFirst, jHi + 1) < jEnd);
    if (from > to)
        return alive;
    // The map pixels of the line, by map position along it.
    const ptrdiff_t step = kRows ? 1 : m_nStride, lineStep = kRows ? m_nStride : 1;
    uint16_t* const lineFirst = m_pMap + (line - mapLo) * lineStep;
    // The layer's wetness as the workers gathered it, where they have for
    // every row the side reads (all within the rectangle), else read here.
    STakers& takers = m_Tool.m_Takers;
    const bool gathered =
        m_Tool.m_fGrowthTakers && (horizontal ? takers.Gathered(canvasLine, canvasLine)
                                              : takers.Gathered(canvasStart + from, canvasStart + to));
    const bool dry = m_Tool.m_fDryPaint;
    auto layerWet = [&](int32_t j)
    {
        const int32_t canvasAlong = canvasStart + j;
        const int32_t x = horizontal ? canvasAlong : canvasLine, y = horizontal ? canvasLine : canvasAlong;
        return gathered ? takers.Wet(x, y) : dry ? m_Layer.Covered(x, y) : m_Layer.Wet(x, y);
    };
    if (m_fFull)
    {
        // At full scale the map position of offset j is kCentre + j, and a
        // pixel's neighbours are read in place, where a side's pixels are
        // mostly set already and the small sides a small blob has leave
        // little to gather.
        // The rings reach fewer than u / 2 offsets out, so a pixel's
        // neighbours on the inner line, the one at its own position and
        // those beside it, lie inside the map square (D + 2 wide): each
        // step along the side steps one map pixel.
        const uint16_t* at = m_pMap + (inner - mapLo) * lineStep + (kCentre + from - mapLo) * step;
        uint16_t* pixel = lineFirst + (kCentre + from - mapLo) * step;
        // A side read here that lies in one tile of the layer, as nearly
        // every side does, finds the tile once, before its first read, and
        // steps along its cells from the first offset's.
        constexpr int32_t kShift = SGrowthCells::kShift;
        const int32_t firstX = horizontal ? canvasStart + from : canvasLine;
        const int32_t firstY = horizontal ? canvasLine : canvasStart + from;
        const int32_t lastX = horizontal ? canvasStart + to : canvasLine;
        const int32_t lastY = horizontal ? canvasLine : canvasStart + to;
        const bool oneTile = !gathered && !dry && (firstX >> kShift) == (lastX >> kShift) &&
                             (firstY >> kShift) == (lastY >> kShift);
        const ptrdiff_t cellStep = horizontal ? 1 : ptrdiff_t(1) << kShift;
        auto grow = [&](auto wet)
        {
            for (int32_t j = from; j <= to; ++j, pixel += step, at += step)
            {
                if (*pixel)
                {
                    alive = true;
                    continue;
                }
                const int set = (at[-step] != 0) + (at[0] != 0) + (at[step] != 0);
                // The layer is looked at only where its wetness changes
                // something: the pixel set, or the side kept alive.
                if (set < 2 && alive)
                    continue;
                if (!wet(j))
                    continue;
                alive = true;
                if (set >= 2)
                    *pixel = 65535;
            }
            return alive;
        };
        if (!oneTile)
            return grow(layerWet);
        // Nearly every side reads its tile, so it is found before the loop,
        // which then asks at no read whether it was found or has cells.
        const CPaintCell* const sideCells = m_Layer.At(firstX, firstY);
        if (!sideCells)
            return grow([](int32_t) { return false; });
        // A row side's pixels, its inner row's and its cells lie side by
        // side: sixteen at a time in the vector lanes.
        if constexpr (horizontal && kLanes)
            if (to - from >= 15)
                return WaterColourRim::GrowRowAvx2(pixel, at, sideCells, to - from + 1) || alive;
        return grow([&](int32_t j) { return sideCells[(j - from) * cellStep].IsWet(); });
    }
    // The line's and the inner line's set pixels as bits (one before the
    // map's first is bit 0, and 0 as every bit past the map is). A pixel is
    // set where two of its offset's three neighbours on the inner line are
    // and the layer is wet there. A neighbour's position is the offset's own
    // or the one beside it: where two offsets share the pixel's position,
    // every offset of it has a neighbour of its own position, and two of the
    // three are set exactly where the inner pixel is; where one offset alone
    // falls on it, where two of the inner pixel and the two beside it are.
    // Only those pixels are looked at, their offsets' wetness in turn. The
    // side lives on where a pixel was set already or the layer is wet
    // anywhere along it: a pixel set here needs the layer wet. Only a side
    // without reach has the line as its own inner line, and it has one
    // offset: no pixel set here is read as a neighbour.
    using Bits = SGrowthBits::Bits;
    const int32_t lineAt = line - mapLo, innerAt = inner - mapLo;
    Bits& lineBits = horizontal ? m_Bits.m_anRows[lineAt] : m_Bits.m_anColumns[lineAt];
    Bits* const crossing = horizontal ? m_Bits.m_anColumns : m_Bits.m_anRows;
    const Bits innerBits = horizontal ? m_Bits.m_anRows[innerAt] : m_Bits.m_anColumns[innerAt];
    const int32_t bitFrom = m_pScaled[from] - mapLo + 1, bitTo = m_pScaled[to] - mapLo + 1;
    const Bits range = ((Bits(1) << (bitTo + 1)) - 1) & ~((Bits(1) << bitFrom) - 1);
    if (lineBits & range)
        alive = true;
    const Bits before = innerBits << 1, after = innerBits >> 1;
    const Bits two = (before & innerBits) | (innerBits & after) | (before & after);
    const Bits candidates = ~lineBits & range & ((~m_Bits.m_nSingle & innerBits) | (m_Bits.m_nSingle & two));
    // The candidates a half of the bits at a time, the pixels set gathered
    // as bits of the half and joined to the line's once the side is done:
    // nothing the side reads changes with them.
    const Bits crossingBit = Bits(1) << (lineAt + 1);
    Bits taken = 0;
    for (int half = 0; half < 2; ++half)
    {
        uint64_t takenHalf = 0;
        for (uint64_t word = uint64_t(candidates >> (64 * half)); word; word &= word - 1)
        {
            // The pixel's place in the map square, one after bit 0.
            const int32_t at = 64 * half + __builtin_ctzll(word) - 1;
            // The offsets that fall on the pixel, one run.
            const int32_t first = std::max(from, m_pFirstOf[at + mapLo]);
            const int32_t last = std::min(to, m_pLastSame[first]);
            for (int32_t j = first; j <= last; ++j)
                if (layerWet(j))
                {
                    lineFirst[at * step] = 65535;
                    takenHalf |= word & (~word + 1);
                    crossing[at] |= crossingBit;
                    alive = true;
                    break;
                }
        }
        taken |= Bits(takenHalf) << (64 * half);
    }
    lineBits |= taken;
    for (int32_t j = from; !alive && j <= to; ++j)
        alive = layerWet(j);
    return alive;
}

void CWaterColour::BuildDiffuseMap(CLayerNavs* navs, const SBlob& b, const gCRect& rect, CImNav16& map, bool normalise)
{
    // The core: a disc of half the blob's radius.
    const float cx = float(kCentre) + b.X - float(b.rX), cy = float(kCentre) + b.Y - float(b.rY);
    const float core = std::min(b.px / 4.0f, 20.0f);
    // sqrt(d2) < core, without the roots.
    if (!(core == m_rCoreRadius))
    {
        m_rCoreRadius = core;
        m_rCoreReach2 = LeastSquareReaching(core);
    }
    const float reach2 = m_rCoreReach2;
    // Along a row |dx| falls to its least at the column nearest cx and
    // rises either way, and the rounded test follows it: the disc's part of
    // the row is one run, grown from that column.
    const int32_t w = map.m_nWidth;
    // The map's set pixels by row and by column, as the growth reads them
    // at a reduced scale.
    const bool reduced = b.D != b.u;
    SGrowthBits bits;
    if (reduced)
    {
        std::fill(bits.m_anRows, bits.m_anRows + map.m_nHeight, SGrowthBits::Bits(0));
        std::fill(bits.m_anColumns, bits.m_anColumns + w, SGrowthBits::Bits(0));
    }
    // Each row's run of the core, lo > hi where it has none.
    int32_t coreLo[kImageSide], coreHi[kImageSide];
    // The last row's run, lo < 0 where it had none. A run holds the column
    // of the least dx * dx unless it is empty, the same column in every
    // row, and as dy * dy falls or rises from one row to the next the run
    // holds the last one or lies within it: its ends are found from the
    // last run's, where they moved by a column or two, not from the
    // middle.
    int32_t lo = -1, hi = -1;
    const int32_t nearest = int32_t(std::clamp(std::floor(double(cx)) - double(b.mapFirst), 0.0, double(w - 1)));
    // The rows with a run are one run of rows: dy * dy falls and then
    // rises, and whether a row has a run is the test at the same one or
    // two columns. The rows past it are 0s.
    bool ended = false;
    for (int32_t y = 0; y < map.m_nHeight; ++y)
    {
        const float dy = float(b.mapFirst + y) - cy;
        uint16_t* row = map.Row(y);
        coreLo[y] = w;
        coreHi[y] = -1;
        if (ended)
        {
            CoreRow(row, w, 0, -1);
            continue;
        }
        auto inside = [&](int32_t x)
        {
            const float dx = float(b.mapFirst + x) - cx;
            return dx * dx + dy * dy < reach2;
        };
        if (lo >= 0)
        {
            if (inside(lo))
            {
                while (lo > 0 && inside(lo - 1))
                    --lo;
            }
            else
            {
                do
                    ++lo;
                while (lo <= hi && !inside(lo));
                if (lo > hi)
                    lo = -1;
            }
            if (lo >= 0)
            {
                if (inside(hi))
                {
                    while (hi + 1 < w && inside(hi + 1))
                        ++hi;
                }
                else
                    while (!inside(hi))
                        --hi;
            }
        }
        else
        {
            lo = inside(nearest) ? nearest : nearest + 1 < w && inside(nearest + 1) ? nearest + 1 : -1;
            hi = lo;
            if (lo >= 0)
            {
                while (lo > 0 && inside(lo - 1))
                    --lo;
                while (hi + 1 < w && inside(hi + 1))
                    ++hi;
            }
        }
        if (lo < 0)
        {
            ended = y > 0 && coreHi[y - 1] >= 0;
            CoreRow(row, w, 0, -1);
            continue;
        }
        CoreRow(row, w, lo, hi);
        coreLo[y] = lo;
        coreHi[y] = hi;
        if (!reduced)
            continue;
        bits.m_anRows[y] = ((SGrowthBits::Bits(1) << (hi + 2)) - 1) & ~((SGrowthBits::Bits(1) << (lo + 1)) - 1);
        for (int32_t x = lo; x <= hi; ++x)
            bits.m_anColumns[x] |= SGrowthBits::Bits(1) << (y + 1);
    }
    // Growth ring by ring wherever the layer is wet.
    SGrowthCells layer(navs->m_pLayerCells->m_pMap);
    // kCentre + j * D / u for the offsets j the rings reach (|j| <= u / 2,
    // with one more either side for the neighbours), worked out once.
    // They hang on the sizes alone, so they are kept for the next blob.
    const int32_t half = b.u / 2 + 2;
    std::vector<int32_t>& scaledTable = m_anGrowthScaled;
    std::vector<int32_t>& lastSameTable = m_anGrowthLastSame;
    if (m_nGrowthU != b.u || m_nGrowthD != b.D || scaledTable.empty())
    {
        m_nGrowthU = b.u;
        m_nGrowthD = b.D;
        scaledTable.assign(size_t(2 * half + 1), 0);
        lastSameTable.assign(scaledTable.size(), 0);
        for (int32_t j = -half; j <= half; ++j)
            scaledTable[size_t(j + half)] = kCentre + j * b.D / b.u;
        // The last offset with the same map position: the position never
        // falls as the offset rises.
        for (int32_t j = half; j >= -half; --j)
            lastSameTable[size_t(j + half)] = j < half && scaledTable[size_t(j + half + 1)] == scaledTable[size_t(j + half)]
                                                  ? lastSameTable[size_t(j + half + 1)]
                                                  : j;
        // The first offset of each map position the offsets reach, and the
        // positions of the map square that one offset alone falls on.
        m_anGrowthFirst.assign(size_t(scaledTable.back() - scaledTable.front() + 1), 0);
        for (int32_t j = half; j >= -half; --j)
            m_anGrowthFirst[size_t(scaledTable[size_t(j + half)] - scaledTable.front())] = j;
        m_nGrowthSingle = 0;
        for (int32_t j = -half; j <= half; ++j)
        {
            const int32_t p = scaledTable[size_t(j + half)];
            if (p >= b.mapFirst && p < b.mapFirst + b.mapSide && lastSameTable[size_t(j + half)] == j &&
                m_anGrowthFirst[size_t(p - scaledTable.front())] == j)
                m_nGrowthSingle |= SGrowthBits::Bits(1) << (p - b.mapFirst + 1);
        }
        m_nGrowthFirstIn = half;
        m_nGrowthLastIn = -half;
        for (int32_t j = -half; j <= half; ++j)
            if (const int32_t p = scaledTable[size_t(j + half)]; p >= b.mapFirst && p < b.mapFirst + b.mapSide)
            {
                m_nGrowthFirstIn = std::min(m_nGrowthFirstIn, j);
                m_nGrowthLastIn = j;
            }
    }
    bits.m_nSingle = m_nGrowthSingle;
    const int32_t* scaled = scaledTable.data() + half;
    const int32_t* lastSame = lastSameTable.data() + half;
    const int32_t* firstOf = m_anGrowthFirst.data() - scaledTable.front();
    SGrowth growth(*this, layer, bits, b, rect, map, scaled, lastSame, firstOf, m_nGrowthFirstIn, m_nGrowthLastIn);
    bool top = true, bottom = true, left = true, right = true;
    int32_t first = int32_t(b.r * 0.7071067811865475f * 0.5f) - 1;
    if (!reduced)
    {
        // The rings the core fills whole set nothing and grow on, as do
        // those (reach 0) before them: the growth begins past them. The
        // first rings lie inside the core, and each side of those looks
        // only at its own pixels. At full scale offset j is map position
        // kCentre + j.
        auto filled = [&](int32_t reach)
        {
            const int32_t lo = kCentre - reach - b.mapFirst, hi = kCentre + reach - b.mapFirst;
            if (lo < 0 || hi >= map.m_nHeight || hi >= w)
                return false;
            for (int32_t y = lo; y <= hi; ++y)
                if (coreLo[y] > lo || coreHi[y] < hi)
                    return false;
            return true;
        };
        int32_t reach = std::max(0, first);
        while (reach < b.u / 2 && filled(reach) && growth.Settled(reach))
            ++reach;
        first = std::max(first, reach);
    }
    auto rings = [&](auto lanes)
    {
        for (int32_t k = first; k < b.u / 2 && (top || bottom || left || right); ++k)
        {
            const int32_t reach = std::max(0, k);
            top = top && growth.Side<true, lanes>(-reach, growth.m_aChords[0]);
            bottom = bottom && growth.Side<true, lanes>(reach, growth.m_aChords[1]);
            left = left && growth.Side<false>(-reach, growth.m_aChords[2]);
            right = right && growth.Side<false>(reach, growth.m_aChords[3]);
        }
    };
    // The row sides at full scale go in vector lanes where they have 16
    // pixels or more: ring k's sides have at most 2k + 1, and the rings
    // stop short of u / 2, so a blob of 16 pixels or fewer has none.
    if (!reduced && b.u > 16 && WaterColourRim::m_fVectorRows && WaterColourRim::HaveAvx2())
        rings(std::true_type());
    else
        rings(std::false_type());
    const float P = (m_segStart.m_Point.m_rPressure + m_segEnd.m_Point.m_rPressure) / 2.0f;
    const float radius = float(b.D) / float(b.u) * (b.r / 9.0f + std::min(6.0f, 20.0f * P * m_rSize));
    // Normalised in the blur's own run over the map where its vector form
    // takes it, which finds the largest value and scales the map before it
    // stores it: the blur's store, the search and the scaling each went
    // over the map's rows.
    if (normalise && WaterColourRim::m_fVectorRows && CBlur::GaussianBlurSmallStretched(map, radius))
        return;
    (void)CBlur::GaussianBlurSmall(map, radius); // a blur that cannot run leaves the map sharp
    if (normalise)
        NormalizeMap(map);
}

void CWaterColour::NormalizeMap(CImNav16& map)
{
    if (!map.IsLocked())
        return;
    const bool vector = WaterColourRim::m_fVectorRows && WaterColourRim::HaveAvx2() && map.m_nWidth >= 8;
    uint32_t M = 0;
    if (vector)
        M = WaterColourRim::MostAvx2(map.Row(0), map.m_nHeight > 1 ? map.Row(1) - map.Row(0) : 0, map.m_nWidth,
                                     map.m_nHeight);
    else
        for (int32_t y = 0; y < map.m_nHeight; ++y)
            for (int32_t x = 0; x < map.m_nWidth; ++x)
                M = std::max<uint32_t>(M, map.Row(y)[x]);
    if (M == 0 || M == 65535)
        return;
    if (vector)
    {
        WaterColourRim::ScaleAvx2(map.Row(0), map.m_nHeight > 1 ? map.Row(1) - map.Row(0) : 0, map.m_nWidth,
                                  map.m_nHeight, M);
        return;
    }
    // v * 65535 / M by a multiplication: with m = ceil(2^64 / M) the high
    // word of n * m is n / M rounded down for every n below 2^32, as the
    // error n * (m * M - 2^64) / (M * 2^64) stays below 1 / M.
    const uint64_t m = ~uint64_t(0) / M + 1;
    for (int32_t y = 0; y < map.m_nHeight; ++y)
    {
        uint16_t* row = map.Row(y);
        for (int32_t x = 0; x < map.m_nWidth; ++x)
            row[x] = uint16_t((static_cast<unsigned __int128>(uint32_t(row[x]) * 65535u) * m) >> 64);
    }
}

long CWaterColour::SampleAndDiffuseBlob(CLayerNavs* navs, const SBlob& b, const gCRect& rect, const CImNav16& map,
                                        CWellNav& well)
{
    // One set of the layer's cursors for both: the laying finds held the
    // tiles the take-up found.
    if (!navs || !navs->m_pLayerCells)
        return 5;
    CRunCells runCells(navs->m_pLayerCells->m_pMap);
    if (!m_fDryPaint)
        if (long failed = SampleBlob(navs, b, rect, b.blobFirst, b.D, map, well, runCells))
            return failed;
    return DiffuseBlob(navs, b, rect, 0, rect.bottom - rect.top, map, well, runCells);
}

long CWaterColour::SampleBlob(CLayerNavs* navs, const SBlob& b, const gCRect& rect, int32_t firstWellRow,
                              int32_t wellRows)
{
    CImNav16 map(&m_imDiffuseMap);
    CWellNav well(&m_tileWell, nullptr);
    if (!navs || !navs->m_pLayerCells)
        return 5;
    CRunCells runCells(navs->m_pLayerCells->m_pMap);
    return SampleBlob(navs, b, rect, firstWellRow, wellRows, map, well, runCells);
}

long CWaterColour::SampleBlob(CLayerNavs* navs, const SBlob& b, const gCRect& rect, int32_t firstWellRow,
                              int32_t wellRows, const CImNav16& map, CWellNav& well, CRunCells& runCells)
{
    if (!Whole(map) || !Whole(well) || !navs || !navs->m_pLayerCells)
        return 5;
    const long F = PickUpFactor();
    const float w = m_rSegPickup;
    float m = (w * w * 160.0f + 20.0f) / 65535.0f, o = (1.0f - w) * 10.0f / 255.0f;
    if (m_fFlatWash)
    {
        const float ramp = std::min(1.0f, float(m_nSegmentIndex) * (1.0f - m_rSegPaintLoad) / 10.0f);
        m *= ramp;
        o *= ramp;
    }
    CPixel target = CurrentColour();
    target.SetAlpha(255);
    const int32_t metal = int32_t(Nint(255.0f * CurrentMetallicity()));
    // A metallicity within a byte moves a cell's (a byte too) no further
    // than to itself, so the step needs no clamp.
    const bool metalByte = metal >= 0 && metal <= 255;
    std::unique_ptr<SColumns> spare;
    const SColumns& columns = ColumnsFor(b, rect, spare);
    const bool fullScale = b.D == b.u;
    // The well column of each canvas column.
    const std::vector<int32_t>& wellColumns = columns.m_anWell;
    const bool vector = WaterColourRim::m_fVectorRows && WaterColourRim::HaveAvx2();
    // Kept apart from the cells written below.
    const float X = b.X, r2 = b.r * b.r;
    const int32_t left = rect.left;
    // Mixes of the well's colour (always opaque, so never 0) and the
    // layer's met before: cells often mix the same two colours.
    // The table is the thread's, kept between calls; an entry counts only
    // while the number it bears is the table's, which changes whenever what
    // else the mix hangs on may have changed.
    struct SMix
    {
        uint64_t m_nKey = 0;
        uint32_t m_nCall = 0;
        CPixel m_pxMixed;
    };
    constexpr int kMixBits = 10;
    thread_local std::vector<SMix> mixes(size_t(1) << kMixBits);
    thread_local uint32_t calls = 0;
    // Without real pigment mixing a mix hangs on the two colours, the goal
    // and the pick-up alone, so the entries of the thread's last call count
    // for this one as well while those two are the same: the colours a
    // stroke meets change little from one blob to the next. Real mixing
    // reads the profile too, and its calls start empty as before.
    thread_local uint64_t lastGoal = 0;
    thread_local bool lastPlain = false;
    const uint64_t goal = uint64_t(target.Value()) << 32 | std::bit_cast<uint32_t>(o);
    const bool plain = !m_BlendProfile.m_fRealBlending;
    if (!plain || !lastPlain || goal != lastGoal)
    {
        if (++calls == 0)
        {
            std::fill(mixes.begin(), mixes.end(), SMix());
            calls = 1;
        }
    }
    lastGoal = goal;
    lastPlain = plain;
    const uint32_t call = calls;
    // The mix of a well colour made opaque and a layer's wash (the pair's
    // high and low words), from the table where this call met the two
    // before.
    auto mixOfPair = [&](uint64_t key)
    {
        SMix& memo = mixes[size_t((key * 0x9E3779B97F4A7C15u) >> (64 - kMixBits))];
        if (memo.m_nKey != key || memo.m_nCall != call)
        {
            memo.m_nKey = key;
            memo.m_nCall = call;
            memo.m_pxMixed = m_BlendProfile.WaterBlend(CPixel(uint32_t(key >> 32)), CPixel(uint32_t(key)), target, o);
        }
        return memo.m_pxMixed;
    };
    auto mixOf = [&](uint32_t opaque, uint32_t wash) { return mixOfPair(uint64_t(opaque) << 32 | wash); };
    // With m not negative (nor too large), a · m for an a up to 65536 rounds
    // to nearest as a plain half added.
    const bool plainRound = m >= 0.0f && m < 1.0e13f;
    std::unique_ptr<SRows> spareRows;
    const SRows& rows = RowsFor(b, rect, spareRows);
    // Rows of bands no lane gathered are read here.
    const bool takersReady = m_Takers.m_fReady && m_Takers.m_rcArea == rect;
    // The well row never falls from one canvas row to the next, so the
    // rows that take up paint into this band's well rows lie together.
    const std::vector<int32_t>& wellRowOf = rows.m_Lines.m_anWell;
    const size_t rowFirst = size_t(std::lower_bound(wellRowOf.begin(), wellRowOf.end(), firstWellRow) - wellRowOf.begin());
    const size_t rowEnd =
        size_t(std::lower_bound(wellRowOf.begin(), wellRowOf.end(), firstWellRow + wellRows) - wellRowOf.begin());
    // Mostly every row of the band is gathered, and then no row asks.
    const bool allGathered =
        takersReady && rowFirst < rowEnd &&
        m_Takers.Gathered(rect.top + int32_t(rowFirst), rect.top + int32_t(rowEnd) - 1);
    // At a reduced scale the canvas rows over one well row meet the same
    // well cells, and a well cell that took up paint for the first of them
    // takes nothing more: the columns (from the rectangle's left) whose
    // well cell in the current well row took up paint, a bit each, so the
    // rows after it leave those columns without reading the layer or the
    // well there. The last word is a margin. Each column's well cell sets
    // the bits of all its columns, which lie in two words (its first
    // column's and the next) unless it spans more than 64 columns (a blob
    // over 64 times the well's side), where no bits are kept. The
    // thread's, kept for its next band.
    struct SMark
    {
        size_t m_nWord;
        uint64_t m_anBits[2];
    };
    thread_local std::vector<uint64_t> tookUp;
    thread_local std::vector<SMark> marks;
    int32_t tookUpRow = -1;
    bool marked = !fullScale;
    if (marked)
    {
        tookUp.assign((wellColumns.size() >> 6) + 2, 0);
        marks.resize(wellColumns.size());
        for (size_t c = 0; c < wellColumns.size() && marked; ++c)
        {
            if (c > 0 && wellColumns[c - 1] == wellColumns[c])
            {
                marks[c] = marks[c - 1];
                continue;
            }
            const int32_t count = columns.m_anWellLast[c] - int32_t(c) + 1;
            marked = count <= 64;
            const unsigned __int128 bits = ((static_cast<unsigned __int128>(1) << std::min(count, 64)) - 1)
                                           << (c & 63);
            marks[c] = SMark{c >> 6, {uint64_t(bits), uint64_t(bits >> 64)}};
        }
    }
    // The marks and the bits as plain arrays, like the columns' positions
    // below: each look into the thread's vectors went through the thread's
    // storage again.
    uint64_t* const tookUpBits = tookUp.data();
    const size_t tookUpWords = tookUp.size();
    const SMark* const markOf = marks.data();
    auto markTookUp = [&](int32_t c)
    {
        const SMark& mark = markOf[size_t(c)];
        tookUpBits[mark.m_nWord] |= mark.m_anBits[0];
        tookUpBits[mark.m_nWord + 1] |= mark.m_anBits[1];
    };
    // The columns' and rows' positions as plain arrays, and the blob's wash
    // kept apart: a byte stored (the well's metallicity and shine) may lie
    // anywhere as far as the compiler knows, and the vectors' arrays and the
    // wash were looked up again after each.
    const int32_t* const wellOf = wellColumns.data();
    const int32_t* const lastOf = columns.m_anWellLast.data();
    const int32_t* const wholeOf = columns.m_anWhole.data();
    const int32_t* const fixedOf = columns.m_anFixed.data();
    const int32_t* const rowWellOf = wellRowOf.data();
    const int32_t* const rowWholeOf = rows.m_Lines.m_anWhole.data();
    const int32_t* const rowFixedOf = rows.m_Lines.m_anFixed.data();
    const int32_t* const fromOf = rows.m_anFrom.data();
    const int32_t* const toOf = rows.m_anTo.data();
    const bool flatWash = m_fFlatWash != 0;
    // Where each column's well and map columns are one past the column
    // before's, the eight from any column lie side by side in every row, and
    // the rows are taken up with no look at their ends.
    const bool eachSideBySide = vector && fullScale && columns.m_fSideBySide;
    // The rows with the marks, and without them at full scale (or over
    // well cells too wide for them).
    auto takeUpRows = [&](auto scale, auto sideBySide)
    {
        constexpr bool reduced = decltype(scale)::value;
        constexpr bool eachEight = decltype(sideBySide)::value;
        // The marks are kept at a reduced scale only.
        if (reduced && fullScale)
            __builtin_unreachable();
        // All but the row's distance fixed for the blob.
        WaterColourRim::STakeUp takeUp{X, 0.0f, r2, uint32_t(F), flatWash, m, metal};
        for (size_t row = rowFirst; row < rowEnd; ++row)
        {
            const int32_t y = rect.top + int32_t(row);
            const int32_t wy = rowWellOf[row];
            if (reduced && wy != tookUpRow)
            {
                std::fill(tookUpBits, tookUpBits + tookUpWords, 0);
                tookUpRow = wy;
            }
            const CMapRow mapRow(map, rowFixedOf[row]);
            const float dy = float(y) - b.Y;
            const int32_t x0 = fromOf[row], x1 = toOf[row];
            if (x0 >= x1)
                continue;
            const bool gathered = allGathered || (takersReady && m_Takers.Gathered(y, y));
            // At full scale the map row is the canvas row's offset from the
            // centre's, within the map.
            const uint16_t* const mapLine = fullScale ? map.Row(rowWholeOf[row]) : nullptr;
            CPaintCell* const wellLine = well.Row(wy);
            const float dy2 = dy * dy;
            takeUp.dy2 = dy2;
            // The eight canvas columns from any of the row's lie over eight
            // well columns, and eight map columns, side by side.
            const bool eightAtFullScale =
                eachEight ||
                (vector && fullScale &&
                 wellOf[size_t(x1 - 1 - left)] - wellOf[size_t(x0 - left)] == x1 - 1 - x0 &&
                 wholeOf[size_t(x1 - 1 - left)] - wholeOf[size_t(x0 - left)] == x1 - 1 - x0);
            // A tile's run of the row at a time: without a tile no cell of the
            // run is there, with one the run's cells follow its first.
            for (int32_t runStart = x0; runStart < x1;)
            {
                const int32_t from = runStart;
                const int32_t runEnd =
                    std::min(x1, ((from >> CPaintCellMap::kTileShift) + 1) << CPaintCellMap::kTileShift);
                runStart = runEnd;
                CPaintCell* const first = runCells.At(from, y, 1);
                if (!first)
                    continue;
                // Only a wet layer cell with paint takes anything up, and the
                // layer is only read here: its cells that can are picked out 64
                // at a time without a branch, and only those are visited, in
                // order. Each test only leaves the cell, so their order changes
                // nothing.
                for (int32_t base = from; base < runEnd; base += 64)
                {
                    const int32_t n = std::min(64, runEnd - base);
                    const CPaintCell* const run = first + (base - from);
                    auto wetPaint = [&]
                    {
                        return gathered ? m_Takers.At(base, y, n)
                               : vector ? WaterColourRim::WetPaintAvx2(run, n)
                                        : WaterColourRim::WetPaintPortable(run, n);
                    };
                    // At full scale each layer cell has a well cell of its own,
                    // the next column's the next well cell: eight are taken up
                    // at a time, and only the colours' mix is met cell by cell.
                    if (eightAtFullScale)
                    {
                        const uint64_t takers = wetPaint();
                        for (int32_t k = 0; k < n; k += 8)
                        {
                            const uint32_t lanes = uint32_t(takers >> k) & 0xFFu;
                            if (!lanes)
                                continue;
                            const int32_t x = base + k;
                            const size_t c = size_t(x - left);
                            const int32_t wellColumn = wellOf[c];
                            alignas(32) uint64_t pairs[8], leftWells[8];
                            uint32_t taken =
                                WaterColourRim::TakeUpEightAvx2(first + (x - from), wellLine + wellColumn,
                                                                mapLine ? mapLine + wholeOf[c] : nullptr, x,
                                                                takeUp, lanes, pairs, leftWells);
                            // Each well cell taken up is stored whole, its
                            // colour's red, green and blue the mix's.
                            while (taken)
                            {
                                const int32_t lane = __builtin_ctz(taken);
                                taken &= taken - 1;
                                const uint64_t bits = leftWells[lane] | (mixOfPair(pairs[lane]).Value() & 0x00FFFFFFu);
                                std::memcpy(static_cast<void*>(&wellLine[wellColumn + lane]), &bits, sizeof bits);
                            }
                        }
                        continue;
                    }
                    uint64_t open = ~uint64_t(0);
                    if constexpr (reduced)
                    {
                        const int32_t o = base - left, shift = o & 63;
                        const uint64_t* word = &tookUpBits[size_t(o >> 6)];
                        const uint64_t done = shift ? word[0] >> shift | word[1] << (64 - shift) : word[0];
                        open = ~done & (n >= 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1);
                        if (!open)
                            continue;
                    }
                    uint64_t takers = wetPaint() & open;
                    // Once a well cell has taken up paint, the cells of this row
                    // that share it (side by side, at a reduced scale) are passed
                    // over with it.
                    auto passShared = [&](int32_t x)
                    {
                        const int32_t last = left + lastOf[x - left] - base;
                        takers &= last >= 63 ? uint64_t(0) : ~uint64_t(0) << (last + 1);
                    };
                    while (takers)
                    {
                        const int32_t x = base + __builtin_ctzll(takers);
                        takers &= takers - 1;
                        // Most cells share their well cell with others, which took
                        // up paint first.
                        CPaintCell& source = wellLine[wellOf[x - left]];
                        if (source.m_nShine != 0)
                        {
                            if (!fullScale)
                                passShared(x);
                            continue;
                        }
                        const float dx = float(x) - X;
                        if (!(dx * dx + dy2 < r2))
                            continue;
                        CPaintCell* cell = first + (x - from);
                        const CPixel layer = cell->m_pxColour;
                        long a = 65536;
                        if (!flatWash)
                        {
                            const long v = fullScale ? mapLine[wholeOf[x - left]] : mapRow.At(fixedOf[x - left]);
                            a = (v * F) >> 16;
                            if (a == 0)
                                continue;
                        }
                        CPixel opaque = source.m_pxColour;
                        opaque.SetAlpha(255);
                        CPixel wash = layer;
                        wash.SetAlpha(layer.A() / 3);
                        CPixel mixed = mixOf(opaque.Value(), wash.Value());
                        const int32_t wellAlpha = int32_t(source.m_pxColour.A()), layerAlpha = int32_t(layer.A());
                        // Nint of the float, without a branch on its fraction.
                        const float toward = float(a) * m;
                        const long w = plainRound ? long(double(toward) + 0.5) : RoundFloatToLong(toward);
                        mixed.SetAlpha(uint32_t(ByteLerp(wellAlpha, layerAlpha, int32_t(w))));
                        const int32_t v =
                            int32_t(DivideSmall(uint32_t(int32_t(cell->m_nMetal) * layerAlpha +
                                                         int32_t(source.m_nMetal) * wellAlpha),
                                                uint32_t(wellAlpha + layerAlpha)));
                        source.m_pxColour = mixed;
                        source.m_nMetal =
                            uint8_t(metalByte ? v + ((metal - v) >> 5) : std::clamp(v + ((metal - v) >> 5), 0, 255));
                        // A well cell takes up paint once per segment.
                        source.m_nShine = 1;
                        if (!fullScale)
                            passShared(x);
                        if constexpr (reduced)
                            markTookUp(x - left);
                    }
                }
            }
        }
    };
    if (marked)
        takeUpRows(std::true_type(), std::false_type());
    else if (eachSideBySide)
        takeUpRows(std::false_type(), std::true_type());
    else
        takeUpRows(std::false_type(), std::false_type());
    return 0;
}

namespace
{
// Coverage c laid toward the blob's: true when it changed.
bool LayCoverage(uint16_t& coverage, float K, float L, float M, float Z, float Ie)
{
    const int32_t c = coverage;
    const float e2 = Ie * Ie, e4 = e2 * e2;
    int32_t P = int32_t(Nint(65535.0f * std::max(Z, std::min(1.0f, K * e4 + L * Z * e2))));
    P = ByteLerp(P, c, int32_t(Nint(256.0f * (1.0f - M))));
    const int32_t next = std::clamp(ByteLerp(c, P, int32_t(Nint(256.0f * M))), 0, 65535);
    coverage = uint16_t(next);
    return next != c;
}

// A layer that preserves transparency keeps the alpha it had: paint taken
// away shows the paper's colour instead.
void KeepAlpha(CPaintCell& cell, uint32_t a0, CPixel paper)
{
    const uint32_t a1 = cell.m_pxColour.A();
    CPixel colour = cell.m_pxColour;
    if (a1 < a0)
    {
        CPixel p((a0 - a1) * 255u / (255u - a1), paper.R(), paper.G(), paper.B());
        p.AlphaBlend255(a1, colour);
        colour = p;
    }
    cell.m_pxColour = CPixel(a0, colour.R(), colour.G(), colour.B());
}
} // namespace

inline bool CWaterColour::LayPaint(CPaintCell& cell, const CPaintCell& source, float K, float L, float M, float Ie,
                            bool preserve, CPixel paper) const
{
    const int32_t wellAlpha = int32_t(source.m_pxColour.A());
    const float e2 = Ie * Ie, e4 = e2 * e2;
    const uint32_t alpha =
        uint32_t(std::max<long>(wellAlpha, std::min<long>(255, Nint(255.0f * K * e4 + L * float(wellAlpha) * e2))));
    // The goal: the well's colour at that alpha, no height, shine and
    // metallicity both the well's metallicity. Made as one word and stored
    // whole, so the laying reads it back without waiting on partial writes.
    const uint64_t goalBits = uint64_t((source.m_pxColour.Value() & 0x00FFFFFFu) | alpha << 24) |
                              uint64_t(source.m_nMetal) << 48 | uint64_t(source.m_nMetal) << 56;
    uint64_t cellBits;
    std::memcpy(&cellBits, static_cast<const void*>(&cell), sizeof cellBits);
    if (cellBits == goalBits)
        return false;
    CPaintCell goal;
    std::memcpy(static_cast<void*>(&goal), &goalBits, sizeof goalBits);
    const CPaintCell before = cell;
    m_BlendProfile.LerpAB(cell, goal, M * M);
    cell.m_nShine |= 1;
    if (preserve)
        KeepAlpha(cell, before.m_pxColour.A(), paper);
    return cell.m_pxColour.Value() != before.m_pxColour.Value() || cell.SecondWord() != before.SecondWord();
}

long CWaterColour::DiffuseBlob(CLayerNavs* navs, const SBlob& b, const gCRect& rect, int32_t firstRow, int32_t rows)
{
    CImNav16 map(&m_imDiffuseMap);
    CWellNav well(&m_tileWell, nullptr);
    if (!navs || !navs->m_pLayerCells)
        return 5;
    CRunCells runCells(navs->m_pLayerCells->m_pMap);
    return DiffuseBlob(navs, b, rect, firstRow, rows, map, well, runCells);
}

long CWaterColour::DiffuseBlob(CLayerNavs* navs, const SBlob& b, const gCRect& rect, int32_t firstRow, int32_t rows,
                               const CImNav16& map, CWellNav& well, CRunCells& runCells)
{
    if (!Whole(map) || !Whole(well) || !navs || !navs->m_pLayerCells)
        return 5;
    // The transit's cursor only where the blob goes into the coverage.
    watercolourblob::CInPlace<CPaintCellNav> transit;
    if (m_fDryPaint)
        transit.Emplace(navs->m_pLayerCells->m_pMap, nullptr);
    CTransitWriter writer(*this, navs);
    writer.Reserve(rows);
    float E1, E2, Z;
    ThinningConstants(m_rSegThinning, E1, E2, Z);
    const long F = PickUpFactor();
    const int32_t paperMin = m_segEnd.m_nPaperMin, paperMax = m_segEnd.m_nPaperMax;
    const bool preserve = !m_fDryPaint && navs->m_pLayer && navs->m_pLayer->LayerPreserveTransparency();
    CLayerManager* manager = m_pCanvas ? m_pCanvas->LayerManager() : nullptr;
    const CPixel paper = manager ? manager->m_pxPaperColour : CPixel(0xFFFFFFFFu);
    std::unique_ptr<SColumns> spare;
    const SColumns& columns = ColumnsFor(b, rect, spare);
    const bool fullScale = b.D == b.u;
    const bool masked = writer.Masked();
    const bool rough = paperMax != paperMin;
    // The paper's column positions, the same for every row: the segment's
    // when they were worked out for it, else the band's own.
    // Those and the rows' arrays below are the thread's, kept for its next
    // band: each starts as a fresh one would.
    // The grain, read only on rough paper, is the one those columns were
    // set from, made for this blob from the same layer and canvas, else the
    // band's own; a copy here, which the row loops read as their own.
    thread_local std::vector<int64_t> ownPaperX;
    const int64_t* paperX = nullptr;
    const bool keptColumns =
        rough && m_PaperColumns.Fits(rect) && m_PaperColumns.m_anX.size() == columns.m_arPos.size();
    const std::optional<CPaperGrain> grain =
        keptColumns ? m_PaperColumns.m_Grain
        : rough     ? std::optional<CPaperGrain>(std::in_place, *navs, m_pCanvas)
                    : std::nullopt;
    if (keptColumns)
        paperX = m_PaperColumns.m_anX.data();
    else if (rough)
    {
        ownPaperX.assign(columns.m_arPos.size(), 0);
        for (size_t i = 0; i < ownPaperX.size(); ++i)
            ownPaperX[i] = grain->PositionX(rect.left + int32_t(i));
        paperX = ownPaperX.data();
    }
    WaterColourRim::SRow rim;
    rim.X = b.X;
    rim.r = b.r;
    rim.E1 = E1;
    rim.E2 = E2;
    rim.flat = m_fFlatWash != 0;
    const bool vector = WaterColourRim::m_fVectorRows && WaterColourRim::HaveAvx2();
    // Paint is laid eight cells at a time unless a mask, kept transparency
    // or real pigment mixing asks for the cell by cell laying.
    const bool eightAtOnce = vector && !m_fDryPaint && !masked && !preserve && !m_BlendProfile.m_fRealBlending &&
                             well.m_nWidth <= WaterColourRim::SWellLines::kRoom - 10;
    // A row's strengths and rim values by column from the row's first;
    // room for the vector form's last eight. They are only grown, not
    // cleared: each row writes its strengths and states before it reads
    // them, and its rim values wherever a state paints; what lies past the
    // row's end or under a state that does not paint reaches no cell, as
    // the laying masks those lanes and skips those columns.
    const size_t room = columns.m_arPos.size() + 8;
    thread_local std::vector<int32_t> strength, state;
    thread_local std::vector<float> rimK, rimL, rimM, rimIe;
    if (strength.size() < room)
    {
        for (std::vector<int32_t>* v : {&strength, &state})
            v->resize(room, 0);
        for (std::vector<float>* v : {&rimK, &rimL, &rimM, &rimIe})
            v->resize(room, 0.0f);
    }
    const WaterColourRim::SOut out{state.data(), rimK.data(), rimL.data(), rimM.data(), rimIe.data()};
    // At reduced scale the map's lines stepped across, as the rows come to
    // them, and the well's likewise for the paint laid eight cells at a
    // time: the band's own, or those its segment's bands share.
    thread_local watercolourblob::CMapAcross ownAcross;
    thread_local watercolourblob::CWellAcross ownWellAcross;
    const bool shared = m_fAcrossShared && &columns == &m_Columns;
    watercolourblob::CMapAcross& across = shared ? m_pAcross->m_MapLines : ownAcross;
    watercolourblob::CWellAcross& wellAcross = shared ? m_pAcross->m_WellLines : ownWellAcross;
    if (!shared && !fullScale && !m_fFlatWash)
        ownAcross.Start(map, columns.m_anFixed.data(), int32_t(columns.m_anFixed.size()), vector);
    if (!shared && !fullScale && eightAtOnce)
        ownWellAcross.Start(well, columns.m_anFixed.data(), int32_t(columns.m_anFixed.size()));
    std::unique_ptr<SRows> spareRows;
    const SRows& lines = RowsFor(b, rect, spareRows);
    // The columns' and rows' positions as plain arrays: a cell laid may lie
    // anywhere as far as the compiler knows, and the vectors' arrays were
    // looked up again after each.
    const int32_t* const wholeOf = columns.m_anWhole.data();
    const int32_t* const fixedOf = columns.m_anFixed.data();
    const int32_t* const rowWholeOf = lines.m_Lines.m_anWhole.data();
    const int32_t* const rowFixedOf = lines.m_Lines.m_anFixed.data();
    const int32_t* const fromOf = lines.m_anFrom.data();
    const int32_t* const toOf = lines.m_anTo.data();
    watercolourblob::CWellAcross::CLayRow layRow;
    for (int32_t y = rect.top + firstRow; y < rect.top + firstRow + rows; ++y)
    {
        const size_t row = size_t(y - rect.top);
        const int32_t my16 = rowFixedOf[row];
        // The blends' rows are read at a reduced scale alone: at full scale
        // they are made outside, which reads no line.
        const CWellRow wellRow = fullScale ? CWellRow() : CWellRow(well, my16);
        // At full scale the well row is the canvas row's offset from the
        // centre's, within the well.
        const int32_t whole = rowWholeOf[row];
        const CPaintCell* const wellLine = fullScale ? well.Row(whole) : nullptr;
        const float dy = float(y) - b.Y;
        const int32_t x0 = fromOf[row], x1 = toOf[row];
        if (x0 >= x1)
            continue;
        // At a reduced scale the row's runs of eight are laid from the
        // well's lines stepped across, left to right.
        if (!fullScale && eightAtOnce)
            layRow.Start(wellAcross, my16);
        if (!m_fFlatWash)
        {
            // The map's strength at each column, less the paper height:
            // raised paper needs more of the map.
            const CMapRow mapRow = fullScale ? CMapRow() : CMapRow(map, my16);
            const uint16_t* const mapLine = fullScale ? map.Row(whole) : nullptr;
            // The paper's row only where its grain is read.
            std::optional<CPaperGrain::CRow> paperRow;
            if (rough)
                paperRow.emplace(*grain, grain->PositionY(y));
            int32_t x = x0;
            if (fullScale && !rough)
            {
                // The row's map values follow one another, and v · F is
                // below 2^32.
                const uint16_t* const values = mapLine + wholeOf[size_t(x0 - rect.left)];
                MapStrengths(values, x1 - x0, uint32_t(F), strength.data());
                x = x1;
            }
            if (!fullScale)
            {
                // Each map line stepped across once a band, each row stepped
                // down between its two; then the paper.
                across.Strengths(my16, x0 - rect.left, x1 - x0, uint32_t(F), strength.data());
                if (rough)
                    for (int32_t at = x0; at < x1; ++at)
                        strength[size_t(at - x0)] -=
                            std::clamp((paperRow->At(paperX[size_t(at - rect.left)]) >> 8) - paperMin, 0, paperMax - paperMin);
                x = x1;
            }
            for (; x < x1; ++x)
            {
                const size_t column = size_t(x - rect.left);
                const uint32_t v = fullScale ? mapLine[wholeOf[column]] : mapRow.At(fixedOf[column]);
                int32_t H = 0;
                if (rough)
                    H = std::clamp((paperRow->At(paperX[column]) >> 8) - paperMin, 0, paperMax - paperMin);
                // v · F is below 2^32.
                strength[size_t(x - x0)] = int32_t((uint64_t(v) * uint64_t(F)) >> 16) - H;
            }
        }
        if (vector)
            WaterColourRim::RowAvx2(rim, dy, x0, x1, strength.data(), out);
        else
            WaterColourRim::RowPortable(rim, dy, x0, x1, strength.data(), out);
        int32_t changedLeft = INT32_MAX, changedRight = -1;
        // A tile's run of the row at a time: the run's first cell makes the
        // tile when it lies inside the disc; without a tile the cell is
        // left, with one the run's cells follow the first.
        for (int32_t runStart = x0; runStart < x1;)
        {
            const int32_t from = runStart;
            const int32_t runEnd = std::min(x1, ((from >> CPaintCellMap::kTileShift) + 1) << CPaintCellMap::kTileShift);
            const long noCreate = state[size_t(from - x0)] != WaterColourRim::kOutside ? 0 : 1;
            uint16_t* firstCoverage = nullptr;
            CPaintCell* firstCell = nullptr;
            if (m_fDryPaint)
            {
                transit->StartTransitAt(from, y);
                firstCoverage = transit->GetNextTransit(noCreate);
            }
            else
            {
                firstCell = runCells.At(from, y, noCreate);
            }
            if (!firstCoverage && !firstCell)
            {
                runStart = from + 1;
                continue;
            }
            runStart = runEnd;
            int32_t x = from;
            if (eightAtOnce)
                for (; x + 8 <= runEnd; x += 8)
                {
                    const size_t i = size_t(x - x0);
                    const uint32_t lanes = PaintingLanes(&state[i]);
                    if (!lanes)
                        continue;
                    const size_t column = size_t(x - rect.left);
                    uint32_t bits;
                    // At full scale the eight columns' well cells follow one
                    // another; the lanes that do not paint read theirs unused.
                    // At a reduced scale the blend stays in registers.
                    if (fullScale)
                    {
                        uint64_t sources[8];
                        std::memcpy(sources, static_cast<const void*>(&wellLine[wholeOf[column]]),
                                    sizeof sources);
                        bits = WaterColourRim::LayPaintAvx2(firstCell + (x - from), sources, &rimK[i], &rimL[i],
                                                            &rimM[i], &rimIe[i], lanes);
                    }
                    else
                        bits = layRow.LayEight(int32_t(column), lanes, firstCell + (x - from), &rimK[i], &rimL[i],
                                               &rimM[i], &rimIe[i]);
                    if (bits)
                    {
                        changedLeft = std::min(changedLeft, x + __builtin_ctz(bits));
                        changedRight = std::max(changedRight, x + 31 - __builtin_clz(bits));
                    }
                }
            // At full scale the run's last few cells, in a run of eight or
            // more, as its last eight, the cells before them laid already
            // and left as they are now (every lane not laid is written back
            // unchanged, and the run is this band's alone).
            if (eightAtOnce && fullScale && x < runEnd && runEnd - from >= 8)
            {
                const int32_t at = runEnd - 8;
                const size_t i = size_t(at - x0);
                const uint32_t lanes = PaintingLanes(&state[i]) & (0xFFu << (8 - (runEnd - x))) & 0xFFu;
                if (lanes)
                {
                    uint64_t sources[8];
                    std::memcpy(sources, static_cast<const void*>(&wellLine[wholeOf[size_t(at - rect.left)]]),
                                sizeof sources);
                    const uint32_t bits = WaterColourRim::LayPaintAvx2(firstCell + (at - from), sources, &rimK[i],
                                                                       &rimL[i], &rimM[i], &rimIe[i], lanes);
                    if (bits)
                    {
                        changedLeft = std::min(changedLeft, at + __builtin_ctz(bits));
                        changedRight = std::max(changedRight, at + 31 - __builtin_clz(bits));
                    }
                }
                x = runEnd;
            }
            // Else as eight through a copy: the cells past the run's end lie
            // in another tile, or past the row's end (and at a reduced scale
            // the blend of the few lanes alone is made and laid, for less
            // than blending and laying all eight in registers).
            if (eightAtOnce && x < runEnd)
            {
                const int32_t n = runEnd - x;
                const size_t i = size_t(x - x0);
                const uint32_t lanes = PaintingLanes(&state[i]) & ((1u << n) - 1u);
                if (lanes)
                {
                    uint64_t sources[8] = {};
                    const size_t column = size_t(x - rect.left);
                    if (fullScale)
                        std::memcpy(sources, static_cast<const void*>(&wellLine[wholeOf[column]]),
                                    size_t(n) * sizeof sources[0]);
                    else
                        wellAcross.PaintEight(my16, int32_t(column), lanes, sources);
                    CPaintCell staged[8];
                    std::memcpy(static_cast<void*>(staged), static_cast<const void*>(firstCell + (x - from)),
                                size_t(n) * sizeof staged[0]);
                    const uint32_t bits =
                        WaterColourRim::LayPaintAvx2(staged, sources, &rimK[i], &rimL[i], &rimM[i], &rimIe[i], lanes);
                    std::memcpy(static_cast<void*>(firstCell + (x - from)), static_cast<const void*>(staged),
                                size_t(n) * sizeof staged[0]);
                    if (bits)
                    {
                        changedLeft = std::min(changedLeft, x + __builtin_ctz(bits));
                        changedRight = std::max(changedRight, x + 31 - __builtin_clz(bits));
                    }
                }
                x = runEnd;
            }
            for (; x < runEnd; ++x)
            {
                const size_t i = size_t(x - x0);
                const int32_t what = state[i];
                if (what == WaterColourRim::kOutside || (masked && !writer.MayWrite(x, y)) ||
                    what != WaterColourRim::kPaints)
                    continue;
                bool changed;
                if (m_fDryPaint)
                    changed = LayCoverage(firstCoverage[x - from], rimK[i], rimL[i], rimM[i], Z, rimIe[i]);
                else
                {
                    const size_t column = size_t(x - rect.left);
                    const CPaintCell source =
                        fullScale ? wellLine[wholeOf[column]] : wellRow.Paint(fixedOf[column]);
                    changed = LayPaint(firstCell[x - from], source, rimK[i], rimL[i], rimM[i], rimIe[i], preserve, paper);
                }
                if (changed)
                {
                    changedLeft = std::min(changedLeft, x);
                    changedRight = std::max(changedRight, x);
                }
            }
        }
        writer.RowChanged(y, changedLeft, changedRight);
    }
    return 0;
}
