// The base paper block as a painting holds it: the block's header, then its
// records, the grain image and a coloured-paper block with its image among
// them.
#include <cstring>
#include <vector>

#include "CFakeCanvas.h"
#include "CLayerManager.h"
#include "CMemBlock.h"
#include "FuzzSupport.h"
#include "gCMemFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InstallSmallPictureCodec();
    CMemBlock block;
    if (size && !block.Resize(size, 0))
        return 0;
    if (size)
        std::memcpy(block.m_pData, data, size);
    gCMemFile file(&block);
    // A document of an odd size, so that centring the grain takes the
    // rounding and wrapping paths.
    CFakeCanvas canvas;
    canvas.m_nWidth = 77;
    canvas.m_nHeight = 3;
    CLayerManager manager;
    manager.m_pCanvas = &canvas;
    (void)manager.LoadBasePaperInfo(&file);
    // What was read must write out again.
    gCMemFile out;
    (void)manager.SaveBasePaperInfo(&out, 1);
    return 0;
}
