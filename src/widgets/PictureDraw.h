#pragma once
// The drawing loop of the image and mask widgets: a picture's rows laid over
// the target's pixels through the process-wide blend procedure
// CPixel::m_pBlend255Proc. The two procedures that are installed by
// default and for transparent windows are compiled into the loop, so that a
// pixel is not a call; any other procedure is called as it is. Internal to
// the widget library.
#include <cstdint>

#include "CImNav.h"
#include "CPictureRows.h"
#include "CPixel.h"

namespace picturedraw
{
// The target's pixels for the rectangle (local coordinates: the target's
// origin is added), as an open navigator and that rectangle clipped to the
// target.
struct STarget
{
    STarget(CImage* image, const gCRect& rect) : nav(image, &rect)
    {
        if (nav.IsLocked())
        {
            area = nav.m_rcRect;
            area.Offset(-image->GetOriginX(), -image->GetOriginY());
        }
    }
    // The first of the pixels that lie under the picture's area (a part of
    // `area`), row y of it.
    CPixel* At(const gCRect& part, int32_t y) const
    {
        return nav.Row(part.top - area.top + y) + (part.left - area.left);
    }
    CImNav nav;
    gCRect area;
};

struct SBlendDefault
{
    static void Blend(CPixel* p, uint32_t weight, CPixel src) { p->Blend255(weight, src); }
};
struct SBlendAlpha
{
    static void Blend(CPixel* p, uint32_t weight, CPixel src) { p->AlphaBlend255(weight, src); }
};
struct SBlendInstalled
{
    static void Blend(CPixel* p, uint32_t weight, CPixel src) { CPixel::m_pBlend255Proc(p, long(weight), src); }
};

// Calls draw with the blend policy of the installed procedure.
template <class TDraw> void WithBlend(TDraw&& draw)
{
    if (CPixel::m_pBlend255Proc == &CPixel::Blend255Proc)
        draw(SBlendDefault());
    else if (CPixel::m_pBlend255Proc == &CPixel::AlphaBlend255Proc)
        draw(SBlendAlpha());
    else
        draw(SBlendInstalled());
}

// One pixel p of alpha a at k = (opacity + 1) × 65536: nothing below weight
// 1, replaced at full alpha and opacity, blended by the weight t >> 24
// otherwise.
template <class TBlend> inline void Put(CPixel* d, CPixel p, uint32_t t)
{
    if (t <= 0xFFFFFFu)
        return;
    if (t < 0xFF000000u)
        TBlend::Blend(d, t >> 24, p);
    else
        *d = p;
}
} // namespace picturedraw
