/*
 * Checks that the tracing pane and the tracing pod show what the backbone answers about the
 * tracing, and that the pane's slider sends its values back as commands. CTracingState stands
 * behind the fake backbone and holds the picture, opacity, visibility and placement mode. A test
 * sets that state first and then builds the pane or pod, which picks it up while being set up or
 * prepared for show. Later changes go straight to the pane through ProcessData, where a last
 * argument of 1 tells and 0 asks.
 */
#include <memory>
#include <vector>

#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Control.h"
#include "CQK3TracePod.h"
#include "CQK3TracingPane.h"
#include "CQK4Slider.h"
#include "MessageIds.h"
#include "PodPaneTestSupport.h"

namespace
{
constexpr long kSetTraceOpacityValue = 0xB2DFA1AA;

// Messages carry pointers as a 64-bit number, so the object pointed to must outlive the call that
// reads or writes through it.
template <class T> int64_t At(T* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// The tracing state as the backbone answers it.
class CTracingState : public gCCmdTarget
{
public:
    // Answers questions only: the value is the address the answer is written to. A null address or
    // a set flag returns 0 with nothing changed, so the state stays as the test made it.
    long ProcessData(uint32_t id, const void*, int64_t value, long flag) override
    {
        void* at = reinterpret_cast<void*>(intptr_t(value));
        if (!at || flag)
            return 0;
        switch (id)
        {
        // Each case writes through the type the asker must have passed: a picture pointer, a float
        // or a 32-bit integer.
        case msgTracingImage:
            *static_cast<CImage**>(at) = m_pImage;
            return 0;
        case msgTracingOpacity:
            *static_cast<float*>(at) = m_rOpacity;
            return 0;
        case msgTracingVisibility:
            *static_cast<int32_t*>(at) = m_fVisible;
            return 0;
        case msgTracingTransformMode:
            *static_cast<int32_t*>(at) = m_nMode;
            return 0;
        default:
            return 0;
        }
    }
    // Borrowed from the test, which keeps the picture alive; null means there is no tracing
    // picture.
    CImage* m_pImage = nullptr;
    float m_rOpacity = 0.4f;
    int32_t m_fVisible = 1;
    int32_t m_nMode = 1;
};

// The tracing pane and pod built from the program's resources.
class CTracingPaneTest : public podpanetest::CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CBuiltPaneFixture::SetUp());
        backbone.m_pForward = &state;
    }
    // The pods go before the base class takes down what they were built on; left to the member's
    // destructor they would outlive it.
    void TearDown() override
    {
        m_aPods.clear();
        CBuiltPaneFixture::TearDown();
    }
    CQK3TracingPane* Pane()
    {
        CQK3TracingPane* pane = MakePane<CQK3TracingPane>();
        if (pane)
            (void)pane->PrepareForShow(0, 0, 0);
        return pane;
    }
    CImage* Thumbnail(CQK3TracingPane& pane)
    {
        auto* widget = dynamic_cast<CImWidget*>(pane.Contents()->FindByID(CQK3TracingPane::kThumbnailID));
        return widget ? widget->Image() : nullptr;
    }
    // The fixture owns the pod, so the pointer returned is good until TearDown. A later pod may
    // regrow the vector, but that moves the owners and not the pods.
    CQK3TracePod* Pod()
    {
        CImWidget* root = CImWidget::CreateFromRes(CQK3TracePod::kPodID, nullptr, nullptr);
        EXPECT_NE(root, nullptr);
        if (!root || parent->AddChild(root, 0))
            return nullptr;
        auto pod = std::make_unique<CQK3TracePod>();
        EXPECT_EQ(pod->SetupRoot(root, &target, 0, -1), 0);
        m_aPods.push_back(std::move(pod));
        return m_aPods.back().get();
    }
    // Starts at -1, which is no opacity, so a slider that leaves the question unanswered shows up
    // in the comparison.
    static float SliderValue(CQK3TracingPane& pane)
    {
        float value = -1.0f;
        (void)pane.OpacitySlider()->ProcessData(msgControlValue, nullptr, At(&value), 0);
        return value;
    }
    CTracingState state;
    std::vector<std::unique_ptr<CQK3TracePod>> m_aPods;
};

std::unique_ptr<CImage> Solid(int32_t w, int32_t h, uint32_t colour)
{
    auto image = std::make_unique<CImage>(w, h);
    CImNav(image.get()).Fill(CPixel(colour));
    return image;
}

TEST_F(CTracingPaneTest, WithoutAPictureTheThumbnailIsPlainTheSliderOffAndThePodShowsThePlaceholder)
{
    CQK3TracingPane* pane = Pane();
    ASSERT_NE(pane, nullptr);
    CImage* thumbnail = Thumbnail(*pane);
    ASSERT_NE(thumbnail, nullptr);
    CImNav nav(thumbnail);
    // Every seventh pixel both ways is enough to find a picture drawn where none should be.
    for (int32_t y = 0; y < nav.m_nHeight; y += 7)
        for (int32_t x = 0; x < nav.m_nWidth; x += 7)
            ASSERT_EQ(nav.Row(y)[x].Value(), CQK3TracingPane::kEmptyThumbnail) << x << ", " << y;
    ASSERT_NE(pane->OpacitySlider(), nullptr);
    EXPECT_EQ(pane->OpacitySlider()->Active(), 0);

    CQK3TracePod* pod = Pod();
    ASSERT_NE(pod, nullptr);
    ASSERT_NE(pod->Thumbnail(), nullptr);
    // A second copy loaded from the resource, to compare with the one the pod shows: first the
    // size, then the pixel at column 20 of row 10.
    std::unique_ptr<CImage> placeholder(CImage::CreateFromRes(CQK3TracePod::kPlaceholderID, nullptr, nullptr));
    ASSERT_TRUE(placeholder);
    CImage* shown = pod->Thumbnail()->Image();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->GetWidth(), placeholder->GetWidth());
    ASSERT_EQ(shown->GetHeight(), placeholder->GetHeight());
    EXPECT_EQ(pod->Thumbnail()->ClientRect().top, CQK3TracePod::kThumbnailTop);
    EXPECT_EQ(CImNav(shown).Row(10)[20].Value(), CImNav(placeholder.get()).Row(10)[20].Value());
}

TEST_F(CTracingPaneTest, AWidePictureIsCentredWithBandsAboveAndBelow)
{
    auto wide = Solid(400, 50, 0xFFFF0000u);
    state.m_pImage = wide.get();
    CQK3TracingPane* pane = Pane();
    ASSERT_NE(pane, nullptr);
    CImNav nav(Thumbnail(*pane));
    const int32_t w = nav.m_nWidth, h = nav.m_nHeight, mid = w / 2;
    // 400 × 50 fitted into the thumbnail's width keeps its proportions.
    const int32_t band = (h - w * 50 / 400) / 2;
    // In a thumbnail of 160 × 160 the picture would be 20 high and each band 70, so rows 68 and 91
    // are plain and row 80 is red. The samples keep off the edge, and a band above 2 keeps the
    // second one below row 0.
    ASSERT_GT(band, 2);
    EXPECT_EQ(nav.Row(0)[mid].Value(), CQK3TracingPane::kEmptyThumbnail);
    EXPECT_EQ(nav.Row(band - 2)[mid].Value(), CQK3TracingPane::kEmptyThumbnail);
    EXPECT_EQ(nav.Row(h / 2)[mid].Value(), 0xFFFF0000u);
    EXPECT_EQ(nav.Row(h / 2)[1].Value(), 0xFFFF0000u);
    EXPECT_EQ(nav.Row(h - band + 1)[mid].Value(), CQK3TracingPane::kEmptyThumbnail);
    EXPECT_EQ(pane->OpacitySlider()->Active(), 1);

    // The pod fits it into its own box.
    CQK3TracePod* pod = Pod();
    ASSERT_NE(pod, nullptr);
    CImNav small(pod->Thumbnail()->Image());
    EXPECT_EQ(small.Row(small.m_nHeight / 2)[small.m_nWidth / 2].Value(), 0xFFFF0000u);
    // The pod leaves the rest of its box at 0, where the pane fills it with its plain colour.
    EXPECT_EQ(small.Row(0)[small.m_nWidth / 2].Value(), 0u);
}

TEST_F(CTracingPaneTest, TheTransformButtonIsEnabledInTheFreeAndTiledPlacementsOnly)
{
    CQK3TracingPane* pane = Pane();
    ASSERT_NE(pane, nullptr);
    CQK2Control* button = pane->GetControl(CQK3TracingPane::kTransformButtonID);
    ASSERT_NE(button, nullptr);
    // Mode 1 from the backbone when shown.
    EXPECT_EQ(button->Active(), 0);
    // The modes go upwards, so the step from 2 to 3 is the one that must switch the button on.
    for (int32_t mode : {0, 1, 2, 3, 4})
    {
        ASSERT_EQ(pane->ProcessData(msgTracingTransformMode, nullptr, At(&mode), 1), 0);
        EXPECT_EQ(button->Active(), mode >= 3 ? 1 : 0) << mode;
    }
}

TEST_F(CTracingPaneTest, AnOpacitySetElsewhereMovesTheSliderAndEachSliderValueRunsTheCommandOnce)
{
    auto picture = Solid(20, 20, 0xFF00FF00u);
    state.m_pImage = picture.get();
    CQK3TracingPane* pane = Pane();
    ASSERT_NE(pane, nullptr);
    EXPECT_FLOAT_EQ(SliderValue(*pane), 0.4f);
    float opacity = 0.25f;
    ASSERT_EQ(pane->ProcessData(msgTracingOpacity, nullptr, At(&opacity), 1), 0);
    EXPECT_FLOAT_EQ(SliderValue(*pane), 0.25f);
    // Moving the slider for a change made elsewhere must not send that change out again as a
    // command.
    EXPECT_TRUE(toolUI.m_aCommands.empty());

    std::vector<float> sent;
    // The command's value is the address of a float, so the number is copied while the call still
    // runs.
    toolUI.m_fnOnCommand = [&](const CFakeUIManager::CCommand& c)
    {
        if (c.m_nId == kSetTraceOpacityValue)
            sent.push_back(*reinterpret_cast<const float*>(intptr_t(c.m_nValue)));
    };
    for (float value : {0.6f, 0.7f})
        (void)pane->ProcessData(msgControlValueChanged, pane->OpacitySlider(), At(&value), 1);
    // The callback refers to a local vector and is removed before that vector goes.
    toolUI.m_fnOnCommand = nullptr;
    EXPECT_EQ(sent, (std::vector<float>{0.6f, 0.7f}));
}

// A pane whose contents lack the thumbnail.
class CThumblessPane : public CQK3TracingPane
{
public:
    // Set in the constructor because SetupRoot builds the contents from this number.
    CThumblessPane() { m_nContentsResource = 124850; }
};

TEST_F(CTracingPaneTest, ContentsWithoutTheThumbnailReportError22AndBuildNoControls)
{
    auto pane = std::make_unique<CThumblessPane>();
    EXPECT_NE(pane->SetupRoot(&target, parent, 0), 0);
    ASSERT_FALSE(app.m_aErrors.empty());
    EXPECT_EQ(app.m_aErrors.back(), 22);
    EXPECT_EQ(pane->GetControl(CQK3TracingPane::kMenuButtonID), nullptr);
    EXPECT_EQ(pane->OpacitySlider(), nullptr);
}
} // namespace
