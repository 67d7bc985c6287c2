// Layer blocks from outside: the bytes are read as one layer's whole block
// sequence into a paint layer and into a group, then the paint layer is
// written again, which walks every cell the reader put in.
#include "CLayer.h"
#include "CLayerBase.h"
#include "gCMemFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gCMemFile file;
    if (size && file.WriteBlock(data, int64_t(size)) != 0)
        return 0;
    for (int pass = 0; pass < 2; ++pass)
    {
        if (file.Rewind() != 0)
            return 0;
        if (pass == 0)
        {
            CLayer layer;
            (void)layer.LoadLayerData(&file, int64_t(size), nullptr); // a refusal is as good as a success
            gCMemFile out;
            (void)layer.SaveLayerData(&out, 1, 0, nullptr, nullptr); // only crashes matter here
        }
        else
        {
            CLayerBase group;
            (void)group.LoadLayerData(&file, int64_t(size), nullptr); // a refusal is as good as a success
        }
    }
    return 0;
}
