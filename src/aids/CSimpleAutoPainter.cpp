/*
 * Covers a canvas with brush strokes coloured from a source image, in short blocks of work.
 * PrepareToPaint has to come first: it sets the grid steps, the seeds, the brush and the reference
 * image. PaintBlock then repeats Attempt, which picks a starting point, samples the reference
 * there and walks a stroke over the canvas, with NewShape giving its form and Drifted telling when
 * to break it. The grid position, both pairs of seeds and the stroke count live in the object, so
 * each block goes on where the last one stopped.
 */
#include "CSimpleAutoPainter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "CBackdrop.h"
#include "CCanvas.h"
#include "CColourSpace.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "COilPaintNew.h"
#include "CStretcher.h"
#include "MessageIds.h"
#include "gCMaths.h"

namespace
{
long RoundedLong(double v)
{
    return long(v >= 0.0 ? v + 0.5 : v - 0.5);
}

float Clamp11(float v)
{
    return std::clamp(v, -1.0f, 1.0f);
}

// A base value moved by a variation in -1 .. 1: towards 0 below 0, towards
// 1 above.
float Shaped(float v, float base)
{
    // With a base of 0.1, a variation of -0.5 gives 0.05 and one of 0.5 gives 0.55, so a base in 0
    // .. 1 never leaves that range.
    return v < 0.0f ? (v + 1.0f) * base : base + v * (1.0f - base);
}

void ToHLS(CPixel p, float& hue, float& light, float& sat)
{
    CColourSpace::RGBtoHLS(float(p.R()) / 255.0f, float(p.G()) / 255.0f, float(p.B()) / 255.0f, hue, light,
                           sat);
}
} // namespace

CSimpleAutoPainter::CSimpleAutoPainter()
{
    // The other weights stay 0. By default the direction follows the distance from the centre,
    // chance adds a little to size, direction and curve, and the length does not vary.
    m_rVariationWeight[kRowSize][kColRandom] = 0.02f;
    m_rVariationWeight[kRowDirection][kColDistance] = 1.0f;
    m_rVariationWeight[kRowDirection][kColRandom] = 0.02f;
    m_rVariationWeight[kRowCurve][kColRandom] = 0.06f;
    m_RandomPlace.SetSize(100, 100);
}

CSimpleAutoPainter::~CSimpleAutoPainter() = default;

double CSimpleAutoPainter::Draw(uint32_t& a, uint32_t& b)
{
    // Both states are advanced in place, so the number and order of the draws decide all later
    // ones. The steps add constants, which lets a run start from zero seeds.
    a = StepA(a);
    b = StepB(b);
    const uint32_t t = a ^ b;
    const uint32_t r = ((t << 16) ^ t) & 0x0FFFFFFFu;
    // 28 bits do not all fit a float, whose rounding could reach 1.
    return double(r) * (1.0 / 268435456.0);
}

long CSimpleAutoPainter::PrepareToPaint()
{
    if (!m_pCanvas || !m_pSourceImage)
        return 6;
    const float W = float(m_pCanvas->m_nWidth);
    const float H = float(m_pCanvas->m_nHeight);
    const float M = std::max(W, H);
    m_rGridX = m_rGridY = 0.0f;
    // The square gives the setting finer control at its low end: 0.06 on a canvas 1000 pixels long
    // is a step of 1.8. The floor of 1 keeps the divisions below valid and the grid moving.
    m_rStepX = std::max(1.0f, m_rSpacingX * m_rSpacingX * M * 0.5f);
    m_rStepY = std::max(1.0f, m_rSpacingY * m_rSpacingY * M * 0.5f);
    // Every run draws the same sequence for the same canvas, settings and
    // source.
    m_nPlaceSeedA = m_nPlaceSeedB = 0;
    if (m_fRandomPlacement)
        m_RandomPlace.SetSize(uint32_t(RoundedLong(W / m_rStepX + 1.0f)),
                              uint32_t(RoundedLong(H / m_rStepY + 1.0f)));
    if (!m_pOilBrush)
    {
        m_pOilBrush = std::make_unique<COilPaintNew>();
        m_pOilBrush->InitializeTool();
    }
    CToolBase::SPropertyValue on{kOilBrushSetting, 1.0f};
    (void)m_pOilBrush->ProcessData(msgToolProperty, this, int64_t(reinterpret_cast<intptr_t>(&on)), 1);

    m_nStrokeCount = 0;
    // The progress term divides by it.
    m_nExpectedStrokes = int32_t(std::max(1L, RoundedLong(H * (W / m_rStepX) / m_rStepY)));
    m_ptCentre = gCRPoint(W * 0.5f, H * 0.5f);
    m_rHalfDiagonal = std::hypot(m_ptCentre.x, m_ptCentre.y);
    // The variation gets seeds of its own, taken from the first placement step, so the number of
    // variation draws does not disturb where strokes start.
    m_nPlaceSeedA = StepA(m_nPlaceSeedA);
    m_nPlaceSeedB = StepB(m_nPlaceSeedB);
    m_nVarSeedA = (m_nPlaceSeedA ^ m_nPlaceSeedB) & 0xFFFFu;
    m_nVarSeedB = 0;

    // The reference is always the stretched source: the colour factors and
    // the blur are kept for the dialog but change nothing here.
    auto reference = std::make_unique<CImage>(kReferenceWidth, kReferenceHeight);
    if (!reference->HasPixels())
        return 5;
    if (long r = CStretcher::StretchBlit(reference.get(), m_pSourceImage, 1))
        return r;
    // Replaced only after the stretch has worked, so a failure leaves the earlier reference in
    // place.
    m_imReference = std::move(reference);
    (void)ShowPreview(); // a preview that cannot show stops nothing
    return 0;
}

long CSimpleAutoPainter::ShowPreview()
{
    CWidget* canvasWidget = m_pCanvas ? m_pCanvas->m_pCanvasWidget : nullptr;
    CBackdrop* backdrop = canvasWidget ? canvasWidget->Backdrop() : nullptr;
    auto* preview = backdrop ? dynamic_cast<CImWidget*>(backdrop->FindByID(kPreviewWidgetID)) : nullptr;
    CImage* image = preview ? preview->Image() : nullptr;
    // A missing dialog or preview is no error.
    if (!image)
        return 0;
    if (long r = CStretcher::Blit(image, m_imReference.get()))
        return r;
    return preview->InvalidateClient(1);
}

CPixel CSimpleAutoPainter::GetReferenceColourAtPoint(CImNav& reference, const gCRPoint& point) const
{
    const int64_t w = m_imReference ? m_imReference->GetWidth() : 0;
    const int64_t h = m_imReference ? m_imReference->GetHeight() : 0;
    const int64_t W = m_pCanvas ? m_pCanvas->m_nWidth : 0;
    const int64_t H = m_pCanvas ? m_pCanvas->m_nHeight : 0;
    if (w < 2 || h < 2 || W <= 0 || H <= 0)
        return CPixel(0u);
    // 16.16: the reference fitted inside the canvas, centred, its shape kept.
    const int64_t k = std::max((w << 16) / W, (h << 16) / H);
    // k is in reference pixels per canvas pixel, and the larger ratio makes the whole reference
    // fit. On a canvas of 1000 × 1000 it is 1.28, from the width; oy is then about -128 rows, so
    // the picture starts near canvas row 100 and the bands above and below it count as
    // transparent.
    const int64_t ox = ((w << 16) - W * k) / 2;
    const int64_t oy = ((h << 16) - H * k) / 2;
    const int64_t sx = RoundedLong(double(point.x) * double(k)) + ox;
    const int64_t sy = RoundedLong(double(point.y) * double(k)) + oy;
    const int64_t column = sx >> 16;
    const int64_t row = sy >> 16;
    // The blend also reads the next column and row, so the last of each is already outside. The
    // zero pixel returned has alpha 0, which Attempt takes as nothing to paint.
    if (column < 0 || column > w - 2 || row < 0 || row > h - 2)
        return CPixel(0u);
    const CPixel* r0 = reference.Row(int32_t(row));
    const CPixel* r1 = reference.Row(int32_t(row + 1));
    return CPixel(SafeBlerp(r0[column].Value(), r0[column + 1].Value(), r1[column].Value(),
                            r1[column + 1].Value(), uint32_t((sx >> 8) & 0xFF), uint32_t((sy >> 8) & 0xFF)));
}

void CSimpleAutoPainter::GetVariation(float* values)
{
    const float W = m_pCanvas ? float(m_pCanvas->m_nWidth) : 1.0f;
    const float H = m_pCanvas ? float(m_pCanvas->m_nHeight) : 1.0f;
    // Chance is the last column and is added separately below, so only the columns before it have
    // a term here.
    float terms[kColRandom];
    terms[kColHue] = (m_rStrokeHue - 0.5f) * 2.0f;
    terms[kColLight] = (m_rStrokeLight - 0.5f) * 2.0f;
    terms[kColSat] = (m_rStrokeSat - 0.5f) * 2.0f;
    const float p = float(m_nStrokeCount) / float(std::max(1, m_nExpectedStrokes));
    // The expected count is an estimate; a run that passes it stays at 1.
    terms[kColProgress] = p >= 1.0f ? 1.0f : 2.0f * p - 1.0f;
    // The centre gives -1, a corner 1 and a point halfway between them 0.
    const float d = std::hypot(m_ptStrokeStart.x - m_ptCentre.x, m_ptStrokeStart.y - m_ptCentre.y) /
                    m_rHalfDiagonal;
    terms[kColDistance] = d >= 1.0f ? 1.0f : 2.0f * d - 1.0f;
    const float qx = std::min(1.0f, m_ptStrokeStart.x / W);
    terms[kColHorizontal] = qx <= 0.0f ? -1.0f : 2.0f * qx - 1.0f;
    const float qy = std::min(1.0f, m_ptStrokeStart.y / H);
    terms[kColVertical] = qy <= 0.0f ? -1.0f : 2.0f * qy - 1.0f;
    for (int row = 0; row < kRowCount; ++row)
    {
        float v = 0.0f;
        // Clamping after each addition makes the column order matter: 0.8, 0.8 and -0.5 give 0.5,
        // where clamping only the sum would give 1.
        for (int col = 0; col < kColRandom; ++col)
            v = Clamp11(v + m_rVariationWeight[row][col] * terms[col]);
        // Drawn even for a row whose chance weight is 0, so changing one weight leaves the random
        // numbers of the other rows as they were.
        const double r = Draw(m_nVarSeedA, m_nVarSeedB);
        values[row] = Clamp11(v + float(2.0 * r - 1.0) * m_rVariationWeight[row][kColRandom]);
    }
}

CSimpleAutoPainter::SShape CSimpleAutoPainter::NewShape()
{
    float v[kRowCount];
    GetVariation(v);
    const float M = m_pCanvas ? float(std::max(m_pCanvas->m_nWidth, m_pCanvas->m_nHeight)) : 0.0f;
    SShape s;
    s.length = Shaped(v[kRowLength], m_rBaseLength) * M;
    s.size = Shaped(v[kRowSize], m_rBaseSize);
    s.direction = m_rBaseDirection + v[kRowDirection];
    // Works like Shaped but towards -1 and 1: a base of 0.5 with a variation of -0.5 gives 0.5 -
    // 0.5 × 1.5 = -0.25.
    s.curve = v[kRowCurve] < 0.0f ? m_rBaseCurve + std::fabs(v[kRowCurve]) * (-1.0f - m_rBaseCurve)
                                  : m_rBaseCurve + v[kRowCurve] * (1.0f - m_rBaseCurve);
    // The brush takes its size here, so a new shape has to be made before PrepareForStroke.
    if (m_pOilBrush)
        m_pOilBrush->SetToolSize(s.size);
    return s;
}

bool CSimpleAutoPainter::Drifted() const
{
    // A tolerance of exactly 1 switches that test off. A stroke lightness of 0.5 with a tolerance
    // of 0.3 breaks above 0.8 or below 0.2.
    auto outside = [](float tolerance, float current, float stroke)
    { return tolerance != 1.0f && (current > stroke + tolerance || current < stroke - tolerance); };
    // Hues either side of 0 and 1 count as far apart: the plain comparison.
    return outside(m_rLightTolerance, m_rCurLight, m_rStrokeLight) ||
           outside(m_rSatTolerance, m_rCurSat, m_rStrokeSat) || outside(m_rHueTolerance, m_rCurHue, m_rStrokeHue);
}

CTabletPoint CSimpleAutoPainter::ToView(const CTabletPoint& point) const
{
    // The painter's points are document points; the stroke operations
    // take view points and translate them back, so strokes land where the
    // reference says at any zoom, turn or scroll.
    CTabletPoint p = point;
    // Only the copy is changed; Attempt goes on sampling and stepping with its own point in
    // document space.
    p.m_rTiltDirection += m_pCanvas->m_rRotation;
    m_pCanvas->UnTranslate(p);
    return p;
}

long CSimpleAutoPainter::PaintBlock()
{
    if (!m_imReference || !m_imReference->HasPixels())
        return 5;
    CImNav reference(m_imReference.get());
    const uint32_t began = NowMS();
    long result = 0;
    // The first pass runs whatever the clock says, so every block makes progress. The time is
    // looked at between attempts only, and a long stroke can overrun it.
    for (bool first = true; result == 0 && (first || NowMS() - began <= kBlockMS); first = false)
        result = Attempt(reference);
    return result;
}

long CSimpleAutoPainter::Attempt(CImNav& reference)
{
    const float W = float(m_pCanvas->m_nWidth);
    const float H = float(m_pCanvas->m_nHeight);
    CToolBase* brush = m_pOilBrush.get();
    // A stroke operation that ended the run leaves nothing to paint on.
    auto ended = [&](long r) -> long { return r ? r : (m_fPainting ? 0 : 2); };

    CTabletPoint point;
    point.m_rPressure = 1.0f;
    point.m_rTiltDirection = 0.0f;
    point.m_rRotation = 0.0f;
    point.m_nReserved = 0;
    long walk = 0;
    if (m_fRandomPlacement)
    {
        gCPoint cell;
        // The result is kept until the end, so the stroke for the cell just handed out is still
        // attempted before the block hears of it.
        walk = m_RandomPlace.GetPlace(cell);
        const double r1 = Draw(m_nPlaceSeedA, m_nPlaceSeedB);
        const double r2 = Draw(m_nPlaceSeedA, m_nPlaceSeedB);
        // The start lies up to half a step either side of the cell: cell 3 with a step of 10 falls
        // between 25 and 35.
        point.m_rX = float((cell.x + r1) * m_rStepX - m_rStepX * 0.5);
        point.m_rY = float((cell.y + r2) * m_rStepY - m_rStepY * 0.5);
        point.m_rTiltAltitude = 0.0f;
        point.m_rWheel = 0.0f;
    }
    else
    {
        const double r1 = Draw(m_nPlaceSeedA, m_nPlaceSeedB);
        const double r2 = Draw(m_nPlaceSeedA, m_nPlaceSeedB);
        point.m_rX = float(m_rGridX + r1 * m_rStepX - m_rStepX * 0.5);
        point.m_rY = float(m_rGridY + r2 * m_rStepY - m_rStepY * 0.5);
        point.m_rTiltAltitude = 1.0f;
        point.m_rWheel = 1.0f;
    }

    m_pxSampled = GetReferenceColourAtPoint(reference, gCRPoint(point.m_rX, point.m_rY));
    // A transparent start paints nothing and is not counted, but the grid still moves on below.
    if (m_pxSampled.A() != 0)
    {
        CPixel lastOpaque = m_pxSampled;
        ToHLS(m_pxSampled, m_rStrokeHue, m_rStrokeLight, m_rStrokeSat);
        m_rCurHue = m_rStrokeHue, m_rCurLight = m_rStrokeLight, m_rCurSat = m_rStrokeSat;
        m_ptStrokeStart = gCRPoint(point.m_rX, point.m_rY);
        SShape shape = NewShape();
        if (long r = ended(PrepareForStroke(brush, ToView(point), lastOpaque, 0.0f)))
            return r;
        // Steps are one document pixel long, so a length of 20 gives n = 10 and eleven points.
        // With the default settings the length is 0 and a stroke is a single point.
        long n = RoundedLong(shape.length * 0.5f);
        for (long i = 0; i <= n; ++i)
        {
            if (long r = ended(AddStrokePoint(brush, ToView(point))))
                return r;
            // Besides ending the walk, this keeps n = 0 away from the division below.
            if (i >= n)
                continue;
            // Judged on the colour sampled at the present point: the old stroke ends here and the
            // new one starts one step further on.
            const bool broke = Drifted();
            if (broke)
                if (long r = ended(FinishStroke(brush, ToView(point))))
                    return r;
            // The angle is in half turns: a direction of 0.5 gives sin 1 and cos 0, so the stroke
            // heads to the right. A curve of 0.5 bends it by nearly half a turn over its length.
            const float a = float((2.0f * float(i) * shape.curve / float(n) + shape.direction) *
                                  std::numbers::pi_v<float>);
            point.m_rX += float(std::sin(double(a)));
            point.m_rY += float(std::cos(double(a)));
            m_pxSampled = GetReferenceColourAtPoint(reference, gCRPoint(point.m_rX, point.m_rY));
            // A transparent sample leaves the current colour alone, so a stroke runs on across
            // holes in the reference without counting as drifted.
            if (m_pxSampled.A() != 0)
            {
                ToHLS(m_pxSampled, m_rCurHue, m_rCurLight, m_rCurSat);
                lastOpaque = m_pxSampled;
            }
            if (!broke)
                continue;
            m_rStrokeHue = m_rCurHue, m_rStrokeLight = m_rCurLight, m_rStrokeSat = m_rCurSat;
            m_ptStrokeStart = gCRPoint(point.m_rX, point.m_rY);
            shape = NewShape();
            // A break on a transparent sample goes on in the colour the new
            // stroke's hue, lightness and saturation come from: the last
            // opaque one.
            if (long r = ended(PrepareForStroke(brush, ToView(point), lastOpaque, 0.0f)))
                return r;
            // i is not set back, so a break does not restart the walk; if the new n is already
            // reached, the loop ends.
            n = RoundedLong(shape.length * 0.5f);
        }
        if (long r = ended(FinishStroke(brush, ToView(point))))
            return r;
        ++m_nStrokeCount;
    }

    if (m_fRandomPlacement)
        return walk;
    // The grid runs along a row and then down; 3 reports that the last row is done.
    m_rGridX += m_rStepX;
    if (m_rGridX >= W)
    {
        m_rGridX = 0.0f;
        m_rGridY += m_rStepY;
        if (m_rGridY >= H)
            return 3;
    }
    return 0;
}
