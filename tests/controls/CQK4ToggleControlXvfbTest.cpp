// The toggle in a real palette window on an X server of the test's own,
// clicked with xdotool: a click on it turns it on and reports 1.0, and a
// click on its button turns it off again and reports 0.0.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ButtonXvfbHarness.h"
#include "CQK3PushButton.h"
#include "CQK4ToggleControl.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"

namespace buttonxvfb
{
// The toggle's target: notes the value each report carried (the address is
// only valid during the call).
class CToggleTarget : public CButtonTarget
{
public:
    long ProcessData(uint32_t code, const void* data, int64_t value, long flag) override
    {
        if (code == msgControlValueChanged && value)
            m_aValues.push_back(*reinterpret_cast<const float*>(intptr_t(value)));
        return CButtonTarget::ProcessData(code, data, value, flag);
    }
    std::vector<float> m_aValues;
};

class CToggleXvfbTest : public CButtonPaletteTest
{
protected:
    // A toggle 130 × 34 (its label plays no part here) with, at its right,
    // its button showing the shipped 24-pixel skin (the application has no
    // resource file here, so the button keeps its own picture and shows no
    // mark).
    std::string RootResource() const override
    {
        const std::string images = std::string(PIGMORA_TEST_DATA) + "/../../resources/images/";
        return "vers 1\n"
               "imag 130001 \"Push Button Skin 24\" \"" + images + "push-button-24.png\"\n"
               "widget wdgt 7001 \"Test Toggle\"\n"
               "int vsbl 1\nint opct 1\nint lbdn 1\n"
               "real xpos 20\nreal ypos 30\nreal xsiz 130\nreal ysiz 34\n"
               "hier imwg \"Toggle Button\"\n"
               "widget imwg 150302 \"Toggle Button\"\n"
               "string imag \"Push Button Skin 24\"\n"
               "int vsbl 1\nint opct 1\nint lbdn 1\n"
               "values shad 0 0xFF000000 3.0 2 2 120 0 0\n"
               "values grdf 0 0.0 27 0 0.5 0.5 0 255 1\n"
               "real xsiz 24\nreal ysiz 24\nint xpsd 1\nint xgrd 1\nreal xpos 6\nreal ypos 5\n"
               "hier mkwg \"Toggle Icon\"\n"
               "widget mkwg 130303 \"Toggle Icon\"\n"
               "int vsbl 1\nint actv 0\nreal xsiz 16\nreal ysiz 16\nint xcnt 1\nint ycnt 1\n";
    }
    uint32_t RootType() const override { return CWidget::kTypeID; }
    void Bind() override
    {
        toggle = std::make_unique<CQK4ToggleControl>();
        ASSERT_EQ(toggle->SetupRoot(root, &values, 0, -1), 0);
        ASSERT_NE(toggle->Button(), nullptr);
    }
    void Unbind() override { toggle.reset(); }

    // Clicks with xdotool, serving the application until the toggle's press
    // loop is over and a report came, or the patience ran out.
    void ClickThrough(size_t reports)
    {
        m_fForced = false;
        m_Watchdog.start(kLoopPatienceMs);
        CXdotool run("click 1");
        EXPECT_TRUE(Eventually([&]
                               { return values.m_aValues.size() >= reports && CBackdrop::TopModal() == nullptr; }))
            << "no report came";
        EXPECT_TRUE(Eventually([&] { return run.Done(); }));
        EXPECT_EQ(run.Result(), 0);
        m_Watchdog.stop();
        EXPECT_FALSE(m_fForced);
    }

    CQtImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
    CToggleTarget values;
    std::unique_ptr<CQK4ToggleControl> toggle;
};

TEST_F(CToggleXvfbTest, AClickTurnsItOnAndAClickOnItsButtonOffAgain)
{
    ASSERT_TRUE(Xdotool("mousemove " + kOverButton));
    ASSERT_TRUE(Eventually([&] { return backdrop->WidgetRollover() == root; }));
    ClickThrough(1);
    EXPECT_EQ(toggle->State(), 1);
    EXPECT_EQ(values.m_aValues, std::vector<float>{1.0f});
    EXPECT_EQ(toggle->Button()->m_nLockState, 1) << "held lit while on";

    // The button lies 30 to 6 pixels before the toggle's right edge.
    const std::string onButton =
        std::to_string(kPaletteX + kRootX + 130 - 18) + " " + std::to_string(kPaletteY + kRootY + 17);
    ASSERT_TRUE(Xdotool("mousemove " + onButton));
    ASSERT_TRUE(Eventually([&] { return backdrop->WidgetRollover() == toggle->Button()->Root(); }));
    ClickThrough(2);
    EXPECT_EQ(toggle->State(), 0);
    EXPECT_EQ(values.m_aValues, (std::vector<float>{1.0f, 0.0f}));
    EXPECT_EQ(values.NotesOf(msgControlPressed).size(), 0u) << "a toggle reports no press";
}
} // namespace buttonxvfb
