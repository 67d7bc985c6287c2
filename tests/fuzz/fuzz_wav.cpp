// WAV data into a sound, from memory and as a streamed sound file.
#include <cstring>

#include "CMemBlock.h"
#include "CSound.h"
#include "CSoundIO.h"
#include "FuzzSupport.h"
#include "gCMemFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzApp app;
    CMemBlock block;
    if (size && !block.Resize(size, 0))
        return 0;
    if (size)
        std::memcpy(block.m_pData, data, size);
    CSound sound;
    (void)CSoundIO::ReadSound(block, sound);
    gCMemFile file(&block);
    CSound streamed;
    if (CSoundIO::SetSoundFile(&file, streamed) == 0)
        streamed.Abort();
    return 0;
}
