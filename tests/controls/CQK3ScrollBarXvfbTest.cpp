// The scroll bar the build ships, over a 2000-pixel list in a real palette
// window on an X server of the test's own, the pointer driven by xdotool as
// a person drives it: the wheel scrolls the list, the grip drags it, and a
// press held still on an arrow at the end of its travel leaves the
// processor idle.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ButtonXvfbHarness.h"
#include "CQK3ScrollBar.h"
#include "CQK3ScrollBarConstruction.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "CWidgetConstructor.h"

namespace buttonxvfb
{
// The bar's target: each top it was told, when, and what the process had
// spent by then.
class CScrollTarget : public CRecordingModule
{
public:
    struct SNote
    {
        int32_t top;
        Clock::time_point at;
        double cpuMs;
    };
    long ProcessData(uint32_t code, const void* data, int64_t value, long flag) override
    {
        if (code == msgScrollBarMoved)
            m_aNotes.push_back({int32_t(value), Clock::now(), ProcessCpuMilliSeconds()});
        return CRecordingModule::ProcessData(code, data, value, flag);
    }
    std::vector<SNote> m_aNotes;
};

// The palette's whole area is the test's pane: the list's view, 144 × 100,
// and the shipped scroll bar along the right edge, 16 wide, its track 68
// high between the arrows. The list is 2000 pixels long, so the grip is at
// its least (20) with 48 pixels of travel.
class CScrollBarXvfbTest : public CButtonPaletteTest
{
protected:
    static constexpr int kBarLeft = kPaletteX + 144;
    static constexpr int kTrackTop = kPaletteY + 16;

    std::string RootResource() const override
    {
        return "widget wdgt 7001 \"Scroll Test Pane\"\n"
               "int vsbl 1\nint lbdn 1\nreal xsiz 160\nreal ysiz 100\n"
               "hier wdgt \"Scroll Test View\"\n"
               "widget wdgt 7002 \"Scroll Test View\"\n"
               "int vsbl 1\nint lbdn 1\nreal xsiz 144\nreal ysiz 100\n"
               "hier cowg \"Scroll Test List\"\n"
               "widget cowg 7003 \"Scroll Test List\"\n"
               "colour colr 0xFFF0F0F0\nint vsbl 1\nint lbdn 1\nreal xsiz 144\nreal ysiz 2000\n"
               "values grdf 0 0.25 0 0 0.5 0.5 2 0xFF4080C0 0.0 0xFFC08040 1.0 255 1\n";
    }
    uint32_t RootType() const override { return CWidget::kTypeID; }
    void Bind() override
    {
        // The bar's root, arrows and skins come from the application's own
        // resources, as the program ships them.
        ASSERT_EQ(m_pApp->InitResFile(), 0);
        CWidget* barRoot = CWidgetConstructor::Construct(130450, CWidget::kTypeID, root, nullptr);
        ASSERT_NE(barRoot, nullptr);
        view = root->FindByID(7002);
        list = root->FindByID(7003);
        ASSERT_TRUE(view && list);
        CQK3ScrollBarConstruction record;
        record.m_pView = view;
        record.m_pContent = list;
        bar = std::make_unique<CQK3ScrollBar>();
        ASSERT_EQ(
            bar->SetupRoot(barRoot, &scrolls, int64_t(reinterpret_cast<intptr_t>(&record)), -1), 0);
        ASSERT_EQ(bar->m_pTrack->Height(), 68);
        ASSERT_EQ(bar->m_pGrip->Height(), 20);
    }
    void Unbind() override { bar.reset(); }

    int32_t Top() const { return list->ClientRect().top; }
    static std::string OnScreen(int x, int y)
    {
        return std::to_string(x) + " " + std::to_string(y);
    }
    static std::string OnTrack(int y) { return OnScreen(kBarLeft + 8, kTrackTop + y); }
    static std::string OnList() { return OnScreen(kPaletteX + 70, kPaletteY + 50); }
    static std::string OnUpArrow() { return OnScreen(kBarLeft + 8, kPaletteY + 8); }

    // Runs a press script to its end and waits until the press loop is
    // over, serving the application meanwhile.
    void PressScript(const std::string& script)
    {
        m_fForced = false;
        m_Watchdog.start(kLoopPatienceMs);
        EXPECT_TRUE(Xdotool(script)) << script;
        EXPECT_TRUE(Eventually(
            [&] { return !m_pApp->AnyButtonStillDown() && CBackdrop::TopModal() == nullptr; }));
        Serve(50);
        m_Watchdog.stop();
        EXPECT_FALSE(m_fForced) << "the press loop did not end with the release";
    }

    // The skins are PNGs.
    CQtImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
    CScrollTarget scrolls;
    CWidget* view = nullptr;
    CWidget* list = nullptr;
    std::unique_ptr<CQK3ScrollBar> bar;
};

TEST_F(CScrollBarXvfbTest, TheWheelOverTheListOrTheTrackScrollsIt)
{
    // A notch is a wheel unit of five, a line of the list.
    constexpr int32_t kLine = CQK3ScrollBar::kWheelLine;
    ASSERT_TRUE(Xdotool("mousemove " + OnList()));
    ASSERT_TRUE(Xdotool("click --repeat 12 --delay 20 5"));
    EXPECT_TRUE(Eventually([&] { return Top() == -12 * kLine; })) << Top();
    ASSERT_FALSE(scrolls.m_aNotes.empty());
    EXPECT_EQ(scrolls.m_aNotes.back().top, -12 * kLine);

    ASSERT_TRUE(Xdotool("mousemove " + OnTrack(50)));
    ASSERT_TRUE(Xdotool("click --repeat 5 --delay 20 4"));
    EXPECT_TRUE(Eventually([&] { return Top() == -7 * kLine; })) << Top();
    EXPECT_EQ(scrolls.m_aNotes.back().top, -7 * kLine);
}

TEST_F(CScrollBarXvfbTest, DraggingTheGripMovesTheListAlongItsWholeLength)
{
    // Taken 10 pixels down the grip: halfway along its travel the list is
    // halfway along its own, and past the track's end at its end.
    PressScript("mousemove " + OnTrack(10) + " sleep 0.2 mousedown 1 sleep 0.2 mousemove " +
                OnTrack(34) + " sleep 0.3 mousemove " + OnTrack(95) + " sleep 0.3 mouseup 1");
    ASSERT_GE(scrolls.m_aNotes.size(), 2u);
    bool halfway = false;
    for (const auto& note : scrolls.m_aNotes)
        halfway = halfway || note.top == -950;
    EXPECT_TRUE(halfway);
    EXPECT_EQ(scrolls.m_aNotes.back().top, -1900);
    EXPECT_EQ(Top(), -1900);
    EXPECT_EQ(bar->m_pGrip->ClientRect().top, 48);

    // And back up beyond the track's start.
    PressScript("mousemove " + OnTrack(58) + " sleep 0.2 mousedown 1 sleep 0.2 mousemove " +
                OnTrack(30) + " sleep 0.3 mousemove " + OnScreen(kBarLeft + 8, kPaletteY - 40) +
                " sleep 0.3 mouseup 1");
    EXPECT_EQ(Top(), 0);
    EXPECT_EQ(scrolls.m_aNotes.back().top, 0);
}

// At the start of the list the up arrow has nowhere to go; held still, it
// goes on telling the target once a heartbeat and must not spin meanwhile.
TEST_F(CScrollBarXvfbTest, AnArrowHeldStillAtTheEndOfItsTravelLeavesTheProcessorIdle)
{
    PressScript("mousemove " + OnUpArrow() + " sleep 0.2 mousedown 1 sleep 1.3 mouseup 1");
    ASSERT_GE(scrolls.m_aNotes.size(), 2u);
    const auto& first = scrolls.m_aNotes.front();
    const auto& last = scrolls.m_aNotes.back();
    const double held = std::chrono::duration<double, std::milli>(last.at - first.at).count();
    const double cpu = last.cpuMs - first.cpuMs;
    EXPECT_GE(held, 1000.0);
    EXPECT_LT(cpu / held, 0.10) << cpu << " ms of processor time over " << held << " ms held";
    EXPECT_EQ(Top(), 0);
    for (const auto& note : scrolls.m_aNotes)
        EXPECT_EQ(note.top, 0);
    // One turn per heartbeat, every 10 ms while nothing happens: the wait
    // of a heartbeat that an event cut short leaves no timer behind.
    EXPECT_LT(double(scrolls.m_aNotes.size()), held / 5.0);
}
} // namespace buttonxvfb
