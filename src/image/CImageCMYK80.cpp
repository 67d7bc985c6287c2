/*
 * Fixes the depth at 80 bits, set before Create so that rows take 10 bytes a pixel.
 */
#include "CImageCMYK80.h"

CImageCMYK80::CImageCMYK80()
{
    SetDepth(80);
}

CImageCMYK80::CImageCMYK80(int32_t width, int32_t height)
{
    SetDepth(80);
    Create(width, height);
}

CImageCMYK80::~CImageCMYK80() = default;

long CImageCMYK80::GetFromRes(int32_t, gCFile*, gCResourceIndex*)
{
    return 10;
}

long CImageCMYK80::GetFromRes(const gCString&, gCFile*, gCResourceIndex*)
{
    return 10;
}
