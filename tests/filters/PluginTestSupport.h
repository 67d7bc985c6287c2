#pragma once
// A layer stack for filter runs: a layer manager over the canvas, backbone
// and undo doubles, the plug-in manager that relays a run's requests to it
// as the backbone does, an application double for the abort test and an
// alert service that records the reports.
#include <cstdint>
#include <string>
#include <vector>

#include "AppDouble.h"
#include "CAlertService.h"
#include "CFakeBackbone.h"
#include "CFakeCanvas.h"
#include "CFakeRenderer.h"
#include "CHeadlessAlertService.h"
#include "CImage.h"
#include "CImage16.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CPSFilterPluginManagerFace.h"
#include "CPluginFilterTargetImageData.h"
#include "MessageIds.h"
#include "CPaintCellNav.h"
#include "CRecordingModule.h"
#include "CRecordingUndoRecorder.h"
#include "CScopedService.h"
#include "gCProgress.h"

// The manager as the run sees it: requests go to the layer manager, as the
// backbone relays them, and bundles are looked up by index.
class CTestPluginManager : public CPSFilterPluginManagerFace
{
public:
    explicit CTestPluginManager(gCCmdTarget& layers) : m_Layers(layers) {}
    long GetBackboneData(uint32_t id, const void* data, int64_t value) override
    {
        m_aRequests.push_back(id);
        if (id == msgFilterImageData)
            if (auto* exchange = reinterpret_cast<CPluginFilterTargetImageData*>(static_cast<intptr_t>(value)))
                m_aExchangeRects.push_back(exchange->m_Rect);
        return m_Layers.ProcessData(id, data, value, 0);
    }
    long SetBackboneData(uint32_t id, const void* data, int64_t value) override
    {
        m_aRequests.push_back(id);
        return m_Layers.ProcessData(id, data, value, 1);
    }
    gCString GetDLLBundlePath(long index) const override
    {
        return index >= 0 && size_t(index) < m_aBundles.size() ? gCString(m_aBundles[size_t(index)].c_str())
                                                              : gCString();
    }
    std::vector<std::string> m_aBundles;
    std::vector<uint32_t> m_aRequests;
    // The source rectangle of every pixel request, in order.
    std::vector<gCRect> m_aExchangeRects;

private:
    gCCmdTarget& m_Layers;
};

// The application double keeping the titles of the progress displays
// opened.
class CProgressCountingApp : public CAppDouble
{
public:
    long Message(uint32_t id, void* data, uint64_t value) override
    {
        if (id == gCProgress::kOpen && data)
            m_aProgressTitles.push_back(static_cast<gCProgress*>(data)->GetTitle().Ascii().c_str());
        return CAppDouble::Message(id, data, value);
    }
    std::vector<std::string> m_aProgressTitles;
};

class PluginLayerFixture
{
public:
    explicit PluginLayerFixture(int32_t width = 6, int32_t height = 4, long layers = 1)
        : m_nWidth(width), m_nHeight(height), m_Mask(width, height)
    {
        m_Canvas.m_nWidth = width;
        m_Canvas.m_nHeight = height;
        m_Canvas.m_pLayerManager = &m_Manager;
        m_Canvas.m_pComposite = &m_Composite;
        m_Canvas.m_pSelectionMask = &m_Mask;
        m_Manager.m_pCanvas = &m_Canvas;
        m_Backbone.m_pCanvas = &m_Canvas;
        m_Backbone.m_pRenderer = &m_Renderer;
        m_Backbone.m_pUndo = &m_Undo;
        (void)m_Composite.Create(width, height);
        for (long i = 0; i < layers; ++i)
            (void)m_Manager.AddLayerNoUndo(i, CLayerBase::kLayerPaint);
        m_Manager.SetActiveLayer(0);
        m_Manager.RebuildLayerGroupInfo();
    }
    CLayer* PaintLayer(long i) { return dynamic_cast<CLayer*>(m_Manager.Layer(i)); }
    // Every cell of the layer a colour of its own, alpha included.
    void Paint(long i)
    {
        CPaintCellNav nav(&PaintLayer(i)->PaintCellMap(), nullptr);
        for (int32_t y = 0; y < m_nHeight; ++y)
            for (int32_t x = 0; x < m_nWidth; ++x)
            {
                CPaintCell cell;
                cell.m_pxColour = CPixel(uint32_t(0xFF000000u | uint32_t(x * 7 & 0xFF) << 16 |
                                                  uint32_t(y * 5 & 0xFF) << 8 | uint32_t((x + y) & 0xFF)));
                nav.SetRandomCell(x, y, &cell);
            }
    }
    // The colours of the layer's cells, row by row.
    std::vector<uint32_t> Colours(long i)
    {
        std::vector<uint32_t> all;
        all.reserve(size_t(m_nWidth) * size_t(m_nHeight));
        CPaintCellNav nav(&PaintLayer(i)->PaintCellMap(), nullptr);
        for (int32_t y = 0; y < m_nHeight; ++y)
            for (int32_t x = 0; x < m_nWidth; ++x)
            {
                const CPaintCell* c = nav.GetRandomCell(x, y);
                all.push_back(c ? c->m_pxColour.m_nValue : 0u);
            }
        return all;
    }

    int32_t m_nWidth, m_nHeight;
    CProgressCountingApp m_App;
    CHeadlessAlertService m_Alerts;
    CScopedService<CAlertService> m_AlertScope{&m_Alerts};
    CLayerManager m_Manager;
    CFakeCanvas m_Canvas;
    CImage m_Composite;
    CImage16 m_Mask;
    CFakeRenderer m_Renderer;
    CRecordingUndoRecorder m_Undo;
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    CRecordingModule m_UI;
    CScopedUIModule m_UIScope{&m_UI};
    CTestPluginManager m_PluginManager{m_Manager};
};
