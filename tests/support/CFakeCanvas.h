#pragma once
#include "CCanvasFace.h"
#include "CRecordingModule.h"

// A canvas that records the requests it is sent and reports the kind and
// document size the test gives it (0, the document's canvas, by default).
class CFakeCanvas : public CRecordingModuleT<CCanvasFace>
{
public:
    long Type() const override { return m_nType; }
    gCPoint DocumentSize() const override { return m_szDocument; }

    long m_nType = 0;
    gCPoint m_szDocument;
};
