// The coloured-paper block as a painting or an undo side file holds it: the
// block's header, then its records, nested blocks and an image among them.
#include <cstring>
#include <vector>

#include "CColouredPaperInfo.h"
#include "CImage.h"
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
    int32_t tag = 0;
    int64_t blockSize = 0;
    if (file.ReadInt32(tag) || file.ReadInt64(blockSize))
        return 0;
    CColouredPaperInfo info;
    (void)info.LoadData(&file, blockSize);
    info.ReleaseImage();
    return 0;
}
