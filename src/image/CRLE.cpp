/*
 * Hands the pixel rows of a locked navigator to the size estimate and encoder of CRLECore; the
 * image overloads first lock a navigator of their own.
 */
#include "CRLE.h"

#include "CImNav.h"
#include "CImage.h"

namespace
{
// The navigator's rows as pointers to their pixels.
auto Rows(const CImNav& nav)
{
    return [&nav](int32_t y) -> const CPixel* { return nav.Row(y); };
}
} // namespace

CRLE::~CRLE() = default;

long CRLE::TestCompression(CImNav& nav) const
{
    // The plain pixel count is not below the 80 % threshold, so it reads as not worth compressing.
    if (!nav.m_fLocked)
        return long(int64_t(nav.m_nWidth) * nav.m_nHeight);
    return Estimate(nav.m_nWidth, nav.m_nHeight, Rows(nav));
}

long CRLE::TestCompression(CImage* image) const
{
    CImNav nav(image);
    if (!nav.m_fLocked)
        return image ? long(int64_t(image->GetWidth()) * image->GetHeight()) : 0;
    return TestCompression(nav);
}

long CRLE::DoCompress(CImNav& nav)
{
    if (!nav.m_fLocked)
        return 6;
    // Encode leaves m_nWidth and m_nHeight alone, so they must already match the navigator.
    return Encode(nav.m_nWidth, nav.m_nHeight, Rows(nav));
}

long CRLE::CreateFromImage(CImage* image)
{
    CImNav nav(image);
    if (!nav.m_fLocked)
        return 5;
    return CreateFromImage(nav);
}

long CRLE::CreateFromImage(CImNav& nav)
{
    if (!nav.m_fLocked)
        return 5;
    return Create(nav.m_nWidth, nav.m_nHeight, Rows(nav));
}
