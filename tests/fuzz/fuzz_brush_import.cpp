// Brush files of other programs, as the brush import pane reads them: the
// input read from memory and from a file, with the pane's grey picture of
// each tip counted in the file's allowance. Every tip read is held to the
// largest side, and the tips and pictures together to the allowance; each
// tip's pixels are read through, and the unnamed brushes named.
#include <cstdlib>

#include "CImNav8.h"
#include "CPSBrushImport.h"
#include "FuzzSupport.h"
#include "gCFile.h"
#include "gCMemFile.h"

namespace
{
// Whatever a reader left, it must hold to the limits it promises.
void UseBrushes(CPSBrushImport::CBrushList& list)
{
    int64_t pixels = 0;
    for (long k = 0; k < list.GetSize(); ++k)
    {
        CImage8* tip = list[k].m_pTip.get();
        if (!tip)
            continue;
        const int32_t width = tip->GetWidth(), height = tip->GetHeight();
        if (width <= 0 || height <= 0 || width > CPSBrushImport::kLargestSide ||
            height > CPSBrushImport::kLargestSide)
            std::abort();
        pixels += int64_t(width) * height;
        // Every row is read, so a tip with rows missing shows.
        CImNav8 nav(tip);
        static volatile unsigned sum = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; x += 61)
                sum = sum + nav.Row(y)[x];
    }
    // The tips and the pane's four bytes a pixel of each.
    if (pixels * 5 > CPSBrushImport::kFileAllocationLimit)
        std::abort();
    (void)CPSBrushImport::FixDefaultNames(list, gCString(u"Brush "));
    for (long k = 0; k < list.GetSize(); ++k)
        if (list[k].m_csName.IsEmpty())
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzApp app;
    {
        gCMemFile memory;
        if (size && memory.WriteBlock(data, int64_t(size)))
            return 0;
        if (memory.SetFilePos(0))
            return 0;
        CPSBrushImport::CBrushList list;
        (void)CPSBrushImport::GetBrushList(&memory, list, 4);
        UseBrushes(list);
        // The reader never makes the stream it reads longer.
        if (memory.Length() != int64_t(size))
            std::abort();
    }
    static CFuzzFile input;
    gCFile file;
    if (input.Open(file, data, size) != 0)
        return 0;
    CPSBrushImport::CBrushList list;
    (void)CPSBrushImport::GetBrushList(&file, list, 4);
    UseBrushes(list);
    return 0;
}
