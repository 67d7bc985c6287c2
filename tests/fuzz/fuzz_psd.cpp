// PSD documents from outside: the merged image read into a 32-bit and an
// 8-bit image, and the same bytes read as a layer info section, records,
// names, section dividers and type tool blocks.
#include "CImage.h"
#include "CImage8.h"
#include "gCMemFile.h"
#include "gCPsdIO.h"

namespace
{
// The side limits are the reader's to enforce; pictures of millions of
// pixels only spend the runs on filling memory.
bool Small(const uint8_t* data, size_t size)
{
    if (size < 22)
        return true;
    auto be32 = [data](size_t at) {
        return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3];
    };
    return uint64_t(be32(14)) * uint64_t(be32(18)) <= (uint64_t(1) << 20);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!Small(data, size))
        return 0;
    gCMemFile file;
    if (size && file.WriteBlock(data, int64_t(size)) != 0)
        return 0;
    gCPsdIO psd;
    CImage colour;
    CImage8 grey;
    for (CImageBase* image : {static_cast<CImageBase*>(&colour), static_cast<CImageBase*>(&grey)})
    {
        if (file.Rewind() != 0)
            return 0;
        (void)psd.ReadImage(file, image); // a refusal is as good as a success
    }
    // Past the 26-byte header, as the layered import reads the records.
    for (uint16_t mode : {uint16_t(1), uint16_t(3)})
    {
        if (file.SetFilePos(size > 26 ? 26 : 0) != 0)
            return 0;
        gCPsdIO::CLayerRecordList records;
        int32_t mergedAlpha = 0;
        (void)gCPsdIO::ReadLayerRecords(file, records, mode, mergedAlpha); // only crashes matter here
    }
    return 0;
}
