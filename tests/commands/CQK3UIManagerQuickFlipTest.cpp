// The flip of the view that lasts while its shortcut key is held: it waits
// on events, never spins, and always flips back with the redraw allowed.
#include <functional>

#include "CBackdrop.h"
#include "CShortcutManagerBase.h"
#include "FileCommandTestSupport.h"

namespace filetest
{
namespace
{
constexpr uint32_t kHorizontal = 0xB2DFA098;
constexpr uint32_t kVertical = 0xB2DFA099;

// The application with a key held for a number of waits; what happens as
// the loop pumps is the test's.
class CFlipApp : public CCommandApp
{
public:
    long IsKeyDown(uint32_t code) const override { return code == 'F' && m_nWaitsLeft > 0; }
    long PumpMessage() override
    {
        ++m_nPumps;
        if (m_fnPump)
            m_fnPump();
        return 0;
    }
    long WaitForEvent() override
    {
        ++m_nWaits;
        if (m_nWaitsLeft > 0)
            --m_nWaitsLeft;
        return 0;
    }
    void FlushKeyboard() override { ++m_nFlushes; }

    long m_nWaitsLeft = 0;
    long m_nPumps = 0;
    long m_nWaits = 0;
    long m_nFlushes = 0;
    std::function<void()> m_fnPump;
};

// Both flips on Ctrl+F (the key given in lower case, as menus may).
class CFlipShortcuts : public CShortcutManagerBase
{
public:
    bool GetShortcutForCommandID(uint32_t id, uint32_t& key, long& shift, long& control, long& alt) const override
    {
        if (id != kHorizontal && id != kVertical)
            return false;
        key = 'f';
        shift = alt = 0;
        control = 1;
        return true;
    }
};

class CLogBackdrop : public CBackdrop
{
public:
    void SetRedrawPrevented(long prevent) override
    {
        m_aLog.push_back(prevent ? "stop" : "allow");
        CBackdrop::SetRedrawPrevented(prevent);
    }
    long PassRedraw() override
    {
        m_aLog.push_back("redraw");
        return 0;
    }
    std::vector<std::string> m_aLog;
};

class CQuickFlipTest : public ::testing::Test
{
protected:
    CQuickFlipTest()
    {
        m_App.m_pShortcutManager = &m_Shortcuts;
        m_Backbone.m_pForward = &m_Painting;
        m_UI.SetBackdrop(&m_Backdrop);
    }
    ~CQuickFlipTest() override
    {
        m_UI.SetBackdrop(nullptr);
        m_App.m_pShortcutManager = nullptr;
    }
    std::vector<int64_t> ViewChanges() const
    {
        std::vector<int64_t> values;
        for (const auto& request : m_Backbone.RequestsOf(msgViewChange))
            values.push_back(request.m_nValue);
        return values;
    }

    CFlipApp m_App;
    CHeadlessAlertService m_Alerts;
    CScopedService<CAlertService> m_InstallAlerts{&m_Alerts};
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_BackboneModule{&m_Backbone};
    CPainting m_Painting;
    CFlipShortcuts m_Shortcuts;
    CLogBackdrop m_Backdrop;
    CFilesUI m_UI;
};
} // namespace

TEST_F(CQuickFlipTest, TheViewFlipsWhileTheKeyIsHeldWaitingOnEventsAndFlipsBackOnRelease)
{
    m_App.m_nWaitsLeft = 3;
    EXPECT_EQ(m_UI.DoQuickCanvasFlip(kHorizontal), 0);
    using Flips = std::vector<std::pair<uint32_t, int32_t>>;
    EXPECT_EQ(m_Painting.m_aFlips, (Flips{{msgFlipHorizontal, 1}, {msgFlipHorizontal, 0}}));
    EXPECT_EQ(ViewChanges(), (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(m_Backbone.CountOf(msgTransformOverlayVisible), 0) << "a notice to the interface only";
    // Each round of the loop waits for an event: no spinning.
    EXPECT_EQ(m_App.m_nWaits, 3);
    EXPECT_EQ(m_App.m_nPumps, 3 + 1);
    EXPECT_EQ(m_App.m_nFlushes, 1);
    EXPECT_EQ(m_Backdrop.m_aLog, (std::vector<std::string>{"stop", "allow", "redraw"}));
    EXPECT_FALSE(m_Backdrop.RedrawPrevented());

    // The other command flips the other way.
    m_Painting.m_aFlips.clear();
    EXPECT_EQ(m_UI.DoQuickCanvasFlip(kVertical), 0);
    EXPECT_EQ(m_Painting.m_aFlips, (Flips{{msgFlipVertical, 1}, {msgFlipVertical, 0}}));
}

TEST_F(CQuickFlipTest, LosingTheKeyboardWithTheKeyHeldEndsTheFlipAndASecondCallMeanwhileDoesNothing)
{
    m_App.m_nWaitsLeft = 1000;
    long nested = -1;
    m_App.m_fnPump = [&]
    {
        if (nested == -1)
            nested = m_UI.DoQuickCanvasFlip(kVertical);
        // The window lost the keyboard: the platform releases every key.
        m_App.m_nWaitsLeft = 0;
    };
    EXPECT_EQ(m_UI.DoQuickCanvasFlip(kHorizontal), 0);
    EXPECT_EQ(nested, 0);
    using Flips = std::vector<std::pair<uint32_t, int32_t>>;
    EXPECT_EQ(m_Painting.m_aFlips, (Flips{{msgFlipHorizontal, 1}, {msgFlipHorizontal, 0}}));
    EXPECT_EQ(ViewChanges(), (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(m_App.m_nWaits, 0);
    EXPECT_EQ(m_Backdrop.m_aLog, (std::vector<std::string>{"stop", "allow", "redraw"}));

    // Once over, a flip runs again.
    m_App.m_fnPump = nullptr;
    m_Painting.m_aFlips.clear();
    EXPECT_EQ(m_UI.DoQuickCanvasFlip(kVertical), 0);
    EXPECT_EQ(m_Painting.m_aFlips.size(), 2u);
}

TEST_F(CQuickFlipTest, ACommandWithoutAShortcutFlipsNothing)
{
    m_App.m_pShortcutManager = nullptr;
    EXPECT_EQ(m_UI.DoQuickCanvasFlip(kHorizontal), 0);
    EXPECT_TRUE(m_Painting.m_aFlips.empty());
    EXPECT_TRUE(m_Backbone.m_aRequests.empty());
}
} // namespace filetest
