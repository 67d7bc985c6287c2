// The stylus input-effects pane on the resources built beside the program,
// over a tool of the tests: one block per input the tool offers settings
// for, rows in alphabetical order, the add row and its menu, and the lists
// written to the tool only on OK.
#include <memory>
#include <string>
#include <vector>

#include "CQK2Button.h"
#include "CQK4StylusPropertyPane.h"
#include "CQK4ToggleControl.h"
#include "CRecordingModule.h"
#include "CTestTool.h"
#include "CTextList.h"
#include "CTxWidget.h"
#include "PodPaneTestSupport.h"
#include "gCStringTable.h"

namespace styluspropertypanetest
{
using P = CQK4StylusPropertyPane;
using Effect = CToolBase::CStylusInputEffect;

constexpr uint32_t kSize = 3000000801u, kOpacity = 3000000802u, kBleed = 3000000803u, kGrain = 3000000804u;

// The backbone answers the current tool.
class CToolHolder : public CRecordingModule
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgCurrentTool && !flag && value)
        {
            *reinterpret_cast<CToolBase**>(intptr_t(value)) = m_pTool;
            return 0;
        }
        return CRecordingModule::ProcessData(id, data, value, flag);
    }
    CToolBase* m_pTool = nullptr;
};

class CQK4StylusPropertyPaneTest : public podpanetest::CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(podpanetest::CBuiltPaneFixture::SetUp());
        for (auto [id, text] : {std::pair{kSize, u"Size"}, {kOpacity, u"opacity"}, {kBleed, u"Bleed"}, {kGrain, u"Grain"}})
            ASSERT_EQ(m_Strings.AddEntry(id, gCString(text), gCString()), 0);
        for (auto& list : m_Tool.m_aInputEffects)
            list.RemoveAll();
        // Pressure offers three settings, two driven (one inverted); the
        // barrel rotation offers one, not driven; wheel and tilt nothing.
        Offer(CToolBase::kInputPressure, {{kSize, 1.0f}, {kOpacity, 0.0f}, {kBleed, -1.0f}});
        Offer(CToolBase::kInputRotation, {{kGrain, 0.0f}});
        m_Holder.m_pTool = &m_Tool;
        m_pScope = std::make_unique<CScopedBackboneModule>(&m_Holder);
        m_pPane = MakePane<P>();
        ASSERT_NE(m_pPane, nullptr);
    }
    void TearDown() override
    {
        m_pScope.reset();
        podpanetest::CBuiltPaneFixture::TearDown();
    }
    void Offer(long input, std::vector<Effect> effects)
    {
        ASSERT_EQ(m_Tool.SetSettingAffectedByInput(input, effects.data(), uint32_t(effects.size())), 0);
    }
    // The rows of the input's block by label, the add row as "+".
    std::vector<std::string> Rows(long input) const
    {
        std::vector<std::string> names;
        CWidget* block = m_pPane->BlockFor(input);
        CWidget* rows = block ? block->FindByID(P::kRowContainerID) : nullptr;
        for (long k = 0; rows && k < rows->ChildCount(); ++k)
        {
            CWidget* row = rows->Child(k);
            if (uint32_t(row->GetResourceID()) == uint32_t(P::kAddRowID))
                names.push_back("+");
            else
            {
                auto* label = dynamic_cast<CTxWidget*>(row->FindByID(P::kRowLabelID));
                names.push_back(label ? std::string(label->String().Ascii().c_str()) : "?");
            }
        }
        return names;
    }
    CQK2Control* RowControl(long input, uint32_t setting, uint32_t slot) const
    {
        CWidget* row = m_pPane->GetEffectBlock(setting, input, 0, 0, 0, nullptr);
        return row ? dynamic_cast<CQK2Control*>(row->GetUserObject(slot)) : nullptr;
    }
    CQK2Control* AddButton(long input) const
    {
        CWidget* block = m_pPane->BlockFor(input);
        CWidget* add = block ? block->FindByID(P::kAddRowID) : nullptr;
        return add ? dynamic_cast<CQK2Control*>(add->GetUserObject(1)) : nullptr;
    }
    // The add menu of the input opened and the setting chosen from it.
    std::vector<int32_t> OpenAddMenu(long input)
    {
        CQK2Control* add = AddButton(input);
        EXPECT_NE(add, nullptr);
        if (!add)
            return {};
        const size_t before = menus.m_aPopups.size();
        (void)m_pPane->ProcessData(msgControlClicked, add, 0, 1);
        EXPECT_EQ(menus.m_aPopups.size(), before + 1);
        std::vector<int32_t> ids;
        CTextList* list = menus.m_aPopups.back().m_Info.m_pTextList;
        for (long k = 0; list && k < list->GetCount(); ++k)
            ids.push_back(list->ID(k));
        return ids;
    }
    void Choose(uint32_t setting)
    {
        (void)m_pPane->ProcessData(msgPopupMenuChoice, reinterpret_cast<void*>(intptr_t(P::kAddMenuID)),
                                   int64_t(setting), 1);
    }

    CTestTool m_Tool;
    CToolHolder m_Holder;
    std::unique_ptr<CScopedBackboneModule> m_pScope;
    P* m_pPane = nullptr;
};

TEST_F(CQK4StylusPropertyPaneTest, BlocksShowTheOfferedInputsWithDrivenRowsInAlphabeticalOrder)
{
    ASSERT_EQ(m_pPane->PrepareForShow(0, 0, 0), 0);
    ASSERT_EQ(m_pPane->m_aBlocks.GetSize(), 2);
    EXPECT_EQ(m_pPane->BlockFor(CToolBase::kInputWheel), nullptr);
    EXPECT_EQ(m_pPane->BlockFor(CToolBase::kInputTilt), nullptr);
    EXPECT_EQ(Rows(CToolBase::kInputPressure), (std::vector<std::string>{"Bleed:", "Size:", "+"}));
    EXPECT_EQ(Rows(CToolBase::kInputRotation), (std::vector<std::string>{"+"}));
    // The inverted setting's toggle is on.
    auto* invert = dynamic_cast<CQK4ToggleControl*>(RowControl(CToolBase::kInputPressure, kBleed, 0));
    ASSERT_NE(invert, nullptr);
    auto* label = dynamic_cast<CTxWidget*>(m_pPane->BlockFor(0)->FindByID(P::kBlockLabelID));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->String(), m_pPane->InputEffectName(0) + gCString(u":"));
    // The blocks stack two pixels apart; the list ends one below the last.
    CWidget* first = m_pPane->m_aBlocks[0];
    CWidget* second = m_pPane->m_aBlocks[1];
    EXPECT_EQ(second->ClientRect().top, first->ClientRect().bottom + 2);
    EXPECT_EQ(long(m_pPane->m_pList->Height()), long(second->ClientRect().bottom) + 1);
    EXPECT_LE(long(m_pPane->Contents()->Height()), P::kMaxContentHeight);

    // Lookups: not offered is -2; names clamp their input.
    EXPECT_EQ(m_pPane->InputEffect(0, kGrain), CToolBase::kNoEffect);
    EXPECT_EQ(m_pPane->InputEffect(2, kGrain), 0.0f);
    EXPECT_EQ(m_pPane->InputEffectName(-3), m_pPane->InputEffectName(0));
    EXPECT_EQ(m_pPane->InputEffectName(9), m_pPane->InputEffectName(3));
    m_pPane->SetInputEffect(0, kGrain, 1.0f);
    EXPECT_EQ(m_pPane->InputEffect(0, kGrain), CToolBase::kNoEffect);
}

TEST_F(CQK4StylusPropertyPaneTest, TheAddMenuListsUndrivenSettingsAndTheAddRowGoesOnceAllAreShown)
{
    ASSERT_EQ(m_pPane->PrepareForShow(0, 0, 0), 0);
    EXPECT_EQ(OpenAddMenu(CToolBase::kInputPressure), (std::vector<int32_t>{int32_t(kOpacity)}));
    EXPECT_EQ(menus.m_aPopups.back().m_Info.m_aCustomData.at(0).m_nKey, P::kMenuKey);
    Choose(kOpacity);
    // "opacity" sorts between "Bleed" and "Size" without regard to case.
    EXPECT_EQ(Rows(CToolBase::kInputPressure), (std::vector<std::string>{"Bleed:", "opacity:", "Size:"}));
    EXPECT_EQ(m_pPane->InputEffect(0, kOpacity), 1.0f);

    // Removing one brings the add row back, and the setting into the menu.
    CQK2Control* remove = RowControl(CToolBase::kInputPressure, kSize, 1);
    ASSERT_NE(remove, nullptr);
    (void)m_pPane->ProcessData(msgControlClicked, remove, 0, 1);
    EXPECT_EQ(Rows(CToolBase::kInputPressure), (std::vector<std::string>{"Bleed:", "opacity:", "+"}));
    EXPECT_EQ(m_pPane->InputEffect(0, kSize), 0.0f);
    EXPECT_EQ(OpenAddMenu(CToolBase::kInputPressure), (std::vector<int32_t>{int32_t(kSize)}));

    // The invert toggle turns a driven setting round and back.
    CQK2Control* invert = RowControl(CToolBase::kInputPressure, kOpacity, 0);
    ASSERT_NE(invert, nullptr);
    for (float on : {1.0f, 0.0f})
    {
        (void)m_pPane->ProcessData(msgControlValueChanged, invert, int64_t(reinterpret_cast<intptr_t>(&on)), 1);
        EXPECT_EQ(m_pPane->InputEffect(0, kOpacity), on == 1.0f ? -1.0f : 1.0f);
    }
    // A choice that comes without the menu's input does nothing.
    menus.m_aPopups.back().m_Info.m_aCustomData.clear();
    Choose(kSize);
    EXPECT_EQ(m_pPane->InputEffect(0, kSize), 0.0f);
}

TEST_F(CQK4StylusPropertyPaneTest, OKWritesTheListsToTheToolAndCancelNothing)
{
    ASSERT_EQ(m_pPane->PrepareForShow(0, 0, 0), 0);
    (void)OpenAddMenu(CToolBase::kInputRotation);
    Choose(kGrain);
    EXPECT_EQ(m_pPane->CloseModalPane(P::kCancelID), 0);
    EXPECT_EQ(m_Tool.InputEffect(CToolBase::kInputRotation, kGrain), 0.0f);
    // The next showing shows the tool's lists again.
    ASSERT_EQ(m_pPane->PrepareForShow(0, 0, 0), 0);
    EXPECT_EQ(Rows(CToolBase::kInputRotation), (std::vector<std::string>{"+"}));

    (void)OpenAddMenu(CToolBase::kInputRotation);
    Choose(kGrain);
    EXPECT_EQ(Rows(CToolBase::kInputRotation), (std::vector<std::string>{"Grain:"}));
    (void)m_pPane->ProcessData(msgControlClicked, RowControl(CToolBase::kInputPressure, kSize, 1), 0, 1);
    EXPECT_EQ(m_pPane->CloseModalPane(P::kOKID), 0);
    EXPECT_EQ(m_Tool.InputEffect(CToolBase::kInputRotation, kGrain), 1.0f);
    EXPECT_EQ(m_Tool.InputEffect(CToolBase::kInputPressure, kSize), 0.0f);
    EXPECT_EQ(m_Tool.InputEffect(CToolBase::kInputPressure, kBleed), -1.0f);
}

TEST_F(CQK4StylusPropertyPaneTest, WithoutACurrentToolThePaneIsEmptyAndOKAppliesNothing)
{
    m_Holder.m_pTool = nullptr;
    EXPECT_EQ(m_pPane->PrepareForShow(0, 0, 0), 6);
    EXPECT_EQ(m_pPane->m_aBlocks.GetSize(), 0);
    EXPECT_EQ(m_pPane->m_pList->ChildCount(), 0);
    EXPECT_EQ(m_pPane->CloseModalPane(P::kOKID), 0);
    EXPECT_EQ(m_Tool.InputEffect(CToolBase::kInputPressure, kSize), 1.0f);
}
} // namespace styluspropertypanetest
