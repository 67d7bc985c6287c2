#pragma once
#include <cstdint>

#include "CQK3ReferencePanelFace.h"
#include "gCPersistencyUtils.h"

class CCanvasFace;
class CImage;

// A reference panel showing what the test gives it. Saved into a painting it
// writes a block of m_nBlockTag holding m_nBlockValue, and answers
// m_nSaveResult without writing when that is not 0.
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

    uint32_t m_nBlockTag = 0xFF003500u;
    int32_t m_nBlockValue = 0;
    long m_nSaveResult = 0;
    long m_nKind = 0;
    CImage* m_pImage = nullptr;
    CCanvasFace* m_apCanvases[2] = {nullptr, nullptr};
};
