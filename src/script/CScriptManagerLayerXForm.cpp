// The replay of a layer transform: the record rebuilt from the command's
// fields, protected for undo and applied as the transform overlay's Enter
// protects and applies it.
#include "CScriptManager.h"

#include <algorithm>
#include <cmath>

#include "CCanvasFace.h"
#include "CDynamicTransformInfo.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CLayerNavs.h"
#include "CPaintCellNav.h"
#include "CQK3RendererFace.h"
#include "CScriptRunContext.h"
#include "CUndoRecorder.h"
#include "CVTLBackboneFace.h"
#include "CVariable.h"
#include "MessageIds.h"
#include "ScriptText.h"

namespace layerxform
{
// The string of the transform's progress indicator.
constexpr uint32_t kProgressText = 0xB2D05ECBu;

// Takes the unit and the blanks after it off the front: false when the
// text does not begin with it.
bool TakeUnit(gCString& text, char16_t unit)
{
    return ScriptText::Take(text, unit);
}
} // namespace layerxform

namespace
{
// "{" and four "(x, y)" separated by ",", then "}": 6 for a missing mark,
// or the evaluation's code. The corners change only when all four read.
long ReadLayerXFormQuad(CScriptVarDef::CContext& context, gCString text, gCRPoint (&corners)[4])
{
    using layerxform::TakeUnit;
    text.TrimLeft(ScriptText::Blanks());
    if (!TakeUnit(text, u'{'))
        return 6;
    gCRPoint read[4];
    for (int k = 0; k < 4; ++k)
    {
        if (!TakeUnit(text, u'('))
            return 6;
        if (long r = CScriptVarDef::CVariable::ExtractReal(read[k].x, text, context))
            return r;
        if (!TakeUnit(text, u','))
            return 6;
        if (long r = CScriptVarDef::CVariable::ExtractReal(read[k].y, text, context))
            return r;
        if (!TakeUnit(text, u')'))
            return 6;
        if (k < 3 && !TakeUnit(text, u','))
            return 6;
    }
    if (text.IsEmpty() || text[0] != u'}')
        return 6;
    std::copy(std::begin(read), std::end(read), std::begin(corners));
    return 0;
}
} // namespace

long CScriptManager::ProcessLayerXForm(const gCString& command)
{
    CDynamicTransformInfo info;
    long index = 0;
    // Every field is read before anything changes: a command that does not
    // parse leaves the painting as it was.
    if (const long at = ReplayField(command, u"Mode:"); at >= 0)
    {
        uint32_t mode = 0;
        if (long r = ExtractInt(mode, command, at))
            return r;
        info.m_nMode = int32_t(std::min<uint32_t>(mode, CDynamicTransformInfo::kPerspective));
    }
    if (const long at = ReplayField(command, u"Idx:"); at >= 0)
        if (long r = ExtractInt(index, command, at))
            return r;
    if (const long at = ReplayField(command, u"Scale:"); at >= 0)
    {
        gCRPoint scale(1.0f, 1.0f);
        if (long r = ExtractPoint(scale, command, at))
            return r;
        info.m_rScaleX = ClampReplayReal(scale.x, 0.001f, 1000.0f);
        info.m_rScaleY = ClampReplayReal(scale.y, 0.001f, 1000.0f);
    }
    if (const long at = ReplayField(command, u"Rot:"); at >= 0)
        if (long r = ExtractReal(info.m_rRotation, command, at))
            return r;
    if (const long at = ReplayField(command, u"Src:"); at >= 0)
    {
        gCRRect source = info.m_rcSource;
        if (long r = ExtractRect(source, command, at))
            return r;
        info.m_rcSource = source;
    }
    if (const long at = ReplayField(command, u"Quad:"); at >= 0)
    {
        CRunContext run(*this);
        if (long r = ReadLayerXFormQuad(run.m_Context, command.GetClipLeft(at), info.m_aCorners))
            return r;
    }
    if (const long at = ReplayField(command, u"Off:"); at >= 0)
    {
        gCRPoint offset;
        if (long r = ExtractPoint(offset, command, at))
            return r;
        m_Transform.Transform(offset);
        info.m_rOffsetX = offset.x;
        info.m_rOffsetY = offset.y;
    }
    long flag = 0;
    if (const long at = ReplayField(command, u"MirH:"); at >= 0)
    {
        if (long r = ExtractFlag(flag, command, at))
            return r;
        info.m_fMirrorH = int32_t(flag);
    }
    if (const long at = ReplayField(command, u"MirV:"); at >= 0)
    {
        if (long r = ExtractFlag(flag, command, at))
            return r;
        info.m_fMirrorV = int32_t(flag);
    }
    if (const long at = ReplayField(command, u"Ras:"); at >= 0)
    {
        if (long r = ExtractFlag(flag, command, at))
            return r;
        info.m_fRasterise = int32_t(flag);
    }

    m_pStrokeCanvas = nullptr;
    (void)GetBackboneData(msgGetCanvas, static_cast<gCCmdTarget*>(this), AsValue(&m_pStrokeCanvas)); // none: none
    CCanvasFace* canvas = m_pStrokeCanvas;
    CLayerManager* layers = canvas ? canvas->LayerManager() : nullptr;
    if (!layers)
        return 4;
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CUndoRecorder* undo = backbone ? backbone->UndoManager() : nullptr;
    CQK3RendererFace* renderer = backbone ? backbone->CurrentRenderer() : nullptr;
    const gCPoint size(canvas->DocumentWidth(), canvas->DocumentHeight());
    gCProgress progress(100, TableText(layerxform::kProgressText), 0);

    if (index < 0)
    {
        if (undo)
            (void)undo->ProtectTransformedDocument(layers->m_aLayers, info, &progress); // a layer it cannot save has no undo
        if (info.m_fRasterise)
            (void)layers->RasterizeLayers(-1); // a locked layer stays as it is, and untransformed
        const long count = layers->m_aLayers.GetSize();
        if (count == 0)
            return 4;
        gCProgress steps(100, gCString(), 1);
        for (long i = 0; i < count; ++i)
        {
            CLayerBase* layer = layers->Layer(i);
            if (layer && layer->LayerType() == CLayerBase::kLayerPaint)
                if (auto* paint = dynamic_cast<CLayer*>(layer))
                    (void)paint->Transform(info, size, 0); // a locked layer tells the painter itself
        }
    }
    else
    {
        const long count = layers->m_aLayers.GetSize();
        if (count == 0)
            return 6;
        index = std::min(index, count - 1);
        CLayerBase* layer = layers->Layer(index);
        if (!layer)
            return 0;
        const long type = layer->LayerType();
        if (undo)
        {
            if (type == CLayerBase::kLayerGroupOpen || type == CLayerBase::kLayerGroupClosed)
                (void)undo->ProtectTransformedGroup(layers->m_aLayers, index, info, &progress); // as the overlay's
            else if (type == CLayerBase::kLayerSticker)
                (void)undo->ProtectTransformedLayer(index, info, &progress); // as the overlay's
            else if (type == CLayerBase::kLayerPaint)
                if (auto* paint = dynamic_cast<CLayer*>(layer))
                {
                    // The whole layer, as one stroke's record of it; the
                    // active layer is the one it was (brought into the stack).
                    const long active = std::clamp<long>(layers->m_nActiveLayer, 0, count - 1);
                    layers->SetActiveLayer(index);
                    undo->StartProtect(0, index, 0);
                    {
                        CPaintCellNav cells(&paint->PaintCellMap(), nullptr);
                        CLayerNavs navs;
                        navs.m_pLayer = paint;
                        navs.m_pLayerCells = &cells;
                        // A block that cannot be saved leaves that part
                        // without undo; the transform still goes ahead.
                        (void)undo->ProtectArea(gCRect(0, 0, size.x, size.y), &navs);
                    }
                    (void)undo->EndProtect(); // the same: the transform goes ahead
                    layers->SetActiveLayer(active);
                }
        }
        if (info.m_fRasterise)
            (void)layers->ConvertOtherToPaintLayer(index); // a locked layer is refused and told
        layer = layers->Layer(index);
        if (layer)
        {
            const long live = renderer ? renderer->DynamicNewLayer() : 0;
            if (live)
            {
                const gCRPoint origin = layer->LayerOrigin();
                info.m_rOffsetX -= origin.x;
                info.m_rOffsetY -= origin.y;
            }
            const long type2 = layer->LayerType();
            if (type2 == CLayerBase::kLayerGroupOpen || type2 == CLayerBase::kLayerGroupClosed)
            {
                // The group's span down to its own end marker; the members
                // of nested groups are in it, their markers are passed over.
                for (long i = index; i >= 0; --i)
                {
                    CLayerBase* member = layers->Layer(i);
                    if (!member)
                        continue;
                    if (member->LayerType() == CLayerBase::kLayerGroupEnd && member->GroupParentIndex() == index)
                        break;
                    if (!member->LayerHasPaintMap())
                        continue;
                    if (auto* paint = dynamic_cast<CLayer*>(member))
                        if (long r = paint->Transform(info, size, live))
                            return r;
                }
            }
            else if (layer->LayerHasPaintMap())
            {
                if (auto* paint = dynamic_cast<CLayer*>(layer))
                    (void)paint->Transform(info, size, live); // a locked layer tells the painter itself
            }
        }
    }
    // The replayed change is the painting's, as the painter's own is.
    (void)SetBackboneData(msgDocumentModified, static_cast<gCCmdTarget*>(this), 0); // a notice
    (void)SetBackboneData(msgCanvasRefresh, static_cast<gCCmdTarget*>(this), 1);     // a notice
    return 0;
}
