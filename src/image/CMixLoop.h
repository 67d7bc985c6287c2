#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "CImNavBase.h"

// The pixel loop shared by the mixes of a top into a bottom: every
// destination pixel becomes proc(top, bottom) at the same place, over the
// common top-left area of the three. Each pixel is written right after its
// top and bottom are read, so the destination may be the top or the bottom.
// A constant top or bottom is the same pixel everywhere.
//
// The procedure is a template argument, so that a mode's formula is
// compiled into its loop instead of being called per pixel.
template <class Pixel> struct CMixArea
{
    Pixel* m_pDst = nullptr;
    ptrdiff_t m_nDstRowBytes = 0;
    const Pixel* m_pTop = nullptr;
    ptrdiff_t m_nTopRowBytes = 0;
    const Pixel* m_pBottom = nullptr;
    ptrdiff_t m_nBottomRowBytes = 0;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
};

enum class EMixForm
{
    kAreas,
    kConstBottom,
    kConstTop
};

namespace MixLoop
{
inline bool Usable(const CImNavBase* nav)
{
    return nav && nav->IsLocked();
}

inline int32_t Min(int32_t a, int32_t b)
{
    return a < b ? a : b;
}

// Sets up an area over the navigators; a null navigator stands for a
// constant, given by the pointer beside it. False when a navigator given is
// unlocked.
template <class Pixel>
bool Prepare(CMixArea<Pixel>& area, const CImNavBase* dst, const CImNavBase* top,
             const Pixel* topConst, const CImNavBase* bottom, const Pixel* bottomConst)
{
    if (!Usable(dst) || (!top && !topConst) || (top && !Usable(top)) || (!bottom && !bottomConst) ||
        (bottom && !Usable(bottom)))
        return false;
    area.m_pDst = static_cast<Pixel*>(dst->m_pPixels);
    area.m_nDstRowBytes = dst->m_nRowBytes;
    area.m_nWidth = dst->m_nWidth;
    area.m_nHeight = dst->m_nHeight;
    if (top)
    {
        area.m_pTop = static_cast<const Pixel*>(top->m_pPixels);
        area.m_nTopRowBytes = top->m_nRowBytes;
        area.m_nWidth = Min(area.m_nWidth, top->m_nWidth);
        area.m_nHeight = Min(area.m_nHeight, top->m_nHeight);
    }
    else
        area.m_pTop = topConst;
    if (bottom)
    {
        area.m_pBottom = static_cast<const Pixel*>(bottom->m_pPixels);
        area.m_nBottomRowBytes = bottom->m_nRowBytes;
        area.m_nWidth = Min(area.m_nWidth, bottom->m_nWidth);
        area.m_nHeight = Min(area.m_nHeight, bottom->m_nHeight);
    }
    else
        area.m_pBottom = bottomConst;
    return true;
}

template <class T> T* RowAt(T* base, ptrdiff_t rowBytes, int32_t y)
{
    using Byte = std::conditional_t<std::is_const_v<T>, const unsigned char, unsigned char>;
    return reinterpret_cast<T*>(reinterpret_cast<Byte*>(base) + ptrdiff_t(y) * rowBytes);
}

template <class Pixel, EMixForm Form, class Proc> void Run(const CMixArea<Pixel>& a, Proc proc)
{
    if (a.m_nHeight <= 0 || a.m_nWidth <= 0)
        return;
    // Held in locals: the stores to the destination could otherwise alias
    // the area's fields and force them to be reloaded at every pixel.
    const Pixel topConst = Form == EMixForm::kConstTop ? *a.m_pTop : Pixel();
    const Pixel bottomConst = Form == EMixForm::kConstBottom ? *a.m_pBottom : Pixel();
    const int32_t width = a.m_nWidth, height = a.m_nHeight;
    Pixel* const dst = a.m_pDst;
    const Pixel* const top = a.m_pTop;
    const Pixel* const bottom = a.m_pBottom;
    const ptrdiff_t dstRow = a.m_nDstRowBytes, topRow = a.m_nTopRowBytes, bottomRow = a.m_nBottomRowBytes;
    for (int32_t y = 0; y < height; ++y)
    {
        Pixel* d = RowAt(dst, dstRow, y);
        const Pixel* t = Form == EMixForm::kConstTop ? nullptr : RowAt(top, topRow, y);
        const Pixel* b = Form == EMixForm::kConstBottom ? nullptr : RowAt(bottom, bottomRow, y);
        for (int32_t x = 0; x < width; ++x)
        {
            const Pixel tp = Form == EMixForm::kConstTop ? topConst : t[x];
            const Pixel bp = Form == EMixForm::kConstBottom ? bottomConst : b[x];
            d[x] = proc(tp, bp);
        }
    }
}
} // namespace MixLoop
