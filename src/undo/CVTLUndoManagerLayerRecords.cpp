/*
 * Writes the undo records for events that change the layer stack or the whole document. The event
 * methods check their input, then give WriteEventRecord a record type, two header values and a
 * lambda for the payload; it opens the record, runs the lambda and closes the record, or abandons
 * it if a write fails. Layers go in as self-measuring blocks, with a count ahead of them where
 * their number varies. A hide change is held in a memory buffer first, so that a second change of
 * the same layer can cancel it, and is written when another record opens or another layer is
 * hidden. The payloads carry no field tags, so the order of the writes is the format. A return of
 * 0 means success, which includes events that need no record.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "CCanvasFace.h"
#include "CColouredPaperInfo.h"
#include "CDynamicTransformInfo.h"
#include "CFrisketWidgetFace.h"
#include "CImNav16.h"
#include "CImage16.h"
#include "CImage8.h"
#include "CLayerBase.h"
#include "CLayerManager.h"
#include "CVTLUndoManager.h"
#include "MessageIds.h"
#include "SDocResize.h"
#include "SLayerProp.h"
#include "gCMemFile.h"
#include "gCProgress.h"

namespace
{
// Record types of the layer and document events.
enum : int32_t
{
    // These numbers are stored in the record header, so changing one would make records already in
    // an undo file read as another event. The list has gaps, such as 19 to 22; a new type must not
    // take a number used elsewhere.
    kLayerAddedType = 1,
    kLayerAddedComplexType = 2,
    kLayerAutoAddedType = 3,
    kLayerDeletedType = 4,
    kLayerMovedType = 5,
    kLayerMergedType = 6,
    kLayerCopiedType = 7,
    kLayerTransformedType = 8,
    kLayerTypeFixedType = 9,
    kBeforeClearType = 10,
    kDocumentFlattenedType = 11,
    kDocumentResizedType = 12,
    kGroupMergedType = 13,
    kGroupTransformedType = 14,
    kDocumentTransformedType = 15,
    kLayerParamsType = 16,
    kGroupAddedType = 17,
    kGroupDeletedType = 18,
    kLayerAdjustedType = 23,
    kLayerConvertedType = 24,
    kDocumentTurnedType = 33,
};

// Layer types that a layer addition records as a plain addition.
bool IsPlainAddition(long type)
{
    // For these types the index and the type in the header are the whole record, with no payload.
    return type == CLayerBase::kLayerUntyped || type == CLayerBase::kLayerPaint ||
           type == CLayerBase::kLayerText || type == CLayerBase::kLayerSticker;
}

bool IsGroupHeader(long type)
{
    // Open and closed are two states of the same header layer. The marker at the other end of a
    // group has its own type, kLayerGroupEnd, and does not pass this test.
    return type == CLayerBase::kLayerGroupOpen || type == CLayerBase::kLayerGroupClosed;
}

long Clamp(long index, long count)
{
    // The count must be at least 1, because std::clamp is undefined when its upper bound lies
    // below its lower one; callers return early on an empty array. With 5 layers, index 7 becomes
    // 4 and index -3 becomes 0.
    return std::clamp(index, 0L, count - 1);
}

// The caller's progress, or one of our own while layers are saved (none
// when that cannot be made: the layers save without one).
class CRecordProgress
{
public:
    explicit CRecordProgress(gCProgress* given) : m_pProgress(given)
    {
        if (!given)
        {
            m_pOwn.reset(new gCProgress(100, gCString(), 0));
            m_pProgress = m_pOwn.get();
        }
    }
    gCProgress* Get() const { return m_pProgress; }

private:
    // Set only when the caller gave no progress, so a given one is never deleted here. The object
    // must outlive the write of the record, since the payload lambdas take the raw pointer from
    // it.
    std::unique_ptr<gCProgress> m_pOwn;
    gCProgress* m_pProgress = nullptr;
};

// Every slot from first to last (inclusive, either order) holds a layer:
// checked before a record opens, so that the count written ahead of the
// blocks promises no block that cannot follow.
bool AllPresent(const gCArray<CLayerBase*>& layers, long first, long last)
{
    // The indexes are not range-checked here; callers pass clamped ones or the bounds of a
    // non-empty array.
    for (long k = std::min(first, last); k <= std::max(first, last); ++k)
        if (!layers[k])
            return false;
    return true;
}

// Layer blocks of layers[first] .. layers[last] in that order (either
// direction).
[[nodiscard]] long WriteLayerBlocks(gCStream& stream, const gCArray<CLayerBase*>& layers,
                                    long first, long last, gCProgress* progress)
{
    const long step = first <= last ? 1 : -1;
    // The end test stands after the write, so the last layer is included in both directions and a
    // single layer is written once. From 6 to 3 the step is -1 and the blocks are 6, 5, 4, 3.
    for (long k = first;; k += step)
    {
        if (long r = CVTLUndoManager::BlockProtectLayer(&stream, layers[k], progress))
            return r;
        if (k == last)
            return 0;
    }
}

[[nodiscard]] long WriteCount(gCStream& stream, long count)
{
    return stream.WriteUint32(uint32_t(count));
}

// Twelve bytes: index, a zero, type. An added group passes the index it was added at; a deleted
// group passes its lower end, as the record header already holds the upper one.
[[nodiscard]] long WriteGroupRecord(gCStream& stream, long index, long type)
{
    if (long r = stream.WriteInt32(int32_t(index)))
        return r;
    if (long r = stream.WriteInt32(0))
        return r;
    return stream.WriteInt32(int32_t(type));
}

// A whole memory file into the stream.
[[nodiscard]] long WriteMemory(gCStream& stream, gCMemFile& memory)
{
    // An empty file adds nothing and counts as success. No length is written either, so the reader
    // must find the end from the data or the record.
    const int64_t length = memory.Length();
    if (length <= 0)
        return 0;
    return stream.WriteBlock(memory.GetBlock()->m_pData, length);
}

// The parameter payload: the number of layers, the index (or -1) and the
// parameter data of that layer (clamped to the stack) or of every layer.
// Built in memory whatever its destination, so that the pending buffer and
// a direct record hold the same bytes, which the replay compares with what
// it writes into memory itself.
// Long texts of text layers go to the side file.
[[nodiscard]] long WriteLayerParams(gCMemFile& memory, long index,
                                    const gCArray<CLayerBase*>& layers, CUndoTextSideFile& texts)
{
    // The scope has to stay alive until the return, as it covers the layer calls in the loop
    // below.
    CUndoTextSideFile::CScope scope(&texts);
    const long count = layers.GetSize();
    if (long r = memory.WriteInt32(int32_t(count)))
        return r;
    // The index is stored as given; only the choice of the layer is clamped. With 5 layers and
    // index 9 the payload is 5, 9 and the data of layer 4.
    if (long r = memory.WriteInt32(int32_t(index)))
        return r;
    const long first = index == -1 ? 0 : Clamp(index, count);
    const long last = index == -1 ? count - 1 : first;
    for (long k = first; k <= last; ++k)
    {
        // The memory already holds the counts and perhaps some layers at this point, so the caller
        // must discard it on an error.
        if (!layers[k])
            return 6;
        if (long r = layers[k]->PersistLayerPropertyUndoData(&memory))
            return r;
    }
    return 0;
}
} // namespace

// Stores one layer as marker, 64-bit length and data. The length is known only after the layer has
// saved itself, so a zero holds its place and is overwritten afterwards; the stream must therefore
// allow seeking. On an error the position is left wherever it was, and WriteEventRecord abandons
// the record.
long CVTLUndoManager::BlockProtectLayer(gCStream* stream, CLayerBase* layer, gCProgress* progress)
{
    if (!stream || !layer)
        return 6;
    if (long r = stream->WriteUint32(kLayerBlockMarker))
        return r;
    const int64_t lengthAt = stream->GetFilePos();
    if (long r = stream->WriteInt64(0))
        return r;
    if (long r = layer->SaveLayerData(stream, 1, 0, nullptr, progress))
        return r;
    const int64_t end = stream->GetFilePos();
    if (long r = stream->SetFilePos(lengthAt))
        return r;
    // The length counts the data alone, without its own 8 bytes. With the length field at 100 and
    // the end at 1108, the data starts at 108 and 1000 is written.
    if (long r = stream->WriteInt64(end - lengthAt - 8))
        return r;
    // Without the return to the end, the next write would land on the layer data just saved.
    return stream->SetFilePos(end);
}

long CVTLUndoManager::WriteLayerProp(gCStream& stream, const SLayerProp& prop)
{
    // The three writes below add up to 4 + 4 + 8 = 16 bytes. A field added to the struct stops the
    // build here until the format is dealt with.
    static_assert(kLayerPropBytes == sizeof(SLayerProp),
                  "every field of the prop record is stored");
    if (long r = stream.WriteInt32(prop.m_nLayer))
        return r;
    if (long r = stream.WriteUint32(prop.m_nUID))
        return r;
    return stream.WriteInt64(prop.m_nValue);
}

long CVTLUndoManager::WriteTransformInfo(gCStream& stream, const CDynamicTransformInfo& transform)
{
    // Guards the size only: two fields of equal size that change places would still pass, so the
    // order of the writes has to be checked by hand.
    static_assert(kTransformBytes == sizeof(CDynamicTransformInfo),
                  "every field of the transform is stored");
    // Five reals take bytes 0 to 19. With the two mirror flags after them, the rasterise flag
    // starts at 20 + 8 = 28; a field inserted before it would move it.
    for (float v : {transform.m_rRotation, transform.m_rScaleX, transform.m_rScaleY,
                    transform.m_rOffsetX, transform.m_rOffsetY})
        if (long r = stream.WriteReal(v))
            return r;
    // The rasterise flag lands at byte 28, where the replay looks for it.
    for (int32_t v :
         {transform.m_fMirrorH, transform.m_fMirrorV, transform.m_fRasterise, transform.m_nMode})
        if (long r = stream.WriteInt32(v))
            return r;
    for (const gCRPoint& corner : transform.m_aCorners)
        for (float v : {corner.x, corner.y})
            if (long r = stream.WriteReal(v))
                return r;
    // In the order of the fields, which is not the stream's own rectangle
    // order.
    const gCRRect& source = transform.m_rcSource;
    for (float v : {source.left, source.top, source.right, source.bottom})
        if (long r = stream.WriteReal(v))
            return r;
    return 0;
}

long CVTLUndoManager::WriteDocResize(gCStream& stream, const SDocResize& resize)
{
    // Eight values of 4 bytes each, 32 in all, written field by field.
    static_assert(kDocResizeBytes == sizeof(SDocResize),
                  "every field of the resize record is stored");
    if (long r = stream.WriteInt32(resize.m_nWidth))
        return r;
    if (long r = stream.WriteInt32(resize.m_nHeight))
        return r;
    if (long r = stream.WriteReal(resize.m_rDPI))
        return r;
    for (int32_t v : {resize.m_nUnits, resize.m_fStretch, resize.m_ptOffset.x, resize.m_ptOffset.y,
                      resize.m_nStretchType})
        if (long r = stream.WriteInt32(v))
            return r;
    return 0;
}

CLayerManager* CVTLUndoManager::LayerManager() const
{
    // Without a canvas there is no manager; callers treat that as having no layer to look up.
    return m_pCanvas ? m_pCanvas->LayerManager() : nullptr;
}

// Frames one record around the payload. The lambda runs before this method returns, so it may
// capture locals by reference, and it must return 0 for success, as any other value abandons the
// record. Callers do their checks first, so that bad input never opens a record.
template <class F>
long CVTLUndoManager::WriteEventRecord(long type, long value, long extra, F&& payload)
{
    // Opening a record also commits a pending hide change, which keeps that change ahead of this
    // one in the log. It may therefore call this method again before the stream comes back.
    gCStream* stream = StartCustomBlockProtect(type, value, extra);
    if (!stream)
    {
        m_fRecordOpen = 0;
        m_nStrokeBytes = 0;
        // Without an undo file the change goes ahead without undo; an open
        // file that refused the header is a write error, and closing would
        // complete a frame whose header is not there.
        return m_UndoFile.IsOpen() ? 16 : 0;
    }
    if (long r = payload(*stream))
    {
        // A record cut short would take back part of a change (a flatten
        // whose layers are missing would lose them all on undo): it is left
        // unclosed, so the log ends where it ended before, and the change
        // goes ahead without undo while the caller hears why.
        m_fRecordOpen = 0;
        m_nStrokeBytes = 0;
        // No record type is -1, so the abandoned record does not pass for the last one written.
        m_nLastRecordType = -1;
        return r;
    }
    return EndCustomBlockProtect();
}

void CVTLUndoManager::DropPendingHide()
{
    // The value -2 stands for nothing pending, because -1 is a valid index that means every layer.
    m_nPendingHideLayer = -2;
    // Length and position 0; only a failed allocation could answer
    // otherwise, and the buffer is then left as large as it was.
    if (m_PendingHideData.SetLength(0) == 0)
        (void)m_PendingHideData.GetBlock()->Resize(2048, 0);
}

// With a change pending for layer 3, a layer added at 3 moves it to 4, one added at 5 leaves it,
// and a group added at 2 moves it to 5. The states -1 and -2 name no single layer and stay as they
// are.
void CVTLUndoManager::ShiftPendingHide(long index, long step)
{
    // The layers of the pending change were counted before the addition;
    // only the layer it stands for moves, the payload keeps the index that
    // holds once the addition is undone again.
    if (m_nPendingHideLayer >= 0 && m_nPendingHideLayer >= index)
        m_nPendingHideLayer += int32_t(step);
}

long CVTLUndoManager::LayerAdded(long index, long type)
{
    if (IsPlainAddition(type))
    {
        // The shift must come before the record: opening the record commits the pending change,
        // which looks its layer up by this index.
        ShiftPendingHide(index, 1);
        return WriteEventRecord(kLayerAddedType, index, type, [](gCStream&) { return 0L; });
    }
    // Other types leave no record and still report success.
    if (!IsGroupHeader(type))
        return 0;
    // The group's header and its end marker.
    ShiftPendingHide(index, 2);
    return WriteEventRecord(kGroupAddedType, index, type,
                            [&](gCStream& stream)
                            { return WriteGroupRecord(stream, index, type); });
}

long CVTLUndoManager::LayerAutoAdded(long index, long type)
{
    // Group headers are not recorded on this path, unlike in LayerAdded.
    if (!IsPlainAddition(type))
        return 0;
    ShiftPendingHide(index, 1);
    return WriteEventRecord(kLayerAutoAddedType, index, type, [](gCStream&) { return 0L; });
}

// Unlike LayerAdded, this stores the full data of the layer, and the type comes from the layer
// itself.
long CVTLUndoManager::LayerAddedComplex(CLayerBase* layer, long index)
{
    if (!layer)
        return 6;
    CRecordProgress progress(nullptr);
    return WriteEventRecord(kLayerAddedComplexType, index, layer->LayerType(),
                            [&](gCStream& stream)
                            { return BlockProtectLayer(&stream, layer, progress.Get()); });
}

long CVTLUndoManager::ProtectLayer(long index, CLayerBase* layer, gCProgress* progress)
{
    if (!layer)
        return 6;
    // A layer whose type is still unfixed is recorded as -1, which keeps that state apart from the
    // type that LayerType would report.
    const long type = layer->IsLayerTypeUnfixed() ? -1 : layer->LayerType();
    CRecordProgress shown(progress);
    return WriteEventRecord(kLayerDeletedType, index, type,
                            [&](gCStream& stream)
                            { return BlockProtectLayer(&stream, layer, shown.Get()); });
}

long CVTLUndoManager::ProtectDeletedGroup(long first, long second,
                                          const gCArray<CLayerBase*>& layers, gCProgress* progress)
{
    const long count = layers.GetSize();
    if (count == 0)
        return 0;
    // The two ends may come in either order. With 2 and 5 in a stack of 8, top is 5 and bottom 2;
    // the record holds a count of 4 and the layers 5, 4, 3, 2, so the upper end comes first.
    const long top = Clamp(std::max(first, second), count);
    const long bottom = Clamp(std::min(first, second), count);
    if (!AllPresent(layers, top, bottom))
        return 6;
    const long type = layers[top]->LayerType();
    CRecordProgress shown(progress);
    return WriteEventRecord(kGroupDeletedType, top, type,
                            [&](gCStream& stream)
                            {
                                if (long r = WriteGroupRecord(stream, bottom, type))
                                    return r;
                                if (long r = WriteCount(stream, top - bottom + 1))
                                    return r;
                                return WriteLayerBlocks(stream, layers, top, bottom, shown.Get());
                            });
}

// Stores only the move itself. The layer supplies the type for the header, and its data is not
// saved, so the progress goes unused.
long CVTLUndoManager::ProtectMovedLayer(const SLayerProp& prop, CLayerBase* layer, gCProgress*)
{
    if (!layer)
        return 6;
    return WriteEventRecord(kLayerMovedType, prop.m_nLayer, layer->LayerType(),
                            [&](gCStream& stream) { return WriteLayerProp(stream, prop); });
}

// Both layers are saved whole, the lower one first, and the header takes the type of the upper
// one. The call has to come before the merge, while both still hold their own content.
long CVTLUndoManager::ProtectMergedLayer(const SLayerProp& prop, CLayerBase* lower,
                                         CLayerBase* upper, gCProgress* progress)
{
    if (!lower || !upper)
        return 6;
    CRecordProgress shown(progress);
    return WriteEventRecord(kLayerMergedType, prop.m_nLayer, upper->LayerType(),
                            [&](gCStream& stream)
                            {
                                if (long r = WriteLayerProp(stream, prop))
                                    return r;
                                if (long r = BlockProtectLayer(&stream, lower, shown.Get()))
                                    return r;
                                return BlockProtectLayer(&stream, upper, shown.Get());
                            });
}

// As with a move, the property record is the whole payload; neither the source nor the copy is
// saved.
long CVTLUndoManager::ProtectCopiedLayer(const SLayerProp& prop, CLayerBase* layer, gCProgress*)
{
    if (!layer)
        return 6;
    return WriteEventRecord(kLayerCopiedType, prop.m_nLayer, layer->LayerType(),
                            [&](gCStream& stream) { return WriteLayerProp(stream, prop); });
}

long CVTLUndoManager::ProtectMergedDocument(const gCArray<CLayerBase*>& layers,
                                            gCProgress* progress)
{
    const long count = layers.GetSize();
    if (count == 0)
        return 0;
    if (!AllPresent(layers, 0, count - 1))
        return 6;
    CRecordProgress shown(progress);
    // The blocks run from layer 0 upwards, so a reader can rebuild the stack by appending. The
    // call must come before the layers are flattened, as they are read here.
    return WriteEventRecord(kDocumentFlattenedType, 0, 0,
                            [&](gCStream& stream)
                            {
                                if (long r = WriteCount(stream, count))
                                    return r;
                                return WriteLayerBlocks(stream, layers, 0, count - 1, shown.Get());
                            });
}

long CVTLUndoManager::ProtectMergedGroup(const SLayerProp& prop, const gCArray<CLayerBase*>& layers,
                                         gCProgress* progress)
{
    const long count = layers.GetSize();
    if (count == 0)
        return 0;
    // The caller's two ends may be in either order, so a copy is stored with the upper one in
    // m_nLayer and the lower in m_nValue. With 2 and 6 in a stack of 5, the 6 is clamped to 4: the
    // copy holds 4 and 2, the count is 3.
    SLayerProp ordered = prop;
    const long top = Clamp(std::max<long>(prop.m_nLayer, long(prop.m_nValue)), count);
    const long bottom = Clamp(std::min<long>(prop.m_nLayer, long(prop.m_nValue)), count);
    ordered.m_nLayer = int32_t(top);
    ordered.m_nValue = bottom;
    if (!AllPresent(layers, top, bottom))
        return 6;
    CRecordProgress shown(progress);
    return WriteEventRecord(kGroupMergedType, top, 0,
                            [&](gCStream& stream)
                            {
                                if (long r = WriteLayerProp(stream, ordered))
                                    return r;
                                if (long r = WriteCount(stream, top - bottom + 1))
                                    return r;
                                // The order is upwards, bottom to top, the reverse of a deleted
                                // group; the reader has to match it.
                                return WriteLayerBlocks(stream, layers, bottom, top, shown.Get());
                            });
}

long CVTLUndoManager::ProtectTransformedLayer(long index, const CDynamicTransformInfo& transform,
                                              gCProgress* progress)
{
    // The layer is taken from the live stack of the canvas, so the index must be valid there at
    // the time of the call. A missing manager or layer is an error here.
    CLayerManager* manager = LayerManager();
    CLayerBase* layer = manager ? manager->Layer(index) : nullptr;
    if (!layer)
        return 6;
    CRecordProgress shown(progress);
    return WriteEventRecord(kLayerTransformedType, index, layer->LayerType(),
                            [&](gCStream& stream)
                            {
                                if (long r = WriteTransformInfo(stream, transform))
                                    return r;
                                return BlockProtectLayer(&stream, layer, shown.Get());
                            });
}

long CVTLUndoManager::ProtectTransformedGroup(const gCArray<CLayerBase*>& layers, long index,
                                              const CDynamicTransformInfo& transform,
                                              gCProgress* progress)
{
    const long count = layers.GetSize();
    if (count == 0)
        return 0;
    const long header = Clamp(index, count);
    // An index that does not name a group header writes nothing and reports success.
    if (!layers[header] || !IsGroupHeader(layers[header]->LayerType()))
        return 0;
    long marker = -1;
    // Looks down from the header for the end marker that names it as parent; the markers of nested
    // groups name another header and are passed over. With the header at 6, an inner group from 4
    // to 2 and the own marker at 0, the scan passes 2 and stops at 0, giving a count of 7.
    for (long k = header - 1; k >= 0; --k)
    {
        if (!layers[k])
            return 0;
        if (layers[k]->LayerType() == CLayerBase::kLayerGroupEnd &&
            layers[k]->GroupParentIndex() == header)
        {
            marker = k;
            break;
        }
    }
    // Without its end marker the extent of the group is unknown, so no record is written.
    if (marker < 0)
        return 0;
    CRecordProgress shown(progress);
    return WriteEventRecord(kGroupTransformedType, header, layers[header]->LayerType(),
                            [&](gCStream& stream)
                            {
                                if (long r = WriteTransformInfo(stream, transform))
                                    return r;
                                if (long r = WriteCount(stream, header - marker + 1))
                                    return r;
                                return WriteLayerBlocks(stream, layers, header, marker,
                                                        shown.Get());
                            });
}

long CVTLUndoManager::ProtectTransformedDocument(const gCArray<CLayerBase*>& layers,
                                                 const CDynamicTransformInfo& transform,
                                                 gCProgress* progress)
{
    const long count = layers.GetSize();
    if (count == 0)
        return 0;
    if (!AllPresent(layers, 0, count - 1))
        return 6;
    CRecordProgress shown(progress);
    // The transform comes first, then the count and the blocks from layer 0 upwards.
    return WriteEventRecord(kDocumentTransformedType, 0, 0,
                            [&](gCStream& stream)
                            {
                                if (long r = WriteTransformInfo(stream, transform))
                                    return r;
                                if (long r = WriteCount(stream, count))
                                    return r;
                                return WriteLayerBlocks(stream, layers, 0, count - 1, shown.Get());
                            });
}

long CVTLUndoManager::ProtectLayerExUndefined(long index, long type)
{
    // The header alone carries this event; the empty payload still passes through
    // WriteEventRecord, so the record is opened and closed like the others.
    return WriteEventRecord(kLayerTypeFixedType, index, type, [](gCStream&) { return 0L; });
}

long CVTLUndoManager::ProtectLayerNextOpIndeterminate(long index, long type)
{
    return WriteEventRecord(kBeforeClearType, index, type, [](gCStream&) { return 0L; });
}

long CVTLUndoManager::ProtectLayerData(long index, const gCArray<CLayerBase*>& layers)
{
    const long count = layers.GetSize();
    if (count == 0)
        return 0;
    // For index -1 the header keeps zeros, which look the same as layer 0; the index in the
    // payload tells the two apart.
    long value = 0;
    long extra = 0;
    if (index != -1)
    {
        CLayerBase* layer = layers[Clamp(index, count)];
        if (!layer)
            return 6;
        // The header keeps the index as given, while the type comes from the clamped layer, the
        // same one whose data WriteLayerParams stores.
        value = index;
        extra = layer->LayerType();
    }
    // Built before the record opens, so a layer that fails to write its parameters leaves the log
    // untouched.
    gCMemFile params;
    if (long r = WriteLayerParams(params, index, layers, m_SideTexts))
        return r;
    return WriteEventRecord(kLayerParamsType, value, extra,
                            [&](gCStream& stream) { return WriteMemory(stream, params); });
}

// Holds a hide change back instead of recording it at once. Hiding 3, then hiding 5, then showing
// 5 leaves one record, for layer 3: the second call commits it and the third cancels the change of
// 5.
long CVTLUndoManager::ProtectHideLayer(long index, const gCArray<CLayerBase*>& layers)
{
    if (layers.GetSize() == 0)
        return 0;
    if (m_nPendingHideLayer != -2 && m_nPendingHideLayer == index)
    {
        // Shown again (or hidden again): the two changes cancel.
        DropPendingHide();
        // No record is written on this path, so the interface is told here that the undo state has
        // changed.
        return SetUIData(msgUndoStateChanged, this, 0);
    }
    // The commit must come first, since it reads the same buffer that the next line fills and then
    // empties it. If it fails, the new change is still kept as pending and the error is returned
    // at the end.
    const long committed = CommitHideOperation();
    if (long r = WriteLayerParams(m_PendingHideData, index, layers, m_SideTexts))
    {
        DropPendingHide();
        return r;
    }
    m_nPendingHideLayer = int32_t(index);
    return committed;
}

long CVTLUndoManager::CommitHideOperation()
{
    if (m_nPendingHideLayer == -2)
        return 0;
    const long index = m_nPendingHideLayer;
    // Set before the record opens, which commits a pending change first.
    m_nPendingHideLayer = -2;
    CLayerManager* manager = LayerManager();
    // For index -1, or a layer that is gone, the type in the header is 0. The header value is 0 in
    // every case, and the real index is in the payload.
    CLayerBase* layer = manager && index >= 0 ? manager->Layer(index) : nullptr;
    const long extra = layer ? layer->LayerType() : 0;
    const long r =
        WriteEventRecord(kLayerParamsType, 0, extra,
                         [&](gCStream& stream) { return WriteMemory(stream, m_PendingHideData); });
    // The buffer is emptied only now because the lambda writes from it. This happens on failure
    // too, so a change that could not be written is not tried again.
    DropPendingHide();
    return r;
}

long CVTLUndoManager::ProtectConvertLayerToPaint(long index)
{
    CLayerManager* manager = LayerManager();
    CLayerBase* layer = manager ? manager->Layer(index) : nullptr;
    // Only a layer with a paint map that is not yet a paint layer needs a record; for the rest, a
    // missing layer included, the call succeeds and does nothing.
    if (!layer || !layer->LayerHasPaintMap() || layer->LayerType() == CLayerBase::kLayerPaint)
        return 0;
    CRecordProgress progress(nullptr);
    return WriteEventRecord(kLayerConvertedType, index, layer->LayerType(),
                            [&](gCStream& stream)
                            { return BlockProtectLayer(&stream, layer, progress.Get()); });
}

long CVTLUndoManager::ProtectRotatedDocument(long direction)
{
    // The header gets the opposite of the direction passed: 0 is stored as 1, any other value as
    // 0.
    return WriteEventRecord(kDocumentTurnedType, direction == 0 ? 1 : 0, 0,
                            [](gCStream&) { return 0L; });
}

long CVTLUndoManager::ProtectAdjustedLayer(long index, CLayerBase* layer, uint32_t messageId,
                                           const void* data, int32_t length)
{
    // Null data is accepted only with length 0. A negative length is refused before it can reach
    // the stream.
    if (!layer || length < 0 || (length > 0 && !data))
        return 6;
    CRecordProgress progress(nullptr);
    return WriteEventRecord(kLayerAdjustedType, index, layer->LayerType(),
                            [&](gCStream& stream)
                            {
                                // The message id and the length take 8 bytes, so with 12 bytes of
                                // data the layer block starts 20 bytes into the payload. The
                                // length is written even when it is 0, so the reader knows where
                                // that block begins.
                                if (long r = stream.WriteUint32(messageId))
                                    return r;
                                if (long r = stream.WriteInt32(length))
                                    return r;
                                if (length > 0)
                                    if (long r = stream.WriteBlock(data, length))
                                        return r;
                                return BlockProtectLayer(&stream, layer, progress.Get());
                            });
}

namespace
{
// The state of every stencil the interface holds, as a transform keeps it:
// the count, then per stencil its id and its state saved without image.
[[nodiscard]] long WriteStencilStates(gCStream& stream, CVTLUndoManager& manager)
{
    // The call below gets the address of this variable to fill in, so it must start at 0 in case
    // nothing answers.
    int32_t count = 0;
    // Without an interface that answers, there are no stencils.
    (void)manager.GetUIData(msgFrisketCount, nullptr, int64_t(reinterpret_cast<intptr_t>(&count)));
    count = std::max(count, 0);
    if (long r = stream.WriteInt32(count))
        return r;
    for (int32_t k = 0; k < count; ++k)
    {
        SFrisketAtIndex request;
        request.m_nIndex = k;
        (void)manager.GetUIData(msgFrisketAtIndex, nullptr,
                                int64_t(reinterpret_cast<intptr_t>(&request)));
        // The count promised a state for every index.
        if (!request.m_pWidget)
            return 16;
        // The state goes through memory and then into the stream after the stencil's id, with no
        // length of its own; a reader has to find its end from the state itself.
        gCMemFile state;
        if (long r = request.m_pWidget->SaveData(state, 0))
            return r;
        if (long r = stream.WriteUint32(request.m_pWidget->UniqueID()))
            return r;
        if (long r = WriteMemory(stream, state))
            return r;
    }
    return 0;
}

// The selection mask of the whole document as 264-byte block items, row
// by row: column, row, then the high bytes of the block's 16 × 16 values.
// None when the canvas has no selection.
[[nodiscard]] long WriteMaskBlocks(gCStream& stream, CCanvasFace* canvas, const CImage8* blockMap)
{
    CImage16* mask = canvas && canvas->HasSelectionMask() ? canvas->SelectionMask() : nullptr;
    if (!mask || !mask->HasPixels() || !blockMap)
        return stream.WriteInt32(0);
    // Rounds up so that a partial block at the edge counts: a width of 100 gives 115 / 16 = 7
    // columns. The size of the block map caps the result.
    const int32_t columns = std::min((canvas->DocumentWidth() + 15) / 16, blockMap->GetWidth());
    const int32_t rows = std::min((canvas->DocumentHeight() + 15) / 16, blockMap->GetHeight());
    if (columns <= 0 || rows <= 0)
        return stream.WriteInt32(0);
    if (long r = stream.WriteInt32(columns * rows))
        return r;
    CImNav16 nav(mask);
    // Two 4-byte coordinates and 16 × 16 = 256 values make 264 bytes.
    uint8_t item[264];
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
        {
            // Bytes outside the mask image stay 0; the replay never reads
            // them.
            std::memset(item, 0, sizeof item);
            std::memcpy(item, &c, 4);
            std::memcpy(item + 4, &r, 4);
            // The bounds on rows and columns keep the reads inside the mask where its last block
            // is only partly covered.
            for (int32_t y = 0; y < 16 && 16 * r + y < mask->GetHeight(); ++y)
            {
                const uint16_t* row = nav.Row(16 * r + y);
                // The value at x 3, y 2 lands at byte 8 + 32 + 3 = 43. Only the high byte is kept,
                // so 0x80FF is stored as 0x80 and the low 8 bits are lost.
                for (int32_t x = 0; x < 16 && 16 * c + x < mask->GetWidth(); ++x)
                    item[8 + 16 * y + x] = uint8_t(row[16 * c + x] >> 8);
            }
            if (long e = stream.WriteBlock(item, sizeof item))
                return e;
        }
    return 0;
}
} // namespace

// Records everything the resize changes: the old size, the request, all layers, the paper
// placement, the stencils and the selection. These are read from live objects, so the call must
// come before the resize. An error in any part abandons the whole record.
long CVTLUndoManager::ProtectResizedDocument(const gCArray<CLayerBase*>& layers,
                                             const SDocResize& resize, gCProgress* progress)
{
    const long count = layers.GetSize();
    if (count == 0)
        return 0;
    CLayerManager* manager = LayerManager();
    // The manager is needed for the paper values further down, so its absence is caught before the
    // record opens.
    if (!manager || !AllPresent(layers, 0, count - 1))
        return 6;
    CRecordProgress shown(progress);
    return WriteEventRecord(
        kDocumentResizedType, 0, 0,
        [&](gCStream& stream)
        {
            // The old document size is taken from layer 0, which exists because the empty case has
            // returned and AllPresent has passed.
            if (long r = stream.WriteInt32(int32_t(layers[0]->Width())))
                return r;
            if (long r = stream.WriteInt32(int32_t(layers[0]->Height())))
                return r;
            if (long r = WriteDocResize(stream, resize))
                return r;
            if (long r = WriteCount(stream, count))
                return r;
            if (long r = WriteLayerBlocks(stream, layers, 0, count - 1, shown.Get()))
                return r;
            // Six reals: the offset and scale of the paper texture, then those of the coloured
            // paper.
            const CColouredPaperInfo& paper = manager->m_cpColouredPaper;
            for (float v : {manager->m_ptPaperTextureOffset.x, manager->m_ptPaperTextureOffset.y,
                            manager->m_rPaperTextureScale, paper.m_ptOffset.x, paper.m_ptOffset.y,
                            paper.m_rScale})
                if (long r = stream.WriteReal(v))
                    return r;
            if (long r = WriteStencilStates(stream, *this))
                return r;
            // The mask comes last and writes at least its count, a 0 when there is no selection,
            // so the payload always ends with this section.
            return WriteMaskBlocks(stream, m_pCanvas, m_imBlockMap);
        });
}
