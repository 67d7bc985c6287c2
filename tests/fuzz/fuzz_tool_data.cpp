// The tool data block as paintings, presets, scripts and symmetry copies
// carry it. The first byte chooses whether the size is taken; the rest is the
// block. Whatever a tool accepts leaves its settings in their ranges, and is
// written back as a block that other tools read and write again unchanged.
#include <cstring>

#include "CMemBlock.h"
#include "CTestTool.h"
#include "gCMemFile.h"

namespace
{
bool InRange(const CTestTool& tool)
{
    if (!(tool.m_rWeight >= 0.0f && tool.m_rWeight <= 1.0f) || (tool.m_fAutoClean & ~1) != 0 ||
        !(tool.m_rSize >= 0.0f && tool.m_rSize <= 10.0f))
        return false;
    for (const auto& list : tool.m_aInputEffects)
        for (long i = 0; i < list.GetSize(); ++i)
            if (!(list.GetData()[i].m_rAmount >= -1.0f && list.GetData()[i].m_rAmount <= 1.0f))
                return false;
    return true;
}

bool SameBytes(gCMemFile& a, gCMemFile& b)
{
    const int64_t n = a.Length();
    if (n != b.Length())
        return false;
    return n == 0 || std::memcmp(a.GetBlock()->m_pData, b.GetBlock()->m_pData, size_t(n)) == 0;
}

// What a tool that read `from` writes: 0, or the read's or write's failure.
long Rewrite(gCMemFile& from, gCMemFile& to)
{
    CTestTool tool;
    tool.InitializeTool();
    if (long r = from.SetFilePos(0))
        return r;
    if (long r = tool.LoadToolData(from, 1))
        return r;
    return tool.SaveToolData(to);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    CMemBlock block;
    if (size > 1 && !block.Resize(size - 1, 0))
        return 0;
    if (size > 1)
        std::memcpy(block.m_pData, data + 1, size - 1);
    gCMemFile file(&block);
    CTestTool tool;
    tool.InitializeTool();
    if (tool.LoadToolData(file, data[0] & 1) != 0)
        return 0;
    if (!InRange(tool))
        __builtin_trap();
    gCMemFile written;
    if (tool.SaveToolData(written) != 0)
        __builtin_trap();
    // A stored list of no effects at all reads as empty lists, which are
    // written as no effects and read back as the defaults: the writing
    // settles after one more round.
    gCMemFile once, twice;
    if (Rewrite(written, once) != 0 || Rewrite(once, twice) != 0 || !SameBytes(once, twice))
        __builtin_trap();
    return 0;
}
