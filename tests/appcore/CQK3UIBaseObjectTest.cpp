/*
 * Checks how an interface object follows the application's UI manager: it joins the manager's list
 * when constructed, leaves it on unregistering or destruction, and hears broadcasts in between.
 * Each test makes an application double first and sets its m_pUIManager, since that is where a new
 * object finds the manager. A counting object records what reaches it. The last test puts an
 * answering backdrop in front of that object, so that a message the backdrop takes goes no
 * further.
 */
#include <gtest/gtest.h>

#include <memory>

#include "AppDouble.h"
#include "CBackdrop.h"
#include "CFakeUIManager.h"
#include "CQK3UIBaseObject.h"
#include "CStartupUIManager.h"

namespace
{
// An interface object that counts the messages it hears.
class CCountingObject : public CQK3UIBaseObject
{
public:
    long ProcessData(uint32_t id, const void*, int64_t, long) override
    {
        ++m_nHeard;
        m_nLast = id;
        return 0;
    }
    long m_nHeard = 0;
    uint32_t m_nLast = 0;
};

TEST(CQK3UIBaseObjectTest, AnObjectRegistersWithTheApplicationsManagerForItsWholeLife)
{
    CAppDouble app;
    CFakeUIManager ui;
    app.m_pUIManager = &ui;
    {
        CCountingObject object;
        EXPECT_EQ(object.m_pUIManager, &ui);
        EXPECT_TRUE(ui.IsRegistered(&object));
        (void)ui.ProcessData(0xFF00F001, nullptr, 0, 1);
        EXPECT_EQ(object.m_nHeard, 1);
        // Unregistering clears the object's own manager pointer too, and the broadcast that
        // follows leaves the count at 1.
        EXPECT_EQ(object.UnregisterSelf(), 0);
        EXPECT_EQ(object.m_pUIManager, nullptr);
        (void)ui.ProcessData(0xFF00F001, nullptr, 0, 1);
        EXPECT_EQ(object.m_nHeard, 1);
        EXPECT_EQ(object.RegisterSelf(), 0);
        EXPECT_EQ(ui.TargetCount(), 1);
    }
    EXPECT_EQ(ui.TargetCount(), 0) << "the destructor took it off the list";
}

TEST(CQK3UIBaseObjectTest, AnObjectMadeBeforeTheManagerHearsNothingAndStillGoesQuietly)
{
    CAppDouble app;
    auto early = std::make_unique<CCountingObject>();
    EXPECT_EQ(early->m_pUIManager, nullptr);
    CFakeUIManager ui;
    app.m_pUIManager = &ui;
    (void)ui.ProcessData(0xFF00F001, nullptr, 0, 1);
    EXPECT_EQ(early->m_nHeard, 0);
    early.reset();
    EXPECT_EQ(ui.TargetCount(), 0);
}

// A manager that goes first leaves nobody a way back to it: the
// application forgets it, and objects that outlive it unregister from
// nothing.
TEST(CQK3UIBaseObjectTest, AnObjectThatOutlivesItsManagerNeverCallsIt)
{
    CAppDouble app;
    auto ui = std::make_unique<CFakeUIManager>();
    app.m_pUIManager = ui.get();
    auto object = std::make_unique<CCountingObject>();
    ASSERT_TRUE(ui->IsRegistered(object.get()));
    // The manager must go first here; the object still holds a registration from its construction.
    ui.reset();
    EXPECT_EQ(app.m_pUIManager, nullptr);
    object.reset();
}

// The main backdrop has the first word; what it leaves goes to the
// registered objects, and the panel colour changes the manager's colour.
class CAnsweringBackdrop : public CBackdrop
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        // A non-zero answer ends the manager's dispatch; other ids fall through to the base class.
        return id == kTaken ? 5 : CBackdrop::ProcessData(id, data, value, flag);
    }
    static constexpr uint32_t kTaken = 0xFF00F002;
};

TEST(CQK3UIBaseObjectTest, TheStartupManagerBroadcastsWhatItsBackdropLeaves)
{
    CAppDouble app;
    CStartupUIManager ui;
    app.m_pUIManager = &ui;
    CAnsweringBackdrop backdrop;
    ui.SetBackdrop(&backdrop);
    CCountingObject object;
    EXPECT_EQ(ui.ProcessData(CAnsweringBackdrop::kTaken, nullptr, 0, 1), 5);
    EXPECT_EQ(object.m_nHeard, 0);
    uint32_t colour = 0xFF204080;
    EXPECT_EQ(ui.ProcessData(0xFF001120, nullptr, int64_t(reinterpret_cast<intptr_t>(&colour)), 1), 0);
    EXPECT_EQ(object.m_nHeard, 1);
    EXPECT_EQ(object.m_nLast, 0xFF001120u);
    EXPECT_EQ(ui.PanelColour(), 0xFF204080u);
    // The backdrop is declared after the manager and so dies before it; detaching keeps the
    // manager from pointing at a dead object.
    ui.SetBackdrop(nullptr);
}
} // namespace
