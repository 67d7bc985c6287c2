/*
 * Runs the tool settings pane against a tool whose list of settings the tests write themselves. A
 * test fills m_Tool.m_aProperties, calls Open(), and then compares two views of the result:
 * m_aPropertyControls, the pane's array of controls, and Strips(), the widgets that hold them on
 * screen. The two have to agree in count, since a control that fails or is removed must take its
 * strip with it. Later tests change the array through RemoveControl and SwitchToolSettings and
 * check that strips, order and slider links follow. The last test puts real tools behind the same
 * pane through m_Tool.m_pTool.
 */
#include <gtest/gtest.h>

#include "CQK4PatternPicker.h"
#include "CQK4Slider.h"
#include "CQK4SliderCreator.h"
#include "CTxWidget.h"
#include "CVTLBackbone.h"
#include "ToolSettingsTestSupport.h"

// The tool settings pane's controls: which control each kind of setting
// gets, the notice of a tool without settings, the stacking of the strips,
// the slider ring, removal, the rebuild that keeps one control, and the
// pane built for every real painting tool.
namespace toolsettingspanetest
{
using namespace toolsettingstest;

// IDs of the text lists that choice, tab and popup settings refer to. SetUp registers the first
// three; kMissingList is left out on purpose, so that looking it up fails. The six and seven lists
// end in their own length, which a trace message below relies on.
constexpr int32_t kShortList = 7701;
constexpr int32_t kSixList = 7706;
constexpr int32_t kSevenList = 7707;
constexpr int32_t kMissingList = 7799;

// Adds to the shared fixture the text lists these tests name and the real pattern picker, without
// which the kPattern case would depend on whichever maker was registered last.
class ToolSettingsPaneTest : public CToolSettingsFixture
{
protected:
    void SetUp() override
    {
        // A fatal assertion leaves just the function it stands in. The wrapper makes this function
        // return too, so no lists are added to a half-built fixture.
        ASSERT_NO_FATAL_FAILURE(CToolSettingsFixture::SetUp());
        // The second argument is the number of entries: 3 is comfortably a bar, while 6 and 7 lie
        // on either side of the limit where a bar turns into a popup list.
        AddList(kShortList, 3);
        AddList(kSixList, 6);
        AddList(kSevenList, 7);
        // The program's pattern picker, whatever an earlier test left.
        CQK4PatternPickerFace::RegisterMaker([]() -> CQK4PatternPickerFace* { return new CQK4PatternPicker; });
    }
};

TEST_F(ToolSettingsPaneTest, AToolWithoutSettingsShowsTheNoticeAndNoStrips)
{
    // An empty list, and a list holding nothing but the size. The size gets no control in this
    // pane, so both must count as a tool without settings.
    const std::vector<std::vector<SProperty>> lists = {
        {},
        {{CQK3ToolSettingsPane::kSettingSize, CToolProperty::kSize}},
    };
    for (const auto& properties : lists)
    {
        SCOPED_TRACE(properties.size());
        m_Tool.m_aProperties = properties;
        CQK3ToolSettingsPane* pane = Open();
        ASSERT_NE(pane, nullptr);
        CWidget* notice = pane->Contents()->FindByID(CQK3ToolSettingsPane::kNoticeID);
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->Visible());
        EXPECT_TRUE(Strips(pane).empty());
        EXPECT_EQ(pane->m_aPropertyControls.GetSize(), 0);
        // With no strips the content ends one margin below the notice, so its height is the
        // notice's bottom edge plus m_nMargin.
        EXPECT_EQ(long(pane->Contents()->Height()), pane->m_nMargin + long(notice->ClientRect().bottom));
    }
}

// Floating, the pane's frame strip names it, as its pod does.
TEST_F(ToolSettingsPaneTest, TheFrameStripNamesThePaneToolSettings)
{
    CQK3ToolSettingsPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    // The title belongs to the frame, so the search starts at the pane's root and not at
    // Contents(), where the notice and strips are found.
    auto* title = dynamic_cast<CTxWidget*>(pane->Root()->FindByID(CQK3Pane::kTitleTextID));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->String(), gCString(u"Tool Settings"));
    EXPECT_EQ(title->Visible(), 1);
}

TEST_F(ToolSettingsPaneTest, EachKindGetsItsControlInAStripOfItsOwn)
{
    // One setting and what the pane must make of it. A control kind of 0 differs from -1: 0 is a
    // plain row, which still has a control, a strip and a widget, while -1 leaves nothing at all.
    struct SCase
    {
        SProperty m_Property;
        int32_t m_nControlKind; // -1: no control and no strip
        // The number expected in user data slot 0 of both the strip and the control's widget.
        int32_t m_nShownKind;
        // Set where the widget's resource ID must equal the setting's ID as well; for the other
        // kinds the resource ID is not checked.
        bool m_fIdIsSetting;
    };
    // The last three kinds have no control: 1 lies among the known kinds, 13 is just past the
    // highest one listed here, 12, and -3 is negative. An unknown kind must be passed over without
    // an error.
    const SCase cases[] = {
        {{kA, CToolProperty::kSlider}, CQK2Control::kKindSlider, 0, false},
        {{kA, CToolProperty::kSliderAlt}, CQK2Control::kKindSlider, 5, false},
        {{kA, CToolProperty::kToggle}, CQK2Control::kKindToggle, 2, false},
        {{kA, CToolProperty::kButton}, CQK2Control::kKindPushButton, 3, true},
        {{kA, CToolProperty::kChoice, kShortList}, CQK2Control::kKindType, 4, false},
        {{kA, CToolProperty::kPopup, kShortList}, CQK2Control::kKindPopupList, 7, false},
        {{kA, CToolProperty::kFontSize}, CQK2Control::kKindFontSize, 8, false},
        {{kA, CToolProperty::kTabs, kShortList}, CQK2Control::kKindTab, 12, false},
        {{kA, CToolProperty::kPattern}, CQK2Control::kKindPatternPicker, 11, true},
        // Controls later subsystems bring show as plain rows until then.
        {{kA, CToolProperty::kStickerSheets}, 0, 9, true},
        {{kA, CToolProperty::kGradient}, 0, 10, false},
        {{kA, 1}, -1, 0, false},
        {{kA, 13}, -1, 0, false},
        {{kA, -3}, -1, 0, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Property.m_nKind);
        m_Tool.m_aProperties = {c.m_Property};
        CQK3ToolSettingsPane* pane = Open();
        ASSERT_NE(pane, nullptr);
        const std::vector<CWidget*> strips = Strips(pane);
        if (c.m_nControlKind < 0)
        {
            EXPECT_EQ(pane->m_aPropertyControls.GetSize(), 0);
            EXPECT_TRUE(strips.empty()) << "a setting without a control leaves nothing behind";
            continue;
        }
        // Fatal, because the lines below index both the array and the strips at 0.
        ASSERT_EQ(pane->m_aPropertyControls.GetSize(), 1);
        ASSERT_EQ(strips.size(), 1u);
        CQK2Control* control = pane->m_aPropertyControls[0];
        EXPECT_EQ(control->Kind(), c.m_nControlKind);
        EXPECT_EQ(uint32_t(control->ID()), kA);
        // The pane itself is the target, so what a control reports comes back to the pane that
        // made it.
        EXPECT_EQ(control->Target(), static_cast<gCCmdTarget*>(pane));
        CWidget* widget = control->Root();
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->Parent(), strips[0]);
        // Laid out inside its strip, whichever way its width is given.
        EXPECT_GT(long(widget->Width()), 100);
        // ClientRect is in the parent's coordinates, so the widget's right edge can be compared
        // directly with the strip's width.
        EXPECT_LE(long(widget->ClientRect().right), long(strips[0]->Width()));
        EXPECT_EQ(strips[0]->Parent(), pane->Contents());
        EXPECT_EQ(strips[0]->GetUserData(0), uint32_t(c.m_nShownKind));
        EXPECT_EQ(widget->GetUserData(0), uint32_t(c.m_nShownKind));
        if (c.m_fIdIsSetting)
        {
            EXPECT_EQ(uint32_t(widget->GetResourceID()), kA);
        }
        EXPECT_EQ(widget->Active(), c.m_nControlKind != 0) << "a plain row takes no input";
        EXPECT_FALSE(pane->Contents()->FindByID(CQK3ToolSettingsPane::kNoticeID)->Visible());
    }
}

// Checks both sides of the limit for the two bar kinds: six entries keep the bar, seven give a
// popup list. The setting's own kind stays kChoice or kTabs; the length of its list decides which
// control is made.
TEST_F(ToolSettingsPaneTest, ABarOfMoreThanSixChoicesBecomesAPopupList)
{
    struct SCase
    {
        int32_t m_nKind;
        int32_t m_nList;
        int32_t m_nControlKind;
    };
    const SCase cases[] = {
        {CToolProperty::kChoice, kSixList, CQK2Control::kKindType},
        {CToolProperty::kChoice, kSevenList, CQK2Control::kKindPopupList},
        {CToolProperty::kTabs, kSixList, CQK2Control::kKindTab},
        {CToolProperty::kTabs, kSevenList, CQK2Control::kKindPopupList},
    };
    for (const SCase& c : cases)
    {
        // The remainder by 100 turns the list ID into its length for the message: 7706 gives 6 and
        // 7707 gives 7.
        SCOPED_TRACE(testing::Message() << c.m_nKind << " with " << c.m_nList % 100);
        m_Tool.m_aProperties = {{kA, c.m_nKind, c.m_nList}};
        CQK3ToolSettingsPane* pane = Open();
        ASSERT_NE(pane, nullptr);
        ASSERT_EQ(pane->m_aPropertyControls.GetSize(), 1);
        EXPECT_EQ(pane->m_aPropertyControls[0]->Kind(), c.m_nControlKind);
        // The bar's strip is not left behind the popup's.
        EXPECT_EQ(Strips(pane).size(), 1u);
    }
}

TEST_F(ToolSettingsPaneTest, ASettingWhoseControlCannotBeMadeIsSkippedAndTheOthersShow)
{
    // Six settings of which three survive. The choice, tabs and popup that name kMissingList as
    // their text list fail, while the fifth entry has a good text list and lacks just its
    // pictures, so it stays.
    m_Tool.m_aProperties = {{kA, CToolProperty::kSlider},
                            {kB, CToolProperty::kChoice, kMissingList},
                            {kC, CToolProperty::kTabs, kMissingList},
                            {kB, CToolProperty::kPopup, kMissingList},
                            // A missing picture list leaves text cells.
                            {kC, CToolProperty::kChoice, kShortList, kMissingList},
                            {kD, CToolProperty::kToggle}};
    CQK3ToolSettingsPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    // The survivors close up in the array and keep their listed order: kA, kC and kD at 0, 1 and
    // 2. The kC here comes from the choice, since the tabs with the same ID failed.
    ASSERT_EQ(pane->m_aPropertyControls.GetSize(), 3);
    EXPECT_EQ(uint32_t(pane->m_aPropertyControls[0]->ID()), kA);
    EXPECT_EQ(uint32_t(pane->m_aPropertyControls[1]->ID()), kC);
    EXPECT_EQ(uint32_t(pane->m_aPropertyControls[2]->ID()), kD);
    const std::vector<CWidget*> strips = Strips(pane);
    ASSERT_EQ(strips.size(), 3u);
    // The strips that were made follow each other without gaps.
    for (size_t k = 1; k < strips.size(); ++k)
        EXPECT_EQ(Top(strips[k]), long(strips[k - 1]->ClientRect().bottom)) << k;
}

// Walks down the strips with a running y that holds the top expected for the next one. With a
// header 30 high and four strips of 40, the tops would be 31, 71, 111 and 151, and the content
// would end at 191 + 20 = 211.
TEST_F(ToolSettingsPaneTest, StripsStackUnderTheHeaderAndTheContentEndsTwentyBelowThem)
{
    m_Tool.m_aProperties = {{kA, CToolProperty::kSlider},
                            {kB, CToolProperty::kButton},
                            {kC, CToolProperty::kChoice, kShortList},
                            {kD, CToolProperty::kToggle}};
    CQK3ToolSettingsPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->m_pHeader, nullptr);
    const std::vector<CWidget*> strips = Strips(pane);
    ASSERT_EQ(strips.size(), 4u);
    // The first strip starts one pixel below the header.
    long y = long(pane->m_pHeader->Height()) + 1;
    for (size_t k = 0; k < strips.size(); ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(Top(strips[k]), y);
        // A strip spans the content less a pixel each side.
        EXPECT_EQ(long(strips[k]->Width()), long(pane->Contents()->Width()) - 2);
        EXPECT_EQ(long(strips[k]->ClientRect().left), 1);
        y += strips[k]->Height();
    }
    // After the loop y is the bottom edge of the last strip.
    EXPECT_EQ(long(pane->Contents()->Height()), y + 20);
    // A slider's strip leaves 10 above and below it.
    CWidget* slider = pane->m_aPropertyControls[0]->Root();
    EXPECT_EQ(long(strips[0]->Height()), long(slider->Height()) + 20);
    EXPECT_EQ(Top(slider), 10);
    // The slider is narrower than its strip by the pane's margin plus 5.
    EXPECT_EQ(long(slider->Width()), long(strips[0]->Width()) - (pane->m_nMargin + 5));
}

// Tries the three sizes at which a ring behaves differently. A lone slider has null links and is
// not linked to itself; with two, next and previous are the same slider; three is the first size
// at which the direction matters.
TEST_F(ToolSettingsPaneTest, SlidersAreLinkedIntoARingInTheirOrder)
{
    for (size_t n : {1u, 2u, 3u})
    {
        SCOPED_TRACE(n);
        const uint32_t ids[] = {kA, kB, kC};
        // The tool is shared by the passes, so the settings of the pass before must go first.
        m_Tool.m_aProperties.clear();
        for (size_t k = 0; k < n; ++k)
        {
            m_Tool.m_aProperties.push_back({ids[k], CToolProperty::kSlider});
            // A toggle between them is not part of the ring.
            m_Tool.m_aProperties.push_back({kD, CToolProperty::kToggle});
        }
        CQK3ToolSettingsPane* pane = Open();
        ASSERT_NE(pane, nullptr);
        std::vector<CQK4Slider*> sliders;
        // Picks the sliders out by type and keeps their array order, which is the order the ring
        // must follow.
        for (long k = 0; k < pane->m_aPropertyControls.GetSize(); ++k)
            if (auto* s = dynamic_cast<CQK4Slider*>(pane->m_aPropertyControls[k]))
                sliders.push_back(s);
        ASSERT_EQ(sliders.size(), n);
        for (size_t k = 0; k < n; ++k)
        {
            CQK4Slider* next = n > 1 ? sliders[(k + 1) % n] : nullptr;
            // Adding n before taking 1 away keeps the unsigned index from wrapping below zero. For
            // k = 0 and n = 3 it gives 2, the last slider; the next of k = 2 is 3 % 3 = 0, the
            // first.
            CQK4Slider* previous = n > 1 ? sliders[(k + n - 1) % n] : nullptr;
            EXPECT_EQ(sliders[k]->m_pNextSlider, next) << k;
            EXPECT_EQ(sliders[k]->m_pPreviousSlider, previous) << k;
        }
    }
}

TEST_F(ToolSettingsPaneTest, SlidersShowTheToolsValuesAndTheWideRangeSetting)
{
    // Both settings become sliders, yet their ranges differ: the second gets 0.2 to 4 because of
    // its setting ID, where the plain one ends at 1 and shows percent.
    m_Tool.m_aProperties = {{kA, CToolProperty::kSlider}, {CQK3ToolSettingsPane::kSettingWideRange, 0}};
    // The tool has a value for kA and none for the wide range setting, so one slider is filled
    // from the tool and the other is not.
    m_Tool.m_aValues = {{kA, 0.25f}};
    CQK3ToolSettingsPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->m_aPropertyControls.GetSize(), 2);
    auto* plain = dynamic_cast<CQK4Slider*>(pane->m_aPropertyControls[0]);
    auto* wide = dynamic_cast<CQK4Slider*>(pane->m_aPropertyControls[1]);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(wide, nullptr);
    EXPECT_FLOAT_EQ(plain->Value(), 0.25f);
    // Unanswered: the slider keeps its own start.
    EXPECT_FLOAT_EQ(wide->Value(), 0.0f);
    EXPECT_FLOAT_EQ(plain->Record()->m_rMaximum, 1.0f);
    EXPECT_TRUE(plain->Record()->m_fPercent);
    EXPECT_FLOAT_EQ(wide->Record()->m_rMinimum, 0.2f);
    EXPECT_FLOAT_EQ(wide->Record()->m_rMaximum, 4.0f);
}

TEST_F(ToolSettingsPaneTest, RemovingOutsideTheArrayChangesNothing)
{
    m_Tool.m_aProperties = {{kA, CToolProperty::kSlider}, {kB, CToolProperty::kToggle}};
    CQK3ToolSettingsPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->m_aPropertyControls.GetSize(), 2);
    // Kept for its address alone: once RemoveControl(0) has run, it is compared and not followed.
    CQK2Control* first = pane->m_aPropertyControls[0];
    // With two controls the valid indexes are 0 and 1, so 2 is the first one past the end. A
    // refused index returns 6 and must leave the strips untouched as well as the array.
    for (long index : {2L, -1L, 7L})
    {
        EXPECT_EQ(pane->RemoveControl(index), 6) << index;
        EXPECT_EQ(pane->m_aPropertyControls.GetSize(), 2);
        EXPECT_EQ(Strips(pane).size(), 2u);
    }
    EXPECT_EQ(pane->RemoveControl(0), 0);
    ASSERT_EQ(pane->m_aPropertyControls.GetSize(), 1);
    // The second control has moved down to index 0, so indexes held from before a removal no
    // longer fit.
    EXPECT_NE(pane->m_aPropertyControls[0], first);
    EXPECT_EQ(Strips(pane).size(), 1u);
}

// Rebuilds the pane while one control, the kB slider at index 1, survives as the same object. Its
// place in the array and its place on screen then differ: it is last in the array, yet its strip
// stands where kB comes in the tool's list.
TEST_F(ToolSettingsPaneTest, SwitchingKeepsTheSameControlLastAndRelinksTheRing)
{
    m_Tool.m_aProperties = {{kA, CToolProperty::kSlider},
                            {kB, CToolProperty::kSlider},
                            {kC, CToolProperty::kToggle},
                            {kD, CToolProperty::kSlider}};
    CQK3ToolSettingsPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->m_aPropertyControls.GetSize(), 4);
    CQK2Control* kept = pane->m_aPropertyControls[1];
    // Taken before the switch. The extra setting is added behind the others, so nothing above kB
    // changes and its strip should come back to this same height.
    const long top = Top(CQK3ToolSettingsPane::StripOf(kept));

    // The tool now offers one setting more, after the kept one.
    m_Tool.m_aProperties.push_back({kA + 100, CToolProperty::kToggle});
    EXPECT_EQ(pane->SwitchToolSettings(kB, 1), 0);
    // Five settings give five controls: four newly made ones and the kept one, which replaces the
    // new copy of kB.
    ASSERT_EQ(pane->m_aPropertyControls.GetSize(), 5);
    EXPECT_EQ(pane->m_aPropertyControls[4], kept) << "the same object, last";
    EXPECT_EQ(Top(CQK3ToolSettingsPane::StripOf(kept)), top) << "in the new copy's place";
    EXPECT_EQ(Strips(pane).size(), 5u) << "the new copy's strip went";
    // Every slider's links name sliders the pane still holds.
    std::vector<CQK4Slider*> sliders;
    for (long k = 0; k < pane->m_aPropertyControls.GetSize(); ++k)
        if (auto* s = dynamic_cast<CQK4Slider*>(pane->m_aPropertyControls[k]))
            sliders.push_back(s);
    // kA, kD and the kept kB; the toggles drop out.
    ASSERT_EQ(sliders.size(), 3u);
    for (CQK4Slider* s : sliders)
    {
        EXPECT_NE(std::find(sliders.begin(), sliders.end(), s->m_pNextSlider), sliders.end());
        EXPECT_NE(std::find(sliders.begin(), sliders.end(), s->m_pPreviousSlider), sliders.end());
        // Going one slider on and then back must return to the start, so the kept slider and the
        // new ones have to be linked in both directions.
        EXPECT_EQ(s->m_pNextSlider->m_pPreviousSlider, s);
    }
    // Setting 0 is a plain rebuild.
    EXPECT_EQ(pane->SwitchToolSettings(0, 0), 0);
    EXPECT_EQ(pane->m_aPropertyControls.GetSize(), 5);
    // With nothing kept, the array follows the tool's list again, and kB is back at index 1
    // instead of last.
    EXPECT_EQ(uint32_t(pane->m_aPropertyControls[1]->ID()), kB);
}

// Every painting tool: one control per setting but the size, each with a
// title or label the string table knows.
TEST_F(ToolSettingsPaneTest, EveryPaintingToolGetsAControlForEachSettingWithEnglishText)
{
    CVTLBackbone::RegisterPaintingTools();
    for (long type = CVTLBackbone::kFirstToolType; type <= CVTLBackbone::kLastToolType; ++type)
    {
        // A type number in the range may have no tool; NewTool then gives null and the type is
        // passed over.
        std::unique_ptr<CToolBase> tool(CVTLBackbone::NewTool(type));
        if (!tool)
            continue;
        SCOPED_TRACE(type);
        // GetPropertyList fills this with heap objects that the caller must free, which the loop
        // does as soon as it has read the kind and ID.
        gCArray<CToolProperty*> list;
        ASSERT_EQ(tool->GetPropertyList(&list), 0);
        std::vector<uint32_t> expected;
        for (long k = 0; k < list.GetSize(); ++k)
        {
            // The size and kind 1 get no control, as the tests above show, so they are left out of
            // the expected list.
            if (list[k]->m_nKind != CToolProperty::kSize && list[k]->m_nKind != 1)
                expected.push_back(list[k]->m_nSettingID);
            delete list[k];
        }
        // The fixture's tool just borrows this pointer; the unique_ptr above stays the owner.
        m_Tool.m_pTool = tool.get();
        CQK3ToolSettingsPane* pane = Open();
        ASSERT_NE(pane, nullptr);
        // Fatal, so that the loop below cannot index past the end of the pane's array.
        ASSERT_EQ(size_t(pane->m_aPropertyControls.GetSize()), expected.size());
        for (size_t k = 0; k < expected.size(); ++k)
        {
            EXPECT_EQ(uint32_t(pane->m_aPropertyControls[long(k)]->ID()), expected[k]);
            const gCString text = m_Strings.GetString(expected[k], 0);
            EXPECT_NE(text, gCStringTable::ErrorText()) << "no text for setting " << expected[k];
        }
        // The borrowed pointer is cleared, and the fixture's objects and the removed panels are
        // dropped, before the tool itself is destroyed at the end of this pass.
        m_Tool.m_pTool = nullptr;
        m_aOwned.clear();
        toolUI.DeleteRemovedPanels();
    }
    // Undoes the registration at the top, so that later tests do not find these tools registered.
    CVTLBackbone::ClearToolRegistrations();
}
} // namespace toolsettingspanetest
