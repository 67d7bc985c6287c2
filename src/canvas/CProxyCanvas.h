#pragma once
#include <cstdint>

#include "CCanvas.h"
#include "CPixel.h"
#include "gCRPoint.h"

class CImage;
class CToolBaseFace;
class CWidget;

// A small canvas that panes and pods use to show what the current tool, a
// paper or a canvas preset looks like. It has its own layers, composite image
// and widget but is not the document: it records nothing for undo, takes part
// in no script and receives no stylus input. It paints a fixed preview stroke
// into its first layer, with the backbone's current tool (RenderBrushProxy)
// or with a crayon of its own (RenderCrayonProxy), and draws its composite
// into its widget through its own render procedure, masked by the widget's
// own image. The owners call the entry points below; keep them stable.
//
// A preview changes process-wide state for its duration (the watchdog, the
// tablet's local weight, the renderer's lighting switch, the backbone's
// colour and metallicity and the tool's own stroke state) and puts all of it
// back on every path, except the local weight. Interface thread only.
class CProxyCanvas : public CCanvas
{
public:
    // The stroke colour at construction.
    static constexpr uint32_t kDefaultStrokeColour = 0xFF6070A0u;
    // The crayon a paper preview paints with, and its size.
    static constexpr long kCrayonType = 4902;
    static constexpr float kCrayonSize = 0.5f;
    // The brush preview gives up adding points after this long.
    static constexpr uint32_t kWatchdogMilliSeconds = 1000;

    // The path of the brush preview, in hundredths of its length, and the
    // pressure factor at each of its points.
    static constexpr float rDelta[9] = {3, 7, 15, 20, 50, 77, 94, 98, 100};
    static constexpr float rPress[9] = {1, 1, 1, 1, 0.8f, 0.6f, 0.4f, 0.25f, 0.1f};

    CProxyCanvas();
    ~CProxyCanvas() override = default;

    // --- Replaced operations, in the base's order ---
    // Only msgCreateProject, msgSelectTool, msgForgetTool and
    // msgCanvasRefresh; nothing goes on to the base or the managers.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    [[nodiscard]] long Initialise() override;
    // Makes a project the widget's size and shows it there: 6 without a
    // widget; a project's failure other than 2 leaves the widget unattached.
    // The empty project is rendered when first drawn or cleared, whichever
    // comes first, and once: a preview clears it at once, and a clear of a
    // project nothing was laid on renders what the composite shows.
    [[nodiscard]] long SetupCanvasWidget(CWidget* widget) override;
    // As the base, then the renderer's lighting switch goes back to what it
    // was: showing a preset here never changes the document's lighting.
    [[nodiscard]] long HandleCanvasInfoRequest(CCanvasInfo* info, long set) override;
    // A preview is never recorded for undo.
    [[nodiscard]] long ProtectArea(CLayerNavs*, const gCRect&) override { return 0; }
    [[nodiscard]] long ProtectStickerAdded(CLayerBase*, long, const CStickerInstanceVariationParam*) override
    {
        return 0;
    }
    [[nodiscard]] long ProtectStickerDeleted(CLayerBase*, long, const CStickerInstanceVariationParam*) override
    {
        return 0;
    }
    [[nodiscard]] long ProtectStickerChanged(CLayerBase*, long, const CStickerInstanceVariationParam*) override
    {
        return 0;
    }

    // --- Its own operations ---
    // Empties layer 0 and lays what the current tool's preview works on (a
    // darkened film for the eraser, a band or ridge for the knife), then
    // shows it: 0.
    [[nodiscard]] virtual long ClearCanvas();
    // The current tool's preview stroke; the widget is invalidated with the
    // flag. 0, 5 for a paper without pixels, or the tool's or render's code.
    [[nodiscard]] virtual long RenderBrushProxy(long invalidate);
    // A crayon stroke from the start point nearly straight down, in the
    // colour, showing the paper's grain: 0, 5, 6 when no crayon can be
    // made, or the crayon's or render's code. The second form then shrinks
    // the composite image into the target.
    [[nodiscard]] virtual long RenderCrayonProxy(const gCRPoint& start, CPixel colour);
    [[nodiscard]] virtual long RenderCrayonProxy(const gCRPoint& start, CImage* target,
                                                 CPixel colour);
    // Relights the dirty area and invalidates the area (grown by one to the
    // right and bottom) of the widget: 0.
    [[nodiscard]] virtual long Render(gCRect& area);
    using CCanvas::Render;

    // Draws the composite image into the widget's target through the
    // widget's own image as a mask (context: the canvas).
    static long CanvasRenderProc(void* context, CWidget* widget, const gCRect& rect, CImage* image,
                                 uint32_t opacity);
    // The mouse's pressure for a preview sample of pressure p, by the
    // tablet's local and global weights.
    static float WeightedPressure(float p);

    // The colour made opaque, then the brush preview again: its code.
    [[nodiscard]] long SetStrokeColour(CPixel colour, long invalidate);

    CPixel m_pxStrokeColour{kDefaultStrokeColour};

private:
    // Layer 0 when it holds paint cells; null without layers.
    CLayer* PreviewLayer();
    // The renderer's Render of the composite, whole or the dirty area, and
    // its lighting switch put back to `lighting`: the render's code; 0
    // without a renderer or composite.
    long RenderComposite(long whole);
    void InvalidateWidget(long redraw);
    // The project's composite has not been rendered since it was made.
    bool m_fCompositeUnrendered = false;
    // Something was laid on the project's layer since it was made.
    bool m_fPainted = false;
    // The lighting switch under which the project, nothing laid on it yet,
    // was last rendered whole; -1 when the composite may show anything else.
    int32_t m_nEmptyLighting = -1;
    static void PreventRootRedraw(long prevent);
};
