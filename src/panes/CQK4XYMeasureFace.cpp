/*
 * Creates measures through a registered maker, fills their setup from a painting and files them
 * among a pane's controls.
 */
#include "CQK4XYMeasureFace.h"

#include "CProjectInfo.h"

namespace
{
CQK4XYMeasureFace::Maker& MeasureMaker()
{
    static CQK4XYMeasureFace::Maker maker = nullptr;
    return maker;
}
} // namespace

CQK4XYMeasureFace* CQK4XYMeasureFace::Make()
{
    Maker maker = MeasureMaker();
    return maker ? maker() : nullptr;
}

void CQK4XYMeasureFace::RegisterMaker(Maker maker)
{
    MeasureMaker() = maker;
}

CQK4XYMeasureFace::Maker CQK4XYMeasureFace::GetMaker()
{
    return MeasureMaker();
}

void CQK4XYMeasureFace::TakePainting(CQK4XYMeasureSetup& setup, const CProjectInfo& painting)
{
    setup.m_nWidth = painting.m_nWidth;
    setup.m_nHeight = painting.m_nHeight;
    setup.m_rResolution = painting.m_rResolution;
    // Painting units of 0 leave the setup's own: a setup at 2 stays 2, while units of 3 replace
    // it.
    if (painting.m_nUnits != 0)
        setup.m_nUnits = painting.m_nUnits;
}

long CQK4XYMeasureFace::MakeIn(CWidget* holder, gCCmdTarget* owner, CQK4XYMeasureSetup& setup, long id,
                               gCArray<CQK2Control*>& controls)
{
    CQK4XYMeasureFace* measure = Make();
    if (!measure)
        return 24;
    // Add runs only once SetupRoot has returned 0; after either failure the measure is still owned
    // here and is deleted.
    if (measure->SetupRoot(holder, owner, int64_t(reinterpret_cast<intptr_t>(&setup)), id) || controls.Add(measure))
    {
        delete measure;
        return 24;
    }
    return 0;
}
