// The stylus list pane on the resources built beside the program, over a
// backbone that keeps stylus states: one block per stylus, names, tracking,
// the menus' requests and the announcements that redraw the list.
#include <memory>
#include <string>
#include <vector>

#include "CQK3PromptPane.h"
#include "CQK3ScrollBar.h"
#include "CQK4StylusControlPane.h"
#include "CQK4ToggleControl.h"
#include "CRecordingModule.h"
#include "CTxWidget.h"
#include "CVTLBackbone.h"
#include "PodPaneTestSupport.h"
#include "gCStringTable.h"

namespace styluscontrolpanetest
{
using P = CQK4StylusControlPane;
// Both ids use their upper 32 bits, so an id cut to 32 bits on its way no longer matches. Both
// also fit a positive int64_t, the type in which messages carry them.
constexpr uint64_t kPen = 0x1234000000000802ull, kBrush = 0x55AA000000000902ull;

// The backbone's side: the states, the stylus in use, tracking; every set
// request is kept.
class CStylusBackbone : public CRecordingModule
{
public:
    // The flag tells a question from a request: with 0 the answer is written through the address
    // in value, otherwise value is an input. What value holds depends on the message. For
    // msgRemoveStylus it is a stylus id, so the pointer made from it must not be followed there.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        auto* at = reinterpret_cast<void*>(intptr_t(value));
        switch (id)
        {
        case msgStylusStates:
            // Hands out the address of the live container, not a copy, so a test can change
            // m_aStates and then announce the change.
            if (at && !flag)
                *static_cast<CVTLBackbone::CStylusStates**>(at) = &m_aStates;
            return 0;
        case msgFindStylusState:
            // Without a match m_pState stays as the caller left it.
            if (auto* request = static_cast<CVTLBackbone::SStylusStateRequest*>(at))
                for (auto& state : m_aStates)
                    if (state->m_nStylusID == request->m_nStylusID)
                        request->m_pState = state.get();
            return 0;
        case msgCurrentStylusID:
            if (at && !flag)
                *static_cast<uint64_t*>(at) = m_nCurrent;
            return 0;
        case msgPerStylusSettings:
            // A set request is recorded but leaves m_fTracking alone, so tests control separately
            // what the pane reads back.
            if (at && !flag)
                *static_cast<int32_t*>(at) = m_fTracking;
            else if (at)
                m_aTrackingSet.push_back(*static_cast<int32_t*>(at));
            return 0;
        default:
            // Requests without a case of their own are noted here with their value and still
            // passed on to the base class.
            if (flag)
                m_aSent.push_back({id, uint64_t(value)});
            return CRecordingModule::ProcessData(id, data, value, flag);
        }
    }
    void Add(uint64_t id, const char16_t* name)
    {
        // Each state has its own allocation, so pointers given out by msgFindStylusState survive
        // when the vector grows.
        auto state = std::make_unique<CVTLBackbone::CStylusState>();
        state->m_nStylusID = id;
        state->m_csName = gCString(name);
        m_aStates.push_back(std::move(state));
    }
    CVTLBackbone::CStylusStates m_aStates;
    uint64_t m_nCurrent = kPen;
    int32_t m_fTracking = 1;
    std::vector<int32_t> m_aTrackingSet;
    std::vector<std::pair<uint32_t, uint64_t>> m_aSent;
};

// Stands in for the prompt a user would answer; Rename fills in its custom data and passes it to
// the pane as the sender.
class CAnswerPrompt : public CQK3PromptPane
{
};

class CQK4StylusControlPaneTest : public podpanetest::CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(podpanetest::CBuiltPaneFixture::SetUp());
        // The order matters: the tests reach the pen as m_aStates[0] and the brush as
        // m_aStates[1]. The pen is also the stylus in use, through the default of m_nCurrent.
        m_Backbone.Add(kPen, u"");
        m_Backbone.Add(kBrush, u"Soft");
        // The backbone has to be in place before the pane is made and prepared, since the pane
        // builds its list from the backbone's states.
        m_pScope = std::make_unique<CScopedBackboneModule>(&m_Backbone);
        m_pPane = MakePane<P>();
        ASSERT_NE(m_pPane, nullptr);
        ASSERT_EQ(m_pPane->PrepareForShow(0, 0, 0), 0);
    }
    void TearDown() override
    {
        // Ends the scope before the base fixture is torn down; left to the member's destructor, it
        // would end after that.
        m_pScope.reset();
        podpanetest::CBuiltPaneFixture::TearDown();
    }
    // Gives "?" when a part on the way to the label is missing, so a broken block fails the
    // comparison instead of crashing the test.
    std::string Name(uint64_t id) const
    {
        P::CStylusEntry* entry = m_pPane->EntryByStylusUID(id);
        CWidget* header = entry && entry->m_pBlock ? entry->m_pBlock->FindByID(P::kHeaderID) : nullptr;
        auto* label = header ? dynamic_cast<CTxWidget*>(header->FindByID(P::kSecondLabelID)) : nullptr;
        return label ? std::string(label->String().Ascii().c_str()) : "?";
    }
    // Slot 0 opens the block's menu, slot 1 asks for a new name and slot 2 is the lock.
    CQK2Control* BlockControl(uint64_t id, uint32_t slot) const
    {
        P::CStylusEntry* entry = m_pPane->EntryByStylusUID(id);
        return entry ? dynamic_cast<CQK2Control*>(entry->m_pBlock->GetUserObject(slot)) : nullptr;
    }
    // Plays both halves of a rename: the click must leave a kShowStringPrompt command in toolUI,
    // then the accepted text is sent back. The prompt's custom data names the entry by its m_nUID,
    // not by the stylus id, and that is how the answer finds its block.
    void Rename(uint64_t id, const char16_t* name)
    {
        (void)m_pPane->ProcessData(msgControlClicked, BlockControl(id, 1), 0, 1);
        ASSERT_FALSE(toolUI.m_aCommands.empty());
        EXPECT_EQ(toolUI.m_aCommands.back().m_nId, P::kShowStringPrompt);
        CAnswerPrompt prompt;
        (void)prompt.m_aCustomData.Add(
            CQK3StringPromptCustomData(P::kPromptKey, int64_t(m_pPane->EntryByStylusUID(id)->m_nUID)));
        gCString text(name);
        (void)m_pPane->ProcessData(msgPromptAccepted, static_cast<CQK3PromptPane*>(&prompt),
                                   int64_t(reinterpret_cast<intptr_t>(&text)), 1);
    }
    // The menu's id travels in the pointer argument and the item in value. No stylus is named, so
    // for the block menu the button of the block meant has to be clicked first.
    void Choose(long menu, uint32_t item)
    {
        (void)m_pPane->ProcessData(msgPopupMenuChoice, reinterpret_cast<void*>(intptr_t(menu)), int64_t(item), 1);
    }

    CStylusBackbone m_Backbone;
    std::unique_ptr<CScopedBackboneModule> m_pScope;
    P* m_pPane = nullptr;
};

TEST_F(CQK4StylusControlPaneTest, EachStylusHasABlockAndAnUnnamedOneShowsTheUnnamedText)
{
    ASSERT_EQ(m_pPane->m_aEntries.GetSize(), 2);
    ASSERT_EQ(m_pPane->m_aBlocks.GetSize(), 2);
    // Blocks are stacked with a gap of 2 between them.
    EXPECT_EQ(m_pPane->m_aBlocks[1]->ClientRect().top, m_pPane->m_aBlocks[0]->ClientRect().bottom + 2);
    const std::string unnamed(m_Strings.GetString(P::kUnnamedText, 0).Ascii().c_str());
    EXPECT_EQ(Name(kPen), unnamed);
    EXPECT_EQ(Name(kBrush), "Soft");
    Rename(kPen, u"Grip");
    EXPECT_EQ(Name(kPen), "Grip");
    // The new name has to reach the backbone's state, not just the label.
    EXPECT_EQ(m_Backbone.m_aStates[0]->m_csName, gCString(u"Grip"));
    Rename(kPen, u"");
    EXPECT_EQ(Name(kPen), unnamed);

    // The lock flips the state's flag.
    (void)m_pPane->ProcessData(msgControlClicked, BlockControl(kBrush, 2), 0, 1);
    EXPECT_EQ(m_Backbone.m_aStates[1]->m_fLocked, 1);
}

// The announcement carries no value: the pane asks the backbone again, so m_fTracking has to be
// changed before the message is sent. A hidden list also shrinks to height 0 and its scroll bar
// goes inactive.
TEST_F(CQK4StylusControlPaneTest, TrackingOffHidesTheListAndTheSwitchAsksTheBackbone)
{
    EXPECT_EQ(m_pPane->m_pList->Visible(), 1);
    EXPECT_EQ(m_pPane->m_pScrollBar->Root()->Active(), 1);
    m_Backbone.m_fTracking = 0;
    (void)m_pPane->ProcessData(msgPerStylusSettings, nullptr, 0, 1);
    EXPECT_EQ(m_pPane->m_pList->Visible(), 0);
    EXPECT_EQ(m_pPane->m_pList->Height(), 0);
    EXPECT_EQ(m_pPane->m_pScrollBar->Root()->Active(), 0);
    m_Backbone.m_fTracking = 1;
    (void)m_pPane->ProcessData(msgPerStylusSettings, nullptr, 0, 1);
    EXPECT_EQ(m_pPane->m_pList->Visible(), 1);
    EXPECT_GT(m_pPane->m_pList->Height(), 0);

    ASSERT_NE(m_pPane->m_pTracking, nullptr);
    float off = 0.0f;
    (void)m_pPane->ProcessData(msgControlValueChanged, m_pPane->m_pTracking, int64_t(reinterpret_cast<intptr_t>(&off)), 1);
    // The switch sends a float, which arrives at the backbone as the integer 0.
    EXPECT_EQ(m_Backbone.m_aTrackingSet, (std::vector<int32_t>{0}));
}

TEST_F(CQK4StylusControlPaneTest, TheStylusInUseCannotRemoveItselfAndRemoveAllClearsThroughTheAnnouncement)
{
    for (uint64_t id : {kPen, kBrush})
    {
        (void)m_pPane->ProcessData(msgControlClicked, BlockControl(id, 0), 0, 1);
        ASSERT_FALSE(menus.m_aPopups.empty());
        const auto& disabled = menus.m_aPopups.back().m_Info.m_aDisabled;
        EXPECT_EQ(std::count(disabled.begin(), disabled.end(), P::kRemoveItem), id == kPen ? 1 : 0);
        // Remove is chosen for the pen as well, although its item is greyed. That just one request
        // follows shows that the pane itself refuses, without relying on the menu.
        Choose(P::kBlockMenuID, P::kRemoveItem);
    }
    // Only the stylus not in use was asked to go.
    ASSERT_EQ(m_Backbone.m_aSent.size(), 1u);
    EXPECT_EQ(m_Backbone.m_aSent[0], std::make_pair(msgRemoveStylus, kBrush));
    (void)m_pPane->ProcessData(msgRemoveStylus, nullptr, int64_t(kBrush), 1);
    // The backbone still holds both states here, so the entry went by the id in the announcement.
    EXPECT_EQ(m_pPane->m_aEntries.GetSize(), 1);

    // Remove all is a request; the list follows the announcement.
    Choose(P::kPaneMenuID, P::kRemoveAllItem);
    // An id of 0 stands for all styluses. The entry stays listed until the announcement comes
    // back.
    EXPECT_EQ(m_Backbone.m_aSent.back(), std::make_pair(msgRemoveStylus, uint64_t(0)));
    EXPECT_EQ(m_pPane->m_aEntries.GetSize(), 1);
    // Emptied before the announcement, as a backbone that had carried out the request would be.
    m_Backbone.m_aStates.clear();
    (void)m_pPane->ProcessData(msgRemoveStylus, nullptr, 0, 1);
    EXPECT_EQ(m_pPane->m_aEntries.GetSize(), 0);
    EXPECT_EQ(m_pPane->m_pList->ChildCount(), 0);
    // With nothing listed the pane menu greys saving and removing.
    (void)m_pPane->ProcessData(msgControlClicked, m_pPane->GetControl(P::kMenuButtonID), 0, 1);
    EXPECT_EQ(menus.m_aPopups.back().m_Info.m_aDisabled, (std::vector<uint32_t>{P::kSaveItem, P::kRemoveAllItem}));

    // A new stylus in use gets its block, highlighted.
    m_Backbone.Add(kBrush, u"Soft");
    (void)m_pPane->ProcessData(msgNewStylus, nullptr, int64_t(kBrush), 1);
    ASSERT_EQ(m_pPane->m_aEntries.GetSize(), 1);
}

TEST_F(CQK4StylusControlPaneTest, AStoredToolShowsItsToolAndPresetAndNothingStoredSaysSo)
{
    auto label = [&](uint64_t id, int32_t which) -> std::string
    {
        CWidget* block = m_pPane->EntryByStylusUID(id)->m_pBlock;
        CWidget* panel = block->FindByID(P::kStoredPanelID);
        auto* text = panel ? dynamic_cast<CTxWidget*>(panel->FindByID(uint32_t(which))) : nullptr;
        return text ? std::string(text->String().Ascii().c_str()) : "?";
    };
    // Both parts exist in the block at all times and trade visibility, so the lookup is not
    // checked for null.
    auto shown = [&](uint64_t id, int32_t part)
    { return m_pPane->EntryByStylusUID(id)->m_pBlock->FindByID(uint32_t(part))->Visible(); };
    EXPECT_EQ(shown(kPen, P::kNothingStoredID), 1);
    EXPECT_EQ(shown(kPen, P::kStoredID), 0);

    m_Backbone.m_aStates[0]->m_nToolType = 4900;
    m_Backbone.m_aStates[0]->m_csPresetName = gCString(u"/presets/Soft Round.preset");
    (void)m_pPane->ProcessData(msgAssignToStylus, nullptr, int64_t(kPen), 1);
    EXPECT_EQ(shown(kPen, P::kNothingStoredID), 0);
    EXPECT_EQ(shown(kPen, P::kStoredID), 1);
    // rfind with position 0 tests for a prefix; the tool's name after it is left open.
    EXPECT_EQ(label(kPen, P::kFirstLabelID).rfind("Tool: ", 0), 0u);
    // The directory and the extension are cut from the path: "/presets/Soft Round.preset" shows as
    // "Soft Round".
    EXPECT_EQ(label(kPen, P::kSecondLabelID), "Preset: Soft Round");

    // Without a preset path the unnamed text stands in.
    m_Backbone.m_aStates[0]->m_csPresetName = gCString();
    (void)m_pPane->ProcessData(msgStylusUpdated, nullptr, int64_t(kPen), 1);
    EXPECT_EQ(label(kPen, P::kSecondLabelID),
              "Preset: " + std::string(m_Strings.GetString(P::kUnnamedText, 0).Ascii().c_str()));
}

// Contents without the list's frame cannot be set up.
class CFramelessStylusPane : public P
{
public:
    // Set in the constructor so that the other contents are already chosen when SetupRoot runs.
    CFramelessStylusPane() { m_nContentsResource = 151100; }
};

TEST_F(CQK4StylusControlPaneTest, ContentsWithoutTheListFrameFailTheSetUp)
{
    CFramelessStylusPane pane;
    EXPECT_EQ(pane.SetupRoot(&target, parent, 0), 24);
}

// Lightness is the middle between the largest and smallest channel. 0xE6 is 230 of 255, about 0.9,
// and 0x20 about 0.13. 0x807870 has a middling lightness, but its channels span just 16 steps, so
// it counts as grey. 0x4080C0 spans 128 steps around the middle and is kept.
TEST(CQK4StylusControlPaneColour, TheHighlightIsLightGreyForPaleDarkOrGreyPanels)
{
    const struct
    {
        uint32_t panel, highlight;
    } cases[] = {
        {0xFFE6E6E6, 0xFFD0D0D0}, // lightness 0.9
        {0xFF202020, 0xFFD0D0D0}, // dark
        {0xFF807870, 0xFFD0D0D0}, // hardly saturated
        {0xFF4080C0, 0xFF4080C0}, // a colour: itself
        {0xFFD3FF4C, 0xFFD3FF4C},
    };
    for (const auto& c : cases)
        EXPECT_EQ(P::HighlightColour(c.panel), c.highlight) << std::hex << c.panel;
}
} // namespace styluscontrolpanetest
