// A container drawing one combined shadow for two panels, on a real X
// server: moving one panel recomputes its part of the combined shadow, and
// the screen keeps no stale shadow where it was.
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>

#include "CAppWindow.h"
#include "CBackdrop.h"
#include "CGradient.h"
#include "CRoRectWidget.h"
#include "CWidgetEffectLayerShadow.h"
#include "CWidgetEffectShadow.h"
#include "QtTestSupport.h"
#include "XvfbDesktop.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace layershadowwindowxvfbtest
{
constexpr uint32_t kPanel = 0xFFE0E0E0u;

// A panel of 60 × 40 whose shadow the container's layer shadow draws.
CRoRectWidget* Panel(CWidget* container, int32_t x, int32_t y)
{
    auto* panel = new CRoRectWidget;
    EXPECT_EQ(panel->SetClientColour(CPixel(kPanel), 0, 0), 0);
    EXPECT_EQ(panel->SetRadius(0.0f, 0, 0), 0);
    (void)panel->SetVisibility(1, 0);
    (void)panel->SetPosition(x, y, 0);
    (void)panel->SetSize(60, 40, 0);
    auto* shadow = new CWidgetEffectShadow;
    shadow->SetInLayerShadow(1);
    EXPECT_EQ(panel->AddEffectU(shadow, 0, 0), 0);
    EXPECT_EQ(container->AddChild(panel, 0), 0);
    return panel;
}

TEST_F(CXvfbDesktop, ALayerShadowFollowsAMovedPanelWithoutAStaleShadow)
{
    CAppWindow* window = NewWindow();
    auto* backdrop = new CBackdrop;
    backdrop->m_pGradient = new CGradient(CPixel(0xFF000040u), CPixel(0xFF80C0FFu));
    backdrop->m_nGradientOpacity = 255;
    auto* container = new CWidget;
    (void)container->SetVisibility(1, 0);
    (void)container->SetSize(300, 200, 0);
    auto* layer = new CWidgetEffectLayerShadow;
    ASSERT_EQ(layer->SetRadius(4.0f, 0), 0);
    ASSERT_EQ(layer->Opacity(255, 0), 0);
    ASSERT_EQ(container->AddEffectU(layer, 0, 0), 0);
    ASSERT_EQ(backdrop->AddChild(container, 0), 0);
    CRoRectWidget* moving = Panel(container, 60, 50);
    Panel(container, 180, 120);
    ASSERT_TRUE(ShowCentred(window, backdrop, u"Layer shadow"));
    backdrop->CreationComplete();
    ASSERT_EQ(backdrop->PassRedraw(), 0);

    auto shaded = [](const QImage& s, int x, int y) { return qBlue(s.pixel(x, y)) + 40 < qBlue(s.pixel(5, y)); };
    QImage shot =
        ClientShotWhen(window, [&](const QImage& s) { return s.pixel(90, 70) == kPanel && shaded(s, 124, 70); });
    EXPECT_TRUE(shaded(shot, 124, 70)) << "right of the first panel";
    EXPECT_TRUE(shaded(shot, 244, 140)) << "right of the second";
    EXPECT_EQ(shot.pixel(30, 70), shot.pixel(5, 70)) << "far from both";

    (void)moving->SetPosition(60, 130, 1);
    shot = ClientShotWhen(window, [&](const QImage& s) { return s.pixel(90, 150) == kPanel && shaded(s, 124, 150); });
    for (const auto& [x, y] : {std::pair{124, 70}, {90, 94}, {90, 70}})
        EXPECT_EQ(shot.pixel(x, y), shot.pixel(5, y)) << x << ", " << y << ": no stale shadow";
    EXPECT_TRUE(shaded(shot, 124, 150)) << "the moved panel's shadow";
    EXPECT_TRUE(shaded(shot, 244, 140)) << "the other panel keeps its shadow";
    window->DestroyWindow();
}
} // namespace layershadowwindowxvfbtest
