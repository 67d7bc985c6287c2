// Gradients from outside: the input read as a gradient block (as the
// gradient collection and paintings hold it), as a gradient file with its
// preview, and as an image editor's gradient file. Every gradient read is
// drawn, written again (block and file) and read back to the same name,
// smoothness and points, bit for bit.
#include <cstdlib>
#include <cstring>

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

void ExpectSame(const CQKGradient& a, const CQKGradient& b)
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
    if (!same)
        std::abort();
}

// Drawn into a small strip, then written as a block and as a file and read
// back from each.
void Use(const CQKGradient& gradient)
{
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
    {
        gCMemFile memory;
        CQKGradient gradient;
        if (Load(memory, data, size) && gradient.LoadGradient(memory, int64_t(size)) == 0)
            Use(gradient);
    }
    {
        gCMemFile memory;
        CQKGradient gradient;
        if (Load(memory, data, size))
        {
            (void)CQKGradient::IsQKGrad(&memory);
            if (gradient.InitialiseFromQKGrad(&memory) == 0)
                Use(gradient);
            CImage preview;
            if (memory.SetFilePos(0) == 0)
                (void)CQKGradient::GetPreviewFromQKGrad(&memory, &preview);
        }
    }
    {
        gCMemFile memory;
        gCArray<CQKGradient> list;
        if (Load(memory, data, size))
            (void)CGradientManager::ReadGradient(memory, list);
        for (long k = 0; k < list.GetSize(); ++k)
            Use(list[k]);
    }
    return 0;
}
