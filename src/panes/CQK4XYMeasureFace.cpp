#include "CQK4XYMeasureFace.h"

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
