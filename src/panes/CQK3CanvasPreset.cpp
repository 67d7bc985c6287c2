#include "CQK3CanvasPreset.h"

long CQK3CanvasPreset::InitialiseFromPreset(const CQK3CanvasPreset* preset)
{
    if (!preset)
        return 6;
    if (preset != this)
        *this = *preset;
    return 0;
}

long CQK3CanvasPreset::InitialiseFromCanvasInfo(const CCanvasInfo* info,
                                                const CColouredPaperInfo* paper)
{
    if (!info)
        return 6;
    m_ciCanvasInfo = *info;
    // Only the copy handed on points at a coloured paper, and then at this
    // preset's own.
    m_ciCanvasInfo.m_pColouredPaper = nullptr;
    m_cpColouredPaper = paper ? *paper : CColouredPaperInfo::m_cpDefaultColouredPaper;
    return 0;
}

CCanvasInfo CQK3CanvasPreset::AttachedCanvasInfo()
{
    CCanvasInfo info = m_ciCanvasInfo;
    info.m_pColouredPaper = &m_cpColouredPaper;
    return info;
}
