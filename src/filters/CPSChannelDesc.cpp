/*
 * Fills the record through which a plug-in sees one channel, and keeps alive the names and the
 * buffer behind it. Setup writes the record, names it through SetName and, for a custom port, adds
 * a pixel buffer last.
 */
#include "CPSChannelDesc.h"

#include "CMacRoman.h"

CPSChannelDesc::CPSChannelDesc()
{
    // The lone terminator makes unicodeName a valid empty string before SetName has run.
    m_aUnicodeName.push_back(0);
    m_Desc.name = m_szName;
    m_Desc.unicodeName = m_aUnicodeName.data();
}

CPSChannelDesc::~CPSChannelDesc() = default;

void CPSChannelDesc::SetName(const gCString& name)
{
    m_csName = name;
    const long length = name.GetLength();
    long n = 0;
    for (long i = 0; i < length && n < 254; ++i)
    {
        // A character the 8-bit set lacks shows as a question mark rather
        // than cutting the name short.
        const int byte = CMacRoman::FromUnicode(name[i]);
        m_szName[n++] = char(byte < 0 ? '?' : byte);
    }
    m_szName[n] = 0;
    m_aUnicodeName.assign(name.c_str(), name.c_str() + length);
    m_aUnicodeName.push_back(0);
    m_Desc.name = m_szName;
    // Assigning the UTF-16 name may move the vector's storage, so the record's pointer must be
    // taken again.
    m_Desc.unicodeName = m_aUnicodeName.data();
}

long CPSChannelDesc::Setup(const gCRect& rect, int32_t depth, int16_t channelType, uint32_t port, long readOnly,
                           const gCString& name)
{
    m_Desc.minVersion = 0;
    m_Desc.maxVersion = 3;
    m_Desc.next = nullptr;
    // The object's own address serves as the port, which the port suite compares to find the
    // channel again.
    m_Desc.port = this;
    m_Desc.bounds = VRect{int16_t(rect.top), int16_t(rect.left), int16_t(rect.bottom), int16_t(rect.right)};
    m_Desc.depth = depth;
    m_Desc.tileSize = VPoint{256, 256};
    m_Desc.tileOrigin = VPoint{0, 0};
    m_Desc.target = 1;
    m_Desc.shown = 1;
    m_Desc.channelType = channelType;
    m_Desc.contextInfo = nullptr;
    m_Desc.writePort = readOnly || IsMergedPort(port) ? nullptr : this;
    m_Desc.channelID = 0;
    m_nPort = port;
    SetName(name);
    if (IsCustomPort(port))
    {
        if (depth != 8 && depth != 16)
            return 6;
        auto buffer = std::make_unique<CPSFilterImageBuffer>();
        if (buffer->SetSize(rect.Width(), rect.Height(), 1, depth / 8,
                            depth == 16 ? CPSFilterImageBuffer::kTypeGray16 : CPSFilterImageBuffer::kTypeGray8))
            return 5;
        // Moved in only once it is sized, so a failed Setup leaves the earlier buffer.
        m_pBuffer = std::move(buffer);
    }
    return 0;
}
