// What the workbench library registers: the real size control for the size
// panes, and the point input pane with the command that opens it; and the
// toolbox's texts the shipped string table holds.
#include "WorkbenchLibrary.h"
#include "CQK4PointInputPane.h"
#include "CQK4PointInputSetup.h"
#include "CQK4Toolbox.h"
#include "CQK4ToolboxLayer.h"
#include "CQK4ToolboxPicker.h"
#include "CQK4XYMeasure.h"
#include "PodPaneTestSupport.h"

namespace
{
// Registers the library's makers and commands for each test and takes them back afterwards,
// because they are held outside the fixture and would otherwise reach later tests.
class CWorkbenchLibraryTest : public podpanetest::CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(podpanetest::CBuiltPaneFixture::SetUp());
        toolUI.SetPanelAnimation(0);
        RegisterWorkbenchLibrary();
    }
    void TearDown() override
    {
        // Removed panels are deleted while the makers and the base fixture still stand; the base
        // goes last because toolUI comes from it.
        toolUI.DeleteRemovedPanels();
        CQK3UIManagerFace::ForgetMakers();
        CQK4XYMeasureFace::RegisterMaker(nullptr);
        podpanetest::CBuiltPaneFixture::TearDown();
    }
};

// Follows one request from the registered command to the answer: the handler opens the pane from
// the setup, OK sends msgPointInput to the target, and the custom data is still on the pane.
TEST_F(CWorkbenchLibraryTest, TheCommandShowsThePointInputAndOKAnswersTheAsker)
{
    std::unique_ptr<CQK4XYMeasureFace> made(CQK4XYMeasureFace::Make());
    EXPECT_NE(dynamic_cast<CQK4XYMeasure*>(made.get()), nullptr);
    made.reset();

    const CQK3UIManagerFace::CommandHandler handler =
        CQK3UIManagerFace::CommandHandlerFor(0xB2DFA19E);
    ASSERT_NE(handler, nullptr);
    CQK4PointInputSetup setup(-1, gCPoint(0, 0));
    setup.m_csTitle = gCString(u"Centre");
    // In this mode the width and height carry the point, so 25 and 75 come back below as x and y.
    setup.m_pMeasureSetup->m_fSizeMode = 0;
    setup.m_pMeasureSetup->m_nWidth = 25;
    setup.m_pMeasureSetup->m_nHeight = 75;
    setup.m_pMeasureSetup->m_nMaxWidth = 100;
    setup.m_pMeasureSetup->m_nMaxHeight = 100;
    (void)setup.m_aCustomData.Add(CQK4PointInputCustomData(int32_t(0xB2DFA1DA), 0xB2DFA153));
    // The setup travels as an address in the value, and the target passed here is the one the pane
    // is looked up by and answers to.
    ASSERT_EQ(handler(toolUI, int64_t(reinterpret_cast<intptr_t>(&setup)), &target, 0), 0);
    auto* pane = dynamic_cast<CQK4PointInputPane*>(
        toolUI.GetPanel(CQK4PointInputPane::kPanelID, &target, 0, nullptr));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->Visible(), 1);
    EXPECT_EQ(pane->Point().x, 25);
    EXPECT_EQ(pane->Point().y, 75);
    // A second request while it shows changes nothing.
    CQK4PointInputSetup other(-1, gCPoint(0, 0));
    other.m_pMeasureSetup->m_nWidth = 5;
    (void)handler(toolUI, int64_t(reinterpret_cast<intptr_t>(&other)), &target, 0);
    EXPECT_EQ(pane->Point().x, 25);

    // All checks on the answer come before RemovePanel, since the request's data is the pane
    // itself and the custom data is asked of it.
    ASSERT_EQ(pane->CloseModalPane(CQK3ControlPane::kOKID), 0);
    const auto answers = target.RequestsOf(msgPointInput);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].m_pData, pane);
    const auto* point = reinterpret_cast<const gCPoint*>(intptr_t(answers[0].m_nValue));
    EXPECT_EQ(point->x, 25);
    EXPECT_EQ(point->y, 75);
    ASSERT_NE(pane->GetCustomData(int32_t(0xB2DFA1DA)), nullptr);
    // The literal is unsigned, so it widens to a positive 64-bit number; a value sign-extended on
    // the way would not match.
    EXPECT_EQ(pane->GetCustomData(int32_t(0xB2DFA1DA))->m_nValue, int64_t(0xB2DFA153));
    (void)toolUI.RemovePanel(pane);
}

// Every text the toolbox shows is shipped: the naming prompt's title and
// the line under it, a layer's default name and the failures' texts.
TEST_F(CWorkbenchLibraryTest, TheToolboxTextsAreShipped)
{
    // Taken as what the table gives for an id it does not hold. Each text is compared with it as
    // well as with empty, so a filler text would not pass as a shipped one.
    const gCString none = m_Strings.GetString(0xB2D0FFF1, 0);
    for (const uint32_t id :
         {uint32_t(CQK4Toolbox::kNamePromptText), uint32_t(CQK4Toolbox::kNamePromptCaption),
          CQK4ToolboxLayer::kDefaultNameText, CQK4ToolboxPicker::kNotFoundText, CQK4Toolbox::kObjectFailedText,
          CQK4Toolbox::kTracingMissingText})
    {
        SCOPED_TRACE(id);
        const gCString text = m_Strings.GetString(id, 0);
        EXPECT_FALSE(text.IsEmpty());
        EXPECT_NE(text, none);
    }
    // This caption is pinned word for word, so rewording it in the string table means changing it
    // here too.
    EXPECT_EQ(m_Strings.GetString(uint32_t(CQK4Toolbox::kNamePromptCaption), 0),
              gCString(u"Leave the name empty to keep the item's own name."));
}
} // namespace
