/*
 * Keeps a colour ramp as a list of points and answers colour lookups from a table built out of
 * them. Editing, assigning and loading change the points or settings and raise m_fDirty; the next
 * lookup sees the flag and calls Rebuild, which walks the points in order and has Ramp fill the
 * entries between neighbours. Resource data goes through AddPoint and merges with the points
 * already there, while a stream record replaces the list. In grey form a lookup hands back packed
 * alpha and 16-bit grey inside a CPixel, which FillGradientImage unpacks.
 */
#include "CGradient.h"

#include <algorithm>
#include <cstring>

#include "CAppBase.h"
#include "CImNav.h"
#include "CImage.h"
#include "gCErrors.h"
#include "gCFile.h"
#include "gCResourceIndex.h"
#include "gCStream.h"

namespace
{
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Opaque white in grey form. kBlack needs no such twin, because 0xFF000000 reads as opaque black
// in both forms.
constexpr uint32_t kGreyWhite = 0xFF00FFFFu;
constexpr uint32_t kVersion = 1;

// Half away from zero, then toward zero.
long RoundHalfAway(float v)
{
    return long(v > 0.0f ? v + 0.5f : v - 0.5f);
}

// Positions from stored data are held to the gradient's range; anything
// that is not a number counts as the start.
float ClampPosition(float pos)
{
    // Negated because any ordered comparison with a NaN is false, so a NaN takes this branch too.
    if (!(pos >= 0.0f))
        return 0.0f;
    return pos > 1.0f ? 1.0f : pos;
}

// The 0-to-256 weight of a fraction 0..255 (255 gives 256, 128 gives 129).
constexpr uint32_t Weight256(uint32_t f)
{
    return (f * 0x810101u) >> 23;
}

// The grey form's two fields moved from p toward c by u / 65536.
uint32_t LerpGrey(uint32_t p, uint32_t c, int64_t u)
{
    // Signed 64 bits, because a falling ramp has negative differences and 65535 × 65535 does not
    // fit an int32. Grey 65535 toward 0 at u = 32768 gives 65535 - 32768 = 32767.
    const int64_t ap = p >> 24, ac = c >> 24;
    const int64_t gp = p & 0xFFFF, gc = c & 0xFFFF;
    const int64_t a = ap + ((u * (ac - ap)) >> 16);
    const int64_t g = gp + ((u * (gc - gp)) >> 16);
    return uint32_t(a) << 24 | uint32_t(g);
}

// One channel of the Catmull-Rom segment from p1 to p2 (the point before p1
// taken as p1 itself), rounded and held to 0..max.
uint32_t Cubic(float p1, float p2, float p3, float t, long max)
{
    // Twice the usual coefficients, halved again at the end. The sum is 2 × p1 at t = 0 and 2 × p2
    // at t = 1, so the curve meets both points.
    const float c1 = p2 - p1;
    const float c2 = 2.0f * p1 - 5.0f * p1 + 4.0f * p2 - p3;
    const float c3 = 3.0f * (p1 - p2) - p1 + p3;
    const long v = RoundHalfAway((((c3 * t + c2) * t + c1) * t + 2.0f * p1) * 0.5f);
    // The curve can overshoot: 250 to 255 with 0 next reaches about 265 at t = 0.9, which would
    // spill into the neighbouring channel.
    return uint32_t(v < 0 ? 0 : v > max ? max : v);
}
} // namespace

// ------------------------------------------------------------ points --

namespace
{
// Adds in 64 bits so that a large delta cannot wrap, and leaves the other three channels alone:
// 250 plus 10 becomes 255.
void AdjustChannel(CPixel& colour, int shift, long delta)
{
    const int64_t sum = int64_t((colour.Value() >> shift) & 0xFF) + delta;
    const uint32_t v = uint32_t(sum < 0 ? 0 : sum > 255 ? 255 : sum);
    colour = CPixel((colour.Value() & ~(0xFFu << shift)) | v << shift);
}
} // namespace

void CGradientPoint::AdjustR(long delta)
{
    AdjustChannel(m_pxColour, 16, delta);
}

void CGradientPoint::AdjustG(long delta)
{
    AdjustChannel(m_pxColour, 8, delta);
}

void CGradientPoint::AdjustB(long delta)
{
    AdjustChannel(m_pxColour, 0, delta);
}

void CGradientPoint::AdjustA(long delta)
{
    AdjustChannel(m_pxColour, 24, delta);
}

// ----------------------------------------------------- construction --

CGradient::CGradient(CPixel start, CPixel end) : gCResourceObject(kResourceType)
{
    // Rebuild writes no entry past 4095, so this clearing is what keeps entry 4096 at 0 from then
    // on.
    std::memset(m_anLut, 0, sizeof(m_anLut));
    CGradientPoint p;
    p.SetPoint(start, 0.0f);
    // A constructor cannot report: without memory the gradient holds fewer
    // points, which every reader of the points already copes with.
    (void)m_aPoints.Add(p);
    p.SetPoint(end, 1.0f);
    (void)m_aPoints.Add(p);
}

CGradient::~CGradient() = default;

CGradient& CGradient::operator=(const CGradient& other)
{
    if (this != &other)
    {
        // Assignment cannot report: without memory the points stay as they
        // were (the copy changes nothing then) and only the form is taken.
        (void)m_aPoints.Copy(other.m_aPoints);
        m_fGrey16 = other.m_fGrey16;
        m_nInterpolation = other.m_nInterpolation;
    }
    m_fDirty = 1;
    return *this;
}

namespace
{
// The black and white end points exist before loading, so resource points at 0 or 1 replace them
// and inner points find a later one to go before. The caller owns the result.
template <class Key> CGradient* Create(const Key& key, gCFile* file, gCResourceIndex* index)
{
    CGradient* gradient = new CGradient(CPixel(kBlack), CPixel(kWhite));
    if (!gradient)
        return nullptr;
    if (gradient->GetFromRes(key, file, index) != 0)
    {
        delete gradient;
        return nullptr;
    }
    return gradient;
}
} // namespace

CGradient* CGradient::CreateFromRes(long id, gCFile* file, gCResourceIndex* index)
{
    return Create(id, file, index);
}

CGradient* CGradient::CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return Create(name, file, index);
}

template <class Key> long CGradient::Load(const Key& key, gCFile* file, gCResourceIndex* index)
{
    // Callers of the gradient have always been told 6 when there is neither
    // a file nor an application to take one from.
    if (long r = LocateFromRes(kResourceType, key, file, index, 6))
        return r;
    return SetFromResData(file);
}

long CGradient::GetFromRes(long id, gCFile* file, gCResourceIndex* index)
{
    return Load(int32_t(id), file, index);
}

long CGradient::GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return Load(name, file, index);
}

// -------------------------------------------------------------- table --

uint32_t CGradient::ToForm(CPixel colour) const
{
    if (!m_fGrey16)
        return colour.Value();
    // 257 spreads 0..255 over the full 16 bits: white gives 255 × 257 = 65535, pure red 85 × 257 =
    // 21845.
    const uint32_t grey = (colour.R() + colour.G() + colour.B()) / 3 * 257;
    return colour.A() << 24 | grey;
}

// Fills n entries from start on, beginning at from and stopping one step short of to, which opens
// the next ramp. Only the cubic filling uses next. The caller passes n above 0 and start + n of
// 4095 at most.
void CGradient::Ramp(uint32_t from, uint32_t to, uint32_t next, long start, long n)
{
    uint32_t* out = m_anLut + start;
    switch (m_nInterpolation)
    {
    case 0:
        for (long k = 0; k < n; ++k)
        {
            if (m_fGrey16)
                out[k] = LerpGrey(from, to, ((k * 65536) / n) & 0xFFFF);
            else
                out[k] = CPixel::LerpPixel256(from, to, Weight256(uint32_t((k * 256) / n) & 255));
        }
        break;
    case -1:
        for (long k = 0; k < n; ++k)
        {
            if (m_fGrey16)
            {
                // Smooth step u² × (3 - 2u) in 16-bit fractions, 0x30000 being 3. u = 32768 gives
                // 16384 × 131072 >> 16 = 32768. Even u = 65535 gives 65534 × 65538, just under
                // 2^32, so unsigned 32 bits suffice.
                const uint32_t u = uint32_t((k * 65536) / n) & 0xFFFF;
                out[k] = LerpGrey(from, to, ((((u * u) >> 16) * (0x30000u - 2 * u)) >> 16));
            }
            else
            {
                // Multiplying by 257 turns 255 into 65535 for the same smooth step, and the top
                // byte of the product is the new fraction: 64 becomes 40.
                const uint32_t v = (uint32_t((k * 256) / n) & 255) * 257;
                const uint32_t a = (((v * v) >> 16) * (0x30000u - 2 * v)) >> 24;
                out[k] = CPixel::LerpPixel256(from, to, Weight256(a));
            }
        }
        break;
    case 1:
        for (long k = 0; k < n; ++k)
        {
            float t = float(k) / float(n);
            t = t < 1.0f ? t : 1.0f;
            if (m_fGrey16)
            {
                const uint32_t a = Cubic(float(from >> 24), float(to >> 24), float(next >> 24), t, 255);
                const uint32_t g = Cubic(float(from & 0xFFFF), float(to & 0xFFFF),
                                         float(next & 0xFFFF), t, 65535);
                out[k] = a << 24 | g;
            }
            else
            {
                uint32_t entry = 0;
                for (int shift = 0; shift < 32; shift += 8)
                    entry |= Cubic(float((from >> shift) & 0xFF), float((to >> shift) & 0xFF),
                                   float((next >> shift) & 0xFF), t, 255)
                             << shift;
                out[k] = entry;
            }
        }
        break;
    default:
        // An unknown filling writes nothing.
        break;
    }
}

// Starts from black at entry 0 and runs one ramp to each point, whose colour and index then start
// the next. Points at 0, 0.5 and 1 have indices 0, 2048 and 4095, so the ramps fill 0..2047 and
// 2048..4094.
void CGradient::Rebuild()
{
    m_fDirty = 0;
    uint32_t from = kBlack;
    long s = 0;
    const long count = m_aPoints.GetSize();
    for (long j = 0; j < count; ++j)
    {
        // The table index of a point stays inside the table whatever its
        // position.
        long e = RoundHalfAway(ClampPosition(m_aPoints[j].m_rPosition) * 4095.0f);
        const uint32_t c = ToForm(m_aPoints[j].m_pxColour);
        const uint32_t next = j + 1 < count ? ToForm(m_aPoints[j + 1].m_pxColour) : c;
        // A point on the previous point's index needs no ramp and only changes the colour the next
        // ramp starts from. That is how a first point at 0 replaces the black start.
        if (e > s)
            Ramp(from, c, next, s, e - s);
        from = c;
        s = e;
    }
    const uint32_t white = m_fGrey16 ? kGreyWhite : kWhite;
    // True when the last point lies before the table's end or there are no points. Ramps stop
    // short of their end, so entry 4095 is written separately either way.
    if (s < 4095)
    {
        Ramp(from, white, white, s, 4095 - s);
        // The ramp's end: without it the entry would keep whatever an earlier
        // table left there.
        m_anLut[4095] = white;
    }
    else
        m_anLut[4095] = from;
}

CPixel CGradient::GetInterpColour(uint32_t x)
{
    if (m_fDirty)
        Rebuild();
    // At this limit the index is 4095 and the fraction 0, so entry 4096 is read inside the array
    // but carries no weight.
    if (x > 4095u * 256u)
        x = 4095u * 256u;
    const uint32_t lo = m_anLut[x >> 8], hi = m_anLut[(x >> 8) + 1], f = x & 255;
    if (!m_fGrey16)
        return CPixel::LerpPixel256(lo, hi, Weight256(f));
    const int64_t alo = lo >> 24, ahi = hi >> 24, glo = lo & 0xFFFF, ghi = hi & 0xFFFF;
    const int64_t a = alo + ((int64_t(f) * (ahi - alo)) >> 8);
    const int64_t g = glo + ((int64_t(f) * (ghi - glo)) >> 8);
    return CPixel(uint32_t(a) << 24 | uint32_t(g));
}

CPixel CGradient::GetColourAtPoint(long pos, long range)
{
    if (m_fDirty)
        Rebuild();
    // Positions outside 0..range and empty ranges would read outside the
    // table.
    if (range <= 0)
        return m_anLut[0];
    pos = pos < 0 ? 0 : pos > range ? range : pos;
    // Short ranges take a single entry: 50 of 100 reads entry 2048, and pos equal to range reads
    // entry 4096, the one kept at 0.
    if (range < 2048)
        return m_anLut[(pos * 4096) / range];
    // 0xFFF00 is 4095 × 256, so pos = range gives the last entry. The product outgrows an int32
    // from pos = 2049 on.
    return GetInterpColour(uint32_t((int64_t(pos) * 0xFFF00) / range));
}

CPixel CGradient::GetColourAtPoint(float pos)
{
    return GetInterpColour(uint32_t(RoundHalfAway(ClampPosition(pos) * 4095.0f * 256.0f)));
}

// ------------------------------------------------------------ editing --

long CGradient::AddPoint(CPixel colour, float pos)
{
    m_fDirty = 1;
    // Also turns away NaN and infinity, which the overloads taking a range pass on when the range
    // is 0.
    if (!(pos >= 0.0f && pos <= 1.0f))
        return -1;
    CGradientPoint point;
    point.SetPoint(colour, pos);
    const long count = m_aPoints.GetSize();
    if ((pos == 0.0f || pos == 1.0f) && count == 0)
        return m_aPoints.Add(point) == 0 ? 0 : -1;
    // The ends are replaced by index, not position: a point at 0 overwrites the first one wherever
    // it stood. The list cannot be empty here, so the index exists.
    if (pos == 0.0f)
    {
        m_aPoints.GetData()[0] = point;
        return 0;
    }
    if (pos == 1.0f)
    {
        m_aPoints.GetData()[count - 1] = point;
        return count - 1;
    }
    // Finds the first point at or beyond pos, which keeps the list in rising order for Rebuild.
    // With points at 0, 0.5 and 1, adding 0.25 inserts at index 1.
    for (long i = 0; i < count; ++i)
    {
        const float at = m_aPoints[i].m_rPosition;
        if (pos == at)
        {
            m_aPoints.GetData()[i] = point;
            return i;
        }
        if (pos < at)
            return m_aPoints.InsertAt(i, point) == 0 ? i : -1;
    }
    return -1;
}

long CGradient::AddPoint(CPixel colour, long pos, long range)
{
    return AddPoint(colour, float(pos) / float(range));
}

long CGradient::AddAlphaPoint(long alpha, float pos)
{
    // Sampled before AddPoint changes the list. The shift below keeps just the low eight bits of
    // alpha, so pass 0 to 255.
    const CPixel c = GetColourAtPoint(pos);
    return AddPoint(CPixel(uint32_t(alpha) << 24 | c.Colour()), pos);
}

long CGradient::AddAlphaPoint(long pos, long range, long alpha)
{
    return AddAlphaPoint(alpha, float(pos) / float(range));
}

long CGradient::AddColourPoint(CPixel colour, float pos)
{
    const CPixel c = GetColourAtPoint(pos);
    return AddPoint(CPixel((c.Value() & 0xFF000000u) | colour.Colour()), pos);
}

long CGradient::AddColourPoint(long pos, long range, CPixel colour)
{
    return AddColourPoint(colour, float(pos) / float(range));
}

long CGradient::AddNullPoint(float pos)
{
    return AddPoint(GetColourAtPoint(pos), pos);
}

long CGradient::AddNullPoint(long pos, long range)
{
    return AddNullPoint(float(pos) / float(range));
}

void CGradient::SetColourAtIndex(long index, CPixel colour)
{
    m_fDirty = 1;
    // An empty list makes last -1, and std::clamp must not get an upper bound below the lower one.
    const long last = m_aPoints.GetSize() - 1;
    if (last >= 0)
        m_aPoints.GetData()[std::clamp(index, 0L, last)].m_pxColour = colour;
}

void CGradient::RemovePoint(long index)
{
    m_fDirty = 1;
    if (index >= 0 && index < m_aPoints.GetSize())
        m_aPoints.RemoveAt(index, 1);
}

long CGradient::ClearPointsBetweenIndices(long first, long last)
{
    m_fDirty = 1;
    const long count = m_aPoints.GetSize();
    if (first < 0 || first + 1 >= count)
        return 6;
    // For first = 1 and last = 4, d is 3 and n is 2, so points 2 and 3 go and both named points
    // stay. first + n is the last index removed.
    const long d = last - first;
    const long n = d > 0 ? d - 1 : 1 - d;
    if (first + n >= count)
        return 6;
    m_aPoints.RemoveAt(first + 1, n);
    return 0;
}

long CGradient::IsPointAtPos(float pos) const
{
    // An exact comparison: the overload below finds a point added with the same pos and range,
    // because both divide alike.
    for (long i = 0; i < m_aPoints.GetSize(); ++i)
        if (m_aPoints[i].m_rPosition == pos)
            return i;
    return -1;
}

long CGradient::IsPointAtPos(long pos, long range) const
{
    return IsPointAtPos(float(pos) / float(range));
}

// ------------------------------------------------------------ drawing --

long CGradient::FillGradientImage(CImage* image, long vertical, long checker)
{
    if (!image)
        return 6;
    CImNav nav(image);
    if (!nav.IsLocked())
        return 5;
    const int32_t width = nav.m_nWidth, height = nav.m_nHeight;
    const int32_t steps = vertical ? height : width;
    for (int32_t i = 0; i < steps; ++i)
    {
        // One lookup serves a whole row or column. i stops at steps - 1, so 256 steps end at entry
        // 255 × 4096 / 256 = 4080.
        CPixel c = GetColourAtPoint(long(i), long(steps));
        if (m_fGrey16)
            c = CPixel(0xFF000000u | ((c.Value() >> 8) & 0xFF) * 0x010101u);
        const int32_t count = vertical ? width : height;
        for (int32_t j = 0; j < count; ++j)
        {
            const int32_t x = vertical ? j : i, y = vertical ? i : j;
            CPixel out = c;
            // Bit 2 of x ^ y flips every 4 pixels along each axis: (0, 0) and (4, 4) are white,
            // (4, 0) grey.
            if (checker)
                out = CPixel::Blend(((x ^ y) & 4) ? CPixel(0xFFCCCCCCu) : CPixel(0xFFFFFFFFu), c);
            nav.Row(y)[x] = out;
        }
    }
    return 0;
}

// ----------------------------------------------------------- storage --

long CGradient::Write(gCStream* stream)
{
    if (!stream)
        return 6;
    const long count = m_aPoints.GetSize();
    long r = stream->WriteUint32(kResourceType);
    if (!r)
        r = stream->WriteUint32(kVersion);
    if (!r)
        r = stream->WriteFlag(m_fGrey16);
    if (!r)
        r = stream->WriteInt32(m_nInterpolation);
    if (!r)
        r = stream->WriteInt32(int32_t(count));
    for (long i = 0; !r && i < count; ++i)
    {
        r = stream->WriteReal(m_aPoints[i].m_rPosition);
        if (!r)
            r = stream->WriteUint32(m_aPoints[i].m_pxColour.Value());
    }
    return r;
}

long CGradient::Read(gCStream* stream)
{
    if (!stream)
        return 6;
    uint32_t tag = 0, version = 0;
    if (long r = stream->ReadUint32(tag))
        return r;
    if (tag != kResourceType)
        return 6;
    if (long r = stream->ReadUint32(version))
        return r;
    if (version != kVersion)
        return 6;
    int32_t grey = 0, interpolation = 0, count = 0;
    if (long r = stream->ReadFlag(grey))
        return r;
    // Settings take effect as they are read, so the table is marked stale at once, in case a later
    // read fails.
    m_fGrey16 = grey;
    m_fDirty = 1;
    if (long r = stream->ReadInt32(interpolation))
        return r;
    m_nInterpolation = interpolation;
    m_fDirty = 1;
    if (long r = stream->ReadInt32(count))
        return r;
    if (count < 0)
        return 6;
    // Each point takes 8 bytes: a count beyond the data is refused before
    // anything is allocated for it.
    const int64_t remaining = stream->Length() - stream->GetFilePos();
    if (int64_t(count) * 8 > remaining)
        return 16;
    if (m_aPoints.SetSize(count, -1) != 0)
        return 5;
    for (int32_t i = 0; i < count; ++i)
    {
        float pos = 0.0f;
        uint32_t colour = 0;
        if (long r = stream->ReadReal(pos))
            return r;
        if (long r = stream->ReadUint32(colour))
            return r;
        m_aPoints.GetData()[i].SetPoint(CPixel(colour), ClampPosition(pos));
    }
    m_fDirty = 1;
    return 0;
}

// AddPoint marks the table stale, so nothing here does. A repeated position replaces the earlier
// point, and a failure leaves the points added so far in place.
long CGradient::SetFromResData(gCFile* file)
{
    if (!file)
        return 6;
    int32_t count = 0;
    if (long r = file->ReadInt32(count))
    {
        ReportError(23, gCString(u"Error reading number of gradient items."));
        return r;
    }
    if (count < 0)
    {
        ReportError(23, gCString(u"Error reading number of gradient items."));
        return 23;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t colour = 0;
        float pos = 0.0f;
        if (long r = file->ReadUint32(colour))
        {
            ReportError(23, gCString(u"Error reading gradient point colour."));
            return r;
        }
        if (long r = file->ReadReal(pos))
        {
            ReportError(23, gCString(u"Error reading gradient position."));
            return r;
        }
        if (AddPoint(CPixel(colour), ClampPosition(pos)) < 0)
        {
            ReportError(23, gCString(u"Error adding gradient point."));
            return 23;
        }
    }
    return 0;
}
