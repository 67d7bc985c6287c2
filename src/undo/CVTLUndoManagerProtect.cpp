#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>

#include "CCanvasFace.h"
#include "CImNav16.h"
#include "CImage16.h"
#include "CImage8.h"
#include "CLayerNavs.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CVTLUndoManager.h"
#include "MessageIds.h"
#include "UndoFileSupport.h"
#include "gCRect.h"

// A saved block is a 16 × 16 square of the document: its column and row,
// then its 256 cells (paint records) or the high bytes of its 256 selection
// mask values (selection records), row by row.

namespace
{
constexpr int32_t kBlockShift = 4;
using UndoFile::kBlockSide;
using UndoFile::kItemHeadBytes;
using UndoFile::WriteHeader;

static_assert(CVTLUndoManager::kBlockItemBytes == kItemHeadBytes + kBlockSide * kBlockSide * sizeof(CPaintCell),
              "a paint block item is its column, its row and 256 cells");
static_assert(CVTLUndoManager::kMaskItemBytes == kItemHeadBytes + kBlockSide * kBlockSide,
              "a mask block item is its column, its row and 256 bytes");

bool IsSelectionRecord(int32_t type)
{
    return type == 25 || type == 26;
}

gCRect BlockSquare(int32_t column, int32_t row)
{
    return gCRect(column * kBlockSide, row * kBlockSide, column * kBlockSide + kBlockSide,
                  row * kBlockSide + kBlockSide);
}

// Cells of a cursor's map can be read here only as they lie: opening a
// cursor on a spilled map would reload it, which takes the map's lock, and
// the map's lock is taken before the undo manager's (its spill file's name),
// never after it.
bool CellsReadable(const CPaintCellNav& nav)
{
    return nav.m_pMap && !nav.m_fNoTiles && !nav.m_pMap->IsSpilled();
}

// The mask value at document cell (x, y); 0 (no blend) off the mask.
uint16_t MaskAt(const CImNav16& mask, int32_t x, int32_t y)
{
    const int32_t mx = x - mask.m_rcRect.left, my = y - mask.m_rcRect.top;
    if (!mask.IsLocked() || !mask.GetPixels() || mx < 0 || my < 0 || mx >= mask.m_nWidth || my >= mask.m_nHeight)
        return 0;
    return mask.Row(my)[mx];
}

// How far a saved cell leans to the scratch cell: the union of the mask's
// two bytes as coverages.
uint32_t MaskWeight(uint16_t m)
{
    return 255u - ((255u - (m >> 8)) * (255u - (m & 255u))) / 255u;
}

std::atomic_ref<uint8_t> Mark(uint8_t* marks, int32_t rowBytes, int32_t column, int32_t row)
{
    return std::atomic_ref<uint8_t>(marks[ptrdiff_t(row) * rowBytes + column]);
}
} // namespace

void CVTLUndoManager::StartProtect(long type, long value, long extra)
{
    if (!StrokeFileOpen())
        return;
    // A record that was never closed goes into the log whole before this
    // one opens; when it cannot, EndProtect has dropped it. Either way no
    // frame is left without its leading header, and the caller that left it
    // open is not there to hear the outcome.
    if (m_nStrokeBytes != 0)
        (void)EndProtect();
    else if (m_fRecordOpen)
        DropStrokeRecord();
    // A visibility change still buffered happened before this stroke, so its
    // record goes first; one that cannot be written is lost to the history
    // alone.
    (void)CommitHideOperation();
    if (IsSelectionRecord(int32_t(type)))
        value = m_pCanvas ? m_pCanvas->HasSelectionMask() : 0;
    m_Header = CUndoBlockHeader{int32_t(type), int32_t(value), int32_t(extra), 0};
    m_nLastRecordType = int32_t(type);
    m_nStrokeBytes = 0;
    m_fRecordOpen = 1;
}

long CVTLUndoManager::ProtectArea(const gCRect& rect, CLayerNavs* navs)
{
    return ProtectBlocks<false>(rect, navs);
}

long CVTLUndoManager::ProtectAreaSafe(const gCRect& rect, CLayerNavs* navs)
{
    return ProtectBlocks<true>(rect, navs);
}

template <bool Locked> long CVTLUndoManager::ProtectBlocks(const gCRect& rect, CLayerNavs* navs)
{
    // Outside a record m_Header may be one just read back for undo, whose
    // count must not grow.
    if (!m_fRecordOpen || !StrokeFileOpen() || !m_imBlockMap)
        return 0;
    void* pixels = nullptr;
    if (m_imBlockMap->Lock(pixels) != 0 || !pixels)
        return 0;
    uint8_t* marks = static_cast<uint8_t*>(pixels);
    const int32_t rowBytes = m_imBlockMap->SW();
    // Right and bottom are exclusive; the shifts round towards minus
    // infinity, so a rectangle reaching left of or above the document starts
    // at block 0.
    const int32_t c0 = std::max(0, rect.left >> kBlockShift);
    const int32_t r0 = std::max(0, rect.top >> kBlockShift);
    const int32_t c1 =
        int32_t(std::min<int64_t>(m_imBlockMap->GetWidth(), (int64_t(rect.right) + 15) >> kBlockShift));
    const int32_t r1 =
        int32_t(std::min<int64_t>(m_imBlockMap->GetHeight(), (int64_t(rect.bottom) + 15) >> kBlockShift));
    long first = 0;
    for (int32_t r = r0; r < r1; ++r)
        for (int32_t c = c0; c < c1; ++c)
        {
            std::atomic_ref<uint8_t> mark = Mark(marks, rowBytes, c, r);
            // A mark only ever goes from 0 to 1 within a record; seeing 1
            // means the block is saved and may be painted over.
            if (mark.load(std::memory_order_acquire))
                continue;
            long result = 0;
            if constexpr (Locked)
            {
                std::lock_guard<CMutex> lock(m_Mutex);
                if (mark.load(std::memory_order_relaxed))
                    continue;
                result = ProtectStrokeBlock(c, r, navs);
                if (result == 0)
                    mark.store(1, std::memory_order_release);
            }
            else
            {
                result = ProtectStrokeBlock(c, r, navs);
                if (result == 0)
                    mark.store(1, std::memory_order_release);
            }
            // A block that could not be saved stays unmarked, so the next
            // call covering it tries again.
            if (result != 0 && first == 0)
                first = result;
        }
    (void)m_imBlockMap->Unlock(); // a plain image's hold has nothing to report
    return first;
}

long CVTLUndoManager::ProtectStrokeBlock(int32_t column, int32_t row, CLayerNavs* navs)
{
    if (!StrokeFileOpen())
        return 0;
    const int32_t type = m_Header.m_nType;
    // Blocks are saved only into records whose items they are: another
    // item size would leave a count that does not measure the payload.
    int64_t bytes = 0;
    if (type == 0)
        bytes = AssemblePaintBlock(column, row, navs);
    else if (CountUnit(type) == kMaskItemBytes)
        bytes = AssembleMaskBlock(column, row);
    if (bytes == 0)
        return 0;
    // Each item is handed to the file before the block counts as saved: a
    // write refused later, from the file's buffer, could no longer say which
    // blocks it lost.
    if (long r = m_pStrokeFile->SetFilePos(m_nStrokeBytes))
        return r;
    if (long r = m_pStrokeFile->WriteBlock(m_aBlockItem, bytes))
        return r;
    if (long r = m_pStrokeFile->Flush())
        return r;
    m_Header.m_nCount += 1;
    m_nStrokeBytes += bytes;
    return 0;
}

int64_t CVTLUndoManager::AssemblePaintBlock(int32_t column, int32_t row, CLayerNavs* navs)
{
    if (!navs || !navs->m_pLayerCells)
        return 0;
    CPaintCellNav& target = *navs->m_pLayerCells;
    std::memcpy(m_aBlockItem, &column, 4);
    std::memcpy(m_aBlockItem + 4, &row, 4);
    CPaintCell* cells = reinterpret_cast<CPaintCell*>(m_aBlockItem + kItemHeadBytes);
    // Cells the layer does not reach are never read back; they are made zero
    // so that no cell of an earlier block lingers in the file.
    std::fill(cells, cells + kBlockSide * kBlockSide, CPaintCell{});
    const gCRect square = BlockSquare(column, row);
    const gCRect clip = square.Intersection(target.m_rcArea);
    if (clip.IsEmpty() || !CellsReadable(target))
        return kBlockItemBytes;

    CPaintCellNav layer(target.m_pMap, &clip);
    // Through a selection the stroke's scratch cells are part of what the
    // block shows, by the mask's weight.
    CPaintCellNav* scratchSource = navs->m_pMask ? navs->m_pScratchCells : nullptr;
    const bool blend = scratchSource && CellsReadable(*scratchSource);
    const gCRect scratchArea = blend ? clip.Intersection(scratchSource->m_rcArea) : gCRect();
    std::optional<CPaintCellNav> scratch;
    if (blend)
        scratch.emplace(scratchSource->m_pMap, &scratchArea);
    for (int32_t y = clip.top; y < clip.bottom; ++y)
    {
        layer.StartAt(0, y - clip.top);
        CPaintCell* out = cells + (y - square.top) * kBlockSide + (clip.left - square.left);
        for (int32_t x = clip.left; x < clip.right; ++x, ++out)
        {
            if (const CPaintCell* cell = layer.GetNext(1))
                *out = *cell;
            if (!blend || !scratchArea.Contains(gCPoint(x, y)))
                continue;
            const uint16_t m = MaskAt(*navs->m_pMask, x, y);
            if (m == 0)
                continue;
            if (const CPaintCell* other = scratch->GetRandomCell(x - scratchArea.left, y - scratchArea.top))
                out->Lerp255(*other, MaskWeight(m));
        }
    }
    return kBlockItemBytes;
}

int64_t CVTLUndoManager::AssembleMaskBlock(int32_t column, int32_t row)
{
    CImage16* image = m_pCanvas ? m_pCanvas->SelectionMask() : nullptr;
    if (!image)
        return 0;
    CImNav16 mask(image, nullptr);
    if (!mask.IsLocked() || !mask.GetPixels())
        return 0;
    std::memcpy(m_aBlockItem, &column, 4);
    std::memcpy(m_aBlockItem + 4, &row, 4);
    uint8_t* bytes = m_aBlockItem + kItemHeadBytes;
    std::memset(bytes, 0, kBlockSide * kBlockSide);
    const gCRect square = BlockSquare(column, row);
    const gCRect clip = square.Intersection(gCRect(0, 0, mask.m_nWidth, mask.m_nHeight));
    for (int32_t y = clip.top; y < clip.bottom; ++y)
    {
        const uint16_t* values = mask.Row(y);
        uint8_t* out = bytes + (y - square.top) * kBlockSide;
        for (int32_t x = clip.left; x < clip.right; ++x)
            out[x - square.left] = uint8_t(values[x] >> 8);
    }
    return kMaskItemBytes;
}

long CVTLUndoManager::EndProtect()
{
    m_fRecordOpen = 0;
    if (!StrokeFileOpen())
        return 0;
    const int32_t type = m_Header.m_nType;
    // A stroke that saved nothing changed nothing worth a step of undo.
    if (type == 0 && m_Header.m_nCount == 0)
    {
        DropStrokeRecord();
        return 0;
    }
    if (m_Header.m_nCount < 0 || m_nStrokeBytes != m_Header.m_nCount * CountUnit(type))
    {
        DropStrokeRecord();
        return 16;
    }
    EnsureSafeUndoFile();
    if (!m_UndoFile.IsOpen())
    {
        DropStrokeRecord();
        return 16;
    }
    if (IsSelectionRecord(type))
        m_Header.m_nExtra = int32_t(m_pCanvas ? m_pCanvas->HasSelectionMask() : 0);
    const int64_t end = m_nFilePos + 2 * kHeaderBytes + m_nStrokeBytes;
    long r = m_UndoFile.SetFilePos(m_nFilePos);
    if (r == 0)
        r = WriteHeader(m_UndoFile, m_Header);
    if (r == 0)
        r = AppendStrokeBufferBlock(m_UndoFile);
    if (r == 0)
        r = WriteHeader(m_UndoFile, m_Header);
    // A write the disk refuses is answered here, before the record counts.
    if (r == 0)
        r = m_UndoFile.Flush();
    if (r != 0)
    {
        // The record is given up rather than kept for later: closed after
        // records that come after it, it would be undone out of order.
        DropStrokeRecord();
        return r;
    }
    m_nFilePos = end;
    (void)m_aFileEnds.SetAt(m_nFileIndex, m_nFilePos); // the current file is always listed
    DropStrokeRecord();
    return SetUIData(msgUndoStateChanged, this, 0);
}

long CVTLUndoManager::AppendStrokeBufferBlock(gCStream& stream)
{
    if (!StrokeFileOpen())
        return 0;
    long result = m_pStrokeFile->Rewind();
    for (int64_t left = m_nStrokeBytes; result == 0 && left > 0;)
    {
        const int64_t n = std::min(left, kCopyBufferBytes);
        result = m_pStrokeFile->ReadBlock(m_aCopyBuffer, n);
        if (result == 0)
            result = stream.WriteBlock(m_aCopyBuffer, n);
        left -= n;
    }
    const long rewound = m_pStrokeFile->Rewind();
    return result ? result : rewound;
}

void CVTLUndoManager::DropStrokeRecord()
{
    m_nStrokeBytes = 0;
    m_Header.m_nCount = 0;
    if (m_imBlockMap)
        m_imBlockMap->Zero();
}
