#pragma once
#include "CBackdropFace.h"
#include "CWindowBase.h"
#include "gCRect.h"

// A root widget with no widgets: it takes no event (every pass answers 0 and
// names no widget), draws nothing, has no cursor and no modal widget unless
// told; it keeps its size, and
// its points are its window's client points. Doubles derive from it and
// override what they record.
class CBackdropStub : public CBackdropFace
{
public:
    long SetupInterface() override { return 0; }
    void CreationComplete() override {}
    long PassKeyDown(CWidget*&, uint32_t) override { return 0; }
    long PassKeyUp(CWidget*&, uint32_t) override { return 0; }
    long PassTimer(CWidget*&, uint32_t) override { return 0; }
    long PassMouseMove(CWidget*&, gCPoint&) override { return 0; }
    long PassButtonDownL(CWidget*&, gCPoint&) override { return 0; }
    long PassButtonUpL(CWidget*&, gCPoint&) override { return 0; }
    long PassButtonDownM(CWidget*&, gCPoint&) override { return 0; }
    long PassButtonUpM(CWidget*&, gCPoint&) override { return 0; }
    long PassButtonDownR(CWidget*&, gCPoint&) override { return 0; }
    long PassButtonUpR(CWidget*&, gCPoint&) override { return 0; }
    long PassMouseWheel(CWidget*&, gCPoint, gCPoint&) override { return 0; }
    long PassGesture(CWidget*&, const gCPoint&, const CGestureData&, uint32_t) override { return 0; }
    long PassMessage(uint32_t, void*, uint64_t) override { return 0; }
    long PassHeartbeat() override { return 0; }
    long PassRolloverTest() override { return 0; }
    void BackdropClosing() override {}
    long SetSize(long width, long height, long) override
    {
        m_nWidth = width;
        m_nHeight = height;
        return 0;
    }
    void LocalToDesktop(gCPoint& point) const override
    {
        if (!m_pwndWindow)
            return;
        const gCRect client = m_pwndWindow->ClientArea();
        point.x += client.left;
        point.y += client.top;
    }
    long InvalidateClient(long) override { return 0; }
    gCPoint PositionerSize() const override { return m_ptPositionerSize; }
    gCString ResourceName() const override { return m_csResourceName; }
    long UpdateCursorPos() override { return 0; }
    void HideCursor() override {}
    void ShowCursor() override {}
    long IsCursorVisible() const override { return 0; }
    CWidget* CurrentCursor() const override { return nullptr; }
    long ModalWidgetUp() const override { return m_fModalUp; }

    // What ModalWidgetUp answers.
    long m_fModalUp = 0;
    // What PositionerSize and ResourceName answer.
    gCPoint m_ptPositionerSize;
    gCString m_csResourceName;
};

// Windows made without a root get a CBackdropStub while this lives; the
// maker that was installed before comes back afterwards.
class CDefaultBackdropStub
{
public:
    CDefaultBackdropStub() : m_pPrevious(CBackdropFace::m_pDefaultMaker)
    {
        CBackdropFace::m_pDefaultMaker = [] { return static_cast<CBackdropFace*>(new CBackdropStub); };
    }
    ~CDefaultBackdropStub() { CBackdropFace::m_pDefaultMaker = m_pPrevious; }
    CDefaultBackdropStub(const CDefaultBackdropStub&) = delete;
    CDefaultBackdropStub& operator=(const CDefaultBackdropStub&) = delete;

private:
    CBackdropFace* (*m_pPrevious)();
};
