#pragma once
#include <vector>

#include "CSelectionUtilsFace.h"

class CCanvasFace;
class CVTLBackdropFace;

// Selection utilities that record each outline rebuild; installed for its
// lifetime, the ones installed before come back afterwards.
class CFakeSelectionUtils : public CSelectionUtilsFace
{
public:
    CFakeSelectionUtils() : m_pPrevious(m_pInstalled) { m_pInstalled = this; }
    ~CFakeSelectionUtils() override { m_pInstalled = m_pPrevious; }
    CFakeSelectionUtils(const CFakeSelectionUtils&) = delete;
    CFakeSelectionUtils& operator=(const CFakeSelectionUtils&) = delete;

    void UpdateBackdropSelectionEdgeMap(CCanvasFace* canvas, CVTLBackdropFace* backdrop) override
    {
        m_aCalls.push_back({canvas, backdrop});
    }

    struct CCall
    {
        CCanvasFace* m_pCanvas;
        CVTLBackdropFace* m_pBackdrop;
    };
    std::vector<CCall> m_aCalls;

private:
    CSelectionUtilsFace* m_pPrevious;
};
