// The base paper block as a painting holds it: the block's header, then its
// records, the grain image and a coloured-paper block with its image among
// them.
#include <cstring>
#include <vector>

#include "CCanvasFace.h"
#include "CLayerManager.h"
#include "CMemBlock.h"
#include "FuzzSupport.h"
#include "gCMemFile.h"

namespace
{

// A document of an odd size, so that centring the grain takes the rounding
// and wrapping paths.
class CDocumentCanvas : public CCanvasFace
{
public:
    long Type() const override { return 0; }
    int32_t DocumentWidth() const override { return 77; }
    int32_t DocumentHeight() const override { return 3; }
    long LayerCount() const override { return 0; }
    long ActiveLayerIndex() const override { return 0; }
    void SetActiveLayerIndex(long) override {}
    CPaintCellMap* ActiveLayerCells() override { return nullptr; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InstallSmallPictureCodec();
    CMemBlock block;
    if (size && !block.Resize(size, 0))
        return 0;
    if (size)
        std::memcpy(block.m_pData, data, size);
    gCMemFile file(&block);
    CDocumentCanvas canvas;
    CLayerManager manager;
    manager.m_pCanvas = &canvas;
    (void)manager.LoadBasePaperInfo(&file);
    // What was read must write out again.
    gCMemFile out;
    (void)manager.SaveBasePaperInfo(&out, 1);
    return 0;
}
