#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "CQK3UIManagerFace.h"
#include "CUITargetList.h"
#include "MessageIds.h"
#include "gCCmdTarget.h"

namespace
{
// A UI manager with nothing but the face's list: every message goes to the
// registered objects.
class CListOnlyManager : public CQK3UIManagerFace
{
public:
    long EndToolTip(long, long) override { return 0; }
    CWidget* ControlRoot() override { return nullptr; }
    CQK3ReferenceManagerFace* ReferenceManager() override { return nullptr; }
    long ExecuteCommand(long, int64_t, gCCmdTarget*, long) override { return 0; }
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        TakeOwnMessage(id, value);
        return Broadcast(id, data, value, flag);
    }
};

// An object that notes each message it hears in a shared log under its
// name, answers as told, and may act while it handles one. The notices of
// objects leaving the list are not noted: they have a test of their own,
// and these tests are of the passes the messages make.
class CListener : public gCCmdTarget
{
public:
    CListener(std::vector<int>& log, int name) : m_Log(log), m_nName(name) {}
    long ProcessData(uint32_t id, const void*, int64_t, long) override
    {
        if (id == msgTargetGone)
            return 0;
        m_Log.push_back(m_nName);
        const long answer = m_nAnswer;
        if (m_Act)
        {
            auto act = std::move(m_Act); // the action may delete this object
            act();
        }
        return answer;
    }
    std::vector<int>& m_Log;
    int m_nName;
    long m_nAnswer = 0;
    std::function<void()> m_Act;
};

struct CListTest : ::testing::Test
{
    CListener* Listen(int name)
    {
        auto* l = new CListener(log, name);
        EXPECT_EQ(manager.RegisterTarget(l), 0);
        owned.emplace_back(l);
        return l;
    }
    std::vector<int> log;
    CListOnlyManager manager;
    std::vector<std::unique_ptr<CListener>> owned;
};

TEST_F(CListTest, TheNewestHearsFirstAndAnAnswerOf2HidesTheMessageFromOlderOnes)
{
    Listen(1);
    CListener* second = Listen(2);
    Listen(3);
    EXPECT_EQ(manager.ProcessData(0xFF001120, nullptr, 0, 1), 0);
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));
    log.clear();
    second->m_nAnswer = 2;
    EXPECT_EQ(manager.ProcessData(0xFF00FFFF, nullptr, 0, 1), 2);
    EXPECT_EQ(log, (std::vector<int>{3, 2}));
}

TEST_F(CListTest, RegisteringTwiceLeavesOneEntryAndOneDelivery)
{
    CListener* one = Listen(1);
    EXPECT_EQ(manager.RegisterTarget(one), 0);
    EXPECT_EQ(manager.TargetCount(), 1);
    (void)manager.ProcessData(1, nullptr, 0, 1);
    EXPECT_EQ(log, std::vector<int>{1});
}

TEST_F(CListTest, NullObjectsAreRefusedAndRemovingAStrangerChangesNothing)
{
    Listen(1);
    EXPECT_EQ(manager.RegisterTarget(nullptr), 6);
    EXPECT_EQ(manager.RemoveTarget(nullptr), 6);
    CListener stranger(log, 9);
    EXPECT_EQ(manager.RemoveTarget(&stranger), 0);
    EXPECT_EQ(manager.TargetCount(), 1);
}

// Objects deleted during a pass, by themselves or by a newer object: the
// pass goes on, the deleted hear nothing more, and their entries are gone
// afterwards even where the pass stopped before reaching them.
TEST_F(CListTest, ObjectsDeletedDuringAPassHearNothingMoreAndLeaveTheList)
{
    struct
    {
        bool selfDelete;
        long stopAt; // the name that answers 2, or 0
        std::vector<int> heard;
        long left;
        const char* what;
    } cases[] = {
        {true, 0, {4, 3, 2, 1}, 3, "an object deletes itself"},
        {false, 0, {4, 3, 1}, 2, "a newer object deletes itself and an older one"},
        {false, 4, {4}, 2, "the pass stops before it reaches the deleted entry"},
    };
    for (const auto& c : cases)
    {
        log.clear();
        owned.clear();
        CListOnlyManager fresh;
        auto make = [&](int name)
        {
            auto* l = new CListener(log, name);
            EXPECT_EQ(fresh.RegisterTarget(l), 0);
            return l;
        };
        CListener* one = make(1);
        CListener* two = make(2);
        CListener* three = make(3);
        CListener* four = make(4);
        std::vector<CListener*> alive{one, two, three, four};
        auto kill = [&](CListener* l)
        {
            std::erase(alive, l);
            delete l; // its owner unregisters it as it goes
            (void)fresh.RemoveTarget(l);
        };
        if (c.selfDelete)
            three->m_Act = [&] { kill(three); };
        else
            four->m_Act = [&]
            {
                kill(two);
                kill(four);
            };
        for (CListener* l : alive)
            if (l->m_nName == c.stopAt)
                l->m_nAnswer = 2;
        (void)fresh.ProcessData(1, nullptr, 0, 1);
        EXPECT_EQ(log, c.heard) << c.what;
        EXPECT_EQ(fresh.TargetCount(), c.left) << c.what;
        log.clear();
        for (CListener* l : alive)
            l->m_nAnswer = 0;
        (void)fresh.ProcessData(1, nullptr, 0, 1);
        EXPECT_EQ(long(log.size()), c.left) << c.what << ": the next pass meets only the living";
        for (CListener* l : alive)
            delete l;
    }
}

// An object that sends a message while it handles one starts a pass inside
// the pass; a removal inside it must not move the outer pass's place.
TEST_F(CListTest, ANestedPassKeepsTheOuterPassInPlace)
{
    CListener* one = Listen(1);
    Listen(2);
    CListener* three = Listen(3);
    (void)one;
    three->m_Act = [&]
    {
        (void)manager.RemoveTarget(three);
        (void)manager.ProcessData(2, nullptr, 0, 1);
    };
    (void)manager.ProcessData(1, nullptr, 0, 1);
    // Outer: 3, then the inner pass (2, 1), then the outer goes on (2, 1).
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1, 2, 1}));
    EXPECT_EQ(manager.TargetCount(), 2);
}

TEST_F(CListTest, ThePanelColourMessageChangesTheManagersColourAndStillReachesEveryone)
{
    Listen(1);
    EXPECT_EQ(manager.PanelColour(), 0xFFD3FF4Cu);
    uint32_t colour = 0xFF3060A0;
    (void)manager.ProcessData(0xFF001120, nullptr, int64_t(reinterpret_cast<intptr_t>(&colour)), 1);
    EXPECT_EQ(manager.PanelColour(), 0xFF3060A0u);
    EXPECT_EQ(log, std::vector<int>{1});
}

TEST_F(CListTest, ATipTextBeginningWithTwoPercentSignsOrEmptyShowsNothing)
{
    for (const auto& [text, shown] : {std::pair{u"Mix", true}, {u"%%no tip", false}, {u"", false}})
    {
        CListOnlyManager fresh;
        (void)fresh.DoTooltip(gCString(text));
        EXPECT_EQ(fresh.LastTooltip().IsEmpty(), !shown);
    }
}
} // namespace
