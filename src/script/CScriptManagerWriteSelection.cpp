/*
 * Records selection shapes, selection moves and sticker changes as script command lines. Each
 * method formats its arguments after CommandPreamble and hands the line to RecordCommandEvent; the
 * polygon alone needs DataCommand, because its points spread over several lines between an opening
 * and a closing one. The methods return 0 whatever happens, so a caller learns nothing of a failed
 * write from them.
 */
#include "CScriptManager.h"

namespace
{
// The mode's number, which playback reads, and its name in the person's
// language.
gCString SelectionModeText(long mode)
{
    // The names sit at consecutive string ids, so mode 2 is looked up at kSelectionModeText + 2.
    return gCString(mode) + u" (" + CScriptManager::TableText(CScriptManager::kSelectionModeText + uint32_t(mode)) +
           u")";
}

// Ten points a line in a polygon's point list.
constexpr long kPointsPerLine = 10;
} // namespace

long CScriptManager::ScriptSelectionRectangle(const gCRPoint* corners, long mode)
{
    gCString line = CommandPreamble() + u"\tCommandID: SelectionQuad\tMode: " + SelectionModeText(mode);
    const char16_t* const labels[4] = {u"\tPtA: ", u"\tPtB: ", u"\tPtC: ", u"\tPtD: "};
    // The line has four points in any case: without corners each is a default gCRPoint. A caller
    // that does pass corners must supply all four.
    for (int k = 0; k < 4; ++k)
        line += gCString(labels[k]) + PointText(corners ? corners[k] : gCRPoint());
    (void)RecordCommandEvent(line); // the write error is kept
    return 0;
}

long CScriptManager::ScriptSelectionEllipse(const gCRPoint& centre, float longRadius, float shortRadius,
                                            float rotation, long mode)
{
    (void)RecordCommandEvent(CommandPreamble() + u"\tCommandID: SelectionEllipse\tMode: " + SelectionModeText(mode) +
                             u"\tLoc: " + PointText(centre) + u"\tLongRad: " + gCString(longRadius) +
                             u"\tShortRad: " + gCString(shortRadius) + u"\tRot: " + gCString(rotation)); // kept
    return 0;
}

long CScriptManager::ScriptSelectionPolygon(const gCArray<gCRPoint>& points, long mode)
{
    const long count = points.GetSize();
    // The count goes ahead of the list, so a reader knows how many points to expect before the
    // first one.
    const gCString opening = CommandPreamble() + u"\tCommandID: SelectionPolygon\tMode: " + SelectionModeText(mode) +
                             u"\tPointCount: " + gCString(count) + u"\tPoints: {";
    (void)DataCommand(opening, u"    }    // End of Polygon selection point list.", [&]() -> long {
        // Each line starts with one tab and each point adds another before itself. The length test
        // after the loop relies on that single starting tab.
        gCString line(u"\t");
        for (long k = 0; k < count; ++k)
        {
            line += gCString(u"\t") + PointText(points[k]);
            // The comma depends on the whole list and not on the line, so a full line still ends
            // in a comma when more points follow.
            if (k + 1 < count)
                line += u",";
            // True at k = 9, 19 and so on: 23 points give lines of 10, 10 and 3.
            if (k % kPointsPerLine == kPointsPerLine - 1)
            {
                (void)WriteLine(line); // the write error is kept
                line = gCString(u"\t");
            }
        }
        // A length of 1 means only the starting tab is left, as with 20 points or none, and no
        // blank line is written.
        if (line.GetLength() > 1)
            (void)WriteLine(line);
        // Reports a failed point line as a failed step, which keeps DataCommand from going on to
        // the closing line.
        return m_nWriteError;
    });
    return 0;
}

long CScriptManager::ScriptSelectionWand(const gCRPoint& seed, long mode)
{
    (void)RecordCommandEvent(CommandPreamble() + u"\tCommandID: SelectionMagicWand\tMode: " + SelectionModeText(mode) +
                             u"\tLoc: " + PointText(seed)); // the write error is kept
    return 0;
}

long CScriptManager::ScriptSelectionPan(const gCRPoint& offset)
{
    (void)RecordCommandEvent(CommandPreamble() + u"\tCommandID: SelectionPan\tOff: " +
                             PointText(offset)); // the write error is kept
    return 0;
}

long CScriptManager::ScriptAddSticker(const CStickerDropInfo& drop, const uint8_t* sheetID)
{
    gCString id;
    // Sixteen bytes are joined without separators, each cut to the last two characters of its
    // hexadecimal text. A sheetID that is given replaces the one in the drop and must point to at
    // least sixteen bytes.
    for (int k = 0; k < 16; ++k)
        id += gCString::GetHex(static_cast<unsigned char>(sheetID ? sheetID[k] : drop.m_aSheetID[k])).GetRight(2);
    (void)RecordCommandEvent(CommandPreamble() + u"\tCommandID: StickerAdded\tSheet ID: { " + id + u" }\tIdx: " +
                             gCString(long(int32_t(drop.m_nSticker))) + u"\tLoc: " +
                             PointText(drop.m_ptPosition) + u"\tScale: " +
                             PointText(gCRPoint(drop.m_rScale, drop.m_rScale)) + u"\tRot: " +
                             gCString(drop.m_rAngle) + u"\tShadow: " + YesNoText(drop.m_fShadow)); // kept
    return 0;
}

// The two scale factors are written separately here, while ScriptAddSticker repeats its single one
// for both axes.
long CScriptManager::ScriptTransformSticker(long, long instance, const CXFormOverlayManagerFace::CXFormParams& params)
{
    (void)RecordCommandEvent(CommandPreamble() + u"\tCommandID: StickerXForm\tIdx: " + gCString(instance) +
                             u"\tScale: " + PointText(gCRPoint(params.m_rScaleX, params.m_rScaleY)) + u"\tRot: " +
                             gCString(params.m_rRotation) + u"\tOff: " + PointText(params.m_ptOffset) +
                             u"\tMirH: " + YesNoText(params.m_fFlipH) + u"\tMirV: " + YesNoText(params.m_fFlipV)); // kept
    return 0;
}

long CScriptManager::ScriptDeleteSticker(long layer, long instance)
{
    (void)RecordCommandEvent(CommandPreamble() + u"\tCommandID: StickerDelete\tLayerIdx: " + gCString(layer) +
                             u"\tStickerIdx: " + gCString(instance)); // the write error is kept
    return 0;
}
