/*
 * Decides when a stroke lays a sticker, which one, and how it looks. StrokeMain finds the sheet,
 * measures the distance travelled, gathers the pen, colour and position inputs, and runs them
 * through the grid of weights with three evaluators: whole numbers, 0 to 1, and -1 to 1. If
 * spacing or time allows, it lays the sticker through PlaceSymmetryCopies or
 * AddSingleStickerInstance, on a sticker layer or into paint. The evaluators share m_nSegmentIndex
 * and the random generator, so the order of their calls affects the result.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "CAppBase.h"
#include "CCanvas.h"
#include "CClockService.h"
#include "CLayerNavs.h"
#include "CColourSpace.h"
#include "CPaintSymmetryManagerFace.h"
#include "CStickerGun.h"
#include "CStickerLayer.h"
#include "CStickerSheet.h"
#include "CVTLBackboneFace.h"
#include "CWidget.h"
#include "MessageIds.h"
#include "gCMaths.h"

namespace
{
constexpr double kGunTwoPi = 6.283185307179586;

// The sign is kept, as trunc goes towards zero: 2.75 gives 0.75 and -1.25 gives -0.25. Callers
// that need 0 to 1 add 1 to a negative result.
float GunFrac(float x)
{
    return x - std::trunc(x);
}

// The shared sine table read at a fraction of a turn, between entries.
void GunSinCos(double turn, float& s, float& c)
{
    const double at = turn * double(kSinCosLutSize - 2);
    // The clamp keeps the entry after i, which the interpolation reads, inside the table.
    const long i = std::clamp<long>(long(at), 0, kSinCosLutSize - 2);
    const float f = float(at - double(i));
    const SSinCos* lut = SinCosLut();
    s = lut[i].rSin + (lut[i + 1].rSin - lut[i].rSin) * f;
    c = lut[i].rCos + (lut[i + 1].rCos - lut[i].rCos) * f;
}

// Packs a sheet's address into the 64-bit value that a backbone message carries.
template <class T> int64_t PlaceRecord(T* record)
{
    return int64_t(reinterpret_cast<intptr_t>(record));
}
} // namespace

// --- Random numbers and the evaluators ---

double CStickerGun::NextRandom()
{
    // Yields 0 up to but not including 1. A raw value of 1 becomes 1 ^ 65536 = 65537, or about
    // 0.00024. Each call advances m_Random, so an added or removed call shifts the numbers that
    // follow.
    const uint32_t v = m_Random.Next();
    // The quotient is exact in double: 28 bits over a power of two.
    return double((v ^ (v << 16)) & 0x0FFFFFFFu) / 268435456.0;
}

// Returns a whole number from 0 to maximum by adding up the row's weighted inputs in index order.
// The running sum is rounded and clamped after each input except the count, so input order
// matters. With maximum 4, a constant weight of 0.5 gives 2.
long CStickerGun::GetIntParam(long maximum, long row, const CTestParamValue& v, long stepMode)
{
    const float* e = m_arGrid[std::clamp<long>(row, 0, kParameters - 1)];
    const float n = float(m_nSegmentIndex);
    const float max = float(std::max(0L, maximum));
    float c = 0.0f;
    for (long i = 0; i < kInputs; ++i)
    {
        const float a = std::fabs(e[i]);
        if (i == kInCount)
        {
            float step;
            // In mode 0 the step is a share of the maximum per placement. Otherwise weights up to
            // 0.5 rise to one whole item per placement, and from there to maximum items at weight
            // 1; both formulas give n at 0.5.
            if (stepMode == 0)
                step = a * max * n;
            else if (a <= 0.5f)
                step = 2.0f * a * n;
            else
                step = (2.0f * a - 1.0f) * n * (max - 1.0f) + n;
            // The count wraps instead of stopping at the end. With maximum 4 the period is 5: 2 +
            // 7 gives 4, while 1 - 3 = -2 keeps its sign in fmod and becomes 3 below.
            c = std::fmod(e[i] < 0.0f ? c - step : c + step, max + 1.0f);
            if (c < 0.0f)
                c += max + 1.0f;
            continue;
        }
        float x = 1.0f;
        if (i == kInRandom)
            x = float(NextRandom());
        else if (i > kInCount)
            x = v.Input(i);
        c = c + e[i] * x * max;
        c = std::clamp(float(RoundToLong(double(c))), 0.0f, max);
    }
    return RoundToLong(double(c));
}

float CStickerGun::GetRealParam(long row, const CTestParamValue& v, long wrap, long negativePlusOne)
{
    const float* e = m_arGrid[std::clamp<long>(row, 0, kParameters - 1)];
    const float n = float(m_nSegmentIndex);
    float a = 0.0f;
    for (long i = 0; i < kInputs; ++i)
    {
        float t;
        if (i == kInConstant)
            t = e[i];
        else if (i == kInRandom)
            t = e[i] * (float(NextRandom()) - a);
        else if (i == kInCount)
        {
            const float q = n / 255.0f;
            const float m = std::fabs(e[i]);
            // Up to weight 0.25 the value climbs slowly, reaching 1/255 per placement; with n = 51
            // that is 0.2. Above it eighths are added as well: weight 0.5 adds a further 0.125 per
            // placement.
            if (m <= 0.25f)
                t = GunFrac(4.0f * e[i] * q);
            else
            {
                t = GunFrac(q + (4.0f * m - 1.0f) * n * 0.125f);
                if (e[i] < 0.0f)
                    t = -t;
            }
        }
        else
            t = e[i] * v.Input(i);
        if (negativePlusOne && t < 0.0f)
            t += 1.0f;
        a += t;
        a = wrap ? a - std::floor(a) : std::clamp(a, 0.0f, 1.0f);
        if (wrap && a >= 1.0f)
            a = 0.0f; // a tiny negative sum rounds up to a whole turn
    }
    return a;
}

// Returns -1 to 1, with 0 meaning no shift. Ordinary inputs are centred on 0.5, so half pressure
// adds nothing and full pressure with weight 0.3 adds 0.3.
float CStickerGun::GetRealSymmetricParam(long row, const CTestParamValue& v)
{
    const float* e = m_arGrid[std::clamp<long>(row, 0, kParameters - 1)];
    const float n = float(m_nSegmentIndex);
    float a = 0.0f;
    for (long i = 0; i < kInputs; ++i)
    {
        const float m = std::fabs(e[i]);
        float t;
        if (i == kInConstant)
            t = e[i];
        else if (i == kInRandom)
            t = e[i] * (2.0f * float(NextRandom()) - 1.0f);
        else if (i == kInCount)
        {
            // The added half makes placement 0 start at no shift: 0.5 maps to 0. Weight 0.25 with
            // n = 51 gives 0.7, which maps to 0.4.
            float x = 4.0f * m * n / 255.0f + 0.5f;
            if (m > 0.25f)
                x += (4.0f * m - 1.0f) * n * 0.125f;
            t = 2.0f * (GunFrac(x) - 0.5f);
            if (e[i] < 0.0f)
                t = -t;
        }
        else if (i == kInHue)
        {
            // A triangle round the hue circle: 0 at red, 1 a quarter on, 0
            // opposite, -1 three quarters on. The falling side runs through
            // the opposite hue to -1; ending it there jumped to -2.
            const float h = v.Input(i);
            const float w = h < 0.25f ? 4.0f * h : h < 0.75f ? 1.0f - 4.0f * (h - 0.25f) : 4.0f * (h - 0.75f) - 1.0f;
            t = e[i] * w;
        }
        else if (i == kInSaturation)
        {
            const float s = v.Input(i);
            if (m < 0.5f)
                t = 2.0f * e[i] * (s - 1.0f);
            else
            {
                t = (2.0f * m - 1.0f) * (s - 1.0f);
                if (e[i] < 0.0f)
                    t = -t;
            }
        }
        else
            t = 2.0f * e[i] * (v.Input(i) - 0.5f);
        a = std::clamp(a + t, -1.0f, 1.0f);
    }
    return a;
}

// Milliseconds between timed placements, falling as spacing rises: 0 gives 200, 0.5 gives 40 and 1
// gives 0. NaN counts as 0.
uint32_t CStickerGun::TimedSprayInterval(float spacing)
{
    const float s = std::isnan(spacing) ? 0.0f : std::clamp(spacing, 0.0f, 1.0f);
    return uint32_t(RoundToLong(double(200.0f * (1.0f - s) / (3.0f * s + 1.0f))));
}

// Kept to 32 bits, so it wraps after about 49 days. Use it for differences taken in 32 bits, which
// stay right across the wrap, not for ordering two times.
uint32_t CStickerGun::NowMs() const
{
    return uint32_t(CClockService::Current()->MicroSeconds() / 1000u);
}

void CStickerGun::NotePlacementTime()
{
    m_nLastPlacementMs = NowMs();
}

// --- Inputs ---

void CStickerGun::GatherInputs(const CStrokePoint& point, float pressure, CTestParamValue& v)
{
    CPixel colour = CurrentColour();
    CCanvas* canvas = StrokeCanvas();
    if (canvas && canvas->m_TracingManager.HasImage() && canvas->m_TracingManager.m_TracingDef.m_fAutoTrace)
    {
        // The tracing image is asked in backdrop coordinates, so the canvas translation is undone
        // and the widget's origin added. A fully transparent sample leaves the current colour in
        // use.
        gCRPoint at(point.m_rX, point.m_rY);
        canvas->UnTranslate(at);
        gCPoint origin(0, 0);
        if (CWidget* widget = canvas->CanvasWidget())
            widget->LocalToBackdrop(origin);
        at = gCRPoint(float(RoundToLong(at.x) + origin.x), float(RoundToLong(at.y) + origin.y));
        const CPixel traced = canvas->m_TracingManager.GetCloneColourAtPoint(at);
        if (traced.A() != 0)
            colour = traced;
    }
    float h = 0.0f, l = 0.0f, s = 0.0f;
    if (colour.A() != 0)
        CColourSpace::RGBtoHLS(float(colour.R()) / 255.0f, float(colour.G()) / 255.0f, float(colour.B()) / 255.0f, h,
                               l, s);
    v.Input(kInHue) = h;
    v.Input(kInLightness) = l;
    v.Input(kInSaturation) = s;
    v.Input(kInColourOpacity) = float(colour.A()) / 255.0f;
    v.Input(kInPressure) = std::max(0.0f, pressure);
    const float tilt = (point.m_rTiltAltitude + m_segStart.m_Point.m_rTiltAltitude) * 0.5f;
    v.Input(kInTilt) = tilt;
    // The stroke's direction in turns, from -0.5 to 0.5. Above a tilt value of 0.95 it replaces
    // the pen's own tilt direction.
    const float d = float(std::atan2(double(m_segEnd.m_ptTangent.y), double(m_segEnd.m_ptTangent.x)) / kGunTwoPi);
    v.Input(kInTiltDirection) = tilt > 0.95f ? 0.5f - d : point.m_rTiltDirection;
    // Reversed and brought into 0 to 1: a quarter turn, 0.25, becomes 0.75.
    v.Input(kInStrokeDirection) = GunFrac(-d) < 0.0f ? GunFrac(-d) + 1.0f : GunFrac(-d);
    const float width = m_pCanvas ? float(m_pCanvas->DocumentWidth()) : 0.0f;
    const float height = m_pCanvas ? float(m_pCanvas->DocumentHeight()) : 0.0f;
    v.Input(kInX) = width > 0.0f ? std::clamp(point.m_rX / width, 0.0f, 1.0f) : 0.0f;
    v.Input(kInY) = height > 0.0f ? std::clamp(point.m_rY / height, 0.0f, 1.0f) : 0.0f;
    // Half the diagonal, so the distance input is 0 at the centre and 1 at a corner. In an 800 by
    // 600 document it is 500, and the point 400,0 gives 300 / 500 = 0.6.
    const float half = std::hypot(width, height) * 0.5f;
    v.Input(kInCentreDistance) =
        half > 0.0f ? std::clamp(std::hypot(point.m_rX - width * 0.5f, point.m_rY - height * 0.5f) / half, 0.0f, 1.0f)
                    : 0.0f;
    v.Input(kInWheel) = point.m_rWheel;
    v.Input(kInBarrel) = point.m_rRotation;
}

// --- The placement step ---

long CStickerGun::StrokeMain(CLayerNavs* navs, gCRect& area)
{
    area = gCRect(0, 0, 0, 0);
    static constexpr uint8_t zero[16] = {};
    if (!m_pBitmapSheet && std::memcmp(m_aCurrentID, zero, 16) == 0)
        return 0;
    CStickerSheet* sheet = nullptr;
    // The sheet is looked up and offered to the pool only at placement 0; later calls use
    // CurrentSheet.
    if (m_nSegmentIndex == 0)
    {
        if (m_pBitmapSheet && std::memcmp(m_pBitmapSheet->m_aID, m_aCurrentID, 16) == 0)
            sheet = m_pBitmapSheet.get();
        else if (std::memcmp(m_aCurrentID, zero, 16) == 0)
            return 6;
        else if (!(sheet = ManagerSheet(m_aCurrentID, -1)))
            return 6;
        if (!m_fSprayAsPaint && m_pCanvas && m_pCanvas->Type() == 0)
        {
            if (sheet != m_pBitmapSheet.get())
                (void)SetBackboneData(msgStickerSheetToPool, this, PlaceRecord(sheet)); // the pool keeps its own errors
            else if (!ManagerSheet(sheet->m_aID, -1))
                if (CStickerSheet* copy = sheet->DuplicateSheet())
                    (void)SetBackboneData(msgStickerSheetToPool, this, PlaceRecord(copy)); // the pool takes it
        }
        m_rNextSpacing = 0.0f;
        if (sheet->StickerCount() == 0)
        {
            SetCurrentID(zero);
            return 0;
        }
    }
    else if (!(sheet = CurrentSheet()) || sheet->StickerCount() == 0)
        return 0;

    const CStrokePoint& point = m_segEnd.m_Point;
    const gCRPoint here(point.m_rX, point.m_rY);
    bool first = false;
    // An x of -2.0e9 marks a stroke with no earlier point, so there is no distance to add and the
    // sticker is laid without a spacing test.
    if (m_ptLastDrawn.x == -2.0e9f)
    {
        m_ptLastDrawn = here;
        m_rDistanceSincePlacement = 0.0f;
        first = true;
    }
    else
    {
        const float d = std::hypot(here.x - m_ptLastDrawn.x, here.y - m_ptLastDrawn.y);
        // Grows over skipped steps too and is cleared only when a sticker is laid, so short moves
        // add up to a full spacing.
        m_rDistanceSincePlacement += d;
        m_rStrokeLength += d;
        m_rStepDistance = d;
    }
    m_ptLastDrawn = here;

    CTabletPoint held = point;
    held.m_rPressure =
        std::clamp(first ? point.m_rPressure : (m_segStart.m_Point.m_rPressure + point.m_rPressure) * 0.5f, 0.0f, 1.0f);
    // The clamp above passes NaN on, so it is caught here before it reaches the size and the
    // inputs.
    if (std::isnan(held.m_rPressure))
        held.m_rPressure = 0.0f;
    const float P = ToolPixelSize(held);

    CTestParamValue v;
    GatherInputs(point, held.m_rPressure, v);

    CStickerInstanceVariationParam param;
    param.m_pSheet = sheet;
    const long count = sheet->StickerCount();
    long index;
    if (sheet->m_ptGrid.x > 0 && sheet->m_ptGrid.y > 0)
    {
        const long column = GetIntParam(sheet->m_ptGrid.x - 1, kRowSheetColumn, v, 1);
        const long row = GetIntParam(sheet->m_ptGrid.y - 1, kRowSheetRow, v, 1);
        // Stickers are numbered row by row: column 2 of row 1 in a grid four wide is 6.
        index = row * sheet->m_ptGrid.x + column;
    }
    else
    {
        // Without a grid the two rows pick a pixel position, scaled to 0 to 1, and the sticker
        // near it is taken. A sheet one pixel wide or high uses 0 to avoid dividing by zero.
        const long w = sheet->m_ptSize.x, h = sheet->m_ptSize.y;
        const long px = GetIntParam(w - 1, kRowSheetColumn, v, 0);
        const long py = GetIntParam(h - 1, kRowSheetRow, v, 0);
        index = sheet->StickerNearPoint(gCRPoint(w > 1 ? float(px) / float(w - 1) : 0.0f,
                                                 h > 1 ? float(py) / float(h - 1) : 0.0f));
    }
    // The offset runs round the sheet: index 5 plus 3 in a sheet of six gives 2.
    index = (index + GetIntParam(count - 1, kRowOffset, v, 1)) % count;
    if (index < 0)
        index += count;
    param.m_nSticker = int32_t(index);

    float s = 0.0f, c = 0.0f;
    GunSinCos(NextRandom(), s, c);
    float distance = 0.0f;
    // Placement 0 stays exactly at the pen; later ones scatter by at most the tool size times the
    // scatter value. Placement 0 also makes fewer random draws.
    if (m_nSegmentIndex != 0)
    {
        const float r2 = float(NextRandom());
        distance = r2 * P * GetRealParam(kRowScatter, v, 0, 0);
    }
    param.m_ptOrigin = gCRPoint(here.x + s * distance, here.y + c * distance);
    param.m_rScale = GetRealParam(kRowScale, v, 0, 1);
    param.m_rAngle = GetRealParam(kRowAngle, v, 1, 0);
    param.m_rHueShift = GetRealParam(kRowHue, v, 1, 0);
    param.m_rLightnessShift = GetRealSymmetricParam(kRowLightness, v);
    param.m_rSaturationShift = GetRealSymmetricParam(kRowSaturation, v);
    param.m_rOpacity = GetRealParam(kRowOpacity, v, 0, 0);
    param.m_rSize = P;
    // A shadow that is off becomes alpha 0, and an opacity of 0.2 becomes 51.
    const uint32_t alpha = m_fShadowOn ? uint32_t(RoundToLong(double(m_rShadowOpacity * 255.0f))) : 0u;
    param.m_pxShadowColour = CPixel((m_pxShadowColour.Value() & 0x00FFFFFFu) | (std::min(alpha, 255u) << 24));
    param.m_rShadowBlur = m_rShadowBlur;
    param.m_ptShadowOffset = m_ptShadowOffset;

    // Lets stickers build up while the pen rests. The test comes after the evaluators, so a
    // skipped step has still used up random numbers.
    const bool timed = !m_fTimedSprayOff && NowMs() - m_nLastPlacementMs >= TimedSprayInterval(m_rSpacing);
    if (!(first || m_rDistanceSincePlacement >= m_rNextSpacing || timed))
    {
        // The engine counts placements: a skip takes back its increment.
        --m_nSegmentIndex;
        return 2;
    }
    // Measured from the sticker being laid: size 40, spacing 0.75 and scale 1 give 10 pixels. The
    // floor of 1 keeps full spacing or a scale of 0 from dropping the distance to nothing.
    m_rNextSpacing = std::max(1.0f, P * (1.0f - m_rSpacing) * param.m_rScale);
    m_nSegmentKind = kSegmentBody;
    m_rDistanceSincePlacement = 0.0f;
    if (point.m_fBreak)
        m_fReversed = !m_fReversed;

    bool done = false;
    if (long r = PlaceSymmetryCopies(navs, area, param, done))
        return r;
    if (done)
        return m_nCopyIndex == 1 ? 2 : 0; // copy 1 places for every copy
    if (long r = AddSingleStickerInstance(navs, area, param))
        return r;
    return 2;
}

// Sets done when symmetry is in force, which tells StrokeMain not to lay a sticker of its own.
// Copy 1 lays the whole set from one param, so the copies share the same sticker and random
// choices; the other copies return having laid nothing.
long CStickerGun::PlaceSymmetryCopies(CLayerNavs* navs, gCRect& area, const CStickerInstanceVariationParam& param,
                                      bool& done)
{
    done = false;
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CPaintSymmetryManagerFace* symmetry = backbone ? backbone->SymmetryManager() : nullptr;
    if (!symmetry || !symmetry->UseSymmetry() || !m_fSymmetry)
        return 0;
    done = true;
    if (m_nCopyIndex != 1)
        return 0;
    const long n = m_nMultiToolCount;
    const long kind = symmetry->Kind();
    for (long i = 0; i < n; ++i)
    {
        // The last copy goes first, then the rest in order: with four copies 3, 0, 1, 2. This sets
        // which sticker ends up on top.
        const long copy = i == 0 ? n - 1 : i - 1;
        CStickerInstanceVariationParam p = param;
        symmetry->AdjustRotationAndCentre(static_cast<unsigned long>(copy), p.m_rAngle, p.m_ptOrigin);
        // Odd copies are reflections, so their picture is flipped too, except under rotational
        // symmetry.
        if ((copy & 1) && kind != CPaintSymmetryManagerFace::kRotational)
            p.m_fMirrorHoriz = !p.m_fMirrorHoriz;
        gCRect rect(0, 0, 0, 0);
        if (long r = AddSingleStickerInstance(navs, rect, p))
            return r;
        area = i == 0 ? rect : area.Union(rect);
    }
    return 0;
}

// Chooses by layer type: a sticker layer gets an instance added, a paint layer gets pixels. The
// time is noted only after success, so a failure doesn't restart the timed spray interval.
long CStickerGun::AddSingleStickerInstance(CLayerNavs* navs, gCRect& changed,
                                           const CStickerInstanceVariationParam& param)
{
    CLayer* layer = navs ? navs->m_pLayer : nullptr;
    if (layer && layer->LayerType() == CLayerBase::kLayerSticker)
    {
        auto* stickers = dynamic_cast<CStickerLayer*>(layer);
        if (stickers)
            if (long r = stickers->AddStickerInstance(param, changed, 1))
                return r;
    }
    else if (layer && layer->LayerType() == CLayerBase::kLayerPaint)
    {
        const long r = PlaceIntoPaint(navs, changed, param);
        if (r != 0)
            return r;
    }
    NotePlacementTime();
    return 0;
}
