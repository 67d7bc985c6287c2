// Painting files from outside, read as a picture through the image
// dispatcher: the version detector, the block scan, and the picture blocks
// decoded by the tests' raw codec (or, holding a PSD, by the PSD reader)
// and laid on a paper colour, into a 32-bit and an 8-bit image.
#include "CImage.h"
#include "CImage8.h"
#include "CRawImageCodec.h"
#include "gCImageIO.h"
#include "gCMemFile.h"
#include "gCQKPtgIO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CRawImageCodec codec;
    gCMemFile file;
    if (size && file.WriteBlock(data, int64_t(size)) != 0)
        return 0;
    CImage colour;
    CImage8 grey;
    for (CImageBase* image : {static_cast<CImageBase*>(&colour), static_cast<CImageBase*>(&grey)})
    {
        if (file.Rewind() != 0)
            return 0;
        (void)gCImageIO::GetImageType(file);
        (void)gCImageIO::ReadImage(file, image); // a refusal is as good as a success
    }
    return 0;
}
