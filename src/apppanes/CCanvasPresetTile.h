#pragma once
#include <cstdint>
#include <memory>

#include "CPixel.h"

class CCanvasInfo;
class CImage;
class CImage8;
class CProxyCanvas;
class CQK3ResourceCollection;
class CWidget;
class gCCmdTarget;
class gCFRef;

// The tile of one canvas preset, as the canvas preset pane and the layer
// paper pane both show it: a small crayon stroke on the preset's paper, the
// preset's name under it and, for a preset that came with the application,
// a lock in the corner. Each pane keeps one maker, which draws every stroke
// on its one small preview canvas. A paper without a grain is drawn on the
// grain the canvas started with, as a new painting would show it, never on
// the grain of the tile drawn before.
//
// The preview kept in a tile is an image of the preview widget's size: the
// preset's grain and the preview canvas's composite never stay with it.
//
// Interface thread only.
class CCanvasPresetTile
{
public:
    static constexpr int32_t kTileID = 124410;
    static constexpr int32_t kNameID = 124411;
    static constexpr int32_t kPreviewID = 124412;
    static constexpr int32_t kInstalledID = 124114;
    // The preview canvas: its size, its kind, and the crayon's colour.
    static constexpr int32_t kCanvasWidth = 120;
    static constexpr int32_t kCanvasHeight = 82;
    static constexpr long kCanvasType = 2;
    static constexpr uint32_t kStrokeColour = 0xFF6060FF;
    // Where the stroke starts, as a share of the preview's width.
    static constexpr float kStrokeReach = 0.75f;
    // A name never shrinks below this height.
    static constexpr long kLeastNameHeight = 10;

    CCanvasPresetTile();
    ~CCanvasPresetTile();
    CCanvasPresetTile(const CCanvasPresetTile&) = delete;
    CCanvasPresetTile& operator=(const CCanvasPresetTile&) = delete;

    // The preview canvas, holding a painting of 120 x 82 cells on the
    // default paper. 0; 24 without memory; the canvas's own failure.
    [[nodiscard]] long MakePreviewCanvas(gCCmdTarget* sender);
    CProxyCanvas* Canvas() const { return m_pCanvas.get(); }

    // The canvas takes the paper (its active layer too) and a crayon stroke
    // is drawn from 3/4 of the target's width at its top, shrunk into the
    // target. 0.
    long DrawStroke(const CCanvasInfo& paper, CImage* target);

    // The tile of the preset file, added to the parent: null when the tile
    // cannot be made. A file that does not read as a canvas preset keeps
    // its named tile without a preview.
    CWidget* Make(const gCFRef* file, CQK3ResourceCollection* collection, CWidget* parent);

    // White for every tile but the chosen one, which takes the chosen tint.
    static void Tint(CWidget* tile, bool chosen, CPixel interfaceColour, long redraw);

private:
    std::unique_ptr<CProxyCanvas> m_pCanvas;
    // A copy of the grain the canvas started with; none when it had none.
    std::unique_ptr<CImage8> m_pStartGrain;
};
