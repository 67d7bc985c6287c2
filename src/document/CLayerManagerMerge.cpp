// Merge, move, copy and flatten: the operations of the layer manager that
// rearrange several entries of the stack at once.
#include <algorithm>
#include <memory>

#include "CAppBase.h"
#include "CCanvasFace.h"
#include "CLayer.h"
#include "CLayerBase.h"
#include "CLayerFactory.h"
#include "CLayerManager.h"
#include "CTextLayerFace.h"
#include "CUndoRecorder.h"
#include "CVTLBackboneFace.h"
#include "SLayerProp.h"
#include "gCProgress.h"
#include "gCRect.h"
#include "gCString.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace layermanagermerge
{
// Titles of the progress displays, by string id. The document library does
// not see the generated header of string names, so the ids stand here as
// numbers: esProgressMergingLayers, esProgressFlattening and
// esProgressMergingGroup.
constexpr uint32_t kTitleMergingLayers = 0xB2D05EC8;
constexpr uint32_t kTitleFlattening = 0xB2D05EC9;
constexpr uint32_t kTitleMergingGroup = 0xB2D05F32;

// Move and copy show a display of 100 steps without a title.
constexpr long kMoveCopySteps = 100;

gCString ProgressTitle(uint32_t id)
{
    const CAppBase* app = CAppBase::m_pApp;
    const gCStringTable* table = app ? app->GetStringTable() : nullptr;
    return table ? table->GetString(id, 0) : gCString();
}

// The composite operations count a tenth more than the rows they merge, so
// that the display does not sit at its end while the stack is put in order.
long CompositeSteps(long height)
{
    return height * 11 / 10;
}

bool IsGroupHeader(const CLayerBase* layer)
{
    const long type = layer ? layer->LayerType() : long(CLayerBase::kLayerUntyped);
    return type == CLayerBase::kLayerGroupOpen || type == CLayerBase::kLayerGroupClosed;
}

bool IsEndMarkerOf(const CLayerBase* layer, long header)
{
    return layer && layer->LayerType() == CLayerBase::kLayerGroupEnd &&
           layer->GroupParentIndex() == header;
}

bool HasVisibleName(const CLayerBase* layer)
{
    return !layer->LayerName().GetTrim(gCString(u"\t \n\r")).IsEmpty();
}

long Clamp(long value, long lo, long hi)
{
    return value < lo ? lo : value > hi ? hi : value;
}

// The recorder of the current document; null when there is no undo.
CUndoRecorder* Recorder()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? backbone->UndoManager() : nullptr;
}
} // namespace layermanagermerge

// --- Helpers of this file, private to it ---

namespace layermanagermerge
{
// The end marker of the group headed at `header`: the first entry below it,
// searching downward, that closes that header; -1 when there is none.
long EndMarkerBelow(const gCArray<CLayerBase*>& layers, long header)
{
    for (long i = header - 1; i >= 0; --i)
        if (IsEndMarkerOf(layers[i], header))
            return i;
    return -1;
}

// Takes the entry at `from` out and puts it in at `to` (0 .. count − 1).
// The removal leaves the room the insertion takes, so the insertion makes
// no allocation and cannot fail.
void MoveEntry(gCArray<CLayerBase*>& layers, long from, long to)
{
    CLayerBase* entry = layers[from];
    layers.RemoveAt(from, 1);
    (void)layers.InsertAt(to, entry); // room left by the removal
}

// A copy of a stack entry for CopyLayer: an object of the entry's kind with
// its content, named after it (with the copy word for the entry the command
// names, copyWord set); null when it cannot be made.
CLayerBase* CopyOfEntry(CLayerManager& manager, const CLayerBase* source, long copyWord)
{
    const long type = source->LayerType();
    std::unique_ptr<CLayerBase> copy(CLayerFactory::MakeLayer(type));
    if (!copy)
        return nullptr;
    copy->SetLayerType(type);
    if (source->LayerHasPaintMap() && type != CLayerBase::kLayerPaint && manager.m_pCanvas)
        // Text and sticker layers draw into a map of the document's size.
        if (copy->SetSize(manager.m_pCanvas->DocumentWidth(), manager.m_pCanvas->DocumentHeight()))
            return nullptr;
    if (copy->Copy(source))
        return nullptr;
    if (type == CLayerBase::kLayerGroupEnd)
        copy->SetLayerName(source->LayerName());
    else if (HasVisibleName(source))
        copy->SetLayerName(manager.CreateUniqueLayerName(source->LayerName(), copyWord));
    else
        copy->SetLayerName(gCString());
    return copy.release();
}
} // namespace layermanagermerge

long CLayerManager::MergeLayer(SLayerProp* prop, long recordUndo)
{
    const long count = m_aLayers.GetSize();
    if (!prop || count == 0)
        return 0;
    NotifyStackChanging();

    prop->m_nLayer = int32_t(layermanagermerge::Clamp(prop->m_nLayer, 0, count - 1));
    prop->m_nValue = layermanagermerge::Clamp(long(prop->m_nValue), 0, count - 1);
    if (prop->m_nLayer == prop->m_nValue)
        return 0;
    if (prop->m_nLayer < prop->m_nValue)
    {
        const int32_t upper = int32_t(prop->m_nValue);
        prop->m_nValue = prop->m_nLayer;
        prop->m_nLayer = upper;
    }
    long L = prop->m_nLayer;
    long V = long(prop->m_nValue);

    CLayerBase* upper = m_aLayers[L];
    CLayerBase* lower = m_aLayers[V];
    if (!upper || !lower)
        return 0;
    // Text being edited ends before its cells are merged; its caret and
    // selection leave the screen.
    for (CLayerBase* layer : {upper, lower})
        if (auto* text = dynamic_cast<CTextLayerFace*>(layer))
        {
            text->SetTextEditable(0);
            (void)text->InvalidateSelectionArea(0);
        }
    if (!lower->LayerHasPaintMap() || !upper->LayerHasPaintMap())
        return 0;
    if (lower->LayerLockAll() || lower->PreservePixels())
        return RefuseLocked();

    gCProgress progress(layermanagermerge::CompositeSteps(upper->Height()), layermanagermerge::ProgressTitle(layermanagermerge::kTitleMergingLayers), 0);
    if (recordUndo)
        if (CUndoRecorder* undo = layermanagermerge::Recorder())
            // A record that could not be written leaves the merge without
            // undo, as when no undo file could be had; the merge goes ahead.
            (void)undo->ProtectMergedLayer(*prop, lower, upper, &progress);

    long result = 0;
    // A text or sticker layer takes part as the paint it shows.
    if (lower->LayerType() != CLayerBase::kLayerPaint)
        result = ConvertOtherToPaintLayer(V);
    if (!result && upper->LayerType() != CLayerBase::kLayerPaint)
        result = ConvertOtherToPaintLayer(L);
    CLayer* target = result ? nullptr : dynamic_cast<CLayer*>(m_aLayers[V]);
    if (target && m_aLayers[V]->LayerType() == CLayerBase::kLayerPaint &&
        m_aLayers[L]->LayerType() == CLayerBase::kLayerPaint)
    {
        result = target->Merge(m_aLayers, V, L, &progress);
        if (!result)
        {
            delete m_aLayers[L];
            m_aLayers.RemoveAt(L, 1);
            m_nActiveLayer = int32_t(V);
        }
    }

    (void)progress.Advance(1); // the display's answer changes nothing now
    RebuildLayerGroupInfo();
    NotifyRerender(1);
    return result;
}

void CLayerManager::MoveLayer(SLayerProp* prop, long recordUndo)
{
    const long count = m_aLayers.GetSize();
    if (!prop || count == 0)
        return;
    NotifyStackChanging();

    gCProgress progress(layermanagermerge::kMoveCopySteps, gCString(), 1);
    prop->m_nLayer = int32_t(layermanagermerge::Clamp(prop->m_nLayer, 0, count - 1));
    const long L = prop->m_nLayer;
    const long V = long(std::clamp<int64_t>(prop->m_nValue, INT32_MIN, INT32_MAX));
    CLayerBase* moved = m_aLayers[L];
    if (recordUndo && moved)
        if (CUndoRecorder* undo = layermanagermerge::Recorder())
            (void)undo->ProtectMovedLayer(*prop, moved,
                                          &progress); // moves without undo when not written

    if (!layermanagermerge::IsGroupHeader(moved))
    {
        layermanagermerge::MoveEntry(m_aLayers, L, layermanagermerge::Clamp(V, 0, count - 1));
    }
    else
    {
        // The run goes entry by entry from its header down to its end
        // marker. Moving down, every entry goes to the same index and pushes
        // the ones before it up, so the run keeps its order; moving up, the
        // run is laid down from the header downward.
        const long marker = layermanagermerge::EndMarkerBelow(m_aLayers, L);
        // A header without its marker (a damaged stack) moves alone rather
        // than taking every entry below it along.
        const long markerIndex = marker < 0 ? L : marker;
        const bool up = V >= L;
        long e = L;
        // A destination past the top is the top before the walk starts:
        // clamping each step instead would lay the run down reversed.
        long f = up ? std::min(V, count - 1) : V - (L - markerIndex);
        for (long step = 0; step < count - 1 || step == 0; ++step)
        {
            CLayerBase* entry = m_aLayers[e];
            layermanagermerge::MoveEntry(m_aLayers, e, layermanagermerge::Clamp(f, 0, count - 1));
            if (marker < 0 || layermanagermerge::IsEndMarkerOf(entry, L))
                break;
            if (up)
            {
                --e;
                --f;
            }
        }
    }
    RebuildLayerGroupInfo();
}

void CLayerManager::CopyLayer(SLayerProp* prop, long recordUndo)
{
    const long count = m_aLayers.GetSize();
    if (!prop || count == 0)
        return;
    NotifyStackChanging();

    gCProgress progress(layermanagermerge::kMoveCopySteps, gCString(), 1);
    prop->m_nLayer = int32_t(layermanagermerge::Clamp(prop->m_nLayer, 0, count - 1));
    long L = prop->m_nLayer;
    CLayerBase* source = m_aLayers[L];
    CUndoRecorder* undo = recordUndo ? layermanagermerge::Recorder() : nullptr;

    if (source && source->LayerHasPaintMap())
    {
        auto* paint = dynamic_cast<CLayer*>(source);
        if (paint)
            (void)paint->PaintCellMap().CullEmptyBlocks(); // only drops what holds no paint
        prop->m_nValue = std::clamp<int64_t>(prop->m_nValue, 0, count);
        const long V = long(prop->m_nValue);
        if (undo)
            (void)undo->ProtectCopiedLayer(*prop, source,
                                           &progress); // copies without undo when not written

        if (CLayerBase* copy = layermanagermerge::CopyOfEntry(*this, source, 1))
        {
            if (m_aLayers.InsertAt(V, copy) == 0)
                m_nActiveLayer = int32_t(V);
            else
                delete copy;
        }
        if (paint)
            paint->AccrueThumbnailChange(
                gCRect(0, 0, int32_t(paint->Width()), int32_t(paint->Height())));
    }
    else if (layermanagermerge::IsGroupHeader(source))
    {
        const long marker = layermanagermerge::EndMarkerBelow(m_aLayers, L);
        const long w = marker < 0 ? 1 : L - marker + 1;
        const long V = long(std::clamp<int64_t>(prop->m_nValue, 0, count + w - 1));
        long I =
            L > V ? std::max(0L, std::min(marker < 0 ? L : marker, V)) : std::max(L + 1, V - w + 1);
        prop->m_nValue = layermanagermerge::Clamp(I + w - 1, 0, count + w - 1);
        if (undo)
            (void)undo->ProtectCopiedLayer(*prop, source,
                                           &progress); // copies without undo when not written

        for (long k = 0; k < w; ++k)
        {
            const CLayerBase* entry = m_aLayers[L - k];
            CLayerBase* copy = entry ? layermanagermerge::CopyOfEntry(*this, entry, k == 0 ? 1 : 0) : nullptr;
            if (!copy)
                continue;
            if (m_aLayers.InsertAt(I, copy))
            {
                delete copy;
                continue;
            }
            // The run being copied lies above the copies and moved up.
            if (L > I)
                ++L;
        }
    }

    RebuildLayerGroupInfo();
    NotifyRerender(1);
}

void CLayerManager::FlattenDocument(long recordUndo)
{
    const long count = m_aLayers.GetSize();
    if (count < 2)
        return;
    NotifyStackChanging();

    const long width = m_pCanvas ? m_pCanvas->DocumentWidth() : 0;
    const long height = m_pCanvas ? m_pCanvas->DocumentHeight() : 0;
    std::unique_ptr<CLayer> flat(new CLayer());
    if (!flat || flat->SetSize(width, height))
        return;
    flat->SetLayerType(CLayerBase::kLayerPaint);

    gCProgress progress(layermanagermerge::CompositeSteps(height), layermanagermerge::ProgressTitle(layermanagermerge::kTitleFlattening), 0);
    if (recordUndo)
        if (CUndoRecorder* undo = layermanagermerge::Recorder())
            (void)undo->ProtectMergedDocument(m_aLayers,
                                              &progress); // flattens without undo when not written

    if (flat->Merge(m_aLayers, 0, count - 1, &progress) == 0)
    {
        for (long i = 0; i < count; ++i)
            delete m_aLayers[i];
        m_aLayers.RemoveAt(1, count - 1);
        (void)m_aLayers.SetAt(0, flat.release()); // the slot exists
        m_nActiveLayer = 0;
        // The merge names its result after the layers it took; the one
        // layer left of a flattened document has none.
        m_aLayers[0]->SetLayerName(gCString());
        (void)progress.Advance(1);
    }
    (void)progress.Advance(1);
    RebuildLayerGroupInfo();
    NotifyRerender(1);
}

long CLayerManager::MergeGroup(long header, long recordUndo)
{
    const long count = m_aLayers.GetSize();
    if (count < 2)
        return 0;
    const long n = layermanagermerge::Clamp(header, 0, count - 1);
    CLayerBase* head = m_aLayers[n];
    if (n == 0 || !layermanagermerge::IsGroupHeader(head))
        return 0;
    long j = -1;
    for (long i = 0; i < n; ++i)
        if (layermanagermerge::IsEndMarkerOf(m_aLayers[i], n))
        {
            j = i;
            break;
        }
    if (j < 0)
        return 0;
    NotifyStackChanging();

    gCProgress progress(layermanagermerge::CompositeSteps(m_pCanvas ? m_pCanvas->DocumentHeight() : 0),
                        layermanagermerge::ProgressTitle(layermanagermerge::kTitleMergingGroup), 0);
    SLayerProp prop;
    prop.m_nLayer = int32_t(n);
    prop.m_nValue = j;
    if (recordUndo)
        if (CUndoRecorder* undo = layermanagermerge::Recorder())
            (void)undo->ProtectMergedGroup(prop, m_aLayers,
                                           &progress); // merges without undo when not written

    // The members are composited as the group looks when shown in full;
    // the result takes the header's own look afterwards.
    const long bump = head->LayerBumpBlending();
    const long visible = head->LayerVisible();
    const float opacity = head->LayerOpacity();
    // The merge reads the header's own flag and opacity; the members' cells
    // are read through cursors, which bring spilled cells back for the while.
    (void)head->SetLayerVisible(1); // a header holds no cells to load
    head->SetLayerOpacity(1.0f);

    long lowestPaint = -1, lowestCells = -1;
    for (long i = j + 1; i < n; ++i)
    {
        const CLayerBase* member = m_aLayers[i];
        if (!member || !member->LayerHasPaintMap())
            continue;
        if (lowestCells < 0)
            lowestCells = i;
        if (member->LayerType() == CLayerBase::kLayerPaint)
        {
            lowestPaint = i;
            break;
        }
    }

    CLayerBase* merged = nullptr;
    if (lowestPaint >= 0)
    {
        auto* target = dynamic_cast<CLayer*>(m_aLayers[lowestPaint]);
        if (target && target->Merge(m_aLayers, j, n, &progress) == 0)
        {
            for (long i = n; i >= j; --i)
                if (i != lowestPaint)
                {
                    delete m_aLayers[i];
                    m_aLayers.RemoveAt(i, 1);
                }
            merged = target;
        }
    }
    else if (lowestCells >= 0)
    {
        const CLayerBase* member = m_aLayers[lowestCells];
        // Text and sticker layers keep what they show in their own kind;
        // the group becomes a plain paint layer of the member's size.
        std::unique_ptr<CLayer> layer(new CLayer());
        if (layer)
            layer->SetLayerType(CLayerBase::kLayerPaint);
        if (layer && layer->SetSize(member->Width(), member->Height()) == 0 &&
            layer->Merge(m_aLayers, j, n, &progress) == 0)
        {
            for (long i = n; i >= j; --i)
            {
                delete m_aLayers[i];
                if (i == lowestCells)
                    (void)m_aLayers.SetAt(i, layer.get()); // the slot exists
                else
                    m_aLayers.RemoveAt(i, 1);
            }
            merged = layer.release();
        }
    }
    else
    {
        for (long i = n; i >= j; --i)
            delete m_aLayers[i];
        m_aLayers.RemoveAt(j, n - j + 1);
        if (AddLayerNoUndo(j, CLayerBase::kLayerPaint) == 0)
        {
            m_nActiveLayer = int32_t(j);
            if (auto* paint = dynamic_cast<CLayer*>(ActiveLayer()))
                (void)paint->RebuildThumbnail(
                    gCRPoint(double(paint->Width()), double(paint->Height())));
        }
        // Without memory for the empty layer the group is gone all the same;
        // the walk below puts the active index on a layer that remains.
        head = nullptr;
    }

    if (merged)
    {
        m_nActiveLayer = int32_t(LayerIndex(merged));
        merged->SetLayerBumpBlending(bump);
        (void)merged->SetLayerVisible(
            visible); // loading or spilling cells may fail; the cells stay either way
        merged->SetLayerOpacity(opacity);
    }
    else if (head)
    {
        // The composite failed: the group keeps its own look.
        (void)head->SetLayerVisible(visible);
        head->SetLayerOpacity(opacity);
    }

    (void)progress.Advance(1);
    RebuildLayerGroupInfo();
    NotifyRerender(1);
    return 0;
}
