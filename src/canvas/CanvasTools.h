#pragma once
// The tools as the canvas's pointer input tells them apart: their type ids,
// the settings it reads of them, and the layer checks a press makes.
// Internal to the canvas library.
#include <cstdint>

#include "CLayerBase.h"
#include "CToolBaseFace.h"

namespace CanvasTools
{
enum : long
{
    kOilBrush = 4900,
    kPencil = 4901,
    kPaletteKnife = 4905,
    kEraser = 4906,
    kColourSampler = 4909,
    kMoveTool = 4910,
    kRotateTool = 4911,
    kZoomTool = 4912,
    kInkPen = 4917,
    kTextTool = 4919,
    kStickerSpray = 4920,
    kFillTool = 4921,
    kSelectionTool = 4922,
    kCloneBrush = 4923,
};

// The sticker spray's paint-into-layer setting, and the sampler's
// active-layer-only and lit settings.
constexpr uint32_t kSettingPaintIntoLayer = 3000000144u;
constexpr uint32_t kSettingSampleActiveLayer = 3000000068u;
constexpr uint32_t kSettingSampleLit = 3000000069u;
// The move tool's pick-layer setting: a press takes the object under the
// pointer on any layer, not only on the active one.
constexpr uint32_t kSettingPickLayer = 3000000102u;

// The undo record types of strokes.
enum : long
{
    kUndoStroke = 0,
    kUndoSelectionStroke = 25,
    kUndoStickerStroke = 27,
    kUndoStickerErase = 28,
};

inline bool PaintsIntoLayer(CToolBaseFace& tool)
{
    return tool.GetToolProperty(kSettingPaintIntoLayer) != 0.0f;
}

inline bool PicksLayer(CToolBaseFace& tool)
{
    return tool.GetToolProperty(kSettingPickLayer) != 0.0f;
}

// Locked as a whole or for its pixels.
inline bool LockedForPixels(const CLayerBase& layer)
{
    return layer.LayerLockAll() || layer.PreservePixels();
}

// The undo record a stroke of the tool on the layer opens.
inline long StrokeUndoType(CToolBaseFace& tool, const CLayerBase& layer)
{
    switch (tool.Type())
    {
    case kSelectionTool:
        return kUndoSelectionStroke;
    case kStickerSpray:
        return PaintsIntoLayer(tool) ? kUndoStroke : kUndoStickerStroke;
    case kEraser:
        return layer.LayerType() == CLayerBase::kLayerSticker ? kUndoStickerErase : kUndoStroke;
    default:
        return kUndoStroke;
    }
}
} // namespace CanvasTools
