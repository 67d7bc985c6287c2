/*
 * Fixes the depth at 24 bits and pads each row whatever the platform mark says; the resource
 * loaders are stubs that report an error.
 */
#include "CImage24.h"

#include "gCErrors.h"
#include "gCString.h"

CImage24::CImage24(long flag) : CImageBase(flag)
{
    SetDepth(24);
}

CImage24::CImage24(int32_t width, int32_t height, long flag) : CImageBase(flag)
{
    SetDepth(24);
    Create(width, height);
}

CImage24::~CImage24() = default;

int32_t CImage24::SW() const
{
    // A width of 5 gives 15 bytes, padded to 16. Allocation and Lock both go through SW, so they
    // agree on this layout.
    return int32_t(RowBytes(m_nWidth, true));
}

long CImage24::GetFromRes(int32_t, gCFile*, gCResourceIndex*)
{
    ReportError(10, gCString(u"CImage24::GetFromRes"));
    return 10;
}

long CImage24::GetFromRes(const gCString&, gCFile*, gCResourceIndex*)
{
    ReportError(10, gCString(u"CImage24::GetFromRes"));
    return 10;
}

CImage24* CImage24::CreateFromRes(int32_t, gCFile*, gCResourceIndex*)
{
    ReportError(10, gCString(u"CImage24::CreateFromRes"));
    return nullptr;
}

CImage24* CImage24::CreateFromRes(const gCString&, gCFile*, gCResourceIndex*)
{
    ReportError(10, gCString(u"CImage24::CreateFromRes"));
    return nullptr;
}
