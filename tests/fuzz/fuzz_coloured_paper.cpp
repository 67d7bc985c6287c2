// The coloured-paper block as a painting or an undo side file holds it: the
// block's header, then its records, nested blocks and an image among them.
#include <cstring>
#include <vector>

#include "CColouredPaperInfo.h"
#include "CHeadlessImageCodecService.h"
#include "CImage.h"
#include "CMemBlock.h"
#include "gCMemFile.h"

namespace
{
// Any bytes of an image record decode to a small picture, so that the image
// path runs to the end.
void InstallCodec()
{
    static CHeadlessImageCodecService* codec = []
    {
        auto* c = new CHeadlessImageCodecService();
        c->SetPicture(2, 2, std::vector<uint32_t>{0xFF102030u, 0, 0x80FFFFFFu, 0xFF000000u});
        CImageCodecService::Install(c);
        return c;
    }();
    (void)codec;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InstallCodec();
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
