/*
 * Draws an image turned, scaled and shifted by walking the destination pixel by pixel and stepping
 * a 16.16 position through the source, so that each pixel costs additions and one blended sample.
 * The FastRotate forms draw a given source once and use none of the object's settings.
 * RenderOffset and PlaceOffsetSingle draw the image handed to LoadImage, or a smaller level of its
 * pyramid, using the stored zoom and pan; the first repeats it as tiles and turns it, the second
 * places one upright copy. LoadImage must therefore come before either draws anything.
 */
#include "CRotaterer.h"

#include <cmath>

#include "CImNav.h"
#include "CImage.h"
#include "gCMaths.h"
#include "gCRRect.h"

namespace
{
constexpr float kTwoPi = 6.2831855f;

// Halves away from zero.
int32_t N(float v)
{
    return v > 0.0f ? int32_t(v + 0.5f) : int32_t(v - 0.5f);
}

// A 16.16 position as the sampler takes it; far outside stays outside.
int32_t Position(int64_t p)
{
    return p < INT32_MIN ? INT32_MIN : p > INT32_MAX ? INT32_MAX : int32_t(p);
}

// The stepping shared by both FastRotate forms over the destination's
// rectangle, sampling the source about (cx, cy) with 1 / scale = k.
long RotateInto(CImage* destination, CImage* source, const gCRect& rect, float c, float s, float k,
                float cx, float cy, long blend)
{
    // The rectangle must already lie inside the destination: the start position below is counted
    // from its corner, and a further clip would shift the picture.
    CImNav dst(destination, &rect);
    CImNav src(source);
    if (!dst.IsLocked() || !src.IsLocked())
        return 5;
    // The source steps for one pixel to the right; the next pair is for one row down, the same
    // vector turned by a quarter. At angle 0 and scale 2, k is 0.5 and du is 32768, half a source
    // pixel.
    const int64_t du = N(c * k * 65536.0f), dv = N(s * k * 65536.0f);
    const int64_t rowDu = N(-s * k * 65536.0f), rowDv = N(c * k * 65536.0f);
    const float ox = cx - float(rect.left), oy = cy - float(rect.top);
    // Chosen so that the destination point (cx, cy) meets the middle of the source. For a source 4
    // wide at angle 0 with k = 0.5 and ox = 10, the row starts at 1.5 − 5 = −3.5 and reaches 1.5,
    // the middle, at x = 10. The sums are kept in 64 bits, as they may leave the 32-bit range
    // before Position cuts them.
    int64_t u0 = N(65536.0f * (float(src.m_nWidth) * 0.5f - 0.5f - (c * ox - s * oy) * k));
    int64_t v0 = N(65536.0f * (float(src.m_nHeight) * 0.5f - 0.5f - (s * ox + c * oy) * k));
    for (int32_t y = 0; y < dst.m_nHeight; ++y)
    {
        CPixel* row = dst.Row(y);
        int64_t u = u0, v = v0;
        for (int32_t x = 0; x < dst.m_nWidth; ++x)
        {
            const CPixel sample = src.SubSample(Position(u), Position(v));
            if (blend)
                row[x].AlphaBlend255(sample.A(), sample);
            else
                row[x] = sample;
            u += du;
            v += dv;
        }
        u0 += rowDu;
        v0 += rowDv;
    }
    return 0;
}

// Into [0, side) by whole sides.
inline int64_t Wrap(int64_t p, int64_t side)
{
    // The division is skipped while the position is in range. The remainder keeps the sign of p,
    // so −1 with a side of 65536 stays −1 and needs the side added to become 65535. The side must
    // be above 0.
    if (p < 0 || p >= side)
    {
        p %= side;
        if (p < 0)
            p += side;
    }
    return p;
}
} // namespace

CRotaterer::CRotaterer() = default;

CRotaterer::~CRotaterer()
{
    // The loaded image belongs to this object unless a pool owns it.
    if (m_pImage && !m_pImage->IsPoolOwned())
        delete m_pImage;
}

long CRotaterer::FastRotate(CImage* destination, CImage* source, float angle, float scale,
                            float centreX, float centreY, gCRect& touched, long blend)
{
    // Cleared before the checks, so that a caller who repaints this rectangle finds it empty after
    // a refusal. The negated comparison also turns away a scale that is not a number.
    touched = gCRect(0, 0, 0, 0);
    if (!destination || !source || !(scale > 0.0f))
        return 6;
    // The angle is in radians here, whereas SetAngle takes whole turns; the centre is given as
    // fractions of the destination's sides.
    const float c = std::cos(angle), s = std::sin(angle);
    const float h = float(source->GetHeight()) * 0.5f * scale;
    const float l = float(source->GetWidth()) * 0.5f * scale;
    // Half the height and width of the turned picture: opposite corners mirror each other, so two
    // corners are enough. A 200 × 100 source turned by a quarter at scale 1 gives ey = 100 and ex
    // = 50. Two more pixels on each side leave room for rounding and blended edges.
    const float ey = std::fmax(std::fabs(c * h + s * l), std::fabs(c * h - s * l));
    const float ex = std::fmax(std::fabs(c * l - s * h), std::fabs(c * l + s * h));
    const float cx = centreX * float(destination->GetWidth());
    const float cy = centreY * float(destination->GetHeight());
    touched.left = N(std::fmax(0.0f, cx - ex - 2.0f));
    touched.top = N(std::fmax(0.0f, cy - ey - 2.0f));
    touched.right = N(std::fmin(float(destination->GetWidth()), cx + ex + 2.0f));
    touched.bottom = N(std::fmin(float(destination->GetHeight()), cy + ey + 2.0f));
    if (touched.IsEmpty())
        return 0;
    return RotateInto(destination, source, touched, c, s, 1.0f / scale, cx, cy, blend);
}

long CRotaterer::FastRotateBlend(CImage* destination, CImage* source, float angle, float scale,
                                 float centreX, float centreY, gCRect& touched)
{
    return FastRotate(destination, source, angle, scale, centreX, centreY, touched, 1);
}

long CRotaterer::FastRotate(CImage* destination, CImage* source, float angle,
                            const gCRPoint& centre, const gCRect& clip, long blend)
{
    if (!destination || !source)
        return 6;
    // Only the size of the turned bounds is used; they are then laid around the centre, which this
    // form takes in destination pixels and at scale 1.
    const gCRRect bounds =
        gCRRect(0.0f, 0.0f, float(source->GetWidth()), float(source->GetHeight()))
            .GetBoundsRotate(angle);
    const float bw = bounds.Width(), bh = bounds.Height();
    gCRect rect(N(centre.x - bw / 2.0f - 2.0f), N(centre.y - bh / 2.0f - 2.0f),
                N(centre.x + bw / 2.0f + 2.0f), N(centre.y + bh / 2.0f + 2.0f));
    rect = rect.Intersection(gCRect(0, 0, destination->GetWidth(), destination->GetHeight()));
    if (rect.IsEmpty())
        return 0;
    rect = rect.Intersection(clip);
    if (rect.IsEmpty())
        return 0;
    return RotateInto(destination, source, rect, std::cos(angle), std::sin(angle), 1.0f, centre.x,
                      centre.y, blend);
}

long CRotaterer::LoadImage(CImage* image)
{
    // Loading the same image again must not delete it, since the pyramid is about to be built from
    // it. The new image is kept even when building the pyramid fails.
    if (m_pImage && m_pImage != image && !m_pImage->IsPoolOwned())
        delete m_pImage;
    m_pImage = image;
    return m_Pyramid.BuildPyramid(image);
}

void CRotaterer::SetAngle(float angle, long keep, long a, long b)
{
    const float old = m_rAngle;
    m_rAngle = angle;
    if (!keep)
        return;
    // RenderOffset turns the pan back by the angle, so turning the pan by the change of angle
    // keeps the same image point at the middle of the frame. Going from 0 to 0.25 takes a pan of
    // (0.2, 0) to (0, 0.2).
    const float phi = kTwoPi * (angle - old);
    const float c = std::cos(phi), s = std::sin(phi);
    const float x = m_rPanX, y = m_rPanY;
    m_rPanX = c * x - s * y;
    m_rPanY = s * x + c * y;
    auto inside = [](float px, float py)
    { return px >= 0.0f && px <= 1.0f && py >= 0.0f && py <= 1.0f; };
    const float d = std::sqrt(float(a) * float(a) + float(b) * float(b));
    // Without a tile there is no period to move by.
    if (inside(m_rPanX, m_rPanY) || !(d > 0.0f))
        return;
    const float psi = kTwoPi * angle;
    // With a and b the image's sides, these are one tile along each turned side in pan units,
    // which are fractions of the diagonal. Moving by whole tiles leaves the tiled picture the
    // same.
    const float e1x = float(a) / d * std::cos(psi), e1y = float(a) / d * std::sin(psi);
    const float e2x = float(b) / d * -std::sin(psi), e2y = float(b) / d * std::cos(psi);
    float px = m_rPanX, py = m_rPanY;
    // Takes the first of twelve shifts that brings the pan into 0 to 1. For sides 300 and 400 at
    // angle 0, a pan of (−0.1, 0.2) becomes (0.5, 0.2) with i = 1 and j = 0. If none fits, the
    // last one tried is kept, still a whole number of tiles away.
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 2; ++i)
        {
            px = m_rPanX + float(i) * e1x + float(j) * e2x;
            py = m_rPanY + float(i) * e1y + float(j) * e2y;
            if (inside(px, py))
            {
                m_rPanX = px;
                m_rPanY = py;
                return;
            }
        }
    m_rPanX = px;
    m_rPanY = py;
}

float CRotaterer::DrawingScale(long useZoomFactor) const
{
    // The cube gives fine control at small sizes: zoom 0 is scale 0.05, 0.5 is 1 and 1 is 7.65.
    // The constant keeps the scale above 0 for a zoom of 0.
    float s = m_rZoom * m_rZoom * m_rZoom * 7.6f + 0.05f;
    if (useZoomFactor)
        s *= m_rZoomFactor;
    return s;
}

long CRotaterer::Render(CImage* destination, long useZoomFactor, const gCRect* rect)
{
    if (!destination)
        return 0;
    return RenderOffset(destination, useZoomFactor, float(destination->GetWidth()),
                        float(destination->GetHeight()), 0.0f, 0.0f, rect);
}

long CRotaterer::RenderOffset(CImage* destination, long useZoomFactor, float frameWidth,
                              float frameHeight, float offsetX, float offsetY, const gCRect* rect)
{
    if (!destination)
        return 0;
    if (!m_pImage || m_pImage->GetWidth() < 1 || m_pImage->GetHeight() < 1)
        return 6;
    const float scale = DrawingScale(useZoomFactor);
    if (!(scale > 0.0f))
        return 6;
    // Above half size the full image is sampled; below, a reduced level avoids skipping over
    // pixels.
    CImageBase* level = scale > 0.5f ? m_pImage : m_Pyramid.ChooseLevelImage(scale);
    CImage* source = dynamic_cast<CImage*>(level);
    // Also reached when the pyramid has no level to give, as the cast of a null pointer is null.
    if (!source)
        return 25;
    CImNav dst(destination, rect);
    CImNav src(source);
    if (!dst.IsLocked() || !src.IsLocked() || src.m_nWidth < 1 || src.m_nHeight < 1)
        return 5;

    const float W = float(m_pImage->GetWidth()), H = float(m_pImage->GetHeight());
    const float Lw = float(src.m_nWidth), Lh = float(src.m_nHeight);
    // Positions are worked out in pixels of the full image and then brought to the level. A level
    // 100 wide of an image 400 wide has fx = 0.25, so at scale 0.25 and angle 0 the step is one
    // level pixel.
    const float fx = Lw / W, fy = Lh / H;
    const float D = std::sqrt(W * W + H * H);
    const float theta = -kTwoPi * m_rAngle;
    const float c = std::cos(theta), s = std::sin(theta);
    const float k = 1.0f / scale;
    const float px = m_rPanX * D, py = m_rPanY * D;
    // The first pixel drawn stands at the offset within the frame, so parts of one frame drawn
    // with matching offsets join up.
    const float qx = k * (offsetX - frameWidth / 2.0f), qy = k * (offsetY - frameHeight / 2.0f);
    float ux = (W / 2.0f - (c * px - s * py) + (c * qx - s * qy)) * fx;
    float uy = (H / 2.0f - (s * px + c * py) + (s * qx + c * qy)) * fy;
    // Reduced to one tile while still a real number, so that the 16.16 value stays small. Adding
    // Lw to a tiny negative can round to Lw itself, which Wrap then turns into 0.
    ux = std::fmod(ux, Lw);
    if (ux < 0.0f)
        ux += Lw;
    uy = std::fmod(uy, Lh);
    if (uy < 0.0f)
        uy += Lh;
    // In 64 bits, because a side of 32768 pixels or more does not fit a signed 32-bit number in
    // 16.16.
    const int64_t sideU = int64_t(src.m_nWidth) * 65536, sideV = int64_t(src.m_nHeight) * 65536;
    const int64_t du = N(c * k * 65536.0f * fx), dv = N(s * k * 65536.0f * fy);
    const int64_t rowDu = N(-s * k * 65536.0f * fx), rowDv = N(c * k * 65536.0f * fy);
    int64_t u0 = Wrap(int64_t(ux * 65536.0f), sideU), v0 = Wrap(int64_t(uy * 65536.0f), sideV);
    const int32_t n = N(m_rInversion * 255.0f);
    const uint32_t inversion = uint32_t(n < 0 ? 0 : n > 255 ? 255 : n);
    for (int32_t y = 0; y < dst.m_nHeight; ++y)
    {
        CPixel* row = dst.Row(y);
        int64_t u = u0, v = v0;
        for (int32_t x = 0; x < dst.m_nWidth; ++x)
        {
            const int32_t ix = int32_t(u >> 16), iy = int32_t(v >> 16);
            // The neighbour past the last column or row is the first one, so that the blend runs
            // across the seam between tiles.
            const int32_t ix1 = ix + 1 == src.m_nWidth ? 0 : ix + 1;
            const int32_t iy1 = iy + 1 == src.m_nHeight ? 0 : iy + 1;
            const CPixel* top = src.Row(iy);
            const CPixel* bottom = src.Row(iy1);
            // The top 8 bits of the fraction are the blend weights: a position of 0x1C000 is pixel
            // 1 with weight 192, three quarters of the way to pixel 2.
            CPixel p(Blerp(top[ix], top[ix1], bottom[ix], bottom[ix1], uint32_t(u >> 8) & 255,
                           uint32_t(v >> 8) & 255));
            // The XOR flips the three colour bytes and keeps the top byte; an inversion of 0.5
            // mixes the negative in with weight 128.
            if (inversion)
                p.Blend255(inversion, CPixel(p.Value() ^ 0x00FFFFFFu));
            row[x] = p;
            // A step may be negative or longer than the whole side at small scales, so the
            // position is wrapped after each one.
            u = Wrap(u + du, sideU);
            v = Wrap(v + dv, sideV);
        }
        u0 = Wrap(u0 + rowDu, sideU);
        v0 = Wrap(v0 + rowDv, sideV);
    }
    return 0;
}

long CRotaterer::PlaceOffsetSingle(CImage* destination, long useZoomFactor, float frameWidth,
                                   float frameHeight, float offsetX, float offsetY)
{
    // Emptied first, so that it never tells of an earlier drawing when this one returns early.
    m_rcPlaced = gCRect(0, 0, 0, 0);
    if (!destination || !m_pImage || m_pImage->GetWidth() < 1 || m_pImage->GetHeight() < 1)
        return 0;
    const float scale = DrawingScale(useZoomFactor);
    if (!(scale > 0.0f))
        return 0;
    CImage* source =
        dynamic_cast<CImage*>(scale > 0.5f ? m_pImage : m_Pyramid.ChooseLevelImage(scale));
    if (!source)
        return 0;
    const float W = float(m_pImage->GetWidth()), H = float(m_pImage->GetHeight());
    // The pan is read here as a fraction of the frame's sides, with (0.5, 0.5) in the middle, not
    // as a distance from the middle as in RenderOffset.
    const float cx = frameWidth * m_rPanX - offsetX, cy = frameHeight * m_rPanY - offsetY;
    // Measured between the centres of the corner pixels, hence W − 1. An image 101 wide at scale 2
    // with cx = 200 reaches from 100 to 301, the right end being exclusive.
    const float hw = (W - 1.0f) * 0.5f * scale, hh = (H - 1.0f) * 0.5f * scale;
    gCRect placed(int32_t(cx - hw), int32_t(cy - hh), int32_t(cx + hw + 1.0f),
                  int32_t(cy + hh + 1.0f));
    placed = placed.Intersection(gCRect(0, 0, destination->GetWidth(), destination->GetHeight()));
    if (placed.IsEmpty())
        return 0;
    m_rcPlaced = placed;
    CImNav dst(destination, &placed);
    CImNav src(source);
    if (!dst.IsLocked() || !src.IsLocked())
        return 5;
    const float k = 1.0f / scale;
    const float Lw = float(src.m_nWidth), Lh = float(src.m_nHeight);
    float kx = k, ky = k;
    if (source != m_pImage)
    {
        // Corner pixels of the level meet those of the image; a side of one
        // pixel has no span to keep and is scaled by size.
        kx = W > 1.0f ? (Lw - 1.0f) / (W - 1.0f) * k : Lw / W * k;
        ky = H > 1.0f ? (Lh - 1.0f) / (H - 1.0f) * k : Lh / H * k;
    }
    float su = Lw * 0.5f - (cx - float(placed.left)) * kx;
    float sv = Lh * 0.5f - (cy - float(placed.top)) * ky;
    // The walk starts at most one pixel before the level, where the blend with blank pixels
    // begins.
    if (su < -1.0f)
        su = -1.0f;
    if (sv < -1.0f)
        sv = -1.0f;
    const int64_t u0 = N(su * 65536.0f), du = N(kx * 65536.0f);
    int64_t v = N(sv * 65536.0f);
    const int64_t dv = N(ky * 65536.0f);
    // Pixels outside the level read as 0, fully transparent, so the border fades out instead of
    // repeating or reading past the rows.
    auto at = [&](int32_t x, int32_t y) -> uint32_t {
        return x >= 0 && y >= 0 && x < src.m_nWidth && y < src.m_nHeight ? src.Row(y)[x].Value()
                                                                         : 0;
    };
    for (int32_t y = 0; y < dst.m_nHeight; ++y)
    {
        CPixel* row = dst.Row(y);
        // The shift rounds down for negative positions as well: −0.5 is −32768, which gives row −1
        // with fraction 128, halfway to row 0.
        const int32_t iy = int32_t(v >> 16);
        const uint32_t fy = uint32_t(v >> 8) & 255;
        int64_t u = u0;
        for (int32_t x = 0; x < dst.m_nWidth; ++x)
        {
            const int32_t ix = int32_t(u >> 16);
            const uint32_t fx = uint32_t(u >> 8) & 255;
            const CPixel sample(
                SafeBlerp(at(ix, iy), at(ix + 1, iy), at(ix, iy + 1), at(ix + 1, iy + 1), fx, fy));
            row[x].AlphaBlend255(sample.A(), sample);
            u += du;
        }
        v += dv;
    }
    return 0;
}
