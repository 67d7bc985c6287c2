/*
 * Follows a key from the system code through the key map to ProcessShortcut, whose answer OSEntry
 * returns. One double supplies the modifiers held down, and another records each offer and takes
 * one chosen key. The application double points to its manager, and a manager clears that pointer
 * on destruction only if it is the one pointed to. A modal widget in the key's window stops the
 * key before any offer, unless the manager is active in modals.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AppDouble.h"
#include "CBackdropStub.h"
#include "CShortcutManagerBase.h"

namespace
{
TEST(CShortcutManagerBase, TheKeyMapTakesTheFirstRowBothWays)
{
    // Several system codes may share one framework code: 0x7F, 0xF728 and 0xF73E all give 8. The
    // codes 0x61 and 0xF718 come back unchanged.
    struct
    {
        uint32_t system;
        uint32_t framework;
    } toFramework[] = {
        {0x61, 0x61},
        {0xF702, 0xFFFFFF00},
        {0xF703, 0xFFFFFF01},
        {0xF700, 0xFFFFFF02},
        {0xF701, 0xFFFFFF03},
        {0xF729, 0xFFFFFF04},
        {0xF72D, 0xFFFFFF07},
        {0x7F, 8},
        {0xF728, 8},
        {0xF73E, 8},
        {0xF746, 0xFFFFFF08},
        {0xF704, 0xFFFFFF08},
        {0xF717, 0xFFFFFF1B},
        {0xF718, 0xF718},
    };
    for (const auto& c : toFramework)
        EXPECT_EQ(CShortcutManagerBase::OSKeyToFenwixKey(c.system), c.framework) << std::hex << c.system;
    // The way back has to choose among the codes that share: 8 gives 0x7F, and 0xFFFFFF08 gives
    // 0xF746 rather than 0xF704.
    struct
    {
        uint32_t framework;
        uint32_t system;
    } toSystem[] = {
        {8, 0x7F},
        {0xFFFFFF00, 0xF702},
        {0xFFFFFF08, 0xF746},
        {0xFFFFFF09, 0xF705},
        {0xFFFFFF1B, 0xF717},
        {0x41, 0x41},
    };
    for (const auto& c : toSystem)
        EXPECT_EQ(CShortcutManagerBase::FenwixKeyToOSKey(c.framework), c.system) << std::hex << c.framework;
    // Every special key comes back to itself through the framework code,
    // except the keys that share one.
    for (const auto& row : CShortcutManagerBase::m_nKeyMap)
        EXPECT_EQ(CShortcutManagerBase::OSKeyToFenwixKey(CShortcutManagerBase::FenwixKeyToOSKey(row[1])), row[1]);
}

// The application's modifiers as the shortcuts see them.
class CModifierApp : public CAppDouble
{
public:
    long IsKeyDown(uint32_t code) const override
    {
        for (uint32_t k : m_aDown)
            if (k == code)
                return 1;
        return 0;
    }
    std::vector<uint32_t> m_aDown;
};

// Takes the keys it is told to and records every offer.
class CRecordingShortcuts : public CShortcutManagerBase
{
public:
    struct SOffer
    {
        uint32_t key;
        long shift, control, alt;
    };
    // The offer is recorded before the decision, so refused keys are in the list too. The answer 2
    // differs from the 1 of m_fShortcutConsumed, which shows that OSEntry passes the answer on as
    // it is.
    long ProcessShortcut(uint32_t key, long shift, long control, long alt) override
    {
        m_aOffers.push_back({key, shift, control, alt});
        return key == m_nTaken ? 2 : 0;
    }
    std::vector<SOffer> m_aOffers;
    uint32_t m_nTaken = 0;
};

TEST(CShortcutManagerBase, AKeyIsOfferedAsItsFrameworkCodeWithTheModifiersAndATakenKeyIsMarked)
{
    CModifierApp app;
    // These two codes are read as shift and control; no other key is held, so alt reads 0.
    app.m_aDown = {129, 133};
    CRecordingShortcuts shortcuts;
    app.m_pShortcutManager = &shortcuts;
    shortcuts.m_nTaken = 0xFFFFFF00;

    EXPECT_EQ(shortcuts.OSEntry(0xF702, nullptr), 2);
    EXPECT_EQ(shortcuts.m_fShortcutConsumed, 1);
    EXPECT_EQ(shortcuts.OSEntry(u'S', nullptr), 0);
    // A refused key clears the mark that the taken key before it left.
    EXPECT_EQ(shortcuts.m_fShortcutConsumed, 0);
    ASSERT_EQ(shortcuts.m_aOffers.size(), 2u);
    EXPECT_EQ(shortcuts.m_aOffers[0].key, 0xFFFFFF00u);
    EXPECT_EQ(shortcuts.m_aOffers[1].key, uint32_t(u'S'));
    // Shift and Command (as control) are down, Option is not.
    EXPECT_EQ(shortcuts.m_aOffers[1].shift, 1);
    EXPECT_EQ(shortcuts.m_aOffers[1].control, 1);
    EXPECT_EQ(shortcuts.m_aOffers[1].alt, 0);

    // The base takes nothing.
    CShortcutManagerBase base;
    EXPECT_EQ(base.OSEntry(u'A', nullptr), 0);
}

TEST(CShortcutManagerBase, TheManagerStopsBeingTheApplicationsWhenItGoes)
{
    // Declared first so that it outlives the managers, whose destructors look at its pointer.
    CAppDouble app;
    {
        CShortcutManagerBase shortcuts;
        app.m_pShortcutManager = &shortcuts;
    }
    EXPECT_EQ(app.m_pShortcutManager, nullptr);
    CShortcutManagerBase other;
    CShortcutManagerBase current;
    app.m_pShortcutManager = &current;
    {
        CShortcutManagerBase passing;
    }
    EXPECT_EQ(app.m_pShortcutManager, &current);
    app.m_pShortcutManager = nullptr;
}

TEST(CShortcutManagerBase, WhileAModalWidgetIsUpInTheWindowNoKeyIsOfferedUnlessTheManagerIsActiveInModals)
{
    CAppDouble app;
    CRecordingShortcuts shortcuts;
    CBackdropStub window, other;
    window.m_fModalUp = 1;
    // A refused key answers 0 as well, so only the empty list of offers proves that this one was
    // held back.
    EXPECT_EQ(shortcuts.OSEntry(u'A', &window), 0);
    EXPECT_TRUE(shortcuts.m_aOffers.empty());
    // Another window's dialog does not hold this window's keys back.
    shortcuts.OSEntry(u'B', &other);
    ASSERT_EQ(shortcuts.m_aOffers.size(), 1u);
    EXPECT_EQ(shortcuts.m_aOffers[0].key, uint32_t(u'B'));
    shortcuts.m_fActiveInModal = 1;
    shortcuts.OSEntry(u'A', &window);
    EXPECT_EQ(shortcuts.m_aOffers.size(), 2u);
}
} // namespace
