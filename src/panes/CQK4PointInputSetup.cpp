/*
 * Ties the measure setup's lifetime to this record: allocated in the constructor, deleted in the
 * destructor.
 */
#include "CQK4PointInputSetup.h"

CQK4PointInputSetup::CQK4PointInputSetup(long titleID, gCPoint point)
    : m_nTitleID(int32_t(titleID)), m_ptPoint(point), m_pMeasureSetup(new CQK4XYMeasureSetup)
{
}

CQK4PointInputSetup::~CQK4PointInputSetup()
{
    delete m_pMeasureSetup;
    m_pMeasureSetup = nullptr;
    m_aCustomData.RemoveAll();
}
