// The plain button in a real palette window on an X server of the test's
// own, the pointer driven by xdotool as a person drives it: the highlight
// and its notifications, the tooltip, the click and its point, and the
// press loop, which must end however the press ends and must not spin
// while the button is held.
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "ButtonXvfbHarness.h"
#include "CCoWidget.h"
#include "CQK2Button.h"
#include "CTimeStep.h"

namespace buttonxvfb
{
class CButtonXvfbTest : public CButtonPaletteTest
{
protected:
    // The button's widget, as a pane's resource describes it: a blue panel
    // drawn at opacity 200 that takes left presses.
    std::string RootResource() const override
    {
        return "widget cowg 7001 \"Test Button\"\n"
               "int colr 0xFF2050C0\n"
               "int opac 200\n"
               "int lbdn 1\n"
               "int vsbl 1\n"
               "real xpos 20\nreal ypos 30\nreal xsiz 60\nreal ysiz 40\n";
    }
    uint32_t RootType() const override { return CCoWidget::kTypeID; }
    void Bind() override
    {
        button = std::make_unique<CQK2Button>();
        button->SetTipString(gCString(u"Mixes the paint"));
        ASSERT_EQ(button->SetupRoot(root, &target, 0, -1), 0);
        ASSERT_EQ(root->Opacity(), 200u);
        ASSERT_NE(dynamic_cast<CTimeStep*>(root->GetUserObject(0)), nullptr)
            << "a translucent root ramps";
    }
    void Unbind() override { button.reset(); }

    // Puts the pointer over the button and waits until the highlight has
    // risen.
    bool PointerOnButton()
    {
        return Xdotool("mousemove " + kOverButton) &&
               Eventually(
                   [&] { return backdrop->WidgetRollover() == root && root->Opacity() == 240u; });
    }

    std::unique_ptr<CQK2Button> button;
};

TEST_F(CButtonXvfbTest, ThePointerBrightensTheButtonRestingShowsItsTipAndAClickReportsItsPoint)
{
    m_Moves.Arm();
    ASSERT_TRUE(Xdotool("mousemove " + kOverButton));
    ASSERT_TRUE(Eventually([&] { return m_Moves.Seen(); }));
    const Clock::time_point arrived = m_Moves.At();
    Serve(1000, [&] { return root->Opacity() == 240u; });
    const double rise = MilliSecondsSince(arrived);
    ASSERT_EQ(root->Opacity(), 240u);
    EXPECT_LE(rise, 100.0) << "from the pointer's arrival to the full highlight";
    ASSERT_EQ(target.NotesOf(msgControlRolloverOn).size(), 1u);
    const std::chrono::duration<double, std::milli> told =
        target.NotesOf(msgControlRolloverOn)[0].at - arrived;
    EXPECT_LE(told.count(), 100.0) << "from the pointer's arrival to the notification";

    // The tip waits for the delay and then is asked for once.
    Serve(450 - MilliSecondsSince(arrived));
    EXPECT_TRUE(ui.m_aTooltipsAsked.empty()) << "no tip before the delay";
    Serve(600 - MilliSecondsSince(arrived));
    ASSERT_EQ(ui.m_aTooltipsAsked.size(), 1u) << "after resting 600 ms";
    EXPECT_EQ(ui.m_aTooltipsAsked[0], gCString(u"Mixes the paint"));
    Serve(600);
    EXPECT_EQ(ui.m_aTooltipsAsked.size(), 1u) << "the tip is asked for once";

    // A click where the pointer rests: one press, one click, both at the
    // pointer in the root's coordinates.
    PressThrough("click 1");
    EXPECT_FALSE(m_fForced);
    const auto presses = target.NotesOf(msgControlPressed);
    const auto clicks = target.NotesOf(msgControlClicked);
    ASSERT_EQ(presses.size(), 1u);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(presses[0].point, gCPoint(kOverX, kOverY));
    EXPECT_EQ(clicks[0].point, gCPoint(kOverX, kOverY));
    Serve(100);
    EXPECT_EQ(target.NotesOf(msgControlClicked).size(), 1u);
    EXPECT_EQ(target.NotesOf(msgControlRolloverOn).size(), 1u) << "the highlight rose once";
    EXPECT_TRUE(target.NotesOf(msgControlRolloverOff).empty());
    EXPECT_EQ(ui.m_aTooltipsAsked.size(), 1u);
}

// However a held press ends, the press loop ends with it and reports no
// click: released after moving off the button, released far from every
// window of ours, or the window hidden while the button is still held (the
// release then never comes to us). While the button is held the loop waits
// rather than spins.
TEST_F(CButtonXvfbTest, EveryWayAHeldPressEndsEndsThePressLoopWithoutAClick)
{
    struct
    {
        const char* what;
        std::string script;
        bool hide;
    } cases[] = {
        {"released beside the button",
         "mousedown 1 sleep 1.2 mousemove " + kBesideButton + " sleep 0.1 mouseup 1", false},
        {"released far outside every window",
         "mousedown 1 sleep 1.2 mousemove " + kFarOutside + " sleep 0.1 mouseup 1", false},
        // The release comes long after the window went.
        {"the window hidden", "mousedown 1 sleep 4 mouseup 1", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(PointerOnButton());
        target.Clear();
        double cpuAtPress = 0.0;
        Clock::time_point pressed;
        target.m_fnOnPress = [&]
        {
            pressed = Clock::now();
            cpuAtPress = ProcessCpuMilliSeconds();
            if (c.hide)
                QTimer::singleShot(300, [this] { (void)palette->ShowWindow(0); });
        };
        const SLoopEnd end = PressThrough(c.script);
        const double cpu = end.cpuMs - cpuAtPress;
        target.m_fnOnPress = nullptr;
        EXPECT_FALSE(m_fForced) << "the press loop did not end";
        ASSERT_EQ(target.NotesOf(msgControlPressed).size(), 1u);
        EXPECT_TRUE(target.NotesOf(msgControlClicked).empty());
        EXPECT_TRUE(target.NotesOf(msgControlRightPressed).empty());
        EXPECT_TRUE(target.NotesOf(msgControlRightClicked).empty());
        // Only the highlight may follow the pointer away.
        for (const auto& note : target.m_aNotes)
            EXPECT_TRUE(note.code == msgControlPressed || note.code == msgControlRolloverOff)
                << std::hex << note.code;
        const double held = std::chrono::duration<double, std::milli>(end.at - pressed).count();
        if (c.hide)
        {
            EXPECT_LT(held, 3000.0) << "the loop ended with the window, not with the release";
            continue;
        }
        EXPECT_GE(held, 1000.0);
        EXPECT_LT(cpu / held, 0.10) << cpu << " ms of processor time over " << held << " ms held";
    }
}
} // namespace buttonxvfb
