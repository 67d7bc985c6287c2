// The new-painting pane of the built resources with the real size control
// the workbench registers: the control's source-size button follows the
// pane's tracing image and takes its size, which the new painting gets.
#include <memory>
#include <string>
#include <vector>

#include "CProjectInfo.h"
#include "CQK3NewFile.h"
#include "CQK4XYMeasure.h"
#include "CTxEdWidget.h"
#include "CBackdrop.h"
#include "PodPaneTestSupport.h"
#include "WorkbenchLibrary.h"
#include "gCFRef.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace measurenewfiletest
{
const std::string kTracing = std::string(PIGMORA_TEST_DATA) + "/panes/tracing-300x200.png";

// The backbone keeps the painting's description and the sizes of the new
// paintings it is asked for.
class CPaintingBackbone : public CRecordingModule
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgGetProjectInfo && !flag && value)
        {
            *reinterpret_cast<CProjectInfo**>(intptr_t(value)) = &m_Painting;
            return 0;
        }
        if (id == msgCreateProject && flag && value)
        {
            const auto* made = reinterpret_cast<const CProjectInfo*>(intptr_t(value));
            m_aSizes.push_back(gCPoint(made->m_nWidth, made->m_nHeight));
        }
        return CRecordingModule::ProcessData(id, data, value, flag);
    }
    CProjectInfo m_Painting{1000, 500, nullptr};
    std::vector<gCPoint> m_aSizes;
};

// The pane with the open dialog answered by the test's file.
class CChoosingNewFile : public CQK3NewFile
{
protected:
    long ChooseTracingFile(gCFRef& file) override
    {
        file = gCFRef(gCString(kTracing.c_str()));
        return 0;
    }
};

class CQK4XYMeasureNewFileTest : public podpanetest::CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(podpanetest::CBuiltPaneFixture::SetUp());
        toolUI.SetPanelAnimation(0);
        RegisterWorkbenchLibrary();
        m_pScope = std::make_unique<CScopedBackboneModule>(&painting);
    }
    void TearDown() override
    {
        m_pPane.reset();
        toolUI.DeleteRemovedPanels();
        m_pScope.reset();
        CQK3UIManagerFace::ForgetMakers();
        CQK4XYMeasureFace::RegisterMaker(nullptr);
        podpanetest::CBuiltPaneFixture::TearDown();
    }

    CPaintingBackbone painting;
    std::unique_ptr<CScopedBackboneModule> m_pScope;
    std::unique_ptr<CChoosingNewFile> m_pPane;
};

TEST_F(CQK4XYMeasureNewFileTest, TheSourceSizeButtonTakesTheTracingImagesSizeForTheNewPainting)
{
    m_pPane = std::make_unique<CChoosingNewFile>();
    m_pPane->m_fDestroyOnHide = 0;
    ASSERT_EQ(m_pPane->SetupRoot(&toolUI, parent, 0), 0);
    ASSERT_EQ(m_pPane->Show(0, 0, 0, nullptr), 0);
    auto* measure = dynamic_cast<CQK4XYMeasure*>(m_pPane->Measure());
    ASSERT_NE(measure, nullptr);
    CQK2Control* source = measure->GetLocalControl(CQK4XYMeasure::kSourceSizeID);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->Active(), 0);

    ASSERT_EQ(m_pPane->PreloadTracingPaper(), 0);
    EXPECT_EQ(source->Active(), 1);
    EXPECT_EQ(measure->ProcessLocalData(msgControlClicked, source, 0, 1), 0);
    EXPECT_EQ(measure->CurrentWidth(), 300);
    EXPECT_EQ(measure->CurrentHeight(), 200);

    ASSERT_EQ(m_pPane->ClearTracingPaper(1), 0);
    EXPECT_EQ(source->Active(), 0);
    ASSERT_EQ(m_pPane->PreloadTracingPaper(), 0);
    CWidget* handled = nullptr;
    EXPECT_EQ(
        CQK3NewFile::RootKey(m_pPane.get(), m_pPane->Root(), handled, CQK3NewFile::kKeyReturn), 0);
    ASSERT_EQ(painting.m_aSizes.size(), 1u);
    EXPECT_EQ(painting.m_aSizes[0].x, 300);
    EXPECT_EQ(painting.m_aSizes[0].y, 200);
}
// The pane opens with the keyboard in the width: Return there makes the
// painting with the width typed, as OK does; Escape only leaves the edit.
TEST_F(CQK4XYMeasureNewFileTest, ReturnInTheSizeMakesThePaintingWithTheSizeTyped)
{
    const struct
    {
        const char* what;
        uint32_t key;
        bool made;
    } cases[] = {{"Return", 13, true}, {"Escape", 27, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        painting.m_aSizes.clear();
        m_pPane = std::make_unique<CChoosingNewFile>();
        m_pPane->m_fDestroyOnHide = 0;
        ASSERT_EQ(m_pPane->SetupRoot(&toolUI, parent, 0), 0);
        ASSERT_EQ(m_pPane->Show(0, 0, 0, nullptr), 0);
        CBackdrop* backdrop = m_pPane->Root()->Backdrop();
        ASSERT_NE(backdrop, nullptr);
        auto* width = dynamic_cast<CTxEdWidget*>(backdrop->FocusWidget());
        ASSERT_NE(width, nullptr) << "the width has the keyboard";
        for (const uint32_t key : {uint32_t('6'), uint32_t('4'), uint32_t('0'), c.key})
        {
            CWidget* handled = nullptr;
            EXPECT_EQ(backdrop->PassKeyDown(handled, key), 0);
        }
        EXPECT_NE(backdrop->FocusWidget(), width) << "the edit is left";
        EXPECT_EQ(m_pPane->Visible(), c.made ? 0 : 1);
        if (!c.made)
        {
            EXPECT_TRUE(painting.m_aSizes.empty());
            continue;
        }
        ASSERT_EQ(painting.m_aSizes.size(), 1u);
        EXPECT_EQ(painting.m_aSizes[0].x, 640);
        EXPECT_EQ(painting.m_aSizes[0].y, 500);
        m_pPane.reset();
        toolUI.DeleteRemovedPanels();
    }
}
} // namespace measurenewfiletest
