/*
 * Drives a started backbone through ProcessData and checks the answer code, the backbone's own
 * state and what the other parts were told. The fourth argument is 1 to set and 0 to get; the
 * third carries either a plain number or, through Addr, the address of the payload, which a get
 * writes into. Effects outside the backbone are read from shared logs: g_stages for the stages
 * visited, m_UI for requests to the interface and m_App for reported errors. Those logs go on
 * growing, so tests clear them just before the step they measure. Failing stages are arranged by
 * planting an answer in g_stages or in the canvas's static members.
 */
#include "BackbonePayload.h"
#include "CCanvasInfo.h"
#include "BackboneTestSupport.h"
#include "CCanvas.h"
#include "CLayerBase.h"
#include "CLayerManager.h"
#include "FailingMemory.h"
#include "gCFRef.h"
#include "CTabletServices.h"
#include "MessageIds.h"
#include "SDocResize.h"
#include "CSelectionUtilsFace.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace vtlbackbonerequeststest
{
// Copies the list into standard strings so that one EXPECT_EQ compares entries, count and order
// together.
std::vector<std::string> Texts(const gCArray<gCString>& list)
{
    std::vector<std::string> texts;
    for (long k = 0; k < list.GetSize(); ++k)
        texts.push_back(std::string(list[k].Ascii()));
    return texts;
}

TEST_F(CBackboneTest, SelectingAToolFallsBackToTheOilBrush)
{
    auto backbone = Started();
    struct SCase
    {
        // asked is the type in the request, selected the type of the tool that becomes current,
        // and relayed the value the canvas stage received last.
        long asked, selected;
        int64_t relayed;
    };
    // 4903 is turned into 4902 before the relay, so the canvas sees 4902 as well. The fallback
    // works differently: 4907 and 12 select the oil brush 4900, yet the canvas still receives the
    // number that was asked for.
    for (const SCase c : {SCase{4901, 4901, 4901}, SCase{4903, 4902, 4902}, SCase{4907, 4900, 4907},
                          SCase{12, 4900, 12}})
    {
        // A fresh log makes sure that m_aLast holds the relay of this case and not that of the one
        // before.
        g_stages = SStageLog();
        ASSERT_EQ(backbone->ProcessData(msgSelectTool, nullptr, c.asked, 1), 0) << c.asked;
        ASSERT_NE(backbone->m_pCurrentTool, nullptr);
        EXPECT_EQ(backbone->m_pCurrentTool->Type(), c.selected) << c.asked;
        EXPECT_EQ(std::get<1>(g_stages.m_aLast["canvas"]), c.relayed) << c.asked;
    }
    // The last case asked for 12, so the type read back is that of the fallback, 4900, and not the
    // number requested.
    int32_t type = 0;
    ASSERT_EQ(backbone->ProcessData(msgCurrentToolType, nullptr, Addr(&type), 0), 0);
    EXPECT_EQ(type, 4900);
    // The new tool takes over the stylus point of the one before.
    backbone->m_pCurrentTool->m_ptLast.m_rX = 17.0f;
    // The 17 was written into the old tool's last point; finding it in the tool selected next
    // shows that the point is carried over at the switch.
    ASSERT_EQ(backbone->ProcessData(msgSelectTool, nullptr, 4905, 1), 0);
    EXPECT_EQ(backbone->m_pCurrentTool->m_ptLast.m_rX, 17.0f);
    // Without an oil brush an unknown type leaves no tool.
    backbone->m_aTools.RemoveAt(0, 1);
    delete backbone->GetTool(4900, 0);
    // The request still answers 0 when no tool can be found, so a caller cannot tell from the
    // answer that m_pCurrentTool is now null.
    ASSERT_EQ(backbone->ProcessData(msgSelectTool, nullptr, 12, 1), 0);
    EXPECT_EQ(backbone->m_pCurrentTool, nullptr);
}

// The clean-up needs three things at once: the tool being left is 4922, the new tool is a
// different one, and the overlay was drawn last. It then shows as one client invalidation and one
// msgEndPendingEdits; if one condition is missing, as when 4922 is selected again, neither
// happens.
TEST_F(CBackboneTest, LeavingTheSelectionToolTakesItsDrawnTintOffThePainting)
{
    auto backbone = Started();
    auto* canvas = dynamic_cast<CStageCanvas*>(backbone->CurrentCanvas());
    ASSERT_NE(canvas, nullptr);
    struct SCase
    {
        long from, to;
        int32_t drawn; // the selection overlay was drawn last
        int cleared;
    };
    for (const SCase c : {SCase{4922, 4900, 1, 1}, SCase{4922, 4901, 0, 0}, SCase{4922, 4922, 1, 0},
                          SCase{4900, 4901, 1, 0}, SCase{4922, 4920, 1, 1}})
    {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        ASSERT_EQ(backbone->ProcessData(msgSelectTool, nullptr, c.from, 1), 0);
        // Selecting the first tool may itself invalidate or send requests, so both counts start
        // again here and cover the second switch alone.
        canvas->m_nClientInvalidations = 0;
        m_UI.m_aRequests.clear();
        CSelectionUtilsFace::m_fLastRenderOverlay = c.drawn;
        ASSERT_EQ(backbone->ProcessData(msgSelectTool, nullptr, c.to, 1), 0);
        // The flag is a static member and outlives this backbone, so it is put back before the
        // next case or test can see it.
        CSelectionUtilsFace::m_fLastRenderOverlay = 0;
        EXPECT_EQ(canvas->m_nClientInvalidations, c.cleared);
        EXPECT_EQ(m_UI.CountOf(msgEndPendingEdits), c.cleared);
    }
}

// Paths are compared after trimming and without case, the newest entry stands first, and a
// repeated path replaces the older spelling. Adding other, first and second gives "/b.ptg", then
// Sea.ptg before it, then sea.PTG in place of Sea.ptg: two entries in the end.
TEST_F(CBackboneTest, RecentFilesAreTrimmedAndKeptOnceWithoutRegardToCase)
{
    auto backbone = Started();
    gCString first(u" /home/ann/Sea.ptg\t"), second(u"/HOME/ann/sea.PTG\n"), other(u"/b.ptg");
    for (gCString* path : {&other, &first, &second})
        ASSERT_EQ(backbone->ProcessData(msgAddRecentFile, nullptr, Addr(path), 1), 0);
    EXPECT_EQ(Texts(backbone->m_aRecentFiles),
              std::vector<std::string>({"/HOME/ann/sea.PTG", "/b.ptg"}));

    int32_t count = 0;
    ASSERT_EQ(backbone->ProcessData(msgRecentFileCount, nullptr, Addr(&count), 0), 0);
    EXPECT_EQ(count, 2);
    // With two entries the valid indices are 0 and 1, so -1 and 2 lie just outside on either side.
    // The request answers 0 all the same and empties the text; the "stale" put in beforehand shows
    // that it is really cleared.
    for (int32_t index : {-1, 2})
    {
        BackbonePayload::SRecentFile entry{index, gCString(u"stale")};
        EXPECT_EQ(backbone->ProcessData(msgRecentFile, nullptr, Addr(&entry), 0), 0);
        EXPECT_TRUE(entry.m_csText.IsEmpty()) << index;
    }
    // Index 1 is the older of the two entries, as the list runs from newest to oldest.
    BackbonePayload::SRecentFile entry{1, gCString()};
    ASSERT_EQ(backbone->ProcessData(msgRecentFile, nullptr, Addr(&entry), 0), 0);
    EXPECT_EQ(entry.m_csText, gCString(u"/b.ptg"));

    // Removal matches by the same rule as adding: the blanks around this path and its different
    // case do not keep it from finding the entry.
    gCString remove(u" /home/ANN/sea.ptg ");
    ASSERT_EQ(backbone->ProcessData(msgRemoveRecentFile, nullptr, Addr(&remove), 1), 0);
    EXPECT_EQ(Texts(backbone->m_aRecentFiles), std::vector<std::string>({"/b.ptg"}));
}

// Values out of range are held to the nearest limit and the request still answers 0; they are not
// refused. Most values are set and then read back, so that the stored number is checked and not
// the one sent.
TEST_F(CBackboneTest, EveryLimitOfTheRequestsIsHeld)
{
    auto backbone = Started();
    // The recent-file limit, and the list cut to it.
    for (const auto& [asked, stored] : {std::pair{150, 100}, {3, 3}, {-3, 0}})
    {
        // The size before the new limit is needed because lowering the limit must shorten a list
        // that is already too long. The second round cuts the six entries of the first to three,
        // and the third, with -3 held at 0, empties the list.
        const long before = backbone->m_aRecentFiles.GetSize();
        int32_t limit = asked;
        ASSERT_EQ(backbone->ProcessData(msgRecentFileLimit, nullptr, Addr(&limit), 1), 0);
        // No stored limit can be -1 here, so a get that wrote nothing would be noticed.
        limit = -1;
        ASSERT_EQ(backbone->ProcessData(msgRecentFileLimit, nullptr, Addr(&limit), 0), 0);
        EXPECT_EQ(limit, stored) << asked;
        EXPECT_EQ(backbone->m_aRecentFiles.GetSize(), std::min<long>(stored, before)) << asked;
        // Six different paths are more than the limits 3 and 0 allow but fewer than 100, so the
        // list ends with 6, 3 and 0 entries in the three rounds.
        for (int k = 0; k < 6; ++k)
        {
            gCString path = gCString(u"/p") + k;
            ASSERT_EQ(backbone->ProcessData(msgAddRecentFile, nullptr, Addr(&path), 1), 0);
        }
        EXPECT_EQ(backbone->m_aRecentFiles.GetSize(), std::min<long>(stored, 6)) << asked;
    }
    // The generation limit, compared unsigned.
    for (const auto& [asked, stored] : {std::pair{40u, 26u}, {0xFFFFFFFFu, 26u}, {7u, 7u}})
    {
        // 0xFFFFFFFF would be -1 in a signed comparison and slip under the upper limit of 26;
        // compared unsigned it is the largest value and is cut to 26. A limit of 7 passes
        // unchanged.
        uint32_t limit = asked;
        ASSERT_EQ(backbone->ProcessData(msgGenerationLimit, nullptr, Addr(&limit), 1), 0);
        EXPECT_EQ(backbone->m_nGenerationLimit, stored) << asked;
    }
    // The resolution, the main and secondary alpha, the metallic amount and
    // the pressure weight.
    struct SReal
    {
        uint32_t id;
        float asked, stored;
    };
    // The resolution is held to 10 to 6000, so 5 becomes 10 and 9000 becomes 6000. The alphas, the
    // metallic amount and the weight are tried against the ends of 0 to 1, and 300 and 0.25 show
    // that values inside the range stay exact.
    for (const SReal c :
         {SReal{msgResolution, 5.0f, 10.0f}, SReal{msgResolution, 9000.0f, 6000.0f},
          SReal{msgResolution, 300.0f, 300.0f}, SReal{msgMainColourAlpha, 1.5f, 1.0f},
          SReal{msgMainColourAlpha, -0.5f, 0.0f}, SReal{msgSecondaryColourAlpha, 2.0f, 1.0f},
          SReal{msgSetCurrentMetallicity, 1.25f, 1.0f}, SReal{msgPressureWeight, -1.0f, 0.0f},
          SReal{msgPressureWeight, 0.25f, 0.25f}})
    {
        float value = c.asked;
        ASSERT_EQ(backbone->ProcessData(c.id, nullptr, Addr(&value), 1), 0) << std::hex << c.id;
        // -7 lies outside the range of every value in the table, so the comparison below passes
        // only if the get wrote its answer.
        value = -7.0f;
        ASSERT_EQ(backbone->ProcessData(c.id, nullptr, Addr(&value), 0), 0) << std::hex << c.id;
        EXPECT_EQ(value, c.stored) << std::hex << c.id << " " << c.asked;
    }
    // The new painting's size and resolution. Each side is held on its own,
    // with the other short: a painting of the largest size on both needs
    // gigabytes, and a busy machine may refuse them (5).
    struct SSize
    {
        int32_t width, height;
        float dpi;
        int32_t storedWidth, storedHeight;
        float storedDPI;
    };
    // The largest side is 32000: 40000 and 32001 both become 32000, while the other side keeps its
    // 100. The resolution follows the same 10 to 6000 as msgResolution.
    for (const SSize c : {SSize{40000, 100, 5.0f, 32000, 100, 10.0f},
                          SSize{100, 32001, 7000.0f, 100, 32000, 6000.0f},
                          SSize{640, 480, 150.0f, 640, 480, 150.0f}})
    {
        CProjectInfo record(c.width, c.height, nullptr);
        record.m_rResolution = c.dpi;
        ASSERT_EQ(backbone->ProcessData(msgCreateProject, nullptr, Addr(&record), 1), 0);
        // The limits are written back into the caller's record as well as into the live one, so
        // the caller learns the size that was really made.
        EXPECT_EQ(record.m_nWidth, c.storedWidth);
        EXPECT_EQ(record.m_nHeight, c.storedHeight);
        EXPECT_EQ(record.m_rResolution, c.storedDPI);
        EXPECT_EQ(backbone->m_piProject.m_nWidth, c.storedWidth);
        EXPECT_EQ(backbone->m_piProject.m_rResolution, c.storedDPI);
    }
}

// Setting the resolution or the unit must raise the modified flag, and reading them must leave it
// alone. The flag is lowered by hand before each of the two steps, so each one is judged
// separately.
TEST_F(CBackboneTest, ResolutionAndUnitChangesMarkThePaintingModified)
{
    auto backbone = Started();
    struct SCase
    {
        uint32_t id;
        float dpi;
        int32_t unit;
        float storedDPI;
        int32_t storedUnit;
    };
    // The cases share one backbone and build on each other: the unit rows expect 6000 because the
    // row before them left it there. Their own 0.0 for the resolution is never sent, so the order
    // of the rows matters.
    for (const SCase c : {SCase{msgResolution, 5.0f, 0, 10.0f, 0}, SCase{msgResolution, 6001.0f, 0, 6000.0f, 0},
                          SCase{msgUnits, 0.0f, 2, 6000.0f, 2}, SCase{msgUnits, 0.0f, 3, 6000.0f, 3}})
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << std::dec << " " << c.dpi << " " << c.unit);
        backbone->m_piProject.m_fModified = 0;
        float dpi = c.dpi;
        int32_t unit = c.unit;
        // The two requests take payloads of different types, a float for the resolution and an
        // int32_t for the unit, so the address has to be chosen by the id.
        const int64_t value = c.id == msgResolution ? Addr(&dpi) : Addr(&unit);
        ASSERT_EQ(backbone->ProcessData(c.id, nullptr, value, 1), 0);
        EXPECT_EQ(backbone->m_piProject.m_rResolution, c.storedDPI);
        EXPECT_EQ(backbone->m_piProject.m_nUnits, c.storedUnit);
        // Starting from -1, the expected 1 can only come from the get.
        int32_t modified = -1;
        ASSERT_EQ(backbone->ProcessData(msgModified, nullptr, Addr(&modified), 0), 0);
        EXPECT_EQ(modified, 1);
        // A get changes nothing.
        backbone->m_piProject.m_fModified = 0;
        ASSERT_EQ(backbone->ProcessData(c.id, nullptr, value, 0), 0);
        EXPECT_EQ(backbone->m_piProject.m_fModified, 0);
    }
    // The flag set and cleared by hand, and set by the painting-changed
    // message.
    for (int32_t flag : {1, 0})
    {
        int32_t set = flag;
        ASSERT_EQ(backbone->ProcessData(msgModified, nullptr, Addr(&set), 1), 0);
        EXPECT_EQ(backbone->m_piProject.m_fModified, flag);
    }
    // The loop above ends with the flag at 0, so the 1 below is the work of this message, which
    // carries no payload.
    ASSERT_EQ(backbone->ProcessData(msgDocumentModified, nullptr, 0, 1), 0);
    EXPECT_EQ(backbone->m_piProject.m_fModified, 1);
}

// A script that is playing, paused in playback or waiting is stopped by the new painting; an idle,
// recording or merely loaded one is left running its course. The states are set directly on the
// fake manager, whose m_aPlayback keeps the calls made to it.
TEST_F(CBackboneTest, ANewPaintingEndsAScriptPlayingOnTheOldOne)
{
    auto backbone = Started();
    auto* script = dynamic_cast<CFakeScriptManager*>(backbone->ScriptManager());
    ASSERT_NE(script, nullptr);
    using Face = CScriptManagerFace;
    const struct
    {
        long state;
        bool stopped;
    } cases[] = {
        {Face::kPlaying, true},          {Face::kPlaybackPaused, true},   {Face::kWaitingOnBox, true},
        {Face::kWaitingForClick, true},  {Face::kWaitingForSample, true}, {Face::kIdle, false},
        {Face::kRecording, false},       {Face::kRecordingPaused, false},
        // The player makes the painting its loaded script plays on.
        {Face::kLoaded, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.state);
        script->m_nState = c.state;
        script->m_aPlayback.clear();
        CProjectInfo record(64, 48, nullptr);
        // The sizes are valid, so the request goes through in each state and the state alone
        // decides whether "Stop" is called.
        ASSERT_EQ(backbone->ProcessData(msgCreateProject, nullptr, Addr(&record), 1), 0);
        EXPECT_EQ(script->m_aPlayback, c.stopped ? std::vector<std::string>{"Stop"} : std::vector<std::string>{});
    }
    // A size refused changes no painting, and the script plays on.
    script->m_nState = Face::kPlaybackPaused;
    script->m_aPlayback.clear();
    // A width of 0 is refused with 6. That check has to come before the script is stopped, or a
    // request that changes nothing would still end the playback.
    CProjectInfo empty(0, 48, nullptr);
    EXPECT_EQ(backbone->ProcessData(msgCreateProject, nullptr, Addr(&empty), 1), 6);
    EXPECT_TRUE(script->m_aPlayback.empty());
}

// The live record copies the caller's values but must drop the pointer to the canvas settings.
// Those settings go out of scope at the end of the inner block, and a copied pointer would dangle
// from then on.
TEST_F(CBackboneTest, ANewPaintingTakesTheRecordsValuesButNotItsBorrowedCanvasInfo)
{
    auto backbone = Started();
    // The flag starts raised so that the 0 expected at the end proves it was lowered.
    backbone->m_piProject.m_fModified = 1;
    {
        // The caller's canvas settings and record live on its stack only.
        CCanvasInfo canvas;
        canvas.m_csPresetName = gCString(u"Rough");
        CProjectInfo record(640, 480, gCString(u"Harbour"), gCString(), &canvas);
        record.m_refFile = gCFRef(gCString(u"/paintings/harbour.ptg"));
        record.m_rResolution = 150.0f;
        record.m_nUnits = 1;
        ASSERT_EQ(backbone->ProcessData(msgCreateProject, nullptr, Addr(&record), 1), 0);
        EXPECT_EQ(record.m_pCanvasInfo, &canvas) << "the caller's record is the caller's";
        EXPECT_EQ(std::get<0>(g_stages.m_aLast["canvas"]), msgCreateProject);
        // The canvas stage receives the address of the caller's own record, which still has its
        // m_pCanvasInfo; the live copy, without that pointer, would not lead it to the settings.
        EXPECT_EQ(std::get<1>(g_stages.m_aLast["canvas"]), Addr(&record)) << "the canvas is handed the record";
    }
    const CProjectInfo& live = backbone->m_piProject;
    EXPECT_EQ(live.m_pCanvasInfo, nullptr);
    EXPECT_EQ(live.m_nWidth, 640);
    EXPECT_EQ(live.m_nHeight, 480);
    EXPECT_TRUE(live.m_csName == gCString(u"Harbour"));
    EXPECT_TRUE(live.m_refFile.FileReference() == gCString(u"/paintings/harbour.ptg"));
    EXPECT_EQ(live.m_rResolution, 150.0f);
    EXPECT_EQ(live.m_nUnits, 1);
    // Setting a resolution or unit raises the flag, so it has to be lowered after the new values
    // are in place.
    EXPECT_EQ(live.m_fModified, 0) << "a new painting has no changes, though its resolution and unit changed";
}

// While a stroke or a view drag is under way, undo and redo answer 0 but take no step, reach no
// stage and leave the modified flag down.
TEST_F(CBackboneTest, UndoDoesNothingDuringAStrokeOrAViewDrag)
{
    auto backbone = Started();
    // The first round raises m_fInStroke and the second m_fViewDragging; both are lowered at the
    // end, so each is tested by itself and neither hinders the undo that follows the loop.
    for (int busy = 0; busy < 2; ++busy)
    {
        (busy ? backbone->m_pCanvas->m_fViewDragging : backbone->m_pCanvas->m_fInStroke) = 1;
        backbone->m_piProject.m_fModified = 0;
        g_stages = SStageLog();
        EXPECT_EQ(backbone->ProcessData(msgUndo, nullptr, 0, 1), 0);
        EXPECT_EQ(backbone->ProcessData(msgRedo, nullptr, 0, 1), 0);
        EXPECT_TRUE(backbone->m_aSteps.empty());
        EXPECT_TRUE(g_stages.m_aVisits.empty());
        EXPECT_EQ(backbone->m_piProject.m_fModified, 0);
        backbone->m_pCanvas->m_fInStroke = backbone->m_pCanvas->m_fViewDragging = 0;
    }
    ASSERT_EQ(backbone->ProcessData(msgUndo, nullptr, 0, 1), 0);
    ASSERT_EQ(backbone->ProcessData(msgRedo, nullptr, 0, 1), 0);
    // An undo is logged as 1 and a redo as 0, so {1, 0} shows both steps in the order of the
    // requests.
    EXPECT_EQ(backbone->m_aSteps, std::vector<long>({1, 0}));
    EXPECT_EQ(backbone->m_piProject.m_fModified, 1);
}

// A whole colour state is set at once, but the interface gets msgSetCurrentMetallicity only if the
// metallic amount differs from the one held.
TEST_F(CBackboneTest, TheColourStateSendsMetallicOnlyWhenItChanged)
{
    auto backbone = Started();
    // Starting from the current state keeps the metallic amount equal, so the new main colour is
    // the one difference in the first request.
    CColourHi state = backbone->m_sColourState;
    state.m_colMain.SetRGB(0.0f, 0.0f, 1.0f);
    ASSERT_EQ(backbone->ProcessData(msgColourState, nullptr, Addr(&state), 1), 0);
    EXPECT_EQ(backbone->m_sColourState, state);
    EXPECT_EQ(m_UI.CountOf(msgSetCurrentMetallicity), 0);
    // The tools heard of the change through the relay.
    EXPECT_EQ(std::get<0>(g_stages.m_aLast["canvas"]), msgColourChanged);

    state.m_rMetallic = 0.5f;
    ASSERT_EQ(backbone->ProcessData(msgColourState, nullptr, Addr(&state), 1), 0);
    // The assertion also protects the index 0 below, which would be out of bounds if no request
    // had been logged.
    ASSERT_EQ(m_UI.CountOf(msgSetCurrentMetallicity), 1);
    EXPECT_EQ(
        *BackbonePayload::Payload<float>(m_UI.RequestsOf(msgSetCurrentMetallicity)[0].m_nValue),
        0.5f);

    CColourHi copy;
    ASSERT_EQ(backbone->ProcessData(msgColourState, nullptr, Addr(&copy), 0), 0);
    EXPECT_EQ(copy, state);
}

// The pixel is the same 0xFFC6FF00 for the alphas 0, 0.4 and 1, so the main alpha neither shows in
// it nor scales its colour.
TEST_F(CBackboneTest, TheMainColourPixelIsAlwaysOpaque)
{
    auto backbone = Started();
    for (float alpha : {0.0f, 0.4f, 1.0f})
    {
        ASSERT_EQ(backbone->ProcessData(msgMainColourAlpha, nullptr, Addr(&alpha), 1), 0);
        CPixel pixel;
        ASSERT_EQ(backbone->ProcessData(msgMainColourPixel, nullptr, Addr(&pixel), 0), 0);
        EXPECT_EQ(pixel.Value(), 0xFFC6FF00u) << alpha;
    }
    float rgb[3] = {1.0f, 0.0f, 0.0f};
    ASSERT_EQ(backbone->ProcessData(msgSecondaryColourRGB, nullptr, Addr(rgb), 1), 0);
    float hls[3] = {};
    ASSERT_EQ(backbone->ProcessData(msgSecondaryColourHLS, nullptr, Addr(hls), 0), 0);
    // For pure red the lightness is (1 + 0) / 2 = 0.5 and the saturation is 1. The conversion is
    // done in floating point, hence the small tolerance.
    EXPECT_NEAR(hls[1], 0.5f, 1e-6);
    EXPECT_NEAR(hls[2], 1.0f, 1e-6);
    // A colour request without its payload does nothing.
    EXPECT_EQ(backbone->ProcessData(msgSetCurrentColour, nullptr, 0, 1), 0);
}

// While m_nPrelitLayer is 3 the switch cannot be turned off: the request answers 0, leaves the
// renderer as it was and writes the state in force, 1, back into the caller's variable. A caller
// has to read that variable to learn what happened.
TEST_F(CBackboneTest, LightingSetDuringPrelightingKeepsTheSwitch)
{
    auto backbone = Started();
    backbone->m_pRenderer->m_fLightingEnabled = 1;
    backbone->m_pRenderer->m_nPrelitLayer = 3;
    int32_t lighting = 0;
    ASSERT_EQ(backbone->ProcessData(msgCanvasLighting, nullptr, Addr(&lighting), 1), 0);
    EXPECT_EQ(backbone->m_pRenderer->m_fLightingEnabled, 1);
    EXPECT_EQ(lighting, 1);

    backbone->m_pRenderer->m_nPrelitLayer = -2;
    // The refused request wrote 1 into this variable, so it must be set to 0 again to ask for the
    // lighting to go off.
    lighting = 0;
    g_stages = SStageLog();
    ASSERT_EQ(backbone->ProcessData(msgCanvasLighting, nullptr, Addr(&lighting), 1), 0);
    EXPECT_EQ(backbone->m_pRenderer->m_fLightingEnabled, 0);
    // The overlay has to be the first stage visited once the switch changes; the canvas follows
    // twice.
    EXPECT_EQ(g_stages.m_aVisits.front(), "overlay");
    EXPECT_EQ(std::count(g_stages.m_aVisits.begin(), g_stages.m_aVisits.end(), "canvas"),
              2); // render, relay
}

// The canvas stage answers 5, and that answer is passed on. The changes flag stays up, the undo
// manager is not tied to a canvas and the title is not updated, since those steps belong to a
// painting that was really made.
TEST_F(CBackboneTest, AFailedNewPaintingLeavesTheHistoryAndTheModifiedFlag)
{
    auto backbone = Started();
    backbone->m_piProject.m_fModified = 1;
    g_stages.m_aAnswers["canvas"] = 5;
    CProjectInfo record(300, 200, nullptr);
    EXPECT_EQ(backbone->ProcessData(msgCreateProject, nullptr, Addr(&record), 1), 5);
    EXPECT_EQ(backbone->m_piProject.m_fModified, 1);
    EXPECT_EQ(backbone->m_mgrUndo.m_pCanvas, nullptr);
    EXPECT_EQ(m_UI.CountOf(msgUpdateTitle), 0);

    g_stages.m_aAnswers.clear();
    EXPECT_EQ(backbone->ProcessData(msgCreateProject, nullptr, Addr(&record), 1), 0);
    EXPECT_EQ(backbone->m_piProject.m_fModified, 0);
    EXPECT_EQ(backbone->m_mgrUndo.m_pCanvas, backbone->m_pCanvas.get());
    // m_UI is not cleared between the attempts, so the counts cover both. The title stood at 0
    // after the failure, so its one update comes from the success.
    EXPECT_EQ(m_UI.CountOf(msgUpdateTitle), 1);
    EXPECT_EQ(m_UI.CountOf(msgCloseReferences), 2);
    EXPECT_EQ(m_UI.RequestsOf(msgClearToolbox)[0].m_pData, nullptr);
}

TEST_F(CBackboneTest, SavingAndOpeningClearTheModifiedFlagOnlyOnSuccess)
{
    auto backbone = Started();
    // These are static so that the lambdas below can use them without a capture; a lambda that
    // captures could not be stored as a plain function pointer.
    static long s_nAnswer = 0;
    static std::vector<CProjectInfo*> s_aCalls;
    // The vector is static and keeps its entries if the test runs again in the same process.
    s_aCalls.clear();
    // m_sProjectFiles belongs to the class and not to this backbone, so the functions stay in
    // place until they are cleared further down.
    CVTLBackbone::m_sProjectFiles.m_pfnSaveProject = [](CProjectInfo* info)
    { return s_aCalls.push_back(info), s_nAnswer; };
    CVTLBackbone::m_sProjectFiles.m_pfnImportV1Project = [](CProjectInfo* info)
    { return s_aCalls.push_back(info), s_nAnswer; };
    struct SCase
    {
        uint32_t id;
        long answer, result;
        int32_t modified;
    };
    // 4: the user cancelled; 2: saved as PSD, which does not hold the whole
    // painting.
    for (const SCase c : {SCase{msgSaveProject, 0, 0, 0}, SCase{msgSaveProject, 2, 0, 1},
                          SCase{msgSaveProject, 4, 4, 1}, SCase{msgOpenProject, 0, 0, 0},
                          SCase{msgOpenProject, 17, 17, 1}})
    {
        backbone->m_piProject.m_fModified = 1;
        s_nAnswer = c.answer;
        CProjectInfo record;
        EXPECT_EQ(backbone->ProcessData(c.id, nullptr, Addr(&record), 1), c.result)
            << std::hex << c.id << c.answer;
        EXPECT_EQ(backbone->m_piProject.m_fModified, c.modified)
            << std::hex << c.id << " " << c.answer;
        // The file functions get the caller's record itself and not a copy, so what they write
        // into it reaches the caller.
        EXPECT_EQ(s_aCalls.back(), &record);
    }
    // Without the painting file nothing is saved or opened.
    CVTLBackbone::m_sProjectFiles = {};
    backbone->m_piProject.m_fModified = 1;
    CProjectInfo record;
    // With both function pointers empty, the request answers 10 and leaves the flag as it is.
    EXPECT_EQ(backbone->ProcessData(msgSaveProject, nullptr, Addr(&record), 1), 10);
    EXPECT_EQ(backbone->ProcessData(msgOpenProject, nullptr, Addr(&record), 1), 10);
    EXPECT_EQ(backbone->m_piProject.m_fModified, 1);
}

// After a failure the backbone may undo only if the failed change had recorded something. With 0
// recorded no step is taken, as an undo would then take back an earlier change; with 40 recorded
// exactly one undo runs.
TEST_F(CBackboneTest, AFailedChangeOfThePaintingUndoesOnlyWhatItRecorded)
{
    auto backbone = Started();
    struct SCase
    {
        uint32_t id;
        long result;
        int64_t recorded;
        std::vector<long> steps;
    };
    for (const SCase& c :
         {SCase{msgResizeDocument, 8, 0, {}}, SCase{msgResizeDocument, 8, 40, {1}},
          SCase{msgRotatePainting90, 8, 0, {}}, SCase{msgRotatePainting90, 8, 40, {1}}})
    {
        backbone->m_aSteps.clear();
        m_App.m_aErrors.clear();
        m_UI.m_aRequests.clear();
        // These static members tell the canvas how the next change ends and how much it has
        // recorded by then; each row sets both anew.
        CStageCanvas::s_nChangeResult = c.result;
        CStageCanvas::s_nRecorded = c.recorded;
        SDocResize record;
        record.m_nWidth = 400;
        record.m_nHeight = 300;
        // A resize carries the address of its record, while a turn carries its direction as a
        // plain number, here 0.
        const int64_t value = c.id == msgResizeDocument ? Addr(&record) : 0;
        EXPECT_EQ(backbone->ProcessData(c.id, nullptr, value, 1), c.result);
        EXPECT_EQ(backbone->m_aSteps, c.steps) << c.recorded;
        ASSERT_EQ(m_App.m_aErrors.size(), 1u);
        EXPECT_EQ(m_App.m_aErrors[0].first, c.result);
        // Even though the change failed, the interface hears msgCreateProject and one
        // msgViewChange with value 1, while the live record keeps its width of 800.
        EXPECT_EQ(m_UI.CountOf(msgCreateProject), 1);
        ASSERT_EQ(m_UI.CountOf(msgViewChange), 1);
        EXPECT_EQ(m_UI.RequestsOf(msgViewChange)[0].m_nValue, 1);
        EXPECT_EQ(backbone->m_piProject.m_nWidth, 800);
    }
}

// A side of 0 or less is refused with 6 before the canvas is touched. Unlike a change that fails
// halfway, this sends the interface neither msgCreateProject nor msgDocumentGeometryChanged; one
// error with its text is reported.
TEST_F(CBackboneTest, AResizeToASideOfNothingIsRefusedAndReported)
{
    auto backbone = Started();
    AddString(0xB2D05EFA, u"The canvas could not be resized.");
    // One bad side is enough for the refusal, so each pair joins a valid side with one of 0 or
    // below.
    for (const auto& [width, height] : {std::pair{0, 300}, std::pair{400, -2}})
    {
        m_App.m_aErrors.clear();
        m_UI.m_aRequests.clear();
        SDocResize record;
        record.m_nWidth = width;
        record.m_nHeight = height;
        EXPECT_EQ(backbone->ProcessData(msgResizeDocument, nullptr, Addr(&record), 1), 6);
        ASSERT_EQ(m_App.m_aErrors.size(), 1u);
        EXPECT_EQ(m_App.m_aErrors[0].second, "The canvas could not be resized.");
        EXPECT_EQ(backbone->m_piProject.m_nWidth, 800);
        EXPECT_EQ(backbone->m_piProject.m_nHeight, 600);
        EXPECT_EQ(m_UI.CountOf(msgCreateProject), 0);
        EXPECT_EQ(m_UI.CountOf(msgDocumentGeometryChanged), 0);
    }
}

// Too large a side is cut to 32000, but one below 1 is not raised to 1: the request is refused
// with 6, and the open painting keeps its name and its 800 x 600.
TEST_F(CBackboneTest, ANewPaintingWithASideOfNothingIsRefusedAndTheOpenOneKept)
{
    auto backbone = Started();
    AddString(0xB2D060BC, u"A painting needs a width and a height of at least one pixel.");
    backbone->m_piProject.m_csName = gCString(u"Harbour");
    for (const auto& [width, height] : {std::pair{0, 300}, std::pair{400, -2}, std::pair{-1, 0}})
    {
        m_App.m_aErrors.clear();
        m_UI.m_aRequests.clear();
        CProjectInfo record(width, height, gCString(u"Empty"), gCString(), nullptr);
        EXPECT_EQ(backbone->ProcessData(msgCreateProject, nullptr, Addr(&record), 1), 6);
        ASSERT_EQ(m_App.m_aErrors.size(), 1u);
        EXPECT_EQ(m_App.m_aErrors[0].second, "A painting needs a width and a height of at least one pixel.");
        EXPECT_EQ(backbone->m_piProject.m_nWidth, 800);
        EXPECT_EQ(backbone->m_piProject.m_nHeight, 600);
        EXPECT_TRUE(backbone->m_piProject.m_csName == gCString(u"Harbour"));
        EXPECT_EQ(m_UI.CountOf(msgCreateProject), 0);
    }
}

// The request must find out that the memory is short before it takes anything apart. The test
// therefore gives the open painting layers, a history position, a name and changes, and checks
// afterwards that each is still there.
TEST_F(CBackboneTest, ANewPaintingTheMemoryLeftCannotHoldIsRefusedWithTheOpenOneWhole)
{
    auto backbone = Started();
    AddString(3000000961u, u"There is not enough memory for a painting of this size.");
    // The open painting: its own layers, a history, changes and a name.
    CProjectInfo open(120, 80, nullptr);
    // This goes to the canvas directly and not through ProcessData, so the live record is not
    // filled in; the name, size and flag are set by hand below to match.
    ASSERT_EQ(backbone->m_pCanvas->CreateProject(&open), 0);
    CLayerManager& layers = backbone->m_pCanvas->m_LayerManager;
    ASSERT_EQ(layers.AddNewLayer(1, 0, CLayerBase::kLayerPaint, 1, 0), 0);
    // The layer pointers are kept to show later that the same objects survived, and not just an
    // equal number of new ones.
    CLayerBase* bottom = layers.Layer(0);
    CLayerBase* top = layers.Layer(1);
    backbone->m_piProject.m_csName = gCString(u"Harbour");
    backbone->m_piProject.m_nWidth = 120;
    backbone->m_piProject.m_nHeight = 80;
    backbone->m_piProject.m_fModified = 1;
    // Values other than zero, so that a history that was reset would show.
    backbone->m_mgrUndo.m_nFileIndex = 2;
    backbone->m_mgrUndo.m_nFilePos = 4096;
    // The set-up above may have left entries of its own, and the checks at the end expect none
    // from the request.
    g_stages.m_aVisits.clear();
    m_UI.m_aRequests.clear();
    m_App.m_aErrors.clear();

    // 32000 x 32000 needs 16.4 GB; the machine has 2 GB left.
    CProjectInfo record(32000, 32000, gCString(u"Huge"), gCString(), nullptr);
    record.m_rResolution = 300.0f;
    {
        // 2 << 30 is 2,147,483,648 bytes, far below what the painting needs. The inner block ends
        // this object right after the request, before the checks run.
        CAvailableMemory available(int64_t(2) << 30);
        EXPECT_EQ(backbone->ProcessData(msgCreateProject, nullptr, Addr(&record), 1), 5);
    }
    ASSERT_EQ(m_App.m_aErrors.size(), 1u);
    EXPECT_EQ(m_App.m_aErrors[0].first, 5);
    EXPECT_EQ(m_App.m_aErrors[0].second, "There is not enough memory for a painting of this size.");
    // Nothing of the open painting went: its layers, history, flag and name.
    ASSERT_EQ(layers.m_aLayers.GetSize(), 2);
    EXPECT_EQ(layers.Layer(0), bottom);
    EXPECT_EQ(layers.Layer(1), top);
    EXPECT_EQ(backbone->m_pCanvas->DocumentWidth(), 120);
    EXPECT_EQ(backbone->m_mgrUndo.m_nFileIndex, 2);
    EXPECT_EQ(backbone->m_mgrUndo.m_nFilePos, 4096);
    EXPECT_EQ(backbone->m_piProject.m_fModified, 1);
    EXPECT_TRUE(backbone->m_piProject.m_csName == gCString(u"Harbour"));
    EXPECT_EQ(backbone->m_piProject.m_nWidth, 120);
    // 72 is the resolution of the open painting; the 300 of the refused record must not have
    // reached it.
    EXPECT_EQ(backbone->m_piProject.m_rResolution, 72.0f);
    // Asked of nobody: no stage, notice or script heard of it.
    EXPECT_TRUE(g_stages.m_aVisits.empty());
    EXPECT_EQ(m_UI.CountOf(msgCreateProject), 0);
    EXPECT_EQ(m_UI.CountOf(msgCloseReferences), 0);
    EXPECT_EQ(m_UI.CountOf(msgClearToolbox), 0);
    EXPECT_EQ(m_UI.CountOf(msgUpdateTitle), 0);
}

// Here the size is acceptable and the canvas stage itself fails with 24, later than the checks on
// size. The live record must still come out whole, with name, file, size, resolution, unit and
// flag as before.
TEST_F(CBackboneTest, ANewPaintingTheCanvasCannotMakeLeavesTheOpenPaintingsRecord)
{
    auto backbone = Started();
    backbone->m_piProject.m_csName = gCString(u"Harbour");
    backbone->m_piProject.m_refFile = gCFRef(gCString(u"/paintings/Harbour.ptg"));
    backbone->m_piProject.m_fModified = 1;
    g_stages.m_aAnswers["canvas"] = 24;
    CProjectInfo record(300, 200, gCString(u"Second"), gCString(), nullptr);
    // The resolution and unit differ from the open painting's 72 and 0, so a record taken over in
    // part would be noticed.
    record.m_rResolution = 300.0f;
    record.m_nUnits = 2;
    EXPECT_EQ(backbone->ProcessData(msgCreateProject, nullptr, Addr(&record), 1), 24);
    EXPECT_TRUE(backbone->m_piProject.m_csName == gCString(u"Harbour"));
    EXPECT_TRUE(backbone->m_piProject.m_refFile == gCFRef(gCString(u"/paintings/Harbour.ptg")));
    EXPECT_EQ(backbone->m_piProject.m_nWidth, 800);
    EXPECT_EQ(backbone->m_piProject.m_nHeight, 600);
    EXPECT_EQ(backbone->m_piProject.m_rResolution, 72.0f);
    EXPECT_EQ(backbone->m_piProject.m_nUnits, 0);
    EXPECT_EQ(backbone->m_piProject.m_fModified, 1);
}

// Starting from 800 x 600, the three turns give widths of 600, 800 and 600. Each turn sends its
// own msgDocumentGeometryChanged.
TEST_F(CBackboneTest, AQuarterTurnSwapsTheSides)
{
    auto backbone = Started();
    auto& canvas = static_cast<CStageCanvas&>(*backbone->m_pCanvas);
    ASSERT_EQ(backbone->ProcessData(msgRotatePainting90, nullptr, 0, 1), 0);
    ASSERT_EQ(backbone->ProcessData(msgRotatePainting90, nullptr, 1, 1), 0);
    // The canvas gets the opposite of the request's value: 0 arrives as 1, and 1 arrives as 0.
    EXPECT_EQ(canvas.m_aTurns, std::vector<long>({1, 0}));
    EXPECT_EQ(backbone->m_piProject.m_nWidth, 800);
    ASSERT_EQ(backbone->ProcessData(msgRotatePainting90, nullptr, 0, 1), 0);
    EXPECT_EQ(backbone->m_piProject.m_nWidth, 600);
    EXPECT_EQ(backbone->m_piProject.m_nHeight, 800);
    EXPECT_EQ(backbone->m_piProject.m_fModified, 1);
    EXPECT_EQ(m_UI.CountOf(msgDocumentGeometryChanged), 3);
}

TEST_F(CBackboneTest, ToolRequestsReachTheCurrentTool)
{
    auto backbone = Started();
    int32_t flag = 7;
    EXPECT_EQ(backbone->ProcessData(msgMoveToolMode, nullptr, Addr(&flag), 1), 0);
    ASSERT_EQ(backbone->ProcessData(msgSelectTool, nullptr, 4901, 1), 0);
    float weight = 0.75f;
    ASSERT_EQ(backbone->ProcessData(msgToolWeight, nullptr, Addr(&weight), 1), 0);
    EXPECT_EQ(backbone->m_pCurrentTool->ToolWeight(), 0.75f);
    // flag still holds 7 from above, so the 1 below was written by the request.
    ASSERT_EQ(backbone->ProcessData(msgToolHasSize, nullptr, Addr(&flag), 0), 0);
    EXPECT_EQ(flag, 1);
    // The struct carries the wanted type in and the pointer out; it starts as null, so a request
    // that filled in nothing would show.
    CToolBaseFace::SToolRequest request{4916, 0, nullptr};
    ASSERT_EQ(backbone->ProcessData(msgGetTool, nullptr, Addr(&request), 0), 0);
    EXPECT_EQ(request.m_pTool, backbone->GetTool(4916, 0));
    CToolBase* current = nullptr;
    ASSERT_EQ(backbone->ProcessData(msgCurrentTool, nullptr, Addr(&current), 0), 0);
    EXPECT_EQ(current, backbone->m_pCurrentTool);
    ASSERT_EQ(backbone->ProcessData(msgForgetTool, nullptr, 0, 1), 0);
    EXPECT_EQ(backbone->m_pCurrentTool, nullptr);
    // The move tool's mode is set and read on the move tool, whichever tool
    // is current; without a move tool it is refused.
    int32_t mode = 2;
    // msgForgetTool has just left no current tool, so this mode can only have reached the move
    // tool 4910 by looking it up.
    ASSERT_EQ(backbone->ProcessData(msgMoveToolMode, nullptr, Addr(&mode), 1), 0);
    EXPECT_EQ(dynamic_cast<CTransToolBaseFace*>(backbone->GetTool(4910, 0))->TransformMode(), 2);
    mode = -1;
    ASSERT_EQ(backbone->ProcessData(msgMoveToolMode, nullptr, Addr(&mode), 0), 0);
    EXPECT_EQ(mode, 2);
    // Index 8 is the move tool's place in m_aTools, so this line depends on the order of the
    // tools.
    backbone->m_aTools.RemoveAt(8, 1);
    delete backbone->GetTool(4910, 0);
    EXPECT_EQ(backbone->ProcessData(msgMoveToolMode, nullptr, Addr(&flag), 1), 6);
}

// What the panes tell the backbone, the interface hears in turn.
TEST_F(CBackboneTest, ThePanesNoticesGoOnToTheInterface)
{
    auto backbone = Started();
    // Only the address of this variable counts: it stands for the sender, and the interface must
    // receive the same pointer.
    int pane = 0;
    for (const auto& [id, value] : {std::pair{msgPaneShownOrHidden, 0}, {msgPaneShownOrHidden, 1},
                                    {msgWorkbenchPopupShowing, 1}})
    {
        // Two of the rows use the same id, so without this the count of 1 would fail in the
        // second.
        m_UI.m_aRequests.clear();
        (void)backbone->ProcessData(id, &pane, value, 1);
        ASSERT_EQ(m_UI.CountOf(id), 1) << std::hex << id;
        EXPECT_EQ(m_UI.RequestsOf(id)[0].m_pData, &pane);
        EXPECT_EQ(m_UI.RequestsOf(id)[0].m_nValue, value);
    }
}

// The script manager of a recording: it keeps the resizes and turns it is
// asked to record.
class CGeometryScript : public CFakeScriptManager
{
public:
    long ScriptDocumentResize(const SDocResize& resize) override
    {
        // The record is copied, so the caller may change its own and send it again without
        // altering what was kept.
        m_aResizes.push_back(resize);
        return 0;
    }
    long ScriptDocumentRotate90(long clockwise) override
    {
        m_aTurns.push_back(clockwise);
        return 0;
    }
    std::vector<SDocResize> m_aResizes;
    std::vector<long> m_aTurns;
};

// A resize is recorded as applied, its resolution held to what a document
// takes, and a quarter turn with its direction; nothing when not recording.
TEST_F(CBackboneTest, ResizesAndQuarterTurnsAreRecordedAsApplied)
{
    auto backbone = Started();
    // m_mgrScript owns the object after the reset below and frees it; this pointer is kept just to
    // read the lists.
    auto* script = new CGeometryScript;
    backbone->m_mgrScript.reset(script);
    SDocResize record;
    record.m_nWidth = 400;
    record.m_nHeight = 300;
    record.m_rDPI = 5.0f;
    // A resize and a turn are carried out before the recording state is set. Both succeed, and
    // both lists must still be empty.
    ASSERT_EQ(backbone->ProcessData(msgResizeDocument, nullptr, Addr(&record), 1), 0);
    ASSERT_EQ(backbone->ProcessData(msgRotatePainting90, nullptr, 0, 1), 0);
    EXPECT_TRUE(script->m_aResizes.empty());
    EXPECT_TRUE(script->m_aTurns.empty());
    script->m_nState = CScriptManagerFace::kRecording;
    for (const float dpi : {5.0f, 7200.0f})
    {
        record.m_rDPI = dpi;
        ASSERT_EQ(backbone->ProcessData(msgResizeDocument, nullptr, Addr(&record), 1), 0);
    }
    ASSERT_EQ(script->m_aResizes.size(), 2u);
    // The script gets the resolution after it is held to 10 to 6000: 5 is recorded as 10 and 7200
    // as 6000.
    EXPECT_EQ(script->m_aResizes[0].m_rDPI, 10.0f);
    EXPECT_EQ(script->m_aResizes[1].m_rDPI, 6000.0f);
    EXPECT_EQ(script->m_aResizes[1].m_nWidth, 400);
    ASSERT_EQ(backbone->ProcessData(msgRotatePainting90, nullptr, 0, 1), 0);
    ASSERT_EQ(backbone->ProcessData(msgRotatePainting90, nullptr, 1, 1), 0);
    // The recorded direction is turned round as it is for the canvas: the requests 0 and 1 are
    // kept as 1 and 0.
    EXPECT_EQ(script->m_aTurns, (std::vector<long>{1, 0}));
}

} // namespace vtlbackbonerequeststest
