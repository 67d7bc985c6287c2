#pragma once
#include <cstdint>

#include "CQK3ReferencePanelFace.h"
#include "gCPersistencyUtils.h"

class CCanvasFace;
class CImage;

// A reference panel showing what the test gives it. Saved into a painting it
// writes a block of m_nBlockTag holding m_nBlockValue, and answers
// m_nSaveResult without writing when that is not 0. Its image is shown at
// m_rScale from m_ptImageOrigin of the panel widget, which lies at
// m_ptDesktop on the desktop.
class CFakeReferencePanel : public CQK3ReferencePanelFace
{
public:
    long Kind() const override { return m_nKind; }
    CImage* Image() override { return m_pImage; }
    CCanvasFace* Canvas(long which) override { return which == 0 || which == 1 ? m_apCanvases[which] : nullptr; }

    long SaveData(gCStream& stream) override
    {
        if (m_nSaveResult)
            return m_nSaveResult;
        return gCPersistencyUtils::WritePersistencyData(&stream, int32_t(m_nBlockTag), m_nBlockValue);
    }

    gCRPoint GetUnTranslatedLocation(const gCRPoint& point, long) override
    {
        return gCRPoint(m_ptImageOrigin.x + point.x * m_rScale, m_ptImageOrigin.y + point.y * m_rScale);
    }
    void PanelLocalToDesktop(gCPoint& point) override
    {
        point.x += m_ptDesktop.x;
        point.y += m_ptDesktop.y;
    }

    gCRPoint m_ptImageOrigin;
    float m_rScale = 1.0f;
    gCPoint m_ptDesktop;
    uint32_t m_nBlockTag = 0xFF003500u;
    int32_t m_nBlockValue = 0;
    long m_nSaveResult = 0;
    long m_nKind = 0;
    CImage* m_pImage = nullptr;
    CCanvasFace* m_apCanvases[2] = {nullptr, nullptr};
};
