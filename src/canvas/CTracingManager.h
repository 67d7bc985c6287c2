#pragma once
#include <cstdint>
#include <memory>

#include "CPixel.h"
#include "CTracingImageDef.h"
#include "CXFormOverlayManagerFace.h"
#include "gCCmdTarget.h"

class CCanvas;
class CImage;
class CImNav;
class gCFRef;
class gCStream;
struct gCPoint;
struct gCRPoint;
struct gCRect;

// The tracing image of a canvas: a picture laid over the painting like a
// sheet of tracing paper, never part of the painting, whose colours the
// tools may take. Every canvas embeds one and offers it each request before
// its layer manager.
class CTracingManager : public gCCmdTarget
{
public:
    static constexpr int32_t kDefaultFitMode = CTracingImageDef::kInside;

    // Canvas to picture along both axes, in 16.16: the picture position of
    // canvas point x is m_nOriginX + m_nStepX × x; in the tiled placement
    // the whole part is wrapped into the picture. All in 64 bits: a side of
    // 32768 pixels times 65536 leaves 32 bits.
    struct SMapping
    {
        int64_t m_nStepX = 0;
        int64_t m_nStepY = 0;
        int64_t m_nOriginX = 0;
        int64_t m_nOriginY = 0;
        bool m_fWrap = false;
    };

    CTracingManager() = default;
    ~CTracingManager() override;
    CTracingManager(const CTracingManager&) = delete;
    CTracingManager& operator=(const CTracingManager&) = delete;

    // The canvas the image lies over; set by the canvas's Initialise.
    void SetCanvas(CCanvas* canvas) { m_pCanvas = canvas; }
    CCanvas* Canvas() const { return m_pCanvas; }

    // The tracing messages (settings by address; flag 1 sets, 0 gets);
    // others answer 0 so that they go on to the layer manager.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;

    // Reads a picture from the stream's position and hands it to the
    // backbone, which gives it back through msgCloneSourceChanged: 0; 6 no
    // stream, 5 no memory, 16 no picture, or the backbone's refusal.
    [[nodiscard]] long LoadCloneSource(gCStream* stream);
    // The same from a file, whose path is kept once the picture is loaded;
    // 16 when the file does not open. A failed load keeps the old picture
    // and its path.
    [[nodiscard]] long LoadCloneSource(gCFRef& file);
    // The picture becomes the image given (taken over) or none: 0.
    long CloneSourceChanged(CImage* image);
    // No picture and no path; the view is invalidated.
    void RemoveCloneSource(long redraw);

    long HasImage() const { return m_pImage != nullptr; }
    CImage* Image() const { return m_pImage.get(); }

    // The placement of a picture w × h over a canvas W × H.
    static SMapping Mapping(const CTracingImageDef& def, int32_t canvasWidth, int32_t canvasHeight,
                            int32_t width, int32_t height);
    // The scale the free and tiled placements use: held between 0.1 and 10.
    static float HeldScale(float scale);
    // The sheet's strength over the painting, 0 to 220.
    static uint32_t SheetWeight(float opacity);
    // One sheet pixel laid over a painting pixel: opaque white with the
    // picture's sample laid on at most 120/255 strong, then weighed in.
    static CPixel SheetOver(CPixel painting, CPixel sample, uint32_t weight);
    // The same with the weight already in 256ths (CPixel::Weight): the
    // sample laid on white as CPixel::Blend255 lays it, then the sheet on
    // the painting the same way, the painting's alpha kept.
    [[gnu::always_inline]] static inline CPixel SheetOverWeighted(CPixel painting, CPixel sample, uint32_t weight256)
    {
        // The picture never shows more than 120 of 255 on the sheet.
        const uint32_t a = CPixel::Weight((sample.A() * 121) >> 8);
        const uint32_t r = CPixel::Step(255, sample.R(), a), g = CPixel::Step(255, sample.G(), a),
                       b = CPixel::Step(255, sample.B(), a);
        return CPixel((painting.Value() & 0xFF000000u) | CPixel::Step(painting.R(), r, weight256) << 16 |
                      CPixel::Step(painting.G(), g, weight256) << 8 | CPixel::Step(painting.B(), b, weight256));
    }

    // The picture's colour under a window point; transparent without a
    // picture, with auto trace off, outside the picture or on its last row
    // or column.
    CPixel GetCloneColourAtPoint(const gCRPoint& point);
    // The same at a canvas point.
    CPixel CloneColourAtCanvasPoint(float x, float y) const;
    // That colour becomes the current colour unless it is transparent: 0.
    long CheckForCloneColour(const gCPoint& point);

    // The sheet over a rectangle of the canvas widget's image (its pixels)
    // in the navigator, with the view unturned or turned: 0, or 5 when the
    // picture cannot be read.
    long RenderNoRotation(const gCRect& rect, CImNav& target);
    long RenderWithRotation(const gCRect& rect, CImNav& target);

    // Attaches the transform overlay to the picture in the free and tiled
    // placements while the sheet shows.
    void SetXFormOverlay();
    static long XFormCallbackProc(void* object, int64_t cookie, CXFormOverlayManagerFace::CXFormParams& params,
                                  long code);
    long AutoStroke(const gCPoint&, const gCPoint&) { return 0; }

    // The current settings.
    CTracingImageDef m_TracingDef;

private:
    long SetVisibility(int64_t value);
    // After a change of the sheet: redrawn when it shows a picture.
    void InvalidateSheet(bool onlyWhenVisible, long redraw);
    void InvalidateView(long redraw);
    long SetSettingsFromDef(const CTracingImageDef* def);
    long ConvertToPaint(CImage* image);

    CCanvas* m_pCanvas = nullptr;
    std::unique_ptr<CImage> m_pImage;
};
