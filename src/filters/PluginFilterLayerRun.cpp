#include "PluginFilterLayerRun.h"

#include "CPSFilter.h"
#include "CPSFilterPluginManagerFace.h"
#include "CPluginFilterStartInfo.h"
#include "CPluginFilterTargetInfo.h"
#include "CShowSystemCursor.h"
#include "MessageIds.h"

namespace
{
int64_t Address(CPluginFilterTargetInfo& target)
{
    return int64_t(reinterpret_cast<intptr_t>(&target));
}

// Asks the layer side to put the layer back as it was.
void Restore(CPSFilterPluginManagerFace& manager, CPluginFilterTargetInfo& target)
{
    target.m_nWidth = target.m_nHeight = 0;
    (void)manager.SetBackboneData(msgPostFilter, &manager, Address(target)); // restoring cannot fail
}
} // namespace

long RunPluginFilterOnLayer(CPSFilter& filter, const CPluginFilterStartInfo& start, long repeat,
                            CPSFilterPluginManagerFace& manager)
{
    const CShowSystemCursor cursor;
    const long filterCase = filter.ChooseFilterCase(start.m_fSelection);
    const FilterCaseInfo* cases = filter.m_FilterCases;
    CPluginFilterTargetInfo target;
    target.m_nLayer = start.m_nLayer;
    target.m_nFilterID = start.m_nFilterID;
    target.m_fCopySource = 1;
    target.m_nHandling = cases[filterCase - 1].inputHandling;
    target.m_fOpaqueOnly = cases[filterCaseEditableTransparencyNoSelection - 1].outputHandling == 0 &&
                                   cases[filterCaseEditableTransparencyWithSelection - 1].outputHandling == 0
                               ? 1
                               : 0;
    target.m_fAutoMask = 1;
    target.m_fPlanarOutput = 0;
    target.m_rResolution = 72.0f;
    if (long r = manager.GetBackboneData(msgPrepareFilterTarget, &manager, Address(target)))
        return r;
    if (target.m_nWidth < 1 || target.m_nHeight < 1)
        return 0;
    if (target.m_Bounds.IsEmpty())
        target.m_Bounds = gCRect(0, 0, target.m_nWidth, target.m_nHeight);

    long result = 0;
    try
    {
        result = filter.ApplyFilter(target, repeat, &manager);
    }
    catch (...)
    {
        // The plug-in's own failure: nothing it did reaches the layer.
        Restore(manager, target);
        return 1;
    }
    // A run that did not complete leaves the layer as it was: a failure
    // reported to the user must not be applied as well.
    if (result != 0 || filter.m_fAbort)
    {
        Restore(manager, target);
        return result ? result : 4;
    }
    target.m_nHandling = cases[filterCase - 1].outputHandling;
    target.m_fAutoMask = CPSFilter::m_sFRec.autoMask;
    return manager.SetBackboneData(msgPostFilter, &manager, Address(target));
}
