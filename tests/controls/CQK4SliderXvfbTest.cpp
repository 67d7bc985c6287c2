// The slider the build ships in a real palette window on an X server of the
// test's own, its grip dragged by xdotool as a person drags it: the value
// follows the pointer along the whole travel and stops at both ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ButtonXvfbHarness.h"
#include "CQK4Slider.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "CWidgetConstructor.h"
#include "TextWidgetKinds.h"

namespace buttonxvfb
{
// The slider's target: the value each set report carried.
class CSliderTarget : public CRecordingModule
{
public:
    long ProcessData(uint32_t code, const void* data, int64_t value, long flag) override
    {
        if (code == msgControlValueChanged && value)
            m_aValues.push_back(*reinterpret_cast<const float*>(intptr_t(value)));
        return CRecordingModule::ProcessData(code, data, value, flag);
    }
    std::vector<float> m_aValues;
};

// The palette's area holds the shipped slider at its top left; its grip,
// 12 wide, travels 88 pixels from x 80, 15 pixels down (the slider is wider
// than the palette: the pointer may leave the window while it drags).
class CSliderXvfbTest : public CButtonPaletteTest
{
protected:
    std::string RootResource() const override
    {
        return "widget wdgt 7001 \"Slider Test Pane\"\n"
               "int vsbl 1\nint lbdn 1\nint kydn 1\nreal xsiz 160\nreal ysiz 100\n";
    }
    uint32_t RootType() const override { return CWidget::kTypeID; }
    void Bind() override
    {
        ASSERT_EQ(m_pApp->InitResFile(), 0);
        ASSERT_EQ(textwidgets::RegisterWidgetKinds(), 0);
        CWidget* tree = CWidgetConstructor::Construct(150320, CWidget::kTypeID, root, nullptr);
        ASSERT_NE(tree, nullptr);
        slider = std::make_unique<CQK4Slider>();
        ASSERT_EQ(slider->SetupRoot(tree, &values, 0, -1), 0);
        ASSERT_EQ(slider->Travel(), 88);
        float start = 0.0f;
        ASSERT_EQ(slider->ProcessData(msgControlValue, nullptr, int64_t(reinterpret_cast<intptr_t>(&start)), 1), 0);
    }
    void Unbind() override { slider.reset(); }

    static std::string OnScreen(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
    // Along the grip's row, x in the slider's coordinates.
    static std::string Along(int x) { return OnScreen(kPaletteX + x, kPaletteY + 15); }

    void PressScript(const std::string& script)
    {
        m_fForced = false;
        m_Watchdog.start(kLoopPatienceMs);
        EXPECT_TRUE(Xdotool(script)) << script;
        EXPECT_TRUE(Eventually(
            [&] { return !m_pApp->AnyButtonStillDown() && CBackdrop::TopModal() == nullptr; }));
        Serve(50);
        m_Watchdog.stop();
        EXPECT_FALSE(m_fForced) << "the drag did not end with the release";
    }

    CQtImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
    CSliderTarget values;
    std::unique_ptr<CQK4Slider> slider;
};

TEST_F(CSliderXvfbTest, DraggingTheGripCoversTheWholeTravel)
{
    // Grabbed at its centre (x 86 at 0): 44 pixels on is halfway, and far
    // past either end the value stops at 1 and then at 0.
    PressScript("mousemove " + Along(86) + " sleep 0.2 mousedown 1 sleep 0.2 mousemove " + Along(130) +
                " sleep 0.3 mousemove " + Along(400) + " sleep 0.3 mousemove " + Along(2) +
                " sleep 0.3 mouseup 1");
    ASSERT_GE(values.m_aValues.size(), 3u);
    EXPECT_NE(std::find(values.m_aValues.begin(), values.m_aValues.end(), 0.5f), values.m_aValues.end());
    EXPECT_EQ(*std::max_element(values.m_aValues.begin(), values.m_aValues.end()), 1.0f);
    EXPECT_EQ(values.m_aValues.back(), 0.0f);
    EXPECT_EQ(slider->Value(), 0.0f);
    EXPECT_EQ(slider->Root()->FindByID(uint32_t(CQK4Slider::kGripID))->ClientRect().left, 80);
}
} // namespace buttonxvfb
