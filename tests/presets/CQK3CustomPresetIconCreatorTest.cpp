// The preset icon creator in a window of 1000 x 700 whose picture is a
// pattern of known pixels: where the frame sits, what it sends its asker for
// each place and each way out, the mask, and the solo mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK3CustomPresetIconCreator.h"
#include "PodPaneTestSupport.h"

namespace preseticontest
{
using Pane = CQK3CustomPresetIconCreator;

// Red follows x and green y (both wrapping at 256), blue is fixed, so
// every pixel tells where it was.
CPixel PatternAt(long x, long y)
{
    return CPixel(0xFF, uint8_t(x & 0xFF), uint8_t(y & 0xFF), 0x40);
}

// The asker: keeps a copy of every icon it is sent.
class CIconAsker : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void*, int64_t value, long) override
    {
        if (id == Pane::kIconImage)
            m_aIcons.push_back(std::make_unique<CImage>(reinterpret_cast<CImage*>(intptr_t(value))));
        return 0;
    }
    std::vector<std::unique_ptr<CImage>> m_aIcons;
};

class CPresetIconCreatorTest : public podpanetest::CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(podpanetest::CBuiltPaneFixture::SetUp());
        toolUI.SetPanelAnimation(0);
        auto* pattern = new CImage(1000, 700);
        {
            CImNav nav(pattern);
            ASSERT_TRUE(nav.IsLocked());
            for (int32_t y = 0; y < 700; ++y)
                for (int32_t x = 0; x < 1000; ++x)
                    nav.Row(y)[x] = PatternAt(x, y);
        }
        auto* below = new CImWidget;
        ASSERT_EQ(below->SetImage(pattern, 1, 0), 0);
        (void)below->SetVisibility(1, 0);
        ASSERT_EQ(parent->AddChild(below, 0), 0);
        m_pPane = MakePane<Pane>();
        ASSERT_NE(m_pPane, nullptr);
        m_pMask.reset(CImage::CreateFromRes(Pane::kMaskImage, nullptr, nullptr));
        ASSERT_NE(m_pMask, nullptr);
    }

    void ShowFrame()
    {
        ASSERT_EQ(m_pPane->Show(0, 1, 0, &m_Asker), 0);
        ASSERT_TRUE(m_pPane->Visible());
    }
    // The root's top-left corner at (x, y) of the window.
    void PlaceFrame(long x, long y)
    {
        CWidget* root = m_pPane->m_pRoot;
        ASSERT_EQ(m_pPane->Root()->SetOrigin(gCRPoint(float(x) + float(root->Width()) / 2.0f,
                                                      float(y) + float(root->Height()) / 2.0f),
                                             1, 0),
                  0);
    }
    long Key(uint32_t key)
    {
        CWidget* handled = nullptr;
        return Pane::RootKey(m_pPane, m_pPane->Root(), handled, key);
    }
    std::vector<long> SoloModes() const
    {
        std::vector<long> modes;
        for (const auto& command : toolUI.m_aCommands)
            if (command.m_nId == Pane::kSetPanelSoloMode)
                modes.push_back(long(command.m_nValue));
        return modes;
    }
    CPixel MaskAt(int32_t x, int32_t y)
    {
        CImNav nav(m_pMask.get());
        return nav.Row(y)[x];
    }

    Pane* m_pPane = nullptr;
    CIconAsker m_Asker;
    std::unique_ptr<CImage> m_pMask;
};

// The frame and the mask are drawn for the margins: a 64 x 64 opening, the
// frame opaque where it takes presses and clear in the opening; shown, the
// opening is centred over the window and the frame is shown alone.
TEST_F(CPresetIconCreatorTest, TheOpeningIsCentredAndTheFrameShownAlone)
{
    EXPECT_EQ(m_pMask->GetWidth(), 64);
    EXPECT_EQ(m_pMask->GetHeight(), 64);
    ShowFrame();
    gCRect area;
    ASSERT_TRUE(m_pPane->CaptureArea(area));
    // 500 − 32 and 350 − 32.
    EXPECT_EQ(area, gCRect(468, 318, 532, 382));
    EXPECT_EQ(SoloModes(), std::vector<long>({1}));
    gCPoint onFrame(5, 60), inOpening(40, 70);
    EXPECT_NE(m_pPane->Platter()->OpaquePixel(onFrame), 0);
    EXPECT_EQ(m_pPane->Platter()->OpaquePixel(inOpening), 0);
}

// Return captures at once: the asker gets the opening's pixels with the
// mask's alpha, colours untouched; then solo mode ends.
TEST_F(CPresetIconCreatorTest, ReturnCapturesTheOpeningShapedByTheMask)
{
    ShowFrame();
    PlaceFrame(100, 50);
    (void)Key(13);
    EXPECT_FALSE(m_pPane->Visible());
    ASSERT_EQ(m_Asker.m_aIcons.size(), 1u);
    CImage& icon = *m_Asker.m_aIcons[0];
    ASSERT_EQ(icon.GetWidth(), 64);
    ASSERT_EQ(icon.GetHeight(), 64);
    CImNav nav(&icon);
    ASSERT_TRUE(nav.IsLocked());
    int worst = 0;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
        {
            const CPixel got = nav.Row(y)[x];
            const CPixel want = PatternAt(114 + x, 94 + y);
            worst = std::max({worst, std::abs(int(got.R()) - int(want.R())), std::abs(int(got.G()) - int(want.G())),
                              std::abs(int(got.B()) - int(want.B()))});
            EXPECT_EQ(got.A(), MaskAt(x, y).A()) << x << "," << y;
        }
    EXPECT_EQ(worst, 0);
    EXPECT_EQ(MaskAt(0, 0).A(), 0);
    EXPECT_EQ(MaskAt(32, 32).A(), 255);
    EXPECT_EQ(SoloModes(), std::vector<long>({1, 0}));
    EXPECT_TRUE(app.m_aErrors.empty());
}

// The capture button captures too; Cancel and Escape send nothing. Every
// way out ends solo mode exactly once.
TEST_F(CPresetIconCreatorTest, EveryWayOutEndsSoloMode)
{
    struct SWay
    {
        int m_nHow;
        size_t m_nIcons;
    };
    const SWay ways[] = {{0, 1}, {1, 0}, {2, 0}, {3, 0}};
    for (const SWay& way : ways)
    {
        SCOPED_TRACE(way.m_nHow);
        toolUI.m_aCommands.clear();
        m_Asker.m_aIcons.clear();
        ShowFrame();
        switch (way.m_nHow)
        {
        case 0: // the capture button, with the fade
        case 1: // the cancel button
            (void)m_pPane->Hide(1, 1, way.m_nHow == 0 ? Pane::kCaptureID : Pane::kCancelID);
            break;
        case 2:
            (void)Key(27);
            break;
        default: // hidden by anything else
            (void)m_pPane->Hide(0, 1, 0);
            break;
        }
        EXPECT_FALSE(m_pPane->Visible());
        EXPECT_EQ(m_Asker.m_aIcons.size(), way.m_nIcons);
        EXPECT_EQ(SoloModes(), std::vector<long>({1, 0}));
    }
}

// Partly off the window: the part on it is stretched to the full icon.
TEST_F(CPresetIconCreatorTest, AFramePartlyOffTheWindowGivesAFullStretchedIcon)
{
    ShowFrame();
    // The opening's left half lies off the window's left edge.
    PlaceFrame(-14 - 32, 300);
    (void)Key(13);
    ASSERT_EQ(m_Asker.m_aIcons.size(), 1u);
    CImage& icon = *m_Asker.m_aIcons[0];
    ASSERT_EQ(icon.GetWidth(), 64);
    ASSERT_EQ(icon.GetHeight(), 64);
    CImNav nav(&icon);
    for (int32_t y : {10, 32, 50})
        for (int32_t x = 0; x < 64; ++x)
        {
            const CPixel got = nav.Row(y)[x];
            EXPECT_LE(std::abs(int(got.R()) - x / 2), 1) << x << "," << y;
            EXPECT_EQ(got.G(), (344 + y) & 0xFF) << x << "," << y;
        }
    EXPECT_EQ(SoloModes(), std::vector<long>({1, 0}));
}

// An opening the mask does not fit keeps the window's alpha.
TEST_F(CPresetIconCreatorTest, AMaskOfAnotherSizeLeavesAlphaAlone)
{
    ShowFrame();
    ASSERT_EQ(m_pPane->m_pRoot->SetSize(140, 124, 0), 0);
    PlaceFrame(100, 50);
    (void)Key(13);
    ASSERT_EQ(m_Asker.m_aIcons.size(), 1u);
    CImage& icon = *m_Asker.m_aIcons[0];
    ASSERT_EQ(icon.GetWidth(), 70);
    CImNav nav(&icon);
    for (int32_t y : {0, 31, 63})
        for (int32_t x : {0, 35, 69})
            EXPECT_EQ(nav.Row(y)[x].A(), 0xFF) << x << "," << y;
}

// Wholly off the window: nothing is sent and nothing said; solo mode ends.
TEST_F(CPresetIconCreatorTest, AFrameWhollyOffTheWindowGivesNothing)
{
    ShowFrame();
    PlaceFrame(1200, 100);
    (void)Key(13);
    EXPECT_TRUE(m_Asker.m_aIcons.empty());
    EXPECT_TRUE(app.m_aErrors.empty());
    EXPECT_EQ(SoloModes(), std::vector<long>({1, 0}));
}

// A root too small for its margins cannot be captured: error 24 with the
// capture text, nothing sent, solo mode ended.
TEST_F(CPresetIconCreatorTest, AFailedCaptureIsToldAndEndsSoloMode)
{
    ShowFrame();
    ASSERT_EQ(m_pPane->m_pRoot->SetSize(60, 60, 0), 0);
    (void)Key(13);
    EXPECT_TRUE(m_Asker.m_aIcons.empty());
    EXPECT_EQ(app.m_aErrors, std::vector<long>({24}));
    ASSERT_EQ(app.m_aErrorTexts.size(), 1u);
    EXPECT_EQ(app.m_aErrorTexts[0], m_Strings.GetString(Pane::kCaptureFailedText, 0));
    EXPECT_EQ(SoloModes(), std::vector<long>({1, 0}));
}
} // namespace preseticontest
