/*
 * Fixes the depth at 64 bits, set before Create so that rows take 8 bytes a pixel.
 */
#include "CImage64.h"

CImage64::CImage64()
{
    SetDepth(64);
}

CImage64::CImage64(int32_t width, int32_t height)
{
    SetDepth(64);
    Create(width, height);
}

CImage64::~CImage64() = default;

long CImage64::GetFromRes(int32_t, gCFile*, gCResourceIndex*)
{
    return 10;
}

long CImage64::GetFromRes(const gCString&, gCFile*, gCResourceIndex*)
{
    return 10;
}
