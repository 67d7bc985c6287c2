// The layer manager's command interpreter: every request the interface, the
// menus and the script player send to the document arrives here by its id.
#include "CLayerManager.h"

#include "CAppBase.h"
#include "CDynamicTransformInfo.h"
#include "CImage.h"
#include "CLayer.h"
#include "CLayerBase.h"
#include "CLayerBlend.h"
#include "CLayerGroupCountInfo.h"
#include "CLayerGroupProperties.h"
#include "CLayerNavs.h"
#include "CPaintCellNav.h"
#include "CPreviewUpdate.h"
#include "CCanvasFace.h"
#include "CQK3RendererFace.h"
#include "CScriptManagerFace.h"
#include "CStickerLayerFace.h"
#include "CTextLayerFace.h"
#include "CUndoRecorder.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "SLayerProp.h"
#include "gCProgress.h"
#include "gCRect.h"
#include "gCResourceObject.h"
#include "gCString.h"

namespace
{
// ProcessLayerCommand uses these ids as labels of one switch, together with msg constants. Two
// equal values there would not compile, so a new id must differ from both sets.
constexpr uint32_t kCmdBackChanged = 0xFF001001;
constexpr uint32_t kCmdGroupCount = 0xFF001003;
constexpr uint32_t kCmdDry = 0xFF001008;
constexpr uint32_t kCmdReWet = 0xFF001009;
constexpr uint32_t kCmdPaperTexture = 0xFF00100A;
constexpr uint32_t kCmdDeleteLayer = 0xFF001011;
constexpr uint32_t kCmdClearLayer = 0xFF001012;
constexpr uint32_t kCmdMergeLayer = 0xFF001013;
constexpr uint32_t kCmdMoveLayer = 0xFF001014;
constexpr uint32_t kCmdCopyLayer = 0xFF001015;
constexpr uint32_t kCmdFlatten = 0xFF001016;
constexpr uint32_t kCmdMergeGroup = 0xFF001017;
constexpr uint32_t kCmdBumpMode = 0xFF00101C;
constexpr uint32_t kCmdTransform = 0xFF001020;
constexpr uint32_t kCmdEndTransform = 0xFF001021;
constexpr uint32_t kCmdCanDelete = 0xFF001024;
constexpr uint32_t kCmdHoldResource = 0xFF001026;
constexpr uint32_t kCmdConvertToPaint = 0xFF001030;
constexpr uint32_t kCmdTextEditable = 0xFF001031;
constexpr uint32_t kCmdIsEmpty = 0xFF001032;
constexpr uint32_t kCmdIsEditable = 0xFF001033;
constexpr uint32_t kCmdIndexByUID = 0xFF001036;
constexpr uint32_t kCmdUIDOfLayer = 0xFF001037;
constexpr uint32_t kCmdMakeActive = 0xFF001038;
constexpr uint32_t kCmdProtectTextLayer = 0xFF001087;
constexpr uint32_t kCmdLayerCountAlso = 0xFF0010DA;
constexpr uint32_t kCmdNameAndType = 0xFF0010DB;
constexpr uint32_t kCmdRasterize = 0xFF00113A;
// Both ends belong to the range, so 0xFF0010DC to 0xFF0010E6 covers eleven ids, which the default
// branch of ProcessLayerCommand passes on together. kCmdNameAndType sits just below the range and
// kCmdTextCursor far above it, which is why each has a case of its own.
constexpr uint32_t kCmdTextFirst = 0xFF0010DC;
constexpr uint32_t kCmdTextLast = 0xFF0010E6;
constexpr uint32_t kCmdTextCursor = 0xFF001163;
constexpr uint32_t kCmdStickerA = 0xFF0010F5;
constexpr uint32_t kCmdStickerB = 0xFF0010F6;
constexpr uint32_t kCmdStickerC = 0xFF0010FC;
constexpr uint32_t kCmdRebuildStickers = 0xFF0010FB;

// Nothing here checks that the address really points to a T: the id alone decides the type, so
// sender and case must agree on it. A value of 0 becomes a null pointer, which the users of the
// result have to test for. The step through intptr_t makes the narrowing explicit where pointers
// are shorter than 64 bits.
template <class T> T* Record(int64_t value)
{
    return reinterpret_cast<T*>(static_cast<intptr_t>(value));
}

// Null without a backbone or without an undo manager. The callers then skip the record and carry
// out the edit all the same.
CUndoRecorder* Undo()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? backbone->UndoManager() : nullptr;
}

// The pixels of a paint layer before a live transform resamples them: the
// whole layer in one area record, made as the canvas makes a stroke's, with
// the layer active while it is made.
void ProtectWholeLayer(CLayerManager& manager, CUndoRecorder& undo, long index)
{
    // An index outside the stack gives a null layer and the cast of null is null again, so this
    // one test covers both a bad index and a layer that is no CLayer.
    auto* paint = dynamic_cast<CLayer*>(manager.Layer(index));
    if (!paint)
        return;
    // The member is written directly, so nobody is notified of the brief change. No return may be
    // added between here and the line that puts the old index back, or the wrong layer would stay
    // active.
    const int32_t active = manager.m_nActiveLayer;
    manager.m_nActiveLayer = int32_t(index);
    undo.StartProtect(0, index, 0);
    {
        // navs only points to nav and to the layer and owns neither. The inner block keeps both
        // objects alive through ProtectArea and destroys them before EndProtect closes the record.
        CPaintCellNav nav(&paint->PaintCellMap(), nullptr);
        CLayerNavs navs;
        navs.m_pLayer = paint;
        navs.m_pLayerCells = &nav;
        // A block that cannot be saved leaves that part without undo; the
        // transform the user asked for still goes ahead.
        (void)undo.ProtectArea(gCRect(0, 0, int32_t(paint->Width()), int32_t(paint->Height())), &navs);
    }
    (void)undo.EndProtect();
    manager.m_nActiveLayer = active;
}

// Flags travel in the property record as reals: whatever nonzero number a layer reports is
// answered as exactly 1. PropertyCommand reads them back by comparing with 0.
float FlagReal(long on)
{
    return on ? 1.0f : 0.0f;
}

// The interface names blend modes by the string ids of their names; an id
// that names no mode means the normal mode.
long ModeFromStringId(uint64_t id, bool bump)
{
    const auto* table = bump ? CLayerBlend::m_anBumpBlendModeTranslationTable : CLayerBlend::m_anBlendModeTranslationTable;
    // The lengths 3 and 28 are repeated in StringIdOfMode and are not derived from the tables.
    // Whoever changes a table must change both places, since a longer table would have its last
    // entries ignored and a shorter one would be read past its end.
    const long size = bump ? 3 : 28;
    for (long i = 0; i < size; ++i)
        if (uint64_t(table[i].m_nStringId) == id)
            return table[i].m_nMode;
    return 0;
}

// The reverse of ModeFromStringId, over the same tables. A mode that is not listed gives 0 as its
// string id.
int64_t StringIdOfMode(long mode, bool bump)
{
    const auto* table = bump ? CLayerBlend::m_anBumpBlendModeTranslationTable : CLayerBlend::m_anBlendModeTranslationTable;
    const long size = bump ? 3 : 28;
    for (long i = 0; i < size; ++i)
        if (table[i].m_nMode == mode)
            return table[i].m_nStringId;
    return 0;
}

// The end marker of a group, kLayerGroupEnd, is not a header, and neither is null, so callers may
// pass the result of a lookup unchecked.
bool IsGroupHeader(const CLayerBase* layer)
{
    return layer && (layer->LayerType() == CLayerBase::kLayerGroupOpen ||
                     layer->LayerType() == CLayerBase::kLayerGroupClosed);
}
} // namespace

// Null also when a script manager exists but is in a state other than recording. Testing the
// pointer is therefore all a caller needs before it writes a script line.
CScriptManagerFace* CLayerManager::RecordingScript()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
    return script && script->State() == CScriptManagerFace::kRecording ? script : nullptr;
}

// With 5 layers, -3 becomes 0 and 7 becomes 4. An empty stack has no valid answer: 0 would become
// -1 and -1 would become 0, so callers check the count before they use the result as an index.
long CLayerManager::ClampedIndex(long index) const
{
    const long count = m_aLayers.GetSize();
    return index < 0 ? 0 : index >= count ? count - 1 : index;
}

// Only the full lock and the pixel lock count here; locks on position or transparency do not stop
// an edit that asks this function. A null layer counts as unlocked.
long CLayerManager::IsLayerLocked(const CLayerBase* layer)
{
    return layer && (layer->LayerLockAll() || layer->PreservePixels());
}

// Has to run before the change, while the layer still has its old data. The result is dropped, so
// a record that fails does not hold up the edit.
void CLayerManager::ProtectLayerDataFor(long index)
{
    if (CUndoRecorder* undo = Undo())
        (void)undo->ProtectLayerData(index, m_aLayers);
}

long CLayerManager::RedrawLayer(CLayerBase* layer)
{
    // Only the blocks the layer paints can look different; without a
    // canvas, or for a layer without cells, the whole canvas renders again.
    if (auto* paint = dynamic_cast<CLayer*>(layer); paint && paint->LayerHasPaintMap() && m_pCanvas)
        return m_pCanvas->RenderOnlyActiveLayerBlocks(paint);
    NotifyRerender();
    return 0;
}

// What value means depends on the id: an index, a layer type or the address of a record. Where a
// command can both read and write, a nonzero flag writes. The return value 0 stands for success as
// well as for a missing record or an unknown id, so a caller cannot learn from it that nothing was
// done.
long CLayerManager::ProcessLayerCommand(uint32_t id, const void* data, int64_t value, long flag)
{
    const long count = m_aLayers.GetSize();
    // The bound itself, 0xFF001000, still belongs to this branch. Of all the ids up to it only
    // msgLoadPaintImage is acted on, and only with flag set.
    if (id <= 0xFF001000u)
    {
        if (id == msgLoadPaintImage && flag)
        {
            NotifyDocumentModified();
            return LoadPaintImage(Record<CImage>(value), 0, 1);
        }
        return 0;
    }

    switch (id)
    {
    case kCmdBackChanged:
        CLayerBase::m_fBackChanged = 0;
        return 0;
    case msgLayerCount:
    case kCmdLayerCountAlso:
        // The answer is written as a long, so the caller's variable must be a long too, unlike the
        // 32-bit one of the can-paste question.
        if (auto* out = Record<long>(value))
            *out = count;
        return 0;
    case kCmdGroupCount:
        if (auto* info = Record<CLayerGroupCountInfo>(value))
            GetLayerCountInGroup(info);
        return 0;
    case msgSetActiveLayer:
        return ActiveIndexCommand(Record<long>(value), flag);
    case msgLayerListChanged:
    case msgAddLayerOfType:
        // Both ids add a layer whose type is in value, msgLayerListChanged included. They differ
        // only in the second argument, which AddLayerCommand hands on to AddNewLayer.
        return AddLayerCommand(long(value), id == msgAddLayerOfType);
    case kCmdDeleteLayer:
        // The last remaining layer is never deleted by this command. A refusal returns 0, just as
        // a deletion that worked may, so the sender has to ask kCmdCanDelete if it wants to know
        // beforehand.
        if (count < 2 || !LayerCanBeDeleted(long(value)))
            return 0;
        NotifyDocumentModified();
        return DeleteLayer(long(value));
    case kCmdClearLayer:
        NotifyDocumentModified();
        return ClearLayer(long(value));
    case kCmdMergeLayer:
    case kCmdMoveLayer:
    case kCmdCopyLayer: {
        auto* prop = Record<SLayerProp>(value);
        if (!prop)
            return 0;
        NotifyDocumentModified();
        // All three share one record type, and the sender gets 0 whatever comes of the work: the
        // result of a merge is dropped on purpose with the cast to void.
        if (id == kCmdMergeLayer)
            (void)MergeLayer(prop, 1);
        else if (id == kCmdCopyLayer)
            CopyLayer(prop, 1);
        else
        {
            MoveLayer(prop, 1);
            NotifyRerender(1);
        }
        return 0;
    }
    case kCmdFlatten:
        NotifyDocumentModified();
        FlattenDocument(1);
        return 0;
    case kCmdMergeGroup:
        NotifyDocumentModified();
        (void)MergeGroup(long(value), 1);
        return 0;
    case msgLayerGroupOpen: {
        auto* prop = Record<SLayerProp>(value);
        if (!prop || count == 0)
            return 0;
        CLayerBase* layer = m_aLayers[ClampedIndex(prop->m_nLayer)];
        if (!IsGroupHeader(layer))
            return 0;
        if (flag)
        {
            // Writing takes 1 for an open group and any other number for a closed one. Reading,
            // below, answers with the layer's type constant instead, so the two directions do not
            // use the same values.
            layer->SetLayerType(prop->m_nValue == 1 ? CLayerBase::kLayerGroupOpen : CLayerBase::kLayerGroupClosed);
            RebuildLayerGroupInfo();
        }
        else
            prop->m_nValue = layer->LayerType();
        return 0;
    }
    case kCmdCanDelete:
        if (auto* prop = Record<SLayerProp>(value))
            prop->m_nValue = LayerCanBeDeleted(prop->m_nLayer);
        return 0;
    case msgOpenLayerParents:
        if (flag && count > 0)
        {
            // The walk starts at the parent, so a closed group named by value itself stays closed;
            // only the groups around it open. If layer 2 lies in the group of header 5, and that
            // in the group of header 8, then 5 opens first and 8 next, and a parent index outside
            // the stack ends the loop.
            long parent = m_aLayers[ClampedIndex(long(value))]->GroupParentIndex();
            // A damaged stack may hold a loop of parents: never more steps
            // than there are layers.
            for (long steps = 0; steps < count && parent >= 0 && parent < count; ++steps)
            {
                CLayerBase* header = m_aLayers[parent];
                if (!IsGroupHeader(header))
                    break;
                if (header->LayerType() == CLayerBase::kLayerGroupClosed)
                    header->SetLayerType(CLayerBase::kLayerGroupOpen);
                parent = header->GroupParentIndex();
            }
            // Once after the whole walk is enough, since the loop follows parent indices and
            // changes nothing but header types.
            RebuildLayerGroupInfo();
        }
        return 0;
    case kCmdConvertToPaint:
        // Not clamped, as many other commands do: a wrong index must not convert some neighbouring
        // layer.
        if (value < 0 || value >= count)
            return 0;
        // Here a failed undo record stops the command before anything is changed, in contrast to
        // ProtectLayerDataFor, whose failures are ignored.
        if (CUndoRecorder* undo = Undo())
            if (const long r = undo->ProtectConvertLayerToPaint(long(value)))
                return r;
        NotifyDocumentModified();
        return ConvertOtherToPaintLayer(long(value));
    case msgLayerByUID:
    case kCmdIndexByUID:
    case kCmdUIDOfLayer:
        return LookupCommand(id, Record<SLayerProp>(value), flag);
    case kCmdMakeActive:
        if (flag)
            SetActiveLayer(long(value));
        return 0;
    case kCmdNameAndType:
        if (auto* record = Record<CLayerNameAndType>(value))
            if (CLayerBase* layer = Layer(record->m_nIndex))
            {
                // An index outside the stack leaves the record as it came, so the sender should
                // fill in name and type beforehand if it needs to notice that.
                record->m_csName = layer->LayerName();
                record->m_nType = int32_t(layer->LayerType());
            }
        return 0;
    case kCmdRasterize:
        (void)DoRasterization(long(value));
        return 0;
    case msgLayerOpacity:
    case msgLayerVisibility:
    case msgLayerBlendMode:
    case kCmdBumpMode:
    case msgLayerName:
    case msgLayerLock:
    case msgLayerPositionLock:
    case msgLayerPaintLock:
    case msgLayerLockAll:
    case msgLayerAnyLock:
    case kCmdIsEmpty:
    case kCmdIsEditable:
        return PropertyCommand(id, Record<SLayerProp>(value), flag);
    case kCmdDry:
    case kCmdReWet:
        return DryCommand(id == kCmdDry, long(value));
    case kCmdPaperTexture:
        // The answer goes out through data, so that argument must point to writable storage
        // although it is declared const. Any negative value means the active layer and one that is
        // too large means the last layer. For a layer that is no CLayer the sender's variable
        // keeps its old content.
        if (!flag && data)
        {
            CLayerBase* layer = value < 0 ? ActiveLayer() : (count ? m_aLayers[ClampedIndex(long(value))] : nullptr);
            if (auto* paint = dynamic_cast<CLayer*>(layer))
                *static_cast<CImage8**>(const_cast<void*>(data)) = paint->PaperTexture();
        }
        return 0;
    case msgLayerGroupProperties:
        if (!flag && count)
            if (auto* properties = Record<CLayerGroupProperties>(value))
                m_aLayers[ClampedIndex(properties->m_nLayerIndex)]->GetLayerGroupProperties(*properties);
        return 0;
    case kCmdProtectTextLayer:
        if (flag)
        {
            // Here value is the address of a layer, not an index. The layer is read only after
            // LayerIndex has found it in the stack.
            const long index = LayerIndex(Record<CLayerBase>(value));
            if (index >= 0 && m_aLayers[index]->LayerType() == CLayerBase::kLayerText)
                ProtectLayerDataFor(index);
        }
        return 0;
    case kCmdTransform:
        return TransformCommand(long(value));
    case kCmdEndTransform:
        return EndTransformCommand(long(value));
    case kCmdTextEditable:
        return TextEditableCommand(Record<long>(value), flag);
    case kCmdHoldResource:
        // The pool deletes what it holds; listing an object twice would
        // delete it twice.
        if (auto* resource = Record<gCResourceObject>(value); resource && m_ResourcePool.GetIndex(resource) < 0)
            (void)m_ResourcePool.Add(resource);
        return 0;
    case msgResourceHeld:
        // The object asked about comes in through data and the answer leaves through value; if
        // either is null, nothing is written.
        if (auto* held = Record<long>(value); held && data)
            *held = IsResourceHeld(static_cast<const gCResourceObject*>(data)) ? 1 : 0;
        return 0;
    case msgPrepareFilterTarget:
    case msgPostFilter:
        return ProcessFilterCommand(id, value);
    case msgFilterImageData:
        return ProcessPluginFilterImageData(Record<CPluginFilterTargetImageData>(value), flag);
    case msgLayerThumbnailSize:
        return ThumbnailSizeCommand(Record<long>(value), flag);
    case msgLayerPreview:
        return PreviewCommand(Record<CPreviewUpdate>(value));
    case msgLayerThumbnail:
        // The sender receives the address of the layer's thumbnail, not a copy, and must not
        // delete it. Setting null first gives a defined answer for a bad index or a layer without
        // a thumbnail of this kind.
        if (auto** out = static_cast<CImage**>(const_cast<void*>(data)))
        {
            *out = nullptr;
            if (auto* paint = dynamic_cast<CLayer*>(Layer(long(value))))
                *out = &paint->Thumbnail();
        }
        return 0;
    case kCmdTextCursor:
        return ForwardToTextLayer(id, data, value, flag);
    case kCmdStickerA:
    case kCmdStickerB:
    case kCmdStickerC:
    {
        // Every sticker layer hears it, also after one of them failed.
        long first = 0;
        // Results of 0, 5 and 3 from three stickers give 5: the first failure is reported and
        // later ones are dropped.
        for (long i = 0; i < count; ++i)
            if (auto* sticker = dynamic_cast<CStickerLayerFace*>(m_aLayers[i]))
                if (const long r = sticker->ProcessData(id, data, value, flag); r && !first)
                    first = r;
        return first;
    }
    case kCmdRebuildStickers: {
        bool any = false;
        // One progress object serves all the stickers, but it is sized by the number of layers of
        // every type, not by the number of stickers.
        gCProgress progress(count, gCString(), 0);
        for (long i = 0; i < count; ++i)
            if (auto* sticker = dynamic_cast<CStickerLayerFace*>(m_aLayers[i]))
            {
                any = true;
                (void)sticker->RebuildLayer(&progress);
            }
        if (any)
            NotifyRerender(1);
        return 0;
    }
    default:
        // The text range and the clipboard ids are tested here because they are not case labels.
        // An id that is neither is ignored.
        if (id >= kCmdTextFirst && id <= kCmdTextLast)
            return ForwardToTextLayer(id, data, value, flag);
        if (IsClipboardCommand(id))
            return ClipboardCommand(id, value);
        return 0;
    }
}

// Only the active layer is asked. If it is no text layer the command disappears with a 0, and no
// other text layer is tried.
long CLayerManager::ForwardToTextLayer(uint32_t id, const void* data, int64_t value, long flag)
{
    const long count = m_aLayers.GetSize();
    if (m_nActiveLayer < 0 || m_nActiveLayer >= count)
        return 0;
    if (auto* text = dynamic_cast<CTextLayerFace*>(m_aLayers[m_nActiveLayer]))
        return text->ProcessData(id, data, value, flag);
    return 0;
}

long CLayerManager::ActiveIndexCommand(long* index, long flag)
{
    if (!index)
        return 0;
    if (!flag)
    {
        *index = m_nActiveLayer;
        return 0;
    }
    if (*index == m_nActiveLayer)
        return 0;
    NotifyStackChanging();
    // The selection is drawn by the layer being left and by the one being entered, so both areas
    // are invalidated: this one before the active index changes, the other after it.
    if (auto* text = dynamic_cast<CTextLayerFace*>(Layer(m_nActiveLayer)))
        (void)text->InvalidateSelectionArea(0);
    const long count = m_aLayers.GetSize();
    // With 3 layers a request for 7 activates layer 2. The caller's variable is not corrected, so
    // it must read the index again to see the result. An empty stack stores the index as given,
    // because ClampedIndex has no useful answer there.
    m_nActiveLayer = int32_t(count ? ClampedIndex(*index) : *index);
    if (auto* text = dynamic_cast<CTextLayerFace*>(Layer(m_nActiveLayer)))
        (void)text->InvalidateSelectionArea(0);
    NotifyActiveLayerChanged(m_nActiveLayer);
    return 0;
}

long CLayerManager::AddLayerCommand(long type, bool automatic)
{
    NotifyDocumentModified();
    NotifyStackChanging();
    // Pointer and index are both kept from before the insertion. The places of the new layers are
    // counted from the old index, and the pointer is needed at the end to stop text editing in the
    // layer that was active.
    CLayerBase* before = Layer(m_nActiveLayer);
    const long active = m_nActiveLayer;
    if (type == CLayerBase::kLayerPaint || type == CLayerBase::kLayerText || type == CLayerBase::kLayerSticker ||
        type == -1)
    {
        // The new layer takes the index just after the active one: with layer 2 active it becomes
        // layer 3. Type -1 asks for a layer whose type is still open, which PasteCommand may later
        // replace by a text layer.
        if (const long r = AddNewLayer(1, 1, type, active + 1, automatic ? 1 : 0))
            return r;
        if (type == -1)
        {
            // Marked before the notification so that listeners already see an unfixed layer, and
            // marked once more after it in case their work fixed the type. The layer is fetched
            // anew each time, since a listener might also have changed the active one.
            if (CLayerBase* added = ActiveLayer())
                added->SetLayerTypeUnfixed(1);
            NotifyLayerListChanged();
            if (CLayerBase* added = ActiveLayer())
                added->SetLayerTypeUnfixed(1);
        }
        else
            NotifyLayerListChanged();
        CLayerBase::m_fBackChanged = 0;
        RebuildLayerGroupInfo();
    }
    else if (type == CLayerBase::kLayerGroupOpen || type == CLayerBase::kLayerGroupClosed)
    {
        // The end marker goes in first, so the header comes to lie after it. With layer 2 active
        // the marker gets index 3 and the header index 4, and members belong between the two.
        if (const long r = AddNewLayer(0, 0, CLayerBase::kLayerGroupEnd, active + 1, 0))
            return r;
        if (const long r = AddNewLayer(0, 1, type, active + 2, 0))
            return r;
        NotifyLayerListChanged();
        RebuildLayerGroupInfo();
    }
    // The layer that was active may have been replaced meanwhile; only one
    // the stack still holds is touched.
    if (LayerIndex(before) >= 0)
        if (auto* text = dynamic_cast<CTextLayerFace*>(before))
        {
            // While a text layer stays editable, copy, cut and paste go to its text instead of the
            // layer. Switching that off here gives the clipboard commands back their usual meaning
            // for the layer just left.
            text->SetTextEditable(0);
            (void)text->InvalidateSelectionArea(1);
        }
    return 0;
}

long CLayerManager::LookupCommand(uint32_t id, SLayerProp* prop, long flag)
{
    if (!prop || flag)
        return 0;
    // A UID of 0 means that none was given, and the index in the record is used instead.
    if (id == msgLayerByUID)
        prop->SetPointerValue(prop->m_nUID ? LayerByUID(prop->m_nUID) : Layer(prop->m_nLayer));
    else if (id == kCmdIndexByUID)
        prop->m_nValue = LayerIndexByUID(prop->m_nUID);
    else
    {
        CLayerBase* layer = Layer(prop->m_nLayer);
        // 0 for an index outside the stack, which fits the lookup by UID above, where 0 means no
        // UID.
        prop->m_nUID = layer ? uint32_t(layer->m_nLayerUID) : 0;
    }
    return 0;
}

long CLayerManager::PropertyCommand(uint32_t id, SLayerProp* prop, long flag)
{
    const long count = m_aLayers.GetSize();
    if (!prop || count == 0)
        return 0;
    // Most properties use the clamped index, so asking for layer 9 of 4 answers for layer 3. The
    // questions whether a layer is empty or editable need the exact index, and leave the record
    // untouched when it lies outside the stack.
    const bool inside = prop->m_nLayer >= 0 && prop->m_nLayer < count;
    const long index = ClampedIndex(prop->m_nLayer);
    CLayerBase* layer = m_aLayers[index];

    if (!flag)
    {
        switch (id)
        {
        case msgLayerOpacity:
            prop->SetRealValue(layer->LayerOpacity());
            break;
        case msgLayerVisibility:
            prop->SetRealValue(FlagReal(layer->LayerVisible()));
            break;
        case msgLayerBlendMode:
            prop->m_nValue = StringIdOfMode(layer->LayerBlendMode(), false);
            break;
        case kCmdBumpMode:
            prop->m_nValue = StringIdOfMode(layer->LayerBumpBlending(), true);
            break;
        case msgLayerName:
            if (auto* name = prop->PointerValue<gCString>())
                *name = layer->LayerName();
            break;
        case msgLayerLock:
            prop->SetRealValue(FlagReal(layer->LayerPreserveTransparency()));
            break;
        case msgLayerPositionLock:
            prop->SetRealValue(FlagReal(layer->PreservePosition()));
            break;
        case msgLayerPaintLock:
            prop->SetRealValue(FlagReal(layer->PreservePixels()));
            break;
        case msgLayerLockAll:
            prop->SetRealValue(FlagReal(layer->LayerLockAll()));
            break;
        case msgLayerAnyLock:
            prop->SetRealValue(FlagReal(layer->LayerLockAny()));
            break;
        case kCmdIsEmpty:
            if (inside)
                prop->m_nValue = layer->IsEmptyLayer();
            break;
        case kCmdIsEditable:
            if (inside)
            {
                // A paint layer that reports itself empty counts as not editable, whereas an empty
                // text or sticker layer passes on to the lock test. An unlocked new text layer
                // thus gives 1.
                const long type = layer->LayerType();
                if (type != CLayerBase::kLayerText && type != CLayerBase::kLayerSticker && layer->IsEmptyLayer())
                    prop->m_nValue = 0;
                else
                    prop->m_nValue = IsLayerLocked(layer) ? 0 : 1;
            }
            break;
        default:
            break;
        }
        return 0;
    }

    const bool on = prop->RealValue() != 0.0f;
    switch (id)
    {
    case msgLayerOpacity:
    case msgLayerBlendMode:
    case kCmdBumpMode:
        // The refusal comes before the undo record and the modified mark, so an edit that was
        // turned down leaves no trace in either.
        if (IsLayerLocked(layer))
            return RefuseLocked();
        ProtectLayerDataFor(index);
        NotifyDocumentModified();
        if (id == msgLayerOpacity)
        {
            layer->SetLayerOpacity(prop->RealValue());
            RebuildLayerGroupInfo();
        }
        else if (id == msgLayerBlendMode)
            layer->SetLayerBlendMode(ModeFromStringId(uint64_t(prop->m_nValue), false));
        else
            layer->SetLayerBumpBlending(ModeFromStringId(uint64_t(prop->m_nValue), true));
        return RedrawLayer(layer);
    case msgLayerVisibility:
        NotifyDocumentModified();
        // The value -1 is a request of its own: show this layer alone, or bring the others back.
        // It must be caught here, since the flag worked out above would take it simply as visible,
        // and before the undo call, because SoloCommand makes its own record.
        if (prop->RealValue() == -1.0f)
            return SoloCommand(index);
        if (CUndoRecorder* undo = Undo())
            (void)undo->ProtectHideLayer(index, m_aLayers);
        (void)layer->SetLayerVisible(on ? 1 : 0);
        RebuildLayerGroupInfo();
        return RedrawLayer(layer);
    case msgLayerName:
        ProtectLayerDataFor(index);
        NotifyDocumentModified();
        if (auto* name = prop->PointerValue<gCString>())
        {
            layer->SetLayerName(*name);
            // The name is written to the script only while one is being recorded, with the clamped
            // index, so the line names the layer that was really changed.
            if (CScriptManagerFace* script = RecordingScript())
                (void)script->ScriptLayerName(index, *name);
        }
        return 0;
    case msgLayerLock:
    case msgLayerPositionLock:
    case msgLayerPaintLock:
    case msgLayerLockAll:
        // No lock test here, unlike for opacity and blend modes: with one, a fully locked layer
        // could never be unlocked again.
        NotifyDocumentModified();
        ProtectLayerDataFor(index);
        if (id == msgLayerLock)
            layer->SetLayerPreserveTransparency(on);
        else if (id == msgLayerPositionLock)
            layer->SetPreservePosition(on);
        else if (id == msgLayerPaintLock)
            layer->SetPreservePixels(on);
        else
            layer->SetLayerLockAll(on);
        return 0;
    default:
        return 0;
    }
}

long CLayerManager::SoloCommand(long index)
{
    const long count = m_aLayers.GetSize();
    // A single record for the whole switch, with -1 in place of a layer index, because many layers
    // may change at once.
    if (CUndoRecorder* undo = Undo())
        (void)undo->ProtectHideLayer(-1, m_aLayers);
    // The decision is made in a pass of its own, before any layer changes. With layers 0, 1 and 2
    // visible and painted, solo on 1 hides 0 and 2; the next call finds no other painted layer
    // visible and shows both again.
    bool otherShown = false;
    for (long i = 0; i < count; ++i)
        if (i != index && m_aLayers[i]->LayerVisible() && m_aLayers[i]->LayerHasPaintMap())
            otherShown = true;
    // Hiding touches only layers with a paint map, so group headers keep their state. Showing
    // touches every other layer, including those that were hidden before solo was first used. The
    // layer at index itself is not changed either way.
    for (long i = 0; i < count; ++i)
        if (i != index && (!otherShown || m_aLayers[i]->LayerHasPaintMap()))
            (void)m_aLayers[i]->SetLayerVisible(otherShown ? 0 : 1);
    RebuildLayerGroupInfo();
    NotifyRerender();
    return 0;
}

long CLayerManager::DryCommand(bool dry, long index)
{
    NotifyDocumentModified();
    NotifyStackChanging();
    auto apply = [dry](CLayerBase* layer) -> long {
        auto* paint = dynamic_cast<CLayer*>(layer);
        // The type is checked as well as the class, so a CLayer object of another type is neither
        // dried nor wetted.
        if (!paint || layer->LayerType() != CLayerBase::kLayerPaint)
            return 0;
        return dry ? paint->Dry() : paint->ReWet();
    };
    // Only -1 means every layer. An error in one layer does not stop the rest, and the first error
    // is what comes back. Any other index is clamped, so -2 means layer 0.
    if (index == -1)
    {
        long first = 0;
        for (long i = 0; i < m_aLayers.GetSize(); ++i)
            if (const long r = apply(m_aLayers[i]); r && !first)
                first = r;
        return first;
    }
    return m_aLayers.GetSize() ? apply(m_aLayers[ClampedIndex(index)]) : 0;
}

long CLayerManager::TransformCommand(long index)
{
    if (index == -1)
        return SetXFormOverlay(-1);
    CLayerBase* layer = Layer(index);
    if (!layer)
        return 0;
    // A different pair from IsLayerLocked: what counts here is the position lock, so a layer with
    // only its pixels locked can still be transformed.
    if (layer->LayerLockAll() || layer->PreservePosition())
        return RefuseLocked();
    if (layer->LayerHasPaintMap())
    {
        // Only a sticker layer holding exactly one instance uses the sticker's own overlay. With
        // none or several, the layer is treated like any other CLayer, so this test has to come
        // first.
        if (auto* sticker = dynamic_cast<CStickerLayerFace*>(layer); sticker && sticker->StickerInstanceCount() == 1)
            return sticker->SetXFormOverlay(0);
        if (auto* paint = dynamic_cast<CLayer*>(layer))
            return paint->SetXFormOverlay();
        return 0;
    }
    // A header has no pixels of its own to move, so the manager puts up the overlay for the group
    // at this index. Other layers without a paint map, such as end markers, are left alone.
    if (IsGroupHeader(layer))
        return SetXFormOverlay(index);
    return 0;
}

long CLayerManager::EndTransformCommand(long commit)
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CQK3RendererFace* renderer = backbone ? backbone->CurrentRenderer() : nullptr;
    if (!renderer)
        return 0;
    // Transform, layer index and new-layer mark are read from the renderer at the start, before
    // FixTransformedLayers or ResetDynamicRenderer can change what it holds. Both endings below
    // work from these values.
    CDynamicTransformInfo live;
    renderer->GetDynamicTransform(live);
    const long index = renderer->DynamicLayerIndex();
    const long added = renderer->DynamicNewLayer();
    CLayerBase* layer = Layer(index);
    CUndoRecorder* undo = Undo();
    CScriptManagerFace* script = RecordingScript();

    if (!commit)
    {
        if (!added)
        {
            // An abandoned transform may have shown in several thumbnails, so each paint layer
            // reports its full area as changed. Nothing is recorded for undo.
            for (long i = 0; i < m_aLayers.GetSize(); ++i)
                if (auto* paint = dynamic_cast<CLayer*>(m_aLayers[i]);
                    paint && paint->LayerType() == CLayerBase::kLayerPaint)
                    paint->AccrueThumbnailChange(gCRect(0, 0, int32_t(paint->Width()), int32_t(paint->Height())));
        }
        else if (layer && layer->LayerHasPaintMap())
        {
            // A paste given up: the layer goes, and with it its script
            // lines. Its addition is recorded for undo only when the
            // placement is applied, so the history has nothing of it to
            // drop: rolling the last record back here would lose the undo
            // of whatever the user did before the paste.
            DeleteLayerNoUndo(index);
            RebuildLayerGroupInfo();
            if (script)
                (void)script->ScriptLayerTransformDiscard();
        }
        renderer->ResetDynamicRenderer();
        NotifyRerender(1);
        if (m_pCanvas)
            m_pCanvas->PassRedraw();
        return 0;
    }

    gCProgress progress(100, gCString(), 0);
    if (added)
    {
        // For a newly placed layer the order is reversed compared with the transform of an
        // existing one: the pixels are fixed first, and only then are the script line and the undo
        // record made, since what is recorded is the finished addition.
        if (const long r = FixTransformedLayers())
            return r;
        // Fetched again by index, because the pointer taken before FixTransformedLayers may no
        // longer be the layer in that place.
        if (CLayerBase* placed = Layer(index))
        {
            if (script)
            {
                (void)script->ScriptLayerTransform(index, live);
                script->KeepXFormEndPos();
            }
            SetActiveLayer(index);
            NotifyActiveLayerChanged(index);
            if (undo && placed->LayerHasPaintMap() && m_aLayers.GetSize() > 1)
                (void)undo->LayerAddedComplex(placed, index);
        }
        return 0;
    }
    // Nothing is under transform: no line and no record for it.
    if (index != -1 && !layer)
        return 0;
    if (script)
        (void)script->ScriptLayerTransform(index, live);
    if (undo)
    {
        // The kind of record follows what was moved: the whole document for -1, a group, a sticker
        // or one paint layer. Testing -1 first matters, since layer is null then and the later
        // branches read its type. All of this comes before the pixels are resampled, while the old
        // ones still exist.
        if (index == -1)
            (void)undo->ProtectTransformedDocument(m_aLayers, live, &progress);
        else if (IsGroupHeader(layer))
            (void)undo->ProtectTransformedGroup(m_aLayers, index, live, &progress);
        else if (layer->LayerType() == CLayerBase::kLayerSticker)
            (void)undo->ProtectTransformedLayer(index, live, &progress);
        else if (layer->LayerType() == CLayerBase::kLayerPaint)
            ProtectWholeLayer(*this, *undo, index);
    }
    // Rasterizing comes after the undo record and before the transform is fixed; if it fails,
    // FixTransformedLayers is not reached.
    if (live.m_fRasterise)
        if (const long r = RasterizeLayers(index))
            return r;
    return FixTransformedLayers();
}

long CLayerManager::TextEditableCommand(long* editable, long flag)
{
    if (!editable)
        return 0;
    auto* text = dynamic_cast<CTextLayerFace*>(Layer(m_nActiveLayer));
    // Reading gives 0 when the active layer is no text layer, so the sender needs no separate
    // question about the type.
    if (!flag)
    {
        *editable = text ? text->TextEditable() : 0;
        return 0;
    }
    if (!text)
        return 0;
    if (IsLayerLocked(text))
        return RefuseLocked();
    text->SetTextEditable(*editable);
    return 0;
}

bool CLayerManager::IsResourceHeld(const gCResourceObject* object) const
{
    // The document's own pool is asked first, then each shared pool of the application; a pool the
    // application does not have is skipped.
    if (m_ResourcePool.GetIndex(object) >= 0)
        return true;
    if (CAppBase* app = CAppBase::m_pApp)
        for (long pool = 0; pool < kResourcePoolCount; ++pool)
            if (CResourcePool* shared = app->GetPool(EResourcePoolType(pool)); shared && shared->GetIndex(object) >= 0)
                return true;
    return false;
}

long CLayerManager::ThumbnailSizeCommand(long* size, long flag)
{
    if (!size)
        return 0;
    if (!flag)
    {
        // The caller must supply room for two longs, width first and height second.
        size[0] = CLayerBase::m_szDefaultThumbnailSize.x;
        size[1] = CLayerBase::m_szDefaultThumbnailSize.y;
        return 0;
    }
    // The default is a static member, so it applies to every layer manager at once and not just to
    // this document.
    CLayerBase::m_szDefaultThumbnailSize = gCPoint(int32_t(size[0]), int32_t(size[1]));
    for (long i = 0; i < m_aLayers.GetSize(); ++i)
    {
        auto* paint = dynamic_cast<CLayer*>(m_aLayers[i]);
        if (!paint)
            continue;
        // Rebuilding the thumbnail must not fix a type a tool may still set.
        const long unfixed = paint->IsLayerTypeUnfixed();
        const long r = paint->SetThumbnailSize(size[0], size[1]);
        if (!r)
            (void)paint->RebuildThumbnail(gCRPoint(float(paint->Width()), float(paint->Height())));
        // Put back before the result is looked at, so the layer keeps its unfixed mark even when
        // the new size was refused and the loop ends.
        paint->SetLayerTypeUnfixed(unfixed);
        if (r)
            return r;
    }
    CLayerBase::m_fBackChanged = 0;
    return 0;
}

long CLayerManager::PreviewCommand(CPreviewUpdate* update)
{
    if (!update)
        return 0;
    const long count = m_aLayers.GetSize();
    const long index = update->m_nLayerIndex == -1 ? long(m_nActiveLayer) : long(update->m_nLayerIndex);
    // Only -1 stands for the active layer. Any other index outside the stack is ignored, not
    // clamped, so that a preview is never taken from the wrong layer.
    if (index < 0 || index >= count)
        return 0;
    auto* paint = dynamic_cast<CLayer*>(m_aLayers[index]);
    if (!paint)
        return 0;
    // Paint still held in the temporary mask layer shows through the
    // selection on the active layer's thumbnail.
    if (index == m_nActiveLayer && m_pCanvas && m_pCanvas->HasSelectionMask())
    {
        // Both pointers are lent: canvas and manager keep ownership. They stay in the caller's
        // record after the return, so it must not delete them or use them once the mask or the
        // temporary layer is gone.
        update->m_pSelectionMask = m_pCanvas->SelectionMask();
        update->m_pTempMaskLayer = m_pTempMaskLayer.get();
    }
    // Updating a preview is not an edit, so the mark is saved and put back just as in
    // ThumbnailSizeCommand.
    const long unfixed = paint->IsLayerTypeUnfixed();
    const long r = paint->UpdateThumbnailImWidget(*update, gCRPoint(float(paint->Width()), float(paint->Height())));
    paint->SetLayerTypeUnfixed(unfixed);
    return r;
}
