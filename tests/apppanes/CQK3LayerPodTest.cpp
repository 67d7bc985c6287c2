#include <gtest/gtest.h>

#include "AppPanesLibrary.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CLayer.h"
#include "CQK3LayerPod.h"
#include "CQK3PodManager.h"
#include "LayerPaneTestSupport.h"

// The layers pod on a real layer stack: the thumbnail sizes it gives the
// layers and itself for a painting's shape, and the picture it shows, which
// is the active layer's whatever layer a message names, and whole even
// when the pod showed another layer before.
namespace
{
using namespace layerpanetest;

const CPixel kRed(0xFFE01010u);
const CPixel kGreen(0xFF10C020u);
const CPixel kMarker(0xFF2040F0u);

class LayerPodTest : public CLayerPaneFixture
{
protected:
    void TearDown() override
    {
        m_pPod.reset();
        CQK3PodManager::ForgetPodMakers();
        CQK3UIManagerFace::ForgetMakers();
        CLayerPaneFixture::TearDown();
    }
    // The pod made from the shipped resource into the panes' parent.
    CQK3LayerPod* MakePod()
    {
        CImWidget* root = CImWidget::CreateFromRes(CQK3LayerPod::kPodID, nullptr, nullptr);
        EXPECT_NE(root, nullptr);
        if (!root || parent->AddChild(root, 0))
            return nullptr;
        m_pPod = std::make_unique<CQK3LayerPod>();
        EXPECT_EQ(m_pPod->SetupRoot(root, &target, 0, CQK3LayerPod::kPodID), 0);
        return m_pPod.get();
    }
    CLayer* Paint(long index) { return dynamic_cast<CLayer*>(m_pLayers->Layer(index)); }
    // The layer's thumbnail all one colour, with nothing left to redraw.
    void Colour(long index, CPixel colour)
    {
        CLayer* layer = Paint(index);
        ASSERT_NE(layer, nullptr);
        ASSERT_TRUE(layer->Thumbnail().HasPixels());
        CImNav(&layer->Thumbnail()).Fill(colour);
        layer->m_rcThumbnailChange = gCRect();
    }
    // How many of the image's pixels are the colour, and how many it has.
    static std::pair<long, long> Count(CImage* image, CPixel colour)
    {
        long n = 0, all = 0;
        if (!image || !image->HasPixels())
            return {0, 0};
        CImNav nav(image);
        for (int32_t y = 0; y < nav.m_nHeight; ++y)
            for (int32_t x = 0; x < nav.m_nWidth; ++x, ++all)
                n += nav.Row(y)[x].Value() == colour.Value();
        return {n, all};
    }
    static void Mark(CQK3LayerPod* pod) { CImNav(pod->Thumbnail()->Image()).Fill(kMarker); }

    std::unique_ptr<CQK3LayerPod> m_pPod;
};

TEST_F(LayerPodTest, ThePaintingsShapeSizesTheLayersAndThePodsThumbnails)
{
    Build(800, 600, {P, P});
    CQK3LayerPod* pod = MakePod();
    ASSERT_NE(pod, nullptr);
    CImWidget* thumb = pod->Thumbnail();
    ASSERT_NE(thumb, nullptr);
    struct SCase
    {
        int32_t width, height;
        bool given; // the record handed over, else the open one fetched
        int32_t layerWidth, layerHeight;
        int32_t podWidth, podHeight, podTop;
    };
    const SCase cases[] = {
        {800, 600, true, 80, 60, 37, 28, 3},
        {4000, 100, true, 95, 2, 44, 1, 17},
        {40, 30, true, 40, 30, 37, 28, 3},
        {4000, 100, false, 95, 2, 44, 1, 17},
        {800, 600, false, 80, 60, 37, 28, 3},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (c.given ? " given" : " fetched"));
        m_Info.m_nWidth = c.width;
        m_Info.m_nHeight = c.height;
        ASSERT_EQ(pod->CreateThumbnailWidget(c.given ? &m_Info : nullptr), 0);
        EXPECT_EQ(CLayerBase::m_szDefaultThumbnailSize, gCPoint(c.layerWidth, c.layerHeight));
        for (long index : {0L, 1L})
        {
            EXPECT_EQ(Paint(index)->Thumbnail().GetWidth(), c.layerWidth);
            EXPECT_EQ(Paint(index)->Thumbnail().GetHeight(), c.layerHeight);
        }
        EXPECT_EQ(thumb->Width(), c.podWidth);
        EXPECT_EQ(thumb->Height(), c.podHeight);
        EXPECT_EQ(thumb->ClientRect().top, c.podTop);
        ASSERT_NE(thumb->Image(), nullptr);
        EXPECT_EQ(thumb->Image()->GetWidth(), c.podWidth);
        EXPECT_EQ(thumb->Image()->GetHeight(), c.podHeight);
    }

    // A size the stack refuses is the pod's answer, and its thumbnail
    // stays as it was.
    backbone.m_aAnswers[msgLayerThumbnailSize] = 8;
    m_Info.m_nWidth = 4000;
    m_Info.m_nHeight = 100;
    EXPECT_EQ(pod->CreateThumbnailWidget(&m_Info), 8);
    EXPECT_EQ(thumb->Height(), 28);
    backbone.m_aAnswers.clear();

    // Without a painting nothing is sized.
    m_Stack.m_pInfo = nullptr;
    const long asked = backbone.CountOf(msgLayerThumbnailSize);
    EXPECT_EQ(pod->CreateThumbnailWidget(nullptr), 0);
    EXPECT_EQ(backbone.CountOf(msgLayerThumbnailSize), asked);
}

TEST_F(LayerPodTest, ThePodShowsTheWholeActiveLayerWhateverLayerARefreshNames)
{
    Build(800, 600, {P, P});
    m_pLayers->m_nActiveLayer = 1;
    CQK3LayerPod* pod = MakePod();
    ASSERT_NE(pod, nullptr);
    ASSERT_NE(pod->Thumbnail(), nullptr);
    ASSERT_NO_FATAL_FAILURE(Colour(1, kRed));
    ASSERT_NO_FATAL_FAILURE(Colour(0, kGreen));

    // A refresh naming the layer under the active one still shows the
    // active one.
    ASSERT_EQ(pod->UpdateLayerImage(0, 1), 0);
    auto [red, all] = Count(pod->Thumbnail()->Image(), kRed);
    ASSERT_GT(all, 0);
    EXPECT_EQ(red, all);

    // The lower layer becomes the active one with a small change of its
    // own pending, as after an undo: the pod's picture is all of it, none
    // of the layer it showed before.
    m_pLayers->m_nActiveLayer = 0;
    Paint(0)->AccrueThumbnailChange(gCRect(0, 0, 100, 100));
    ASSERT_EQ(pod->UpdateLayerImage(1, 1), 0);
    EXPECT_EQ(Count(pod->Thumbnail()->Image(), kRed).first, 0) << "nothing of the layer shown before";
    const long green = Count(pod->Thumbnail()->Image(), kGreen).first;
    EXPECT_GT(green, all / 2);

    // Going or coming, the pod draws the active layer again.
    for (long hidden : {1L, 0L})
    {
        Mark(pod);
        ASSERT_EQ(pod->VisibilityChanging(hidden), 0);
        EXPECT_EQ(Count(pod->Thumbnail()->Image(), kGreen).first, green) << hidden;
        EXPECT_EQ(Count(pod->Thumbnail()->Image(), kMarker).first, 0) << hidden;
    }
}

TEST_F(LayerPodTest, WithoutItsThumbnailThePodStillSizesTheLayers)
{
    Build(800, 600, {P});
    CImWidget* root = new CImWidget;
    (void)root->SetSize(130, 34, 0);
    ASSERT_EQ(parent->AddChild(root, 0), 0);
    m_pPod = std::make_unique<CQK3LayerPod>();
    ASSERT_EQ(m_pPod->SetupRoot(root, &target, 0, CQK3LayerPod::kPodID), 0);
    EXPECT_EQ(m_pPod->Thumbnail(), nullptr);
    EXPECT_EQ(CLayerBase::m_szDefaultThumbnailSize, gCPoint(80, 60));
    const long drawn = backbone.CountOf(msgLayerPreview);
    EXPECT_EQ(m_pPod->UpdateLayerImage(-1, 1), 0);
    EXPECT_EQ(backbone.CountOf(msgLayerPreview), drawn);
}

// The pod as the program has it: made by the pod manager from the maker the
// library registers, and refreshed by the messages the manager hands on.
class LayerPodInManagerTest : public LayerPodTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LayerPodTest::SetUp());
        std::unique_ptr<CWidget> container(CWidget::CreateFromRes(CQK3PodManager::kContainerID, nullptr, nullptr));
        ASSERT_NE(container, nullptr);
        ASSERT_EQ(backdrop->AddChild(container.get(), 0), 0);
        (void)container.release();
        RegisterAppPanesLibrary();
    }
    CQK3LayerPod* SetUpPods()
    {
        auto pods = std::make_unique<CQK3PodManager>();
        m_pPods = pods.get();
        EXPECT_EQ(pods->SetupManager(backdrop), 0);
        toolUI.AdoptManager(CQK3PodManager::kManagerKey, std::move(pods));
        return dynamic_cast<CQK3LayerPod*>(m_pPods->GetPod(CQK3PodManager::kLayersPod));
    }
    CQK3PodManager* m_pPods = nullptr;
};

TEST_F(LayerPodInManagerTest, EveryLayerMessageButAMereRerenderRedrawsTheActiveLayer)
{
    Build(800, 600, {P, P});
    m_pLayers->m_nActiveLayer = 1;
    CQK3LayerPod* pod = SetUpPods();
    ASSERT_NE(pod, nullptr) << "the library's maker makes the layers pod";
    ASSERT_NE(pod->Thumbnail(), nullptr);
    EXPECT_EQ(pod->Thumbnail()->Width(), 37);
    ASSERT_NO_FATAL_FAILURE(Colour(1, kRed));
    ASSERT_NO_FATAL_FAILURE(Colour(0, kGreen));

    SLayerProp opacity;
    opacity.m_nLayer = 0;
    struct SCase
    {
        uint32_t id;
        int64_t value;
        bool refreshes;
    };
    // The values name the lower layer, a layer type or a list change; the
    // pod shows the active layer for each.
    const SCase cases[] = {
        {msgCanvasRefresh, 0, false},       {msgCanvasRefresh, 2, false},
        {msgCanvasRefresh, -1, false},      {msgCanvasRefresh, 1, true},
        {msgLayerChanged, 0, true},         {msgLayerContentsChanged, 0, true},
        {msgActiveLayerChanged, 1, true},   {msgLayerListChanged, -1, true},
        {msgClearLayerCommand, 0, true},    {msgAddLayerOfType, CLayerBase::kLayerPaint, true},
        {msgUndoAreaRestored, 0, true},     {msgLayerIndexChanged, At(&opacity), true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << " " << c.value);
        Mark(pod);
        EXPECT_EQ(m_pPods->ProcessData(c.id, nullptr, c.value, 1), 0);
        const auto [red, all] = Count(pod->Thumbnail()->Image(), kRed);
        EXPECT_EQ(red, c.refreshes ? all : 0);
        EXPECT_EQ(Count(pod->Thumbnail()->Image(), kMarker).first, c.refreshes ? 0 : all);
    }

    // A new painting sizes the pod for its shape.
    CProjectInfo wide(4000, 100, nullptr);
    EXPECT_EQ(m_pPods->ProcessData(msgCreateProject, nullptr, At(&wide), 1), 0);
    EXPECT_EQ(pod->Thumbnail()->Height(), 1);
    EXPECT_EQ(pod->Thumbnail()->ClientRect().top, 17);
}
} // namespace
