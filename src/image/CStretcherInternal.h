#pragma once
// What the stretcher's files share: depth conversions, the 16.16 grid, the
// interpolation steps and the checks every operation starts with. Private to
// CStretcher*.cpp.
#include <cstdint>
#include <vector>

#include <immintrin.h>

#include "CImNav.h"
#include "CImageBase.h"
#include "CPixel.h"
#include "CStretcher.h"

class CRLE;
class CRLE8;

namespace StretchParts
{
// "Go on" from the checks below: anything else is the operation's result.
constexpr long kProceed = -1;

// --- Depth conversions ---
constexpr uint32_t Opaque(uint32_t v)
{
    return 0xFF000000u + v * 0x10101u;
}
constexpr uint32_t ColourSum(uint32_t p)
{
    return (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF);
}
constexpr uint32_t Grey8(uint32_t p)
{
    return ColourSum(p) / 3;
}
constexpr uint32_t Grey16(uint32_t p)
{
    return ColourSum(p) * 257 / 3;
}

// One value read from a pixel of the given depth, as that depth holds it.
inline uint32_t Read(const unsigned char* row, int32_t x, int32_t bpp)
{
    switch (bpp)
    {
    case 4:
        return reinterpret_cast<const uint32_t*>(row)[x];
    case 2:
        return reinterpret_cast<const uint16_t*>(row)[x];
    default:
        return row[x];
    }
}

// A value of depth `from` written into a pixel of depth `to`.
inline void Write(unsigned char* row, int32_t x, int32_t to, uint32_t v, int32_t from)
{
    switch (to)
    {
    case 4:
        reinterpret_cast<uint32_t*>(row)[x] = from == 4   ? v
                                              : from == 2 ? Opaque(v / 257)
                                                          : Opaque(v);
        break;
    case 2:
        reinterpret_cast<uint16_t*>(row)[x] = uint16_t(from == 4   ? Grey16(v)
                                                       : from == 2 ? v
                                                                   : v * 257);
        break;
    default:
        row[x] = (unsigned char)(from == 4 ? Grey8(v) : from == 2 ? v / 257 : v);
        break;
    }
}

inline bool Convertible(int32_t bpp)
{
    return bpp == 1 || bpp == 2 || bpp == 4;
}
inline bool Stretchable(int32_t bpp)
{
    return bpp == 1 || bpp == 4;
}

inline unsigned char* RowOf(const CImNavBase* nav, int32_t y)
{
    return static_cast<unsigned char*>(nav->m_pPixels) + ptrdiff_t(y) * nav->m_nRowBytes;
}
inline uint32_t* PixelRow(const CImNavBase* nav, int32_t y)
{
    return reinterpret_cast<uint32_t*>(RowOf(nav, y));
}

// --- Interpolation ---
// The rounded step toward b, written without a branch: the stretch loops
// meet both directions at random, which a branch mispredicts.
inline uint32_t L8(uint32_t a, uint32_t b, uint32_t w)
{
    const int32_t d = int32_t(b) - int32_t(a);
    const int32_t m = d >> 31; // all ones when b < a
    const int32_t t = int32_t((uint32_t((d ^ m) - m) * w + 127) >> 8);
    return uint32_t(int32_t(a) + ((t ^ m) - m));
}
inline uint32_t Bilerp8(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, uint32_t fx,
                        uint32_t fy)
{
    return L8(L8(tl, tr, fx), L8(bl, br, fx), fy);
}
// Blerp, here so that the stretch loops can inline it.
inline uint32_t Bilerp32(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, uint32_t fx,
                         uint32_t fy)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= Bilerp8((tl >> shift) & 0xFF, (tr >> shift) & 0xFF, (bl >> shift) & 0xFF,
                          (br >> shift) & 0xFF, fx, fy)
                  << shift;
    return result;
}
// --- Common checks ---
inline long CheckPair(const CImNavBase* dst, const CImNavBase* src)
{
    if (!dst || !src || !dst->m_fLocked || !src->m_fLocked)
        return 6;
    if (dst->m_nWidth <= 0 || dst->m_nHeight <= 0)
        return 0;
    return kProceed;
}

// The checks of every stretch: an empty source has nothing to sample, and a
// side over the limit would overflow the 16.16 positions.
inline long CheckStretch(const CImNavBase* dst, const CImNavBase* src)
{
    const long r = CheckPair(dst, src);
    if (r != kProceed)
        return r;
    if (src->m_nWidth <= 0 || src->m_nHeight <= 0)
        return 6;
    if (src->m_nWidth > CStretcher::kMaxStretchSide || src->m_nHeight > CStretcher::kMaxStretchSide)
        return 6;
    if (!Stretchable(dst->m_nBytesPerPixel) || !Stretchable(src->m_nBytesPerPixel))
        return 6;
    return kProceed;
}

// --- The sampling grid ---
struct SAxis
{
    int32_t step;
    int32_t start;
};
inline SAxis Grid(int32_t srcSide, int32_t dstSide)
{
    SAxis a;
    a.step = int32_t((int64_t(srcSide) << 16) / dstSide);
    a.start = a.step - 0x10000 > -0x8000 ? a.step - 0x10000 : -0x8000;
    return a;
}
inline int32_t Step(int32_t srcSide, int32_t dstSide)
{
    return int32_t((int64_t(srcSide) << 16) / dstSide);
}

// The two rows (or one, twice) under a position and the weight between them.
inline void RowPair(int64_t pos, int32_t side, int32_t& a, int32_t& b, uint32_t& f)
{
    f = uint32_t(pos >> 8) & 255;
    if (pos < 0)
    {
        a = b = 0;
        return;
    }
    const int64_t k = pos >> 16;
    if (k < int64_t(side) - 1)
    {
        a = int32_t(k);
        b = a + 1;
    }
    else
        a = b = k < side ? int32_t(k) : side - 1;
}

// The bilinear sample of a 32-bit source on the grid, by the given four-pixel
// mix, with the edge column mixed between the rows alone.
template <class Mix>
inline uint32_t Sample32(const uint32_t* a, const uint32_t* b, int64_t pos, int32_t width,
                         uint32_t fy, Mix mix)
{
    if (pos >= 0)
    {
        const int64_t k = pos >> 16;
        if (k < int64_t(width) - 1)
            return mix(a[k], a[k + 1], b[k], b[k + 1], uint32_t(pos >> 8) & 255, fy);
    }
    const int64_t k = pos >> 16;
    const int64_t col = pos < 0 ? 0 : k < width ? k : width - 1;
    return CPixel::LerpPixel256(CPixel(a[col]), CPixel(b[col]), fy + (fy >> 7)).Value();
}
inline uint32_t Sample8(const unsigned char* a, const unsigned char* b, int64_t pos, int32_t width,
                        uint32_t fy)
{
    if (pos >= 0)
    {
        const int64_t k = pos >> 16;
        if (k < int64_t(width) - 1)
            return Bilerp8(a[k], a[k + 1], b[k], b[k + 1], uint32_t(pos >> 8) & 255, fy);
    }
    const int64_t k = pos >> 16;
    const int64_t col = pos < 0 ? 0 : k < width ? k : width - 1;
    return L8(a[col], b[col], fy);
}

// The box of destination index i on an axis: [lo, hi).
inline void Box(int32_t step, int32_t i, int32_t& lo, int32_t& hi)
{
    lo = int32_t((int64_t(step) * i) >> 16);
    hi = int32_t((int64_t(step) * (int64_t(i) + 1)) >> 16);
}

// True when the two navigators' pixels may lie in the same memory: the
// pixel-by-pixel loops then keep the order of reads and writes they always
// had.
inline bool SharePixels(const CImNavBase* dst, const CImNavBase* src)
{
    const auto span = [](const CImNavBase* n, uintptr_t& lo, uintptr_t& hi) {
        const auto first = reinterpret_cast<uintptr_t>(RowOf(n, 0));
        const auto last = reinterpret_cast<uintptr_t>(RowOf(n, n->m_nHeight - 1));
        lo = first < last ? first : last;
        hi = (first < last ? last : first) + uintptr_t(n->m_nWidth) * uintptr_t(n->m_nBytesPerPixel);
    };
    uintptr_t dl, dh, sl, sh;
    span(dst, dl, dh);
    span(src, sl, sh);
    return dl < sh && sl < dh;
}

// The image forms: a compressed destination is decompressed around the work
// and compressed again after it succeeded.
template <class NavForm, class CompressedForm>
long OnImages(CImageBase* dst, CImageBase* src, const gCRect* rect, NavForm navForm,
              CompressedForm compressedForm)
{
    long decompressed = 0;
    if (dst->IsCompressed())
    {
        if (const long r = dst->Decompress())
            return r;
        decompressed = 1;
    }
    long result;
    {
        CImNavBase dn(dst, rect);
        if (!dn.IsLocked())
            result = 5;
        else if (src->IsCompressed())
            result = compressedForm(&dn, src);
        else
        {
            CImNavBase sn(src, rect);
            result = sn.IsLocked() ? navForm(&dn, &sn) : 5;
        }
    }
    if (result == 0 && decompressed)
        result = dst->Compress();
    return result;
}


// --- The bilinear stretch by rows ---
// Bilerp8 takes the step across a row first, then the step between rows. So
// each source row is stepped across once into a row of the destination's
// width, and each destination row is the step between two such rows; a row
// serves every destination row that samples it. The columns' places and
// weights are found once per stretch, and only the columns that clamp to an
// edge are told apart, outside the loops.
inline const bool kHaveAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

// The columns of one stretch: for each destination column the source column
// (its left one when interpolated) and the weight; interpolated columns are
// [first, end), the others take their clamped column whole.
struct SColumns
{
    std::vector<int32_t> column;
    std::vector<uint32_t> weight;
    int32_t first = 0, end = 0;
    int32_t sourceWidth = 0;
};

inline uint32_t L8Pixel(uint32_t a, uint32_t b, uint32_t w)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= L8((a >> shift) & 0xFF, (b >> shift) & 0xFF, w) << shift;
    return result;
}

// L8 on every channel of eight pixels; each weight is given in all four
// bytes of its pixel's word. The channels go through 16-bit lanes: |b − a| ×
// w + 127 stays below 65536.
[[gnu::target("avx2")]] inline __m256i L8Sixteen(__m256i a, __m256i b, __m256i w)
{
    const __m256i d = _mm256_sub_epi16(b, a);
    const __m256i t = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_abs_epi16(d), w), _mm256_set1_epi16(127)), 8);
    return _mm256_add_epi16(a, _mm256_sign_epi16(t, d));
}

[[gnu::target("avx2")]] inline __m256i L8Eight(__m256i a, __m256i b, __m256i w)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = L8Sixteen(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero),
                                 _mm256_unpacklo_epi8(w, zero));
    const __m256i hi = L8Sixteen(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero),
                                 _mm256_unpackhi_epi8(w, zero));
    return _mm256_packus_epi16(lo, hi);
}

// The left and right source pixels of the eight interpolated columns from x.
// Where they lie within 16 pixels that can be read whole, two loads and
// lane permutes fetch them; gathers, which cost several times as much, only
// serve steps wider than two pixels.
[[gnu::target("avx2")]] inline void PairEight(const uint32_t* row, const SColumns& c, int32_t x,
                                              __m256i& left, __m256i& right)
{
    const int32_t* k = c.column.data() + x;
    const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k));
    const int32_t base = k[0];
    if (k[7] - base < 15 && base + 16 <= c.sourceWidth)
    {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + base));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + base + 8));
        const __m256i seven = _mm256_set1_epi32(7);
        const __m256i i = _mm256_sub_epi32(at, _mm256_set1_epi32(base));
        const __m256i j = _mm256_add_epi32(i, _mm256_set1_epi32(1));
        left = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(lo, i),
                                  _mm256_permutevar8x32_epi32(hi, i), _mm256_cmpgt_epi32(i, seven));
        right = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(lo, j),
                                   _mm256_permutevar8x32_epi32(hi, j), _mm256_cmpgt_epi32(j, seven));
        return;
    }
    const auto* p = reinterpret_cast<const int*>(row);
    left = _mm256_i32gather_epi32(p, at, 4);
    right = _mm256_i32gather_epi32(p + 1, at, 4);
}

// The columns of a stretch of a source `sw` wide onto `dw`; false when the
// memory for them cannot be had.
bool PlaceColumns(SColumns& c, const SAxis& ax, int32_t sw, int32_t dw);

// False, with nothing written, when the rows cannot be had; the caller then
// samples pixel by pixel.
bool RowStretch(CImNavBase* dst, CImNavBase* src);
// Each destination row of the high-quality bilinear sample, handed to
// put(row, samples, width), or written straight into the destination
// without a put; false, with nothing written, when the rows cannot
// be had.
using PutRow = void (*)(uint32_t* row, const uint32_t* samples, int32_t width);
bool HiQRows(CImNav* dst, CImNav* src, const SAxis& ax, const SAxis& ay, PutRow put);

// --- Run-length sources (CStretcherRLE.cpp) ---
struct SRLESource
{
    CRLE* p32 = nullptr;
    CRLE8* p8 = nullptr;
    int32_t bpp = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The run-length form of a compressed 32- or 8-bit image; 16 when it is
// damaged, 6 for anything else.
long GetRLESource(CImageBase* image, SRLESource& out);
long CheckCompressed(CImNavBase* dst, CImageBase* src, SRLESource& rle, bool stretch);
} // namespace StretchParts
