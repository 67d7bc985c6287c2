#pragma once
#include <cstdint>

#include "CPSFilterImageBuffer.h"
#include "CPluginFilterTargetImageData.h"
#include "MessageIds.h"
#include "gCCmdTarget.h"
#include "gCRect.h"

// The filter plug-in host as the document hears it while a plug-in runs:
// each request goes to the document's ProcessData with the record's address
// as the value and the get or set flag, as the host sends it through the
// backbone. The document is not owned.
class CFakeFilterHost
{
public:
    explicit CFakeFilterHost(gCCmdTarget& document) : m_Document(document) {}

    // One pixel exchange of the record's buffer (0xFF0010D8): with `set`
    // the buffer's pixels go into the document, else the document's into
    // the buffer. The document's answer.
    long ExchangeImageData(CPluginFilterTargetImageData& data, long set)
    {
        return m_Document.ProcessData(msgFilterImageData, nullptr,
                                      int64_t(reinterpret_cast<intptr_t>(&data)), set);
    }

    // A record as a plug-in's read fills it: the layer (an index outside the
    // stack means the composite), the buffer, the channels, the rectangle.
    static CPluginFilterTargetImageData Request(int64_t layer, CPSFilterImageBuffer& buffer,
                                                int32_t lo, int32_t hi, const gCRect& rect,
                                                int32_t mask = 0, int32_t interpolate = 0)
    {
        CPluginFilterTargetImageData data;
        data.m_nLayer = layer;
        data.m_pBuffer = &buffer;
        data.m_nLoPlane = lo;
        data.m_nHiPlane = hi;
        data.m_fInterpolate = interpolate;
        data.m_Rect = rect;
        data.m_fMask = mask;
        return data;
    }

private:
    gCCmdTarget& m_Document;
};
