// The push button in a real palette window on an X server of the test's
// own, the pointer driven by xdotool: its highlight lights under the pointer
// and dims when the pointer leaves, and a click there restarts the
// application's click clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ButtonXvfbHarness.h"
#include "CImWidget.h"
#include "CQK3PushButton.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "CTimeStep.h"
#include "CTimer.h"
#include "CWidgetEffectBase.h"

namespace buttonxvfb
{
class CPushButtonXvfbTest : public CButtonPaletteTest
{
protected:
    // A push button of the shipped 24-pixel skin, 80 pixels long, with a
    // gradient highlight over it.
    std::string RootResource() const override
    {
        const std::string skin = std::string(PIGMORA_TEST_DATA) + "/../../resources/images/push-button-24.png";
        return "vers 1\n"
               "imag 130001 \"Push Button Skin 24\" \"" + skin + "\"\n"
               "widget imwg 7001 \"Test Push Button\"\n"
               "string imag \"Push Button Skin 24\"\nint stim 1\n"
               "int lbdn 1\nint vsbl 1\nint opct 1\n"
               "real xpos 20\nreal ypos 30\nreal xsiz 80\nreal ysiz 24\n"
               "values grdf 0 0.0 27 0 0.5 0.5 2 0xFF2060E0 0.0 0xFF2060E0 1.0 255 1\n";
    }
    uint32_t RootType() const override { return CImWidget::kTypeID; }
    void Bind() override
    {
        button = std::make_unique<CQK3PushButton>();
        ASSERT_EQ(button->SetupRoot(root, &target, 0, -1), 0);
        ASSERT_NE(button->m_pHighlightEffect, nullptr);
        ASSERT_NE(dynamic_cast<CTimeStep*>(root->GetUserObject(0)), nullptr);
    }
    void Unbind() override { button.reset(); }

    int32_t Highlight() const { return button->m_pHighlightEffect->Opacity(); }

    // The skin is a PNG.
    CQtImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
    std::unique_ptr<CQK3PushButton> button;
};

TEST_F(CPushButtonXvfbTest, HoveringLightsTheHighlightAndLeavingDimsIt)
{
    EXPECT_EQ(Highlight(), 0);
    ASSERT_TRUE(Xdotool("mousemove " + kOverButton));
    // 180 steps of a millisecond, shaped by the ramp's curve.
    Serve(2000, [&] { return Highlight() == 180; });
    EXPECT_EQ(backdrop->WidgetRollover(), root);
    EXPECT_EQ(Highlight(), 180);
    EXPECT_EQ(root->Opacity(), 255u) << "the button itself stays opaque";

    ASSERT_TRUE(Xdotool("mousemove " + kBesideButton));
    Serve(2000, [&] { return Highlight() == 0; });
    EXPECT_EQ(Highlight(), 0);
    EXPECT_EQ(target.NotesOf(msgControlRolloverOn).size(), 1u);
    EXPECT_EQ(target.NotesOf(msgControlRolloverOff).size(), 1u);
}

TEST_F(CPushButtonXvfbTest, AClickOverTheButtonRestartsTheClickClock)
{
    ASSERT_TRUE(Xdotool("mousemove " + kOverButton));
    Serve(2000, [&] { return Highlight() == 180; });
    m_pApp->m_nButtonClickMilliSeconds = uint32_t(CTimer::MilliSeconds()) - 100000u;
    PressThrough("click 1");
    EXPECT_FALSE(m_fForced);
    ASSERT_EQ(target.NotesOf(msgControlClicked).size(), 1u);
    EXPECT_LT(uint32_t(CTimer::MilliSeconds()) - m_pApp->m_nButtonClickMilliSeconds, 2000u);
}
} // namespace buttonxvfb
