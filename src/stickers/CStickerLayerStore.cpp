/*
 * Keeps a sticker layer's instance list and its paint cells in step when messages, property edits,
 * clearing, copying, saving or loading change it. The list is the source and the cells are derived
 * from it: edits gather the old and new bounds of what changed in a region, rebuild the instances,
 * then have that region composited again. Undo records are taken before the list or values change,
 * while the old state can still be read. Storage writes the instances as tagged, sized items, and
 * loading rebuilds them and draws the cells from them. Copying is a save to memory followed by a
 * load.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "CCanvasFace.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CRegion.h"
#include "CScriptManagerFace.h"
#include "CStickerInstanceProp.h"
#include "CStickerLayer.h"
#include "CStickerSheet.h"
#include "CStretcher.h"
#include "CUndoRecorder.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "gCMaths.h"
#include "gCMemFile.h"
#include "gCProgress.h"
#include "gCStream.h"

// Messages, properties, clearing and copying, and the stored form of a
// sticker layer.

namespace
{
constexpr uint32_t msgStickerProperties = 0xFF0010F5;
constexpr uint32_t msgDeleteSticker = 0xFF0010F6;
constexpr uint32_t msgStickerSheetSwapped = 0xFF0010FC;
constexpr long kUndoStickersDeleted = 28;
} // namespace

// Pointers arrive packed in the integer value and are cast back by message id. The sheet swap and
// the deletion pass the message on to the paint layer once their own work is done; a properties
// message for this layer's index is answered here and goes no further.
long CStickerLayer::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    if (id == msgStickerSheetSwapped && data && value && flag)
    {
        const auto* old = static_cast<const CStickerSheet*>(data);
        auto* replacement = reinterpret_cast<CStickerSheet*>(static_cast<intptr_t>(value));
        CRegion region;
        // Walks from the top down because the erase below shifts every later index; going down,
        // those have already been visited.
        for (long i = StickerInstanceCount() - 1; i >= 0; --i)
        {
            CStickerInstance& instance = m_aInstances[size_t(i)];
            if (instance.m_Variation.m_pSheet != old)
                continue;
            // The old pixels go with the old sheet: what they covered is
            // drawn again below.
            if (!instance.m_rcBounds.IsEmpty())
                (void)region.AddRect(instance.m_rcBounds);
            // The sticker keeps its number within the new sheet, so that number must exist there.
            // With a replacement of 5 stickers, number 4 is rebuilt and number 5 falls through to
            // the erase.
            if (instance.m_Variation.m_nSticker < replacement->StickerCount())
            {
                CStickerInstanceVariationParam v = instance.m_Variation;
                v.m_pSheet = replacement;
                if (BuildInstance(instance, v) == 0)
                {
                    // The new artwork can cover a different area than the old, so both bounds go
                    // into the region.
                    if (!instance.m_rcBounds.IsEmpty())
                        (void)region.AddRect(instance.m_rcBounds);
                    continue;
                }
            }
            // Reached when the new sheet has no such sticker or when building from it failed.
            // Either way no instance is left pointing at the old sheet.
            m_aInstances.erase(m_aInstances.begin() + i);
        }
        if (!region.IsEmpty())
            (void)RenderChangedStickerRegion(
                region, nullptr); // the list is right; a redraw short of memory shows less
        return CLayer::ProcessData(id, data, value, flag);
    }
    if (id == msgDeleteSticker && value && flag)
    {
        if (LayerLockAll() || PreservePixels())
            return Refuse();
        const auto* prop =
            reinterpret_cast<const CStickerInstanceProp*>(static_cast<intptr_t>(value));
        CCanvasFace* canvas = Canvas();
        if (!canvas)
            return 0;
        CRegion region;
        // The message names its target by layer index, so a sticker layer with another index skips
        // the deletion and just passes the message on.
        if (IndexInCanvas() == prop->m_nLayerIndex && Instance(prop->m_nInstanceIndex))
        {
            const long index = prop->m_nInstanceIndex;
            CUndoRecorder* undo = Undo();
            if (undo)
            {
                // The record is opened and filled while the instance is still in the list, as it
                // is given the instance's values.
                undo->StartProtect(kUndoStickersDeleted, prop->m_nLayerIndex, 0);
                if (long r = undo->ProtectStickerDeleted(prop->m_nLayerIndex, index,
                                                         &Instance(index)->m_Variation))
                {
                    (void)undo->EndProtect();
                    undo->RollBackUndo();
                    return r;
                }
            }
            (void)region.AddRect(Instance(index)->m_rcBounds);
            // The bounds were put in the region just before, since removal takes the instance, and
            // its bounds, out of the list.
            if (long r = RemoveStickerInstance(index, 1))
            {
                // Nothing was deleted: the record of it goes too.
                if (undo)
                {
                    (void)undo->EndProtect();
                    undo->RollBackUndo();
                }
                return r;
            }
            if (undo)
                if (long r = undo->EndProtect())
                    return r;
            CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
            CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
            if (script && script->State() == 1)
                if (long r = script->ScriptDeleteSticker(prop->m_nLayerIndex, index))
                    return r;
            if (!region.IsEmpty())
            {
                // Removal cleared all cells under the sticker, including those of neighbours
                // overlapping it; this draws the neighbours back.
                gCProgress progress(100, gCString(), 0);
                if (long r = RenderChangedStickerRegion(region, &progress))
                    return r;
            }
        }
        return CLayer::ProcessData(id, data, value, flag);
    }
    if (id == msgStickerProperties && value)
    {
        auto* prop = reinterpret_cast<CStickerInstanceProp*>(static_cast<intptr_t>(value));
        if (IndexInCanvas() == prop->m_nLayerIndex)
            return StickerProperties(*prop, flag);
    }
    return CLayer::ProcessData(id, data, value, flag);
}

// With `apply` zero, fills the record from the instance and changes nothing. Otherwise moves the
// instance to the asked position, gives it the record's values and redraws. The sheet, sticker
// number and bounds in the record are outputs only and are not read back.
long CStickerLayer::StickerProperties(CStickerInstanceProp& prop, long apply)
{
    if (!Canvas() || IndexInCanvas() != prop.m_nLayerIndex)
        return 0;
    CStickerInstance* instance = Instance(prop.m_nInstanceIndex);
    if (!instance)
        return 0;
    if (!apply)
    {
        const CStickerInstanceVariationParam& v = instance->m_Variation;
        prop.m_ptOrigin = v.m_ptOrigin;
        prop.m_rScale = v.m_rScale;
        prop.m_rAngle = v.m_rAngle;
        prop.m_rHueShift = v.m_rHueShift;
        prop.m_rLightnessShift = v.m_rLightnessShift;
        prop.m_rSaturationShift = v.m_rSaturationShift;
        prop.m_rOpacity = v.m_rOpacity;
        prop.m_pxShadowColour = v.m_pxShadowColour.Value();
        prop.m_rShadowBlur = v.m_rShadowBlur;
        prop.m_nShadowOffsetX = v.m_ptShadowOffset.x;
        prop.m_nShadowOffsetY = v.m_ptShadowOffset.y;
        prop.m_rcBounds = instance->m_rcBounds;
        prop.m_pSheet = v.m_pSheet;
        prop.m_nStickerIndex = v.m_nSticker;
        // Set to the present position, so a caller that reads the record, edits other values and
        // applies it does not move the sticker.
        prop.m_nNewPosition = prop.m_nInstanceIndex;
        return 0;
    }
    if (LayerLockAll() || PreservePixels())
        return Refuse();
    const long from = prop.m_nInstanceIndex;
    // In a list of 3, a wanted position of 9 becomes 2 and -4 becomes 0. The list cannot be empty
    // here, as the instance was found, so the upper limit is at least 0.
    const long to = std::clamp<long>(prop.m_nNewPosition, 0, StickerInstanceCount() - 1);
    prop.m_nNewPosition = int32_t(to);
    CUndoRecorder* undo = Undo();
    CRegion region;
    if (to != from)
    {
        // Only one record is made per edit: a move hands over the old values together with both
        // positions, and an edit in place uses the plain change record below.
        if (undo)
            if (long r = undo->ProtectStickerZOrderChanged(prop.m_nLayerIndex, from, to,
                                                           &instance->m_Variation))
                return r;
        MoveStickerInstance(from, to);
        prop.m_nInstanceIndex = int32_t(to);
        // The pointer named a slot in the list, not the sticker; after the move the sticker sits
        // in slot `to`, so it is fetched again.
        instance = Instance(to);
    }
    else if (undo)
        if (long r = undo->ProtectStickerChanged(prop.m_nLayerIndex, from, &instance->m_Variation))
            return r;
    if (!instance->m_rcBounds.IsEmpty())
        (void)region.AddRect(instance->m_rcBounds);
    // Starts from the present values so that the sheet and sticker number, which the record does
    // not set, carry over.
    CStickerInstanceVariationParam v = instance->m_Variation;
    v.m_ptOrigin = prop.m_ptOrigin;
    v.m_rScale = prop.m_rScale;
    v.m_rAngle = prop.m_rAngle;
    v.m_rHueShift = prop.m_rHueShift;
    v.m_rLightnessShift = prop.m_rLightnessShift;
    v.m_rSaturationShift = prop.m_rSaturationShift;
    // Whatever asks, an opacity outside 0 to 1 would break the composite.
    v.m_rOpacity = std::isnan(prop.m_rOpacity) ? 0.0f : std::clamp(prop.m_rOpacity, 0.0f, 1.0f);
    v.m_pxShadowColour = prop.m_pxShadowColour;
    v.m_rShadowBlur = prop.m_rShadowBlur;
    v.m_ptShadowOffset = gCPoint(prop.m_nShadowOffsetX, prop.m_nShadowOffsetY);
    if (long r = BuildInstance(*instance, v))
        return r;
    // The region already holds the old bounds. A sticker moved from one side to the other needs
    // both: the old place to be cleared, the new one to be drawn.
    if (!instance->m_rcBounds.IsEmpty())
        (void)region.AddRect(instance->m_rcBounds);
    gCProgress progress(100, gCString(), 0);
    return RenderChangedStickerRegion(region, &progress);
}

long CStickerLayer::Clear()
{
    if (LayerLockAll() || PreservePixels())
        return Refuse();
    // The list must be emptied along with the cells, or the next composite would draw the stickers
    // back.
    m_aInstances.clear();
    return CLayer::Clear();
}

// Goes through the stored form in a memory file, so the instances here are built anew rather than
// shared with the source. Returns 6 unless both layers are sticker layers.
long CStickerLayer::Copy(const CLayerBase* source)
{
    const auto* other = dynamic_cast<const CStickerLayer*>(source);
    if (!other || LayerType() != kLayerSticker || other->LayerType() != kLayerSticker)
        return 6;
    gCMemFile file;
    gCProgress progress(100, gCString(), 0);
    // Saving reads the source without changing it; the writer is not const.
    if (long r = const_cast<CStickerLayer*>(other)->SaveLayerData(&file, 1, 0, nullptr, &progress))
        return r;
    // The size comes before the load, because loading builds the instances against this layer's
    // limits and composites within its width and height.
    if (long r = SetSize(other->Width(), other->Height()))
        return r;
    // Writing left the position at the end; the load reads from the current position.
    if (long r = file.SetFilePos(0))
        return r;
    if (long r = LoadLayerData(&file, file.Length(), &progress))
        return r;
    return RebuildThumbnail(gCRPoint(float(Width()), float(Height())));
}

// Writes one outer block, a 4-byte tag and an 8-byte length, holding items with the same kind of
// head. The items are gathered in memory first because the outer length comes before them. Nothing
// at all is written when no item remains.
long CStickerLayer::SaveExtraLayerData(gCStream* stream, CImNav16* mask)
{
    if (!stream)
        return 6;
    gCMemFile items;
    for (const CStickerInstance& instance : m_aInstances)
    {
        if (mask)
        {
            // A mask keeps or drops a sticker whole, by the one mask pixel under its origin. An
            // origin at x 120.2 with the mask's left at 100 looks at column 20. Origins outside
            // the mask are dropped, as are those on values of 0x8000 or more.
            const long x =
                RoundFloatToLong(instance.m_Variation.m_ptOrigin.x) - mask->m_rcRect.left;
            const long y = RoundFloatToLong(instance.m_Variation.m_ptOrigin.y) - mask->m_rcRect.top;
            if (x < 0 || y < 0 || x >= mask->m_nWidth || y >= mask->m_nHeight || !mask->m_pPixels ||
                mask->Row(int32_t(y))[x] >= 0x8000)
                continue;
        }
        const int64_t head = items.GetFilePos();
        if (long r = items.WriteUint32(kTagInstance))
            return r;
        // Holds the place of the size, known only once the data is written.
        if (long r = items.WriteInt64(0))
            return r;
        if (long r = instance.SaveData(items))
            return r;
        const int64_t end = items.GetFilePos();
        // 12 is the item's head alone: 4 bytes of tag and 8 of size.
        if (end == head + 12)
        {
            // Nothing to say about it (no sheet): no empty item is left.
            if (long r = items.SetLength(uint64_t(head)))
                return r;
            if (long r = items.SetFilePos(head))
                return r;
            continue;
        }
        if (long r = items.SetFilePos(head + 4))
            return r;
        // The size leaves out the head. An item starting at 0 with 100 bytes of data ends at 112,
        // and 100 is written at offset 4.
        if (long r = items.WriteInt64(end - head - 12))
            return r;
        // Back to the end, or the next item would be written over this one's data.
        if (long r = items.SetFilePos(end))
            return r;
    }
    const int64_t bytes = items.Length();
    if (bytes == 0)
        return 0;
    if (long r = stream->WriteUint32(kTagInstances))
        return r;
    if (long r = stream->WriteInt64(bytes))
        return r;
    return stream->WriteStream(&items, 0, uint64_t(bytes));
}

long CStickerLayer::ParseLoadLayerDataBlock(gCStream* stream, uint32_t tag, int64_t& length,
                                            gCProgress* progress)
{
    if (tag != kTagInstances)
        return CLayer::ParseLoadLayerDataBlock(stream, tag, length, progress);
    if (!stream)
        return 6;
    m_aInstances.clear();
    // The cells are drawn again from the instances at the end, so what they held must go first;
    // otherwise the stickers would be composited over it.
    m_mapPaintCells.Zero();
    const int64_t start = stream->GetFilePos();
    // Checked against what the stream still holds before any memory is asked for, so a damaged
    // length cannot demand a huge buffer.
    if (length <= 0 || length > stream->Length() - start)
        return length <= 0 ? 5 : 16;
    std::vector<uint8_t> payload;
    try
    {
        payload.resize(size_t(length));
    }
    catch (const std::bad_alloc&)
    {
        return 5;
    }
    if (long r = stream->ReadBlock(payload.data(), length))
        return r;
    gCMemFile items;
    if (long r = items.WriteBlock(payload.data(), length))
        return r;
    if (long r = items.SetFilePos(0))
        return r;
    long failure = 0;
    int64_t at = 0;
    while (at < length && !failure)
    {
        uint32_t itemTag = 0;
        int64_t size = 0;
        // An item needs its full 12-byte head. In a block of 112 bytes with one item of 100, `at`
        // goes from 0 to 12 to 112 and the loop ends; 5 stray bytes after it would give 16.
        if (length - at < 12 || items.ReadUint32(itemTag) || items.ReadInt64(size))
        {
            failure = 16;
            break;
        }
        at += 12;
        if (itemTag != kTagInstance || size < 0 || size > length - at)
        {
            failure = 16;
            break;
        }
        CStickerInstance instance;
        // An instance that loads without a sheet has nothing to build, yet is kept so that it
        // holds its place in the order.
        if (long r = instance.LoadData(items, size))
            failure = r;
        else if (long b = instance.m_Variation.m_pSheet
                              ? BuildInstance(instance, instance.m_Variation)
                              : 0)
            failure = b;
        else
            m_aInstances.push_back(std::move(instance));
        // The next item is found from the stated size, not from where the reading stopped, so data
        // that `LoadData` leaves unread is stepped over.
        at += size;
        if (!failure)
            if (long r = items.SetFilePos(at))
                failure = r;
    }
    // What was read so far stays, drawn.
    const gCRect layer(0, 0, int32_t(Width()), int32_t(Height()));
    // Runs from index 0 upwards, since later stickers must land on top of earlier ones.
    for (long i = 0; i < StickerInstanceCount(); ++i)
    {
        gCRect changed;
        (void)AddStickerIntoLayer(i, layer,
                                  changed); // an instance that cannot draw stays in the list
    }
    return failure;
}

long CStickerLayer::LoadLayerData(gCStream* stream, int64_t length, gCProgress* progress)
{
    if (long r = CLayer::LoadLayerData(stream, length, progress))
        return r;
    if (StickerInstanceCount() == 1)
        (void)RebuildThumbnail(
            gCRPoint(float(Width()), float(Height()))); // a thumbnail is a view of the cells
    const gCRect change = m_rcThumbnailChange;
    if (!change.IsEmpty())
        (void)UpdateThumbnailImage(change, gCRPoint(float(change.Width()), float(change.Height())),
                                   nullptr, nullptr);
    return 0;
}

// When the layer has exactly one sticker and it is built, the thumbnail shows that sticker fitted
// to the whole thumbnail, whatever the area, mask or its place on the layer. Other cases, and
// thumbnails or layers under 2 pixels a side, take the paint layer's way.
long CStickerLayer::UpdateThumbnailImage(const gCRect& area, const gCRPoint& layerSize,
                                         CImage16* mask, CLayer* maskLayer)
{
    CImage& thumbnail = m_imThumbnail;
    if (StickerInstanceCount() != 1 || !m_aInstances[0].m_imBuilt || !thumbnail.HasPixels() ||
        thumbnail.GetWidth() < 2 || thumbnail.GetHeight() < 2 || layerSize.x < 2.0f ||
        layerSize.y < 2.0f)
        return CLayer::UpdateThumbnailImage(area, layerSize, mask, maskLayer);
    CImage* built = m_aInstances[0].m_imBuilt.get();
    // Remembered so that the image is left in the state it was found in.
    const bool wasCompressed = built->IsCompressed() != 0;
    if (wasCompressed)
        if (long r = built->Decompress())
            return r;
    const gCRect fitted =
        gCRect::FitInside(gCRect(0, 0, built->GetWidth(), built->GetHeight()),
                          gCRect(0, 0, thumbnail.GetWidth(), thumbnail.GetHeight()));
    long r = 0;
    {
        // The navigators live only within this block, so they are gone before the image they point
        // into is compressed again.
        CImNav whole(&thumbnail);
        CImNav part(&thumbnail, &fitted);
        CImNav source(built);
        if (!whole.m_pPixels || !part.m_pPixels || !source.m_pPixels)
            r = 5;
        else
        {
            // The fitted rectangle may not fill the thumbnail, so all of it is cleared first;
            // otherwise older pixels would show around the sticker.
            whole.Fill(CPixel(0u));
            r = CStretcher::StretchHiQ(&part, &source);
        }
    }
    if (wasCompressed)
        (void)built->Compress(); // a plain built image is still the built image
    return r;
}
