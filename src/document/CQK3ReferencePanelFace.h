#pragma once
#include <cstdint>

#include "gCPoint.h"
#include "gCRPoint.h"

class CCanvasFace;
class CImage;
class gCStream;

// A reference panel as the clone brush's source: it shows an image (kind 0)
// or one of its two canvases (kinds 1 and 2), and writes its own block into a
// painting file. The painting aids' reference panel derives from it.
class CQK3ReferencePanelFace
{
public:
    virtual ~CQK3ReferencePanelFace() = default;

    // 0 the image, 1 the first canvas, 2 the second; anything else shows
    // nothing to sample.
    virtual long Kind() const = 0;
    // Null when the panel holds none.
    virtual CImage* Image() = 0;
    // The first (0) or second (1) canvas; null when the panel holds none.
    virtual CCanvasFace* Canvas(long which) = 0;
    // A point of the panel's image in the panel widget's own coordinates;
    // with clip set it is held within the shown image.
    virtual gCRPoint GetUnTranslatedLocation(const gCRPoint& point, long) { return point; }
    // A point of the panel widget's own coordinates into desktop ones.
    virtual void PanelLocalToDesktop(gCPoint&) {}
    // Writes the panel's block into a painting file, under its class's tag
    // (a plain, scrap or sub-canvas reference): 0 or a code.
    [[nodiscard]] virtual long SaveData(gCStream& stream) = 0;
};

// What msgReferenceAtIndex carries: the index asked for and the panel the
// interface fills in, then fields the interface may use as it likes.
struct SReferenceAtIndex
{
    int32_t m_nIndex = 0;
    CQK3ReferencePanelFace* m_pPanel = nullptr;
    int32_t m_anReserved[4] = {0, 0, -1, -1};
    float m_arReserved[2] = {-1.0f, -1.0f};
    int32_t m_anTail[2] = {-1, -1};
};
