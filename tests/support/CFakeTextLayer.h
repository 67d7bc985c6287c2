#pragma once
#include <vector>

#include "CLayerFactory.h"
#include "CTextLayerFace.h"

// A text layer as the canvas's tests need one: its text frame is the
// rectangle the test gives it (document pixels); it keeps every press it is
// handed (answering m_nPressResult), the text origin and whether it is
// editable.
class CFakeTextLayer : public CTextLayerFace
{
public:
    long ButtonDownL(CWidget*, CWidget*&, gCPoint& point) override
    {
        m_aPresses.push_back(point);
        return m_nPressResult;
    }
    long PointInText(const gCRPoint& point) override
    {
        return point.x >= float(m_rcText.left) && point.x < float(m_rcText.right) &&
               point.y >= float(m_rcText.top) && point.y < float(m_rcText.bottom);
    }
    void SetInitialTextOrigin(const gCRPoint& point) override { m_ptOrigin = point; }
    void SetTextEditable(long editable) override { m_fEditable = editable; }
    long TextEditable() const override { return m_fEditable; }
    long DoUndo() override
    {
        ++m_nUndos;
        return 0;
    }
    long InvalidateSelectionArea(long) override
    {
        ++m_nSelectionInvalidations;
        return 0;
    }

    static CLayerBase* Make() { return new CFakeTextLayer(); }
    // Its blocks begin as a text layer's do, so a stored one reads back as
    // a text layer.
    uint32_t FileBlockHeaderID() const override { return kTextDataBlockID; }
    long HeartbeatProc(CWidget*) override
    {
        ++m_nHeartbeats;
        return m_nHeartbeatResult;
    }
    // Clipboard operations are counted and answer m_nClipboardResult.
    long DoCopy() override { return ++m_nCopies, m_nClipboardResult; }
    long DoCut() override { return ++m_nCuts, m_nClipboardResult; }
    long DoPaste() override { return ++m_nPastes, m_nClipboardResult; }
    int m_nCopies = 0;
    int m_nCuts = 0;
    int m_nPastes = 0;
    long m_nClipboardResult = 0;
    int m_nHeartbeats = 0;
    long m_nHeartbeatResult = 0;

    gCRect m_rcText;
    std::vector<gCPoint> m_aPresses;
    long m_nPressResult = 0;
    gCRPoint m_ptOrigin{-1.0f, -1.0f};
    long m_fEditable = 0;
    long m_nUndos = 0;
    long m_nSelectionInvalidations = 0;
};

// The fake is the text layer the document makes while one of these lives.
class CScopedFakeTextMaker : public CScopedLayerMaker
{
public:
    CScopedFakeTextMaker() : CScopedLayerMaker(CLayerBase::kLayerText, &CFakeTextLayer::Make) {}
};
