/*
 * Turns the selection commands of a script into calls on the selection replay. The quad, ellipse
 * and wand handlers read labelled fields, carry them from recorded to painting space through
 * m_Transform and ReplayScale, and finish within one call. The polygon handler cannot: its points
 * come as a data block, so it leaves mode and count in members and opens that block. The pan
 * handler fetches the canvas itself and passes it a scaled offset. A missing field keeps its
 * default, while one that is present but fails to parse ends the handler with that error before
 * anything is replayed.
 */
#include "CScriptManager.h"

#include "CCanvasFace.h"
#include "MessageIds.h"

// The selections of a played script: each shape mapped into the painting
// played on and handed to the selection tool with its recorded mode, which
// the tool alone interprets.

long CScriptManager::ProcessSelectionQuad(const gCString& text)
{
    long mode = 0;
    if (long at = ReplayField(text, u"Mode:"); at >= 0)
        if (long r = ExtractInt(mode, text, at))
            return r;
    gCRPoint corners[4];
    const char16_t* keys[4] = {u"PtA:", u"PtB:", u"PtC:", u"PtD:"};
    for (int k = 0; k < 4; ++k)
    {
        corners[k] = gCRPoint(0.0f, 0.0f);
        if (long at = ReplayField(text, keys[k]); at >= 0)
            if (long r = ExtractPoint(corners[k], text, at))
                return r;
    }
    // A corner left out is the recorded origin, which lies where the
    // transform puts it.
    for (gCRPoint& corner : corners)
        m_Transform.Transform(corner);
    return ReplaySelectRectangle(corners, mode);
}

long CScriptManager::ProcessSelectionEllipse(const gCString& text)
{
    long mode = 0;
    gCRPoint centre(0.0f, 0.0f);
    float longRadius = 0.0f, shortRadius = 0.0f, rotation = 0.0f;
    if (long at = ReplayField(text, u"Mode:"); at >= 0)
        if (long r = ExtractInt(mode, text, at))
            return r;
    if (long at = ReplayField(text, u"Loc:"); at >= 0)
    {
        if (long r = ExtractPoint(centre, text, at))
            return r;
        m_Transform.Transform(centre);
    }
    // One factor serves both radii, so the ellipse keeps its proportions: at 2, radii of 30 and 10
    // become 60 and 20.
    const float k = ReplayScale();
    if (long at = ReplayField(text, u"LongRad:"); at >= 0)
    {
        if (long r = ExtractReal(longRadius, text, at))
            return r;
        longRadius *= k;
    }
    if (long at = ReplayField(text, u"ShortRad:"); at >= 0)
    {
        if (long r = ExtractReal(shortRadius, text, at))
            return r;
        shortRadius *= k;
    }
    if (long at = ReplayField(text, u"Rot:"); at >= 0)
    {
        if (long r = ExtractReal(rotation, text, at))
            return r;
        // Angles add where lengths multiply: a recorded 30 under a transform turned by 15 gives
        // 45.
        rotation += m_Transform.m_rRotation;
    }
    return ReplaySelectEllipse(centre, longRadius, shortRadius, rotation, mode);
}

long CScriptManager::ProcessSelectionPolygon(const gCString& text)
{
    // Cleared before parsing, so a command that fails here leaves no mode or count of an earlier
    // polygon behind.
    m_nPolygonMode = 0;
    m_nPolygonCount = 0;
    long mode = 0, count = 0;
    if (long at = ReplayField(text, u"Mode:"); at >= 0)
        if (long r = ExtractInt(mode, text, at))
            return r;
    m_nPolygonMode = int32_t(mode);
    if (long at = ReplayField(text, u"PointCount:"); at >= 0)
        if (long r = ExtractInt(count, text, at))
            return r;
    m_nPolygonCount = int32_t(count);
    const long at = ReplayField(text, u"Points:");
    // Without points no block is opened, and the command still counts as played.
    if (at < 0)
        return 0;
    gCString rest = text.GetClipLeft(at);
    rest.TrimLeft(gCString(u"\t \n\r"));
    if (rest.IsEmpty() || rest[0] != u'{')
        return 6;
    return OpenPointsArray(gCString(kPolygonBlock), count, 0);
}

long CScriptManager::ProcessSelectionWand(const gCString& text)
{
    long mode = 0;
    gCRPoint seed(0.0f, 0.0f);
    if (long at = ReplayField(text, u"Mode:"); at >= 0)
        if (long r = ExtractInt(mode, text, at))
            return r;
    if (long at = ReplayField(text, u"Loc:"); at >= 0)
    {
        if (long r = ExtractPoint(seed, text, at))
            return r;
        m_Transform.Transform(seed);
    }
    return ReplaySelectWand(seed, mode);
}

long CScriptManager::ProcessSelectionPan(const gCString& text)
{
    gCRPoint offset(0.0f, 0.0f);
    if (long at = ReplayField(text, u"Off:"); at >= 0)
    {
        if (long r = ExtractPoint(offset, text, at))
            return r;
        const float k = ReplayScale();
        // An offset is a distance, not a place, so it is scaled but not sent through m_Transform:
        // (10, -4) at scale 2 becomes (20, -8).
        offset = gCRPoint(offset.x * k, offset.y * k);
    }
    CCanvasFace* canvas = nullptr;
    (void)GetBackboneData(msgGetCanvas, static_cast<gCCmdTarget*>(this), AsValue(&canvas)); // null stays
    // Tested after parsing, so a malformed offset gives its own error even when there is no
    // canvas.
    if (!canvas)
        return 4;
    ReplayPanSelection(canvas, offset);
    return 0;
}
