/*
 * Reads a plug-in's property list, decides whether and how the filter can run, translates its
 * error codes and finds the channels behind its port numbers. FindResources and GetResource both
 * rest on GlobalFindProperty, which does the bounds checking of the list. FindResources fills the
 * modes, version and case table; ChooseFilterCase reads that table, so it should run afterwards.
 * Custom channels live in numbered slots owned by the filter, and the channel pointers given out
 * are borrowed.
 */
#include "CPSFilter.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "CMacRoman.h"
#include "CPSHandles.h"
#include "gCErrors.h"
#include "gCProgress.h"

namespace
{
// Reads the most significant byte first, one byte at a time, so neither the machine's byte order
// nor alignment matters: 00 00 01 02 gives 258.
uint32_t Be32(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

constexpr FilterCaseInfo kDefaultCase{1, 1, 0, 0};
} // namespace

// Each filter takes the next number from the shared seed. The case table starts with defaults
// because a property list may supply none.
CPSFilter::CPSFilter() : m_nID(m_nIDSeed++)
{
    for (FilterCaseInfo& c : m_FilterCases)
        c = kDefaultCase;
}

// The shared pointer is cleared only if it still names this object; another filter may have taken
// its place.
CPSFilter::~CPSFilter()
{
    if (m_pThisFilter == this)
        m_pThisFilter = nullptr;
}

// The result points into the caller's buffer and lives no longer than it; the data follows
// directly after the header. The first match ends the search, so one that is too short gives null
// even if a longer one follows.
const PIProperty* CPSFilter::GlobalFindProperty(const unsigned char* pipl, size_t length, uint32_t vendor,
                                                uint32_t key, uint32_t minimumLength)
{
    if (!pipl || length < sizeof(PIPropertyList))
        return nullptr;
    const uint32_t count = Be32(pipl + 4);
    size_t at = sizeof(PIPropertyList);
    for (uint32_t i = 0; i < count; ++i)
    {
        // Every length is checked against what remains before it is
        // trusted: the list comes from a file.
        if (length - at < sizeof(PIProperty))
            return nullptr;
        const unsigned char* header = pipl + at;
        const uint32_t dataLength = Be32(header + 12);
        // Written as a subtraction because adding an untrusted length to at could overflow; the
        // check above ensures that the right side is not negative.
        if (dataLength > length - at - sizeof(PIProperty))
            return nullptr;
        if (Be32(header) == vendor && Be32(header + 4) == key)
            return dataLength >= minimumLength ? reinterpret_cast<const PIProperty*>(header) : nullptr;
        // Data is padded to a multiple of four: length 5 takes 8 bytes. The sum is done in 64 bits
        // because a length near the 32-bit limit would wrap to a small number.
        const uint64_t padded = (uint64_t(dataLength) + 3) & ~uint64_t(3);
        // Keeps at within length, on which the subtractions of the next round depend. A match
        // returns before this, so a wanted last property may lack its padding.
        if (padded > length - at - sizeof(PIProperty))
            return nullptr;
        at += sizeof(PIProperty) + size_t(padded);
    }
    return nullptr;
}

// Returns 0 if the filter is usable, and 22 for the wrong kind, no grey or RGB mode, or a version
// that is absent or zero. Nothing in the object changes until the kind has been accepted.
long CPSFilter::FindResources(const unsigned char* pipl, size_t length)
{
    const PIProperty* kind = GlobalFindProperty(pipl, length, PIVendor8BIM, PIKindProperty, 4);
    if (!kind || Be32(reinterpret_cast<const unsigned char*>(kind + 1)) != uint32_t(PIFilterKind))
        return 22;
    m_nModes = 0;
    if (const PIProperty* modes = GlobalFindProperty(pipl, length, PIVendor8BIM, PIImageModesProperty, 2))
    {
        const auto* p = reinterpret_cast<const unsigned char*>(modes + 1);
        const uint32_t flags = uint32_t(p[0]) << 8 | p[1];
        // The flags number modes from the top bit down, m_nModes from the bottom up. Flags 0x5000
        // have bits 14 and 12 set, so modes 1 and 3 are set and m_nModes is 0x0A.
        for (uint32_t bit = 0; bit < 16; ++bit)
            if (flags & (1u << (15 - bit)))
                m_nModes |= 1u << bit;
    }
    m_nVersion = 0;
    if (const PIProperty* version = GlobalFindProperty(pipl, length, PIVendor8BIM, PIVersionProperty, 4))
        m_nVersion = int32_t(Be32(reinterpret_cast<const unsigned char*>(version + 1)));
    if (const PIProperty* cases = GlobalFindProperty(pipl, length, PIVendor8BIM, PIFilterCaseInfoProperty, 0))
    {
        // Copies no more than the table holds; if the property is shorter, the remaining entries
        // keep their values.
        const size_t n = std::min<size_t>(Be32(reinterpret_cast<const unsigned char*>(cases) + 12),
                                          sizeof m_FilterCases);
        std::memcpy(m_FilterCases, cases + 1, n);
    }
    const bool modeOk = (m_nModes & (1u << plugInModeGrayScale)) || (m_nModes & (1u << plugInModeRGBColor));
    return modeOk && m_nVersion != 0 ? 0 : 22;
}

// The text is a length byte followed by that many MacRoman characters. A missing or malformed
// property gives an empty string.
gCString CPSFilter::GetResource(const unsigned char* pipl, size_t length, uint32_t key)
{
    gCString text;
    const PIProperty* property = GlobalFindProperty(pipl, length, PIVendor8BIM, key, 1);
    if (!property)
        return text;
    uint32_t available = Be32(reinterpret_cast<const unsigned char*>(property) + 12);
    const auto* data = reinterpret_cast<const unsigned char*>(property + 1);
    if (key == uint32_t(PIEntryPointProperty))
    {
        // For this key the string starts after 8 other bytes, so at least 9 are needed to include
        // its length byte.
        if (available < 9)
            return text;
        data += 8;
        available -= 8;
    }
    const uint32_t n = data[0];
    // The length byte counts too: a length of 5 needs 6 bytes available.
    if (n + 1 > available)
        return text;
    std::u16string units;
    for (uint32_t i = 0; i < n; ++i)
        units.push_back(CMacRoman::ToUnicode(data[1 + i]));
    return gCString(units.c_str());
}

// Case numbers start at 1 and the table at 0, hence the - 1. Editable transparency is preferred
// when its inputHandling is nonzero; the flat case is the fallback and is not checked.
long CPSFilter::ChooseFilterCase(long selection) const
{
    if (selection)
        return m_FilterCases[filterCaseEditableTransparencyWithSelection - 1].inputHandling
                   ? filterCaseEditableTransparencyWithSelection
                   : filterCaseFlatImageWithSelection;
    return m_FilterCases[filterCaseEditableTransparencyNoSelection - 1].inputHandling
               ? filterCaseEditableTransparencyNoSelection
               : filterCaseFlatImageNoSelection;
}

// Several codes share one result: -108, -109 and -111 all give 5. Any code not listed gives 1, so
// a nonzero error is never mistaken for success.
long CPSFilter::MapMacError(long error)
{
    switch (error)
    {
    case 0:
        return 0;
    case -128:
        return 4;
    case -108:
    case -109:
    case -111:
        return 5;
    case -50:
        return 6;
    case -23:
        return 14;
    case -19:
    case -20:
    case -34:
    case -36:
    case -39:
    case -43:
    case -45:
    case -46:
        return 16;
    default:
        return 1;
    }
}

// Returns the mapped code, not the one passed in, and reports nothing for 0. The text has its
// length in the first byte; a null or empty one still gives a report, with an empty message.
long CPSFilter::ReportMacError(long error, const unsigned char* text)
{
    const long code = MapMacError(error);
    if (!code)
        return 0;
    gCString message;
    if (text && text[0])
    {
        std::u16string units;
        for (unsigned i = 0; i < text[0]; ++i)
            units.push_back(CMacRoman::ToUnicode(text[1 + i]));
        message = gCString(units.c_str());
    }
    ReportError(code, message);
    return code;
}

void CPSFilter::CleanGlobalBuffers()
{
    if (m_sFRec.parameters)
        PSHandles::Dispose(m_sFRec.parameters);
    // Cleared after disposal, so a second call does not dispose of the same handle again.
    m_sFRec.parameters = nullptr;
}

// The special ports must be tested before the layer split, or their numbers would be taken for
// layer indexes. An ordinary port has the layer above the low 8 bits: 0x0203 is channel 3 of layer
// 2. Null means that there is no such channel.
CPSChannelDesc* CPSFilter::GetChannelPort(uint32_t port)
{
    if (port == CPSChannelDesc::kSelection)
        return m_SelectionChannel.get();
    if (CPSChannelDesc::IsCustomPort(port))
    {
        // Slots emptied by DeleteCustomChannel stay in the list as null and are skipped.
        for (auto& channel : m_aCustomChannel)
            if (channel && channel->m_nPort == port)
                return channel.get();
        return nullptr;
    }
    const uint32_t low = port & 0xFF;
    if (CPSChannelDesc::IsMergedPort(port))
    {
        if (low == CPSChannelDesc::kLayerTransparency)
            return CPSLayerDesc::m_MergedTransparencyChannel.get();
        return low < CPSLayerDesc::m_MergedCompositeChannel.size() ? CPSLayerDesc::m_MergedCompositeChannel[low].get()
                                                                   : nullptr;
    }
    const uint32_t layer = port >> 8;
    if (layer >= m_LayerDescriptor.size())
        return nullptr;
    CPSLayerDesc& desc = *m_LayerDescriptor[layer];
    if (low == CPSChannelDesc::kLayerTransparency)
        return &desc.m_Transparency;
    return low < desc.m_aChannels.size() ? desc.m_aChannels[low].get() : nullptr;
}

// Takes the lowest free slot, so a deleted channel's port number can be given out again. Returns
// null for an unsupported depth, a full table, a failed Setup or lack of memory.
CPSChannelDesc* CPSFilter::CreateCustomChannel(const VRect& rect, int32_t depth)
{
    if (depth != 8 && depth != 16)
        return nullptr;
    size_t slot = 0;
    while (slot < m_aCustomChannel.size() && m_aCustomChannel[slot])
        ++slot;
    // At most 256 custom channels exist at once, with ports from kCustomFirst to kCustomFirst +
    // 255.
    if (slot >= 256)
        return nullptr;
    try
    {
        auto channel = std::make_unique<CPSChannelDesc>();
        if (channel->Setup(gCRect(rect.left, rect.top, rect.right, rect.bottom), depth, 0,
                           CPSChannelDesc::kCustomFirst + uint32_t(slot), 0, gCString("Custom")))
            return nullptr;
        // The list grows only after Setup has succeeded. If growing throws, the local pointer
        // still owns the channel and frees it.
        if (slot == m_aCustomChannel.size())
            m_aCustomChannel.push_back(nullptr);
        m_aCustomChannel[slot] = std::move(channel);
        return m_aCustomChannel[slot].get();
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

// The port is read through the pointer, so a non-null channel must still exist when it is passed
// in.
void CPSFilter::DeleteCustomChannel(CPSChannelDesc* channel)
{
    if (!channel || !CPSChannelDesc::IsCustomPort(channel->m_nPort))
        return;
    const size_t slot = channel->m_nPort - CPSChannelDesc::kCustomFirst;
    // The slot is emptied, not erased: erasing would shift later channels away from the index that
    // their port implies. The pointer comparison keeps a channel not held in this slot from
    // removing the one that is.
    if (slot < m_aCustomChannel.size() && m_aCustomChannel[slot].get() == channel)
        m_aCustomChannel[slot].reset();
}
