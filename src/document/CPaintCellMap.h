#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "CImageBase.h"
#include "CLayerBlend.h"
#include "CMemBlockT.h"
#include "CMutex.h"
#include "gCBaseObject.h"
#include "gCRect.h"

class CDynamicTransformInfo;
class CImNav16;
class CImage16;
class CPaintCellNav;
struct CPluginFilterTargetImageData;
class CRegion;
class CToolBaseFace;
class CTransitTile;
class gCFRef;
class gCMemFile;
class gCStream;
struct SDocResize;

// The paint cells of one paint layer, one per canvas pixel, in square tiles of
// 128 × 128 cells made only when paint that is not empty first lands in them,
// so an empty or sparse layer costs almost nothing. Beside them lies a
// parallel array of transit tiles holding the stroke in progress.
//
// Geometry: (W >> 7) + 1 tiles per row and (H >> 7) + 1 rows of tiles, one
// tile more than needed when a side is a multiple of 128; every index in the
// program follows this rule, and tiles past the edge simply stay absent.
//
// Threads: slots are read without a lock; a slot changes from null to a tile
// once, by one pointer store under the map's mutex (double-checked creation),
// so a reader sees null or a finished tile. The mutex is taken only to create
// tiles, around the spill file, and while copying into a spilled map. Inside
// it the only other lock ever taken is the undo manager's naming lock (the
// spill file's name), never the other way round. Resizing, copying, emptying,
// moving and spilling run on the interface thread while no stroke or render
// job runs.
//
// A whole map can be spilled to a scratch file and read back: while spilled
// every slot holds the byte offset of its tile's cells in that file (0 for no
// tile) instead of a pointer.
class CPaintCellMap : public gCBaseObject
{
public:
    static constexpr int32_t kTileSize = 128;
    static constexpr int32_t kTileShift = 7;
    static constexpr int64_t kTileBytes = int64_t(kTileSize) * kTileSize * 8;

    // 64 bits per pixel, each pixel a CPaintCell; always 128 × 128, made zero.
    class CPaintCellTile : public CImageBase
    {
    public:
        CPaintCellTile();
        ~CPaintCellTile() override;
        // Gives the cells back to the store they came from.
        void DestroySurface() override;
        // Tiles are never made from the resource file: 10.
        [[nodiscard]] long GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index) override;
        [[nodiscard]] long GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index) override;
        // This tile's cells toward the other tile's by a 16-bit mask (the
        // union of its two bytes as the weight), over the mask's size up to
        // the tile's; 0 with nothing done for a null mask or tile, 5 when a
        // tile has no pixels.
        [[nodiscard]] long MaskMergeTile(CPaintCellTile* other, CImNav16* mask);

    private:
        // The cells came from CTileBlocks rather than the heap.
        bool m_fStoreBlock = false;
    };
    // A navigator over a tile, or any image of cells (CPaintCellTileNav.h).
    class CPaintCellTileNav;

    CPaintCellMap();
    // As the default, then SetSize; a failure leaves the map unsized.
    CPaintCellMap(int32_t width, int32_t height);
    virtual ~CPaintCellMap();

    // --- Stored rows (one channel of a rectangle) ---
    // Rows `firstRow` .. + `rows` of the cursor's rectangle, `width` cells
    // each, raw when `raw` is set, else as runs; one stream write per row.
    [[nodiscard]] virtual long StoreRow(gCStream& stream, CPaintCellNav& nav, CImNav16* mask, int32_t channel,
                                        int32_t width, int32_t firstRow, int32_t rows, int32_t raw);
    // Raw rows `firstRow` .. + `rows` read into the cells through `buffer`.
    [[nodiscard]] virtual long LoadUncompressedRow(gCStream& stream, gCMemFile& buffer, CPaintCellNav& nav,
                                                   int32_t channel, int32_t width, int32_t firstRow, int32_t rows);
    // The complete run-length rows the buffer holds from its position,
    // decoded from `nextRow` on; `nextRow` and `consumed` (bytes of complete
    // rows) move on. A row cut off by the buffer's end is left for the next
    // round; runs that are malformed or overrun their row give 16.
    [[nodiscard]] virtual long LoadCompressedRow(gCMemFile& buffer, CPaintCellNav& nav, int32_t channel,
                                                 int32_t& nextRow, int64_t& consumed);
    CPaintCellMap(const CPaintCellMap&) = delete;
    CPaintCellMap& operator=(const CPaintCellMap&) = delete;

    // Same size as now (and sized): 0, nothing changes. Otherwise every tile,
    // transit tile and the spill file go and the slot arrays are made anew,
    // all empty; 5 when they cannot be (the map is then unsized).
    [[nodiscard]] long SetSize(int32_t width, int32_t height);

    int32_t Width() const { return m_rcMap.right; }
    int32_t Height() const { return m_rcMap.bottom; }
    int32_t TilesPerRow() const { return (m_rcMap.right >> kTileShift) + 1; }
    int32_t TileRows() const { return (m_rcMap.bottom >> kTileShift) + 1; }
    long SlotCount() const { return long(m_aTiles.m_nCount); }
    long IsSized() const { return m_fSized; }
    long IsSpilled() const { return m_pSpillFile != nullptr; }

    // --- Tiles by slot index (the callers keep it in range) ---
    // The tile when present or when noCreate is set (null: none). Otherwise
    // one is made under the mutex; null only when memory ran out.
    CPaintCellTile* GetTile(long index, long noCreate);
    // The same without the mutex, for callers holding a lock of their own.
    CPaintCellTile* GetTileUnsafe(long index, long noCreate);
    // The same over the transit tiles; a tile handed out on the mutex path
    // sets m_fTransitUsed.
    CTransitTile* GetTransitTile(long index, long noCreate);

    // --- Copying and moving ---
    // The source tile's cells into this map's tile at the index: 6 for an
    // index outside the slots; 0 (nothing done) for a null or pixel-less
    // source; 5 when this map's tile cannot be made. Into a spilled map the
    // cells go to the spill file.
    [[nodiscard]] long CopyTile(long index, CPaintCellTile* source);
    // The same without the mutex.
    [[nodiscard]] long CopyTileUnsafe(long index, CPaintCellTile* source);
    // This map becomes a copy of the source's paint at its size; tiles holding
    // only empty cells are left out.
    [[nodiscard]] long Copy(CPaintCellMap& source);
    // Drops all paint (the spill file too); size and transit tiles stay.
    void Zero();
    // Hands every tile (or the spill file) to the destination, which takes
    // this map's size: 6 for a null or unsized destination.
    [[nodiscard]] long MoveContentsToDest(CPaintCellMap* destination);

    // --- Disk spill ---
    // Writes every tile to a new scratch file and frees them; 0 when already
    // spilled. A failure leaves the map in memory, unchanged.
    [[nodiscard]] long Unload();
    // Reads every tile back and deletes the file; 0 when not spilled. A
    // failure leaves the map spilled and whole.
    [[nodiscard]] long Load();

    // --- Row blocks of the painting file: channel 0 colour, 1 height,
    // 2 wet flag, 3 shine, 4 metal; the mask's rectangle (clipped to the
    // map) or the whole map ---
    // The block's size with its 16-byte header, and whether run-length rows
    // (useRle 1) beat raw ones.
    [[nodiscard]] uint64_t CalcRLESize(CImNav16* mask, int32_t channel, int32_t& useRle);
    // Writes the block: raw when `decided` and `raw` are set, run-length when
    // `decided` is set alone, as CalcRLESize chooses otherwise. 6 for an
    // unknown channel or a rectangle that no block can hold.
    [[nodiscard]] long RLECompress(gCStream& stream, CImNav16* mask, int32_t channel, int32_t decided, int32_t raw);
    // Reads a block of the expected channel into the map, sized to it first
    // when `resize` is set, else only into a map of the block's size. A
    // malformed block gives 16 before the map is touched as far as its
    // header shows; rows read before a later fault stay.
    [[nodiscard]] long RLEExpand(gCStream& stream, int32_t channel, int32_t resize);
    // Over a row of stored values: the cells from `start` equal to cell
    // `start`, and the length of the literal run from `start` (it ends with
    // the first cell equal to its right neighbour, or at the row's end).
    static int32_t CountDuplicatePoints(const uint32_t* values, int32_t start, int32_t width, int32_t channel);
    static int32_t CountUniquePoints(const uint32_t* values, int32_t start, int32_t width, int32_t channel);

    // --- Queries and culling; on a spilled map they read its file through
    // one scratch tile and never reload it ---
    // Each present tile's square (not clipped to the map) added to the region.
    void GetActiveBlocks(CRegion& region) const;
    // The smallest rectangle of every non-empty cell that the mask selects
    // (a mask of another size is ignored); (-1, -1, -1, -1) for none.
    gCRect GetLayerActiveArea(CImage16* mask) const;
    // 1 when no present tile holds a non-empty cell.
    long IsBlank() const;
    // 1 when no slot holds a tile, in memory or spilled: nothing was ever
    // painted, or it all went. Reads no cells, so it is cheap at any size.
    long HoldsNoTile() const;
    // 1 when no cell of a present tile has height, shine, wet flag or metal.
    long TestForFlatness() const;
    // Drops every tile whose cells are all empty: 1 when none is left.
    long CullEmptyBlocks();
    // The same for one slot: 1 when the slot is empty afterwards (also for
    // an index past the slots).
    long CullEmptyBlock(uint32_t index);

    // --- Transit merge (interface thread, after the stroke's workers have
    // been joined) ---
    // Every transit tile goes and m_fTransitUsed is cleared.
    void ZeroTransit();
    // The smallest rectangle holding every non-zero transit value, right and
    // bottom exclusive; (-1, -1, -1, -1) when there is none. A spilled map is
    // loaded first and stays loaded.
    gCRect GetLayerActiveTransitArea();
    // Lays the stroke in progress into the cells in one colour, each cell
    // weighted by its coverage through m_rTransitOpacity and the curve, and
    // composited with m_Blend; keepAlpha keeps every cell's alpha. Then the
    // transit is cleared: 0, or 5 when some paint found no tile to land in
    // (the rest is laid). A failed reload of a spilled map is returned with
    // the transit kept.
    [[nodiscard]] long MergeTransit(CPixel colour, uint32_t shine, uint32_t metal, int32_t keepAlpha);
    // The clone brush's merge: each covered cell takes the cell the tool
    // samples at its offset from the source (a canvas's composite or active
    // layer, or a reference panel's image). Any other tool only clears the
    // transit. 5 when the row buffers cannot be made, 24 without a renderer
    // to composite the source, and any failure of a reload or of the row
    // composite, each with the transit kept; otherwise the transit is
    // cleared: 0, or 5 when some paint found no tile to land in.
    [[nodiscard]] long MergeTransit(CToolBaseFace* tool, int32_t keepAlpha);

    // --- Geometry (interface thread, no stroke or render running) ---
    // The record's size, the cells stretched to it or placed at its offset;
    // 6 for a negative side. A spilled map is spilled again afterwards.
    [[nodiscard]] long Resize(const SDocResize* resize);
    // A quarter turn, clockwise for a non-zero direction; the sides swap.
    [[nodiscard]] long RotateDocument90(int32_t clockwise);
    // The new size with the cells transformed by the record, moving only
    // what the mask selects when one is given.
    [[nodiscard]] long Transform(const CDynamicTransformInfo& info, const gCPoint& size, CImage16* mask);

    // --- Filter plug-ins ---
    // Fills the exchange's buffer from the record's rectangle (set 0), or
    // writes the buffer into it (set non-zero; one to one only, 6 at another
    // scale). 6 with nothing touched for a layout the buffer cannot hold or
    // an inverted rectangle; 5 when a tile could not be made (those pixels
    // stay unwritten).
    [[nodiscard]] long GetSetPluginChannelData(CPluginFilterTargetImageData* data, int32_t set);

    // Slots are read by any thread without the lock while one thread may
    // publish a new tile into them; the release store pairs with the acquire
    // load, so a reader that sees the pointer sees the tile's cleared pixels.
    template <class T> static T* ReadSlot(T*& slot)
    {
        return std::atomic_ref<T*>(slot).load(std::memory_order_acquire);
    }
    template <class T> static void PublishSlot(T*& slot, T* tile)
    {
        std::atomic_ref<T*>(slot).store(tile, std::memory_order_release);
    }

    // --- State ---
    CMemBlockT<CPaintCellTile*> m_aTiles;
    CMemBlockT<CTransitTile*> m_aTransitTiles;
    // Set when a transit tile was handed out under the mutex; cleared when
    // the transit tiles are emptied.
    int32_t m_fTransitUsed = 0;
    // The transit merge's blend, strength and coverage curve, set by the
    // painting tool at the start of each stroke.
    CLayerBlend m_Blend;
    float m_rTransitOpacity = 1.0f;
    int32_t m_fTransitCurve = 0;
    float m_rCurveStart = 0.0f;
    float m_rCurveRise = 0.0f;
    float m_rCurveHold = 0.0f;
    float m_rCurveFall = 0.0f;
    float m_rCurveFloor = 0.0f;
    int32_t m_fSized = 0;
    gCRect m_rcMap;
    CMutex m_Mutex;
    gCFRef* m_pSpillFile = nullptr;

private:
    // While spilled a slot holds a 64-bit file offset in the pointer's place.
    static int64_t SlotOffset(CPaintCellTile* const& slot);
    static void SetSlotOffset(CPaintCellTile*& slot, int64_t offset);
    // Every tile, or the spill file and its offsets, goes; the slots stay.
    void DropPaint();
    [[nodiscard]] long CopyTileInto(long index, CPaintCellTile* source, bool locking);
    [[nodiscard]] long CopyTileToSpill(long index, CPaintCellTile& source);
    [[nodiscard]] long NewSpillFile(std::unique_ptr<gCFRef>& ref);
    [[nodiscard]] long WriteSpillFile(gCFRef& ref);
    [[nodiscard]] long ReadSpillFile(CMemBlockT<CPaintCellTile*>& loaded);

    // A tile that was asked for with creation and could not be made leaves
    // its write undone; the cursors carry on regardless, so an operation that
    // rebuilds the map clears this first and checks it afterwards.
    void ClearTileRefused() { std::atomic_ref<int32_t>(m_fTileRefused).store(0, std::memory_order_relaxed); }
    bool TileRefused() { return std::atomic_ref<int32_t>(m_fTileRefused).load(std::memory_order_relaxed) != 0; }
    CPaintCellTile* NoteIfRefused(CPaintCellTile* tile, long index, long noCreate);
    void NoteTileRefused() { std::atomic_ref<int32_t>(m_fTileRefused).store(1, std::memory_order_relaxed); }
    int32_t m_fTileRefused = 0;

    // --- Geometry (CPaintCellMapGeometry.cpp) ---
    // Loads a spilled map, fills a new map of the given size through `fill`,
    // takes its tiles over and spills again: the map is changed whole or
    // not at all.
    template <class Fill> [[nodiscard]] long Rebuild(int32_t width, int32_t height, Fill&& fill);
    // This map's slots, size and transit tiles traded for the other's, which
    // leaves with the old tiles; nothing is allocated or copied.
    void TakeSlotsOf(CPaintCellMap& other);
    // The quarter turn into the new map, band by band; a refused tile turns
    // the finished bands back and answers 5.
    [[nodiscard]] long TurnInto(CPaintCellMap& turned, int32_t clockwise);
    void TurnBack(CPaintCellMap& turned, int32_t clockwise, int32_t bands);
};
