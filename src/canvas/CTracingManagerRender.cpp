/*
 * Lays the tracing picture, as a translucent white sheet, over the pixels of a window area that
 * are already painted. Both renderers run the same course: settings and locks are checked, the
 * picture is placed by Mapping, and each window pixel is carried to a 16.16 picture position,
 * sampled bilinearly and weighed into the target row. Vector loops take pixels in fours and pairs
 * where the blend is simple, and hand the rest to CSheetSampler. The loops along a row share one
 * running index and position, so each must leave both at the first pixel it has not done. The
 * picture and the settings are read here, and the target is what gets written.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "CCanvas.h"
#include "CImNav.h"
#include "CImage.h"
#include "CTracingManager.h"
#include "CWidget.h"
#include "CanvasSupport.h"
#include "TracingSheet.h"
#include "gCMaths.h"
#include "gCRect.h"

namespace
{
// The picture sampled bilinearly at 16.16 positions. Away from the tiled
// placement, the picture's first and last rows and columns fade out over
// one pixel, so that its edge is soft; beyond that there is nothing.
class CSheetSampler
{
public:
    // Holds the navigator by reference, so the navigator must outlive the sampler. The sides are
    // widened to 64 bits to match the positions they are compared with and wrapped by.
    CSheetSampler(const CImNav& picture, bool wrap)
        : m_Picture(picture), m_nWidth(picture.m_nWidth), m_nHeight(picture.m_nHeight), m_fWrap(wrap)
    {
    }

    // Splits each position into a whole pixel and a fraction in 256ths. The shift rounds down,
    // also below zero: 98304 (1.5) gives pixel 1 and fraction 128, while -16384 (-0.25) gives
    // pixel -1 and fraction 192.
    [[gnu::always_inline]] inline CPixel At(int64_t px, int64_t py) const
    {
        int64_t ix = px >> 16, iy = py >> 16;
        const auto fx = uint32_t(px >> 8) & 255u, fy = uint32_t(py >> 8) & 255u;
        if (m_fWrap)
        {
            // The remainder keeps the sign of the dividend, so a negative index needs one width
            // added: in a picture 5 wide, -1 becomes 4. The neighbour after the last column or row
            // is the first, which blends the seam between tiles.
            ix %= m_nWidth;
            iy %= m_nHeight;
            if (ix < 0)
                ix += m_nWidth;
            if (iy < 0)
                iy += m_nHeight;
            const int64_t ix1 = ix + 1 == m_nWidth ? 0 : ix + 1, iy1 = iy + 1 == m_nHeight ? 0 : iy + 1;
            const CPixel* top = m_Picture.Row(int32_t(iy));
            const CPixel* bottom = m_Picture.Row(int32_t(iy1));
            return CPixel(SafeBlerpInline(top[ix], top[ix1], bottom[ix], bottom[ix1], fx, fy));
        }
        // Index -1 passes this test because its right or lower neighbour is pixel 0, which still
        // contributes. The last index passes too, and both are faded by Edge.
        if (ix < -1 || iy < -1 || ix >= m_nWidth || iy >= m_nHeight)
            return CPixel(0);
        if (ix >= 0 && iy >= 0 && ix + 1 < m_nWidth && iy + 1 < m_nHeight)
        {
            const CPixel* top = m_Picture.Row(int32_t(iy)) + ix;
            const CPixel* bottom = m_Picture.Row(int32_t(iy + 1)) + ix;
            return CPixel(SafeBlerpInline(top[0], top[1], bottom[0], bottom[1], fx, fy));
        }
        return Edge(ix, iy, fx, fy);
    }

private:
    // Clamping repeats the border pixel in place of the missing neighbour, and the alpha then
    // carries the fade. At column -1 with fraction 192 both columns are 0 and cover is 192, so an
    // alpha of 200 becomes 150. At a corner the two covers multiply: 192 across and 128 down leave
    // 96.
    CPixel Edge(int64_t ix, int64_t iy, uint32_t fx, uint32_t fy) const
    {
        const auto x0 = int32_t(std::clamp<int64_t>(ix, 0, m_nWidth - 1)),
                   x1 = int32_t(std::clamp<int64_t>(ix + 1, 0, m_nWidth - 1)),
                   y0 = int32_t(std::clamp<int64_t>(iy, 0, m_nHeight - 1)),
                   y1 = int32_t(std::clamp<int64_t>(iy + 1, 0, m_nHeight - 1));
        CPixel p(SafeBlerpInline(m_Picture.Row(y0)[x0], m_Picture.Row(y0)[x1], m_Picture.Row(y1)[x0],
                                 m_Picture.Row(y1)[x1], fx, fy));
        // How far the position reaches into the picture, in 256ths.
        uint32_t cover = 256;
        if (ix < 0)
            cover = (cover * fx) >> 8;
        // In the last column the fade runs the other way: the larger the fraction, the further the
        // position has left the picture.
        if (ix + 1 >= m_nWidth)
            cover = (cover * (256 - fx)) >> 8;
        if (iy < 0)
            cover = (cover * fy) >> 8;
        if (iy + 1 >= m_nHeight)
            cover = (cover * (256 - fy)) >> 8;
        p.SetAlpha((p.A() * cover) >> 8);
        return p;
    }

    const CImNav& m_Picture;
    const int64_t m_nWidth, m_nHeight;
    const bool m_fWrap;
};

#if defined(__SSE2__)
// The four pixels the untiled sample at (px, py) blends, or a quad of
// nothing where it lies wholly beside the picture; false where its blend
// straddles the picture's edge.
[[gnu::always_inline]] inline bool QuadAt(const CImNav& picture, int64_t px, int64_t py, __m128i& quad)
{
    // The test against width - 1 keeps a right neighbour in reach, and likewise a lower one. A
    // picture one pixel wide therefore has no inside quad. The sides must be at least 1, which the
    // renderers check before they come here.
    const int64_t ix = px >> 16, iy = py >> 16;
    // Unsigned: a negative index is far beyond the last.
    if (uint64_t(ix) < uint64_t(picture.m_nWidth - 1) && uint64_t(iy) < uint64_t(picture.m_nHeight - 1))
    {
        const CPixel* top = picture.Row(int32_t(iy)) + ix;
        quad = tracingsheet::pair::Quad(top, picture.Row(int32_t(iy + 1)) + ix);
        return true;
    }
    // The quad is cleared even when the answer is false, but a straddling sample must go to
    // CSheetSampler, since a cleared quad would drop its fade.
    quad = _mm_setzero_si128();
    return ix < -1 || iy < -1 || ix >= picture.m_nWidth || iy >= picture.m_nHeight;
}
#endif

#if defined(__x86_64__)
// The turned view's walk over the canvas and the picture's placement.
struct STurnedWalk
{
    double stepX, stepY;  // canvas positions per window pixel
    double width, height; // the canvas
    double pictureStepX, pictureStepY;
    int64_t originX, originY;
    // Whether every picture position on the canvas, and its product before
    // the origin is added, fits 32 bits: four are then found side by side.
    bool narrow;
};

// The turned sheet four pixels at a time from x towards end where all four
// fall on the canvas and blend inside the picture or wholly beside it, each
// from pixels of one alpha; the others one by one. The position steps one
// pixel after the other exactly as the loops after it step it. Returns
// where it stopped: fewer than four pixels before end.
[[gnu::target("avx2")]] int32_t TurnedFours(CPixel* row, int32_t x, int32_t end, double& cx, double& cy,
                                            const STurnedWalk& walk, const CImNav& picture,
                                            const CSheetSampler& sampler, uint32_t weight256)
{
    // The sheet's share and the painting's share, in 256ths, add up to 256 in each 16-bit lane.
    const __m256i weight = _mm256_set1_epi16(int16_t(weight256));
    const __m256i rest = _mm256_set1_epi16(int16_t(256 - weight256));
    const __m256d canvasW = _mm256_set1_pd(walk.width), canvasH = _mm256_set1_pd(walk.height);
    const __m256d stepsX = _mm256_set1_pd(walk.pictureStepX), stepsY = _mm256_set1_pd(walk.pictureStepY);
    // The origins are cut to 32 bits here before narrow is consulted. That does no harm, because
    // the loop that uses them does not run unless narrow holds.
    const __m128i originX = _mm_set1_epi32(int32_t(walk.originX)), originY = _mm_set1_epi32(int32_t(walk.originY));
    const __m128i lastX = _mm_set1_epi32(picture.m_nWidth - 1), lastY = _mm_set1_epi32(picture.m_nHeight - 1);
    const __m128i below = _mm_set1_epi32(-1), k255 = _mm_set1_epi32(255);
    const __m128i rowBytes = _mm_set1_epi32(picture.m_nRowBytes);
    const unsigned char* const first = reinterpret_cast<const unsigned char*>(picture.Row(0));
    const ptrdiff_t rowPixels = picture.m_nRowBytes / ptrdiff_t(sizeof(CPixel));
    // Sixteen window pixels on, in picture bytes.
    const auto ahead = int64_t(16.0 * (walk.pictureStepY * walk.stepY / 65536.0 * picture.m_nRowBytes +
                                       walk.pictureStepX * walk.stepX / 65536.0 * 4.0));
    // narrow does not change during the walk, so a run is done either by this loop or by the
    // 64-bit one after it. Both leave at most three pixels to the caller.
    for (; walk.narrow && x + 3 < end; x += 4)
    {
        // The positions as the pixel-by-pixel walk finds them.
        const double x0 = cx, x1 = x0 + walk.stepX, x2 = x1 + walk.stepX, x3 = x2 + walk.stepX;
        const double y0 = cy, y1 = y0 + walk.stepY, y2 = y1 + walk.stepY, y3 = y2 + walk.stepY;
        // The position moves on before any continue, so a group that is skipped or finished early
        // still leaves cx and cy at the next group. Adding the step four times, rather than four
        // steps at once, keeps the rounding equal to that of the single walk.
        cx = x3 + walk.stepX;
        cy = y3 + walk.stepY;
        const __m256d xs = _mm256_setr_pd(x0, x1, x2, x3), ys = _mm256_setr_pd(y0, y1, y2, y3);
        const __m256d zero = _mm256_setzero_pd();
        const __m256d on =
            _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(xs, zero, _CMP_GE_OQ), _mm256_cmp_pd(xs, canvasW, _CMP_LT_OQ)),
                          _mm256_and_pd(_mm256_cmp_pd(ys, zero, _CMP_GE_OQ), _mm256_cmp_pd(ys, canvasH, _CMP_LT_OQ)));
        // One bit per pixel, the lowest for x; 15 means that all four lie on the canvas. Zero is
        // on the canvas and the full width or height is not.
        const int onMask = _mm256_movemask_pd(on);
        if (onMask == 0)
            continue;
        // Truncated as the single walk truncates, in 32 bits where all fit.
        const __m128i px = _mm_add_epi32(originX, _mm256_cvttpd_epi32(_mm256_mul_pd(stepsX, xs)));
        // A lane whose pixel is off the canvas may hold a product that does not fit 32 bits. Its
        // result is not used, because what follows needs either all four bits of onMask or that
        // pixel's own bit.
        const __m128i py = _mm_add_epi32(originY, _mm256_cvttpd_epi32(_mm256_mul_pd(stepsY, ys)));
        const __m128i ix = _mm_srai_epi32(px, 16), iy = _mm_srai_epi32(py, 16);
        // lastX and lastY are the last indices and the comparison is strict, so the pixel to the
        // right and the row below exist for each lane that passes.
        const __m128i inside = _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(ix, below), _mm_cmplt_epi32(ix, lastX)),
                                             _mm_and_si128(_mm_cmpgt_epi32(iy, below), _mm_cmplt_epi32(iy, lastY)));
        alignas(16) int32_t pxs[4], pys[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(pxs), px);
        _mm_store_si128(reinterpret_cast<__m128i*>(pys), py);
        // The byte mask has four bits per lane, so 0xFFFF means that all four lanes passed.
        if (onMask == 15 && _mm_movemask_epi8(inside) == 0xFFFF)
        {
            // Each blend's top left pixel, as a byte offset into the picture.
            const __m128i at = _mm_add_epi32(_mm_mullo_epi32(iy, rowBytes), _mm_slli_epi32(ix, 2));
            // The picture pixels a few groups on, fetched while these blend
            // (a fetch of a place beyond the picture does no harm).
            const int32_t here = _mm_cvtsi128_si32(at);
            // Worked out in integers, because forming a pointer outside the picture's memory is
            // undefined in C++ even if it is not read. The second fetch is for the lower row of
            // the blend.
            const uintptr_t soon = uintptr_t(first) + uintptr_t(int64_t(here) + ahead);
            _mm_prefetch(reinterpret_cast<const char*>(soon), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(soon + uintptr_t(picture.m_nRowBytes)), _MM_HINT_T0);
            const auto* p0 = reinterpret_cast<const CPixel*>(first + here);
            const auto* p1 = reinterpret_cast<const CPixel*>(first + _mm_extract_epi32(at, 1));
            const auto* p2 = reinterpret_cast<const CPixel*>(first + _mm_extract_epi32(at, 2));
            const auto* p3 = reinterpret_cast<const CPixel*>(first + _mm_extract_epi32(at, 3));
            const __m128i q0 = tracingsheet::pair::Quad(p0, p0 + rowPixels);
            const __m128i q1 = tracingsheet::pair::Quad(p1, p1 + rowPixels);
            const __m128i q2 = tracingsheet::pair::Quad(p2, p2 + rowPixels);
            const __m128i q3 = tracingsheet::pair::Quad(p3, p3 + rowPixels);
            // Each quad must have a single alpha of its own, but the four quads may differ from
            // one another. If one is mixed, the group falls through to the pixel loop below, which
            // blends with SafeBlerpInline.
            if (tracingsheet::pair::OneAlphaEach(q0, q1) && tracingsheet::pair::OneAlphaEach(q2, q3))
            {
                tracingsheet::four::SheetOver(row + x, q0, q1, q2, q3, _mm_and_si128(_mm_srli_epi32(px, 8), k255),
                                              _mm_and_si128(_mm_srli_epi32(py, 8), k255), weight, rest);
                continue;
            }
        }
        else if (onMask == 15)
        {
            // Wholly or partly beside the picture: a quad of nothing each
            // where wholly beside.
            __m128i q[4];
            bool plain = true;
            for (int e = 0; e < 4 && plain; ++e)
                plain = QuadAt(picture, pxs[e], pys[e], q[e]);
            // plain has to be tested first: the loop stops at the first straddling sample, and the
            // quads after it are left unset.
            if (plain && tracingsheet::pair::OneAlphaEach(q[0], q[1]) && tracingsheet::pair::OneAlphaEach(q[2], q[3]))
            {
                const uint32_t fx[4] = {uint32_t(pxs[0] >> 8) & 255u, uint32_t(pxs[1] >> 8) & 255u,
                                        uint32_t(pxs[2] >> 8) & 255u, uint32_t(pxs[3] >> 8) & 255u};
                const uint32_t fy[4] = {uint32_t(pys[0] >> 8) & 255u, uint32_t(pys[1] >> 8) & 255u,
                                        uint32_t(pys[2] >> 8) & 255u, uint32_t(pys[3] >> 8) & 255u};
                tracingsheet::four::SheetOver(row + x, q[0], q[1], q[2], q[3], fx, fy, weight, rest);
                continue;
            }
        }
        // Takes the groups that cross the canvas edge, straddle the picture's edge or mix alphas
        // within a blend. Pixels without their bit in onMask keep the painting as it was.
        for (int e = 0; e < 4; ++e)
            if (onMask & (1 << e))
                row[x + e] = tracingsheet::SheetOver(row[x + e], sampler.At(pxs[e], pys[e]), weight256);
    }
    // The same walk for placements too large for 32 bits. After a narrow run fewer than four
    // pixels remain, so this loop then does not start.
    for (; x + 3 < end; x += 4)
    {
        int64_t px[4] = {}, py[4] = {};
        bool on[4];
        bool all = true;
        for (int e = 0; e < 4; ++e)
        {
            const double ex = cx, ey = cy;
            cx += walk.stepX;
            cy += walk.stepY;
            // Tested before the conversion to integers, so that just the positions on the canvas
            // are converted. The others stay at zero and are not sampled.
            on[e] = !(ex < 0.0 || ey < 0.0 || ex >= walk.width || ey >= walk.height);
            if (on[e])
            {
                px[e] = walk.originX + int64_t(walk.pictureStepX * ex);
                py[e] = walk.originY + int64_t(walk.pictureStepY * ey);
            }
            all = all && on[e];
        }
        if (all)
        {
            __m128i q0, q1, q2, q3;
            // The order matters: OneAlphaEach is reached after all four quads have been filled.
            if (QuadAt(picture, px[0], py[0], q0) && QuadAt(picture, px[1], py[1], q1) &&
                QuadAt(picture, px[2], py[2], q2) && QuadAt(picture, px[3], py[3], q3) &&
                tracingsheet::pair::OneAlphaEach(q0, q1) && tracingsheet::pair::OneAlphaEach(q2, q3))
            {
                const uint32_t fx[4] = {uint32_t(px[0] >> 8) & 255u, uint32_t(px[1] >> 8) & 255u,
                                        uint32_t(px[2] >> 8) & 255u, uint32_t(px[3] >> 8) & 255u};
                const uint32_t fy[4] = {uint32_t(py[0] >> 8) & 255u, uint32_t(py[1] >> 8) & 255u,
                                        uint32_t(py[2] >> 8) & 255u, uint32_t(py[3] >> 8) & 255u};
                tracingsheet::four::SheetOver(row + x, q0, q1, q2, q3, fx, fy, weight, rest);
                continue;
            }
        }
        for (int e = 0; e < 4; ++e)
            if (on[e])
                row[x + e] = tracingsheet::SheetOver(row[x + e], sampler.At(px[e], py[e]), weight256);
    }
    // With fewer than four pixels to do, x, cx and cy come back as they were given.
    return x;
}
#endif

// The unturned sheet's columns: the picture column a blend starts at, or
// one of these.
constexpr int32_t kEdgeColumn = -1, kBesideColumn = -2;

#if defined(__x86_64__)
// The unturned sheet along a row four pixels at a time from k towards
// count, where each blend lies inside the picture's rows top and bottom or
// wholly beside them and blends pixels of one alpha; the others one by one.
// px steps with k. Returns where it stopped: fewer than four before count.
[[gnu::target("avx2")]] int32_t UnturnedFours(CPixel* row, int32_t k, int32_t count, const int32_t* columns,
                                              const CPixel* top, const CPixel* bottom, uint32_t fy, int64_t& px,
                                              int64_t xStep, int64_t py, const CSheetSampler& sampler,
                                              uint32_t weight256)
{
    const __m256i weight = _mm256_set1_epi16(int16_t(weight256));
    const __m256i rest = _mm256_set1_epi16(int16_t(256 - weight256));
    // An unturned window row lies at one height in the picture, so the four pixels share one
    // vertical fraction.
    const uint32_t fys[4] = {fy, fy, fy, fy};
    // px is the caller's own position and must stay in step with k. The column table is enough for
    // the plain blends, but the sampler needs the full position for the edge columns.
    for (; k + 3 < count; k += 4, px += 4 * xStep)
    {
        // The table holds pairs, the column and then its fraction, so pixel k + e is found at
        // c[2e] and c[2e + 1].
        const int32_t* c = columns + size_t(k) * 2;
        if (c[0] != kEdgeColumn && c[2] != kEdgeColumn && c[4] != kEdgeColumn && c[6] != kEdgeColumn)
        {
            // Both markers are negative, so a column of 0 or more is a real one. With the edge
            // marker ruled out above, a negative value here means wholly beside the picture and
            // gives an empty quad.
            const __m128i q0 = c[0] >= 0 ? tracingsheet::pair::Quad(top + c[0], bottom + c[0]) : _mm_setzero_si128();
            const __m128i q1 = c[2] >= 0 ? tracingsheet::pair::Quad(top + c[2], bottom + c[2]) : _mm_setzero_si128();
            const __m128i q2 = c[4] >= 0 ? tracingsheet::pair::Quad(top + c[4], bottom + c[4]) : _mm_setzero_si128();
            const __m128i q3 = c[6] >= 0 ? tracingsheet::pair::Quad(top + c[6], bottom + c[6]) : _mm_setzero_si128();
            if (tracingsheet::pair::OneAlphaEach(q0, q1) && tracingsheet::pair::OneAlphaEach(q2, q3))
            {
                const uint32_t fx[4] = {uint32_t(c[1]), uint32_t(c[3]), uint32_t(c[5]), uint32_t(c[7])};
                tracingsheet::four::SheetOver(row + k, q0, q1, q2, q3, fx, fys, weight, rest);
                continue;
            }
        }
        // One edge column or one mixed quad sends the whole group here. Inside columns are still
        // blended from the table; for the others the sampler works out the fade or the emptiness
        // again from px.
        for (int32_t e = 0; e < 4; ++e)
        {
            const int32_t ix = c[2 * e];
            const CPixel sample = ix >= 0 ? CPixel(SafeBlerpInline(top[ix], top[ix + 1], bottom[ix], bottom[ix + 1],
                                                                   uint32_t(c[2 * e + 1]), fy))
                                          : sampler.At(px + e * xStep, py);
            row[k + e] = tracingsheet::SheetOver(row[k + e], sample, weight256);
        }
    }
    return k;
}
#endif

// Carries the widget's own corner into the coordinates in which the target's rectangle is
// measured, so that view and target can be compared.
gCPoint SheetWidgetOrigin(const CWidget* widget)
{
    gCPoint origin(0, 0);
    widget->LocalToBackdrop(origin);
    return origin;
}
} // namespace

// Without a turn, all window rows meet the same picture columns, and a row keeps one picture
// height. The columns are therefore worked out once, and each row just picks its two picture rows.
// The rectangle passed in is not used: what is painted is the target's own rectangle cut to the
// view.
long CTracingManager::RenderNoRotation(const gCRect&, CImNav& target)
{
    if (!m_pCanvas || !m_pCanvas->CanvasWidget() || !m_pImage || !m_TracingDef.m_fVisible)
        return 0;
    // A weight of zero would leave the painting as it is, so the picture is not even locked.
    const uint32_t weight = SheetWeight(m_TracingDef.m_rOpacity);
    if (weight == 0)
        return 0;
    CImNav picture(m_pImage.get());
    if (!picture.IsLocked())
        return 5;
    // An empty picture must stop here: the tiled placement takes remainders by its sides, and a
    // zero side would divide by zero.
    if (picture.m_nWidth <= 0 || picture.m_nHeight <= 0 || !target.IsLocked())
        return 0;
    const CCanvas& canvas = *m_pCanvas;
    const gCPoint origin = SheetWidgetOrigin(canvas.CanvasWidget());
    // A copy is moved, so the canvas keeps its own view rectangle.
    gCRect view = canvas.m_rcView;
    view.Offset(origin.x, origin.y);
    const gCRect area = target.m_rcRect;
    const gCRect painted = area.Intersection(view);
    if (painted.IsEmpty())
        return 0;
    const SMapping m = Mapping(m_TracingDef, canvas.m_nWidth, canvas.m_nHeight, picture.m_nWidth, picture.m_nHeight);
    // The steps are divided by the zoom, which must not be zero. At zoom 2 a step of 65536 becomes
    // 32768, so one picture pixel spans two window pixels.
    const double zoom = double(canvas.m_rScale);
    // Picture steps per view pixel; a mirrored axis runs them backwards
    // from the opposite edge.
    const int64_t stepX = std::llround(double(m.m_nStepX) / zoom), stepY = std::llround(double(m.m_nStepY) / zoom);
    const int32_t vw = view.Width(), vh = view.Height();
    const bool flipX = canvas.m_fFlipHorizontal != 0, flipY = canvas.m_fFlipVertical != 0;
    const CSheetSampler sampler(picture, m.m_fWrap);
    // Counted from the view's edge, not from the painted part, so that a partial repaint meets the
    // same picture positions as a full one. In a view 800 wide, a pixel 10 in from the left is
    // column 10, or 789 when mirrored.
    const int64_t firstColumn = flipX ? vw - 1 - (painted.left - view.left) : painted.left - view.left;
    const int64_t xStart = m.m_nOriginX + firstColumn * stepX;
    const int64_t xStep = flipX ? -stepX : stepX;
    const uint32_t weight256 = CPixel::Weight(weight);
    const int32_t w = picture.m_nWidth, h = picture.m_nHeight;
    // Every row steps through the same picture columns: those whose blend
    // lies wholly inside the picture are found once, with their fraction;
    // kBeside marks those wholly beside it, which show nothing.
    const int32_t count = painted.Width();
    constexpr int32_t kEdge = kEdgeColumn, kBeside = kBesideColumn;
    // Two entries for each painted column: the picture column or a marker, then the fraction in
    // 256ths.
    std::vector<int32_t> columns(size_t(count) * 2);
    {
        int64_t px = xStart;
        for (int32_t k = 0; k < count; ++k, px += xStep)
        {
            const int64_t ix = px >> 16;
            // In a picture 100 wide, columns 0 to 98 are inside, -1 and 99 are edges, and anything
            // further out is beside. In the tiled placement the entries are not used, as its rows
            // go through the sampler below.
            columns[size_t(k) * 2] = m.m_fWrap               ? kEdge
                                     : ix >= 0 && ix + 1 < w ? int32_t(ix)
                                     : ix < -1 || ix >= w    ? kBeside
                                                             : kEdge;
            columns[size_t(k) * 2 + 1] = int32_t((px >> 8) & 255);
        }
    }
#if defined(__SSE2__)
    const __m128i weightPair = _mm_set1_epi16(int16_t(weight256));
    const __m128i restPair = _mm_set1_epi16(int16_t(256 - weight256));
#endif
    for (int32_t y = painted.top; y < painted.bottom; ++y)
    {
        const int64_t j = flipY ? vh - 1 - (y - view.top) : y - view.top;
        const int64_t py = m.m_nOriginY + j * stepY;
        // Row 0 of the target stands for area.top, and the pointer is moved on so that index k = 0
        // is the first painted column.
        CPixel* row = target.Row(y - area.top) + (painted.left - area.left);
        const int64_t iy = py >> 16;
#if defined(__SSE2__)
        // Row -1 and the last row are not caught here, because they still show a fading part of
        // the picture.
        if (!m.m_fWrap && (iy < -1 || iy >= h))
        {
            // A row above or below the picture: the sheet alone.
            int32_t k = 0;
            for (; k + 1 < count; k += 2)
                tracingsheet::pair::SheetOver(row + k, _mm_setzero_si128(), weightPair, restPair);
            if (k < count)
                row[k] = tracingsheet::SheetOver(row[k], CPixel(0), weight256);
            continue;
        }
#endif
        // These rows need the sampler's wrapping or fading for each pixel. Past this point rows iy
        // and iy + 1 both exist, which the direct reads below rely on.
        if (m.m_fWrap || iy < 0 || iy + 1 >= h)
        {
            int64_t px = xStart;
            for (int32_t k = 0; k < count; ++k, px += xStep)
                row[k] = tracingsheet::SheetOver(row[k], sampler.At(px, py), weight256);
            continue;
        }
        const CPixel* top = picture.Row(int32_t(iy));
        const CPixel* bottom = picture.Row(int32_t(iy + 1));
        const auto fy = uint32_t(py >> 8) & 255u;
        int64_t px = xStart;
        int32_t k = 0;
#if defined(__x86_64__)
        // UnturnedFours is built for AVX2, so it is entered by a flag at run time. It returns the
        // new k and moves px along with it; the loops below carry on from there.
        if (tracingsheet::g_fFourAtATime)
            k = UnturnedFours(row, k, count, columns.data(), top, bottom, fy, px, xStep, py, sampler, weight256);
#endif
#if defined(__SSE2__)
        // Two at a time where each blend lies inside the picture or wholly
        // beside it (a quad of nothing) and blends pixels of one alpha: the
        // rest as below.
        const __m128i fyPair = _mm_set1_epi16(int16_t(fy));
        for (; k + 1 < count; k += 2, px += 2 * xStep)
        {
            const int32_t ix0 = columns[size_t(k) * 2], ix1 = columns[size_t(k) * 2 + 2];
            if (ix0 != kEdge && ix1 != kEdge)
            {
                const __m128i q0 = ix0 >= 0 ? tracingsheet::pair::Quad(top + ix0, bottom + ix0) : _mm_setzero_si128();
                const __m128i q1 = ix1 >= 0 ? tracingsheet::pair::Quad(top + ix1, bottom + ix1) : _mm_setzero_si128();
                if (tracingsheet::pair::OneAlphaEach(q0, q1))
                {
                    // Each pixel is first blended across with its own fraction, then both are
                    // blended down with the fraction of the row.
                    const __m128i h0 = tracingsheet::pair::Across(q0, uint32_t(columns[size_t(k) * 2 + 1]));
                    const __m128i h1 = tracingsheet::pair::Across(q1, uint32_t(columns[size_t(k) * 2 + 3]));
                    tracingsheet::pair::SheetOver(row + k, tracingsheet::pair::Down(h0, h1, fyPair), weightPair,
                                                  restPair);
                    continue;
                }
            }
            for (int32_t e = 0; e < 2; ++e)
            {
                const int32_t ix = columns[size_t(k + e) * 2];
                const CPixel sample = ix >= 0 ? CPixel(SafeBlerpInline(top[ix], top[ix + 1], bottom[ix], bottom[ix + 1],
                                                                       uint32_t(columns[size_t(k + e) * 2 + 1]), fy))
                                              : sampler.At(px + e * xStep, py);
                row[k + e] = tracingsheet::SheetOver(row[k + e], sample, weight256);
            }
        }
#endif
        // Finishes what the wider loops leave, at most one pixel after the pair loop, or the
        // entire row where no vector loop is built.
        for (; k < count; ++k, px += xStep)
        {
            const int32_t ix = columns[size_t(k) * 2];
            const CPixel sample = ix >= 0 ? CPixel(SafeBlerpInline(top[ix], top[ix + 1], bottom[ix], bottom[ix + 1],
                                                                   uint32_t(columns[size_t(k) * 2 + 1]), fy))
                                          : sampler.At(px, py);
            row[k] = tracingsheet::SheetOver(row[k], sample, weight256);
        }
    }
    return 0;
}

// Walks the target's whole rectangle and carries each pixel back to the canvas by undoing the
// turn, the zoom and the mirroring. Whether it is painted is decided by the canvas bounds, not by
// the view rectangle. The rectangle passed in is not used.
long CTracingManager::RenderWithRotation(const gCRect&, CImNav& target)
{
    if (!m_pCanvas || !m_pCanvas->CanvasWidget() || !m_pImage || !m_TracingDef.m_fVisible)
        return 0;
    const uint32_t weight = SheetWeight(m_TracingDef.m_rOpacity);
    if (weight == 0)
        return 0;
    CImNav picture(m_pImage.get());
    if (!picture.IsLocked())
        return 5;
    if (picture.m_nWidth <= 0 || picture.m_nHeight <= 0 || !target.IsLocked())
        return 0;
    const CCanvas& canvas = *m_pCanvas;
    const gCPoint origin = SheetWidgetOrigin(canvas.CanvasWidget());
    const gCRect area = target.m_rcRect;
    const int32_t W = canvas.m_nWidth, H = canvas.m_nHeight;
    const SMapping m = Mapping(m_TracingDef, W, H, picture.m_nWidth, picture.m_nHeight);
    const double zoom = double(canvas.m_rScale);
    // The angle is negated because the walk goes from the window back to the canvas. Dividing
    // cosine and sine by the zoom puts the scaling into the same two factors.
    const double angle = -double(CanvasSupport::kTurn) * double(canvas.m_rRotation);
    const double c = std::cos(angle) / zoom, s = std::sin(angle) / zoom;
    const gCPoint half = CanvasSupport::HalfSize(canvas.m_rcView);
    const double hx = half.x, hy = half.y;
    // Mirroring replaces a position by the canvas side minus that position, so the step along that
    // axis must change sign with it.
    const double signX = canvas.m_fFlipHorizontal ? -1.0 : 1.0, signY = canvas.m_fFlipVertical ? -1.0 : 1.0;
    const uint32_t weight256 = CPixel::Weight(weight);
    // One pixel to the right moves the canvas position by (c, s).
    const double stepX = signX * c, stepY = signY * s;
    const CSheetSampler sampler(picture, m.m_fWrap);
#if defined(__x86_64__)
    STurnedWalk walk{stepX,        stepY,        double(W), double(H), double(m.m_nStepX), double(m.m_nStepY),
                     m.m_nOriginX, m.m_nOriginY, false};
    {
        // The products reach at most the step times the canvas's side.
        constexpr double kRoom = 2147483647.0 - 65536.0;
        // Magnitudes are added, which bounds the position whatever the signs. With a step of 65536
        // and no origin, a canvas 20000 wide reaches 1310720000 and fits, while one 40000 wide
        // reaches 2621440000 and takes the 64-bit loop.
        const double reachX = std::fabs(walk.pictureStepX) * walk.width + std::fabs(double(walk.originX));
        const double reachY = std::fabs(walk.pictureStepY) * walk.height + std::fabs(double(walk.originY));
        // The picture's bytes are reached by 32-bit offsets too.
        walk.narrow = reachX < kRoom && reachY < kRoom && picture.m_nRowBytes > 0 &&
                      double(picture.m_nRowBytes) * double(picture.m_nHeight) < kRoom &&
                      picture.m_nRowBytes % int32_t(sizeof(CPixel)) == 0;
    }
#endif
#if defined(__SSE2__)
    const __m128i weightPair = _mm_set1_epi16(int16_t(weight256));
    const __m128i restPair = _mm_set1_epi16(int16_t(256 - weight256));
#endif
    for (int32_t y = area.top; y < area.bottom; ++y)
    {
        // Moved back by area.left so that the row can be indexed with the same x as the window.
        CPixel* row = target.Row(y - area.top) - area.left;
        // The pixel's centre, measured from the middle of the view, about which the view turns:
        // the first pixel of a view 800 wide lies at -399.5.
        const double dx = double(area.left - origin.x - canvas.m_rcView.left) + 0.5 - hx;
        const double dy = double(y - origin.y - canvas.m_rcView.top) + 0.5 - hy;
        // Found afresh for each row, so the rounding of the repeated steps does not build up from
        // row to row. At zoom 2 without a turn, -399.5 gives -199.75, and adding back 400 / 2 puts
        // the first pixel at 0.25.
        double cx = c * dx - s * dy + hx / zoom, cy = s * dx + c * dy + hy / zoom;
        if (canvas.m_fFlipHorizontal)
            cx = double(W) - cx;
        if (canvas.m_fFlipVertical)
            cy = double(H) - cy;
        int32_t x = area.left;
#if defined(__x86_64__)
        // TurnedFours does not wrap, so the tiled placement is kept from it and from the pair
        // loop, and runs through the last loop alone. cx and cy come back already advanced to the
        // returned x.
        if (!m.m_fWrap && tracingsheet::g_fFourAtATime)
            x = TurnedFours(row, x, area.right, cx, cy, walk, picture, sampler, weight256);
#endif
#if defined(__SSE2__)
        // Two at a time where both fall on the canvas, blend inside the
        // picture and blend pixels of one alpha; the positions step exactly
        // as below, one pixel after the other.
        for (; !m.m_fWrap && x + 1 < area.right; x += 2)
        {
            const double cx0 = cx, cy0 = cy;
            // Both steps are taken before the continue below can be reached, so the position stays
            // in line with x on every path.
            cx += stepX;
            cy += stepY;
            const double cx1 = cx, cy1 = cy;
            cx += stepX;
            cy += stepY;
            const bool on0 = !(cx0 < 0.0 || cy0 < 0.0 || cx0 >= double(W) || cy0 >= double(H));
            const bool on1 = !(cx1 < 0.0 || cy1 < 0.0 || cx1 >= double(W) || cy1 >= double(H));
            int64_t px0 = 0, py0 = 0, px1 = 0, py1 = 0;
            if (on0)
            {
                px0 = m.m_nOriginX + int64_t(double(m.m_nStepX) * cx0);
                py0 = m.m_nOriginY + int64_t(double(m.m_nStepY) * cy0);
            }
            if (on1)
            {
                px1 = m.m_nOriginX + int64_t(double(m.m_nStepX) * cx1);
                py1 = m.m_nOriginY + int64_t(double(m.m_nStepY) * cy1);
            }
            if (on0 && on1)
            {
                __m128i q0, q1;
                if (QuadAt(picture, px0, py0, q0) && QuadAt(picture, px1, py1, q1))
                {
                    if (tracingsheet::pair::OneAlphaEach(q0, q1))
                    {
                        const __m128i h0 = tracingsheet::pair::Across(q0, uint32_t(px0 >> 8) & 255u);
                        const __m128i h1 = tracingsheet::pair::Across(q1, uint32_t(px1 >> 8) & 255u);
                        // In a turned view the two neighbours lie at different picture heights, so
                        // the lower four lanes carry the first fraction and the upper four the
                        // second.
                        const __m128i fy = _mm_unpacklo_epi64(_mm_set1_epi16(int16_t(uint32_t(py0 >> 8) & 255u)),
                                                              _mm_set1_epi16(int16_t(uint32_t(py1 >> 8) & 255u)));
                        tracingsheet::pair::SheetOver(row + x, tracingsheet::pair::Down(h0, h1, fy), weightPair,
                                                      restPair);
                        continue;
                    }
                }
            }
            // The two are tested apart because the canvas edge may run between them.
            if (on0)
                row[x] = tracingsheet::SheetOver(row[x], sampler.At(px0, py0), weight256);
            if (on1)
                row[x + 1] = tracingsheet::SheetOver(row[x + 1], sampler.At(px1, py1), weight256);
        }
#endif
        // The position is stepped in the loop header, so that pixels skipped by the continue still
        // move it on.
        for (; x < area.right; ++x, cx += stepX, cy += stepY)
        {
            if (cx < 0.0 || cy < 0.0 || cx >= double(W) || cy >= double(H))
                continue;
            // With a step of 65536 and no origin, canvas position 10.25 becomes 671744, which the
            // sampler splits into pixel 10 and fraction 64.
            const int64_t px = m.m_nOriginX + int64_t(double(m.m_nStepX) * cx);
            const int64_t py = m.m_nOriginY + int64_t(double(m.m_nStepY) * cy);
            row[x] = tracingsheet::SheetOver(row[x], sampler.At(px, py), weight256);
        }
    }
    return 0;
}
