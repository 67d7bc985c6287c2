// A rounded panel casting a soft shadow over a window's gradient background,
// on a real X server: the shadow shows beside the panel, and moving the
// panel takes the old shadow off the screen.
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>

#include "CAppWindow.h"
#include "CBackdrop.h"
#include "CGradient.h"
#include "CImNav.h"
#include "CRoRectWidget.h"
#include "CWidgetEffectShadow.h"
#include "QtTestSupport.h"
#include "XvfbDesktop.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace effectwindowxvfbtest
{
constexpr uint32_t kPanel = 0xFFE0E0E0u;

TEST_F(CXvfbDesktop, ARoundedPanelCastsAShadowThatFollowsItWhenMoved)
{
    CAppWindow* window = NewWindow();
    auto* backdrop = new CBackdrop;
    // A vertical gradient from dark blue to light blue: every column of a
    // row shows the same colour, so a shadow shows against column 5.
    backdrop->m_pGradient = new CGradient(CPixel(0xFF000040u), CPixel(0xFF80C0FFu));
    backdrop->m_nGradientOpacity = 255;
    auto* panel = new CRoRectWidget;
    ASSERT_EQ(panel->SetClientColour(CPixel(kPanel), 0, 0), 0);
    ASSERT_EQ(panel->SetRadius(10.0f, 0, 0), 0);
    (void)panel->SetVisibility(1, 0);
    (void)panel->SetPosition(60, 50, 0);
    (void)panel->SetSize(100, 60, 0);
    auto* shadow = new CWidgetEffectShadow;
    ASSERT_EQ(shadow->SetRadius(4.0f, 0), 0);
    ASSERT_EQ(shadow->Opacity(255, 0), 0);
    ASSERT_EQ(panel->AddEffectU(shadow, 0, 0), 0);
    ASSERT_NE(shadow->Mask(), nullptr) << "the rounded picture casts a shaped shadow";
    ASSERT_EQ(backdrop->AddChild(panel, 0), 0);
    ASSERT_TRUE(ShowCentred(window, backdrop, u"Shadow"));
    backdrop->CreationComplete();
    ASSERT_EQ(backdrop->PassRedraw(), 0);

    QImage shot = ClientShotWhen(window, [](const QImage& s) { return s.pixel(110, 80) == kPanel; });
    // Right of the panel and below it, inside the moved shadow; a corner of
    // the panel's rectangle outside its rounding shows the background.
    for (const auto& [x, y] : {std::pair{164, 80}, {110, 114}})
    {
        EXPECT_LT(qBlue(shot.pixel(x, y)) + 40, qBlue(shot.pixel(5, y))) << x << ", " << y << ": in shadow";
        EXPECT_EQ(shot.pixel(x, y), backdrop->GetColourAtPoint(gCPoint(x, y)).Value() | 0xFF000000u);
    }
    EXPECT_EQ(shot.pixel(60, 50), shot.pixel(5, 50)) << "outside the rounded corner";
    EXPECT_EQ(shot.pixel(250, 30), shot.pixel(5, 30)) << "far from the panel";

    // Moved, the panel takes its shadow along: where the old one lay the
    // background shows again.
    (void)panel->SetPosition(170, 90, 1);
    shot = ClientShotWhen(window, [](const QImage& s) { return s.pixel(220, 120) == kPanel; });
    for (const auto& [x, y] : {std::pair{164, 80}, {110, 114}, {110, 80}})
        EXPECT_EQ(shot.pixel(x, y), shot.pixel(5, y)) << x << ", " << y << ": no stale shadow";
    EXPECT_LT(qBlue(shot.pixel(274, 120)) + 40, qBlue(shot.pixel(5, 120))) << "the new shadow";
    window->DestroyWindow();
}
} // namespace effectwindowxvfbtest
