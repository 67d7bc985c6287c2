#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CPSChannelDesc.h"
#include "FilterPluginAbi.h"
#include "gCString.h"

struct CPluginFilterTargetInfo;

// One layer of the document as a plug-in sees it: the plug-in's record, its
// colour channels and its transparency. Only the filter's target layer has
// channels the plug-in may write. The merged document's channels are shared
// by all layers and never writable. Never copied: the records point into it.
class CPSLayerDesc
{
public:
    CPSLayerDesc();
    CPSLayerDesc(const CPSLayerDesc&) = delete;
    CPSLayerDesc& operator=(const CPSLayerDesc&) = delete;

    // Describes layer `index` of the target's document; its channels are
    // read-only unless it is the target layer. 0, or the failing channel's
    // code.
    [[nodiscard]] long Setup(const CPluginFilterTargetInfo& target, long index, long pixelLayer,
                             const gCString& name);
    // The merged document's channels, each 8-bit and read-only.
    [[nodiscard]] static long SetupMerged(const CPluginFilterTargetInfo& target);
    // Drops the merged channels (the end of a run).
    static void ClearMerged();

    // Whether the target's kind carries a transparency plane, and the
    // names and types of its colour channels.
    static bool HasTransparency(const CPluginFilterTargetInfo& target);
    // The target's bounds, (0, 0, width, height) when the layer side left
    // them empty.
    static gCRect TargetBounds(const CPluginFilterTargetInfo& target);

    ReadLayerDesc m_Desc{};
    gCString m_csName;
    char m_szName[256] = {};
    std::vector<std::unique_ptr<CPSChannelDesc>> m_aChannels;
    CPSChannelDesc m_Transparency;

    static std::vector<std::unique_ptr<CPSChannelDesc>> m_MergedCompositeChannel;
    static std::unique_ptr<CPSChannelDesc> m_MergedTransparencyChannel;

private:
    std::vector<uint16_t> m_aUnicodeName;
};
