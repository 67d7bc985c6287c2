#pragma once
// What the cursor manager's tests share: a tool whose cursor size, turn,
// tilt, aspect and the two settings the outline reads are the test's, a
// canvas widget that keeps every rectangle invalidated on it, and a pane
// fixture with a canvas on the main backdrop, the cursor widgets of the
// test's resource file and the manager registered as the interface's.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CCanvas.h"
#include "CHeadlessCursorService.h"
#include "CQK2CursorManager.h"
#include "CScopedService.h"
#include "CTabletServices.h"
#include "CTestTool.h"
#include "PaneTestSupport.h"

namespace cursortest
{
// A tool of any type with the cursor values the test sets.
class CCursorTool : public CTestTool
{
public:
    explicit CCursorTool(long type) : CTestTool(type) {}
    float CursorSize(const CTabletPoint&) override { return m_rDiameter; }
    float CursorRotation(const CTabletPoint&) override { return m_rTurn; }
    float CursorTilt(const CTabletPoint&) override { return m_rTilt; }
    float SingleDabAspect() const override { return m_rAspect; }
    float GetToolProperty(uint32_t id) override
    {
        if (id == CQK2CursorManager::kToolFlagSetting)
            return m_rFlag;
        if (id == CQK2CursorManager::kKnifeKindSetting)
            return m_rKind;
        return CTestTool::GetToolProperty(id);
    }
    float m_rDiameter = 40.0f;
    float m_rTurn = 0.0f;
    float m_rTilt = 1.0f;
    float m_rAspect = 1.0f;
    float m_rFlag = 0.0f;
    float m_rKind = 0.0f;
};

// The canvas's widget, keeping what was invalidated on it.
class CCanvasWidget : public CWidget
{
public:
    long InvalidateArea(const gCRect& rect, long redraw) override
    {
        if (m_fRecord && !rect.IsEmpty())
            m_aInvalid.push_back(rect);
        return CWidget::InvalidateArea(rect, redraw);
    }
    // Whether a pixel lies in a rectangle invalidated since the last clear.
    bool Covered(int32_t x, int32_t y) const
    {
        for (const gCRect& r : m_aInvalid)
            if (r.Contains(gCPoint(x, y)))
                return true;
        return false;
    }
    long Area() const
    {
        long a = 0;
        for (const gCRect& r : m_aInvalid)
            a += long(r.Width()) * long(r.Height());
        return a;
    }
    std::vector<gCRect> m_aInvalid;
    bool m_fRecord = true;
};

// The cursor widgets of the test's resource: the precise cursor in both
// sizes, the move cursor, the right-button cursor, the watercolour's two;
// and the custom cursor pictures.
inline std::string CursorResources()
{
    const std::string images = std::string(PIGMORA_TEST_DATA) + "/../../resources/images/";
    std::string text = "imag 9000 \"Cursor Picture\" \"" + images + "pane-close.png\"\n";
    for (int id : {34, 41, 35, 37, 125019, 125026, 125010, 125027})
        text += "widget imwg " + std::to_string(id) + " \"Cursor " + std::to_string(id) +
                "\"\nstring imag \"Cursor Picture\"\nint stim 1\nint vsbl 1\nint actv 0\nreal xpos 5\nreal ypos 6\n";
    text += "imag 54 \"Arrow Cursor Picture\" \"" + images + "pane-close.png\"\n";
    text += "imag 52 \"Damaged Cursor Picture\" \"" + images + "pane-close.png\"\n";
    return text;
}

class CCursorFixture : public panetest::CPaneFixture
{
protected:
    std::string Resources() const override { return panetest::Description() + CursorResources(); }

    void SetUp() override
    {
        CPaneFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(app.InitServices(), 0);
        CTabletPoint::m_fInverted = 0;
        CTabletServices::m_rGlobalWeight = 0.5f;
        CQK2CursorManager::m_nLastCustomID = -1;
        widget = new CCanvasWidget;
        (void)widget->SetVisibility(1, 0);
        (void)widget->SetSize(600, 500, 0);
        (void)widget->SetPosition(100, 50, 0);
        ASSERT_EQ(backdrop->AddChild(widget, 0), 0);
        canvas.m_pCanvasWidget = widget;
        canvas.m_nWidth = 600;
        canvas.m_nHeight = 500;
        canvas.m_rcView = gCRect(0, 0, 600, 500);
        manager = std::make_unique<CQK2CursorManager>();
        ASSERT_EQ(manager->SetUpCursors(), 0);
        manager->AttachToCanvas(&canvas);
        ui.m_pCursorManager = manager.get();
        Use(CToolBase::kOilBrush);
        widget->m_aInvalid.clear();
    }
    void TearDown() override
    {
        ui.m_pCursorManager = nullptr;
        manager.reset();
        canvas.m_pCanvasWidget = nullptr;
        canvas.m_pCurrentTool = nullptr;
        CPaneFixture::TearDown();
    }

    // The tool of that type made current.
    CCursorTool& Use(long type)
    {
        m_aTools.push_back(std::make_unique<CCursorTool>(type));
        canvas.m_pCurrentTool = m_aTools.back().get();
        return *m_aTools.back();
    }
    CCursorTool& Tool() { return *m_aTools.back(); }
    // The answer to the cursor id query for the widget, the slot preset.
    int32_t Ask(CWidget* under, int32_t preset = -1)
    {
        int32_t slot = preset;
        (void)ui.GetUIData(msgCursorIDQuery, under, int64_t(reinterpret_cast<intptr_t>(&slot)));
        return slot;
    }
    // A sample at a view point (the view is the document at scale 1).
    static CTabletPoint At(float x, float y)
    {
        CTabletPoint p;
        p.m_rX = x;
        p.m_rY = y;
        p.m_rPressure = 1.0f;
        return p;
    }

    CHeadlessCursorService cursors;
    CScopedService<CCursorService> m_InstallCursors{&cursors};
    CCanvas canvas;
    CCanvasWidget* widget = nullptr;
    std::unique_ptr<CQK2CursorManager> manager;
    std::vector<std::unique_ptr<CCursorTool>> m_aTools;
};
} // namespace cursortest
