/*
 * Fixes the depth at 16 bits, 2 bytes a pixel, and leaves storage to the base class; the resource
 * loaders are stubs that report an error.
 */
#include "CImage16.h"

#include "gCErrors.h"
#include "gCString.h"

CImage16::CImage16(long flag) : CImageBase(flag)
{
    SetDepth(16);
}

CImage16::CImage16(int32_t width, int32_t height, long flag) : CImageBase(flag)
{
    // Create sizes rows from the depth: at the default 32 bits the buffer would be twice as large.
    SetDepth(16);
    Create(width, height);
}

CImage16::~CImage16() = default;

long CImage16::GetFromRes(int32_t, gCFile*, gCResourceIndex*)
{
    ReportError(10, gCString(u"CImage16::GetFromRes"));
    return 10;
}

long CImage16::GetFromRes(const gCString&, gCFile*, gCResourceIndex*)
{
    ReportError(10, gCString(u"CImage16::GetFromRes"));
    return 10;
}

CImage16* CImage16::CreateFromRes(int32_t, gCFile*, gCResourceIndex*)
{
    ReportError(10, gCString(u"CImage16::CreateFromRes"));
    return nullptr;
}

CImage16* CImage16::CreateFromRes(const gCString&, gCFile*, gCResourceIndex*)
{
    ReportError(10, gCString(u"CImage16::CreateFromRes"));
    return nullptr;
}
