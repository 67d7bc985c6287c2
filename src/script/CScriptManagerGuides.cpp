/*
 * Carries out single recorded commands: a handler looks up labelled fields in the command's text
 * with ReplayField, where a negative position means the label is absent, and extracts their
 * values. The first extraction that fails ends the handler with its code, before any message is
 * sent. A command that brings an image runs in two steps: the load handler stores what it read in
 * m_PendingRefImage or m_PendingFrisket and opens a data block, and the matching Finish method
 * later joins that record with the image's stream. The two steps must therefore stay paired and in
 * order.
 */
#include "CScriptManager.h"

#include <algorithm>
#include <cmath>

#include "CCanvas.h"
#include "CQK3ReferenceManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "MessageIds.h"

// The tracing image, the reference panels and the stencils of a played
// script. Positions recorded in the painting are mapped into the one played
// on; panels live in the window and take their values as recorded.

long CScriptManager::ProcessTracingImageLoaded(const gCString& text)
{
    const long at = ReplayField(text, u"Tracing Image:");
    if (at < 0)
        return 0;
    return OpenReplayDataBlock(text, at, gCString(u"Tracing Image"));
}

// Both fields are optional: without them the image gets scale 1 and offset (0, 0), not the values
// it had before. The canvas is looked up only after both have been read, so a field that does not
// parse leaves the definition untouched.
long CScriptManager::ProcessTracingImageXForm(const gCString& text)
{
    float scale = 1.0f;
    const long scaleAt = ReplayField(text, u"Scale:");
    if (scaleAt >= 0)
    {
        gCRPoint pair;
        if (long r = ExtractPoint(pair, text, scaleAt))
            return r;
        // The definition holds one scale for both axes, so the recorded pair is averaged before
        // the replay scale is applied: (2, 4) at a replay scale of 0.5 gives 1.5. The clamp keeps
        // the result above zero and finite in size.
        scale = std::clamp((pair.x + pair.y) * 0.5f * ReplayScale(), 0.001f, 1000.0f);
    }
    gCRPoint offset(0.0f, 0.0f);
    const long offsetAt = ReplayField(text, u"Off:");
    if (offsetAt >= 0)
    {
        if (long r = ExtractPoint(offset, text, offsetAt))
            return r;
        // Only a recorded offset is mapped; the default stays at exactly (0, 0) even when the
        // transform would move that point.
        m_Transform.Transform(offset);
    }
    // A tracing image held by a live transform would be put back by it.
    (void)SetBackboneData(msgWorkbenchPopupShowing, nullptr, 0); // a notice
    // Must start as null: the result of the request is ignored, so a null pointer after it is the
    // one sign that there is no canvas. The cast below passes null on and the method ends with 4.
    CCanvasFace* face = nullptr;
    (void)GetBackboneData(msgGetCanvas, static_cast<gCCmdTarget*>(this), AsValue(&face)); // null stays
    auto* canvas = dynamic_cast<CCanvas*>(face);
    if (!canvas)
        return 4;
    // A reference into the canvas's own manager, so the two assignments take effect there; the
    // repaint has to come after them.
    CTracingImageDef& def = canvas->m_TracingManager.m_TracingDef;
    def.m_rScale = scale;
    // Rounds to the nearest pixel, halves away from zero: 10.5 becomes 11 and -10.5 becomes -11. A
    // plain cast would cut both towards zero.
    def.m_ptOffset = gCPoint(int32_t(std::lround(offset.x)), int32_t(std::lround(offset.y)));
    canvas->InvalidateVCanvasClient(1);
    return 0;
}

long CScriptManager::ProcessRefImageLoad(const gCString& text)
{
    // Starts from a fresh record, so that no index or stream of an earlier load is carried into
    // this one.
    m_PendingRefImage = CRefImageInfo();
    long index = 0;
    const long indexAt = ReplayField(text, u"Idx:");
    if (indexAt >= 0)
        if (long r = ExtractInt(index, text, indexAt))
            return r;
    m_PendingRefImage.m_nIndex = int32_t(index);
    const long at = ReplayField(text, u"Reference Image:");
    if (at < 0)
        return 0;
    return OpenReplayDataBlock(text, at, gCString(u"Reference Image"));
}

long CScriptManager::FinishReferenceImage(gCStream& stream)
{
    if (long r = CheckReplayImageSize(stream))
        return r;
    // The stream is only lent to the record while the message is handled. The record is a member
    // and outlives this call, so the pointer is cleared again below and never left pointing at a
    // stream that has gone.
    m_PendingRefImage.m_pStream = &stream;
    // The panel is appended whatever index it was recorded at; a panel that
    // cannot be made is the manager's to tell.
    (void)SetBackboneData(msgCreateReferenceFromStream, static_cast<gCCmdTarget*>(this),
                          AsValue(&m_PendingRefImage));
    m_PendingRefImage.m_pStream = nullptr;
    return 0;
}

long CScriptManager::ProcessRefImageDelete(const gCString& text)
{
    const long at = ReplayField(text, u"Idx:");
    if (at < 0)
        return 0;
    long index = 0;
    if (long r = ExtractInt(index, text, at))
        return r;
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    if (!ui || !ui->ReferenceManager())
        return 0;
    CQK3ReferencePanelFace* panel = nullptr;
    // Any negative index leaves the panel null, which asks for all panels to be deleted. An index
    // from 0 up has to find its panel, so that a stale index cannot turn into that request.
    if (index >= 0)
    {
        panel = ReplayReferenceAt(index);
        // No panel named would remove every panel.
        if (!panel)
            return 0;
    }
    (void)SetBackboneData(msgDeleteReference, static_cast<gCCmdTarget*>(this), AsValue(panel)); // nothing to report
    return 0;
}

long CScriptManager::ProcessRefImageVisible(const gCString& text)
{
    const long indexAt = ReplayField(text, u"Idx:");
    const long visibleAt = ReplayField(text, u"Visible:");
    // Both fields are required: without the index no panel is named, and without the flag there is
    // no state to set. Such a command is passed over with 0 and not reported.
    if (indexAt < 0 || visibleAt < 0)
        return 0;
    long index = 0;
    if (long r = ExtractInt(index, text, indexAt))
        return r;
    long visible = 0;
    if (long r = ExtractFlag(visible, text, visibleAt))
        return r;
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    CQK3ReferenceManagerFace* references = ui ? ui->ReferenceManager() : nullptr;
    if (!references)
        return 0;
    (void)references->SetReferenceVisibility(visible, index); // a panel that cannot show is no script error
    return 0;
}

long CScriptManager::ProcessRefImageXForm(const gCString& text)
{
    // -1 stands for a missing index. It is tested only after all the fields have been read, so a
    // malformed field is still reported when the command names no panel.
    long index = -1;
    gCRPoint location(0.0f, 0.0f), size(0.0f, 0.0f), offset(0.0f, 0.0f);
    float zoom = 1.0f, rotation = 0.0f;
    struct SPointField
    {
        const char16_t* m_pszKey;
        gCRPoint* m_pValue;
    };
    if (long at = ReplayField(text, u"Idx:"); at >= 0)
        if (long r = ExtractInt(index, text, at))
            return r;
    // Each label is paired with the variable it fills. An absent label leaves the variable at its
    // default, and a failed read leaves the whole method from inside the loop.
    for (const SPointField& field : {SPointField{u"Loc:", &location}, SPointField{u"Size:", &size}})
        if (long at = ReplayField(text, field.m_pszKey); at >= 0)
            if (long r = ExtractPoint(*field.m_pValue, text, at))
                return r;
    if (long at = ReplayField(text, u"Scale:"); at >= 0)
        if (long r = ExtractReal(zoom, text, at))
            return r;
    if (long at = ReplayField(text, u"Rot:"); at >= 0)
        if (long r = ExtractReal(rotation, text, at))
            return r;
    if (long at = ReplayField(text, u"Off:"); at >= 0)
        if (long r = ExtractPoint(offset, text, at))
            return r;
    if (index == -1)
        return 0;
    CQK3ReferencePanelFace* panel = ReplayReferenceAt(index);
    if (!panel)
        return 0;
    // All five values are passed on, so a field left out of the command arrives as its default
    // (zoom 1, the rest zero), not as the panel's present value.
    return ReplayReferenceXForm(panel, location, size, zoom, rotation, offset);
}

// --- Stencils ---

long CScriptManager::SizeReplayEdgeMap()
{
    // Each side is scaled by its own factor, and the extra 1 is added before rounding: a recorded
    // width of 101 at 0.5 gives 51.5 and so 52. The factors are the ones ProcessEventLine sets in
    // the header block.
    return ReplayEdgeMapSize(
        std::lround(float(m_Header.m_nMaskEdgeMapWidth) * CTransformState::rGlobalScaleX + 1.0f),
        std::lround(float(m_Header.m_nMaskEdgeMapHeight) * CTransformState::rGlobalScaleY + 1.0f));
}

long CScriptManager::ProcessFrisketLoaded(const gCString& text)
{
    // The record is filled in place through a reference, because it must outlast this call when
    // the image follows in a data block. Resetting it first keeps values of the previous stencil
    // out of fields this command omits.
    m_PendingFrisket = SPendingFrisket();
    SPendingFrisket& f = m_PendingFrisket;
    long type = 0, mode = 0;
    if (long at = ReplayField(text, u"Idx:"); at >= 0)
        if (long r = ExtractInt(f.m_nUniqueID, text, at))
            return r;
    if (long at = ReplayField(text, u"Type:"); at >= 0)
        if (long r = ExtractInt(type, text, at))
            return r;
    f.m_nType = int32_t(type);
    if (long at = ReplayField(text, u"Mode:"); at >= 0)
        if (long r = ExtractInt(mode, text, at))
            return r;
    f.m_nMode = int32_t(mode);
    if (long at = ReplayField(text, u"Loc:"); at >= 0)
    {
        if (long r = ExtractPoint(f.m_ptOrigin, text, at))
            return r;
        m_Transform.Transform(f.m_ptOrigin);
    }
    if (long at = ReplayField(text, u"Scale:"); at >= 0)
    {
        if (long r = ExtractReal(f.m_rScale, text, at))
            return r;
        // Applied only to a recorded scale; without the field the record's own default stands,
        // with no replay scale in it.
        f.m_rScale *= ReplayScale();
    }
    if (long at = ReplayField(text, u"Rot:"); at >= 0)
    {
        if (long r = ExtractReal(f.m_rRotation, text, at))
            return r;
        // Rotations add up where scales multiply: the stencil's own angle is turned further by
        // that of the replay transform.
        f.m_rRotation += m_Transform.m_rRotation;
    }
    if (long at = ReplayField(text, u"Pin:"); at >= 0)
    {
        if (long r = ExtractPoint(f.m_ptPin, text, at))
            return r;
        const float k = ReplayScale();
        // The pin is scaled but not moved or rotated, unlike the origin, which goes through the
        // full transform: (10, 20) at a replay scale of 2 becomes (20, 40).
        f.m_ptPin = gCRPoint(f.m_ptPin.x * k, f.m_ptPin.y * k);
    }
    // These two modes need the edge map sized, and that has to succeed before the stencil is
    // loaded, either here or in FinishFrisketImage.
    if (f.m_nMode == 1 || f.m_nMode == 2)
        if (long r = SizeReplayEdgeMap())
            return r;
    // With an image the command only opens the data block, and the stencil is made when the data
    // is complete. Without one it is loaded at once with a null stream.
    if (long at = ReplayField(text, u"Frisket Image:"); at >= 0)
        return OpenReplayDataBlock(text, at, gCString(u"Frisket Image"));
    return ReplayLoadFrisket(m_PendingFrisket, nullptr);
}

long CScriptManager::FinishFrisketImage(gCStream& stream)
{
    if (long r = CheckReplayImageSize(stream))
        return r;
    // Uses the record ProcessFrisketLoaded left behind, whose positions and scales are already
    // mapped; mapping them here again would apply the transform twice.
    return ReplayLoadFrisket(m_PendingFrisket, &stream);
}

long CScriptManager::ProcessFrisketVisible(const gCString& text)
{
    const long indexAt = ReplayField(text, u"Idx:");
    const long visibleAt = ReplayField(text, u"Visible:");
    if (indexAt < 0 || visibleAt < 0)
        return 0;
    uint32_t id = 0;
    if (long r = ExtractInt(id, text, indexAt))
        return r;
    long visible = 0;
    if (long r = ExtractFlag(visible, text, visibleAt))
        return r;
    // An unknown stencil sends nothing, so the history gains no empty step.
    CFrisketWidgetFace* stencil = ReplayFrisketByID(id);
    if (!stencil)
        return 0;
    (void)SetBackboneData(msgProtectStencilTransform0, static_cast<gCCmdTarget*>(this), AsValue(stencil)); // a notice
    ReplayShowFrisket(stencil, visible);
    return 0;
}

long CScriptManager::ProcessFrisketDelete(const gCString& text)
{
    const long at = ReplayField(text, u"Idx:");
    if (at < 0)
        return 0;
    long index = 0;
    if (long r = ExtractInt(index, text, at))
        return r;
    CFrisketWidgetFace* stencil = nullptr;
    // Exactly -1 leaves the stencil null and names none in the message. Other negative numbers are
    // converted to an unsigned ID and looked up like the rest, so -2 becomes 4294967294 and ends
    // the command unless a stencil has that ID.
    if (index != -1)
    {
        stencil = ReplayFrisketByID(uint32_t(index));
        if (!stencil)
            return 0;
    }
    (void)SetBackboneData(msgRemoveFrisket, static_cast<gCCmdTarget*>(this), AsValue(stencil)); // nothing to report
    return 0;
}

long CScriptManager::ProcessFrisketXForm(const gCString& text)
{
    long index = -1, mode = 0, unitA = 0, unitB = 0;
    long flipX = 0, flipY = 0, invert = 0;
    SFrisketPlacement p;
    p.m_ptOrigin = gCRPoint(0.0f, 0.0f);
    p.m_ptPin = gCRPoint(0.0f, 0.0f);
    // The length used when the command has no "Len:" field. A recorded length replaces it as it
    // stands, without the replay scale.
    p.m_rRulerLength = 200.0f;
    if (long at = ReplayField(text, u"Idx:"); at >= 0)
        if (long r = ExtractInt(index, text, at))
            return r;
    if (long at = ReplayField(text, u"Mode:"); at >= 0)
        if (long r = ExtractInt(mode, text, at))
            return r;
    if (long at = ReplayField(text, u"Loc:"); at >= 0)
    {
        if (long r = ExtractPoint(p.m_ptOrigin, text, at))
            return r;
        m_Transform.Transform(p.m_ptOrigin);
    }
    if (long at = ReplayField(text, u"Scale:"); at >= 0)
    {
        if (long r = ExtractReal(p.m_rScale, text, at))
            return r;
        p.m_rScale *= ReplayScale();
    }
    struct SRealField
    {
        const char16_t* m_pszKey;
        float* m_pValue;
    };
    for (const SRealField& field : {SRealField{u"Rot:", &p.m_rRotation}, SRealField{u"Aspect:", &p.m_rAspect}})
        if (long at = ReplayField(text, field.m_pszKey); at >= 0)
            if (long r = ExtractReal(*field.m_pValue, text, at))
                return r;
    struct SFlagField
    {
        const char16_t* m_pszKey;
        long* m_pValue;
    };
    for (const SFlagField& field :
         {SFlagField{u"MirH:", &flipX}, SFlagField{u"MirV:", &flipY}, SFlagField{u"Invert:", &invert}})
        if (long at = ReplayField(text, field.m_pszKey); at >= 0)
            if (long r = ExtractFlag(*field.m_pValue, text, at))
                return r;
    if (long at = ReplayField(text, u"Len:"); at >= 0)
        if (long r = ExtractReal(p.m_rRulerLength, text, at))
            return r;
    // Borrows the label-and-variable pair of the flags, but the units are read as whole numbers
    // with ExtractInt; ExtractFlag would be the wrong reader for them.
    for (const SFlagField& field : {SFlagField{u"UnitA:", &unitA}, SFlagField{u"UnitB:", &unitB}})
        if (long at = ReplayField(text, field.m_pszKey); at >= 0)
            if (long r = ExtractInt(*field.m_pValue, text, at))
                return r;
    if (long at = ReplayField(text, u"Pin:"); at >= 0)
    {
        if (long r = ExtractPoint(p.m_ptPin, text, at))
            return r;
        const float k = ReplayScale();
        p.m_ptPin = gCRPoint(p.m_ptPin.x * k, p.m_ptPin.y * k);
    }
    if (mode == 1 || mode == 2)
        if (long r = SizeReplayEdgeMap())
            return r;
    // A command without an index is an error here, while an index that finds no stencil is quietly
    // passed over with 0.
    if (index == -1)
        return 6;
    CFrisketWidgetFace* stencil = ReplayFrisketByID(uint32_t(index));
    if (!stencil)
        return 0;
    // The long variables the extractors filled are narrowed into the record only now, once the
    // stencil is known to exist.
    p.m_nUniqueID = uint32_t(index);
    p.m_nMode = int32_t(mode);
    p.m_fFlipX = int32_t(flipX);
    p.m_fFlipY = int32_t(flipY);
    p.m_fInvert = int32_t(invert);
    p.m_nUnit01 = int32_t(unitA);
    p.m_nUnit23 = int32_t(unitB);
    (void)SetBackboneData(msgWorkbenchPopupShowing, nullptr, 0); // a notice
    ReplayFrisketXForm(stencil, p);
    return 0;
}
