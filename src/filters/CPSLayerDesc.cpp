/*
 * Fills the records through which a plug-in reads a layer: colour channels chained by their next
 * pointers, an alpha channel, and the name in two encodings. Setup does this for one layer, while
 * SetupMerged fills static channels that stay until ClearMerged or the next SetupMerged. The
 * layer's record holds raw pointers into the object's own members, so they are good only while it
 * lives and until its next Setup.
 */
#include "CPSLayerDesc.h"

#include "CMacRoman.h"
#include "CPluginFilterTargetInfo.h"

std::vector<std::unique_ptr<CPSChannelDesc>> CPSLayerDesc::m_MergedCompositeChannel;
std::unique_ptr<CPSChannelDesc> CPSLayerDesc::m_MergedTransparencyChannel;

namespace
{
struct SChannel
{
    const char* name;
    int16_t type;
};
constexpr SChannel kGray[] = {{"Gray", 0}};
constexpr SChannel kRGB[] = {{"Red", 1}, {"Green", 2}, {"Blue", 3}};

// The colour channels of the target's kind.
std::pair<const SChannel*, size_t> ColourChannels(const CPluginFilterTargetInfo& target)
{
    // A 32-bit pixel counts as RGB only with 8-bit channels; at any other channel depth it gets
    // the single gray channel. A 64-bit pixel is RGB whatever its channel depth.
    const bool rgb = target.m_nBitsPerPixel == 64 || (target.m_nBitsPerPixel == 32 && target.m_nBitsPerChannel == 8);
    if (rgb)
        return {kRGB, 3};
    return {kGray, 1};
}

// Makes the channels, links them in order and answers the first failure.
long MakeChannels(std::vector<std::unique_ptr<CPSChannelDesc>>& channels, const CPluginFilterTargetInfo& target,
                  const gCRect& bounds, int32_t depth, uint32_t firstPort, long readOnly)
{
    channels.clear();
    const auto [list, count] = ColourChannels(target);
    for (size_t c = 0; c < count; ++c)
    {
        auto channel = std::make_unique<CPSChannelDesc>();
        if (long r = channel->Setup(bounds, depth, list[c].type, firstPort + uint32_t(c), readOnly,
                                    gCString(list[c].name)))
            return r;
        // The link survives the move and any growth of the vector, because each channel sits in
        // its own heap object and only the owning pointer moves.
        if (!channels.empty())
            channels.back()->m_Desc.next = &channel->m_Desc;
        channels.push_back(std::move(channel));
    }
    return 0;
}
} // namespace

CPSLayerDesc::CPSLayerDesc()
{
    // Gives data() a terminated empty name to point to before the first Setup.
    m_aUnicodeName.push_back(0);
    m_Desc.name = m_szName;
    m_Desc.unicodeName = m_aUnicodeName.data();
}

bool CPSLayerDesc::HasTransparency(const CPluginFilterTargetInfo& target)
{
    return target.m_nBitsPerPixel != 8;
}

gCRect CPSLayerDesc::TargetBounds(const CPluginFilterTargetInfo& target)
{
    if (target.m_Bounds.IsEmpty())
        return gCRect(0, 0, target.m_nWidth, target.m_nHeight);
    return target.m_Bounds;
}

long CPSLayerDesc::Setup(const CPluginFilterTargetInfo& target, long index, long pixelLayer, const gCString& name)
{
    const long readOnly = index != target.m_nLayer ? 1 : 0;
    const gCRect bounds = TargetBounds(target);
    const int32_t depth = target.m_nBitsPerChannel;
    // Each layer has a range of 256 port numbers. Layer 2 starts at 512, so its red, green and
    // blue channels get 512, 513 and 514.
    const uint32_t base = uint32_t(index) * 256u;
    if (long r = m_Transparency.Setup(bounds, depth, 0, base + CPSChannelDesc::kLayerTransparency, readOnly,
                                      gCString("Alpha")))
        return r;
    // A failure is held until the end, so the record is still filled and lists the channels made
    // before the failing one.
    const long r = MakeChannels(m_aChannels, target, bounds, depth, base, readOnly);

    m_Desc.minVersion = 0;
    m_Desc.maxVersion = 1;
    m_Desc.next = nullptr;
    m_Desc.compositeChannelsList = m_aChannels.empty() ? nullptr : &m_aChannels.front()->m_Desc;
    m_Desc.transparency = HasTransparency(target) ? &m_Transparency.m_Desc : nullptr;
    m_Desc.layerMask = nullptr;
    m_Desc.sheetID = int32_t(index);
    m_Desc.isPixelBased = pixelLayer ? 1 : 0;
    m_csName = name;
    long n = 0;
    // Stops at 254 characters of one byte each, which leaves room for the terminator in the
    // 256-byte array. Characters without a Mac Roman byte become '?'.
    for (long i = 0; i < name.GetLength() && n < 254; ++i)
    {
        const int byte = CMacRoman::FromUnicode(name[i]);
        m_szName[n++] = char(byte < 0 ? '?' : byte);
    }
    m_szName[n] = 0;
    m_aUnicodeName.assign(name.c_str(), name.c_str() + name.GetLength());
    m_aUnicodeName.push_back(0);
    m_Desc.name = m_szName;
    // Taken again after the last push_back, since assigning or growing the vector may have moved
    // its storage.
    m_Desc.unicodeName = m_aUnicodeName.data();
    return r;
}

long CPSLayerDesc::SetupMerged(const CPluginFilterTargetInfo& target)
{
    const gCRect bounds = TargetBounds(target);
    m_MergedTransparencyChannel = std::make_unique<CPSChannelDesc>();
    if (long r = m_MergedTransparencyChannel->Setup(bounds, target.m_nBitsPerChannel, 0,
                                                    CPSChannelDesc::kMergedTransparency, 1, gCString("Alpha")))
        return r;
    return MakeChannels(m_MergedCompositeChannel, target, bounds, 8, CPSChannelDesc::kMergedFirst, 1);
}

void CPSLayerDesc::ClearMerged()
{
    m_MergedCompositeChannel.clear();
    m_MergedTransparencyChannel.reset();
}
