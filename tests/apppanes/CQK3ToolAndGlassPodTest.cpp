#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CCoWidget.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK3GlassPod.h"
#include "CQK3PodManager.h"
#include "CQK3PresetsPod.h"
#include "CQK3ToolPod.h"
#include "CToolBase.h"
#include "CTxWidget.h"
#include "PodPaneTestSupport.h"
#include "AppPanesLibrary.h"

// The tool pod (the current tool's picture and size) and the glass pod (the
// tint of the cleaning water), built from the shipped pod widgets and
// pictures; and the pods the library registers with the pod manager.
namespace toolglasspodtest
{
using podpanetest::CBuiltPaneFixture;

// The backbone's current colour, for the glass; the rest as the tool
// backbone answers.
class CColourTools : public podpanetest::CToolBackbone
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgMainColourPixel && value && !flag)
        {
            *reinterpret_cast<CPixel*>(intptr_t(value)) = m_pxColour;
            return 0;
        }
        return CToolBackbone::ProcessData(id, data, value, flag);
    }
    CPixel m_pxColour{0xFF000000u};
};

class ToolAndGlassPodTest : public CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CBuiltPaneFixture::SetUp());
        backbone.m_pForward = &colours;
    }
    void TearDown() override
    {
        m_apPods.clear();
        CBuiltPaneFixture::TearDown();
    }
    template <class TPod> TPod* MakePod(int32_t id)
    {
        CImWidget* root = CImWidget::CreateFromRes(id, nullptr, nullptr);
        EXPECT_NE(root, nullptr);
        if (!root || parent->AddChild(root, 0))
            return nullptr;
        auto pod = std::make_unique<TPod>();
        TPod* made = pod.get();
        EXPECT_EQ(pod->SetupRoot(root, &target, 0, -1), 0);
        m_apPods.push_back(std::move(pod));
        return made;
    }
    static std::vector<uint32_t> Pixels(CImage* image)
    {
        std::vector<uint32_t> pixels;
        if (!image)
            return pixels;
        CImNav nav(image);
        for (int32_t y = 0; y < nav.m_nHeight; ++y)
            for (int32_t x = 0; x < nav.m_nWidth; ++x)
                pixels.push_back(nav.Row(y)[x].Value());
        return pixels;
    }
    std::vector<uint32_t> Picture(CQK3ToolPod* pod) const
    {
        auto* picture = dynamic_cast<CImWidget*>(pod->Root()->FindByID(CQK3ToolPod::kPictureID));
        return Pixels(picture ? picture->Image() : nullptr);
    }
    static gCString Text(CQK3ToolPod* pod) { return pod->m_pSizeText ? pod->m_pSizeText->String() : gCString(); }
    static CPixel Tint(CQK3GlassPod* pod) { return pod->m_pTint ? pod->m_pTint->GetClientColour() : CPixel(0u); }

    CColourTools colours;
    std::vector<std::unique_ptr<CQK3Pod>> m_apPods;
};

TEST_F(ToolAndGlassPodTest, SizeShowsInWholePercentAtLeastOne)
{
    CQK3ToolPod* pod = MakePod<CQK3ToolPod>(CQK3ToolPod::kPodID);
    ASSERT_NE(pod, nullptr);
    ASSERT_NE(pod->m_pSizeText, nullptr);
    const std::pair<float, const char16_t*> cases[] = {
        {0.0f, u"1%"}, {1.0f, u"100%"}, {0.456f, u"46%"}, {0.5f, u"50%"}, {0.004f, u"1%"}};
    for (const auto& [size, shown] : cases)
    {
        EXPECT_EQ(pod->UpdateToolSize(size, 1), 0);
        EXPECT_EQ(Text(pod), gCString(shown)) << size;
    }
    // -1 asks the backbone; a failing question is answered and shows nothing
    // new.
    colours.m_rSize = 0.3f;
    EXPECT_EQ(pod->UpdateToolSize(-1.0f, 1), 0);
    EXPECT_EQ(Text(pod), gCString(u"30%"));
    colours.m_nSizeAnswer = 7;
    colours.m_rSize = 0.9f;
    EXPECT_EQ(pod->UpdateToolSize(-1.0f, 1), 7);
    EXPECT_EQ(Text(pod), gCString(u"30%"));
}

TEST_F(ToolAndGlassPodTest, EachToolCommandHasItsPicture)
{
    const std::pair<long, int32_t> cases[] = {
        {0xB2DFA06E, 150500}, {0xB2DFA06F, 150505}, {0xB2DFA074, 150510}, {0xB2DFA077, 150510},
        {0xB2DFA07D, 150501}, {0xB2DFA080, 0},      {0xB2DFA081, 0},      {0xB2DFA082, 150523},
        {0xB2DFA084, 150520}, {0xB2DFA085, 0},      {0xB2DFA06D, 0},      {-1, 0},
    };
    for (const auto& [command, image] : cases)
        EXPECT_EQ(CQK3ToolPod::ImageForCommand(command), image) << std::hex << command;
}

// The picture follows the tool; pastel and chalk look alike; turning or
// scaling the view keeps the picture of the tool before.
TEST_F(ToolAndGlassPodTest, PictureFollowsTheToolAndStaysForRotateAndScale)
{
    colours.m_nTool = CToolBase::kOilBrush;
    CQK3ToolPod* pod = MakePod<CQK3ToolPod>(CQK3ToolPod::kPodID);
    ASSERT_NE(pod, nullptr);
    const std::vector<uint32_t> oil = Picture(pod);
    ASSERT_EQ(oil.size(), 28u * 28u);
    long opaque = 0;
    for (uint32_t p : oil)
        opaque += (p >> 24) == 0xFF;
    EXPECT_GT(opaque, 40) << "the oil brush is drawn";

    EXPECT_EQ(pod->UpdateToolImage(0xB2DFA06F, 1), 0); // pencil
    const std::vector<uint32_t> pencil = Picture(pod);
    EXPECT_NE(pencil, oil);
    for (long keep : {0xB2DFA080L, 0xB2DFA081L})
    {
        EXPECT_EQ(pod->UpdateToolImage(keep, 1), 6);
        EXPECT_EQ(Picture(pod), pencil);
    }
    EXPECT_EQ(pod->UpdateToolImage(0xB2DFA074, 1), 0); // pastel
    const std::vector<uint32_t> pastel = Picture(pod);
    EXPECT_EQ(pod->UpdateToolImage(0xB2DFA077, 1), 0); // chalk
    EXPECT_EQ(Picture(pod), pastel);
    EXPECT_NE(pastel, pencil);
    // The current tool, asked of the backbone.
    EXPECT_EQ(pod->UpdateToolImage(-1, 1), 0);
    EXPECT_EQ(Picture(pod), oil);
}

TEST_F(ToolAndGlassPodTest, SizeShowsOnlyForToolsWithASize)
{
    colours.m_fHasSize = 0;
    CQK3ToolPod* pod = MakePod<CQK3ToolPod>(CQK3ToolPod::kPodID);
    ASSERT_NE(pod, nullptr);
    ASSERT_NE(pod->m_pSizeText, nullptr);
    EXPECT_EQ(pod->m_pSizeText->Parent()->Visible(), 0);
    colours.m_fHasSize = 1;
    colours.m_rSize = 0.25f;
    EXPECT_EQ(pod->UpdateToolImage(0xB2DFA06E, 0), 0);
    EXPECT_EQ(pod->m_pSizeText->Parent()->Visible(), 1);
    EXPECT_EQ(Text(pod), gCString(u"25%"));
}

// One cleaning step, each channel apart: the worked example of white toward
// black, and channels at opposite ends moving both ways without borrowing
// from or carrying into their neighbours.
TEST_F(ToolAndGlassPodTest, TintStepsEachChannelApart)
{
    const std::tuple<uint32_t, uint32_t, uint32_t> cases[] = {
        {0xFFFFFFFF, 0xFF000000, 0xFFAFAFAF}, // 255 + floor(-254 × 80 / 256) = 175
        {0xFF00FF00, 0xFFFF00FF, 0xFF50AF50}, // 0 up by 80, 255 down by 80
        {0xFFFF00FF, 0xFF00FF00, 0xFFAF50AF},
        {0xFF808080, 0xFF808080, 0xFF808080}, // at the colour: stays
        {0xFF102030, 0x00FFFFFF, 0xFF5B6671}, // the colour's alpha counts for nothing
    };
    for (const auto& [tint, colour, result] : cases)
        EXPECT_EQ(CQK3GlassPod::StepToward(CPixel(tint), CPixel(colour)).Value(), result)
            << std::hex << tint << " toward " << colour;
}

TEST_F(ToolAndGlassPodTest, GlassStartsCleanMultipliesAndResetsAtOnce)
{
    CQK3GlassPod* pod = MakePod<CQK3GlassPod>(CQK3GlassPod::kPodID);
    ASSERT_NE(pod, nullptr);
    ASSERT_NE(pod->m_pTint, nullptr);
    EXPECT_EQ(pod->m_pTint->BlendMode(), CQK3GlassPod::kTintMix);
    EXPECT_EQ(Tint(pod).Value(), 0xFFFFFFFFu);

    // A cleaning in the current colour (no colour given): part of the way.
    colours.m_pxColour = CPixel(0xFF000000u);
    EXPECT_EQ(pod->UpdateTint(CPixel(0x00FFFFFFu), 1, 0), 0);
    EXPECT_EQ(Tint(pod).Value(), 0xFFAFAFAFu);
    // A new tool: clean water at once.
    EXPECT_EQ(pod->UpdateTint(CPixel(0xFFFFFFFFu), 0, 1), 0);
    EXPECT_EQ(Tint(pod).Value(), 0xFFFFFFFFu);
    // A colour given as it is, at once, comes out opaque.
    EXPECT_EQ(pod->UpdateTint(CPixel(0x80336699u), 0, 1), 0);
    EXPECT_EQ(Tint(pod).Value(), 0xFF336699u);
}

// Cleanings in one colour come closer each time by about the same share,
// and never in one step.
TEST_F(ToolAndGlassPodTest, RepeatedCleaningsApproachTheColourGeometrically)
{
    CQK3GlassPod* pod = MakePod<CQK3GlassPod>(CQK3GlassPod::kPodID);
    ASSERT_NE(pod, nullptr);
    colours.m_pxColour = CPixel(0xFFC02010u);
    long before = 255 - 0x20; // the green channel's distance from white
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ(pod->UpdateTint(CPixel(0x00FFFFFFu), 1, 0), 0);
        const long now = long(Tint(pod).G()) - 0x20;
        EXPECT_GT(now, 0) << "step " << k;
        // d' = d - floor((d - 1) × 80 / 256) ... within one of d × 176 / 256.
        EXPECT_NEAR(double(now), double(before) * 176.0 / 256.0, 1.5) << "step " << k;
        before = now;
    }
    EXPECT_LT(before, 20);
}

// The library's registration makes the three pods by their ids.
TEST_F(ToolAndGlassPodTest, RegistrationMakesThePodsByTheirIds)
{
    RegisterAppPanesLibrary();
    struct SCase
    {
        int32_t id;
        bool (*is)(CQK3Pod*);
    };
    const SCase cases[] = {
        {CQK3ToolPod::kPodID, [](CQK3Pod* p) { return dynamic_cast<CQK3ToolPod*>(p) != nullptr; }},
        {CQK3GlassPod::kPodID, [](CQK3Pod* p) { return dynamic_cast<CQK3GlassPod*>(p) != nullptr; }},
        {CQK3PresetsPod::kPodID, [](CQK3Pod* p) { return dynamic_cast<CQK3PresetsPod*>(p) != nullptr; }},
    };
    for (const SCase& c : cases)
    {
        CQK3PodManager::PodMaker maker = CQK3PodManager::GetPodMaker(c.id);
        ASSERT_NE(maker, nullptr) << c.id;
        std::unique_ptr<CQK3Pod> pod(maker());
        EXPECT_TRUE(c.is(pod.get())) << c.id;
    }
    CQK3PodManager::ForgetPodMakers();
}
} // namespace toolglasspodtest
