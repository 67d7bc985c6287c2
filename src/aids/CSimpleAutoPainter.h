#pragma once
#include <cstdint>
#include <memory>

#include "CAutoPainterBase.h"
#include "CRandomPlace.h"
#include "gCRPoint.h"

class CImNav;

// The auto-painter's strategy: strokes start on a jittered grid (or on the
// grid's cells in random order), take their colour from a 1280 × 1024 copy
// of the source fitted inside the canvas, and get their length, size,
// direction and curve from base settings moved by a variation of the
// colour, the place, the progress and chance. A stroke breaks and starts
// afresh where the colour under it drifts out of the tolerances.
class CSimpleAutoPainter : public CAutoPainterBase
{
public:
    static constexpr int32_t kReferenceWidth = 1280;
    static constexpr int32_t kReferenceHeight = 1024;
    // A block starts no stroke once this many milliseconds have passed.
    static constexpr uint32_t kBlockMS = 99;
    // The preview of the reference in the dialog.
    static constexpr uint32_t kPreviewWidgetID = 0x7872736C; // 'xrsl'
    // The oil brush's setting that the painter switches on.
    static constexpr uint32_t kOilBrushSetting = 0xB2D05E4Au;

    enum ERow
    {
        kRowLength,
        kRowSize,
        kRowDirection,
        kRowCurve,
        kRowCount
    };
    enum EColumn
    {
        kColHue,
        kColLight,
        kColSat,
        kColProgress,
        kColDistance,
        kColHorizontal,
        kColVertical,
        kColRandom,
        kColCount
    };

    CSimpleAutoPainter();
    ~CSimpleAutoPainter() override;

    [[nodiscard]] long PrepareToPaint() override;
    [[nodiscard]] long PaintBlock() override;
    [[nodiscard]] long StopPainting() override { return 0; }

    CPixel GetReferenceColourAtPoint(CImNav& reference, const gCRPoint& point) const;
    void GetVariation(float* values);

    // One step of the placement states and the draw from them, in [0, 1).
    static double Draw(uint32_t& a, uint32_t& b);
    static uint32_t StepA(uint32_t s) { return (s >> 16) + (s & 0xFFFFu) * 36969u + 214013u; }
    static uint32_t StepB(uint32_t s) { return (s >> 16) + (s & 0xFFFFu) * 18000u + 0x9E3779B9u; }

    // --- Settings ---
    float m_rSpacingX = 0.06f;
    float m_rSpacingY = 0.12f;
    float m_rBaseLength = 0.0f;
    float m_rBaseSize = 0.1f;
    float m_rBaseDirection = 0.5f;
    float m_rBaseCurve = 0.0f;
    float m_rHueTolerance = 0.3f;
    float m_rLightTolerance = 0.3f;
    float m_rSatTolerance = 0.3f;
    int32_t m_fRandomPlacement = 0;
    float m_rVariationWeight[kRowCount][kColCount] = {};
    // Stored for the dialog; the reference is always the stretched source.
    float m_rColourHue = 1.0f;
    float m_rColourLight = 1.0f;
    float m_rColourSat = 1.0f;
    float m_rBlur = 0.0f;
    int32_t m_fColourSwitchA = 0;
    int32_t m_fColourSwitchB = 0;

    // --- Run state ---
    // The brush the strokes are painted with: the oil brush, made at the
    // first preparation (a test may put in its own before).
    std::unique_ptr<CToolBase> m_pOilBrush;
    CRandomPlace m_RandomPlace;
    uint32_t m_nPlaceSeedA = 0;
    uint32_t m_nPlaceSeedB = 0;
    float m_rGridX = 0.0f;
    float m_rGridY = 0.0f;
    float m_rStepX = 1.0f;
    float m_rStepY = 1.0f;
    float m_rStrokeHue = 0.0f;
    float m_rStrokeLight = 0.0f;
    float m_rStrokeSat = 0.0f;
    float m_rCurHue = 0.0f;
    float m_rCurLight = 0.0f;
    float m_rCurSat = 0.0f;
    CPixel m_pxSampled{0u};
    int32_t m_nStrokeCount = 0;
    int32_t m_nExpectedStrokes = 1;
    gCRPoint m_ptStrokeStart;
    gCRPoint m_ptCentre;
    float m_rHalfDiagonal = 1.0f;
    uint32_t m_nVarSeedA = 0;
    uint32_t m_nVarSeedB = 0;
    std::unique_ptr<CImage> m_imReference;

private:
    struct SShape
    {
        float length = 0.0f;
        float size = 0.0f;
        float direction = 0.0f;
        float curve = 0.0f;
    };
    // The stroke's shape from a fresh variation; the size is set on the brush.
    SShape NewShape();
    // Whether the colour under the point has left the stroke's tolerances.
    bool Drifted() const;
    // The point in the canvas widget's view, where the stroke operations
    // expect it.
    CTabletPoint ToView(const CTabletPoint& point) const;
    // One stroke attempt: 0 to go on, else the block's result.
    long Attempt(CImNav& reference);
    long ShowPreview();
};
