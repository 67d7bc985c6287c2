#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "CCanvasFace.h"
#include "CLayer.h"
#include "CLayerBase.h"
#include "CLayerManager.h"
#include "CColouredPaperInfo.h"
#include "CDynamicTransformInfo.h"
#include "CFrisketWidgetFace.h"
#include "CImNav16.h"
#include "CImage16.h"
#include "CPaintCellMap.h"
#include "CPaintSymmetryManagerFace.h"
#include "CProjectInfo.h"
#include "CSelectionUtilsFace.h"
#include "CVTLBackdropFace.h"
#include "CVTLBackboneFace.h"
#include "SDocResize.h"
#include "CVTLUndoManager.h"
#include "MessageIds.h"
#include "SLayerProp.h"
#include "gCMemFile.h"
#include "gCProgress.h"

// Most layer and document events are not swapped like cells: undo rebuilds
// the old stack from the layer blocks the record holds, redo asks the layer
// manager to do the change again with its own recording off (the record is
// still in the log, so recording again would duplicate it).

namespace
{
enum : int32_t
{
    kAdded = 1,
    kAddedComplex = 2,
    kAutoAdded = 3,
    kDeleted = 4,
    kMoved = 5,
    kMerged = 6,
    kCopied = 7,
    kTransformed = 8,
    kTypeFixed = 9,
    kBeforeClear = 10,
    kFlattened = 11,
    kResized = 12,
    kGroupMerged = 13,
    kGroupTransformed = 14,
    kDocumentTransformed = 15,
    kParams = 16,
    kGroupAdded = 17,
    kGroupDeleted = 18,
    kFrisketsTransformed = 19,
    kFrisketsDeleted = 20,
    kFrisketLoaded = 21,
    kFrisketFromLayer = 22,
    kAdjusted = 23,
    kConverted = 24,
    kSymmetry = 32,
    kTurned = 33,
};

bool IsGroupEntry(long type)
{
    return type == CLayerBase::kLayerGroupOpen || type == CLayerBase::kLayerGroupClosed ||
           type == CLayerBase::kLayerGroupEnd;
}

long ClampIndex(long index, long count)
{
    return count <= 0 ? 0 : std::clamp(index, 0L, count - 1);
}

[[nodiscard]] long ReadProp(gCStream& stream, SLayerProp& prop)
{
    if (long r = stream.ReadInt32(prop.m_nLayer))
        return r;
    if (long r = stream.ReadUint32(prop.m_nUID))
        return r;
    return stream.ReadInt64(prop.m_nValue);
}

// A group record: index, a reserved zero, the group's type.
[[nodiscard]] long ReadGroupRecord(gCStream& stream, int32_t& index, int32_t& type)
{
    int32_t reserved = 0;
    if (long r = stream.ReadInt32(index))
        return r;
    if (long r = stream.ReadInt32(reserved))
        return r;
    return stream.ReadInt32(type);
}
} // namespace

namespace
{
[[nodiscard]] long ReadDocResize(gCStream& stream, SDocResize& resize)
{
    if (long r = stream.ReadInt32(resize.m_nWidth))
        return r;
    if (long r = stream.ReadInt32(resize.m_nHeight))
        return r;
    if (long r = stream.ReadReal(resize.m_rDPI))
        return r;
    for (int32_t* v : {&resize.m_nUnits, &resize.m_fStretch, &resize.m_ptOffset.x, &resize.m_ptOffset.y,
                       &resize.m_nStretchType})
        if (long r = stream.ReadInt32(*v))
            return r;
    return 0;
}

[[nodiscard]] long ReadTransformInfo(gCStream& stream, CDynamicTransformInfo& transform)
{
    for (float* v : {&transform.m_rRotation, &transform.m_rScaleX, &transform.m_rScaleY, &transform.m_rOffsetX,
                     &transform.m_rOffsetY})
        if (long r = stream.ReadReal(*v))
            return r;
    for (int32_t* v : {&transform.m_fMirrorH, &transform.m_fMirrorV, &transform.m_fRasterise, &transform.m_nMode})
        if (long r = stream.ReadInt32(*v))
            return r;
    for (gCRPoint& corner : transform.m_aCorners)
        for (float* v : {&corner.x, &corner.y})
            if (long r = stream.ReadReal(*v))
                return r;
    gCRRect& source = transform.m_rcSource;
    for (float* v : {&source.left, &source.top, &source.right, &source.bottom})
        if (long r = stream.ReadReal(*v))
            return r;
    return 0;
}

CFrisketWidgetFace* FrisketById(gCCmdTarget& target, uint32_t id)
{
    SFrisketById request;
    request.m_nID = id;
    (void)target.GetUIData(msgFrisketById, nullptr, int64_t(reinterpret_cast<intptr_t>(&request))); // unanswered: none
    return request.m_pWidget;
}

CFrisketWidgetFace* FrisketAt(gCCmdTarget& target, int32_t index)
{
    SFrisketAtIndex request;
    request.m_nIndex = index;
    (void)target.GetUIData(msgFrisketAtIndex, nullptr, int64_t(reinterpret_cast<intptr_t>(&request))); // as above
    return request.m_pWidget;
}

int32_t FrisketCount(gCCmdTarget& target)
{
    int32_t count = 0;
    (void)target.GetUIData(msgFrisketCount, nullptr, int64_t(reinterpret_cast<intptr_t>(&count))); // as above
    return std::max(count, 0);
}

// The head of a stored stencil block: 16 for another tag or a length
// beyond the stream; the stream then stands at the block's body.
[[nodiscard]] long ReadFrisketHead(gCStream& stream, int64_t& length)
{
    uint32_t tag = 0;
    if (long r = stream.ReadUint32(tag))
        return r;
    if (long r = stream.ReadInt64(length))
        return r;
    if (tag != CFrisketWidgetFace::kBlockTag || length < 0 || length > stream.Length() - stream.GetFilePos())
        return 16;
    return 0;
}
// One stored block into the layer. A block whose frame was sound leaves the
// stream at its end whatever the layer made of it (`inStep` set), so the
// replay goes on with what follows it; after a broken frame it cannot.
[[nodiscard]] long RestoreBlockInStep(CLayerBase* layer, gCStream& stream, gCProgress* progress, bool& inStep)
{
    inStep = false;
    const int64_t start = stream.GetFilePos();
    uint32_t marker = 0;
    int64_t length = 0;
    const bool framed = stream.ReadUint32(marker) == 0 && stream.ReadInt64(length) == 0 &&
                        marker == CVTLUndoManager::kLayerBlockMarker && length >= 0 &&
                        length <= stream.Length() - stream.GetFilePos();
    const int64_t end = stream.GetFilePos() + length;
    if (long r = stream.SetFilePos(start))
        return r;
    const long result = CVTLUndoManager::BlockRestoreLayer(layer, stream, progress);
    inStep = layer && framed && stream.GetFilePos() == end;
    return result;
}

// The next stored block as a new layer of its stored kind at the index.
// `ended` is set when the replay cannot go on: no block of a known kind
// follows (nothing is done then), or the block was not read to its end.
[[nodiscard]] long InsertStoredLayer(CLayerManager& layers, long at, gCStream& stream, gCProgress* progress,
                                     bool& ended)
{
    const long type = CVTLUndoManager::GetRestoreLayerType(stream, 1);
    ended = true;
    if (type < 0)
        return 0;
    if (long r = layers.AddLayerNoUndo(at, type))
        return r;
    bool inStep = false;
    const long result = RestoreBlockInStep(layers.Layer(at), stream, progress, inStep);
    ended = !inStep;
    return result;
}

// Deletes the layer at the index when there is one; false when there is
// none. The stack's own deletion would take the nearest layer instead, which
// no record names.
bool DeleteNamedLayer(CLayerManager& layers, long index)
{
    if (index < 0 || index >= layers.m_aLayers.GetSize())
        return false;
    layers.DeleteLayerNoUndo(index);
    return true;
}

// The application window does not redraw while one lives.
class CAppRedrawPrevented
{
public:
    explicit CAppRedrawPrevented(CCanvasFace& canvas) : m_Canvas(canvas) { m_Canvas.SetAppRedrawPrevented(1); }
    ~CAppRedrawPrevented() { m_Canvas.SetAppRedrawPrevented(0); }
    CAppRedrawPrevented(const CAppRedrawPrevented&) = delete;
    CAppRedrawPrevented& operator=(const CAppRedrawPrevented&) = delete;

private:
    CCanvasFace& m_Canvas;
};

// Steps over one layer block, for a layer that cannot take it.
[[nodiscard]] long SkipLayerBlock(gCStream& stream)
{
    uint32_t marker = 0;
    int64_t length = 0;
    if (long r = stream.ReadUint32(marker))
        return r;
    if (long r = stream.ReadInt64(length))
        return r;
    if (marker != CVTLUndoManager::kLayerBlockMarker || length < 0 ||
        length > stream.Length() - stream.GetFilePos())
        return 16;
    return stream.SetFilePos(stream.GetFilePos() + length);
}
} // namespace

long CVTLUndoManager::ReplayResize(gCStream& stream, long undo)
{
    CLayerManager* layers = LayerManager();
    if (!layers)
        return 0;
    int32_t width = 0, height = 0;
    SDocResize resize;
    if (long r = stream.ReadInt32(width))
        return r;
    if (long r = stream.ReadInt32(height))
        return r;
    if (long r = ReadDocResize(stream, resize))
        return r;
    const long count = layers->m_aLayers.GetSize();
    if (!undo)
    {
        if (count == 0)
            return 0;
        const long result = m_pCanvas->ResizeDocument(&resize, 0);
        // What follows the size takes the canvas's, which a failed resize
        // leaves as it was.
        const long followed = FollowDocumentSize(m_pCanvas->DocumentWidth(), m_pCanvas->DocumentHeight());
        (void)SetUIData(msgDocumentGeometryChanged, nullptr, 0); // a notice
        return result != 0 ? result : followed;
    }
    if (width < 0 || height < 0)
        return 16;
    uint32_t stored = 0;
    if (long r = stream.ReadUint32(stored))
        return r;
    const long n = std::min<long>(long(std::min<uint32_t>(stored, 0x7FFFFFFF)), count);
    gCProgress progress(100, gCString(), 0);

    // Placed unstretched, the symmetry centre stays over the same cell.
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CPaintSymmetryManagerFace* symmetry = backbone ? backbone->SymmetryManager() : nullptr;
    if (!resize.m_fStretch && symmetry && width > 0 && height > 0)
    {
        const gCRPoint centre = symmetry->SymmetryCentre();
        const float x = (centre.x * float(m_pCanvas->DocumentWidth()) - float(resize.m_ptOffset.x)) / float(width);
        const float y = (centre.y * float(m_pCanvas->DocumentHeight()) - float(resize.m_ptOffset.y)) / float(height);
        symmetry->SetSymmetryCentre(gCRPoint(std::clamp(x, 0.0f, 1.0f), std::clamp(y, 0.0f, 1.0f)), 0);
    }

    // The window shows nothing of the document half restored.
    CAppRedrawPrevented prevented(*m_pCanvas);
    long result = m_pCanvas->ResizeBase(width, height);
    const bool based = result == 0;
    // A damaged layer block is reported and the replay goes on while the
    // stream stays in step with the record.
    bool inStep = based;
    if (based)
    {
        for (long i = 0; i < long(stored) && inStep; ++i)
        {
            CLayerBase* layer = i < n ? layers->Layer(i) : nullptr;
            // A layer that cannot take the size (or is not there) leaves its
            // block unread; the blocks after it still land on their layers.
            long r = 0;
            if (layer && layer->SetSize(width, height) == 0)
                r = RestoreBlockInStep(layer, stream, &progress, inStep);
            else
                inStep = (r = SkipLayerBlock(stream)) == 0;
            if (result == 0)
                result = r;
            (void)progress.Advance(1); // the layers are restored whether it is cancelled or not
        }
        if (inStep)
        {
            // The paper's placement comes back exactly as it was.
            float x = 0, y = 0, scale = 1.0f;
            long r = stream.ReadReal(x);
            if (r == 0)
                r = stream.ReadReal(y);
            if (r == 0)
            {
                layers->m_ptPaperTextureOffset = gCRPoint(x, y);
                if (stream.ReadReal(scale) != 0)
                    scale = 1.0f;
                layers->m_rPaperTextureScale = scale;
            }
            CColouredPaperInfo paper;
            if (r == 0)
                r = layers->ColourPaperBitmapInfo(&paper, 0, 0);
            float cx = 0, cy = 0, cscale = 0;
            if (r == 0)
                r = stream.ReadReal(cx);
            if (r == 0)
                r = stream.ReadReal(cy);
            if (r == 0)
                r = stream.ReadReal(cscale);
            if (r == 0)
            {
                paper.m_ptOffset = gCRPoint(cx, cy);
                paper.m_rScale = cscale;
                r = layers->ColourPaperBitmapInfo(&paper, 1, 0);
            }
            inStep = r == 0;
            if (result == 0)
                result = r;
        }
        m_pCanvas->TellReferencesResized();
    }
    // The project, the buffers and the temporary mask take the document's
    // size in any case: the old one, or the one the canvas kept when it
    // could not take the old one back (buffers of another size would leave
    // strokes unprotected).
    const int32_t nowWidth = based ? width : m_pCanvas->DocumentWidth();
    const int32_t nowHeight = based ? height : m_pCanvas->DocumentHeight();
    const long buffers = FollowDocumentSize(nowWidth, nowHeight);
    LayerChanged();
    const long mask = layers->ResizeTempMaskLayer(nowWidth, nowHeight);
    long followed = buffers != 0 ? buffers : mask;
    if (result != 0)
        followed = result;
    if (!inStep)
        return followed;

    // Stencils come back through the interface, which holds them; without
    // any stored the selection mask follows at once.
    int32_t stencils = 0;
    if (long r = stream.ReadInt32(stencils))
        return followed != 0 ? followed : r;
    const int32_t present = FrisketCount(*this);
    // Each stored state is as long as its stencil's current one; a stencil
    // that is gone leaves the rest of the record unreadable.
    if (stencils < 0 || stencils > present)
        return followed;
    for (int32_t k = 0; k < stencils; ++k)
    {
        uint32_t id = 0;
        if (stream.ReadUint32(id) != 0 || !FrisketById(*this, id))
            return followed;
        gCMemFile scratch;
        if (RestoreFrisket(id, stream, scratch) != 0)
            return followed;
    }
    const long masked = ReplayResizeMask(stream);
    return followed != 0 ? followed : masked;
}

long CVTLUndoManager::FollowDocumentSize(int32_t width, int32_t height)
{
    CProjectInfo* project = nullptr;
    (void)GetBackboneData(msgGetProjectInfo, this, int64_t(reinterpret_cast<intptr_t>(&project))); // none: none
    if (project)
    {
        project->m_nWidth = width;
        project->m_nHeight = height;
    }
    const long result = ResizeBuffers(width, height);
    if (project)
        (void)SetUIData(msgCreateProject, this, int64_t(reinterpret_cast<intptr_t>(project))); // a notice
    return result;
}

long CVTLUndoManager::ReplayResizeMask(gCStream& stream)
{
    int32_t items = 0;
    if (long r = stream.ReadInt32(items))
        return r;
    CImage16* image = m_pCanvas->SelectionMask();
    if (items <= 0 || !image || !image->HasPixels())
        return 0;
    if (int64_t(items) * 264 > stream.Length() - stream.GetFilePos())
        return 16;
    {
        CImNav16 mask(image, nullptr);
        if (!mask.IsLocked() || !mask.GetPixels())
            return 5;
        std::vector<uint8_t> item(264, 0);
        for (int32_t k = 0; k < items; ++k)
        {
            if (long r = stream.ReadBlock(item.data(), 264))
                return r;
            int32_t column = 0, row = 0;
            std::memcpy(&column, item.data(), 4);
            std::memcpy(&row, item.data() + 4, 4);
            if (column < 0 || row < 0)
                continue;
            for (int32_t y = 0; y < 16; ++y)
            {
                const int64_t my = int64_t(row) * 16 + y;
                if (my >= mask.m_nHeight)
                    break;
                uint16_t* values = mask.Row(int32_t(my));
                for (int32_t x = 0; x < 16; ++x)
                {
                    const int64_t mx = int64_t(column) * 16 + x;
                    if (mx >= mask.m_nWidth)
                        break;
                    uint8_t& byte = item[size_t(8 + 16 * y + x)];
                    const uint8_t high = uint8_t(values[mx] >> 8);
                    values[mx] = uint16_t(byte << 8 | (values[mx] & 0xFF));
                    byte = high;
                }
            }
        }
    }
    m_pCanvas->SetHasSelectionMask(1);
    if (CVTLBackdropFace* backdrop = m_pCanvas->Backdrop())
    {
        backdrop->m_rcSelection = gCRect(0, 0, image->GetWidth(), image->GetHeight());
        backdrop->m_fSelectionEdgeMapChanged = 1;
        if (CSelectionUtilsFace::m_pInstalled)
            CSelectionUtilsFace::m_pInstalled->UpdateBackdropSelectionEdgeMap(m_pCanvas, backdrop);
    }
    return 0;
}

long CVTLUndoManager::RestoreTransformedLayer(long index, bool convert, gCStream& stream, gCProgress* progress,
                                              bool& stop)
{
    stop = false;
    CLayerManager* layers = LayerManager();
    if (!layers || !layers->Layer(index))
    {
        stop = true;
        return 0;
    }
    if (convert)
    {
        // The layer was turned into paint for the transform: it gets its
        // old kind back before its block goes in.
        const long stored = GetRestoreLayerType(stream, 1);
        if (stored < 0 || layers->ReplaceLayerWithType(index, stored) != 0)
        {
            stop = true;
            return 0;
        }
    }
    bool inStep = false;
    const long result = RestoreBlockInStep(layers->Layer(index), stream, progress, inStep);
    stop = !inStep;
    return result;
}

long CVTLUndoManager::ReplayTransform(gCStream& stream, long undo, bool& endStep)
{
    CLayerManager* layers = LayerManager();
    CDynamicTransformInfo transform;
    if (long r = ReadTransformInfo(stream, transform))
        return r;
    const int32_t type = m_Header.m_nType;
    const long count = layers->m_aLayers.GetSize();
    const bool convert = transform.m_fRasterise != 0;
    long n = 1;
    if (type != kTransformed)
    {
        uint32_t stored = 0;
        if (long r = stream.ReadUint32(stored))
            return r;
        n = std::min<long>(long(std::min<uint32_t>(stored, 0x7FFFFFFF)), count);
    }
    // A group's blocks run from its header down, the document's from the
    // bottom up.
    const auto indexOf = [&](long k) { return type == kDocumentTransformed ? k : m_Header.m_nValue - k; };
    long result = 0;
    if (undo)
    {
        gCProgress progress(100, gCString(), 0);
        bool stop = false;
        for (long k = 0; k < n && !stop; ++k)
        {
            if (const long r = RestoreTransformedLayer(indexOf(k), convert, stream, &progress, stop); result == 0)
                result = r;
            (void)progress.Advance(1); // restored whether it is cancelled or not
        }
        layers->RebuildLayerGroupInfo();
    }
    else
    {
        if (type == kDocumentTransformed && count == 0)
        {
            endStep = true;
            return 0;
        }
        if (convert && type == kDocumentTransformed)
            result = layers->RasterizeLayers(-1);
        const gCPoint size(m_pCanvas->DocumentWidth(), m_pCanvas->DocumentHeight());
        // One layer is done again wherever a selection lies; a group or the
        // whole document within it, as the live transform was.
        const long ignoreSelection = type == kTransformed ? 1 : 0;
        // The whole document is every layer there is now.
        const long last = type == kDocumentTransformed ? layers->m_aLayers.GetSize() : n;
        for (long k = 0; k < last && result == 0; ++k)
        {
            const long index = indexOf(k);
            if (!layers->Layer(index))
                break;
            if (convert && type != kDocumentTransformed)
                result = layers->ConvertOtherToPaintLayer(index);
            // A converted layer is a new object: it is looked up again.
            auto* paint = dynamic_cast<CLayer*>(layers->Layer(index));
            // The document's transform passed over locked layers; the layer's
            // own refusal would only announce the lock again.
            const bool passedOver =
                type == kDocumentTransformed && paint && (paint->LayerLockAll() || paint->PreservePosition());
            if (result == 0 && paint && !passedOver)
                result = paint->Transform(transform, size, ignoreSelection);
        }
    }
    LayerChanged();
    return result;
}

long CVTLUndoManager::ReplaySymmetry(gCStream& stream)
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CPaintSymmetryManagerFace* symmetry = backbone ? backbone->SymmetryManager() : nullptr;
    if (!symmetry)
        return 0;
    const int64_t payload = stream.GetFilePos();
    gCMemFile replaced;
    if (long r = symmetry->SaveData(replaced, 1))
        return r;
    // The settings swap only when the stored ones have the length of the
    // current ones; otherwise nothing changes.
    if (m_Header.m_nCount != replaced.Length() || replaced.Length() <= 0)
        return 0;
    if (long r = symmetry->LoadData(stream, replaced.Length()))
        return r;
    if (long r = stream.SetFilePos(payload))
        return r;
    return stream.WriteBlock(replaced.GetBlock()->m_pData, replaced.Length());
}

long CVTLUndoManager::RestoreFrisket(uint32_t id, gCStream& stream, gCMemFile& memory)
{
    CFrisketWidgetFace* widget = FrisketById(*this, id);
    if (!widget)
        return 0;
    const int64_t before = memory.Length();
    if (long r = widget->SaveData(memory, 0))
        return r;
    const int64_t length = memory.Length() - before;
    widget->SetVisibility(0);
    (void)SetUIData(msgDocumentGeometryChanged, nullptr, int64_t(reinterpret_cast<intptr_t>(widget))); // a notice
    // The stored state has the length of the state it replaces: a stencil
    // keeps one layout for its placement.
    const long result = length > stream.Length() - stream.GetFilePos() ? 16 : widget->LoadData(stream, length);
    if (widget->RememberedVisibility())
        widget->SetVisibility(1);
    else
        widget->SetRememberedVisibility(1);
    widget->RebuildContents(0);
    if (widget->IsVisible())
        widget->BoostPin();
    else
        widget->HidePin();
    (void)SetUIData(msgDocumentGeometryChanged, nullptr, int64_t(reinterpret_cast<intptr_t>(widget))); // a notice
    return result;
}

long CVTLUndoManager::ReplayFrisketTransform(gCStream& stream)
{
    int32_t stored = 0;
    uint32_t id = 0;
    if (long r = stream.ReadInt32(stored))
        return r;
    if (long r = stream.ReadUint32(id))
        return r;
    gCMemFile replaced;
    const int64_t payload = stream.GetFilePos();
    long result = 0;
    bool passedOver = false;
    if (id == 0xFFFFFFFFu)
    {
        CAppRedrawPrevented prevented(*m_pCanvas);
        // Every stored state is visited: a stencil that is gone has its
        // block stepped over by its stored length, so the states after it
        // still reach their stencils.
        for (int32_t k = 0; k < stored && result == 0; ++k)
        {
            uint32_t each = 0;
            if ((result = stream.ReadUint32(each)) != 0)
                break;
            if (!FrisketById(*this, each))
            {
                passedOver = true;
                int64_t length = 0;
                if ((result = ReadFrisketHead(stream, length)) == 0)
                    result = stream.SetFilePos(stream.GetFilePos() + length);
                continue;
            }
            if ((result = replaced.WriteUint32(each)) != 0)
                break;
            result = RestoreFrisket(each, stream, replaced);
        }
    }
    else
        result = RestoreFrisket(id, stream, replaced);
    // The record holds what it replaced when that fills it exactly.
    if (result == 0 && !passedOver && m_Header.m_nCount - 8 == replaced.Length() && replaced.Length() > 0)
    {
        result = stream.SetFilePos(payload);
        if (result == 0)
            result = stream.WriteBlock(replaced.GetBlock()->m_pData, replaced.Length());
    }
    return result;
}


long CVTLUndoManager::LoadStoredFrisket(gCStream& stream, uint32_t id, int32_t index)
{
    int64_t length = 0;
    if (long r = ReadFrisketHead(stream, length))
        return r;
    const int64_t end = stream.GetFilePos() + length;
    (void)SetUIData(msgLoadFrisket, &stream, length); // a stencil that cannot be made is not there below
    if (CFrisketWidgetFace* made = FrisketAt(*this, index))
        made->SetUniqueID(id);
    // The next block starts where the length says, whatever the loader read.
    return stream.SetFilePos(end);
}

long CVTLUndoManager::DeleteStoredFrisket(gCStream& stream, uint32_t id)
{
    if (CFrisketWidgetFace* widget = FrisketById(*this, id))
        widget->DeleteMe(0);
    int64_t length = 0;
    if (long r = ReadFrisketHead(stream, length))
        return r;
    return stream.SetFilePos(stream.GetFilePos() + length);
}

long CVTLUndoManager::ReplayFrisketRecord(gCStream& stream, long undo)
{
    const int32_t type = m_Header.m_nType;
    long result = 0;
    if (type == kFrisketFromLayer)
    {
        uint32_t id = 0;
        if (long r = stream.ReadUint32(id))
            return r;
        if (undo)
        {
            if (CFrisketWidgetFace* widget = FrisketById(*this, id))
                widget->DeleteMe(0);
        }
        else
        {
            SFrisketFromLayer request;
            request.m_nLayer = m_Header.m_nValue;
            result = SetBackboneData(msgMakeFrisketFromLayer, nullptr, int64_t(reinterpret_cast<intptr_t>(&request)));
            if (request.m_pWidget)
                request.m_pWidget->SetUniqueID(id);
        }
        (void)SetUIData(msgFrisketsChanged, nullptr, 0); // a notice
        return result;
    }

    const int32_t count = FrisketCount(*this);
    int32_t stored = 0;
    uint32_t id = 0;
    if (long r = stream.ReadInt32(stored))
        return r;
    if (long r = stream.ReadUint32(id))
        return r;
    // A loaded stencil is a deleted one the other way round.
    const bool remake = (type == kFrisketsDeleted) == (undo != 0);
    if (id != 0xFFFFFFFFu)
        result = remake ? LoadStoredFrisket(stream, id, count) : DeleteStoredFrisket(stream, id);
    else if (remake)
    {
        // Every stencil is made again only into a document that has none.
        CAppRedrawPrevented prevented(*m_pCanvas);
        if (count == 0)
            for (int32_t k = 0; k < stored && result == 0; ++k)
            {
                uint32_t each = 0;
                if ((result = stream.ReadUint32(each)) == 0)
                    result = LoadStoredFrisket(stream, each, k);
            }
    }
    else
        for (int32_t k = 0; k < std::min(count, stored) && result == 0; ++k)
        {
            uint32_t each = 0;
            if ((result = stream.ReadUint32(each)) == 0)
                result = DeleteStoredFrisket(stream, each);
        }
    (void)SetUIData(msgFrisketsChanged, nullptr, 0); // a notice
    return result;
}

long CVTLUndoManager::BlockRestoreLayer(CLayerBase* layer, gCStream& stream, gCProgress* progress)
{
    if (!layer)
        return 6;
    uint32_t marker = 0;
    if (long r = stream.ReadUint32(marker))
        return r;
    if (marker != kLayerBlockMarker)
        return 16;
    const int64_t start = stream.GetFilePos();
    int64_t length = 0;
    if (long r = stream.ReadInt64(length))
        return r;
    // A damaged length must not send the layer reading past the record.
    if (length < 0 || length > stream.Length() - stream.GetFilePos())
        return 16;
    const int64_t end = start + 8 + length;
    long result = layer->LoadLayerData(&stream, length, progress);
    if (result == 0 && layer->LayerHasPaintMap() && layer->IsEmptyLayer())
        if (CLayer* paint = dynamic_cast<CLayer*>(layer))
        {
            const CPaintCellMap& map = paint->PaintCellMap();
            result = paint->RebuildThumbnail(gCRPoint(float(map.Width()), float(map.Height())));
        }
    if (stream.GetFilePos() != end)
    {
        // The blocks after this one still start where the lengths say.
        (void)stream.SetFilePos(end); // a stream that cannot seek fails the next read anyway
        return result != 0 ? result : 16;
    }
    return result;
}

long CVTLUndoManager::GetRestoreLayerType(gCStream& stream, long block)
{
    const int64_t position = stream.GetFilePos();
    long type = -1;
    [&] {
        if (block)
        {
            uint32_t marker = 0;
            int64_t length = 0;
            if (stream.ReadUint32(marker) != 0 || marker != kLayerBlockMarker || stream.ReadInt64(length) != 0)
                return;
        }
        uint32_t tag = 0;
        if (stream.ReadUint32(tag) != 0)
            return;
        switch (tag)
        {
        case CLayer::kFileBlockHeaderID:
        case CLayerBase::kPaintBaseBlockID:
        case CLayerBase::kOtherBaseBlockID:
            type = CLayerBase::kLayerPaint;
            break;
        case CLayerBase::kGroupBaseBlockID:
            type = CLayerBase::kLayerGroupClosed;
            break;
        case CLayerBase::kTextDataBlockID:
            type = CLayerBase::kLayerText;
            break;
        case CLayerBase::kStickerDataBlockID:
            type = CLayerBase::kLayerSticker;
            break;
        default:
            break;
        }
    }();
    (void)stream.SetFilePos(position); // back where it was read from; a failure shows at the next read
    return type;
}

void CVTLUndoManager::LayerChanged()
{
    (void)SetBackboneData(msgCanvasRefresh, this, 1); // a notice
}

long CVTLUndoManager::RedoNextRecord()
{
    if (long r = m_UndoFile.SetFilePos(m_nFilePos))
        return r;
    (void)SetUIData(msgUndoStateChanged, this, 0); // a notice
    return DoUndoRedo(0);
}

long CVTLUndoManager::ReplaceWithNewLayer(long index, long type, long activate)
{
    CLayerManager* layers = LayerManager();
    if (!layers || !layers->Layer(index))
        return 6;
    const long active = ClampIndex(layers->m_nActiveLayer, layers->m_aLayers.GetSize());
    layers->DeleteLayerNoUndo(index);
    const long r = layers->AddNewLayer(activate, 0, type, index, 0);
    layers->SetActiveLayer(active);
    return r;
}

void CVTLUndoManager::MakeUnfixedPaintLayer(long index)
{
    CLayerManager* layers = LayerManager();
    CLayerBase* layer = layers ? layers->Layer(index) : nullptr;
    // A group entry stands for its whole run; replacing it would take the
    // members with it.
    if (!layer || IsGroupEntry(layer->LayerType()))
        return;
    if (layer->LayerType() != CLayerBase::kLayerPaint)
    {
        (void)ReplaceWithNewLayer(index, CLayerBase::kLayerPaint, 1); // one that cannot be made leaves none to mark
        (void)SetUIData(msgCanvasRefresh, this, 1); // a notice
    }
    if (CLayerBase* now = layers->Layer(index))
        now->SetLayerTypeUnfixed(1);
}

long CVTLUndoManager::ReplayLayerEvent(gCStream& stream, long undo, bool& endStep)
{
    endStep = false;
    CLayerManager* layers = LayerManager();
    if (!layers)
        return 0;
    const int32_t type = m_Header.m_nType;
    const long value = m_Header.m_nValue;
    const long extra = m_Header.m_nExtra;
    const long count = layers->m_aLayers.GetSize();
    auto activeClamped = [&] { return ClampIndex(layers->m_nActiveLayer, layers->m_aLayers.GetSize()); };

    switch (type)
    {
    case kAdded:
    case kAutoAdded:
    case kAddedComplex:
        if (undo)
        {
            if (count < 2)
            {
                m_fLayerAddSkipped = 1;
                return 0;
            }
            if (!DeleteNamedLayer(*layers, value))
                return 0;
            (void)layers->FindClosestPaintLayer(activeClamped(), 1); // the layer found is made active
            LayerChanged();
            // An addition with content leaves the flag as it was.
            if (type != kAddedComplex)
                m_fLayerAddSkipped = 0;
            return 0;
        }
        if (type == kAddedComplex)
        {
            long result = 0;
            if (m_fLayerAddSkipped)
            {
                layers->SetActiveLayer(value);
                LayerChanged();
            }
            else if ((result = layers->AddLayerNoUndo(value, extra)) == 0)
            {
                CLayerBase* added = layers->Layer(value);
                if (added && added->LayerHasPaintMap())
                {
                    gCProgress progress(100, gCString(), 0);
                    result = BlockRestoreLayer(added, stream, &progress);
                    layers->SetActiveLayer(value);
                }
                LayerChanged();
            }
            m_fLayerAddSkipped = 0;
            return result;
        }
        else
        {
            long result = 0;
            if (m_fLayerAddSkipped)
                layers->SetActiveLayer(value);
            else
            {
                layers->SetActiveLayer(value - 1);
                result = layers->AddNewLayer(1, 0, extra, value, 0);
                if (result == 0 && extra == CLayerBase::kLayerUntyped)
                    if (CLayerBase* added = layers->Layer(value))
                        added->SetLayerTypeUnfixed(1);
            }
            m_fLayerAddSkipped = 0;
            LayerChanged();
            if (type == kAutoAdded)
            {
                endStep = true;
                const long chained = RedoNextRecord();
                return result != 0 ? result : chained;
            }
            return result;
        }

    case kDeleted:
        if (undo)
        {
            long result = 0;
            if (m_fLayerAddSkipped)
                layers->SetActiveLayer(value);
            else if ((result = layers->AddLayerNoUndo(value, extra == -1 ? 0 : extra)) == 0)
            {
                CLayerBase* added = layers->Layer(value);
                if (added && added->LayerHasPaintMap())
                {
                    gCProgress progress(100, gCString(), 0);
                    result = BlockRestoreLayer(added, stream, &progress);
                }
                layers->RebuildLayerGroupInfo();
                layers->SetActiveLayer(value);
                added = layers->Layer(value);
                if (extra == -1 && added)
                {
                    added->SetLayerTypeUnfixed(1);
                    if (CLayer* paint = dynamic_cast<CLayer*>(added))
                    {
                        const gCPoint size = paint->Size();
                        (void)paint->RebuildThumbnail(gCRPoint(float(size.x), float(size.y))); // only the picture
                    }
                    LayerChanged();
                    added->SetLayerTypeUnfixed(1);
                }
                else
                    LayerChanged();
            }
            m_fLayerAddSkipped = 0;
            return result;
        }
        // Deleting the only layer would leave a document that no step can
        // replay into; the next undo of the deletion then only re-activates.
        if (count < 2)
        {
            m_fLayerAddSkipped = 1;
            return 0;
        }
        if (!DeleteNamedLayer(*layers, value))
            return 0;
        layers->SetActiveLayer(activeClamped());
        (void)layers->FindClosestPaintLayer(activeClamped(), 1); // made active
        LayerChanged();
        return 0;

    case kMoved:
    {
        SLayerProp prop;
        if (long r = ReadProp(stream, prop))
            return r;
        if (undo)
        {
            const int32_t before = prop.m_nLayer;
            prop.m_nLayer = int32_t(prop.m_nValue);
            prop.m_nValue = before;
            layers->MoveLayer(&prop, 0);
            layers->SetActiveLayer(before);
        }
        else
            layers->MoveLayer(&prop, 0);
        LayerChanged();
        return 0;
    }

    case kMerged:
    {
        SLayerProp prop;
        if (long r = ReadProp(stream, prop))
            return r;
        const long first = prop.m_nLayer;
        const long third = long(prop.m_nValue);
        if (!undo)
        {
            long result = 0;
            if (count >= 1)
            {
                result = layers->MergeLayer(&prop, 0);
                LayerChanged();
            }
            return result;
        }
        if (long r = layers->AddLayerNoUndo(first, extra))
            return r;
        long result = 0;
        gCProgress progress(100, gCString(), 0);
        // The first block is the lower layer as it was before the merge,
        // the second the upper one.
        auto restoreInto = [&](long index) -> long
        {
            const long stored = GetRestoreLayerType(stream, 1);
            CLayerBase* layer = layers->Layer(index);
            if (stored != CLayerBase::kLayerPaint && stored >= 0)
            {
                layers->DeleteLayerNoUndo(index);
                if (long r = layers->AddLayerNoUndo(index, stored))
                    return r;
                layer = layers->Layer(index);
            }
            else if (CLayer* paint = dynamic_cast<CLayer*>(layer))
                paint->PaintCellMap().Zero();
            return BlockRestoreLayer(layer, stream, &progress);
        };
        if (layers->Layer(first) && layers->Layer(third))
        {
            result = restoreInto(third);
            if (result == 0)
                result = restoreInto(first);
        }
        layers->SetActiveLayer(first);
        layers->RebuildLayerGroupInfo();
        LayerChanged();
        return result;
    }

    case kCopied:
    {
        SLayerProp prop;
        if (long r = ReadProp(stream, prop))
            return r;
        if (undo)
        {
            if (DeleteNamedLayer(*layers, long(prop.m_nValue)))
                LayerChanged();
        }
        else
            layers->CopyLayer(&prop, 0);
        return 0;
    }

    case kTypeFixed:
        if (undo)
        {
            MakeUnfixedPaintLayer(value);
            return 0;
        }
        else
        {
            CLayerBase* layer = layers->Layer(value);
            if (layer && layer->LayerType() == extra)
                layer->SetLayerTypeUnfixed(0);
            else if (layer)
            {
                (void)ReplaceWithNewLayer(value, extra, 0); // a layer that cannot be made leaves the slot to the next record
                (void)SetUIData(msgCanvasRefresh, this, 1); // a notice
            }
            endStep = true;
            return RedoNextRecord();
        }

    case kBeforeClear:
        if (undo)
            return 0;
        endStep = true;
        {
            const long result = RedoNextRecord();
            MakeUnfixedPaintLayer(m_Header.m_nValue);
            return result;
        }

    case kFlattened:
        if (!undo)
        {
            if (count >= 2)
            {
                layers->FlattenDocument(0);
                LayerChanged();
            }
            return 0;
        }
        else
        {
            uint32_t stored = 0;
            if (long r = stream.ReadUint32(stored))
                return r;
            layers->DeleteLayerNoUndo(0);
            gCProgress progress(100, gCString(), 0);
            long result = 0;
            // A damaged block is reported; the layers after it still come
            // back while the stream stays in step.
            bool ended = false;
            for (uint32_t i = 0; i < stored && !ended; ++i)
            {
                const long r = InsertStoredLayer(*layers, long(i), stream, &progress, ended);
                if (result == 0)
                    result = r;
                (void)progress.Advance(1); // the layers are restored whether it is cancelled or not
            }
            layers->RebuildLayerGroupInfo();
            LayerChanged();
            return result;
        }

    case kGroupMerged:
    {
        SLayerProp prop;
        if (long r = ReadProp(stream, prop))
            return r;
        const long first = prop.m_nLayer;
        if (!undo)
        {
            long result = 0;
            if (count >= 1)
            {
                result = layers->MergeGroup(first, 0);
                LayerChanged();
            }
            return result;
        }
        const long third = ClampIndex(long(prop.m_nValue), count);
        layers->DeleteLayerNoUndo(third);
        uint32_t stored = 0;
        if (long r = stream.ReadUint32(stored))
            return r;
        gCProgress progress(100, gCString(), 0);
        long result = 0;
        bool ended = false;
        for (long i = third; i <= first && i - third < long(stored) && !ended; ++i)
            if (const long r = InsertStoredLayer(*layers, i, stream, &progress, ended); result == 0)
                result = r;
        layers->RebuildLayerGroupInfo();
        LayerChanged();
        return result;
    }

    case kParams:
    {
        int32_t stored = 0, index = 0;
        if (long r = stream.ReadInt32(stored))
            return r;
        if (long r = stream.ReadInt32(index))
            return r;
        gCMemFile replaced;
        // Long texts are written to and read from the side file.
        CUndoTextSideFile::CScope texts(&m_SideTexts);
        const int64_t payload = stream.GetFilePos();
        const long limit = std::min<long>(count, stored);
        gCProgress progress(100, gCString(), 0);
        // Each layer writes what it holds now, then takes the stored
        // parameters of the same length.
        auto swap = [&](long k) -> long
        {
            CLayerBase* layer = layers->Layer(k);
            if (!layer)
                return 6;
            const int64_t before = replaced.Length();
            if (long r = layer->PersistLayerPropertyUndoData(&replaced))
                return r;
            const int64_t length = replaced.Length() - before;
            if (length > stream.Length() - stream.GetFilePos())
                return 16;
            return layer->LoadLayerData(&stream, length, &progress);
        };
        long result = 0;
        if (index != -1)
        {
            const long at = std::clamp<long>(index, 0, limit - 1);
            if (at < 0 || limit <= 0)
                return 0;
            CLayerBase* layer = layers->Layer(at);
            const auto same = [](long a, long b)
            { return a == b || ((a == 1 || a == 2) && (b == 1 || b == 2)); };
            // Only a layer of another kind is replaced: an unfixed paint
            // layer may hold paint that replacing would lose.
            if (layer && !same(layer->LayerType(), extra))
                (void)ReplaceWithNewLayer(at, extra, 0); // failing leaves the old layer to take the parameters
            result = swap(at);
        }
        else
            for (long k = 0; k < limit && result == 0; ++k)
                result = swap(k);
        // The record holds what it replaced only when that fits exactly
        // where the stored parameters were.
        if (result == 0 && m_Header.m_nCount == replaced.Length() + 8 && replaced.Length() > 0)
        {
            result = stream.SetFilePos(payload);
            if (result == 0)
                result = stream.WriteBlock(replaced.GetBlock()->m_pData, replaced.Length());
        }
        layers->RebuildLayerGroupInfo();
        LayerChanged();
        return result;
    }

    case kGroupAdded:
    {
        int32_t index = 0, groupType = 0;
        if (long r = ReadGroupRecord(stream, index, groupType))
            return r;
        if (undo)
        {
            if (count >= 1)
            {
                layers->DeleteGroupNoUndo(value);
                (void)layers->FindClosestPaintLayer(activeClamped(), 1); // made active
                LayerChanged();
            }
            return 0;
        }
        layers->SetActiveLayer(value - 1);
        long result = layers->AddNewLayer(0, 0, CLayerBase::kLayerGroupEnd, value - 1, 0);
        if (result == 0)
            result = layers->AddNewLayer(1, 0, groupType, value, 0);
        LayerChanged();
        return result;
    }

    case kGroupDeleted:
    {
        int32_t bottom = 0, groupType = 0;
        if (long r = ReadGroupRecord(stream, bottom, groupType))
            return r;
        if (!undo)
        {
            if (count >= 1)
            {
                layers->DeleteGroupNoUndo(value);
                LayerChanged();
            }
            return 0;
        }
        uint32_t stored = 0;
        if (long r = stream.ReadUint32(stored))
            return r;
        // The blocks run from the group's top down: each goes in at the
        // bottom index and pushes the ones before it up.
        const long at = std::clamp<long>(bottom, 0, count);
        gCProgress progress(100, gCString(), 0);
        long result = 0;
        bool ended = false;
        for (uint32_t k = 0; k < stored && !ended; ++k)
            if (const long r = InsertStoredLayer(*layers, at, stream, &progress, ended); result == 0)
                result = r;
        layers->RebuildLayerGroupInfo();
        (void)layers->FindClosestPaintLayer(activeClamped(), 1); // made active
        LayerChanged();
        return result;
    }

    case kAdjusted:
    {
        uint32_t message = 0;
        int32_t length = 0;
        if (long r = stream.ReadUint32(message))
            return r;
        if (long r = stream.ReadInt32(length))
            return r;
        if (length < 0 || length > stream.Length() - stream.GetFilePos())
            return 0;
        if (undo)
        {
            long result = stream.SetFilePos(stream.GetFilePos() + length);
            if (result == 0)
                if (CLayerBase* layer = layers->Layer(value); layer && value < count)
                {
                    gCProgress progress(100, gCString(), 0);
                    result = BlockRestoreLayer(layer, stream, &progress);
                }
            LayerChanged();
            return result;
        }
        if (length == 0)
            return 0;
        std::vector<uint8_t> data(size_t(length), 0);
        if (long r = stream.ReadBlock(data.data(), length))
            return r;
        return SetBackboneData(message, data.data(), length);
    }

    case kConverted:
        if (undo)
        {
            // A record naming no layer changes nothing.
            if (!DeleteNamedLayer(*layers, value))
                return 0;
            if (long r = layers->AddLayerNoUndo(value, extra))
                return r;
            gCProgress progress(100, gCString(), 0);
            const long result = BlockRestoreLayer(layers->Layer(value), stream, &progress);
            layers->SetActiveLayer(value);
            LayerChanged();
            return result;
        }
        if (count > value)
        {
            const long result = layers->ConvertOtherToPaintLayer(value);
            LayerChanged();
            return result;
        }
        return 0;

    case kTransformed:
    case kGroupTransformed:
    case kDocumentTransformed:
        return ReplayTransform(stream, undo, endStep);

    case kSymmetry:
        return ReplaySymmetry(stream);

    case kResized:
        return ReplayResize(stream, undo);

    case kFrisketsTransformed:
        return ReplayFrisketTransform(stream);

    case kFrisketsDeleted:
    case kFrisketLoaded:
    case kFrisketFromLayer:
        return ReplayFrisketRecord(stream, undo);

    case kTurned:
    {
        const long result = m_pCanvas->RotateDocument90(undo ? value : 1 - value, 0);
        // The turn swapped the document's sides; the project and the
        // buffers follow as they do after a turn the user makes.
        const long followed = FollowDocumentSize(m_pCanvas->DocumentWidth(), m_pCanvas->DocumentHeight());
        return result != 0 ? result : followed;
    }

    default:
        return 0;
    }
}
