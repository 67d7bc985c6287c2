#pragma once
#include <cstdint>

#include "CQK4PointInputCustomData.h"
#include "CQK4XYMeasureSetup.h"
#include "gCArray.h"
#include "gCBaseObject.h"
#include "gCPoint.h"
#include "gCString.h"

// What a command hands the point input pane: the title (a string id, or
// the text when the id is -1), the measure's setup, and the keyed values
// that come back with the answer. The measure's setup is owned.
class CQK4PointInputSetup : public gCBaseObject
{
public:
    CQK4PointInputSetup(long titleID, gCPoint point);
    virtual ~CQK4PointInputSetup();
    CQK4PointInputSetup(const CQK4PointInputSetup&) = delete;
    CQK4PointInputSetup& operator=(const CQK4PointInputSetup&) = delete;

    int32_t m_nTitleID = -1;
    // The caller's own; the pane does not read it.
    gCPoint m_ptPoint;
    gCString m_csTitle;
    gCArray<CQK4PointInputCustomData> m_aCustomData;
    CQK4XYMeasureSetup* m_pMeasureSetup = nullptr;
};
