/*
 * Fixes the depth at 40 bits, set before Create so that rows take 5 bytes a pixel.
 */
#include "CImageCMYK.h"

CImageCMYK::CImageCMYK()
{
    SetDepth(40);
}

CImageCMYK::CImageCMYK(int32_t width, int32_t height)
{
    SetDepth(40);
    Create(width, height);
}

CImageCMYK::~CImageCMYK() = default;

long CImageCMYK::GetFromRes(int32_t, gCFile*, gCResourceIndex*)
{
    return 10;
}

long CImageCMYK::GetFromRes(const gCString&, gCFile*, gCResourceIndex*)
{
    return 10;
}
