// The gradient editor in a window of its own on an X server of the test's
// own, built from the shipped resources and driven with xdotool as a
// painter drives it: a click on the colour strip adds a point, a drag moves
// it, Return makes the edited gradient current and Escape leaves the
// current one as it was.
#include <string>
#include <vector>

#include "CGradientManager.h"
#include "CQK4GradientPane.h"
#include "CQK4GradientPoint.h"
#include "GradientTestSupport.h"
#include "PaneXvfbSupport.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace gradientpanexvfb
{
using namespace panexvfbsupport;
using CQKGradient = CGradientManager::CQKGradient;

// The backbone's gradient side: a gradient manager holds the current
// gradient.
class CGradientBackbone : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        return id == msgCurrentGradient ? m_Manager.ProcessData(id, data, value, flag) : 0;
    }
    CGradientManager m_Manager;
};

class CGradientPaneXvfbTest : public CPaneXvfbFixture
{
protected:
    int32_t PanelID() const override { return CQK4GradientPane::kPanelID; }
    uint32_t RecordID() const override { return 0; }
    CQK3UIManagerFace::PaneMaker Maker() const override
    {
        return []() -> CQK3PaneFace* { return new CQK4GradientPane; };
    }
    std::string Resources() const override { return std::string(); }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CPaneXvfbFixture::SetUp());
        // The shipped resources and English texts, as the program has them.
        const std::string built = PIGMORA_BUILT_RESOURCES;
        gCFRef grf(CTempFolder::Text(built + "/system.grf"));
        ASSERT_EQ(m_Built.Open(&grf, 1), 0);
        ASSERT_EQ(m_BuiltIndex.SetupIndex(&m_Built), 0);
        m_pApp->SetResources(&m_Built, &m_BuiltIndex);
        gCFRef gsf(CTempFolder::Text(built + "/Languages/EN/Pigmora.gsf"));
        gCFile strings;
        ASSERT_EQ(strings.Open(&gsf, 1), 0);
        ASSERT_EQ(m_Strings.GetFromRes(&strings), 0);
        (void)strings.Close();
        m_pApp->SetStringTable(&m_Strings);
        gCCmdTarget::SetBackboneModule(&m_Backbone);
        m_Backbone.m_Manager.CurrentGradient() =
            gradienttest::Make({{0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 1.0f}}, {{0.0f, 1.0f}, {1.0f, 1.0f}});
    }
    void TearDown() override
    {
        CPaneXvfbFixture::TearDown();
        gCCmdTarget::SetBackboneModule(nullptr);
        (void)m_Built.Close();
    }

    // The editor shown on the current gradient, its window on the screen.
    CQK4GradientPane* ShowEditor()
    {
        EXPECT_EQ(m_pUI->ShowPanel(PanelID(), 0, m_pUI, 0, 1, nullptr), 0);
        auto* pane = dynamic_cast<CQK4GradientPane*>(OpenPane());
        EXPECT_NE(pane, nullptr);
        if (pane)
        {
            EXPECT_TRUE(WaitShown(pane));
        }
        return pane;
    }
    // A point of the colour strip on the screen, at the strip's local x.
    static gCPoint OnStrip(CQK4GradientPane* pane, long x)
    {
        CWidget* strip = pane->ColourStrip();
        gCPoint at(int32_t(x), int32_t(strip->Height() / 2));
        strip->LocalToDesktop(at);
        return at;
    }
    // A click on the colour strip there: the new point, once it is made.
    CQK4GradientPoint* AddPoint(CQK4GradientPane* pane, long x)
    {
        const size_t before = pane->ColourPoints().size();
        EXPECT_TRUE(Xdotool("mousemove " + At(OnStrip(pane, x)) + " sleep 0.2 click 1"));
        EXPECT_TRUE(Eventually([&] { return pane->ColourPoints().size() == before + 1; })) << "no point was added";
        return pane->ColourPoints().size() == before + 1 ? pane->ColourPoints().back().get() : nullptr;
    }
    static float Position(CQK4GradientPane* pane, const CQK4GradientPoint* point)
    {
        const auto* record = pane->Gradient()->ColourPointWithID(uint32_t(point->UniqueID()));
        return record ? record->m_rPosition : -1.0f;
    }
    std::vector<float> Current() const
    {
        const CQKGradient& g = const_cast<CGradientBackbone&>(m_Backbone).m_Manager.CurrentGradient();
        std::vector<float> positions;
        for (long k = 0; k < g.m_aColourPoints.GetSize(); ++k)
            positions.push_back(g.m_aColourPoints[k].m_rPosition);
        return positions;
    }
    // Whether the editor has gone from the screen.
    bool Closed() const
    {
        CQK3Pane* pane = OpenPane();
        return !pane || !pane->Visible();
    }

    gCFile m_Built;
    gCResourceIndex m_BuiltIndex;
    gCStringTable m_Strings;
    CGradientBackbone m_Backbone;
};

TEST_F(CGradientPaneXvfbTest, ReturnMakesAPointAddedAndDraggedOnTheStripPartOfTheCurrentGradient)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CQK4GradientPane* pane = ShowEditor();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->ColourStrip()->Width(), 300);
    // x 150 of 10 .. 290 is the middle.
    CQK4GradientPoint* added = AddPoint(pane, 150);
    ASSERT_NE(added, nullptr);
    EXPECT_FLOAT_EQ(Position(pane, added), 0.5f);
    EXPECT_EQ(pane->Selected(), added);

    // Dragged by its middle to x 220: three quarters along.
    CWidget* widget = added->RootWidget();
    gCPoint grip(widget->Width() / 2, widget->Height() / 2);
    widget->LocalToDesktop(grip);
    Press("", grip, {OnStrip(pane, 180), OnStrip(pane, 220)});
    EXPECT_FLOAT_EQ(Position(pane, added), 0.75f);
    EXPECT_EQ(widget->ClientRect().left, CQK4GradientPoint::PointLeft(300, widget->Width(), 0.75f));
    EXPECT_EQ(Current(), (std::vector<float>{0.0f, 1.0f})) << "nothing is current before the editor closes";

    ASSERT_TRUE(Keys(pane, "key Return"));
    EXPECT_TRUE(Eventually([&] { return Current().size() == 3; }));
    EXPECT_EQ(Current(), (std::vector<float>{0.0f, 0.75f, 1.0f}));
    EXPECT_TRUE(Eventually([&] { return Closed(); }));
}

TEST_F(CGradientPaneXvfbTest, EscapeLeavesTheCurrentGradientAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CQK4GradientPane* pane = ShowEditor();
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(AddPoint(pane, 80), nullptr);
    EXPECT_EQ(pane->Gradient()->m_aColourPoints.GetSize(), 3);
    ASSERT_TRUE(Keys(pane, "key Escape"));
    EXPECT_TRUE(Eventually([&] { return Closed(); }));
    EXPECT_EQ(Current(), (std::vector<float>{0.0f, 1.0f}));
}
} // namespace gradientpanexvfb
