#pragma once
#include <cstdint>

#include "CMemBlockT.h"
#include "gCRect.h"

// The pixels of one exchange with a filter plug-in: rows of interleaved
// samples of one or two bytes, each row padded to a multiple of 4 bytes, and
// the area of it in use. The block's bytes are the samples.
//
// Sample (x, y, plane) of the active area lies at
//   data + (y + active top) × row bytes
//        + (active left × planes + x × planes + plane) × bytes per sample.
// 16-bit samples run from 0 to 32768.
class CPSFilterImageBuffer : public CMemBlockT<unsigned char>
{
public:
    // The layouts of the samples.
    enum
    {
        kTypeNone = -1,
        kTypeGray8 = 0,
        kTypeGray16 = 1,
        kTypeRGB8 = 2,
        kTypeRGB16 = 3,
    };

    CPSFilterImageBuffer() = default;
    ~CPSFilterImageBuffer() override;

    // Frees the samples and returns to the state of a new buffer.
    void Reset();

    // Row bytes = width × planes × bytes per sample rounded up to a multiple
    // of 4; allocates row bytes × height cleared bytes, stores the layout and
    // makes the whole buffer active. 5 when memory runs out, 6 for a negative
    // size, planes below 1, a sample size other than 1 or 2, or a buffer too
    // large to address by 32-bit row bytes; on failure the buffer is empty
    // and its type is none.
    [[nodiscard]] long SetSize(int32_t width, int32_t height, int32_t planes, int32_t bytesPerSample,
                               int32_t type);

    // Keeps the part of the rectangle that lies in the buffer (0 .. width,
    // 0 .. height). A rectangle wholly outside or inverted leaves an empty
    // area, never one whose sides run backwards.
    void SetActiveArea(const gCRect& area);

    // The row bytes that SetSize gives such a buffer; −1 when they do not fit
    // 32 bits.
    static int64_t RowBytesFor(int64_t width, int64_t planes, int64_t bytesPerSample);

    // Plane 0 at a 16.16 position relative to the active area, mixed
    // bilinearly from the four samples around it in 1/256 steps; samples
    // outside the active area count as 0, and so does a position left of or
    // above −1 or past the last column or row.
    int32_t SubSample(int32_t x, int32_t y) const;

    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    // Interleaved per pixel.
    int32_t m_nPlanes = 0;
    // 1 or 2.
    int32_t m_nBytesPerSample = 0;
    int32_t m_nRowBytes = 0;
    int32_t m_nType = kTypeNone;
    gCRect m_ActiveArea;

private:
    int32_t Sample(int32_t column, int32_t row) const;
};
