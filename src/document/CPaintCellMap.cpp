#include "CPaintCellMap.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "CPaintCell.h"
#include "CPaintCellTileHold.h"
#include "CTileBlocks.h"
#include "CTransitTile.h"
#include "CUndoRecorder.h"
#include "CVTLBackboneFace.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCString.h"

// The spill file holds tiles exactly as they lie in memory; that is its
// little-endian layout only on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "spill files are tiles as they lie in memory");
static_assert(CPaintCellMap::kTileBytes == int64_t(CPaintCellMap::kTileSize) * CPaintCellMap::kTileSize *
                                               int64_t(sizeof(CPaintCell)));
// While spilled, a tile slot carries a 64-bit file offset in place of a pointer.
static_assert(sizeof(CPaintCellMap::CPaintCellTile*) >= sizeof(int64_t));
static_assert(sizeof(uintptr_t) >= sizeof(int64_t));

using CTile = CPaintCellMap::CPaintCellTile;
using namespace PaintCellTiles;

namespace
{
// A 128 × 128 tile with its pixels; null when either could not be had.
template <class T> T* NewTile()
{
    std::unique_ptr<T> tile(new T);
    if (!tile || !tile->HasPixels())
        return nullptr;
    return tile.release();
}

// The tile of a slot, made when it is missing and creation is asked for:
// read without a lock, then (with a mutex) read again under it before the
// new tile is published, so a slot never gets two tiles. The tile is made
// before the lock is taken: making one means zeroing a block and, for fresh
// memory, page faults, and the workers of a stroke entering new ground would
// otherwise make their tiles one at a time. A thread that loses the race
// for a slot frees its own and takes the winner's. A tile handed out by the
// second look (found or made there) sets *handedOut, under the mutex.
template <class T>
T* FetchSlot(CMemBlockT<T*>& slots, long index, long noCreate, CMutex* mutex, int32_t* handedOut)
{
    if (index < 0 || static_cast<unsigned long>(index) >= slots.m_nCount)
        return nullptr;
    T*& slot = slots.m_pData[index];
    T* tile = CPaintCellMap::ReadSlot(slot);
    if (tile || noCreate)
        return tile;
    std::unique_ptr<T> made(NewTile<T>());
    std::unique_lock<CMutex> lock;
    if (mutex)
        lock = std::unique_lock<CMutex>(*mutex);
    tile = CPaintCellMap::ReadSlot(slot);
    if (!tile && made)
    {
        tile = made.release();
        CPaintCellMap::PublishSlot(slot, tile);
    }
    if (tile && handedOut)
        *handedOut = 1;
    return tile;
}

template <class T> void DeleteAll(CMemBlockT<T*>& slots)
{
    for (unsigned long i = 0; i < slots.m_nCount; ++i)
    {
        delete slots.m_pData[i];
        slots.m_pData[i] = nullptr;
    }
}

long ReadTileAt(gCFile& file, int64_t offset, int64_t fileLength, unsigned char* cells)
{
    long result = CheckSpillOffset(offset, fileLength);
    if (!result)
        result = file.SetFilePos(offset);
    if (!result)
        result = file.ReadBlock(cells, CPaintCellMap::kTileBytes);
    return result;
}

// Removes a spill file from the disk. A file that cannot be removed only
// costs scratch space in the private temporary folder; the map's state moves
// on regardless, so the result is not passed up.
void DeleteFileOf(gCFRef& ref)
{
    (void)gCFileIO::FileDelete(ref);
}
} // namespace

// --- Slots as offsets while spilled ---

int64_t CPaintCellMap::SlotOffset(CPaintCellTile* const& slot)
{
    return int64_t(reinterpret_cast<uintptr_t>(slot));
}

void CPaintCellMap::SetSlotOffset(CPaintCellTile*& slot, int64_t offset)
{
    slot = reinterpret_cast<CPaintCellTile*>(uintptr_t(offset));
}

// --- Tiles ---

CPaintCellMap::CPaintCellTile::CPaintCellTile()
{
    SetDepth(64);
    static_assert(CTileBlocks::kBlockBytes == size_t(kTileBytes));
    if (void* block = CTileBlocks::Take())
    {
        m_nWidth = m_nHeight = kTileSize;
        m_pPixels = static_cast<unsigned char*>(block);
        m_fHasPixels = 1;
        m_fStoreBlock = true;
        return;
    }
    // A tile that could not get its pixels is told apart by HasPixels.
    (void)Create(kTileSize, kTileSize);
}

CPaintCellMap::CPaintCellTile::~CPaintCellTile()
{
    DestroySurface();
}

void CPaintCellMap::CPaintCellTile::DestroySurface()
{
    if (!m_fStoreBlock)
    {
        CImageBase::DestroySurface();
        return;
    }
    CTileBlocks::Give(m_pPixels);
    m_pPixels = nullptr;
    m_fHasPixels = 0;
    m_fStoreBlock = false;
}

long CPaintCellMap::CPaintCellTile::GetFromRes(int32_t, gCFile*, gCResourceIndex*)
{
    return 10;
}

long CPaintCellMap::CPaintCellTile::GetFromRes(const gCString&, gCFile*, gCResourceIndex*)
{
    return 10;
}

// --- Construction and size ---

CPaintCellMap::CPaintCellMap() = default;

CPaintCellMap::CPaintCellMap(int32_t width, int32_t height)
{
    // A failure leaves the map unsized, which its users check.
    (void)SetSize(width, height);
}

CPaintCellMap::~CPaintCellMap()
{
    DeleteAll(m_aTransitTiles);
    DropPaint();
}

void CPaintCellMap::DropPaint()
{
    if (m_pSpillFile)
    {
        DeleteFileOf(*m_pSpillFile);
        delete m_pSpillFile;
        m_pSpillFile = nullptr;
        // The slots were offsets, not tiles.
        if (m_aTiles.m_nCount)
            std::memset(static_cast<void*>(m_aTiles.m_pData), 0, m_aTiles.m_nCount * sizeof(CPaintCellTile*));
        return;
    }
    DeleteAll(m_aTiles);
}

long CPaintCellMap::SetSize(int32_t width, int32_t height)
{
    if (m_fSized && width == m_rcMap.right && height == m_rcMap.bottom)
        return 0;
    m_fSized = 0;
    DropPaint();
    DeleteAll(m_aTransitTiles);
    // Both arrays are emptied before either grows, so a failure cannot leave
    // slots behind that name tiles just deleted.
    (void)m_aTiles.Resize(0, 0); // freeing always succeeds
    (void)m_aTransitTiles.Resize(0, 0);
    m_rcMap = gCRect();
    const int64_t perRow = (int64_t(width) >> kTileShift) + 1;
    const int64_t rows = (int64_t(height) >> kTileShift) + 1;
    const int64_t count = perRow > 0 && rows > 0 ? perRow * rows : 0;
    if (!m_aTiles.Resize(static_cast<unsigned long>(count), 1) ||
        !m_aTransitTiles.Resize(static_cast<unsigned long>(count), 1))
    {
        (void)m_aTiles.Resize(0, 0);
        return 5;
    }
    m_rcMap = gCRect(0, 0, width, height);
    m_fSized = 1;
    return 0;
}

// --- Tile access ---

CPaintCellMap::CPaintCellTile* CPaintCellMap::GetTile(long index, long noCreate)
{
    if (m_pSpillFile)
        return nullptr;
    return NoteIfRefused(FetchSlot(m_aTiles, index, noCreate, &m_Mutex, nullptr), index, noCreate);
}

CPaintCellMap::CPaintCellTile* CPaintCellMap::GetTileUnsafe(long index, long noCreate)
{
    // The caller's own lock serialises creation; readers elsewhere still go
    // through the fast path without one, so the store is a publication too.
    if (m_pSpillFile)
        return nullptr;
    return NoteIfRefused(FetchSlot(m_aTiles, index, noCreate, nullptr, nullptr), index, noCreate);
}

// A tile asked to be made that could not be: the cursors drop such writes
// without a word, so the operations that must not lose paint ask afterwards.
CPaintCellMap::CPaintCellTile* CPaintCellMap::NoteIfRefused(CPaintCellTile* tile, long index, long noCreate)
{
    if (!tile && !noCreate && index >= 0 && static_cast<unsigned long>(index) < m_aTiles.m_nCount)
        NoteTileRefused();
    return tile;
}

CTransitTile* CPaintCellMap::GetTransitTile(long index, long noCreate)
{
    // The stroke merge walks the transit tiles only when one was handed out
    // on the mutex path; the fast path returns tiles that path has counted.
    return FetchSlot(m_aTransitTiles, index, noCreate, &m_Mutex, &m_fTransitUsed);
}

// --- Copying and moving ---

long CPaintCellMap::CopyTile(long index, CPaintCellTile* source)
{
    return CopyTileInto(index, source, true);
}

long CPaintCellMap::CopyTileUnsafe(long index, CPaintCellTile* source)
{
    return CopyTileInto(index, source, false);
}

long CPaintCellMap::CopyTileInto(long index, CPaintCellTile* source, bool locking)
{
    if (index < 0 || static_cast<unsigned long>(index) >= m_aTiles.m_nCount)
        return 6;
    if (!source || !source->HasPixels())
        return 0;
    if (std::atomic_ref<gCFRef*>(m_pSpillFile).load(std::memory_order_acquire))
    {
        if (!locking)
            return CopyTileToSpill(index, *source);
        std::lock_guard<CMutex> lock(m_Mutex);
        if (m_pSpillFile)
            return CopyTileToSpill(index, *source);
    }
    CPaintCellTile* tile = locking ? GetTile(index, 0) : GetTileUnsafe(index, 0);
    if (!tile)
        return 5;
    const CPaintCellTileHold from(source);
    const CPaintCellTileHold to(tile);
    if (from.Cells() && to.Cells())
        std::memcpy(to.Cells(), from.Cells(), size_t(kTileBytes));
    return 0;
}

long CPaintCellMap::CopyTileToSpill(long index, CPaintCellTile& source)
{
    // A source that cannot be read writes nothing and, above all, gives the
    // slot no offset: an offset at the end of the file with no tile behind
    // it would make the next Load fail.
    const CPaintCellTileHold from(&source);
    if (!from.Cells())
        return 0;
    gCFile file;
    long result = file.Open(m_pSpillFile, 0);
    if (result)
        return result;
    CPaintCellTile*& slot = m_aTiles.m_pData[index];
    int64_t offset = SlotOffset(slot);
    const bool append = offset == 0;
    if (append)
    {
        offset = file.GetFileLength();
        if (offset < kSpillHeaderBytes)
            result = 16;
    }
    if (!result)
        result = file.SetFilePos(offset);
    if (!result)
        result = file.WriteBlock(from.Cells(), kTileBytes);
    const long closed = file.Close();
    if (!result)
        result = closed;
    // A tile appended in part stays unnamed: the slot keeps its 0.
    if (!result && append)
        SetSlotOffset(slot, offset);
    return result;
}

long CPaintCellMap::Copy(CPaintCellMap& source)
{
    if (&source == this)
        return 0;
    const bool wasSpilled = IsSpilled();
    if (m_fSized && source.Width() == Width() && source.Height() == Height())
        Zero();
    else if (const long sized = SetSize(source.Width(), source.Height()))
        return sized;

    // Reading a spilled source goes through one scratch tile.
    gCFile sourceFile;
    std::unique_ptr<CPaintCellTile> scratch;
    int64_t sourceLength = 0;
    if (source.IsSpilled())
    {
        scratch.reset(new CPaintCellTile);
        if (!scratch)
            return 24;
        if (!scratch->HasPixels())
            return 5;
        if (const long opened = sourceFile.Open(source.m_pSpillFile, 1))
            return opened;
        sourceLength = sourceFile.GetFileLength();
    }
    const CPaintCellTileHold scratchCells(scratch.get());

    // A map that was spilled stays spilled: its copy goes straight into a new
    // spill file behind the count word.
    gCFile spill;
    int64_t running = kSpillHeaderBytes;
    if (wasSpilled)
    {
        if (const long unloaded = Unload())
            return unloaded;
        if (const long opened = spill.Open(m_pSpillFile, 0))
            return opened;
        if (const long placed = spill.SetFilePos(running))
            return placed;
    }

    const unsigned long count = std::min(m_aTiles.m_nCount, source.m_aTiles.m_nCount);
    long result = 0;
    for (unsigned long i = 0; i < count && !result; ++i)
    {
        CPaintCellTile* const slot = source.m_aTiles.m_pData[i];
        if (!slot)
            continue;
        std::optional<CPaintCellTileHold> held;
        const unsigned char* cells = nullptr;
        if (scratch)
        {
            result = ReadTileAt(sourceFile, SlotOffset(slot), sourceLength, scratchCells.Cells());
            cells = scratchCells.Cells();
        }
        else
            cells = held.emplace(slot).Cells();
        if (result || !cells || !AnyCellHas(cells, kNotEmptyBits))
            continue;
        if (wasSpilled)
        {
            result = spill.WriteBlock(cells, kTileBytes);
            if (!result)
            {
                SetSlotOffset(m_aTiles.m_pData[i], running);
                running += kTileBytes;
            }
            continue;
        }
        CPaintCellTile* tile = NewTile<CPaintCellTile>();
        if (!tile)
        {
            result = 5;
            continue;
        }
        m_aTiles.m_pData[i] = tile;
        const CPaintCellTileHold to(tile);
        if (to.Cells())
            std::memcpy(to.Cells(), cells, size_t(kTileBytes));
    }
    if (wasSpilled)
    {
        const long closed = spill.Close();
        if (!result)
            result = closed;
    }
    return result;
}

void CPaintCellMap::Zero()
{
    DropPaint();
}

long CPaintCellMap::MoveContentsToDest(CPaintCellMap* destination)
{
    if (!destination || !destination->m_fSized || destination == this)
        return 6;
    if (destination->Width() == Width() && destination->Height() == Height())
        destination->Zero();
    else if (const long sized = destination->SetSize(Width(), Height()))
        return sized;
    const unsigned long count = std::min(m_aTiles.m_nCount, destination->m_aTiles.m_nCount);
    for (unsigned long i = 0; i < count; ++i)
    {
        destination->m_aTiles.m_pData[i] = m_aTiles.m_pData[i];
        m_aTiles.m_pData[i] = nullptr;
    }
    destination->m_pSpillFile = m_pSpillFile;
    m_pSpillFile = nullptr;
    return 0;
}

// --- Disk spill ---

long CPaintCellMap::NewSpillFile(std::unique_ptr<gCFRef>& ref)
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CUndoRecorder* undo = backbone ? backbone->UndoManager() : nullptr;
    if (!undo)
        return 24;
    // The reference is made before the name, so that running out of memory
    // leaves no file behind.
    ref.reset(new gCFRef);
    if (!ref)
        return 24;
    // The recorder makes the file itself, exclusively, and takes its naming
    // lock inside this map's mutex: the one nesting of locks a map allows.
    const gCString path = undo->CreateUniqueUndoFileName();
    if (path.IsEmpty())
        return 24;
    if (ref->SetFileReference(path) != 0)
    {
        // The path could not be held: the file just made is removed by name.
        (void)gCFileIO::FileDelete(path);
        ref.reset();
        return 24;
    }
    return 0;
}

long CPaintCellMap::WriteSpillFile(gCFRef& ref)
{
    gCFile file;
    long result = file.Open(&ref, 0);
    if (result)
        return result;
    result = file.WriteUint32(static_cast<uint32_t>(m_aTiles.m_nCount));
    for (unsigned long i = 0; i < m_aTiles.m_nCount && !result; ++i)
    {
        CPaintCellTile* tile = m_aTiles.m_pData[i];
        if (!tile)
            continue;
        const CPaintCellTileHold cells(tile);
        result = cells.Cells() ? file.WriteBlock(cells.Cells(), kTileBytes) : 16;
    }
    const long closed = file.Close();
    return result ? 16 : (closed ? 16 : 0);
}

long CPaintCellMap::Unload()
{
    if (std::atomic_ref<gCFRef*>(m_pSpillFile).load(std::memory_order_acquire))
        return 0;
    std::lock_guard<CMutex> lock(m_Mutex);
    if (m_pSpillFile)
        return 0;
    std::unique_ptr<gCFRef> ref;
    if (const long made = NewSpillFile(ref))
        return made;
    if (const long written = WriteSpillFile(*ref))
    {
        DeleteFileOf(*ref);
        return written;
    }
    // Only a complete file turns tiles into offsets, in slot order as written.
    int64_t offset = kSpillHeaderBytes;
    for (unsigned long i = 0; i < m_aTiles.m_nCount; ++i)
    {
        CPaintCellTile*& slot = m_aTiles.m_pData[i];
        if (!slot)
            continue;
        delete slot;
        SetSlotOffset(slot, offset);
        offset += kTileBytes;
    }
    std::atomic_ref<gCFRef*>(m_pSpillFile).store(ref.release(), std::memory_order_release);
    return 0;
}

long CPaintCellMap::ReadSpillFile(CMemBlockT<CPaintCellTile*>& loaded)
{
    gCFile file;
    long result = file.Open(m_pSpillFile, 1);
    if (result)
        return result;
    const int64_t length = file.GetFileLength();
    uint32_t count = 0;
    result = file.ReadUint32(count);
    if (!result && count != m_aTiles.m_nCount)
        result = 16;
    if (result)
        return result;
    if (!loaded.Resize(m_aTiles.m_nCount, 1))
        return 5;
    for (unsigned long i = 0; i < m_aTiles.m_nCount; ++i)
    {
        const int64_t offset = SlotOffset(m_aTiles.m_pData[i]);
        if (!offset)
            continue;
        if (CheckSpillOffset(offset, length))
            return 16;
        CPaintCellTile* tile = NewTile<CPaintCellTile>();
        if (!tile)
            return 24;
        loaded.m_pData[i] = tile;
        const CPaintCellTileHold cells(tile);
        if (!cells.Cells())
            continue;
        if ((result = ReadTileAt(file, offset, length, cells.Cells())))
            return result;
    }
    return 0;
}

long CPaintCellMap::Load()
{
    if (!std::atomic_ref<gCFRef*>(m_pSpillFile).load(std::memory_order_acquire))
        return 0;
    std::lock_guard<CMutex> lock(m_Mutex);
    if (!m_pSpillFile)
        return 0;
    // Tiles are read into an array of their own, so the map keeps every
    // offset until the whole file has come back: a failure leaves it spilled
    // and whole, its file kept for another try.
    CMemBlockT<CPaintCellTile*> loaded;
    if (const long result = ReadSpillFile(loaded))
    {
        DeleteAll(loaded);
        return result;
    }
    std::swap(m_aTiles.m_nCount, loaded.m_nCount);
    std::swap(m_aTiles.m_pData, loaded.m_pData);
    DeleteFileOf(*m_pSpillFile);
    delete m_pSpillFile;
    std::atomic_ref<gCFRef*>(m_pSpillFile).store(nullptr, std::memory_order_release);
    return 0;
}
