#pragma once
#include <cstdint>

#include "CPixel.h"
#include "CTabletPoint.h"
#include "gCCmdTarget.h"

class CCanvas;
class CImage;
class CLayer;
class CToolBase;
class gCStream;

// A run of the auto-painter: it starts on a canvas from a source image,
// paints one block per heartbeat until the strategy says it is done or the
// time limit passes, and gives the user back the colour and metallicity it
// borrowed. Its three stroke operations drive any tool with made-up stylus
// points as the canvas drives it with real ones, so the paint mixes and
// smears like a hand-made stroke. The strategy (where strokes go, in which
// colour and shape) is a derived class's.
class CAutoPainterBase : public gCCmdTarget
{
public:
    static constexpr uint32_t kDefaultTimeLimitMS = 300000;

    CAutoPainterBase();
    ~CAutoPainterBase() override;

    [[nodiscard]] virtual long AutoPaint(CCanvas* canvas, CImage* source);
    [[nodiscard]] virtual long BaseHeartbeat();
    [[nodiscard]] virtual long CancelPainting();
    [[nodiscard]] virtual long PrepareToPaint() { return 0; }
    [[nodiscard]] virtual long PaintBlock() { return 0; }
    [[nodiscard]] virtual long StopPainting() { return 0; }
    [[nodiscard]] virtual long SaveData(gCStream& stream) { return SaveLocalData(stream); }
    [[nodiscard]] virtual long SaveLocalData(gCStream&) { return 0; }
    [[nodiscard]] virtual long LoadData(gCStream& stream, int64_t size);
    // The point is in the canvas widget's view coordinates.
    [[nodiscard]] virtual long PrepareForStroke(CToolBase* tool, const CTabletPoint& point, CPixel colour,
                                                float metallicity);
    [[nodiscard]] virtual long AddStrokePoint(CToolBase* tool, const CTabletPoint& point);
    [[nodiscard]] virtual long FinishStroke(CToolBase* tool, const CTabletPoint& point);
    [[nodiscard]] virtual long ParseLoadBlock(gCStream& stream, uint32_t tag, int64_t size)
    {
        return ParseLocalLoadBlock(stream, tag, size);
    }
    [[nodiscard]] virtual long ParseLocalLoadBlock(gCStream&, uint32_t, int64_t) { return 0; }

    // The run's milliseconds, from the clock service.
    static uint32_t NowMS();

    int32_t m_fPainting = 0;
    uint32_t m_nStartMS = 0;
    uint32_t m_nTimeLimitMS = kDefaultTimeLimitMS;
    // Not owned; both null outside a run.
    CCanvas* m_pCanvas = nullptr;
    CImage* m_pSourceImage = nullptr;
    // The stroke's layer; the paper values are built again from it for
    // every point, as the canvas's own cursors are.
    CLayer* m_pStrokeLayer = nullptr;
    CPixel m_pxSavedColour{0xFF000000u};
    float m_rSavedMetallicity = 0.0f;

private:
    // A failure inside a stroke ends the whole run, so that the user's
    // colour is always restored.
    long Fail(long result);
    // Translated copy of a view point, the tilt turned with the view.
    CTabletPoint ToDocument(const CTabletPoint& point) const;
};
