/*
 * Binds single pods to small widget resources and checks the label, skin, icon and glow that
 * result. The fixture describes five pods in resource text and gives the app a string table;
 * MakePod then creates one root, attaches it to the parent and binds a pod to it. A text meant for
 * a label is added to the table before the pod is made. Pods stay in the fixture until TearDown,
 * so a test can compare several at once.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CImWidget.h"
#include "CMaskWidget.h"
#include "CQK3Pod.h"
#include "CTxWidget.h"
#include "CWidgetEffectGradient.h"
#include "PaneTestSupport.h"
#include "gCStringTable.h"

// The pod on its own: its label from the string table, fitted to the pod in
// half points; its icon; its skin from the edge pictures, one per size.
namespace
{
using panetest::CPaneFixture;

// Pods of the test's own: the label's resource size, the pod's size.
struct SLabelPod
{
    // Also the key of the pod's text in the string table and the base of its label's resource id:
    // pod 7301 has label 7401.
    int32_t m_nID;
    // Point size of the label before any shrinking.
    int m_nPoints;
    int m_nWidth;
    int m_nHeight;
};
// 7301 starts large enough to run out of steps, while 7302 reaches the smallest size first. 7303
// is wide enough for its text to fit. 7304 is the one 30 high, and 7305 repeats the size of 7302
// so that the two can share a skin.
constexpr SLabelPod kLabelPods[] = {
    {7301, 20, 100, 34}, {7302, 12, 100, 34}, {7303, 12, 220, 34}, {7304, 12, 100, 30}, {7305, 12, 100, 34},
};

class CPodTest : public CPaneFixture
{
protected:
    // Adds to the base description the edge pictures, two icons, one icon widget used by all the
    // pods, and a label and root for each row of kLabelPods.
    std::string Resources() const override
    {
        const std::string images = std::string(PIGMORA_TEST_DATA) + "/../../resources/images/";
        std::string d = panetest::Description() +
                        "imag 109057 \"Pod Edge\" \"" + images + "pod-edge.png\"\n"
                        "imag 109058 \"Pod Edge 30\" \"" + images + "pod-edge-30.png\"\n"
                        "imag 109050 \"Settings Icon\" \"" + images + "pod-icon-settings.png\"\n"
                        "imag 7390 \"Resource Icon\" \"" + images + "icon-ok.png\"\n"
                        "widget mkwg 130303 \"Pod Icon\"\nstring imag \"Resource Icon\"\nint stim 1\nint vsbl 1\n"
                        "int actv 0\nreal xsiz 16\nreal ysiz 16\nreal xpos 6\nreal ypos 2\n";
        // The root finds its children by name, so the names on its hier line must match the icon
        // widget above and the label written just before it.
        for (const SLabelPod& pod : kLabelPods)
        {
            const std::string id = std::to_string(pod.m_nID);
            d += "widget txwg " + std::to_string(pod.m_nID + 100) + " \"Label " + id +
                 "\"\nint vsbl 1\nint actv 0\nstring text \"Resource Label\"\nreal fpsz " +
                 std::to_string(pod.m_nPoints) + "\n";
            d += "widget imwg " + id + " \"Pod " + id + "\"\nint vsbl 1\nint opct 1\nint lbdn 1\nreal xsiz " +
                 std::to_string(pod.m_nWidth) + "\nreal ysiz " + std::to_string(pod.m_nHeight) +
                 "\nhier mkwg \"Pod Icon\" txwg \"Label " + id + "\"\n";
        }
        return d;
    }
    void SetUp() override
    {
        // Stops here if the base setup failed, before the app is touched.
        ASSERT_NO_FATAL_FAILURE(CPaneFixture::SetUp());
        app.SetStringTable(&strings);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse. The pods go while the base fixture still stands, and the app
        // lets go of the string table, a member of this class, before that member is destroyed.
        m_aPods.clear();
        app.SetStringTable(nullptr);
        CPaneFixture::TearDown();
    }
    // The pod of the test resource, bound with the icon; null on failure.
    CQK3Pod* MakePod(int32_t id, int64_t icon)
    {
        CImWidget* root = CImWidget::CreateFromRes(id, nullptr, nullptr);
        EXPECT_NE(root, nullptr);
        // A nonzero result from AddChild means failure, and the caller gets null.
        if (!root || parent->AddChild(root, 0))
            return nullptr;
        // The label answers to the pod's label id, whatever its resource.
        if (CWidget* label = root->FindByID(uint32_t(id + 100)))
            label->SetResourceID(CQK3Pod::kLabelID);
        auto pod = std::make_unique<CQK3Pod>();
        EXPECT_EQ(pod->SetupRoot(root, &target, icon, -1), 0);
        // The fixture owns the pod, and the returned pointer holds until TearDown. Making more
        // pods moves the owning pointers inside the vector but not the pods, so earlier results
        // stay valid.
        m_aPods.push_back(std::move(pod));
        return m_aPods.back().get();
    }
    // Works by the pod's label id because MakePod has given the label that id; null if the widget
    // found is not a text.
    CTxWidget* Label(CQK3Pod* pod) { return dynamic_cast<CTxWidget*>(pod->Root()->FindByID(CQK3Pod::kLabelID)); }

    gCStringTable strings;
    std::vector<std::unique_ptr<CQK3Pod>> m_aPods;
};

// The size drops by half a point until the text fits, twelve steps are used or 9 points are
// reached. From 20 points the steps run out first: 20 - 12 × 0.5 = 14. From 12 points the floor is
// reached after six: 12 - 6 × 0.5 = 9.
TEST_F(CPodTest, TheLabelComesFromThePodsTextAndShrinksByHalfPointsWithinItsLimits)
{
    // Far too wide for a 100-wide pod at the sizes tried, so shrinking ends at a limit and not
    // because the text fits.
    const std::u16string wide(300, u'W');
    struct
    {
        int32_t id;
        std::u16string text;
        const char16_t* shown;
        // Here -1 means the size is not checked, whereas in the next field -1 is a real position
        // that is compared.
        float points;
        int32_t top;
        const char* what;
    } cases[] = {
        {7305, u"%%none", u"Resource Label", -1.0f, -1, "a text beginning %% keeps the resource's label"},
        {7303, u"Swatches", u"Swatches", 12.0f, -1, "a label that fits keeps its size and sits at -1"},
        {7301, wide, nullptr, 14.0f, -1, "twelve half-point steps at most: 20 becomes 14"},
        {7302, wide, nullptr, 9.0f, 1, "never below 9 points, which sit at 1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Added before MakePod, so that the text is there when the pod is bound. The pod's id is
        // the key.
        ASSERT_EQ(strings.AddEntry(uint32_t(c.id), gCString(c.text.c_str()), gCString()), 0);
        CQK3Pod* pod = MakePod(c.id, 0);
        ASSERT_NE(pod, nullptr);
        CTxWidget* label = Label(pod);
        ASSERT_NE(label, nullptr);
        // Null for the wide texts, where the size matters and the string is not compared.
        if (c.shown)
        {
            EXPECT_EQ(label->String(), gCString(c.shown));
        }
        if (c.points > 0)
        {
            EXPECT_FLOAT_EQ(label->FontPointHeight(), c.points);
        }
        EXPECT_EQ(label->ClientRect().top, c.top);
    }
}

// Skins are kept in the app's image pool under a name made from the pod's size, so pods of one
// size find the same picture.
TEST_F(CPodTest, PodsOfOneSizeShareOneSkinAndThirtyHighPodsUseTheirOwnEdge)
{
    CQK3Pod* first = MakePod(7302, 0);
    CQK3Pod* second = MakePod(7305, 0);
    ASSERT_TRUE(first && second);
    auto* a = dynamic_cast<CImWidget*>(first->Root());
    auto* b = dynamic_cast<CImWidget*>(second->Root());
    ASSERT_NE(a->Image(), nullptr);
    // The pointers are compared, so an equal copy would not pass.
    EXPECT_EQ(a->Image(), b->Image()) << "one picture for both 100 x 34 pods";
    EXPECT_NE(app.FindResourceByName(eResourcePoolImages, gCString(u"CQK4Pod_100x34")), nullptr);
    EXPECT_NE(app.FindResourceByName(eResourcePoolImages, gCString(u"Pod Edge")), nullptr);
    // Has to be checked before the next pod is made, since that one brings the 30-high edge into
    // the pool.
    EXPECT_EQ(app.FindResourceByName(eResourcePoolImages, gCString(u"Pod Edge 30")), nullptr)
        << "a 34-high pod never touches the 30-high edge";
    CQK3Pod* thirty = MakePod(7304, 0);
    ASSERT_NE(thirty, nullptr);
    EXPECT_NE(app.FindResourceByName(eResourcePoolImages, gCString(u"Pod Edge 30")), nullptr);
    EXPECT_NE(dynamic_cast<CImWidget*>(thirty->Root())->Image(), a->Image());
}

TEST_F(CPodTest, AnIconIsCentredOnThePodsMiddleLineAndNoIconKeepsTheResourcesOwn)
{
    // An icon number of 0 leaves the resource's own icon in place.
    CQK3Pod* plain = MakePod(7302, 0);
    ASSERT_NE(plain, nullptr);
    auto* kept = dynamic_cast<CMaskWidget*>(plain->Root()->FindByID(CQK3Pod::kIconID));
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->Visible());
    // Placed at 6, 2 and 16 by 16 in size, which gives a right edge of 22 and a bottom of 18.
    EXPECT_EQ(kept->ClientRect(), gCRect(6, 2, 22, 18)) << "where and as large as the resource put it";
    const CImage8* resourceIcon = kept->Image();
    EXPECT_NE(resourceIcon, nullptr);

    // The new icon keeps the left edge at 6 and brings its own size, while its top is worked out
    // from the pod's height of 34.
    CQK3Pod* withIcon = MakePod(7305, 109050);
    ASSERT_NE(withIcon, nullptr);
    auto* icon = dynamic_cast<CMaskWidget*>(withIcon->Root()->FindByID(CQK3Pod::kIconID));
    ASSERT_NE(icon, nullptr);
    // 18 × 18, so its top is 17 − 9.
    EXPECT_EQ(icon->ClientRect(), gCRect(6, 8, 24, 26));
}

// The glow exists as soon as the pod is bound but cannot be seen. A panel colour goes unchanged,
// alpha included, into the first point of its gradient.
TEST_F(CPodTest, ThePanelColourTintsTheGlow)
{
    CQK3Pod* pod = MakePod(7302, 0);
    ASSERT_NE(pod, nullptr);
    // Null if the highlight is another kind of effect, so the assert below checks its type as
    // well.
    auto* glow = dynamic_cast<CWidgetEffectGradient*>(pod->m_pHighlightEffect);
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->BlendMode(), CQK3Pod::kGlowMix);
    EXPECT_EQ(glow->Opacity(), 0) << "no glow until the pointer comes";
    ASSERT_EQ(pod->UpdateCustomColourItems(CPixel(0xFF2040E0u), 0), 0);
    EXPECT_EQ(glow->Gradient().m_aPoints[0].m_pxColour.Value(), 0xFF2040E0u);
}
} // namespace
