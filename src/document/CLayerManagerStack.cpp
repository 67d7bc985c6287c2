#include <memory>
#include <vector>

#include "CCanvasFace.h"
#include "CLayer.h"
#include "CLayerBase.h"
#include "CLayerFactory.h"
#include "CLayerGroupProperties.h"
#include "CLayerManager.h"
#include "CLayerNavs.h"
#include "CPaintCellNav.h"
#include "CQK3ProjectIOFace.h"
#include "CStickerLayerFace.h"
#include "CTextLayerFace.h"
#include "CUndoRecorder.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "gCProgress.h"
#include "gCRPoint.h"
#include "gCRect.h"

namespace
{
// The texts of the default names (the generated string ids are not visible
// to this library: esDefaultGroupName, esDefaultLayerName).
constexpr uint32_t kDefaultGroupNameID = 0xB2D05F23;
constexpr uint32_t kDefaultLayerNameID = 0xB2D05F25;

// Undo stroke record of a painting command; sticker instances deleted.
constexpr long kRecordPaint = 0;
constexpr long kRecordStickersDeleted = 28;

bool IsHeader(const CLayerBase* layer)
{
    const long type = layer ? layer->LayerType() : long(CLayerBase::kLayerUntyped);
    return type == CLayerBase::kLayerGroupOpen || type == CLayerBase::kLayerGroupClosed;
}

bool IsMarker(const CLayerBase* layer)
{
    return layer && layer->LayerType() == CLayerBase::kLayerGroupEnd;
}

bool HasCells(const CLayerBase* layer)
{
    return layer && layer->LayerHasPaintMap();
}

long Clamp(long index, long count)
{
    return index < 0 ? 0 : index >= count ? count - 1 : index;
}

CUndoRecorder* UndoRecorder()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? backbone->UndoManager() : nullptr;
}

// A progress display of 100 steps for the recorders; null when it cannot be
// made, and the recorder then shows its own.
std::unique_ptr<gCProgress> MakeProgress()
{
    return std::unique_ptr<gCProgress>(new gCProgress(100, gCString(), 1));
}
} // namespace

// --- Lookup ---

CLayerBase* CLayerManager::LayerByUID(uint32_t id) const
{
    const long index = LayerIndexByUID(id);
    return index < 0 ? nullptr : m_aLayers[index];
}

long CLayerManager::LayerIndexByUID(uint32_t id) const
{
    for (long i = 0; i < m_aLayers.GetSize(); ++i)
        if (m_aLayers[i] && uint32_t(m_aLayers[i]->m_nLayerUID) == id)
            return i;
    return -1;
}

long CLayerManager::GroupEndIndex(long header) const
{
    if (header < 0 || header >= m_aLayers.GetSize() || !IsHeader(m_aLayers[header]))
        return -1;
    // Inner groups open and close inside the run; the first marker that
    // closes more than was opened below the header is its own. The group
    // walk pairs the same way, so this agrees with the parent indices of a
    // current stack and needs none.
    long open = 0;
    for (long i = header - 1; i >= 0; --i)
    {
        const CLayerBase* layer = m_aLayers[i];
        if (IsHeader(layer))
            ++open;
        else if (IsMarker(layer))
        {
            if (open == 0)
                return i;
            --open;
        }
    }
    return -1;
}

// --- Adding ---

long CLayerManager::AddLayerNoUndo(long index, long type)
{
    if (static_cast<unsigned long>(type) > static_cast<unsigned long>(CLayerFactory::kLastType))
        return 5;
    std::unique_ptr<CLayerBase> layer(CLayerFactory::MakeLayer(type));
    if (!layer)
        return 5;
    const long width = m_pCanvas ? m_pCanvas->DocumentWidth() : 0;
    const long height = m_pCanvas ? m_pCanvas->DocumentHeight() : 0;
    if (const long r = layer->SetSize(width, height))
        return r;
    if (type == CLayerBase::kLayerGroupEnd)
        layer->SetLayerName(gCString(u"</Layer group>"));
    else if (type == CLayerBase::kLayerGroupOpen || type == CLayerBase::kLayerGroupClosed)
        layer->SetLayerBlendMode(CLayerBase::kBlendPassThrough);
    if (const long r = m_aLayers.InsertAt(index, layer.get()))
        return r;
    CLayerBase* added = layer.release();
    added->SetLayerType(type);
    // The painting-file reader runs the walk itself once every layer is in.
    if (!CQK3ProjectIOFace::m_fProjectFileIOActive)
        RebuildLayerGroupInfo();
    return 0;
}

long CLayerManager::AddNewLayer(long activate, long recordUndo, long type, long index, long automatic)
{
    const long count = m_aLayers.GetSize();
    index = index < 0 ? 0 : index > count ? count : index;
    const long made = type == CLayerBase::kLayerUntyped ? long(CLayerBase::kLayerPaint) : type;
    CLayerBase* const wasActive = Layer(m_nActiveLayer);
    if (const long r = AddLayerNoUndo(index, made))
        return r;
    CLayerBase* added = m_aLayers[index];
    // Takes a layer that cannot be completed out again, leaving the stack
    // and the active index as they were.
    const int32_t active = m_nActiveLayer;
    auto takeOut = [&]() {
        delete added;
        m_aLayers.RemoveAt(index, 1);
        if (!m_aLayers.IsEmpty())
            RebuildLayerGroupInfo();
        m_nActiveLayer = active;
    };

    if (made == CLayerBase::kLayerPaint || made == CLayerBase::kLayerText || made == CLayerBase::kLayerSticker)
    {
        if (m_fNameNewLayers)
            added->SetLayerName(CreateUniqueLayerName(SystemText(kDefaultLayerNameID), 0));
        if (CLayer* layer = dynamic_cast<CLayer*>(added))
        {
            const CLayer* below = nullptr;
            for (long i = index - 1; i >= 0 && !below; --i)
                if (HasCells(m_aLayers[i]))
                    below = dynamic_cast<const CLayer*>(m_aLayers[i]);
            long r = 0;
            if (below && below->PaperTexture())
            {
                r = layer->SetPaperTexture(below->PaperTexture());
                layer->SetPaperTextureDepth(below->PaperTextureDepth());
                layer->SetPaperTextureScale(below->PaperTextureScale());
            }
            else
            {
                r = layer->SetPaperTexture(m_imPaperTexture.get());
                layer->SetPaperTextureDepth(m_rPaperTextureDepth);
                layer->SetPaperTextureScale(m_rPaperTextureScale);
            }
            if (r)
            {
                // A layer that lost its grain would paint on another paper.
                takeOut();
                return r;
            }
            // A thumbnail that cannot be drawn now is drawn whole on the
            // layer's next change.
            (void)layer->RebuildThumbnail(gCRPoint(float(layer->Width()), float(layer->Height())));
        }
        if (type == CLayerBase::kLayerUntyped)
            added->SetLayerTypeUnfixed(1);
    }
    else if (made == CLayerBase::kLayerGroupOpen || made == CLayerBase::kLayerGroupClosed)
        added->SetLayerName(CreateUniqueLayerName(SystemText(kDefaultGroupNameID), 0));

    if (recordUndo && m_aLayers.GetSize() >= 2)
        if (CUndoRecorder* undo = UndoRecorder())
        {
            const long r = automatic ? undo->LayerAutoAdded(index, type) : undo->LayerAdded(index, type);
            if (r)
            {
                // A layer whose addition undo does not know of would be left
                // behind by the undo of what came before it.
                takeOut();
                return r;
            }
        }

    if (activate)
    {
        m_nActiveLayer = int32_t(index);
        // A text layer shows its caret and selection only while it is the
        // active one: made inactive, they leave the screen at once.
        if (auto* text = dynamic_cast<CTextLayerFace*>(wasActive))
            (void)text->InvalidateSelectionArea(1);
    }
    return 0;
}

// --- The group walk ---

void CLayerManager::RebuildLayerGroupInfo()
{
    // Empty entries first, from the top, so that each announced index is the
    // one the entry had.
    for (long i = m_aLayers.GetSize() - 1; i >= 0; --i)
        if (!m_aLayers[i])
        {
            m_aLayers.RemoveAt(i, 1);
            (void)SetUIData(msgDeleteLayer, this, i); // a notice: the answer changes nothing
        }
    const long count = m_aLayers.GetSize();
    if (count == 0)
        return;

    // Which headers have a marker: matched from the bottom, each header takes
    // the nearest open marker below it. A damaged stack may leave markers
    // and headers unmatched; they then open or close nothing.
    std::vector<char> paired(size_t(count), 0);
    {
        std::vector<long> markers;
        for (long i = 0; i < count; ++i)
        {
            if (IsMarker(m_aLayers[i]))
                markers.push_back(i);
            else if (IsHeader(m_aLayers[i]) && !markers.empty())
            {
                paired[size_t(i)] = 1;
                paired[size_t(markers.back())] = 1;
                markers.pop_back();
            }
        }
    }

    CLayerGroupProperties running;
    running.m_nGroupDepth = 0;
    running.m_nGroupParentIndex = -1;
    running.m_rGroupOpacity = 1.0f;
    running.m_fGroupShown = 1;
    running.m_fGroupVisible = 1;
    std::vector<CLayerGroupProperties> saved;

    for (long i = count - 1; i >= 0; --i)
    {
        CLayerBase* layer = m_aLayers[i];
        CLayerGroupProperties own = running;
        own.m_nLayerIndex = int32_t(i);
        const bool marker = IsMarker(layer);
        if (!marker)
        {
            own.m_rGroupOpacity = layer->LayerOpacity() * running.m_rGroupOpacity;
            if (!layer->LayerVisible())
                own.m_fGroupVisible = 0;
        }
        // A layer whose cells cannot move to or from disk keeps them where
        // they are; it renders the same either way.
        (void)layer->SetLayerGroupProperties(own);

        if (marker && paired[size_t(i)] && !saved.empty())
        {
            // The marker keeps everything of the level it closes, its shown
            // flag too: the marker of a closed group is hidden with the
            // members, not listed as a stray entry below the closed header.
            running = saved.back();
            saved.pop_back();
        }
        else if (IsHeader(layer) && paired[size_t(i)])
        {
            saved.push_back(running);
            running.m_rGroupOpacity = own.m_rGroupOpacity;
            running.m_fGroupVisible = own.m_fGroupVisible;
            running.m_nGroupDepth += 1;
            running.m_nGroupParentIndex = int32_t(i);
            if (layer->LayerType() == CLayerBase::kLayerGroupClosed)
                running.m_fGroupShown = 0;
        }
    }

    (void)FindClosestPaintLayer(m_nActiveLayer, 1);
}

void CLayerManager::SetActiveLayer(long index)
{
    const long count = m_aLayers.GetSize();
    const long next = count == 0 ? -1 : Clamp(index, count);
    // A text layer that stops being the active one stops being edited; its
    // caret and selection leave the screen, and those of the new one appear.
    if (next != m_nActiveLayer)
        if (auto* old = dynamic_cast<CTextLayerFace*>(Layer(m_nActiveLayer)))
        {
            old->SetTextEditable(0);
            (void)old->InvalidateSelectionArea(0);
        }
    m_nActiveLayer = int32_t(next);
    if (auto* text = dynamic_cast<CTextLayerFace*>(Layer(m_nActiveLayer)))
        (void)text->InvalidateSelectionArea(0);
}

// --- Deleting ---

long CLayerManager::LayerCanBeDeleted(long index) const
{
    const long count = m_aLayers.GetSize();
    if (count == 0)
        return 0;
    index = Clamp(index, count);
    const CLayerBase* layer = m_aLayers[index];
    if (!layer || layer->LayerLockAll() || layer->PreservePixels())
        return 0;
    if (HasCells(layer))
    {
        for (long i = 0; i < count; ++i)
            if (i != index && HasCells(m_aLayers[i]))
                return 1;
        return 0;
    }
    if (IsHeader(layer))
    {
        // Only what lies outside the group's own extent stays.
        const long end = GroupEndIndex(index);
        const long bottom = end < 0 ? index : end;
        for (long i = 0; i < count; ++i)
            if ((i > index || i < bottom) && m_aLayers[i] &&
                m_aLayers[i]->LayerType() == CLayerBase::kLayerPaint)
                return 1;
        return 0;
    }
    return 0;
}

long CLayerManager::DeleteLayer(long index)
{
    if (!LayerCanBeDeleted(index))
        return 6;
    NotifyStackChanging();
    index = Clamp(index, m_aLayers.GetSize());
    CLayerBase* layer = m_aLayers[index];
    if (!layer)
        return 0;
    std::unique_ptr<gCProgress> progress = MakeProgress();
    CUndoRecorder* undo = UndoRecorder();
    if (HasCells(layer))
    {
        if (undo)
            if (const long r = undo->ProtectLayer(index, layer, progress.get()))
                return r;
        DeleteLayerNoUndo(index);
    }
    else
    {
        const long end = GroupEndIndex(index);
        if (undo)
            if (const long r = undo->ProtectDeletedGroup(index, end < 0 ? index : end, m_aLayers, progress.get()))
                return r;
        DeleteGroupNoUndo(index);
    }
    NotifyRerender(1);
    return 0;
}

void CLayerManager::DeleteLayerNoUndo(long index)
{
    const long count = m_aLayers.GetSize();
    if (count == 0)
        return;
    index = Clamp(index, count);
    CLayerBase* layer = m_aLayers[index];
    if (IsHeader(layer))
    {
        DeleteGroupNoUndo(index);
        return;
    }
    if (auto* text = dynamic_cast<CTextLayerFace*>(layer))
        (void)text->InvalidateSelectionArea(0);
    delete layer;
    m_aLayers.RemoveAt(index, 1);
    if (m_nActiveLayer >= index)
        m_nActiveLayer = m_nActiveLayer - 1 < 0 ? 0 : m_nActiveLayer - 1;
    const long left = m_aLayers.GetSize();
    m_nActiveLayer = int32_t(left == 0 ? 0 : Clamp(m_nActiveLayer, left));
    if (left > 0)
        RebuildLayerGroupInfo();
}

void CLayerManager::DeleteGroupNoUndo(long index)
{
    const long count = m_aLayers.GetSize();
    if (count == 0)
        return;
    index = Clamp(index, count);
    if (!IsHeader(m_aLayers[index]))
        return;
    // The group's own extent; a header whose marker is missing goes alone
    // rather than taking every layer below it.
    const long end = GroupEndIndex(index);
    const long bottom = end < 0 ? index : end;
    for (long i = index; i >= bottom; --i)
    {
        delete m_aLayers[i];
        m_aLayers.RemoveAt(i, 1);
        if (m_nActiveLayer >= i)
            --m_nActiveLayer;
    }
    const long left = m_aLayers.GetSize();
    m_nActiveLayer = int32_t(left == 0 || m_nActiveLayer < 0 ? 0 : Clamp(m_nActiveLayer, left));
    if (left == 0)
        return;
    long active = -1;
    for (long i = m_nActiveLayer; i >= 0 && active < 0; --i)
        if (HasCells(m_aLayers[i]))
            active = i;
    for (long i = m_nActiveLayer + 1; i < left && active < 0; ++i)
        if (HasCells(m_aLayers[i]))
            active = i;
    m_nActiveLayer = int32_t(active < 0 ? 0 : active);
    RebuildLayerGroupInfo();
}

// --- Clearing ---

long CLayerManager::ClearLayer(long index)
{
    const long count = m_aLayers.GetSize();
    if (count == 0)
        return 0;
    index = Clamp(index, count);
    CLayerBase* layer = m_aLayers[index];
    if (!layer)
        return 0;
    if (!HasCells(layer))
        return 6;
    const long type = layer->LayerType();
    if (type == CLayerBase::kLayerPaint && layer->IsEmptyLayer())
        return 0;
    if (layer->LayerLockAll() || layer->PreservePixels())
        return RefuseLocked();

    NotifyStackChanging();
    CUndoRecorder* undo = UndoRecorder();
    if (undo)
        if (const long r = undo->ProtectLayerNextOpIndeterminate(index, type))
            return r;
    const int32_t active = m_nActiveLayer;
    long value = 1;

    if (type == CLayerBase::kLayerPaint)
    {
        CLayer* paint = dynamic_cast<CLayer*>(layer);
        if (!paint)
            return 6;
        if (undo)
        {
            CPaintCellNav cells(&paint->PaintCellMap(), nullptr);
            CLayerNavs navs;
            navs.m_pLayer = paint;
            navs.m_pLayerCells = &cells;
            undo->StartProtect(kRecordPaint, index, 0);
            const long saved = undo->ProtectArea(
                gCRect(0, 0, int32_t(paint->Width()), int32_t(paint->Height())), &navs);
            const long closed = undo->EndProtect();
            // Paint whose undo could not be saved stays.
            if (saved)
                return saved;
            if (closed)
                return closed;
        }
        if (const long r = paint->Clear())
            return r;
        value = 0;
    }
    else
    {
        if (type == CLayerBase::kLayerSticker)
        {
            auto* stickers = dynamic_cast<CStickerLayerFace*>(layer);
            if (undo && stickers)
            {
                undo->StartProtect(kRecordStickersDeleted, index, 0);
                long saved = 0;
                // Every instance at index 0: undo restores them in reverse
                // and so rebuilds the earlier order.
                for (long i = 0; i < stickers->StickerInstanceCount() && !saved; ++i)
                    saved = undo->ProtectStickerDeleted(index, 0, stickers->StickerVariation(i));
                const long closed = undo->EndProtect();
                if (saved)
                    return saved;
                if (closed)
                    return closed;
            }
        }
        else if (undo)
        {
            if (const long r = undo->ProtectLayerData(index, m_aLayers))
                return r;
        }
        DeleteLayerNoUndo(index);
        if (const long r = AddNewLayer(0, 0, CLayerBase::kLayerPaint, index, 0))
            return r;
        m_nActiveLayer = active;
    }

    CLayerBase* result = m_aLayers[index];
    result->SetLayerTypeUnfixed(1);
    NotifyRerender(value);
    // The re-render may draw the thumbnail from the content, which fixes
    // the type; the cleared layer is still open to the text and sticker
    // tools.
    result->SetLayerTypeUnfixed(1);
    return 0;
}

// --- Counting ---

void CLayerManager::GetLayerCountInGroup(CLayerGroupCountInfo* info) const
{
    if (!info)
        return;
    info->m_nCount = 0;
    const long count = m_aLayers.GetSize();
    if (count == 0)
        return;
    long top = count - 1, bottom = 0, group = -1;
    if (info->m_nGroupIndex != -1)
    {
        group = Clamp(info->m_nGroupIndex, count);
        if (!IsHeader(m_aLayers[group]))
            return;
        const long end = GroupEndIndex(group);
        if (end < 0)
            return; // a header alone holds nothing
        top = group - 1;
        bottom = end + 1;
    }
    int32_t counted = 0;
    for (long i = top; i >= bottom; --i)
    {
        const CLayerBase* layer = m_aLayers[i];
        if (!layer)
            continue;
        if ((!info->m_fDirectOnly || layer->GroupParentIndex() == group) && (!info->m_fPaintOnly || HasCells(layer)))
            ++counted;
    }
    info->m_nCount = counted;
}
