#pragma once
#include <cstdint>

class CImage;

// The arguments of one layer export: which layer, the image it is lit into
// (at least as large as the area exported; not owned by the record) and
// whether the paper is drawn at full opacity under it.
struct SLayerExport
{
    int32_t m_nLayer = 0;
    CImage* m_pImage = nullptr;
    int32_t m_fFullOpacityPaper = 0;
};
