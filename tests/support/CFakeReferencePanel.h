#pragma once
#include "CQK3ReferencePanelFace.h"

class CCanvasFace;
class CImage;

// A reference panel showing what the test gives it.
class CFakeReferencePanel : public CQK3ReferencePanelFace
{
public:
    long Kind() const override { return m_nKind; }
    CImage* Image() override { return m_pImage; }
    CCanvasFace* Canvas(long which) override { return which == 0 || which == 1 ? m_apCanvases[which] : nullptr; }

    long m_nKind = 0;
    CImage* m_pImage = nullptr;
    CCanvasFace* m_apCanvases[2] = {nullptr, nullptr};
};
