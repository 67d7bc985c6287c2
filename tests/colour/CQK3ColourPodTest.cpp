/*
 * Drives a real pod built from resource text and checks what its two child widgets end up showing.
 * The fixture's backbone forwards questions to a small responder, so a test sets the responder's
 * fields, calls an update method on the pod and reads the result back from the widget tree. The
 * responder must be connected before a pod is made, because the swatch is expected to be right
 * straight after setup.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CCoWidget.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK3ColourPod.h"
#include "PaneTestSupport.h"
#include "gCStringTable.h"

// The colour pod: its swatch shows the colour the pod manager hands it, or
// the backbone's current one for -1, and its trace mark shows only while
// colours come from a tracing image that is there.
namespace
{
using panetest::CPaneFixture;

constexpr int32_t kPod = 7601;
// A pod whose widget has neither the swatch nor the mark.
constexpr int32_t kBarePod = 7602;

// Answers the pod's questions: the main colour as an opaque pixel, and the
// tracing image (null while none is loaded).
class CColourBackbone : public gCCmdTarget
{
public:
    // The value carries the address to write the answer to, as an integer. The result is 0 whether
    // or not anything was written, so an unanswered question just leaves the asker's variable as
    // it was.
    long ProcessData(uint32_t id, const void*, int64_t value, long flag) override
    {
        if (flag || !value)
            return 0;
        if (id == msgMainColourPixel)
            *reinterpret_cast<CPixel*>(intptr_t(value)) = m_pxMain;
        if (id == msgTracingImage)
            *reinterpret_cast<CImage**>(intptr_t(value)) = m_pTracing;
        return 0;
    }
    CPixel m_pxMain{0xFF336699u};
    CImage* m_pTracing = nullptr;
};

class CColourPodTest : public CPaneFixture
{
protected:
    std::string Resources() const override
    {
        const std::string images = std::string(PIGMORA_TEST_DATA) + "/../../resources/images/";
        // The swatch starts black and the mark hidden, so a swatch of 0xFF336699 after setup can
        // only come from the pod having asked. The bare pod has no hier line and therefore no
        // children.
        return panetest::Description() + "imag 109057 \"Pod Edge\" \"" + images + "pod-edge.png\"\n" +
               "widget cowg 109038 \"Swatch\"\ncolour colr 0xFF000000\nint vsbl 1\nint actv 0\n"
               "real xpos 7\nreal ypos 6\nreal xsiz 22\nreal ysiz 22\n"
               "widget cowg 109039 \"Trace Mark\"\ncolour colr 0xFF303038\nint vsbl 0\nint actv 0\n"
               "real xpos 110\nreal ypos 12\nreal xsiz 10\nreal ysiz 10\n"
               "widget imwg " + std::to_string(kPod) + " \"Colour Pod\"\nint vsbl 1\nint opct 1\nint lbdn 1\n"
               "real xsiz 130\nreal ysiz 34\nhier cowg \"Swatch\" cowg \"Trace Mark\"\n"
               "widget imwg " + std::to_string(kBarePod) + " \"Bare Pod\"\nint vsbl 1\nint opct 1\nint lbdn 1\n"
               "real xsiz 130\nreal ysiz 34\n";
    }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CPaneFixture::SetUp());
        app.SetStringTable(&strings);
        backbone.m_pForward = &colours;
    }
    // The pod goes first, while the widgets and string table it was set up with still exist. The
    // application must then let go of the table, which is a member of this fixture.
    void TearDown() override
    {
        m_pPod.reset();
        app.SetStringTable(nullptr);
        CPaneFixture::TearDown();
    }
    // Returns null if the root can't be created or added to the parent, so callers assert on the
    // result. A failed SetupRoot is recorded but still returns the pod.
    CQK3ColourPod* MakePod(int32_t id)
    {
        CImWidget* root = CImWidget::CreateFromRes(id, nullptr, nullptr);
        EXPECT_NE(root, nullptr);
        if (!root || parent->AddChild(root, 0))
            return nullptr;
        m_pPod = std::make_unique<CQK3ColourPod>();
        EXPECT_EQ(m_pPod->SetupRoot(root, &target, 0, -1), 0);
        return m_pPod.get();
    }
    // A missing swatch reads as 0, which matches none of the colours the tests expect.
    CPixel Swatch() const
    {
        auto* swatch = dynamic_cast<CCoWidget*>(m_pPod->Root()->FindByID(CQK3ColourPod::kColourWidgetID));
        return swatch ? swatch->GetClientColour() : CPixel(0u);
    }
    // Needs a pod that has the mark: the lookup isn't checked for null.
    long MarkShows() const { return m_pPod->Root()->FindByID(CQK3ColourPod::kTraceMarkID)->Visible(); }

    CColourBackbone colours;
    gCStringTable strings;
    std::unique_ptr<CQK3ColourPod> m_pPod;
};

TEST_F(CColourPodTest, TheSwatchShowsTheCurrentColourFromTheStart)
{
    CQK3ColourPod* pod = MakePod(kPod);
    ASSERT_NE(pod, nullptr);
    ASSERT_NE(pod->ColourWidget(), nullptr);
    EXPECT_EQ(Swatch().Value(), 0xFF336699u);
    EXPECT_EQ(MarkShows(), 0) << "no trace mark before the pod manager asks for one";
}

TEST_F(CColourPodTest, MinusOneTakesTheBackbonesColourAndAnyOtherIsShownAsGiven)
{
    CQK3ColourPod* pod = MakePod(kPod);
    ASSERT_NE(pod, nullptr);
    colours.m_pxMain = CPixel(0xFF102030u);
    EXPECT_EQ(pod->UpdateColour(CPixel(0xFFFFFFFFu), 1), 0);
    EXPECT_EQ(Swatch().Value(), 0xFF102030u);

    // Counted after the -1 update, which does ask, so that only the next call is measured.
    const long asked = backbone.CountOf(msgMainColourPixel);
    EXPECT_EQ(pod->UpdateColour(CPixel(0xFFC08040u), 1), 0);
    EXPECT_EQ(Swatch().Value(), 0xFFC08040u);
    EXPECT_EQ(backbone.CountOf(msgMainColourPixel), asked) << "a real colour needs no question";
}

TEST_F(CColourPodTest, TheTraceMarkShowsOnlyWhileTracingFromALoadedImage)
{
    CQK3ColourPod* pod = MakePod(kPod);
    ASSERT_NE(pod, nullptr);
    CImage tracing;
    struct SCase
    {
        long flag;
        bool loaded;
        long shows;
    };
    // One pod runs through the rows in order, each starting from the state the last one left. The
    // final row also sets the responder's pointer back to null before the local image goes out of
    // scope.
    const SCase cases[] = {
        {1, true, 1}, {1, false, 0}, {0, true, 0}, {0, false, 0},
        {2, true, 1}, // any non-zero flag
        {1, true, 1}, // and the mark goes again when the state changes back
        {1, false, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.flag << " " << c.loaded);
        colours.m_pTracing = c.loaded ? &tracing : nullptr;
        EXPECT_EQ(pod->UpdateControlsForTraceMode(c.flag, 1), 0);
        EXPECT_EQ(MarkShows(), c.shows);
    }
}

TEST_F(CColourPodTest, APodWithoutTheWidgetsDoesNothing)
{
    CQK3ColourPod* pod = MakePod(kBarePod);
    ASSERT_NE(pod, nullptr);
    EXPECT_EQ(pod->ColourWidget(), nullptr);
    // Forgets whatever was asked during setup, so the zero below speaks for the two updates alone.
    backbone.m_aRequests.clear();
    EXPECT_EQ(pod->UpdateColour(CPixel(0xFFFFFFFFu), 1), 0);
    EXPECT_EQ(pod->UpdateControlsForTraceMode(1, 1), 0);
    EXPECT_EQ(backbone.CountOf(msgMainColourPixel), 0);
}
} // namespace
