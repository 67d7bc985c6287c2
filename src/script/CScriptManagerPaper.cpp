// The replay of a layer's name, of the paper of the painting or of a layer,
// and of the canvas view.
#include "CScriptManager.h"

#include <algorithm>
#include <cmath>

#include "CCanvas.h"
#include "CImage8.h"
#include "MessageIds.h"
#include "SLayerProp.h"
#include "ScriptText.h"
#include "gCImageIO.h"

using ScriptText::Blanks;

float CScriptManager::ReplayScale() const
{
    const float k = (m_Transform.m_rScaleX + m_Transform.m_rScaleY) * 0.5f *
                    ((CTransformState::rGlobalScaleX + CTransformState::rGlobalScaleY) * 0.5f);
    return ClampReplayReal(k, 0.001f, 1000.0f);
}

long CScriptManager::ProcessLayerName(const gCString& command)
{
    long index = 0;
    if (const long at = ReplayField(command, u"Idx:"); at >= 0)
        if (long r = ExtractInt(index, command, at))
            return r;
    gCString name;
    if (const long at = ReplayField(command, u"Name:"); at >= 0)
        if (long r = ExtractString(name, command, at))
            return r;
    SLayerProp request;
    request.m_nLayer = int32_t(index);
    request.SetPointerValue(&name);
    return SetBackboneData(msgLayerName, static_cast<gCCmdTarget*>(this), AsValue(&request));
}

long CScriptManager::ProcessPaperChange(const gCString& command)
{
    m_nPaperLayer = -1;
    if (const long at = ReplayField(command, u"Idx:"); at >= 0)
    {
        long index = -1;
        if (long r = ExtractInt(index, command, at))
            return r;
        m_nPaperLayer = int32_t(index);
    }
    if (long r = GetBackboneData(msgCanvasInfo, &m_PaperInfo, m_nPaperLayer))
        return r;
    if (const long at = ReplayField(command, u"Colour:"); at >= 0)
    {
        uint32_t colour = 0;
        if (long r = ExtractInt(colour, command, at))
            return r;
        m_PaperInfo.m_pxPaperColour = CPixel(colour);
    }
    if (const long at = ReplayField(command, u"Opac:"); at >= 0)
    {
        float opacity = 0.0f;
        if (long r = ExtractReal(opacity, command, at))
            return r;
        // Held before rounding: the bounds are whole, so this is rounding
        // then clamping, without a huge real to convert.
        m_PaperInfo.m_nPaperOpacity = int32_t(std::lround(ClampReplayReal(opacity * 255.0f, 0.0f, 255.0f)));
    }
    if (const long at = ReplayField(command, u"Scale:"); at >= 0)
    {
        float scale = 0.0f;
        if (long r = ExtractReal(scale, command, at))
            return r;
        m_PaperInfo.m_rPaperTextureScale = scale * ReplayScale();
    }
    const struct
    {
        const char16_t* m_pszKeyword;
        float* m_pValue;
        float m_rLow;
    } reals[] = {
        {u"Depth:", &m_PaperInfo.m_rPaperTextureDepth, -1.0f},
        {u"Shine:", &m_PaperInfo.m_rPaperShine, 0.0f},
        {u"Reflect:", &m_PaperInfo.m_rPaperReflect, 0.0f},
    };
    for (const auto& field : reals)
        if (const long at = ReplayField(command, field.m_pszKeyword); at >= 0)
        {
            float value = 0.0f;
            if (long r = ExtractReal(value, command, at))
                return r;
            *field.m_pValue = ClampReplayReal(value, field.m_rLow, 1.0f);
        }
    long noGrain = 0;
    if (const long at = ReplayField(command, u"NoGrain:"); at >= 0)
        if (long r = ExtractFlag(noGrain, command, at))
            return r;
    if (noGrain)
        m_PaperInfo.m_imPaperTexture = nullptr;
    if (const long at = ReplayField(command, u"Grain Image:"); at >= 0)
    {
        if (noGrain)
            return 6;
        gCString rest = command.GetClipLeft(at);
        rest.TrimLeft(Blanks());
        if (rest.IsEmpty() || rest[0] != u'{')
            return 6;
        // The paper goes to the painting once its image has been read.
        if (long r = OpenBinaryBlock(gCString(u"Grain Image")))
            return r;
        return 0;
    }
    (void)SetBackboneData(msgCanvasInfo, &m_PaperInfo, m_nPaperLayer); // a locked layer is told by the stack
    return 0;
}

long CScriptManager::ApplyGrainImage(gCStream& stream)
{
    CImage8 grain;
    if (long r = gCImageIO::ReadImage(stream, grain))
        return r;
    // The layer manager keeps a copy of its own; ours goes with this call.
    m_PaperInfo.m_imPaperTexture = &grain;
    const long r = SetBackboneData(msgCanvasInfo, &m_PaperInfo, m_nPaperLayer);
    m_PaperInfo.m_imPaperTexture = nullptr;
    return r;
}

long CScriptManager::ProcessCanvasXForm(const gCString& command)
{
    float scale = 1.0f;
    if (const long at = ReplayField(command, u"Scale:"); at >= 0)
    {
        if (long r = ExtractReal(scale, command, at))
            return r;
        // A view recorded on a smaller painting is not blown up with it:
        // only a larger replay shrinks the zoom to show the same part.
        const float k = ReplayScale();
        if (k > 1.0f)
            scale /= k;
    }
    float turns = 0.0f;
    if (const long at = ReplayField(command, u"Rot:"); at >= 0)
        if (long r = ExtractReal(turns, command, at))
            return r;
    gCRPoint offset(0.0f, 0.0f);
    if (const long at = ReplayField(command, u"Off:"); at >= 0)
        if (long r = ExtractPoint(offset, command, at))
            return r;
    // Asked apart from the stroke's canvas, which a stroke replay holds
    // from its press to its release.
    CCanvas* canvas = nullptr;
    (void)GetBackboneData(msgGetCanvas, static_cast<gCCmdTarget*>(this), AsValue(&canvas)); // unanswered: none
    if (!canvas)
        return 4;
    return canvas->ScriptProcessXForm(scale, turns, offset);
}
