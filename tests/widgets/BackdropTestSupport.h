#pragma once
// What the backdrop's tests share: a window double holding a real
// backdrop, widgets that paint exact pixels, and a recorder of the
// application's messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AppDouble.h"
#include "CAlertService.h"
#include "CBackdrop.h"
#include "CHeadlessAlertService.h"
#include "CImNav.h"
#include "CImage.h"
#include "CScopedService.h"
#include "CWindowDouble.h"
#include "WidgetTestSupport.h"
#include "gCCmdTarget.h"

// A widget that sets every pixel of its rectangle to one value (no
// blending), or answers a failure instead; it notes which blend procedure
// was installed while it drew.
class CPaintWidget : public CWidget
{
public:
    static constexpr uint32_t kType = 0x74737470; // 'tstp'

    explicit CPaintWidget(uint32_t colour, gCRect rect) : m_nColour(colour)
    {
        (void)SetVisibility(1, 0);
        (void)SetPosition(rect.left, rect.top, 0);
        (void)SetSize(rect.Width(), rect.Height(), 0);
        (void)SetOpaqueThreshold(1);
    }
    uint32_t TypeID() const override { return kType; }
    long RenderArea(const gCRect& rect, CImage* image, uint32_t) override
    {
        m_fAlphaBlending = CPixel::m_pBlendProc == &CPixel::AlphaBlendProc;
        if (m_nResult)
            return m_nResult;
        CImNav nav(image, &rect);
        nav.Fill(CPixel(m_nColour));
        return 0;
    }

    uint32_t m_nColour;
    long m_nResult = 0;
    bool m_fAlphaBlending = false;
};

// Every message the application passes on, as "id data value".
class CMessageLog : public gCCmdTarget
{
public:
    long Message(uint32_t id, void* data, uint64_t value) override
    {
        m_aSeen.push_back({id, data, value});
        return 0;
    }
    struct SMessage
    {
        uint32_t id;
        void* data;
        uint64_t value;
        bool operator==(const SMessage&) const = default;
    };
    std::vector<SMessage> m_aSeen;
};

// A window double at (100, 50) on the desktop holding a backdrop of
// 200 × 100 whose creation is complete; the application double exists, and
// alerts are recorded.
class CBackdropFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CWidget::ResetGestureState();
        ASSERT_EQ(app.AddMessageTarget(&messages), 0);
        window = new CWindowDouble;
        backdrop = new CBackdrop;
        window->AttachBackdrop(backdrop, 0);
        ASSERT_EQ(backdrop->SetSize(200, 100, 0), 0);
        backdrop->CreationComplete();
    }
    void TearDown() override
    {
        while (CBackdrop::TopModal())
            (void)backdrop->EndModal();
        CAppBase::m_pMainWnd = nullptr;
        delete window;
        CWidget::ResetGestureState();
        CWindowBase::m_fActive = 0;
    }
    // The first line of every alert's text, then its message.
    std::vector<std::u16string> Alerts() const
    {
        std::vector<std::u16string> texts;
        for (const auto& a : alerts.Shown())
            texts.emplace_back(a.message.c_str());
        return texts;
    }
    uint32_t Pixel(int32_t x, int32_t y) { return backdrop->GetColourAtPoint(gCPoint(x, y)).m_nValue; }

    CAppDouble app;
    CMessageLog messages;
    CHeadlessAlertService alerts;
    CScopedService<CAlertService> m_InstallAlerts{&alerts};
    CWindowDouble* window = nullptr;
    CBackdrop* backdrop = nullptr;
};
