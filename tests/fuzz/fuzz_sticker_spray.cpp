// The sticker spray's tool data from outside (a tool preset, a painting's
// tool block, the saved tool state): the bytes are read as the spray's own
// records and the settings written again.
#include "CStickerGun.h"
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
    CStickerGun gun;
    (void)gun.LoadLocalToolData(file, long(size)); // refusals are fine
    gCMemFile out;
    (void)gun.SaveLocalToolData(out); // only crashes matter here
    return 0;
}
