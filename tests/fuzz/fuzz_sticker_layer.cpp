// A sticker layer's instance item from outside: the bytes are read as the
// payload of the layer's instance item, every instance read is built and
// composited, and the layer's items are written again.
#include "CStickerLayer.h"
#include "gCMaths.h"
#include "gCMemFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (InitSinCosLut(), true);
    (void)ready;
    gCMemFile file;
    if (size && file.WriteBlock(data, int64_t(size)) != 0)
        return 0;
    if (file.Rewind() != 0)
        return 0;
    CStickerLayer layer;
    if (layer.SetSize(64, 64) != 0)
        return 0;
    int64_t length = int64_t(size);
    (void)layer.ParseLoadLayerDataBlock(&file, CStickerLayer::kTagInstances, length,
                                        nullptr); // refusals are fine
    gCMemFile out;
    (void)layer.SaveExtraLayerData(&out, nullptr); // only crashes matter here
    return 0;
}
