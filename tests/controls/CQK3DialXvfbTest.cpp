// A signed dial and a block slider, as the build ships them, in a palette
// window of their own on an X server of the test's own, driven by xdotool
// as a person drives them: a circular drag round the gauge takes the value
// smoothly from its minimum to its maximum, a click on the sign button
// negates it, and the block dragged to its right end reports 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ButtonXvfbHarness.h"
#include "CQK3BlockSlider.h"
#include "CQK3DialControl.h"
#include "CQK3DialWidget.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "CWidgetConstructor.h"
#include "TextWidgetKinds.h"

namespace buttonxvfb
{
// Each value a control reported.
class CValueTarget : public CRecordingModule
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

// The pane holds the dial at its top left and the block slider under it,
// at (0, 90).
class CDialPaneXvfbTest : public CButtonPaletteTest
{
protected:
    static constexpr int kBlockY = 90;

    std::string RootResource() const override
    {
        return "widget wdgt 7001 \"Dial Test Pane\"\n"
               "int vsbl 1\nint lbdn 1\nint kydn 1\nreal xsiz 240\nreal ysiz 120\n";
    }
    uint32_t RootType() const override { return CWidget::kTypeID; }
    gCPoint PaletteSize() const override { return gCPoint(260, 130); }
    void Bind() override
    {
        ASSERT_EQ(m_pApp->InitResFile(), 0);
        ASSERT_EQ(textwidgets::RegisterWidgetKinds(), 0);
        CWidget* dialTree = CWidgetConstructor::Construct(130121, CWidget::kTypeID, root, nullptr);
        ASSERT_NE(dialTree, nullptr);
        dial = std::make_unique<CQK3DialControl>();
        ASSERT_EQ(dial->SetupRoot(dialTree, &dialValues, 0, -1), 0);
        ASSERT_EQ(dial->SetAllowNegative(1, 0), 0);
        float start = 0.0f;
        ASSERT_EQ(dial->ProcessData(msgControlValue, nullptr, int64_t(reinterpret_cast<intptr_t>(&start)), 1), 0);

        CWidget* blockTree = CWidgetConstructor::Construct(130550, CImWidget::kTypeID, root, nullptr);
        ASSERT_NE(blockTree, nullptr);
        (void)blockTree->SetYPos(kBlockY, 0);
        block = std::make_unique<CQK3BlockSlider>();
        ASSERT_EQ(block->SetupRoot(blockTree, &blockValues, 0, -1), 0);
        ASSERT_EQ(block->ProcessData(msgControlValue, nullptr, int64_t(reinterpret_cast<intptr_t>(&start)), 1), 0);
    }
    void Unbind() override
    {
        dial.reset();
        block.reset();
    }

    // A point of a widget, on the screen (the palette's area starts at its
    // window's corner).
    static std::string OnScreen(CWidget* widget, gCPoint local)
    {
        widget->LocalToBackdrop(local);
        return std::to_string(kPaletteX + local.x) + " " + std::to_string(kPaletteY + local.y);
    }

    // A point 36 pixels out from the gauge's centre, that many degrees
    // round from its left over its top, on the screen.
    static std::string RoundTheGauge(CWidget* gauge, double degrees)
    {
        const double cx = 49.5, cy = 55.0, r = 36.0;
        const double a = degrees * 3.141592653589793 / 180.0;
        return OnScreen(gauge, gCPoint(int32_t(std::lround(cx - r * std::cos(a))),
                                       int32_t(std::lround(cy - r * std::sin(a)))));
    }

    void DragScript(const std::string& script)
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
    CValueTarget dialValues;
    CValueTarget blockValues;
    std::unique_ptr<CQK3DialControl> dial;
    std::unique_ptr<CQK3BlockSlider> block;
};

TEST_F(CDialPaneXvfbTest, ACircularDragTurnsTheDialFromItsMinimumToItsMaximum)
{
    // Round the gauge's centre, 36 pixels out, from the left over the top
    // to the right, a step every 10 degrees.
    CQK3DialWidget* gauge = dial->Dial();
    ASSERT_NE(gauge, nullptr);
    auto at = [&](double degrees) { return RoundTheGauge(gauge, degrees); };
    std::string script = "mousemove " + at(0) + " sleep 0.2 mousedown 1 sleep 0.1";
    for (int d = 10; d <= 180; d += 10)
        script += " mousemove " + at(d) + " sleep 0.05";
    script += " sleep 0.2 mouseup 1";
    DragScript(script);

    const std::vector<float>& v = dialValues.m_aValues;
    ASSERT_GE(v.size(), 10u);
    EXPECT_NEAR(v.front(), 0.0f, 0.02f);
    EXPECT_FLOAT_EQ(v.back(), 1.0f);
    for (size_t k = 1; k < v.size(); ++k)
    {
        EXPECT_GE(v[k], v[k - 1]) << k;
        EXPECT_LT(v[k] - v[k - 1], 0.2f) << "the value jumped at " << k;
    }
    EXPECT_FLOAT_EQ(gauge->Value(), 1.0f);
}

// A busy program reads the press with the first moves of the turn already
// queued behind it: the turn still starts where the press was.
TEST_F(CDialPaneXvfbTest, ATurnStartsAtThePressThoughItsFirstMovesWaitBehindIt)
{
    CQK3DialWidget* gauge = dial->Dial();
    ASSERT_NE(gauge, nullptr);
    auto at = [&](double degrees) { return RoundTheGauge(gauge, degrees); };
    {
        // Nothing is served meanwhile: the press and the moves wait together.
        CXdotool busy("mousemove " + at(0) + " sleep 0.1 mousedown 1 mousemove " + at(20) +
                      " mousemove " + at(40));
        const Clock::time_point start = Clock::now();
        while (!busy.Done() && MilliSecondsSince(start) < 10000.0)
            QThread::msleep(5);
        ASSERT_TRUE(busy.Done());
        ASSERT_EQ(busy.Result(), 0);
    }
    DragScript("sleep 0.2 mouseup 1");

    const std::vector<float>& v = dialValues.m_aValues;
    ASSERT_FALSE(v.empty());
    EXPECT_NEAR(v.front(), 0.0f, 0.02f) << "the first value is the press's";
    EXPECT_NEAR(v.back(), 40.0f / 180.0f, 0.03f);
}

TEST_F(CDialPaneXvfbTest, AClickOnTheSignButtonNegatesTheValue)
{
    float half = 0.5f;
    ASSERT_EQ(dial->ProcessData(msgControlValue, nullptr, int64_t(reinterpret_cast<intptr_t>(&half)), 1), 0);
    CWidget* sign = dial->Root()->FindByID(uint32_t(CQK3DialControl::kSignButtonID));
    ASSERT_NE(sign, nullptr);
    ASSERT_EQ(sign->Visible(), 1);
    const std::string middle = OnScreen(sign, gCPoint(sign->Width() / 2, sign->Height() / 2));
    ASSERT_TRUE(Xdotool("mousemove " + middle + " sleep 0.2 click 1 sleep 0.2"));
    ASSERT_TRUE(Eventually([&] { return !dialValues.m_aValues.empty(); }));
    EXPECT_FLOAT_EQ(dialValues.m_aValues.back(), -0.5f);
    float read = 0.0f;
    ASSERT_EQ(dial->ProcessData(msgControlValue, nullptr, int64_t(reinterpret_cast<intptr_t>(&read)), 0), 0);
    EXPECT_FLOAT_EQ(read, -0.5f);
}

TEST_F(CDialPaneXvfbTest, DraggingTheBlockToItsRightEndReportsOne)
{
    CWidget* blockRoot = block->Root();
    DragScript("mousemove " + OnScreen(blockRoot, gCPoint(4, 12)) + " sleep 0.2 mousedown 1 sleep 0.1 mousemove " +
               OnScreen(blockRoot, gCPoint(80, 12)) + " sleep 0.1 mousemove " + OnScreen(blockRoot, gCPoint(150, 12)) +
               " sleep 0.1 mousemove " + OnScreen(blockRoot, gCPoint(230, 12)) + " sleep 0.2 mouseup 1");
    ASSERT_FALSE(blockValues.m_aValues.empty());
    EXPECT_FLOAT_EQ(blockValues.m_aValues.back(), 1.0f);
    EXPECT_FLOAT_EQ(block->Value(), 1.0f);
}
} // namespace buttonxvfb
