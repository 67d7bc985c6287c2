// The noise's settings: construction, the setters, the blends, the drag and
// mutation changes and the 'nois' stream block. The renders are in
// CNoiseRender.cpp, the pattern procedures in CNoisePatterns.cpp and the
// seamless lattice with the tile tables in CNoiseTiled.cpp.
#include "CNoise.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "CNoiseMaths.h"
#include "gCPersistencyUtils.h"
#include "gCRecordReader.h"
#include "gCStream.h"

// Keeps one noise layer's settings and changes them by setter, drag, random mutation or stream.
// The type setters store an enum value together with the procedure looked up for it, so both must
// change through SetNoiseType and SetBlendType to stay in step. Dragging, mutating and reading go
// through those same setters and the same clamps, which hold the vertical scale within a factor of
// 30 of the horizontal one and the blend amount within 0..1. Changes to scale, angle, pan, type
// and blend raise m_fChanged. Both random generators and the vector table are shared by all
// instances, so a random result depends on what was drawn before it.
CRandom CNoise::m_rndRand;
CRandom CNoise::m_rndMutate;
gCPoint CNoise::m_ptPerlinVector[4096];

// Between the first and last entries lie 38 patterns, the same number that the random type picks
// in SetBlendType and Mutate draw from. A new pattern means changing those counts as well as this
// table.
const char16_t* const CNoise::m_csName[40] = {
    u"No Noise",     u"Checkers",          u"Egg Carton",           u"Simple Noise",
    u"Cloud Noise",  u"Turbulence",        u"Marble Noise",         u"Swirls",
    u"Bunched",      u"Bubbles",           u"Sparse Bubbles",       u"Dimples",
    u"Circles",      u"Perlin Noise",      u"Perlin Clouds",        u"Perlin Turbulence",
    u"Perlin Marble Stripe", u"Perlin Perlin", u"Spirals",           u"Log Spirals",
    u"Caustics",     u"Sine Caustics",     u"Zebresque",            u"Voronoi",
    u"Voronoi Plates", u"Fissures",        u"Crackles",             u"Weave",
    u"Circular Wave", u"Sine Wave",        u"Bricks",               u"Facets",
    u"Smooth Facets", u"Soft Object",      u"Caramel Bomb",         u"Tendril Bomb",
    u"Corpuscles",   u"Rain Bomb",         u"Balls",                u"Noise Count"};

namespace
{
using M = CNoiseMaths;

// The once flag makes a single thread fill the vector table while others wait; the atomic lets
// later constructions skip even that check.
std::once_flag g_perlinOnce;
std::atomic<bool> g_perlinFilled{false};

// The lower bound is tested first, and a NaN fails both tests and comes back unchanged, unlike in
// ClampUnit.
float ClampTo(float v, float lo, float hi)
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}

// Amounts live in 0..1; anything that is not a number counts as nothing.
float ClampUnit(float v)
{
    // Written as a negated comparison because a NaN fails v > 0 and so lands here; v <= 0 would
    // let it through.
    if (!(v > 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// A turn moved once into 0..1 (1 itself stays).
float WrapTurn(float a)
{
    if (a < 0.0f)
        a += 1.0f;
    if (a > 1.0f)
        a -= 1.0f;
    return a;
}

} // namespace

// ------------------------------------------------------------ life --

CNoise::CNoise() : m_grad(CPixel(0xFF000000u), CPixel(0xFFFFFFFFu))
{
    // The gradient starts from opaque black and opaque white and is flagged grey, which makes
    // MutationColour draw greys for it.
    m_grad.m_fGrey16 = 1;
    m_grad.m_fDirty = 1;
    FillPerlinVectors();
}

CNoise::~CNoise() = default;

// Runs from every constructor, but only the first call fills the table. The fixed seed gives the
// same vectors on each run. It borrows m_rndMutate, so mutations that follow continue from the
// state left after these 4096 draws.
void CNoise::FillPerlinVectors()
{
    if (g_perlinFilled.load(std::memory_order_acquire))
        return;
    std::call_once(g_perlinOnce, [] {
        m_rndMutate.SetWords(10000, 0);
        for (gCPoint& vector : m_ptPerlinVector)
        {
            const uint32_t r = m_rndMutate.Next();
            // Folds the low half of the draw into the high half, keeps 28 bits and scales by 2 to
            // the power -28, giving a fraction of a turn that is then turned into radians.
            const float turn = float((r ^ (r << 16)) & 0x0FFFFFFF) * 3.7252903e-9f * 6.2831855f;
            const double angle = turn;
            // Sine goes to x and cosine to y, so each vector has length 32767 apart from rounding.
            vector = gCPoint(M::RoundD(std::sin(angle) * 32767.0), M::RoundD(std::cos(angle) * 32767.0));
        }
        // The release store pairs with the acquire load above: a thread that sees true also sees
        // the finished table.
        g_perlinFilled.store(true, std::memory_order_release);
    });
}

CNoise& CNoise::operator=(const CNoise& other)
{
    if (this == &other)
        return *this;
    m_rScaleH = other.m_rScaleH;
    // Clamped against the horizontal scale assigned just before, so these two lines must keep
    // their order.
    m_rScaleV = ClampTo(other.m_rScaleV, m_rScaleH / 30.0f, m_rScaleH * 30.0f);
    m_rAngle = other.m_rAngle;
    m_rPanH = other.m_rPanH;
    m_rPanV = other.m_rPanV;
    m_rBlendAmount = ClampUnit(other.m_rBlendAmount);
    m_fChanged = 1;
    m_grad = other.m_grad;
    SetNoiseType(other.m_eNoiseType);
    SetBlendType(other.m_eBlendType);
    // Must follow SetBlendType, which picks a random mask pattern when the blend is BlendTypeMask;
    // copying afterwards replaces that pick with the other's mask.
    m_pMaskProc = other.m_pMaskProc;
    m_eMaskType = other.m_eMaskType;
    m_nSeed = other.m_nSeed;
    m_fActive = other.m_fActive;
    return *this;
}

// -------------------------------------------------------- settings --

void CNoise::SetNoiseType(ENoiseType type)
{
    m_eNoiseType = type;
    m_fChanged = 1;
    m_pNoiseProc = NoiseProc(type);
}

// Looks up the blend procedure and, for the mask blend, also picks a random pattern as the mask.
// Setting the mask blend again therefore changes the mask, even if the blend was already set.
void CNoise::SetBlendType(EBlendType type)
{
    m_eBlendType = type;
    m_fChanged = 1;
    m_pBlendProc = BlendProc(type);
    if (type == BlendTypeMask)
    {
        const uint32_t r = m_rndRand.Next();
        const ENoiseType keep = m_eNoiseType;
        // Scales 16 random bits to 0..37: 65535 * 38 >> 16 is 37, so 38 is never reached.
        SetNoiseType(ENoiseType(((r & 0xFFFF) * 38) >> 16));
        // SetNoiseType has just been used to look up the mask's procedure. The result is saved
        // here before the layer's own type is put back.
        m_pMaskProc = m_pNoiseProc;
        m_eMaskType = m_eNoiseType;
        SetNoiseType(keep);
    }
}

// With rotatePan non-zero the pan offset turns along with the angle; otherwise only the angle
// changes. The last two arguments are ignored.
void CNoise::SetAngle(float angle, long rotatePan, long, long)
{
    m_fChanged = 1;
    if (rotatePan)
        TurnTo(angle);
    else
        m_rAngle = angle;
}

// Angles are in turns. The pan vector is rotated by the difference between new and old angle:
// going from 0 to 0.25 takes a pan of (100, 0) to about (0, 100). The old angle is needed for
// that, so m_rAngle is assigned last.
void CNoise::TurnTo(float newAngle)
{
    const float t = (m_rAngle - newAngle) * -6.2831855f;
    const float c = float(std::cos(double(t))), s = float(std::sin(double(t)));
    const float h = c * m_rPanH - s * m_rPanV;
    const float v = s * m_rPanH + c * m_rPanV;
    m_rPanH = h;
    m_rPanV = v;
    m_rAngle = newAngle;
}

// ---------------------------------------------------------- blends --

void CNoise::BlendReplace(uint16_t& d, uint32_t v, uint32_t a)
{
    // In the blends that mix, a is a weight from 0 (keep d) to 65536 (take the result in full).
    // With d and v at most 65535 the two products together stay within 32 bits; a larger weight
    // would wrap 65536 - a.
    d = uint16_t((d * (65536 - a) + v * a) >> 16);
}

void CNoise::BlendAdd(uint16_t& d, uint32_t v, uint32_t a)
{
    // Limited before weighting: 40000 + 40000 becomes 65535, which keeps the product with a within
    // 32 bits.
    uint32_t sum = d + v;
    if (sum > 65535)
        sum = 65535;
    d = uint16_t((sum * a + (65536 - a) * d) >> 16);
}

void CNoise::BlendSubtract(uint16_t& d, uint32_t v, uint32_t a)
{
    // The comparison stops the unsigned difference from wrapping; a v above d gives 0.
    const uint32_t rest = d > v ? (d - v) * a : 0;
    d = uint16_t(((65536 - a) * d + rest) >> 16);
}

void CNoise::BlendMultiply(uint16_t& d, uint32_t v, uint32_t a)
{
    // The product of two 16-bit values just fits 32 bits, and the shift rounds down: 65535 times
    // 65535 gives 65534.
    d = uint16_t(((65536 - a) * d + ((d * v) >> 16) * a) >> 16);
}

void CNoise::BlendDifference(uint16_t& d, uint32_t v, uint32_t a)
{
    const uint32_t diff = v > d ? v - d : d - v;
    d = uint16_t((diff * a + (65536 - a) * d) >> 16);
}

void CNoise::BlendSimilarity(uint16_t& d, uint32_t v, uint32_t a)
{
    const uint32_t diff = v > d ? v - d : d - v;
    // The inverse of BlendDifference: equal values give 65535 and opposite extremes give 0.
    d = uint16_t(((65535 - diff) * a + (65536 - a) * d) >> 16);
}

void CNoise::BlendAverage(uint16_t& d, uint32_t v, uint32_t a)
{
    // The two parts are shifted separately, so each rounds down by itself and the result can be
    // one lower than a single shift would give.
    d = uint16_t((((65536 - a) * d) >> 16) + ((((d + v) >> 1) * a) >> 16));
}

void CNoise::BlendLighten(uint16_t& d, uint32_t v, uint32_t a)
{
    const uint32_t m = d > v ? d : v;
    d = uint16_t(((65536 - a) * d + m * a) >> 16);
}

void CNoise::BlendDarken(uint16_t& d, uint32_t v, uint32_t a)
{
    const uint32_t m = d < v ? d : v;
    d = uint16_t(((65536 - a) * d + m * a) >> 16);
}

void CNoise::BlendProcedural(uint16_t& d, uint32_t v, uint32_t a)
{
    // Multiplies in the lower half of d and multiplies the inverses in the upper half, both
    // doubled by shifting 15 instead of 16. A middle v leaves d about as it was: d = 0x4000 with v
    // = 0x8000 gives 0x4000.
    const uint32_t t =
        d < 0x8000 ? (v * d) >> 15 : 0xFFFF ^ (((v ^ 0xFFFF) * (d ^ 0xFFFFu)) >> 15);
    d = uint16_t((t * a + d * (65536 - a)) >> 16);
}

void CNoise::BlendNone(uint16_t& d, uint32_t v, uint32_t)
{
    d = uint16_t(v);
}

// The table's order must match the enum's values 0 to 9. Types 10 and 11 have no per-channel
// procedure and give null, so a caller must test the pointer before using it. Any other value,
// including a negative one that the unsigned cast makes large, gets BlendNone.
CNoise::TBlendProc CNoise::BlendProc(EBlendType type)
{
    static const TBlendProc kBlends[10] = {&BlendReplace,    &BlendAdd,        &BlendSubtract,
                                           &BlendMultiply,   &BlendDifference, &BlendSimilarity,
                                           &BlendAverage,    &BlendLighten,    &BlendDarken,
                                           &BlendProcedural};
    const uint32_t t = uint32_t(type);
    if (t <= 9)
        return kBlends[t];
    if (t == 10 || t == 11)
        return nullptr;
    return &BlendNone;
}

// ---------------------------------------------------- drag, mutate --

long CNoise::DynamicParam(uint32_t flags, const gCPoint& delta)
{
    if (flags & 1)
    {
        const double base = 1.1111111640930176; // 10/9 as a float
        // Scaling is exponential, so equal movements multiply by equal factors: 80 pixels down
        // turns a vertical scale of 90 into 100, and 80 pixels back up restores it.
        const double fV = std::pow(base, double(float(delta.y) / 80.0f));
        const double fH = std::pow(base, double(float(delta.x) / 80.0f));
        const float newV = float(double(m_rScaleV) * fV);
        // The horizontal scale is first brought within range of the new vertical one and then
        // scaled by its own factor. That can break the ratio again, hence the second clamp on the
        // next line.
        m_rScaleH = float(double(ClampTo(m_rScaleH, newV / 30.0f, newV * 30.0f)) * fH);
        m_rScaleV = ClampTo(newV, m_rScaleH / 30.0f, m_rScaleH * 30.0f);
        m_rPanH = float(double(m_rPanH) * fV);
        m_rPanV = float(double(m_rPanV) * fH);
        m_fChanged = 1;
    }
    if (flags & 2)
    {
        // 800 pixels make a full turn. The remainder keeps its sign and stays under one turn, so a
        // single wrap is enough for an angle already in 0..1: 0.1 with a movement of -200 gives
        // -0.15, then 0.85.
        TurnTo(WrapTurn(m_rAngle + float(delta.x % 800) / 800.0f));
        m_fChanged = 1;
    }
    if (flags & 4)
    {
        m_rPanH -= float(delta.x);
        m_rPanV -= float(delta.y);
        m_fChanged = 1;
    }
    return 0;
}

CPixel CNoise::MutationColour()
{
    // A grey takes one draw and a colour two, so the grey flag also alters the numbers that later
    // mutations receive.
    const uint32_t r = m_rndMutate.Next();
    if (m_grad.m_fGrey16)
        return CPixel(0xFF000000u + ((r >> 8) & 0xFF) * 0x010101u);
    const uint32_t r2 = m_rndMutate.Next();
    return CPixel(0xFF000000u | ((r2 << 16) + (r & 0xFFFF)));
}

long CNoise::MutateGradient(float a)
{
    gCArray<CGradientPoint>& points = m_grad.m_aPoints;
    const long n = points.GetSize();
    // The gradient keeps its two end points; without them there is nothing
    // to move between.
    if (n < 2)
        return 0;
    // The points are copied before the inner ones are removed, since the rebuild reads their old
    // positions. If the copy fails the gradient is still untouched.
    gCArray<CGradientPoint> copy;
    if (copy.Copy(points) != 0)
        return 5;
    // Runs from the top down so that a removal does not shift the indices still to be visited.
    for (long j = n - 2; j >= 1; --j)
        m_grad.RemovePoint(j);
    for (long j = 1; j <= n - 2; ++j)
    {
        const CGradientPoint& point = copy[j];
        // The chance of a change grows with a: at a = 1 a draw of 0.2 touches the point and 0.3
        // leaves it alone.
        if (a > 4.0f * m_rndMutate.NextReal())
        {
            if (2.5 * double(m_rndMutate.NextReal()) <= double(a))
                continue; // dropped
            const uint32_t r = m_rndMutate.Next();
            const float u = m_rndMutate.NextReal();
            const float p = point.m_rPosition;
            // The low bit chooses the direction, and the neighbours come from the copy, so earlier
            // moves do not influence this one. With p = 0.4, the next point at 0.8 and u and a
            // both 0.5, the point moves to 0.5.
            const float moved = (r & 1) == 0 ? p + (copy[j + 1].m_rPosition - p) * u * a
                                             : p - (p - copy[j - 1].m_rPosition) * u * a;
            m_grad.AddPoint(point.m_pxColour, moved);
        }
        else
            m_grad.AddPoint(point.m_pxColour, point.m_rPosition);
    }

    // Even at a = 1 the opacity is 128 of 255, so each point, the two ends included, moves only
    // about halfway to its random colour.
    int32_t opacity = M::Round(128.0f * a);
    opacity = opacity < 0 ? 0 : opacity > 255 ? 255 : opacity;
    const long count = points.GetSize();
    for (long k = 0; k < count; ++k)
    {
        const CPixel target = MutationColour();
        CPixel colour = points[k].m_pxColour;
        colour.Blend255(uint32_t(opacity), target);
        points.GetData()[k].m_pxColour = colour;
    }
    const uint32_t e = m_rndMutate.Next() & 0xF;
    if (uint32_t(count) < e)
    {
        // Adds points only when the drawn total of 0..15 exceeds the present count: 4 points, a
        // draw of 10 and a = 0.5 add 3.
        const int32_t extra = M::Round(float(e - uint32_t(count)) * a);
        for (int32_t k = 0; k < extra; ++k)
        {
            const CPixel colour = MutationColour();
            m_grad.AddPoint(colour, m_rndMutate.NextReal());
        }
    }

    // A grey curve is stretched to span black to white.
    if (m_grad.m_fGrey16 && points.GetSize() > 0)
    {
        uint32_t lowest = 255, highest = 0;
        for (long k = 0; k < points.GetSize(); ++k)
        {
            const uint32_t level = points[k].m_pxColour.Value() & 0xFF;
            lowest = level < lowest ? level : lowest;
            highest = level > highest ? level : highest;
        }
        // Equal levels are left alone, which also avoids dividing by zero. Otherwise levels
        // running from 50 to 150 map 100 to 127.
        if (lowest != highest)
            for (long k = 0; k < points.GetSize(); ++k)
            {
                const uint32_t level = points[k].m_pxColour.Value() & 0xFF;
                const uint32_t g = (level - lowest) * 255 / (highest - lowest);
                points.GetData()[k].m_pxColour = CPixel(g * 0x010101u + 0xFF000000u);
            }
    }
    // The colours were written straight into the point array, so the gradient is marked dirty by
    // hand.
    m_grad.m_fDirty = 1;
    return 0;
}

long CNoise::Mutate(uint32_t flags, float a)
{
    if (flags == 0)
        return 0;
    if (flags & 1)
    {
        const float U1 = m_rndMutate.NextReal(), U2 = m_rndMutate.NextReal();
        const float U3 = m_rndMutate.NextReal(), U4 = m_rndMutate.NextReal();
        // Squaring the draw favours small target scales, and the added constant keeps the target
        // above zero.
        const float tV = 4.0f * U1 * U1 + 0.0005f, tH = 4.0f * U2 * U2 + 0.0005f;
        const float sV = m_rScaleV, sH = m_rScaleH;
        const float cV = sV < 4.0f ? 0.5f : 1.0f, cH = sH < 4.0f ? 0.5f : 1.0f;
        // This weight is 0 at both a = 0 and a = 1 and largest near 0.58. With a4 it makes a = 0
        // keep the old scale, a = 1 take the random target outright, and values between add a
        // random offset to a partial move.
        const float w = (1.0f - a * a) * a;
        const float a4 = a * a * a * a;
        const float nV = std::max(0.0005f, (tV - sV) * a4 + sV + (U3 - cV) * tV * w);
        const float nH = std::max(0.0005f, (tH - sH) * a4 + sH + (U4 - cH) * tH * w);
        // The two scales stay within a factor of 9 of each other.
        const float q = std::max(nH / 9.0f, nV);
        // Only the smaller scale is raised; the larger stays. With nH = 18 and nV = 1, q becomes 2
        // and the scales end as 18 and 2.
        m_rScaleH = std::max(q / 9.0f, nH);
        m_rScaleV = ClampTo(q, m_rScaleH / 30.0f, m_rScaleH * 30.0f);
        m_fChanged = 1;
    }
    if (flags & 2)
    {
        TurnTo(WrapTurn(m_rAngle + (m_rndMutate.NextReal() - 0.5f) * a));
        m_fChanged = 1;
    }
    if (flags & 4)
    {
        m_rPanH += (m_rndMutate.NextReal() * 2000.0f - 1000.0f) * a;
        m_rPanV += (m_rndMutate.NextReal() * 2000.0f - 1000.0f) * a;
        m_fChanged = 1;
    }
    // A failure here returns at once: scale, angle and pan changes already made stay, and type and
    // blend are not reached.
    if (flags & 8)
        if (long r = MutateGradient(a))
            return r;
    if (flags & 16)
    {
        // When the type is the only thing asked for it is redrawn without a chance test; alongside
        // other flags it changes only with a chance that grows with a.
        if (flags == 16)
            SetNoiseType(ENoiseType(m_rndMutate.NextInt(38)));
        else if (a >= m_rndMutate.NextReal())
            SetNoiseType(ENoiseType(m_rndMutate.NextInt(38)));
    }
    if (flags & 32)
    {
        // The draw is made signed before 1 is subtracted, so a draw of 0 gives type -1 instead of
        // wrapping. As with the type, a request for the blend alone skips the chance test.
        if (flags == 32)
            SetBlendType(EBlendType(int32_t(m_rndMutate.NextInt(14)) - 1));
        else if (a >= m_rndMutate.NextReal())
            SetBlendType(EBlendType(int32_t(m_rndMutate.NextInt(14)) - 1));
        if (a >= m_rndMutate.NextReal())
        {
            // Amounts drawn this way lean toward 1; the quotient can pass 1
            // by a hair, which the amount's range does not allow.
            const uint32_t u = m_rndMutate.Next() & 0xFFFF;
            // The divisor runs from about 7282 to 65535, so it is never zero. A middle draw of
            // 32768 gives 36409 and an amount of about 0.9.
            const uint32_t D = uint32_t(M::Round(65536.0f - 0.88888884f * float(65536 - u)));
            m_rBlendAmount = ClampUnit(float((u << 16) / D) / 65535.0f);
            m_fChanged = 1;
        }
    }
    return 0;
}

// ---------------------------------------------------------- stream --

namespace
{
// Writes the size of the record whose size field is at sizePos, measured to
// the current position, and comes back to it.
long PatchSize(gCStream* stream, int64_t sizePos)
{
    int64_t end = 0;
    if (long r = stream->GetFilePos(end))
        return r;
    if (long r = stream->SetFilePos(sizePos))
        return r;
    // The 8 bytes of the size field are not counted: a field at 4 and an end at 40 store 28.
    if (long r = stream->WriteInt64(end - sizePos - 8))
        return r;
    return stream->SetFilePos(end);
}
} // namespace

long CNoise::Write(gCStream* stream)
{
    if (!stream)
        return 6;
    using P = gCPersistencyUtils;
    int64_t blockSizePos = 0, gradSizePos = 0;
    // Each step runs only while r is zero, so the first error ends the writing and is returned.
    // Block and gradient sizes are not known in advance: zeros hold their places until PatchSize
    // seeks back, so the stream must allow repositioning.
    long r = stream->WriteInt32(kTagNoise);
    if (!r)
        r = stream->GetFilePos(blockSizePos);
    if (!r)
        r = stream->WriteInt64(0);
    // Scale goes out vertical first but pan horizontal first; Read relies on the same orders.
    if (!r)
        r = P::WritePersistencyData(stream, kTagScale, gCRPoint(m_rScaleV, m_rScaleH));
    if (!r)
        r = P::WritePersistencyData(stream, kTagAngle, m_rAngle);
    if (!r)
        r = P::WritePersistencyData(stream, kTagActive, int32_t(m_fActive));
    if (!r)
        r = P::WritePersistencyData(stream, kTagPan, gCRPoint(m_rPanH, m_rPanV));
    if (!r)
        r = P::WritePersistencyData(stream, kTagAmount, m_rBlendAmount);
    if (!r)
        r = P::WritePersistencyData(stream, kTagType, uint32_t(m_eNoiseType));
    if (!r)
        r = P::WritePersistencyData(stream, kTagBlend, uint32_t(m_eBlendType));
    if (!r)
        r = stream->WriteInt32(kTagGradient);
    if (!r)
        r = stream->GetFilePos(gradSizePos);
    if (!r)
        r = stream->WriteInt64(0);
    if (!r)
        r = m_grad.Write(stream);
    // Patched before the seed is written, so that the gradient's size covers the gradient alone.
    if (!r)
        r = PatchSize(stream, gradSizePos);
    if (!r)
        r = P::WritePersistencyData(stream, kTagSeed, uint64_t(m_nSeed));
    if (!r)
        r = PatchSize(stream, blockSizePos);
    return r;
}

long CNoise::Read(gCStream* stream)
{
    gCRecordReader reader(stream);
    if (long r = reader.OpenBlock(uint32_t(kTagNoise)))
        return r;
    // Records may come in any order, and a setting without a record keeps its present value.
    // Records are applied as they are read, so an error leaves the earlier ones in force.
    for (;;)
    {
        bool more = false;
        if (long r = reader.Next(more))
            return r;
        if (!more)
            return 0;
        // A known record too short for its payload is skipped, not read into
        // its neighbour.
        auto fits = [&](int64_t payload) { return reader.Fits(payload); };
        long r = 0;
        switch (reader.Tag())
        {
        case kTagScale:
            if (fits(8))
            {
                float v = 0.0f, h = 0.0f;
                if (!(r = stream->ReadReal(v)) && !(r = stream->ReadReal(h)))
                {
                    m_rScaleH = h;
                    // Clamped against the horizontal scale just read, not the one the object held
                    // before.
                    m_rScaleV = ClampTo(v, h / 30.0f, h * 30.0f);
                    m_fChanged = 1;
                }
            }
            break;
        case kTagAngle:
            if (fits(4) && !(r = stream->ReadReal(m_rAngle)))
                m_fChanged = 1;
            break;
        case kTagActive:
            if (fits(4) && !(r = stream->ReadFlag(m_fActive)))
                m_fChanged = 1;
            break;
        case kTagPan:
            if (fits(8) && !(r = stream->ReadReal(m_rPanH)) && !(r = stream->ReadReal(m_rPanV)))
                m_fChanged = 1;
            break;
        case kTagAmount:
            if (fits(4))
            {
                float amount = 0.0f;
                if (!(r = stream->ReadReal(amount)))
                {
                    m_rBlendAmount = ClampUnit(amount);
                    m_fChanged = 1;
                }
            }
            break;
        case kTagType:
            if (fits(4))
            {
                uint32_t type = 0;
                if (!(r = stream->ReadUint32(type)))
                    SetNoiseType(ENoiseType(int32_t(type)));
            }
            break;
        case kTagBlend:
            if (fits(4))
            {
                uint32_t type = 0;
                if (!(r = stream->ReadUint32(type)))
                    SetBlendType(EBlendType(int32_t(type)));
            }
            break;
        case kTagGradient:
            r = m_grad.Read(stream);
            break;
        case kTagSeed:
            if (fits(8))
            {
                uint64_t seed = 0;
                if (!(r = stream->ReadUint64(seed)))
                {
                    m_nSeed = seed;
                    m_fChanged = 1;
                }
            }
            break;
        default:
            break;
        }
        if (r)
            return r;
    }
}
