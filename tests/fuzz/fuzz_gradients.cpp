// Gradients from outside: the input read as a gradient block (as the
// gradient collection and paintings hold it), as a gradient file with its
// preview, and as an image editor's gradient file. Every gradient read is
// drawn, written again (block and file) and read back to the same name,
// smoothness and points, bit for bit.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CGradientManager.h"
#include "CImNav.h"
#include "CImage.h"
#include "FuzzSupport.h"
#include "gCMemFile.h"

namespace
{
using CQKGradient = CGradientManager::CQKGradient;

bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The same name, smoothness and points, bit for bit: all that a gradient
// writes and draws (its points' ids are neither).
bool Same(const CQKGradient& a, const CQKGradient& b)
{
    bool same = a.m_csName == b.m_csName && SameBits(a.m_rSmoothness, b.m_rSmoothness) &&
                a.m_aColourPoints.GetSize() == b.m_aColourPoints.GetSize() &&
                a.m_aAlphaPoints.GetSize() == b.m_aAlphaPoints.GetSize();
    for (long k = 0; same && k < a.m_aColourPoints.GetSize(); ++k)
    {
        const auto &p = a.m_aColourPoints[k], &q = b.m_aColourPoints[k];
        same = SameBits(p.m_rPosition, q.m_rPosition) && SameBits(p.m_rMidpoint, q.m_rMidpoint) &&
               p.m_nColourSource == q.m_nColourSource && SameBits(float(p.m_Colour.x), float(q.m_Colour.x)) &&
               SameBits(float(p.m_Colour.y), float(q.m_Colour.y)) && SameBits(float(p.m_Colour.z), float(q.m_Colour.z));
    }
    for (long k = 0; same && k < a.m_aAlphaPoints.GetSize(); ++k)
    {
        const auto &p = a.m_aAlphaPoints[k], &q = b.m_aAlphaPoints[k];
        same = SameBits(p.m_rPosition, q.m_rPosition) && SameBits(p.m_rMidpoint, q.m_rMidpoint) &&
               SameBits(p.m_rOpacity, q.m_rOpacity);
    }
    return same;
}

void ExpectSame(const CQKGradient& a, const CQKGradient& b)
{
    if (!Same(a, b))
        std::abort();
}

// Drawn into a small strip, then written as a block and as a file and read
// back from each, unless the input gave the same gradient before: drawing
// and writing it again would run the same code on the same values. An image
// editor's file of a few kilobytes can hold hundreds of gradients, most of
// them alike, and each one's preview and round trips took most of the
// target's time.
void Use(const CQKGradient& gradient, std::vector<const CQKGradient*>& used)
{
    for (const CQKGradient* before : used)
        if (Same(*before, gradient))
            return;
    used.push_back(&gradient);

    CImage strip(17, 3);
    if (strip.HasPixels())
    {
        CImNav nav(&strip);
        if (nav.IsLocked())
            (void)gradient.RenderProxy(nav, 0, 1, 0);
    }
    gCMemFile block;
    if (gradient.SaveGradient(block) == 0 && block.Rewind() == 0)
    {
        CQKGradient read;
        if (read.LoadGradient(block, block.Length()) != 0)
            std::abort();
        ExpectSame(gradient, read);
    }
    gCMemFile file;
    if (gradient.ExportToQKGrad(&file) == 0 && file.Rewind() == 0)
    {
        if (CQKGradient::IsQKGrad(&file) != 1)
            std::abort();
        CQKGradient read;
        if (read.InitialiseFromQKGrad(&file) != 0)
            std::abort();
        ExpectSame(gradient, read);
    }
}

bool Load(gCMemFile& memory, const uint8_t* data, size_t size)
{
    return (!size || memory.WriteBlock(data, int64_t(size)) == 0) && memory.SetFilePos(0) == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzApp app;
    InstallSmallPictureCodec();
    // The gradients used so far, which live until the input ends.
    std::vector<const CQKGradient*> used;
    gCMemFile blockMemory;
    CQKGradient fromBlock;
    if (Load(blockMemory, data, size) && fromBlock.LoadGradient(blockMemory, int64_t(size)) == 0)
        Use(fromBlock, used);
    gCMemFile fileMemory;
    CQKGradient fromFile;
    if (Load(fileMemory, data, size))
    {
        (void)CQKGradient::IsQKGrad(&fileMemory);
        if (fromFile.InitialiseFromQKGrad(&fileMemory) == 0)
            Use(fromFile, used);
        CImage preview;
        if (fileMemory.SetFilePos(0) == 0)
            (void)CQKGradient::GetPreviewFromQKGrad(&fileMemory, &preview);
    }
    gCMemFile listMemory;
    gCArray<CQKGradient> list;
    if (Load(listMemory, data, size))
        (void)CGradientManager::ReadGradient(listMemory, list);
    for (long k = 0; k < list.GetSize(); ++k)
        Use(list[k], used);
    return 0;
}
