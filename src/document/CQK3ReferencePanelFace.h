#pragma once

class CCanvasFace;
class CImage;

// A reference panel as the clone brush's source: it shows an image (kind 0)
// or one of its two canvases (kinds 1 and 2). The painting aids' reference
// panel derives from it.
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
};
