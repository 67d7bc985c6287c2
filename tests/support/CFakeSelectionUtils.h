#pragma once
#include <string>
#include <vector>

#include "CSelectionUtilsFace.h"

class CCanvasFace;
class CImage;
class CLayerBase;
class CVTLBackdropFace;

// Selection utilities that record each outline rebuild and the name of each
// selection command, answering m_nResult, and measure the selection as
// m_rcExtents; installed for its lifetime, the ones installed before come
// back afterwards.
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

    long SelectAll(CCanvasFace*, CLayerBase* layer) override { return Note("SelectAll", layer); }
    long DeselectAll(CCanvasFace*) override { return Note("DeselectAll", nullptr); }
    long InvertSelection(CCanvasFace*) override { return Note("InvertSelection", nullptr); }
    long CopyAlphaToSelection(CCanvasFace*, CLayerBase* layer) override
    {
        return Note("CopyAlphaToSelection", layer);
    }
    gCRect SelectionExtents(CCanvasFace*) override
    {
        m_aCommands.push_back("SelectionExtents");
        return m_rcExtents;
    }

    long RenderMarquee(CCanvasFace* canvas, CVTLBackdropFace*, const gCRect& rect,
                       CImage* image) override
    {
        m_aMarquees.push_back({canvas, rect, image});
        return 0;
    }

    void InvalidateMarquee(CCanvasFace*, CVTLBackdropFace* backdrop, long first, long second) override
    {
        m_aInvalidations.push_back({backdrop, first, second});
    }
    struct CInvalidation
    {
        CVTLBackdropFace* m_pBackdrop;
        long m_nFirst;
        long m_nSecond;
    };
    std::vector<CInvalidation> m_aInvalidations;

    std::vector<std::string> m_aCommands;
    // Every marquee drawn: the canvas, the rectangle and the image.
    struct CMarquee
    {
        CCanvasFace* m_pCanvas;
        gCRect m_rcArea;
        CImage* m_pImage;
    };
    std::vector<CMarquee> m_aMarquees;
    // The layer of the last command that takes one.
    CLayerBase* m_pLayer = nullptr;
    long m_nResult = 0;
    gCRect m_rcExtents;

    struct CCall
    {
        CCanvasFace* m_pCanvas;
        CVTLBackdropFace* m_pBackdrop;
    };
    std::vector<CCall> m_aCalls;

private:
    long Note(const char* name, CLayerBase* layer)
    {
        m_aCommands.push_back(name);
        if (layer)
            m_pLayer = layer;
        return m_nResult;
    }

    CSelectionUtilsFace* m_pPrevious;
};
