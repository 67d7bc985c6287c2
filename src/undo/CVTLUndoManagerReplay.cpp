#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "CAppBase.h"
#include "CCanvasFace.h"
#include "CColouredPaperInfo.h"
#include "CImNav16.h"
#include "CImage16.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CPaintCell.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CRegion.h"
#include "CSelectionUtilsFace.h"
#include "StickerParamIO.h"
#include "CStickerLayerFace.h"
#include "CTextLayerFace.h"
#include "CVTLBackdropFace.h"
#include "CVTLUndoManager.h"
#include "MessageIds.h"
#include "UndoFileSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCMemFile.h"
#include "gCProgress.h"
#include "gCStringTable.h"

// Replay walks one record of the log. Positions were settled when the record
// was read: after an undo the boundary stands at the record's start, after a
// redo at its end, so a replay that stops part way never leaves the log
// pointing inside a record.

using UndoFile::kBlockSide;
using UndoFile::kItemHeadBytes;
using UndoFile::ReadHeader;

// Named, so that its helpers never meet another file's in a unity build.
namespace undoreplay
{
constexpr int64_t kPaintCellBytes = CVTLUndoManager::kBlockItemBytes - kItemHeadBytes;
constexpr int64_t kMaskBytes = CVTLUndoManager::kMaskItemBytes - kItemHeadBytes;
// The title of the sticker replay's progress in the application's strings.
constexpr uint32_t esProgressRestoringStickers = 0xB2D05ECA;

constexpr int32_t kTypeStroke = 0;
constexpr int32_t kTypeLayerAutoAdded = 3;
constexpr int32_t kTypeLayerTypeFixed = 9;
constexpr int32_t kTypeBeforeClear = 10;
constexpr int32_t kTypeSelection = 25;
constexpr int32_t kTypeSelectionMoved = 26;
constexpr int32_t kTypeStickerAdded = 27;
constexpr int32_t kTypeStickerDeleted = 28;
constexpr int32_t kTypeStickerChanged = 29;
constexpr int32_t kTypeStickerZOrder = 30;
constexpr int32_t kTypeColouredPaper = 34;
constexpr int32_t kTypePaper = 35;

// The square of block (column, row) inside a `width` × `height` area; empty
// for a block outside it, whatever the item's numbers (a damaged item must
// not reach cells that are not there).
gCRect BlockSquare(const uint8_t* item, int32_t width, int32_t height, int32_t& column, int32_t& row)
{
    std::memcpy(&column, item, 4);
    std::memcpy(&row, item + 4, 4);
    const int64_t left = int64_t(column) * kBlockSide, top = int64_t(row) * kBlockSide;
    if (column < 0 || row < 0 || left >= width || top >= height)
        return gCRect();
    return gCRect(int32_t(left), int32_t(top), int32_t(std::min<int64_t>(left + kBlockSide, width)),
                  int32_t(std::min<int64_t>(top + kBlockSide, height)));
}

gCString StringOf(uint32_t id)
{
    const gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, 0) : gCString();
}

// One sticker item as the records write it: the instance index, the
// variation's fields, and for a stacking item the new index.
struct SStickerItem
{
    int32_t m_nIndex = 0;
    CStickerInstanceVariationParam m_Param;
    int32_t m_nNewIndex = 0;
};

[[nodiscard]] long ReadStickerItem(gCStream& stream, bool zOrder, SStickerItem& item)
{
    if (long r = stream.ReadInt32(item.m_nIndex))
        return r;
    if (long r = ReadStickerParam(stream, item.m_Param))
        return r;
    return zOrder ? stream.ReadInt32(item.m_nNewIndex) : 0;
}

// The parameters of an item, written over the ones it held.
[[nodiscard]] long RewriteStickerParam(gCStream& stream, int64_t itemPos,
                                       const CStickerInstanceVariationParam& param)
{
    if (long r = stream.SetFilePos(itemPos + 4))
        return r;
    return WriteStickerParam(stream, param);
}
static_assert(kStickerParamBytes + 4 == CVTLUndoManager::kStickerItemBytes, "an item is its index and parameters");

// A new, empty sticker layer in place of `old`, at its index, the active
// index kept; null when none can be made, the stack then unchanged.
CStickerLayerFace* ReplaceByStickerLayer(CLayerManager& layers, CLayerBase* old)
{
    // A group entry stands for its whole group: taking it out would take the
    // members' paint with it or leave the group without its end.
    const long type = old->LayerType();
    if (type == CLayerBase::kLayerGroupOpen || type == CLayerBase::kLayerGroupClosed ||
        type == CLayerBase::kLayerGroupEnd)
        return nullptr;
    const long index = layers.LayerIndex(old);
    if (index < 0)
        return nullptr;
    const int32_t active = layers.m_nActiveLayer;
    // The new layer goes in below the old one before the old one goes, so a
    // layer that cannot be made leaves the stack as it was. Nothing is
    // recorded: the replay is not a change the user made.
    if (layers.AddNewLayer(0, 0, CLayerBase::kLayerSticker, index, 0) != 0)
        return nullptr;
    CLayerBase* added = layers.Layer(index);
    if (const long at = layers.LayerIndex(old); at >= 0)
        layers.DeleteLayerNoUndo(at);
    layers.SetActiveLayer(active);
    if (!added || added->LayerType() != CLayerBase::kLayerSticker)
        return nullptr;
    return dynamic_cast<CStickerLayerFace*>(added);
}

gCString TrimmedPath(const gCString& text)
{
    std::u16string path(text.c_str());
    const auto blank = [](char16_t c) { return c == u'\t' || c == u' ' || c == u'\n' || c == u'\r'; };
    while (!path.empty() && blank(path.back()))
        path.pop_back();
    size_t first = 0;
    while (first < path.size() && blank(path[first]))
        ++first;
    return gCString(path.substr(first).c_str());
}
} // namespace undoreplay

long CVTLUndoManager::DoUndoRedo(long undo)
{
    if (!m_pCanvas)
        return 0;
    // A visibility change still buffered is the latest change of all, so it
    // goes into the log before the step looks for its record.
    (void)CommitHideOperation(); // one that cannot be written is lost to the history alone
    m_nLastRecordType = -1;
    if (!(undo ? CanUndo() : CanRedo()))
        return 0;
    CLayerManager* layers = LayerManager();
    const long count = layers ? layers->m_aLayers.GetSize() : 0;
    if (count <= 0)
        return 0;
    const long active = m_pCanvas->ActiveLayerIndex();
    if (active < 0 || active >= count)
        m_pCanvas->SetActiveLayerIndex(0);
    if (ReplayEditedTextLayer(undo))
        return 0;
    (void)SetBackboneData(msgUndoReplayBegins, this, 0); // a notice; nothing is asked back

    gCStream* stream = nullptr;
    if (long r = GetBuffer(stream, undo))
        return r;
    long result = 0;
    bool endStep = false;
    switch (m_Header.m_nType)
    {
    case undoreplay::kTypeStroke:
        result = ReplayStroke(undo, endStep);
        break;
    case undoreplay::kTypeSelection:
    case undoreplay::kTypeSelectionMoved:
        result = ProcessSelectionUndoBuffer(undo);
        break;
    case undoreplay::kTypeStickerAdded:
    case undoreplay::kTypeStickerDeleted:
    case undoreplay::kTypeStickerChanged:
    case undoreplay::kTypeStickerZOrder:
        result = ProcessStickerInstanceBuffer(undo);
        break;
    case undoreplay::kTypeColouredPaper:
        result = ProcessColouredBitmapPaperChange(*stream, undo);
        break;
    case undoreplay::kTypePaper:
        result = ProcessPaperChange(*stream);
        break;
    default:
        if (m_Header.m_nType >= 1 && m_Header.m_nType <= 33 && m_Header.m_nType != 31)
            result = ReplayLayerEvent(*stream, undo, endStep);
        break;
    }
    if (endStep)
        return result;
    // After a redo the file stands wherever the replay left it; the next
    // record is written or read from the boundary.
    if (!undo)
        (void)m_UndoFile.SetFilePos(m_nFilePos); // every reader and writer positions itself again
    (void)SetUIData(msgUndoStateChanged, this, 0); // the interface's answer changes nothing here
    m_pCanvas->PassRedraw();
    if (undo)
        CheckForAutoUndoEvents();
    return result;
}

bool CVTLUndoManager::ReplayEditedTextLayer(long)
{
    // Undo and redo alike toggle the text being edited between its two
    // states; the log is left alone.
    CLayerManager* layers = LayerManager();
    if (!layers)
        return false;
    auto* text = dynamic_cast<CTextLayerFace*>(layers->ActiveLayer());
    if (!text || !text->TextEditable())
        return false;
    (void)text->DoUndo(); // a failed toggle leaves the text as it was
    return true;
}

int32_t CVTLUndoManager::PeekUndoRecordType()
{
    CUndoBlockHeader header;
    if (m_nFilePos - kHeaderBytes >= kHeaderBytes)
    {
        if (m_UndoFile.SetFilePos(m_nFilePos - kHeaderBytes) != 0 || ReadHeader(m_UndoFile, header) != 0)
            return 0;
        return header.m_nType;
    }
    // The record before lies at the end of the nearest earlier file that
    // holds one; that file is only looked at, the current one stays.
    for (long k = m_nFileIndex - 1; k >= 0; --k)
    {
        const int64_t end = m_aFileEnds[k];
        if (end - kHeaderBytes < kHeaderBytes)
            continue;
        gCFRef ref;
        gCFile file;
        if (ref.SetFileReference(m_aUndoFileNames[k]) != 0 || file.Open(&ref, 1) != 0)
            return 0;
        const long r = file.SetFilePos(end - kHeaderBytes) == 0 ? ReadHeader(file, header) : 16;
        (void)file.Close(); // read only: nothing to lose
        return r == 0 ? header.m_nType : 0;
    }
    return 0;
}

void CVTLUndoManager::CheckForAutoUndoEvents()
{
    if (!CanUndo())
        return;
    const int32_t type = PeekUndoRecordType();
    if (type == undoreplay::kTypeLayerAutoAdded || type == undoreplay::kTypeLayerTypeFixed || type == undoreplay::kTypeBeforeClear)
        (void)DoUndoRedo(1); // the step's callers never look at its result either
}

long CVTLUndoManager::ReplayStroke(long undo, bool& passOver)
{
    CLayerManager* layers = LayerManager();
    const long count = layers ? layers->m_aLayers.GetSize() : 0;
    const long index = std::clamp<long>(m_Header.m_nValue, 0, std::max(0L, count - 1));
    m_Header.m_nValue = int32_t(index);
    CLayerBase* base = layers ? layers->Layer(index) : nullptr;
    CLayer* layer = base && base->LayerType() == CLayerBase::kLayerPaint ? dynamic_cast<CLayer*>(base) : nullptr;
    passOver = true;
    if (!layer)
        return 0;
    layer->SetLayerTypeUnfixed(0);
    CPaintCellMap& map = layer->PaintCellMap();
    const int32_t width = m_pCanvas->DocumentWidth(), height = m_pCanvas->DocumentHeight();
    // Blocks were saved at the canvas's size; over a map of another size
    // they would land on other cells.
    if (!map.IsSized() || map.Width() != width || map.Height() != height)
        return 0;
    passOver = false;

    // The blocks of a record are disjoint squares: a plain list, not a
    // region, which would compare every square with every other one.
    gCArray<gCRect> squares;
    gCRect bounds;
    long result = 0;
    {
        CPaintCellNav nav(&map, nullptr);
        result = ProcessStrokeUndoBuffer(squares, bounds, nav, undo);
    }
    if (result != 0)
        return result;

    const int64_t area = int64_t(bounds.right - bounds.left) * (bounds.bottom - bounds.top);
    std::optional<gCProgress> progress;
    if (area > kReplayProgressArea)
        progress.emplace(squares.GetSize() + 1, gCString(), 0);
    const gCRect mapRect(0, 0, width, height);
    m_pCanvas->ResetInvLut();
    for (long k = 0; k < squares.GetSize(); ++k)
    {
        const gCRect clipped = squares[k].Intersection(mapRect);
        const int32_t left = std::clamp(clipped.left, 0, width - 1);
        const int32_t right = std::clamp(clipped.right, 0, width - 1);
        const int32_t top = std::clamp(clipped.top, 0, height - 1);
        const int32_t bottom = std::clamp(clipped.bottom, 0, height - 1);
        for (int32_t y = top; y <= bottom; ++y)
            m_pCanvas->AddRowExtent(y, left, right);
        m_pCanvas->AddMinMaxY(top, bottom);
        m_pCanvas->AddMinMaxX(left, right);
        if (progress)
            (void)progress->Advance(1); // a cancelled display cannot stop a half-swapped record
    }

    gCRect grown(bounds.left - 1, bounds.top - 1, bounds.right + 1, bounds.bottom + 1);
    grown = squares.GetSize() == 0 ? gCRect() : grown.Intersection(mapRect);
    if (grown.IsEmpty())
        return 0;
    const long previous = m_pCanvas->ActiveLayerIndex();
    m_pCanvas->SetActiveLayerIndex(index);
    if (progress)
        (void)progress->Advance(1); // as above
    result = m_pCanvas->Render(grown, 0);
    m_pCanvas->SetActiveLayerIndex(std::clamp<long>(previous, 0, count - 1));
    if (m_pCanvas->Type() == 0)
        (void)SetBackboneData(msgUndoAreaRestored, m_pCanvas, index); // a notice
    return result;
}

long CVTLUndoManager::ProcessStrokeUndoBuffer(gCArray<gCRect>& squares, gCRect& bounds, CPaintCellNav& nav,
                                              long undo)
{
    squares.RemoveAll();
    bounds = gCRect();
    CPaintCellMap* map = nav.m_pMap;
    if (!map || !m_aTouchedTiles.Resize(static_cast<unsigned long>(std::max(1L, map->SlotCount())), 1))
        return 5;
    long result = 0;
    int64_t position = m_UndoFile.GetFilePos();
    for (int64_t k = 0; k < m_Header.m_nCount && result == 0; ++k, position += kBlockItemBytes)
    {
        result = m_UndoFile.ReadBlock(m_aReplayBlock, kBlockItemBytes);
        gCRect square;
        if (result == 0)
            result = DoUndoRedo(m_aReplayBlock, square, nav);
        // The item takes the cells it replaced, whatever the swap managed:
        // what was exchanged must be exchanged back by the next step.
        const long written = [&] {
            if (long r = m_UndoFile.SetFilePos(position + kItemHeadBytes))
                return r;
            return m_UndoFile.WriteBlock(m_aReplayBlock + kItemHeadBytes, undoreplay::kPaintCellBytes);
        }();
        if (result == 0)
            result = written;
        if (result == 0 && !square.IsEmpty())
        {
            bounds = bounds.IsEmpty() ? square : bounds.Union(square);
            result = squares.Add(square);
        }
    }
    if (result == 0)
    {
        if (!undo)
            m_nFilePos = position + kHeaderBytes;
        m_nStrokeBytes = 0;
    }
    nav.Unlock();
    // Tiles the replay emptied go again, so undo over a bare area leaves it
    // bare.
    for (long k = 0; k < map->SlotCount(); ++k)
        if (m_aTouchedTiles.m_pData[k])
            (void)map->CullEmptyBlock(uint32_t(k)); // 1 or 0: emptied or still painted, both fine
    return result;
}

long CVTLUndoManager::DoUndoRedo(uint8_t* item, gCRect& square, CPaintCellNav& nav)
{
    int32_t column = 0, row = 0;
    square = undoreplay::BlockSquare(item, nav.m_pMap->Width(), nav.m_pMap->Height(), column, row);
    if (square.IsEmpty())
        return 0;
    CPaintCell* stored = reinterpret_cast<CPaintCell*>(item + kItemHeadBytes);
    long result = 0;
    for (int32_t y = square.top; y < square.bottom; ++y)
    {
        nav.StartAt(square.left, y);
        CPaintCell* from = stored + (y - row * kBlockSide) * kBlockSide + (square.left - column * kBlockSide);
        for (int32_t x = square.left; x < square.right; ++x, ++from)
        {
            // Empty stored cells never make a tile; stored paint does.
            CPaintCell* cell = nav.GetNext(from->IsEmpty() ? 1 : 0);
            if (cell)
                std::swap(*cell, *from);
            else if (!from->IsEmpty())
                result = 5;
        }
    }
    const long tile = long(nav.m_pMap->TilesPerRow()) * (square.top >> CPaintCellMap::kTileShift) +
                      (square.left >> CPaintCellMap::kTileShift);
    if (tile < long(m_aTouchedTiles.m_nCount))
        m_aTouchedTiles.m_pData[tile] = 1;
    return result;
}

long CVTLUndoManager::ProcessSelectionUndoBuffer(long undo)
{
    CImage16* image = m_pCanvas->SelectionMask();
    if (!image)
        return 5;
    long result = 0;
    int64_t position = m_UndoFile.GetFilePos();
    {
        CImNav16 mask(image, nullptr);
        if (!mask.IsLocked() || !mask.GetPixels())
            return 5;
        for (int64_t k = 0; k < m_Header.m_nCount && result == 0; ++k, position += kMaskItemBytes)
        {
            result = m_UndoFile.ReadBlock(m_aReplayMask, kMaskItemBytes);
            if (result != 0)
                break;
            int32_t column = 0, row = 0;
            const gCRect square = undoreplay::BlockSquare(m_aReplayMask, mask.m_nWidth, mask.m_nHeight, column, row);
            uint8_t* bytes = m_aReplayMask + kItemHeadBytes;
            for (int32_t y = square.top; y < square.bottom; ++y)
            {
                uint16_t* values = mask.Row(y);
                uint8_t* stored = bytes + (y - row * kBlockSide) * kBlockSide - column * kBlockSide;
                for (int32_t x = square.left; x < square.right; ++x)
                {
                    const uint8_t high = uint8_t(values[x] >> 8);
                    values[x] = uint16_t(stored[x] << 8 | (values[x] & 0xFF));
                    stored[x] = high;
                }
            }
            result = m_UndoFile.SetFilePos(position + kItemHeadBytes);
            if (result == 0)
                result = m_UndoFile.WriteBlock(bytes, undoreplay::kMaskBytes);
        }
    }
    if (result != 0)
        return result;
    if (!undo)
        m_nFilePos = position + kHeaderBytes;
    m_nStrokeBytes = 0;

    const long hasSelection = undo ? m_Header.m_nValue : m_Header.m_nExtra;
    CVTLBackdropFace* backdrop = m_pCanvas->Backdrop();
    m_pCanvas->SetHasSelectionMask(hasSelection ? 1 : 0);
    if (hasSelection)
    {
        if (backdrop)
        {
            backdrop->m_rcSelection = gCRect(0, 0, image->GetWidth(), image->GetHeight());
            backdrop->m_fSelectionEdgeMapChanged = 1;
            if (CSelectionUtilsFace::m_pInstalled)
                CSelectionUtilsFace::m_pInstalled->UpdateBackdropSelectionEdgeMap(m_pCanvas, backdrop);
        }
    }
    else
    {
        if (backdrop)
        {
            backdrop->m_rcSelection = gCRect();
            backdrop->m_fSelectionEdgeMapChanged = 1;
        }
        m_pCanvas->InvalidateClient(1);
    }
    return 0;
}

long CVTLUndoManager::ProcessStickerInstanceBuffer(long undo)
{
    const int32_t type = m_Header.m_nType;
    if (type < undoreplay::kTypeStickerAdded || type > undoreplay::kTypeStickerZOrder)
        return 6;
    CLayerManager* layers = LayerManager();
    CLayerBase* base = layers ? layers->Layer(m_Header.m_nValue) : nullptr;
    if (!base)
        return 6;
    CStickerLayerFace* stickers = base->IsLayerTypeUnfixed() ? nullptr : dynamic_cast<CStickerLayerFace*>(base);
    const bool replaced = !stickers || base->LayerType() != CLayerBase::kLayerSticker;
    if (replaced)
    {
        stickers = undoreplay::ReplaceByStickerLayer(*layers, base);
        if (!stickers)
            return 6;
    }

    m_pCanvas->ResetInvLut();
    const gCString title = undoreplay::StringOf(undoreplay::esProgressRestoringStickers);
    const int64_t count = m_Header.m_nCount;
    gCProgress progress(long(2 * count), title, 0);
    const bool zOrder = type == undoreplay::kTypeStickerZOrder;
    const int64_t unit = CountUnit(type);
    const int64_t start = m_UndoFile.GetFilePos();
    CRegion region;
    long refused = 0;
    for (int64_t n = 0; n < count; ++n)
    {
        const int64_t k = undo ? count - 1 - n : n;
        const int64_t at = start + k * unit;
        undoreplay::SStickerItem item;
        if (long r = m_UndoFile.SetFilePos(at))
            return r;
        if (long r = undoreplay::ReadStickerItem(m_UndoFile, zOrder, item))
            return r;
        const bool insert = (type == undoreplay::kTypeStickerAdded) != (undo != 0);
        long done = 0;
        gCRect bounds;
        if (type == undoreplay::kTypeStickerAdded || type == undoreplay::kTypeStickerDeleted)
        {
            if (insert)
                done = stickers->InsertStickerInstance(item.m_Param, item.m_nIndex, bounds, 0);
            else if (stickers->StickerVariation(item.m_nIndex))
                done = stickers->DeleteStickerInstance(item.m_nIndex, bounds, 0);
        }
        else
        {
            const long from = zOrder && undo ? item.m_nNewIndex : item.m_nIndex;
            if (const CStickerInstanceVariationParam* current = stickers->StickerVariation(from))
            {
                const CStickerInstanceVariationParam previous = *current;
                done = stickers->UpdateStickerInstance(item.m_Param, from, region, 0);
                if (done == 0 && zOrder)
                    stickers->MoveStickerInstance(from, undo ? item.m_nIndex : item.m_nNewIndex);
                if (done == 0)
                {
                    if (long r = undoreplay::RewriteStickerParam(m_UndoFile, at, previous))
                        return r;
                }
            }
        }
        if (done != 0 && refused == 0)
            refused = done;
        if (!bounds.IsEmpty())
            (void)region.AddRect(bounds); // a region short of memory redraws less; the layer stays right
        (void)progress.Advance(1); // the items must all be replayed, cancelled or not
    }
    const int64_t end = start + count * unit + kHeaderBytes;
    if (long r = m_UndoFile.SetFilePos(end))
        return r;
    if (!undo)
        m_nFilePos = end;
    m_nStrokeBytes = 0;

    const long steps = stickers->StickerInstanceCount() + region.GetCount();
    gCProgress redraw(2 * steps, title, 0);
    (void)redraw.Advance(steps); // shows how far the whole replay has come
    const long rendered = stickers->RenderChangedStickerRegion(region, &redraw);
    if (replaced)
        (void)SetUIData(msgCanvasRefresh, this, 1); // a notice: the layer list shows the new layer
    return refused ? refused : rendered;
}

long CVTLUndoManager::ProcessColouredBitmapPaperChange(gCStream& stream, long)
{
    int32_t value = 0;
    if (long r = stream.ReadInt32(value))
        return r;
    CLayerManager* layers = LayerManager();
    if (!layers)
        return 0;
    // The paper in effect now goes into the side file once the stored one
    // is read, so the record then holds what this step replaced.
    CColouredPaperInfo current;
    if (long r = layers->ColourPaperBitmapInfo(&current, 0, 1))
        return r;
    gCMemFile replaced;
    if (long r = current.SaveData(&replaced, value))
        return r;
    gCString text;
    if (m_Header.m_nCount <= 4 || stream.ReadString(text) != 0)
        return 0; // the record names no side file: nothing to restore
    const gCString path = undoreplay::TrimmedPath(text);
    // Only a side file of this history is opened, whatever the record says.
    bool listed = false;
    for (long k = 0; k < m_aSideFileNames.GetSize() && !listed; ++k)
        listed = m_aSideFileNames[k] == path;
    if (path.IsEmpty() || !listed)
        return 0;
    gCFRef ref;
    gCFile side;
    if (ref.SetFileReference(path) != 0 || side.Open(&ref, 1) != 0)
        return 0; // a side file that is gone restores nothing
    CColouredPaperInfo stored;
    int32_t tag = 0;
    int64_t size = 0;
    long r = side.ReadInt32(tag);
    if (r == 0)
        r = side.ReadInt64(size);
    if (r == 0 && (uint32_t(tag) != CColouredPaperInfo::kBlockTag || size < 0 ||
                   size > side.Length() - side.GetFilePos()))
        r = 16;
    if (r == 0)
        r = stored.LoadData(&side, size);
    (void)side.Close(); // read only: nothing to lose
    if (r == 0)
    {
        // The side file now holds the paper being replaced.
        r = side.Open(&ref, 2);
        if (r == 0)
            r = side.WriteStream(&replaced, 0, uint64_t(replaced.Length()));
        const long closed = side.Close();
        if (r == 0)
            r = closed;
    }
    if (r == 0)
        r = layers->ColourPaperBitmapInfo(&stored, 1, value);
    stored.ReleaseImage();
    if (r == 0)
        m_nStrokeBytes = 0;
    return r;
}

long CVTLUndoManager::ProcessPaperChange(gCStream& stream)
{
    int32_t value = 0;
    if (long r = stream.ReadInt32(value))
        return r;
    CLayerManager* layers = LayerManager();
    if (!layers)
        return 0;
    gCString text;
    if (m_Header.m_nCount <= 4 || stream.ReadString(text) != 0)
        return 0; // the record names no side file: nothing to restore
    const gCString path = undoreplay::TrimmedPath(text);
    // Only a side file of this history is opened, whatever the record says.
    bool listed = false;
    for (long k = 0; k < m_aSideFileNames.GetSize() && !listed; ++k)
        listed = m_aSideFileNames[k] == path;
    if (path.IsEmpty() || !listed)
        return 0;
    gCFRef ref;
    gCFile side;
    if (ref.SetFileReference(path) != 0 || side.Open(&ref, 1) != 0)
        return 0; // a side file that is gone restores nothing
    gCMemFile stored;
    long r = stored.WriteStream(&side, 0, uint64_t(side.Length()));
    (void)side.Close(); // read only: nothing to lose
    if (r == 0)
        r = stored.SetFilePos(0);
    // The paper in effect now replaces the stored one in the side file, so
    // that the record then holds what this step replaced.
    gCMemFile replaced;
    if (r == 0)
        r = layers->SavePaperState(&replaced);
    if (r == 0)
    {
        r = side.Open(&ref, 2);
        if (r == 0)
            r = side.WriteStream(&replaced, 0, uint64_t(replaced.Length()));
        const long closed = side.Close();
        if (r == 0)
            r = closed;
    }
    if (r == 0)
        r = layers->RestorePaperState(&stored);
    if (r == 0)
        m_nStrokeBytes = 0;
    return r;
}
