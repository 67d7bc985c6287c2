#pragma once

// The renderer as the document calls it. The canvas library's CQK3Renderer
// derives from it. The document does not call it yet beyond reaching it
// through the backbone; its calls come with the layer compositing that needs
// them.
class CQK3RendererFace
{
public:
    virtual ~CQK3RendererFace() = default;
};
