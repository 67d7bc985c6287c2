// The gradient collection pane as the program builds it (the contents, tile
// and texts built beside the program), in a palette window of its own on an
// X server of the test's own: a category's tiles show their gradients'
// strips on the screen, and a double click on a tile with xdotool chooses
// its file, which goes to the asking object as the pane closes.
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <filesystem>
#include <string>

#include "CGradientManager.h"
#include "CQK4GradientCollectionPane.h"
#include "CVTLBackbone.h"
#include "GradientTestSupport.h"
#include "MessageIds.h"
#include "PaneXvfbSupport.h"
#include "ResourcePaneTestSupport.h"
#include "gCFile.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace gradientcollectionxvfb
{
using namespace panexvfbsupport;
namespace fs = std::filesystem;
using CQKGradient = CGradientManager::CQKGradient;
// Opaque from end to end: the strips hide the checkerboard under them.
const std::initializer_list<gradienttest::SAlphaStop> kOpaque = {{0.0f, 1.0f}, {1.0f, 1.0f}};

// Keeps the file the pane hands over.
class CFileReceiver : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long) override
    {
        if (id == msgCollectionFileChosen && data == m_pPane && value)
            m_aChosen.push_back(resourcepanetest::Utf8(reinterpret_cast<gCFRef*>(intptr_t(value))->FullName()));
        return 0;
    }
    const void* m_pPane = nullptr;
    std::vector<std::string> m_aChosen;
};

class CGradientCollectionXvfbTest : public CPaneXvfbFixture
{
protected:
    int32_t PanelID() const override { return CQK4GradientCollectionPane::kPanelID; }
    uint32_t RecordID() const override { return 0; }
    CQK3UIManagerFace::PaneMaker Maker() const override
    {
        return []() -> CQK3PaneFace* { return new CQK4GradientCollectionPane; };
    }
    std::string Resources() const override { return std::string(); }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CPaneXvfbFixture::SetUp());
        const std::string built = PIGMORA_BUILT_RESOURCES;
        ASSERT_TRUE(Open(built + "/system.grf", m_BuiltFile));
        ASSERT_EQ(m_BuiltIndex.SetupIndex(&m_BuiltFile), 0);
        m_pApp->SetResources(&m_BuiltFile, &m_BuiltIndex);
        gCFile strings;
        ASSERT_TRUE(Open(built + "/Languages/EN/Pigmora.gsf", strings));
        ASSERT_EQ(m_Strings.GetFromRes(&strings), 0);
        (void)strings.Close();
        m_pApp->SetStringTable(&m_Strings);

        // The backbone's gradient manager over the test's folders, with one
        // shipped category of two gradients: red to blue, and green.
        auto manager = std::make_unique<CGradientManager>();
        m_pManager = manager.get();
        m_Backbone.m_mgrGradient = std::move(manager);
        ASSERT_EQ(m_pManager->Initialise(), 0);
        ASSERT_NE(m_pManager->Collection(), nullptr);
        const std::string shipped = resourcepanetest::Utf8(m_pManager->Collection()->AppFolder()->Reference());
        WriteGradient(shipped + "/Warm/Ember.gradient",
                      gradienttest::Make({{0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 1.0f}}, kOpaque));
        WriteGradient(shipped + "/Warm/Moss.gradient",
                      gradienttest::Make({{0.0f, 0.0f, 0.8f, 0.0f}, {1.0f, 0.0f, 0.8f, 0.0f}}, kOpaque));
        ASSERT_EQ(m_pManager->RescanGradientFiles(), 0);
    }
    void TearDown() override
    {
        CPaneXvfbFixture::TearDown();
        (void)m_BuiltFile.Close();
    }
    static bool Open(const std::string& path, gCFile& file)
    {
        gCString text;
        if (!CNativePath::ToString(path.data(), path.size(), text))
            return false;
        gCFRef ref(text);
        return file.Open(&ref, 1) == 0;
    }
    static void WriteGradient(const std::string& path, const CQKGradient& gradient)
    {
        fs::create_directories(fs::path(path).parent_path());
        gCFRef ref(CTempFolder::Text(path));
        gCFile file;
        ASSERT_EQ(file.Open(&ref, 2), 0);
        ASSERT_EQ(gradient.ExportToQKGrad(&file), 0);
        ASSERT_EQ(file.Close(), 0);
    }
    static std::string Middle(CWidget* widget)
    {
        gCPoint middle(widget->Width() / 2, widget->Height() / 2);
        widget->LocalToDesktop(middle);
        return At(middle);
    }
    // The screen's pixel at the widget's local point.
    static QRgb ScreenPixel(CWidget* widget, gCPoint local)
    {
        widget->LocalToDesktop(local);
        const QImage shot =
            QGuiApplication::primaryScreen()->grabWindow(0, int(local.x), int(local.y), 1, 1).toImage();
        return shot.isNull() ? 0 : shot.pixel(0, 0);
    }

    gCFile m_BuiltFile;
    gCResourceIndex m_BuiltIndex;
    gCStringTable m_Strings;
    CVTLBackbone m_Backbone;
    CScopedBackboneModule m_InstallBackbone{&m_Backbone};
    CGradientManager* m_pManager = nullptr;
    CFileReceiver m_Receiver;
};

TEST_F(CGradientCollectionXvfbTest, TilesShowTheirStripsAndADoubleClickChoosesTheFile)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(m_pUI->ShowPanel(PanelID(), 0, &m_Receiver, 0, 1, nullptr), 0);
    auto* pane = dynamic_cast<CQK4GradientCollectionPane*>(OpenPane());
    ASSERT_NE(pane, nullptr);
    m_Receiver.m_pPane = pane;
    ASSERT_TRUE(WaitShown(pane)) << "the pane shows in a window of its own";
    ASSERT_EQ(pane->SelectGroup(m_pManager->Collection()->CategoryUIDByName(CTempFolder::Text("Warm")), 1), 0);
    ASSERT_EQ(pane->TileCount(), 2);

    // Ember's strip runs from red at its left to blue at its right; Moss's
    // is green throughout.
    CWidget* ember = pane->TileButton(0)->Root();
    CWidget* emberStrip = ember->FindByID(CQK4GradientCollectionPane::kTilePreviewID);
    CWidget* mossStrip = pane->TileButton(1)->Root()->FindByID(CQK4GradientCollectionPane::kTilePreviewID);
    ASSERT_NE(emberStrip, nullptr);
    ASSERT_NE(mossStrip, nullptr);
    const long right = long(emberStrip->Width()) - 2, middle = long(emberStrip->Height()) / 2;
    // The page shows once the screen is redrawn.
    EXPECT_TRUE(Eventually(
        [&]
        {
            const QRgb left = ScreenPixel(emberStrip, gCPoint(1, middle));
            return qRed(left) > 200 && qBlue(left) < 60 && qGreen(left) < 60;
        }))
        << std::hex << ScreenPixel(emberStrip, gCPoint(1, middle));
    EXPECT_GT(qBlue(ScreenPixel(emberStrip, gCPoint(right, middle))), 200);
    EXPECT_LT(qRed(ScreenPixel(emberStrip, gCPoint(right, middle))), 60);
    const QRgb moss = ScreenPixel(mossStrip, gCPoint(right / 2, middle));
    EXPECT_GT(qGreen(moss), 150) << std::hex << moss;
    EXPECT_LT(qRed(moss), 60);

    // A double click on Ember: chosen, handed over, and the pane closes.
    ASSERT_TRUE(Xdotool("mousemove " + Middle(ember) + " sleep 0.3 click --repeat 2 --delay 120 1"));
    EXPECT_TRUE(Eventually([&] { return !m_Receiver.m_aChosen.empty(); })) << "nothing was chosen";
    EXPECT_EQ(m_Receiver.m_aChosen, std::vector<std::string>{"Ember.gradient"});
    EXPECT_TRUE(Eventually([&] { return !pane->Visible(); })) << "the pane stays";
}
} // namespace gradientcollectionxvfb
