// The replay of a tool preset and of sticker placements, transforms and
// deletions.
#include "CScriptManager.h"

#include <algorithm>
#include <cmath>

#include "CCanvasFace.h"
#include "CLayerManager.h"
#include "CQK3UIManager.h"
#include "CStickerDropInfo.h"
#include "CStickerInstanceProp.h"
#include "CStickerLayer.h"
#include "CStickerManager.h"
#include "CUndoRecorder.h"
#include "CVTLBackboneFace.h"
#include "CXFormOverlayManagerFace.h"
#include "MessageIds.h"
#include "ScriptText.h"

namespace stickerreplay
{
// Tool command ids lie above this; tool types below it.
constexpr uint32_t kFirstCommandID = 0xB2D05E00u;
constexpr long kStickerSound = 6;
// The undo log's type of a layer the program added by itself.
constexpr long kLayerAutoAddedRecord = 3;

// A hexadecimal digit's value; -1 for any other unit.
int HexDigit(char16_t unit)
{
    if (unit >= u'0' && unit <= u'9')
        return unit - u'0';
    if (unit >= u'A' && unit <= u'F')
        return unit - u'A' + 10;
    if (unit >= u'a' && unit <= u'f')
        return unit - u'a' + 10;
    return -1;
}

// The 16 bytes written as "{", blanks, 32 hexadecimal digits, one unit
// (the recorder's blank) and "}" after the keyword's end: 0, or 6 for
// anything else.
long ReadSheetID(const gCString& command, long at, uint8_t (&id)[16])
{
    const long open = command.Find(gCString(u"{"), at);
    if (open < 0)
        return 6;
    const long close = command.Find(gCString(u"}"), open + 1);
    if (close < 0 || close - open < 32)
        return 6;
    gCString digits = command.GetMid(open + 1, close - open - 2);
    digits.Trim(ScriptText::Blanks());
    if (digits.GetLength() != 32)
        return 6;
    uint8_t read[16] = {};
    for (long k = 0; k < 16; ++k)
    {
        // Only true digits: a unit that merely lands in 0 .. 15 after the
        // subtraction would name a sheet the recording never had.
        const int high = HexDigit(digits[2 * k]);
        const int low = HexDigit(digits[2 * k + 1]);
        if (high < 0 || low < 0)
            return 6;
        read[k] = uint8_t(high << 4 | low);
    }
    std::copy(std::begin(read), std::end(read), std::begin(id));
    return 0;
}
} // namespace stickerreplay

long CScriptManager::ProcessToolPreset(const gCString& command)
{
    uint32_t tool = 0;
    if (const long at = ReplayField(command, u"ToolID:"); at >= 0)
        if (long r = ExtractInt(tool, command, at))
            return r;
    if (tool > stickerreplay::kFirstCommandID)
        tool = uint32_t(int32_t(CQK3UIManager::GetToolIDFromToolCommand(tool)));
    if (int32_t(tool) < 0)
        return 6;
    (void)SetBackboneData(msgSelectTool, static_cast<gCCmdTarget*>(this), int64_t(tool)); // an unknown type selects the first tool

    const long at = ReplayField(command, u"Tool Data:");
    if (at < 0)
        return 0;
    gCString rest = command.GetClipLeft(at);
    rest.TrimLeft(ScriptText::Blanks());
    if (rest.IsEmpty() || rest[0] != u'{')
        return 6;
    return OpenBinaryBlock(gCString(u"Tool Data"));
}

long CScriptManager::ProcessStickerAdded(const gCString& command)
{
    CStickerDropInfo drop;
    // By id alone: an id of zeros names no sheet rather than the first one.
    drop.m_nSheetIndex = -1;
    drop.m_fShadow = 1;
    const long idAt = ReplayField(command, u"Sheet ID:");
    if (idAt < 0)
        return 6;
    if (long r = stickerreplay::ReadSheetID(command, idAt, drop.m_aSheetID))
        return r;
    if (const long at = ReplayField(command, u"Idx:"); at >= 0)
    {
        long sticker = 0;
        if (long r = ExtractInt(sticker, command, at))
            return r;
        drop.m_nSticker = uint32_t(int32_t(sticker));
    }
    if (const long at = ReplayField(command, u"Loc:"); at >= 0)
    {
        gCRPoint place;
        if (long r = ExtractPoint(place, command, at))
            return r;
        m_Transform.Transform(place);
        drop.m_ptPosition = place;
    }
    if (const long at = ReplayField(command, u"Scale:"); at >= 0)
    {
        gCRPoint scale(1.0f, 1.0f);
        if (long r = ExtractPoint(scale, command, at))
            return r;
        drop.m_rScale = ClampReplayReal(scale.x, 0.001f, 1000.0f);
    }
    if (const long at = ReplayField(command, u"Rot:"); at >= 0)
        if (long r = ExtractReal(drop.m_rAngle, command, at))
            return r;
    if (const long at = ReplayField(command, u"Shadow:"); at >= 0)
    {
        long shadow = 1;
        if (long r = ExtractFlag(shadow, command, at))
            return r;
        drop.m_fShadow = int32_t(shadow);
    }

    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CCanvasFace* canvas = backbone ? backbone->CurrentCanvas() : nullptr;
    CLayerManager* layers = canvas ? canvas->LayerManager() : nullptr;
    const long countBefore = layers ? layers->m_aLayers.GetSize() : 0;
    const long activeBefore = layers ? layers->m_nActiveLayer : 0;
    if (long r = SetBackboneData(msgAddLayerOfType, static_cast<gCCmdTarget*>(this), CLayerBase::kLayerSticker))
        return r;
    (void)SetUIData(msgPlaySound, static_cast<gCCmdTarget*>(this), stickerreplay::kStickerSound); // silence is no failure
    if (long r = SetBackboneData(CStickerManager::msgDropSticker, static_cast<gCCmdTarget*>(this), AsValue(&drop)))
    {
        // The layer added for the sticker goes again, with its undo record:
        // a command that failed leaves the painting and its history as
        // they were.
        if (layers && layers->m_aLayers.GetSize() == countBefore + 1)
        {
            // Where the stack put it: just above the layer active before.
            const long added = std::clamp(activeBefore + 1, 0L, countBefore);
            CLayerBase* layer = layers->Layer(added);
            if (layer && layer->LayerType() == CLayerBase::kLayerSticker)
            {
                CUndoRecorder* undo = backbone ? backbone->UndoManager() : nullptr;
                if (undo && countBefore >= 1 && undo->LastRecordType() == stickerreplay::kLayerAutoAddedRecord)
                    undo->RollBackUndo();
                layers->DeleteLayerNoUndo(added);
                layers->RebuildLayerGroupInfo();
                layers->m_nActiveLayer = int32_t(activeBefore);
                (void)SetBackboneData(msgCanvasRefresh, static_cast<gCCmdTarget*>(this), 1); // a notice
            }
        }
        return r;
    }
    (void)SetBackboneData(msgEndTransform, static_cast<gCCmdTarget*>(this), 1); // a notice
    return 0;
}

long CScriptManager::ProcessStickerXForm(const gCString& command)
{
    long index = -1;
    CXFormOverlayManagerFace::CXFormParams params;
    params.m_nFlags = CXFormOverlayManagerFace::CXFormParams::kMove | CXFormOverlayManagerFace::CXFormParams::kRotate |
                      CXFormOverlayManagerFace::CXFormParams::kScale;
    if (const long at = ReplayField(command, u"Idx:"); at >= 0)
        if (long r = ExtractInt(index, command, at))
            return r;
    if (const long at = ReplayField(command, u"Scale:"); at >= 0)
    {
        gCRPoint scale(1.0f, 1.0f);
        if (long r = ExtractPoint(scale, command, at))
            return r;
        params.m_rScaleX = ClampReplayReal(scale.x, 0.001f, 1000.0f);
        params.m_rScaleY = ClampReplayReal(scale.y, 0.001f, 1000.0f);
    }
    if (const long at = ReplayField(command, u"Rot:"); at >= 0)
        if (long r = ExtractReal(params.m_rRotation, command, at))
            return r;
    if (const long at = ReplayField(command, u"Off:"); at >= 0)
    {
        gCRPoint offset;
        if (long r = ExtractPoint(offset, command, at))
            return r;
        m_Transform.Transform(offset);
        params.m_ptOffset = offset;
    }
    long flag = 0;
    if (const long at = ReplayField(command, u"MirH:"); at >= 0)
    {
        if (long r = ExtractFlag(flag, command, at))
            return r;
        params.m_fFlipH = int32_t(flag);
    }
    if (const long at = ReplayField(command, u"MirV:"); at >= 0)
    {
        if (long r = ExtractFlag(flag, command, at))
            return r;
        params.m_fFlipV = int32_t(flag);
    }

    m_pStrokeCanvas = nullptr;
    (void)GetBackboneData(msgGetCanvas, static_cast<gCCmdTarget*>(this), AsValue(&m_pStrokeCanvas)); // none: none
    if (!m_pStrokeCanvas)
        return 4;
    CLayerManager* layers = m_pStrokeCanvas->LayerManager();
    CLayerBase* active = layers ? layers->ActiveLayer() : nullptr;
    if (!active || active->LayerType() != CLayerBase::kLayerSticker)
        return 6;
    auto* stickers = dynamic_cast<CStickerLayer*>(active);
    if (!stickers)
        return 6;
    return stickers->TransformSticker(index, params);
}

long CScriptManager::ProcessStickerDelete(const gCString& command)
{
    CStickerInstanceProp prop;
    long value = -1;
    if (const long at = ReplayField(command, u"LayerIdx:"); at >= 0)
    {
        if (long r = ExtractInt(value, command, at))
            return r;
        prop.m_nLayerIndex = int32_t(value);
    }
    if (const long at = ReplayField(command, u"StickerIdx:"); at >= 0)
    {
        if (long r = ExtractInt(value, command, at))
            return r;
        prop.m_nInstanceIndex = int32_t(value);
    }
    // A layer that is no sticker layer, or an index it has not, deletes
    // nothing; a locked layer tells the painter itself.
    (void)SetBackboneData(CStickerManager::msgDeleteSticker, static_cast<gCCmdTarget*>(this), AsValue(&prop));
    return 0;
}
