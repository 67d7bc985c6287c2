#pragma once
#include <cstdint>

class CImage;
class CImage8;

// The arguments of one layer export: which layer, the image it is lit into
// (at least as large as the area exported; not owned by the record) and
// whether the paper is drawn at full opacity under it.
//
// A channel export fills m_pImage with the colour and the three 8-bit images
// with the bump map, the shine and the reflection (the cells' metal); the
// caller owns them all and the export sizes them to the layer. With
// m_fOntoPaper the layer is laid onto the paper, grain, shine and metal
// included.
struct SLayerExport
{
    int32_t m_nLayer = 0;
    CImage* m_pImage = nullptr;
    int32_t m_fFullOpacityPaper = 0;
    CImage8* m_apRelief[3] = {nullptr, nullptr, nullptr};
    int32_t m_fOntoPaper = 0;
};
