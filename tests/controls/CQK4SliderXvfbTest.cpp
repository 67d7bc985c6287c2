// The slider the build ships in a real palette window on an X server of the
// test's own, driven by xdotool as a person drives it: the value follows a
// dragged grip along the whole travel and stops at both ends, a grip held
// still costs next to no processor time, and typed entry moves along a ring
// of two sliders with Tab.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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
        {
            m_aValues.push_back(*reinterpret_cast<const float*>(intptr_t(value)));
            if (m_fnOnValue)
                m_fnOnValue(m_aValues.back());
        }
        return CRecordingModule::ProcessData(code, data, value, flag);
    }
    std::vector<float> m_aValues;
    std::function<void(float)> m_fnOnValue;
};

// A moment, and the processor time the process had spent by then.
struct STime
{
    Clock::time_point at;
    double cpuMs = 0.0;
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

// A grip held still waits on events between heartbeats: the process must
// not spin meanwhile.
TEST_F(CSliderXvfbTest, AGripHeldStillLeavesTheProcessorIdle)
{
    // A second into the hold, from the report of the still point; the
    // timer fires inside the drag's own loop.
    STime from{}, to{};
    values.m_fnOnValue = [&](float v)
    {
        if (v != 14.0f / 88.0f || from.cpuMs != 0.0)
            return;
        from = {Clock::now(), ProcessCpuMilliSeconds()};
        QTimer::singleShot(1000, [&] { to = {Clock::now(), ProcessCpuMilliSeconds()}; });
    };
    PressScript("mousemove " + Along(86) + " sleep 0.2 mousedown 1 sleep 0.2 mousemove " + Along(100) +
                " sleep 1.5 mouseup 1");
    values.m_fnOnValue = nullptr;
    ASSERT_NE(from.cpuMs, 0.0) << "the drag never reached the still point";
    ASSERT_NE(to.cpuMs, 0.0) << "the hold ended before a second had passed";
    const double held = std::chrono::duration<double, std::milli>(to.at - from.at).count();
    const double cpu = to.cpuMs - from.cpuMs;
    EXPECT_LT(cpu / held, 0.10) << cpu << " ms of processor time over " << held << " ms held";
    EXPECT_FLOAT_EQ(slider->Value(), 14.0f / 88.0f);
}
} // namespace buttonxvfb

namespace buttonxvfb
{
// Two shipped sliders, one above the other, linked into a ring: typed entry
// starts at a press on the upper one's value and Tab takes it to the lower.
class CSliderRingXvfbTest : public CButtonPaletteTest
{
protected:
    static constexpr int kLowerY = 40;

    std::string RootResource() const override
    {
        return "widget wdgt 7001 \"Slider Ring Pane\"\n"
               "int vsbl 1\nint lbdn 1\nint kydn 1\nreal xsiz 260\nreal ysiz 80\n";
    }
    uint32_t RootType() const override { return CWidget::kTypeID; }
    gCPoint PaletteSize() const override { return gCPoint(280, 100); }
    void Bind() override
    {
        ASSERT_EQ(m_pApp->InitResFile(), 0);
        ASSERT_EQ(textwidgets::RegisterWidgetKinds(), 0);
        for (int k = 0; k < 2; ++k)
        {
            CWidget* tree = CWidgetConstructor::Construct(150320, CWidget::kTypeID, root, nullptr);
            ASSERT_NE(tree, nullptr);
            if (k == 1)
                (void)tree->SetYPos(kLowerY, 0);
            sliders[k] = std::make_unique<CQK4Slider>();
            ASSERT_EQ(sliders[k]->SetupRoot(tree, &values[k], 0, -1), 0);
        }
        sliders[0]->m_pNextSlider = sliders[1].get();
        sliders[1]->m_pPreviousSlider = sliders[0].get();
        sliders[1]->m_pNextSlider = sliders[0].get();
        sliders[0]->m_pPreviousSlider = sliders[1].get();
    }
    void Unbind() override
    {
        for (auto& s : sliders)
            s.reset();
    }

    CQtImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
    CSliderTarget values[2];
    std::unique_ptr<CQK4Slider> sliders[2];
};

TEST_F(CSliderRingXvfbTest, TypedEntryMovesAlongTheRing)
{
    // The entry button lies over the value box, at 190..244 across.
    const std::string upperValue = std::to_string(kPaletteX + 217) + " " + std::to_string(kPaletteY + 15);
    ASSERT_TRUE(Xdotool("mousemove " + upperValue + " sleep 0.2 click 1 sleep 0.3"));
    ASSERT_TRUE(Eventually([&] { return CBackdrop::TopModal() == sliders[0]->ValueBox()->TextEdit(); }));
    ASSERT_TRUE(Xdotool("type 37"));
    Serve(200);
    ASSERT_TRUE(Xdotool("key Tab"));
    ASSERT_TRUE(Eventually([&] { return !values[0].m_aValues.empty(); }));
    EXPECT_FLOAT_EQ(values[0].m_aValues.back(), 0.37f);
    ASSERT_TRUE(Eventually([&] { return CBackdrop::TopModal() == sliders[1]->ValueBox()->TextEdit(); }));
    // "type" takes every word after it as text: the key goes separately.
    ASSERT_TRUE(Xdotool("type 80"));
    Serve(200);
    ASSERT_TRUE(Xdotool("key Return"));
    ASSERT_TRUE(Eventually([&] { return !values[1].m_aValues.empty(); }));
    EXPECT_FLOAT_EQ(values[1].m_aValues.back(), 0.8f);
    EXPECT_EQ(values[0].m_aValues.size(), 1u);
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
}
} // namespace buttonxvfb
