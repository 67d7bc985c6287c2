#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CPSFilterImageBuffer.h"
#include "FilterPluginAbi.h"
#include "gCBaseObject.h"
#include "gCRect.h"
#include "gCString.h"

// One channel of the document as a plug-in sees it: the plug-in's record,
// which points at this object as its port, and the names it points to.
// Never copied or moved: the record holds addresses into the object.
class CPSChannelDesc : public gCBaseObject
{
public:
    // Port ids: layer × 256 + 0, 1, 2 its colour channels, + 254 its
    // transparency; the merged document, the selection and the custom
    // channels have fixed ranges.
    static constexpr uint32_t kLayerTransparency = 254;
    static constexpr uint32_t kMergedFirst = 0xFFFFFF00u;
    static constexpr uint32_t kMergedTransparency = 0xFFFFFFFEu;
    static constexpr uint32_t kSelection = 0xFFFFFFFDu;
    static constexpr uint32_t kCustomFirst = 0xFFFFFE00u;
    static constexpr uint32_t kNoPort = 0xFFFFFFFFu;

    CPSChannelDesc();
    virtual ~CPSChannelDesc();
    CPSChannelDesc(const CPSChannelDesc&) = delete;
    CPSChannelDesc& operator=(const CPSChannelDesc&) = delete;

    // Fills the record over the rectangle (each edge cut to 16 bits, as the
    // record's readers expect), with the port and name. Writable unless
    // read-only or merged. A custom port needs depth 8 or 16 (else 6) and
    // gets its own buffer of the rectangle's size (5 when that fails).
    [[nodiscard]] long Setup(const gCRect& rect, int32_t depth, int16_t channelType, uint32_t port, long readOnly,
                             const gCString& name);
    // Keeps the name, an 8-bit copy of at most 254 characters and the
    // terminated UTF-16 form the record points to.
    void SetName(const gCString& name);

    static bool IsMergedPort(uint32_t port) { return port >= kMergedFirst; }
    static bool IsCustomPort(uint32_t port) { return port >= kCustomFirst && port < kCustomFirst + 256; }

    ReadChannelDesc m_Desc{};
    gCString m_csName;
    char m_szName[256] = {};
    uint32_t m_nPort = kNoPort;
    std::unique_ptr<CPSFilterImageBuffer> m_pBuffer;

private:
    std::vector<uint16_t> m_aUnicodeName;
};
