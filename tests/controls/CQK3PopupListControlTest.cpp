// The popup list as the program ships it: its label and shown text, the
// fitting of a long choice, the value exchange, the menu a click opens and
// the choice that comes back, and the inactive look.
#include <memory>
#include <string>

#include "CImWidget.h"
#include "CQK3PopupListControl.h"
#include "CTextList.h"
#include "CTxWidget.h"
#include "CWidgetEffectBase.h"
#include "ChoiceControlTestSupport.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace popuplisttest
{
using namespace choicetest;
constexpr int32_t kRoot = 130425;
// The list that Make binds when no other is asked for; its entry 1 reads "Flat", as the label
// cases below show.
constexpr int32_t kThree = 130580;

class CQK3PopupListControlTest : public CChoiceFixture
{
protected:
    CQK3PopupListControl* Make(int64_t list = kThree, long id = kLabelPlain)
    {
        return Bind<CQK3PopupListControl>(kRoot, CImWidget::kTypeID, list, id);
    }
    static CTxWidget* TextOf(CQK3PopupListControl* c)
    {
        return dynamic_cast<CTxWidget*>(c->Root()->FindByID(CQK3PopupListControl::kTextID));
    }
    static std::u16string Shown(CQK3PopupListControl* c)
    {
        // The string is kept in a named object, so that the pointer from c_str() still holds while
        // the result is built from it.
        const gCString s = TextOf(c)->String();
        return std::u16string(s.c_str(), size_t(s.GetLength()));
    }
    // The value travels as the address of the parameter v, cast to an integer, so it is good just
    // for the length of the call. The last argument picks the direction: 1 sets the control from
    // v, and 0, as in Get, writes the control's value into it.
    long Set(CQK2Control* c, float v) { return c->ProcessData(msgControlValue, this, int64_t(intptr_t(&v)), 1); }
    float Get(CQK2Control* c)
    {
        // No index can be -7, so a read that leaves the variable alone cannot pass for a value.
        float v = -7.0f;
        (void)c->ProcessData(msgControlValue, this, int64_t(intptr_t(&v)), 0);
        return v;
    }
};

TEST_F(CQK3PopupListControlTest, TheLabelTakesOneColonAndASpaceBeforeTheChoice)
{
    // The first two labels must end up the same, so a colon already in the label is not doubled.
    // With no label the colon goes as well, but the space before the choice stays.
    const struct
    {
        long id;
        const char16_t* shown;
    } cases[] = {
        {kLabelPlain, u"Shape: Flat"},
        {kLabelColon, u"Shape: Flat"},
        {kLabelNone, u" Flat"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        CQK3PopupListControl* list = Make(kThree, c.id);
        ASSERT_NE(list, nullptr);
        // The value 1.4 picks entry 1 and reads back as 1.0, so the fraction is not kept.
        EXPECT_EQ(Set(list, 1.4f), 0);
        EXPECT_EQ(Shown(list), c.shown);
        EXPECT_EQ(Get(list), 1.0f);
    }
}

TEST_F(CQK3PopupListControlTest, AMissingListFailsTheBinding)
{
    (void)Bind<CQK3PopupListControl>(kRoot, CImWidget::kTypeID, 9999, kLabelPlain, 24);
}

TEST_F(CQK3PopupListControlTest, ALongChoiceShrinksToNinePointsAndAShortOneKeepsItsPlace)
{
    ASSERT_TRUE(strings.AddEntry(7650, gCString(u"Width"), gCString()) == 0);
    // The list is shared: the text changed here is the one the control bound below shows for entry
    // 2.
    CTextList* list = CTextList::CreateSharedFromRes(kThree, nullptr, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    // A choice far wider than the bar at any size, and one that fits.
    ASSERT_EQ(list->SetText(2, gCString(u"A very long name for a brush shape that never fits the bar at all")), 0);
    CQK3PopupListControl* popup = Make(kThree, 7650);
    ASSERT_NE(popup, nullptr);
    CTxWidget* text = TextOf(popup);
    // Read before a value is set, as the place a fitting choice has to keep.
    const int32_t top = text->ClientRect().top;
    EXPECT_EQ(Set(popup, 0.0f), 0);
    EXPECT_EQ(text->FontPointHeight(), 14.0f);
    EXPECT_EQ(text->ClientRect().top, top);
    EXPECT_EQ(Set(popup, 2.0f), 0);
    EXPECT_EQ(text->FontPointHeight(), 9.0f);
    EXPECT_EQ(text->ClientRect().top, 6);
    // Back from the long choice, the size starts again from 14 points and not from the 9 the last
    // choice left. The top does not go with it: it was set to 6 by the shrinking and is still 6
    // here.
    EXPECT_EQ(Set(popup, 1.0f), 0);
    EXPECT_EQ(text->FontPointHeight(), 14.0f);
    EXPECT_EQ(text->ClientRect().top, 6);
}

TEST_F(CQK3PopupListControlTest, SettingIsSilentAndAMenuChoiceReportsTheIndex)
{
    // In this list the ids of entries 0, 1 and 2 are 40, 7 and 12, so an id taken for an index, or
    // the other way round, shows at once.
    CQK3PopupListControl* popup = Make(kOddIDs);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Set(popup, 0.0f), 0);
    // Outside the list: nothing changes.
    EXPECT_EQ(Set(popup, 3.0f), 0);
    EXPECT_EQ(Set(popup, -1.0f), 0);
    EXPECT_EQ(Get(popup), 0.0f);
    EXPECT_TRUE(TakeValues().empty());

    const struct
    {
        long menu;
        long item;
        std::vector<float> heard;
    } choices[] = {
        {kOddIDs, 12, {2.0f}},   // the index, not the id
        {kOddIDs, 99, {}},       // no such item
        {kThree, 7, {}},         // another menu
        {kOddIDs, 40, {0.0f}},
    };
    // The cases run on one control and build on each other: 12 moves it to index 2, 99 and the
    // other menu leave it there, and 40 brings it to index 0, which the read after the loop
    // confirms. The answer is 2 for the refused choices too.
    for (const auto& c : choices)
    {
        SCOPED_TRACE(c.item);
        // The menu manager's answer goes to the control: it took the choice.
        EXPECT_EQ(popup->ProcessLocalData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(c.menu)), c.item,
                                          1),
                  2);
        EXPECT_EQ(TakeValues(), c.heard);
    }
    EXPECT_EQ(Get(popup), 0.0f);
    // Names are matched without regard to case, and the match is reported as its index, 2.
    popup->SelectItemByName(gCString(u"mIDDLE"), 1);
    EXPECT_EQ(TakeValues(), std::vector<float>{2.0f});
    popup->SelectItemByName(gCString(u"Nowhere"), 1);
    EXPECT_TRUE(TakeValues().empty());
    EXPECT_EQ(Get(popup), 2.0f);
}

TEST_F(CQK3PopupListControlTest, AClickOpensTheListWithTheChoiceTickedAndAReleaseOutsideNone)
{
    CQK3PopupListControl* popup = Make(kOddIDs);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Set(popup, 1.0f), 0);
    CWidget* root = popup->Root();
    // This point lies 300 across and 150 down from the root's corner, beyond the bar; (30, 10)
    // below is on it.
    Press(root, DesktopPoint(root, 300, 150));
    EXPECT_TRUE(menus.m_aPopups.empty());
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);

    Press(root, DesktopPoint(root, 30, 10));
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    const CQK3MenuInfo& info = menus.m_aPopups[0].m_Info;
    EXPECT_EQ(info.m_nMenuID, kOddIDs);
    EXPECT_EQ(info.m_pTextList, popup->List());
    // Ticks are given as item ids: the value is index 1, and its id is 7.
    EXPECT_EQ(info.m_aTicked, std::vector<uint32_t>{7});
    EXPECT_EQ(info.m_fOnlyTheseTicks, 1);
    EXPECT_EQ(menus.m_aPopups[0].m_pTarget, static_cast<gCCmdTarget*>(popup));
    EXPECT_TRUE(TakeValues().empty());

    // Without a menu manager (before the command system) nothing opens.
    ui.m_pMenuManager = nullptr;
    Press(root, DesktopPoint(root, 30, 10));
    // The one popup counted is still the one from the press before.
    EXPECT_EQ(menus.m_aPopups.size(), 1u);
}

TEST_F(CQK3PopupListControlTest, AnInactiveListShowsHalfThroughWithItsHighlightHeldOff)
{
    CQK3PopupListControl* popup = Make();
    ASSERT_NE(popup, nullptr);
    CWidgetEffectBase* highlight = popup->Root()->EffectOver(0);
    ASSERT_NE(highlight, nullptr);
    EXPECT_EQ(popup->SetActive(0, 1, 0), 0);
    EXPECT_EQ(popup->Active(), 0);
    EXPECT_EQ(popup->Root()->Opacity(), 128u);
    // State 2 is the hold of an inactive control; it keeps the highlight at 0 though the pointer
    // rests on the bar for 500 ms. Activating it again takes the state back to 0.
    EXPECT_EQ(popup->m_nLockState, 2);
    // The pointer over it raises nothing.
    PointAt(DesktopPoint(popup->Root(), 30, 10));
    Advance(500);
    (void)CQK3PopupListControl::ButtonHeart(popup, popup->Root());
    EXPECT_EQ(highlight->Opacity(), 0);
    EXPECT_EQ(popup->SetActive(1, 1, 0), 0);
    EXPECT_EQ(popup->Root()->Opacity(), 255u);
    EXPECT_EQ(popup->m_nLockState, 0);
    PointAt(DesktopPoint(popup->Root(), 30, 10));
    // The beats are called by hand here, so the highlight moves at these two calls and not as the
    // clock is advanced. Together they cover 1000 ms, ample time for the rise to 180.
    Advance(500);
    (void)CQK3PopupListControl::ButtonHeart(popup, popup->Root());
    Advance(500);
    (void)CQK3PopupListControl::ButtonHeart(popup, popup->Root());
    EXPECT_EQ(highlight->Opacity(), 180);
}
} // namespace popuplisttest
