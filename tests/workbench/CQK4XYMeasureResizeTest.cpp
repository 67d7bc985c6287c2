// The canvas resize pane of the built resources with the real size
// control the workbench registers: what the user types reaches the backbone.
#include <memory>
#include <vector>

#include "CProjectInfo.h"
#include "CQK2ResizePane.h"
#include "CQK3TextEdit.h"
#include "CQK4XYMeasure.h"
#include "CTxEdWidget.h"
#include "PodPaneTestSupport.h"
#include "SDocResize.h"
#include "WorkbenchLibrary.h"

namespace
{
// The backbone keeps the painting's description and records resizes.
class CPaintingBackbone : public CRecordingModule
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        // A request counts as a question only with a zero flag and an address in value; the
        // caller's pointer is then aimed at m_Painting and the base class never records it.
        if (id == msgGetProjectInfo && !flag && value)
        {
            *reinterpret_cast<CProjectInfo**>(intptr_t(value)) = &m_Painting;
            return 0;
        }
        // The resize is copied, so the test can read it after the sender's struct is gone. There
        // is no return here, so the base class records the request as well.
        if (id == msgResizeDocument && value)
            m_aResizes.push_back(*reinterpret_cast<const SDocResize*>(intptr_t(value)));
        return CRecordingModule::ProcessData(id, data, value, flag);
    }
    CProjectInfo m_Painting{1000, 500, nullptr};
    std::vector<SDocResize> m_aResizes;
};

// Registers the real makers around each test and gives the panes a backbone to talk to. SetUp
// needs the base fixture first, and TearDown undoes the steps with the base last.
class CQK4XYMeasureResizeTest : public podpanetest::CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(podpanetest::CBuiltPaneFixture::SetUp());
        toolUI.SetPanelAnimation(0);
        RegisterWorkbenchLibrary();
        CQK3UIManagerFace::RegisterPanelMaker(CQK2ResizePane::kPanelID,
                                              []() -> CQK3PaneFace* { return new CQK2ResizePane; });
        m_pScope = std::make_unique<CScopedBackboneModule>(&painting);
    }
    void TearDown() override
    {
        // Panes go while the painting backbone is still in place. Only then is the scope dropped
        // and the makers cleared, so that no registration reaches the next test.
        for (CQK3PaneFace* pane : m_aMade)
            (void)toolUI.RemovePanel(pane);
        toolUI.DeleteRemovedPanels();
        m_pScope.reset();
        CQK3UIManagerFace::ForgetMakers();
        CQK4XYMeasureFace::RegisterMaker(nullptr);
        podpanetest::CBuiltPaneFixture::TearDown();
    }

    // Declared before m_pScope, which holds its address, so that it is destroyed after it.
    CPaintingBackbone painting;
    std::unique_ptr<CScopedBackboneModule> m_pScope;
    std::vector<CQK3PaneFace*> m_aMade;
};

TEST_F(CQK4XYMeasureResizeTest, TypingTheWidthWithTheLockOnResizesToTheProportionalSize)
{
    auto* pane = dynamic_cast<CQK2ResizePane*>(
        toolUI.CreatePanel(CQK2ResizePane::kPanelID, &toolUI, parent));
    ASSERT_NE(pane, nullptr);
    m_aMade.push_back(pane);
    ASSERT_EQ(pane->Show(0, 0, 1, nullptr), 0);
    auto* measure = dynamic_cast<CQK4XYMeasure*>(pane->Measure());
    ASSERT_NE(measure, nullptr);
    EXPECT_EQ(measure->m_ptPixels.x, 1000);
    EXPECT_EQ(measure->m_fConstrain, 1);
    // The control's tree lies within the holder, the rest of the pane below it.
    CWidget* holder = pane->m_pRoot->FindByID(CQK2ResizePane::kMeasureID);
    ASSERT_NE(holder, nullptr);
    EXPECT_GE(long(holder->Height()),
              long(measure->Find(CQK4XYMeasure::kBottomPanelID)->ClientRect().bottom));

    CTxEdWidget* width = measure->Editor(CQK4XYMeasure::kPixelWidthID);
    ASSERT_NE(width, nullptr);
    // Setting the text changes no size yet. The value is applied when EditKey gets key 9, Tab, and
    // the edit is left.
    ASSERT_EQ(width->SetText(gCString(u"800"), 0, 0), 0);
    CWidget* handled = nullptr;
    (void)CQK4XYMeasure::EditKey(measure, width, handled, 9);
    // 800 of 1000 pixels is 80 percent, and 80 percent of 500 gives a height of 400.
    EXPECT_EQ(std::u16string(measure->Editor(CQK4XYMeasure::kPixelHeightID)->String().GetBuffer()),
              u"400");
    EXPECT_EQ(
        std::u16string(measure->Editor(CQK4XYMeasure::kPixelWidthPercentID)->String().GetBuffer()),
        u"80");
    EXPECT_EQ(
        std::u16string(measure->Editor(CQK4XYMeasure::kPixelHeightPercentID)->String().GetBuffer()),
        u"80");

    CQK2Control* ok = pane->GetControl(CQK2ResizePane::kOKID);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(pane->HandleButton(ok), 0);
    // Exactly one resize may arrive; the assertion also guards the indexing below.
    ASSERT_EQ(painting.m_aResizes.size(), 1u);
    EXPECT_EQ(painting.m_aResizes[0].m_nWidth, 800);
    EXPECT_EQ(painting.m_aResizes[0].m_nHeight, 400);
}
} // namespace
