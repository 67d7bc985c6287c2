// Pixel exchanges with a filter plug-in: the plug-in fills the exchange
// record and may change the buffer's layout fields, so every one of them may
// be anything. The first 49 bytes are the record and the layout (type, planes,
// sample size, width, height, row bytes, first and last plane, the rectangle,
// each 32 bits, and a flag byte); the rest become the samples, repeated to fill a block of
// 64 × 64 pixels of up to four 2-byte planes. The map is read into the buffer
// and written from it, one to one and at other scales.
#include <cstdint>
#include <cstring>

#include "CPSFilterImageBuffer.h"
#include "CPaintCellMap.h"
#include "CPaintCellNav.h"
#include "CPluginFilterTargetImageData.h"

namespace
{
constexpr size_t kRecordBytes = 49;
constexpr int32_t kSide = 64;

int32_t Int32At(const uint8_t* p)
{
    int32_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kRecordBytes)
        return 0;
    CPSFilterImageBuffer buffer;
    if (buffer.SetSize(kSide, kSide, 4, 2, CPSFilterImageBuffer::kTypeRGB16) != 0)
        return 0;
    const size_t payload = size - kRecordBytes;
    for (unsigned long k = 0; payload && k < buffer.m_nCount; ++k)
        buffer.m_pData[k] = data[kRecordBytes + k % payload];
    // The layout as the plug-in left it; the block stays the host's.
    buffer.m_nType = Int32At(data);
    buffer.m_nPlanes = Int32At(data + 4);
    buffer.m_nBytesPerSample = Int32At(data + 8);
    buffer.m_nWidth = Int32At(data + 12);
    buffer.m_nHeight = Int32At(data + 16);
    buffer.m_nRowBytes = Int32At(data + 20);

    CPluginFilterTargetImageData exchange;
    exchange.m_pBuffer = &buffer;
    exchange.m_nLoPlane = Int32At(data + 24);
    exchange.m_nHiPlane = Int32At(data + 28);
    exchange.m_Rect = gCRect(Int32At(data + 32), Int32At(data + 36), Int32At(data + 40), Int32At(data + 44));
    exchange.m_fInterpolate = data[48] & 1;

    // Paint in a corner and over a tile edge, so that reads find cells.
    CPaintCellMap map(150, 90);
    {
        CPaintCellNav nav(&map, nullptr);
        for (int32_t y = 0; y < 90; y += 7)
        {
            nav.StartAt(0, y);
            for (int32_t x = 0; x < 150; ++x)
                if (CPaintCell* cell = nav.GetNext(0))
                    cell->m_pxColour = CPixel(uint32_t(x * 1103 + y * 77) * 2654435761u);
        }
    }
    // The buffer's whole area is active from SetSize; the map sets it anew
    // for each exchange it carries out.
    for (int32_t set = 0; set < 2; ++set)
        (void)map.GetSetPluginChannelData(&exchange, set); // a refusal is as good as a success
    return 0;
}
