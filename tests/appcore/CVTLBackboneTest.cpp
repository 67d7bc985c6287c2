/*
 * These tests run the backbone through its start, its tool list and its message relay, with
 * recording fakes in place of the canvas, renderer, interface and application. Started(false)
 * gives a backbone whose InitBackbone has not run, while Started() gives one that is ready for
 * use. The makers in m_sMakers and the stage log g_stages are shared by the whole program, so a
 * test changes the makers before the start and clears the log just before the part it measures. A
 * message passes ProcessData with flag 1 for a set and 0 for a get, and the first nonzero answer
 * ends the relay.
 */
#include "BackboneTestSupport.h"
#include "CTabletPoint.h"
#include "MessageIds.h"

using Visits = std::vector<std::string>;

// Only the constructor has run here, so the null canvas at the end shows that making objects is
// left to InitBackbone.
TEST_F(CBackboneTest, ConstructionKeepsTheStartValues)
{
    auto backbone = Started(false);
    EXPECT_EQ(backbone->m_sColourState.m_colMain.Pixel().Value(), 0xFFC6FF00u);
    EXPECT_EQ(backbone->m_sColourState.m_colSecondary.m_rAlpha, 1.0f);
    EXPECT_EQ(backbone->m_sColourState.m_rMetallic, 0.0f);
    EXPECT_EQ(backbone->m_piProject.m_nWidth, 800);
    EXPECT_EQ(backbone->m_piProject.m_nHeight, 600);
    EXPECT_EQ(backbone->m_piProject.m_rResolution, 72.0f);
    EXPECT_EQ(backbone->m_nRecentFileLimit, 5);
    EXPECT_EQ(backbone->m_rLastFingerWheel, -1000.0f);
    EXPECT_EQ(backbone->m_fPerStylusSettings, 1);
    EXPECT_EQ(Transfer(*backbone).m_fAutomaticCheck, 0) << "automatic update checks start off";
    EXPECT_GT(CToolBaseFace::m_rGaussLut[0], 0.99f);
    EXPECT_EQ(backbone->m_pCanvas, nullptr);
}

TEST_F(CBackboneTest, InitBackboneMakesTheToolsInOrder)
{
    auto backbone = Started();
    ASSERT_NE(backbone->m_pCanvas, nullptr);
    ASSERT_NE(backbone->m_pRenderer, nullptr);
    // This has to be a fatal check, because the loop below indexes 22 entries.
    ASSERT_EQ(backbone->m_aTools.GetSize(), 22);
    for (long k = 0; k < 22; ++k)
        EXPECT_EQ(backbone->m_aTools[k]->Type(), CVTLBackbone::kInitialTools[k]) << k;
    // The eraser tool is the very object in the tool list, not a second tool of the same type. The
    // second argument of GetTool decides about a missing type: with 1 the tool is made on demand,
    // as the test with type 4915 shows.
    EXPECT_EQ(backbone->m_pCanvas->m_pEraserTool, backbone->GetTool(4906, 0));
    // The new canvas was announced, then rendered with the new renderer.
    ASSERT_GE(g_stages.m_aVisits.size(), 2u);
    EXPECT_EQ(std::get<0>(g_stages.m_aLast["canvas"]), msgCanvasRefresh);
    EXPECT_EQ(std::get<2>(g_stages.m_aLast["canvas"]), 0);
    EXPECT_EQ(static_cast<CFakeRenderer&>(*backbone->m_pRenderer).m_nSetups, 1);
    EXPECT_TRUE(m_App.m_aErrors.empty());

    // 4903 and 4907 are never made, whatever is registered.
    EXPECT_EQ(backbone->GetTool(4903, 1), nullptr);
    EXPECT_EQ(backbone->GetTool(4907, 1), nullptr);
    EXPECT_EQ(backbone->GetTool(4899, 1), nullptr);
    // The failed lookups must not have stored an empty entry in the list.
    EXPECT_EQ(backbone->m_aTools.GetSize(), 22);

    CToolBase* move = backbone->GetTool(4910, 0);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->CanCreatePresets(), 0);
    EXPECT_EQ(backbone->GetTool(4900, 0)->CanCreatePresets(), 1);
    // The sizes lie below and above one pixel, so neither a small nor a large setting reaches the
    // pixel size of this tool.
    for (float size : {0.01f, 0.5f, 10.0f})
    {
        move->SetToolSize(size);
        EXPECT_EQ(move->ToolPixelSize(CTabletPoint()), 1.0f) << size;
    }
}

// The program's own painting names its layers, so that the layer pane has
// a name to show for each.
TEST_F(CBackboneTest, TheProgramsCanvasNamesItsNewLayers)
{
    // The maker hands back a raw pointer that the caller owns. No backbone is needed, since
    // DefaultMakers is static.
    std::unique_ptr<CCanvas> canvas(CVTLBackbone::DefaultMakers().m_pfnCanvas());
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->LayerManager()->m_fNameNewLayers, 1);
}

TEST_F(CBackboneTest, AToolTypeStoredTwiceAnswersTheFirst)
{
    auto backbone = Started();
    CToolBase* first = backbone->GetTool(4901, 0);
    // CreateTool appends without looking for an existing tool of the type, so the list grows from
    // 22 to 23. Lookups keep answering the earlier entry, and pointers already held to it stay
    // right.
    CToolBase* second = backbone->CreateTool(4901);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(backbone->GetTool(4901, 1), first);
    EXPECT_EQ(backbone->m_aTools.GetSize(), 23);
}

TEST_F(CBackboneTest, AnUnregisteredTypeMakesNoTool)
{
    // The null maker has to be registered before the start, which then skips the type and ends
    // with 21 tools instead of 22.
    CVTLBackbone::RegisterTool(4915, nullptr);
    auto backbone = Started();
    EXPECT_EQ(backbone->m_aTools.GetSize(), 21);
    EXPECT_EQ(backbone->GetTool(4915, 1), nullptr);
    // With a maker back in the registry, the same lookup that just answered null makes the tool,
    // so a missing tool is not remembered as impossible.
    CVTLBackbone::RegisterTool(4915, &CScopedBackboneTools::Make<4915>);
    EXPECT_NE(backbone->GetTool(4915, 1), nullptr);
}

TEST_F(CBackboneTest, AFailingStartStepIsShownAndAnswered)
{
    // The code is what InitBackbone returns, and the errors are the code and text pairs shown to
    // the user. The two can differ: a renderer set-up that fails with 7 shows 7, but the start
    // answers 24. The last field tells whether a renderer is still held after the failure.
    struct SCase
    {
        const char* name;
        std::function<void()> arrange;
        long code;
        std::vector<std::pair<long, std::string>> errors;
        bool renderer;
    };
    // The rows follow the order of the start: canvas, renderer, sticker manager, auto-painter. A
    // failure at the renderer leaves none behind, while a later failure keeps the one already
    // made. The missing sticker manager is the one case that answers its own code, 5, and shows
    // nothing.
    const SCase cases[] = {
        {"no canvas",
         [] { CVTLBackbone::m_sMakers.m_pfnCanvas = nullptr; },
         24,
         {{24, "Failed to create the canvas object."}},
         false},
        {"renderer set-up fails",
         [] { g_nSetupResult = 7; },
         24,
         {{7, "Failed to select the standard renderer."}},
         false},
        {"first render fails",
         [] { g_stages.m_aAnswers["canvas"] = 9; },
         24,
         {{9, "Failed to select the standard renderer."}},
         false},
        {"no renderer made",
         []
         {
             // A maker that returns null is a failure with code 5. A null maker pointer is not:
             // the start then simply goes on without a renderer, as a later test checks.
             CVTLBackbone::m_sMakers.m_pfnRenderer = []() -> CQK3RendererFace* { return nullptr; };
         },
         24,
         {{5, "Failed to select the standard renderer."}},
         false},
        {"no sticker manager",
         [] { CVTLBackbone::m_sMakers.m_pfnStickerManager = nullptr; },
         5,
         {},
         true},
        {"no auto-painter",
         [] { CVTLBackbone::m_sMakers.m_pfnAutoPainter = nullptr; },
         24,
         {{5, "Failed to create auto painter."}},
         true},
    };
    for (const SCase& c : cases)
    {
        // The fixture is set up and taken down again for each row, because a row changes shared
        // makers and answers. Without this the missing canvas of the first row would also stop the
        // second one before its renderer.
        SetUp();
        m_App.m_aErrors.clear();
        c.arrange();
        auto backbone = Started(false);
        EXPECT_EQ(backbone->InitBackbone(), c.code) << c.name;
        EXPECT_EQ(m_App.m_aErrors, c.errors) << c.name;
        EXPECT_EQ(backbone->m_pRenderer != nullptr, c.renderer) << c.name;
        // Tools come after all the steps tried here, so a failed start has made none.
        EXPECT_EQ(backbone->m_aTools.GetSize(), 0) << c.name;
        // The backbone must go before TearDown takes away the fixture state it was started with.
        backbone.reset();
        TearDown();
    }
}

TEST_F(CBackboneTest, TheInterfacesSetUpLeavesThePrinterAloneAndStillMakesTheFilterHost)
{
    // A machine where the printer cannot be set up.
    static int s_nAsked = 0;
    // The counter is static because a local class cannot use the automatic variables of the
    // function around it. Each call would count itself and then answer the failure code 24.
    struct CNoPrinter : CVTLPrintManagerFace
    {
        long Initialise() override { return ++s_nAsked, 24; }
    };
    s_nAsked = 0;
    CVTLBackbone::m_sMakers.m_pfnPrintManager = []() -> CVTLPrintManagerFace* { return new CNoPrinter; };
    auto backbone = Started();
    ASSERT_EQ(backbone->ProcessData(msgSetupPrinting, nullptr, 0, 1), 0);
    EXPECT_NE(backbone->m_pFilterPluginManager, nullptr);
    EXPECT_EQ(s_nAsked, 0) << "the printer waits until the painter prints";
}

TEST_F(CBackboneTest, WithoutARendererMakerTheStartGoesOnWithoutOne)
{
    CVTLBackbone::m_sMakers.m_pfnRenderer = nullptr;
    auto backbone = Started();
    EXPECT_EQ(backbone->m_pRenderer, nullptr);
    EXPECT_EQ(backbone->m_aTools.GetSize(), 22);
    EXPECT_TRUE(m_App.m_aErrors.empty());
}

TEST_F(CBackboneTest, ASecondInitBackboneAnnouncesTheCanvasGone)
{
    auto backbone = Started();
    // Both logs are emptied so that the first start's announcements are not counted with those of
    // the second.
    m_UI.m_aRequests.clear();
    g_stages = SStageLog();
    ASSERT_EQ(backbone->InitBackbone(), 0);
    // The request reached the relay with value 0 before the new canvas was
    // made: the interface saw it.
    const auto changes = m_UI.RequestsOf(msgCanvasChanged);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].m_nValue, 0);
    // The second announcement carries the address of the new canvas, so a listener drops the old
    // pointer at 0 and takes up the new one here.
    EXPECT_EQ(changes[1].m_nValue, Addr(backbone->m_pCanvas.get()));
}

TEST_F(CBackboneTest, TheHeartbeatPumpsTheUpdateClientOnlyAfterACheck)
{
    auto backbone = Started();
    // This beat comes before any check and must not reach the update client. The check then
    // switches the pumping on, and the next beat is the first one counted.
    ASSERT_EQ(backbone->Heartbeat(), 0);
    EXPECT_EQ(Transfer(*backbone).m_nHeartbeats, 0);
    ASSERT_EQ(backbone->ProcessData(msgCheckVersion, nullptr, 0, 1), 0);
    ASSERT_EQ(backbone->Heartbeat(), 0);
    EXPECT_EQ(Transfer(*backbone).m_nHeartbeats, 1);
}

TEST_F(CBackboneTest, TheScratchFolderNeedsMoreThanOneCharacter)
{
    auto backbone = Started(false);
    for (const char16_t* path : {u"", u"/"})
    {
        // A usable folder is stored first, so an empty result proves that the short path cleared
        // it and not that nothing was ever set.
        backbone->SetScratchDirectoryReference(gCFolderRef(gCString(u"/tmp/scratch/")));
        backbone->SetScratchDirectoryReference(gCFolderRef(gCString(path)));
        EXPECT_TRUE(backbone->m_ScratchDirectory.Reference().IsEmpty());
    }
    gCFolderRef folder(gCString(u"/tmp/scratch/"));
    ASSERT_EQ(backbone->ProcessData(msgScratchFolder, nullptr, Addr(&folder), 1), 0);
    gCFolderRef copy;
    ASSERT_EQ(backbone->ProcessData(msgScratchFolder, nullptr, Addr(&copy), 0), 0);
    EXPECT_EQ(copy.Reference(), gCString(u"/tmp/scratch/"));
}

TEST_F(CBackboneTest, ASetVisitsTheElevenStagesInOrderAndStopsAtAnAnswer)
{
    auto backbone = Started();
    ASSERT_EQ(backbone->ProcessData(msgSelectTool, nullptr, 4900, 1), 0);
    // The current tool is a stage too.
    delete backbone->m_aTools[0];
    backbone->m_aTools.GetData()[0] = new CStageTool(4900);
    backbone->m_pCurrentTool = backbone->m_aTools[0];
    // This message makes the filter host. Without it the relay would have no "filters" stage to
    // visit.
    ASSERT_EQ(backbone->ProcessData(msgSetupPrinting, nullptr, 0, 1), 0);
    ASSERT_NE(backbone->m_pFilterPluginManager, nullptr);

    const uint32_t kAny = 0xFF00ABCDu;
    // These are the ten stages that write to the log. The interface is the eleventh and is counted
    // through m_UI; its place is between "texture" and "script".
    const Visits all = {"overlay", "symmetry", "canvas",    "renderer", "stickers",
                        "tool",    "filters",  "gradients", "texture",  "script"};
    g_stages.m_aVisits.clear();
    m_UI.m_aRequests.clear();
    EXPECT_EQ(backbone->ProcessData(kAny, nullptr, 5, 1), 0);
    EXPECT_EQ(g_stages.m_aVisits, all);
    EXPECT_EQ(m_UI.CountOf(kAny), 1);

    // A get skips the interface and the script recorder.
    g_stages.m_aVisits.clear();
    EXPECT_EQ(backbone->ProcessData(kAny, nullptr, 5, 0), 0);
    EXPECT_EQ(g_stages.m_aVisits, Visits(all.begin(), all.end() - 1));
    EXPECT_EQ(m_UI.CountOf(kAny), 1);

    // Each stage's answer ends the relay there.
    for (size_t k = 0; k < all.size(); ++k)
    {
        g_stages = SStageLog();
        // With k = 3 the renderer answers 43, and the log must then hold overlay, symmetry, canvas
        // and renderer, with nothing after them.
        g_stages.m_aAnswers[all[k]] = 40 + long(k);
        EXPECT_EQ(backbone->ProcessData(kAny, nullptr, 5, 1), 40 + long(k)) << all[k];
        EXPECT_EQ(g_stages.m_aVisits, Visits(all.begin(), all.begin() + long(k) + 1)) << all[k];
    }
    // The interface's answer ends it before the script recorder.
    g_stages = SStageLog();
    m_UI.m_aAnswers[kAny] = 33;
    EXPECT_EQ(backbone->ProcessData(kAny, nullptr, 5, 1), 33);
    EXPECT_EQ(g_stages.m_aVisits, Visits(all.begin(), all.end() - 1));
}

TEST_F(CBackboneTest, NothingIsRelayedWhileTheApplicationCloses)
{
    auto backbone = Started();
    m_App.m_fTestClosing = 1;
    g_stages = SStageLog();
    m_UI.m_aRequests.clear();
    // The count starts at -1, so the 0 found later was written by the backbone: a get during
    // closing still fills in its result.
    int32_t count = -1;
    EXPECT_EQ(backbone->ProcessData(0xFF00ABCDu, nullptr, 0, 1), 0);
    EXPECT_EQ(backbone->ProcessData(msgRecentFileCount, nullptr, Addr(&count), 0), 0);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(g_stages.m_aVisits.empty());
    EXPECT_TRUE(m_UI.m_aRequests.empty());
}
