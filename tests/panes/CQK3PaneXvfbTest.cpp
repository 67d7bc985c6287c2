// A pane in a palette window of its own on an X server of the test's own,
// the pointer and keys driven by xdotool as a person drives them: the
// platter moves the window, Alt turns it, Ctrl scales it, Shift resets it;
// where it was, how big, how turned and whether it was open survive a
// shut-down and the next start; a pane left half off the screen comes back
// onto it when it next shows.
#include <cmath>

#include "PaneXvfbSupport.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace panexvfb
{
using namespace panexvfbsupport;

// The pane: the tool settings' panel id and record, so that the start-up
// reopens it as it reopens the real one; a root of 240 × 160.
constexpr int32_t kPanel = 150200;
constexpr uint32_t kRecord = 0xFF003E86;
constexpr int kWidth = 240, kHeight = 160;

class CXvfbPane : public CQK3Pane
{
public:
    CXvfbPane()
    {
        m_nPanelID = kPanel;
        m_nPersistencyID = int32_t(kRecord);
    }
    long LocalPlatterClick(CWidget*, gCPoint&) override
    {
        ++m_nPlatterPresses;
        return 0;
    }
    int m_nPlatterPresses = 0;
};

class CPaneXvfbTest : public CPaneXvfbFixture
{
protected:
    int32_t PanelID() const override { return kPanel; }
    uint32_t RecordID() const override { return kRecord; }
    CQK3UIManagerFace::PaneMaker Maker() const override
    {
        return []() -> CQK3PaneFace* { return new CXvfbPane; };
    }
    std::string Resources() const override
    {
        return "widget wdgt 150200 \"Xvfb Pane Root\"\nint vsbl 1\nreal xsiz 240\nreal ysiz 160\n";
    }
    CXvfbPane* Pane() const { return dynamic_cast<CXvfbPane*>(OpenPane()); }
    CXvfbPane* ShowPane() { return dynamic_cast<CXvfbPane*>(ShowOpenPane()); }
    // A point of the platter below the title bar, on the screen.
    static gCPoint OnPlatter(CQK3Pane* pane, gCPoint local = gCPoint(kWidth / 2, kHeight - 30))
    {
        pane->Platter()->LocalToDesktop(local);
        return local;
    }
};

TEST_F(CPaneXvfbTest, ADragOnThePlatterMovesTheWindowByTheDrag)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CXvfbPane* pane = ShowPane();
    ASSERT_NE(pane, nullptr);
    const gCRect before = ServerRect(pane);
    // The window holds the pane and the transform's rim of a few pixels.
    ASSERT_GE(before.Width(), kWidth);
    ASSERT_LE(before.Width(), kWidth + 6);
    ASSERT_EQ(before.Height() - before.Width(), kHeight - kWidth);

    const gCPoint from = OnPlatter(pane);
    const int pressed = pane->m_nPlatterPresses;
    Press("", from, {gCPoint(from.x + 15, from.y + 4), gCPoint(from.x - 61, from.y + 37)});
    EXPECT_EQ(pane->m_nPlatterPresses, pressed + 1) << "the press reached the platter through the window";
    EXPECT_TRUE(Eventually([&] { return ServerRect(pane).left == before.left - 61; }));
    const gCRect after = ServerRect(pane);
    EXPECT_EQ(after.left - before.left, -61);
    EXPECT_EQ(after.top - before.top, 37);
    EXPECT_EQ(after, pane->PaletteWindow()->ClientArea());
    // A move neither turns nor scales, and the record has the new place.
    EXPECT_FLOAT_EQ(pane->Root()->Scale(), 1.0f);
    EXPECT_FLOAT_EQ(pane->Root()->Rotation(), 0.0f);
    ASSERT_NE(Record(), nullptr);
    EXPECT_EQ(Record()->m_fUseDefaultPosition, 0);
    EXPECT_EQ(Record()->m_nXPosition - pane->PaletteWindow()->Position().x,
              CWidget::R(pane->Root()->Origin().x));
}

// Alt turns about the pane's pin, Ctrl scales (held to 0.25 .. 2), and a
// Shift-click puts both back to what the pane was set up with; the window on
// the server follows every change.
TEST_F(CPaneXvfbTest, AltTurnsCtrlScalesAndShiftClickResets)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CXvfbPane* pane = ShowPane();
    ASSERT_NE(pane, nullptr);
    const gCRect plain = ServerRect(pane);
    struct
    {
        const char* what;
        const char* keys;
        gCPoint from, to; // from the pin
        float scale, rotation;
    } cases[] = {
        {"a quarter turn", "alt", {100, 0}, {0, 100}, 1.0f, 0.25f},
        {"an eighth back, as seven eighths", "alt", {100, 0}, {100, -100}, 1.0f, 0.875f},
        {"half as far again", "ctrl", {100, 0}, {150, 0}, 1.5f, 0.0f},
        {"far out", "ctrl", {100, 0}, {420, 0}, 2.0f, 0.0f},
        {"almost onto the pin", "ctrl", {100, 0}, {10, 0}, 0.25f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const gCPoint pin = PinOnScreen(pane);
        Press(c.keys, gCPoint(pin.x + c.from.x, pin.y + c.from.y),
              {gCPoint(pin.x + (c.from.x + c.to.x) / 2, pin.y + (c.from.y + c.to.y) / 2),
               gCPoint(pin.x + c.to.x, pin.y + c.to.y)});
        EXPECT_NEAR(pane->Root()->Scale(), c.scale, 0.01f);
        EXPECT_NEAR(pane->Root()->Rotation(), c.rotation, 0.01f);
        // The pin stays where it was, and the window holds the turned and
        // scaled pane.
        EXPECT_EQ(PinOnScreen(pane), pin);
        const double turn = double(pane->Root()->Rotation()) * 2.0 * M_PI;
        const double w = pane->Root()->Scale() * ((kWidth + 2) * std::abs(std::cos(turn)) +
                                                  (kHeight + 2) * std::abs(std::sin(turn))) + 3.0;
        EXPECT_TRUE(Eventually([&] { return ServerRect(pane) == pane->PaletteWindow()->ClientArea(); }));
        EXPECT_NEAR(ServerRect(pane).Width(), w, 3.0);
        // The record keeps what the user made.
        ASSERT_NE(Record(), nullptr);
        EXPECT_FLOAT_EQ(Record()->m_rScale, pane->Root()->Scale());
        EXPECT_FLOAT_EQ(Record()->m_rRotation, pane->Root()->Rotation());

        // A Shift-click on the platter puts it back.
        const gCRect changed = ServerRect(pane);
        Press("shift", pin, {});
        EXPECT_FLOAT_EQ(pane->Root()->Scale(), 1.0f);
        EXPECT_FLOAT_EQ(pane->Root()->Rotation(), 0.0f);
        EXPECT_FLOAT_EQ(Record()->m_rScale, 1.0f);
        EXPECT_FLOAT_EQ(Record()->m_rRotation, 0.0f);
        EXPECT_TRUE(Eventually([&] { return ServerRect(pane).Width() == plain.Width(); })) << changed.Width();
        EXPECT_EQ(ServerRect(pane).Height(), plain.Height());
    }
}

// Where the pane was, its scale, its turn and that it was open come back at
// the next start, which reopens it where it was left; a pane closed at the
// end stays closed.
TEST_F(CPaneXvfbTest, PlaceScaleTurnAndVisibilitySurviveARestart)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CXvfbPane* pane = ShowPane();
    ASSERT_NE(pane, nullptr);
    gCPoint from = OnPlatter(pane);
    Press("", from, {gCPoint(from.x - 200, from.y - 100), gCPoint(from.x - 233, from.y - 111)});
    gCPoint pin = PinOnScreen(pane);
    Press("ctrl", gCPoint(pin.x + 80, pin.y), {gCPoint(pin.x + 100, pin.y)});
    pin = PinOnScreen(pane);
    Press("alt", gCPoint(pin.x + 60, pin.y), {gCPoint(pin.x + 60, pin.y + 60)});
    const float scale = pane->Root()->Scale();
    const float rotation = pane->Root()->Rotation();
    ASSERT_NEAR(scale, 1.25f, 0.01f);
    ASSERT_NEAR(rotation, 0.125f, 0.01f);
    EXPECT_TRUE(Eventually([&] { return ServerRect(pane) == pane->PaletteWindow()->ClientArea(); }));
    const gCRect left = ServerRect(pane);
    const gCPoint leftPin = PinOnScreen(pane);
    ASSERT_NO_FATAL_FAILURE(ShutDown());

    ASSERT_NO_FATAL_FAILURE(Start());
    pane = Pane();
    ASSERT_NE(pane, nullptr) << "the start reopens the pane that was open";
    ASSERT_TRUE(WaitShown(pane));
    EXPECT_FLOAT_EQ(pane->Root()->Scale(), scale);
    EXPECT_FLOAT_EQ(pane->Root()->Rotation(), rotation);
    EXPECT_EQ(PinOnScreen(pane), leftPin);
    EXPECT_EQ(ServerRect(pane), left);
    // What was set up is still what a reset goes back to.
    EXPECT_FLOAT_EQ(pane->m_rDefaultScale, 1.0f);

    // Closed at the end: closed at the next start.
    ASSERT_EQ(pane->Hide(0, 1, 0), 0);
    ASSERT_NO_FATAL_FAILURE(ShutDown());
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(Pane(), nullptr);
    ASSERT_NE(Record(), nullptr);
    EXPECT_EQ(Record()->m_fVisible, 0);
    EXPECT_FLOAT_EQ(Record()->m_rScale, scale);
}

TEST_F(CPaneXvfbTest, APaneDraggedHalfOffTheScreenComesBackOnItsNextShow)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CXvfbPane* pane = ShowPane();
    ASSERT_NE(pane, nullptr);
    const int w = ServerRect(pane).Width(), h = ServerRect(pane).Height();
    struct
    {
        const char* what;
        int dx, dy; // where the window's top left is taken
        gCPoint back;
    } cases[] = {
        {"half off the right", 1440 - w / 2, 300, {1440 - w, 300}},
        {"half off the bottom", 500, 900 - h / 2, {500, 900 - h}},
        {"off the right and the bottom", 1440 - 100, 900 - 60, {1440 - w, 900 - h}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The platter held near its top left, so that the pointer stays on
        // the screen however far the window goes.
        const gCRect start = ServerRect(pane);
        const gCPoint grip = OnPlatter(pane, gCPoint(20, 40));
        const gCPoint to(grip.x + c.dx - start.left, grip.y + c.dy - start.top);
        Press("", grip, {gCPoint((grip.x + to.x) / 2, (grip.y + to.y) / 2), to});
        EXPECT_TRUE(Eventually([&] { return ServerRect(pane).left == c.dx && ServerRect(pane).top == c.dy; }))
            << "the drag leaves it where it was taken";

        ASSERT_EQ(pane->Hide(1, 1, 0), 0);
        ASSERT_TRUE(Eventually([&] { return !pane->Visible(); }));
        ASSERT_EQ(m_pUI->ShowPanel(kPanel, 0, m_pUI, 0, 1, nullptr), 0);
        ASSERT_TRUE(WaitShown(pane));
        const gCRect back = ServerRect(pane);
        EXPECT_EQ(gCPoint(back.left, back.top), c.back);
        EXPECT_EQ(back.Width(), w);
        // The record has the place it came back to.
        EXPECT_EQ(Record()->m_nXPosition - c.back.x, CWidget::R(pane->Root()->Origin().x));
        EXPECT_EQ(Record()->m_nYPosition - c.back.y, CWidget::R(pane->Root()->Origin().y));
    }
}
} // namespace panexvfb
