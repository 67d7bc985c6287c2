/*
 * Checks how requests and messages travel from a sender to those who handle them. Set and Get
 * calls on gCCmdTarget go to one of two registered modules, UI or backbone, and arrive in its
 * ProcessData with a flag telling set from get. CMessageHub instead offers a message to a list of
 * targets in order until one answers with something other than 0. Recording doubles log what
 * reaches them, and the tests compare those logs with the expected order. Both the modules and the
 * hub's targets are held as plain pointers, so they must stay alive and in place while registered.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "CMessageHub.h"
#include "FailingMemory.h"
#include "gCCmdTarget.h"

namespace
{
struct SCall
{
    uint32_t id;
    const void* data;
    int64_t value;
    long flag;
};

class CRecordingModule : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        calls.push_back({id, data, value, flag});
        return answer;
    }
    std::vector<SCall> calls;
    long answer = 0;
};

class gCCmdTargetModules : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The registrations are static and would outlast the modules, which are local to a test,
        // so they are cleared before the next test can send to them.
        gCCmdTarget::SetUIModule(nullptr);
        gCCmdTarget::SetBackboneModule(nullptr);
    }
};

TEST_F(gCCmdTargetModules, RequestsWithoutAModuleAnswerZeroAndReachNobody)
{
    gCCmdTarget sender;
    CRecordingModule ui;
    gCCmdTarget::SetUIModule(&ui); // only the UI side is registered
    EXPECT_EQ(sender.SetBackboneData(0xFF001000u, &sender, 7), 0);
    EXPECT_EQ(sender.GetBackboneData(0xFF001000u, &sender, 7), 0);
    EXPECT_EQ(gCCmdTarget::SetBackboneDataStatic(1, nullptr, 0), 0);
    // A backbone request without a backbone module must not fall back on the UI module.
    EXPECT_TRUE(ui.calls.empty());
}

TEST_F(gCCmdTargetModules, SetAndGetForwardWithFlagsOneAndZero)
{
    CRecordingModule ui, backbone;
    // Different answers show which module a returned value came from.
    ui.answer = 11;
    backbone.answer = 22;
    gCCmdTarget::SetUIModule(&ui);
    gCCmdTarget::SetBackboneModule(&backbone);

    gCCmdTarget sender;
    // The 64-bit value carries a whole pointer.
    const int64_t address = int64_t(0x7FEDCBA987654321LL);
    const uint32_t id = 0xFF0010C6u;

    // The member and the static forms must behave alike: set passes flag 1, get passes flag 0, and
    // the request goes to the module the call names.
    struct
    {
        std::function<long()> call;
        CRecordingModule* module;
        long flag;
    } cases[] = {
        {[&] { return sender.SetUIData(id, &sender, address); }, &ui, 1},
        {[&] { return sender.GetUIData(id, &sender, address); }, &ui, 0},
        {[&] { return sender.SetBackboneData(id, &sender, address); }, &backbone, 1},
        {[&] { return sender.GetBackboneData(id, &sender, address); }, &backbone, 0},
        {[&] { return gCCmdTarget::SetUIDataStatic(id, &sender, address); }, &ui, 1},
        {[&] { return gCCmdTarget::GetUIDataStatic(id, &sender, address); }, &ui, 0},
        {[&] { return gCCmdTarget::SetBackboneDataStatic(id, &sender, address); }, &backbone, 1},
        {[&] { return gCCmdTarget::GetBackboneDataStatic(id, &sender, address); }, &backbone, 0},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "flag " << c.flag);
        // Both logs are emptied so that the size check counts this case's call alone.
        ui.calls.clear();
        backbone.calls.clear();
        EXPECT_EQ(c.call(), c.module->answer);
        ASSERT_EQ(c.module->calls.size(), 1u);
        EXPECT_TRUE((c.module == &ui ? backbone : ui).calls.empty());
        const SCall& got = c.module->calls[0];
        EXPECT_EQ(got.id, id);
        EXPECT_EQ(got.data, &sender);
        EXPECT_EQ(got.value, address);
        EXPECT_EQ(got.flag, c.flag);
    }
}

TEST_F(gCCmdTargetModules, UnregisteringAModuleStopsTheForwarding)
{
    CRecordingModule ui;
    ui.answer = 3;
    gCCmdTarget::SetUIModule(&ui);
    EXPECT_EQ(gCCmdTarget::SetUIDataStatic(1, nullptr, 0), 3);
    gCCmdTarget::SetUIModule(nullptr);
    EXPECT_EQ(gCCmdTarget::SetUIDataStatic(1, nullptr, 0), 0);
    // The one call was recorded before the module was taken out; the second request didn't reach
    // it.
    EXPECT_EQ(ui.calls.size(), 1u);
}

TEST(gCCmdTarget, TheBaseHandlesNothing)
{
    gCCmdTarget target;
    EXPECT_EQ(target.Message(0xF1000300u, &target, 5), 0);
    EXPECT_EQ(target.ProcessData(1, &target, 5, 1), 0);
}

// A hub target that records the order it is asked in and may act while asked.
class CHubTarget : public gCCmdTarget
{
public:
    CHubTarget(std::vector<CHubTarget*>* log, long answer = 0) : m_pLog(log), m_nAnswer(answer) {}
    long Message(uint32_t, void*, uint64_t) override
    {
        // The target logs itself before it acts, so the log keeps the order of asking even when
        // the action changes the hub's list.
        m_pLog->push_back(this);
        if (whileAsked)
            whileAsked();
        return m_nAnswer;
    }
    std::function<void()> whileAsked;

private:
    std::vector<CHubTarget*>* m_pLog;
    long m_nAnswer;
};

TEST(CMessageHub, TheFirstNonZeroAnswerEndsTheBroadcast)
{
    std::vector<CHubTarget*> asked;
    CHubTarget a(&asked), b(&asked, 5), c(&asked);
    CMessageHub hub;
    EXPECT_EQ(hub.Message(1, nullptr, 0), 0); // empty
    hub.AddTarget(&a);
    hub.AddTarget(&b);
    hub.AddTarget(&c);
    // The answer 5 comes from b and ends the delivery, so c is missing from the log although it is
    // registered.
    EXPECT_EQ(hub.Message(0xF1000302u, nullptr, 8388608), 5);
    EXPECT_EQ(asked, (std::vector<CHubTarget*>{&a, &b}));

    asked.clear();
    hub.RemoveTarget(&b);
    EXPECT_EQ(hub.Message(1, nullptr, 0), 0); // all answer 0
    EXPECT_EQ(asked, (std::vector<CHubTarget*>{&a, &c}));
}

TEST(CMessageHub, ATargetAddedTwiceIsAskedTwiceAndRemovedOnceAtItsEarlierPlace)
{
    std::vector<CHubTarget*> asked;
    CHubTarget a(&asked), b(&asked), stranger(&asked);
    CMessageHub hub;
    hub.AddTarget(&a);
    hub.AddTarget(&b);
    hub.AddTarget(&a);
    hub.Message(1, nullptr, 0);
    EXPECT_EQ(asked, (std::vector<CHubTarget*>{&a, &b, &a}));

    hub.RemoveTarget(&stranger); // not registered: nothing changes
    EXPECT_EQ(hub.GetCount(), 3);
    // One call takes out one entry, the earliest: a, b, a becomes b, a.
    hub.RemoveTarget(&a);
    ASSERT_EQ(hub.GetCount(), 2);
    EXPECT_EQ(hub.GetTarget(0), &b);
    EXPECT_EQ(hub.GetTarget(1), &a);
}

// Targets that change the list while a message is delivered: nobody is asked
// twice, nobody still registered is skipped, newcomers wait for the next
// message and targets removed before their turn are not asked.
TEST(CMessageHub, ChangesDuringDeliveryNeitherSkipNorRepeatTargets)
{
    for (long extra : {0L, 20L}) // a short list, and one longer than the stack snapshot
    {
        std::vector<CHubTarget*> asked;
        CHubTarget a(&asked), b(&asked), c(&asked), d(&asked), newcomer(&asked);
        // The elements are copies that share one log, but they are logged by address and so stay
        // distinct. The vector must not be resized once the hub holds pointers into it.
        std::vector<CHubTarget> others(size_t(extra), CHubTarget{&asked});
        CMessageHub hub;
        hub.AddTarget(&a);
        hub.AddTarget(&b);
        for (auto& o : others)
            hub.AddTarget(&o);
        hub.AddTarget(&c);
        hub.AddTarget(&d);
        // Runs in the middle of the delivery, after a has been asked and while the rest are still
        // waiting.
        b.whileAsked = [&]
        {
            hub.RemoveTarget(&a);     // before b: c would otherwise shift past the cursor
            hub.RemoveTarget(&d);     // after b: must not be asked any more
            hub.AddTarget(&newcomer); // waits for the next message
            hub.AddTarget(&b);        // b again: not asked again now
        };
        hub.Message(1, nullptr, 0);
        std::vector<CHubTarget*> expected{&a, &b};
        for (auto& o : others)
            expected.push_back(&o);
        expected.push_back(&c);
        EXPECT_EQ(asked, expected) << "extra targets: " << extra;

        // Without this the second message would run the same changes to the list again.
        b.whileAsked = nullptr;
        asked.clear();
        hub.Message(1, nullptr, 0);
        // The list now starts with b and ends with the newcomer and the second b, so b is asked
        // twice: once for each registration.
        expected = {&b};
        for (auto& o : others)
            expected.push_back(&o);
        expected.insert(expected.end(), {&c, &newcomer, &b});
        EXPECT_EQ(asked, expected) << "extra targets: " << extra;
    }
}
TEST(CMessageHub, WithoutMemoryForASnapshotEveryTargetIsStillAsked)
{
    std::vector<CHubTarget*> asked;
    // Twenty targets and one more exceed what the hub can note on the stack, so delivery would
    // want memory, which is refused below.
    std::vector<CHubTarget> targets(20, CHubTarget{&asked});
    CHubTarget last(&asked, 9);
    CMessageHub hub;
    for (auto& t : targets)
        hub.AddTarget(&t);
    hub.AddTarget(&last);
    long r;
    {
        CFailingMemory noMemory;
        r = hub.Message(1, nullptr, 0);
    }
    // The 9 belongs to the last target, so the delivery got through the whole list; the 21 entries
    // show that no target was skipped or asked twice.
    EXPECT_EQ(r, 9);
    EXPECT_EQ(asked.size(), 21u);
}
} // namespace
