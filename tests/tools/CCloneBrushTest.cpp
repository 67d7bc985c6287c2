// The clone brush: its source states through real strokes on a document
// canvas, copying raw cells of the painted layer at the stroke's offset, and
// its settings and tool data.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CBackdrop.h"
#include "CCloneBrush.h"
#include "CFakeReferencePanel.h"
#include "CHeadlessImageCodecService.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CTempFolder.h"
#include "CWindowDouble.h"
#include "StrokeTestSupport.h"
#include "TransitToolTestSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCMemFile.h"
#include "gCResourceIndex.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace clonebrushtest
{
constexpr uint32_t kKeyOption = CAppBase::kKeyOption;

// Every test starts with a hard-edged spray that clones from the layer, no source set, and a
// patterned band on an otherwise clear map. Tests pick a source inside the band and paint well
// away from it, so a copied cell can be told from one that was already there.
class CCloneBrushTest : public CTransitToolTest
{
protected:
    CCloneBrushTest()
    {
        clone.InitializeTool();
        clone.SetToolSize(0.08f); // a spray a few pixels across
        (void)clone.SetToolProperty(CCloneBrush::kSettingHardness, 1.0f);
        (void)clone.SetToolProperty(CCloneBrush::kSettingCloneFromLayer, 1.0f);
        // A pattern to copy: every cell of the band x 40..79, y 40..59 a
        // colour of its own, opaque.
        CPaintCellNav nav(map, nullptr);
        for (int32_t y = 40; y < 60; ++y)
            for (int32_t x = 40; x < 80; ++x)
            {
                CPaintCell c;
                c.m_pxColour = Pattern(x, y);
                nav.SetRandomCell(x, y, &c);
            }
    }

    // Red holds x, green holds y and blue is constant, so a copied colour tells exactly which cell
    // it came from: (53, 50) gives 0xFF353255. This works for coordinates up to 255.
    static CPixel Pattern(int32_t x, int32_t y)
    {
        return CPixel(0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | 0x55);
    }

    // A position for which the map returns no cell reads as a default cell, so tests can probe
    // unpainted areas without a null check.
    CPaintCell At(int32_t x, int32_t y)
    {
        CPaintCellNav nav(map, nullptr);
        const CPaintCell* c = nav.GetRandomCell(x, y);
        return c ? *c : CPaintCell();
    }

    // A short horizontal stroke starting at (x, y).
    long StrokeAt(float x, float y) { return Stroke(clone, Line(x, y, x + 6.0f, y, 6)); }

    CCloneBrush clone;
};

// With no source set, a stroke only picks one, and it takes the release point: the line from 160
// to 166 leaves the source at (166, 120). The destination stays unset until a later stroke copies.
TEST_F(CCloneBrushTest, AFirstStrokeSetsTheSourceAndTheNextCopiesFromIt)
{
    const std::vector<uint64_t> before = Cells();
    ASSERT_EQ(StrokeAt(160, 120), 0);
    EXPECT_EQ(Cells(), before); // nothing painted
    EXPECT_EQ(clone.m_ptSource, gCPoint(166, 120));
    EXPECT_FALSE(clone.DestinationSet());
    EXPECT_EQ(clone.m_pSourceCanvas, &canvas);

    // Point the source into the pattern, then copy to the clear area.
    clone.m_ptSource = gCPoint(50, 50);
    // The press at (200, 130) pairs with the source (50, 50), an offset of (-150, -80). Cell (203,
    // 130) therefore reads (53, 50), which lies inside the pattern.
    ASSERT_EQ(StrokeAt(200, 130), 0);
    EXPECT_EQ(clone.m_ptDestination, gCPoint(200, 130));
    // The middle of the stroke took the pattern at the same offset.
    const CPaintCell copied = At(203, 130);
    EXPECT_EQ(copied.m_pxColour.m_nValue, Pattern(53, 50).m_nValue);
    // Ten cells below the line is outside the small spray, so nothing may have been copied there.
    EXPECT_EQ(At(203, 140).m_pxColour.A(), 0u);
}

// The stroke is driven call by call instead of through StrokeAt, because the state between the
// last move and the release is what matters here.
TEST_F(CCloneBrushTest, WhileTheStrokeRunsTheCopyIsOnlyCoverageUntilTheRelease)
{
    clone.m_pSourceCanvas = &canvas;
    clone.m_ptSource = gCPoint(50, 50);
    const std::vector<uint64_t> before = Cells();
    CTabletPoint a = Sample(200, 130);
    ASSERT_EQ(clone.ToolDown(&canvas, &navs, a), 0);
    for (int i = 1; i <= 6; ++i)
    {
        clock.AdvanceMilliSeconds(20);
        CTabletPoint b = Sample(200.0f + float(i), 130);
        ASSERT_EQ(clone.ToolMove(&canvas, &navs, b, 1), 0);
    }
    // During the stroke only the transit map records where the spray has been; the layer's cells
    // are still as they were. ToolUp turns that coverage into copied cells and leaves the transit
    // value at zero again.
    EXPECT_NE(TransitAt(203, 130), 0);
    EXPECT_EQ(Cells(), before);
    CTabletPoint c = Sample(207, 130);
    ASSERT_EQ(clone.ToolUp(&canvas, &navs, c), 0);
    EXPECT_EQ(At(203, 130).m_pxColour.m_nValue, Pattern(53, 50).m_nValue);
    EXPECT_EQ(TransitAt(203, 130), 0);
}

// Both cases paint the same two strokes and differ only in where the second one reads. Aligned
// keeps the offset (-150, -80), so (218, 136) copies (68, 56). Unaligned takes a new destination
// at (215, 136), giving the offset (-165, -86), so the same cell copies (53, 50). Both source
// cells lie inside the patterned band.
TEST_F(CCloneBrushTest, AlignedKeepsTheOffsetAndOffStartsEachStrokeAtTheSource)
{
    struct SCase
    {
        int32_t aligned;
        gCPoint secondDestination;
    };
    for (const SCase& c : {SCase{1, gCPoint(200, 130)}, SCase{0, gCPoint(215, 136)}})
    {
        (void)clone.SetToolProperty(CCloneBrush::kSettingAligned, float(c.aligned));
        clone.m_pSourceCanvas = &canvas;
        clone.m_ptSource = gCPoint(50, 50);
        // The destination is unset by hand so that the second case does not inherit the offset
        // fixed in the first.
        clone.m_ptDestination = gCPoint(CCloneBrush::kUnset, CCloneBrush::kUnset);
        ASSERT_EQ(StrokeAt(200, 130), 0);
        ASSERT_EQ(StrokeAt(215, 136), 0);
        EXPECT_EQ(clone.m_ptDestination, c.secondDestination) << c.aligned;
        // The offset is worked out from the brush's own points, so one expectation serves both
        // cases.
        const gCPoint off(clone.m_ptSource.x - clone.m_ptDestination.x,
                          clone.m_ptSource.y - clone.m_ptDestination.y);
        EXPECT_EQ(At(218, 136).m_pxColour.m_nValue, Pattern(218 + off.x, 136 + off.y).m_nValue)
            << c.aligned;
    }
    // Turning aligned on again unsets the destination: the next press fixes
    // a new offset.
    (void)clone.SetToolProperty(CCloneBrush::kSettingAligned, 1.0f);
    // The last case left aligned off, so this is a real change from off to on.
    EXPECT_FALSE(clone.DestinationSet());
    ASSERT_EQ(StrokeAt(240, 100), 0);
    EXPECT_EQ(clone.m_ptDestination, gCPoint(240, 100));
}

// The segment end still holds (5, 5) from earlier. The destination must come from the press
// itself, rounded to the nearest cell: (200.4, 129.6) becomes (200, 130).
TEST_F(CCloneBrushTest, TheDestinationComesFromThePressNotTheLastHoverPoint)
{
    clone.m_pSourceCanvas = &canvas;
    clone.m_ptSource = gCPoint(50, 50);
    clone.m_segEnd.m_Point.m_rX = 5.0f; // an old point, no hover since
    clone.m_segEnd.m_Point.m_rY = 5.0f;
    ASSERT_EQ(StrokeAt(200.4f, 129.6f), 0);
    EXPECT_EQ(clone.m_ptDestination, gCPoint(200, 130));
}

// With the option key held, the stroke moves the source even though one is already set, and the
// source again ends at the release point, 200 + 6 = 206. The old destination is dropped, so the
// next ordinary press fixes a new offset.
TEST_F(CCloneBrushTest, AnAltClickSetsTheSourceAndPaintsNothing)
{
    clone.m_pSourceCanvas = &canvas;
    clone.m_ptSource = gCPoint(50, 50);
    clone.m_ptDestination = gCPoint(60, 60);
    app.m_aKeysDown.insert(kKeyOption);
    const std::vector<uint64_t> before = Cells();
    ASSERT_EQ(StrokeAt(200, 130), 0);
    app.m_aKeysDown.clear();
    EXPECT_EQ(Cells(), before);
    EXPECT_EQ(clone.m_ptSource, gCPoint(206, 130));
    EXPECT_FALSE(clone.DestinationSet());
}

TEST_F(CCloneBrushTest, ThePressRecordsTheSourceAndAFailedRecordStopsTheStroke)
{
    script.m_nState = CScriptManagerFace::kRecording;
    clone.m_pSourceCanvas = &canvas;
    clone.m_ptSource = gCPoint(50, 50);
    ASSERT_EQ(StrokeAt(200, 130), 0);
    // One stroke gives exactly one record. It already contains the destination, so the destination
    // has to be fixed before the change is recorded.
    ASSERT_EQ(script.m_aCloneSourceChanges.size(), 1u);
    EXPECT_EQ(script.m_aCloneSourceChanges[0].m_ptSource, gCPoint(50, 50));
    EXPECT_EQ(script.m_aCloneSourceChanges[0].m_ptDestination, gCPoint(200, 130));
    EXPECT_EQ(script.m_aCloneSourceChanges[0].m_pSource, &canvas);
    EXPECT_EQ(script.m_aCloneSourceChanges[0].m_fIsReference, 0);

    (void)clone.SetToolProperty(CCloneBrush::kSettingAligned, 1.0f);
    // The recorder's result, 3, must come back from ToolDown unchanged, and the canvas must not be
    // marked as in a stroke, so a press that could not be recorded leaves nothing to finish.
    script.m_nResult = 3;
    CTabletPoint press = Sample(220, 150);
    EXPECT_EQ(clone.ToolDown(&canvas, &navs, press), 3);
    EXPECT_EQ(canvas.m_fInStroke, 0);
}

TEST_F(CCloneBrushTest, OnThePreviewCanvasItSpraysWithoutASource)
{
    // Without a source only the preview canvas sprays.
    for (long type : {CCanvas::kPreviewCanvas, CCanvas::kDocumentCanvas})
    {
        canvas.SetType(type);
        // Coverage from the previous pass would keep the used flag set, so it is cleared before
        // each canvas type.
        map->ZeroTransit();
        // The source is reset on each pass because the release of a stroke without a source can
        // set one.
        clone.ResetCloneSource();
        CTabletPoint a = Sample(100, 100);
        ASSERT_EQ(clone.ToolDown(&canvas, &navs, a), 0);
        for (int i = 1; i <= 6; ++i)
        {
            clock.AdvanceMilliSeconds(20);
            CTabletPoint b = Sample(100.0f + 2.0f * float(i), 100);
            ASSERT_EQ(clone.ToolMove(&canvas, &navs, b, 1), 0);
        }
        // The flag is read before ToolUp, while the coverage of the running stroke is still in the
        // transit map.
        EXPECT_EQ(map->m_fTransitUsed != 0, type == CCanvas::kPreviewCanvas) << type;
        CTabletPoint c = Sample(114, 100);
        ASSERT_EQ(clone.ToolUp(&canvas, &navs, c), 0);
    }
}

// The message's value names the deleted panel by its address, and 0 stands for all panels. A
// canvas source survives the deletion of all panels, but not that of the scrap panel which holds
// that very canvas.
TEST_F(CCloneBrushTest, DeletingReferencePanels)
{
    CFakeReferencePanel panel, other, scrap;
    scrap.m_nKind = 1;
    scrap.m_apCanvases[0] = &canvas;
    // Widens a pointer to the 64-bit value the message carries, whatever the platform's pointer
    // size.
    auto addr = [](const void* p) { return int64_t(reinterpret_cast<intptr_t>(p)); };
    struct SCase
    {
        const char* name;
        bool reference;
        int64_t deleted;
        bool cleared;
    };
    const SCase cases[] = {
        {"all panels, reference source", true, 0, true},
        {"all panels, canvas source", false, 0, false},
        {"the source panel", true, addr(&panel), true},
        {"another panel", true, addr(&other), false},
        {"the scrap panel of the source canvas", false, addr(&scrap), true},
    };
    for (const SCase& c : cases)
    {
        if (c.reference)
            ASSERT_EQ(clone.SetCloneSourceReference(&panel, gCPoint(3, 4)), 0);
        else
        {
            // Clears the reference left by an earlier case, so that only the canvas is the source.
            clone.ResetCloneSource();
            clone.m_pSourceCanvas = &canvas;
            clone.m_ptSource = gCPoint(3, 4);
        }
        EXPECT_EQ(clone.ProcessData(msgDeleteReference, nullptr, c.deleted, 1), 0);
        // Cleared means that both the source point and the object it refers to are gone; one
        // without the other does not count.
        EXPECT_EQ(!clone.SourceSet() && !clone.HasSourceObject(), c.cleared) << c.name;
    }
}

TEST_F(CCloneBrushTest, AReferenceImageIsCopiedFromItsClickedPoint)
{
    CImage image(20, 20);
    {
        // The navigator has its own scope, so it is gone before the brush reads the image.
        CImNav nav(&image);
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 20; ++x)
                nav.Row(y)[x] = CPixel(0xFF000000u | uint32_t(x) << 8 | uint32_t(y));
    }
    CFakeReferencePanel panel;
    panel.m_pImage = &image;
    ASSERT_EQ(clone.SetCloneSourceReference(&panel, gCPoint(5, 9)), 0);
    EXPECT_FALSE(clone.DestinationSet());
    ASSERT_EQ(StrokeAt(200, 130), 0);
    EXPECT_EQ(clone.m_ptDestination, gCPoint(200, 130));
    // The press at (200, 130) maps to image point (5, 9), so the cell three to the right reads (8,
    // 9). In this image green holds x and blue holds y.
    EXPECT_EQ(At(203, 130).m_pxColour.m_nValue, 0xFF000000u | 8u << 8 | 9u);
}

TEST_F(CCloneBrushTest, AScriptReplaysASourceChange)
{
    CFakeReferencePanel panel;
    ASSERT_EQ(clone.SetCloneSourceFromScript(&panel, gCRPoint(3.5f, -2.5f), gCPoint(40, 50)), 0);
    EXPECT_EQ(clone.m_fSourceIsReference, 1);
    EXPECT_EQ(clone.m_pSourceReference, &panel);
    // Halves round away from zero: 3.5 becomes 4 and -2.5 becomes -3. Rounding halves to even
    // would give -2 for the second.
    EXPECT_EQ(clone.m_ptSource, gCPoint(4, -3));
    EXPECT_EQ(clone.m_ptDestination, gCPoint(40, 50));

    // Without a panel the painting's canvas is the source.
    ASSERT_EQ(clone.SetCloneSourceFromScript(nullptr, gCRPoint(10, 11), gCPoint(12, 13)), 0);
    EXPECT_EQ(clone.m_fSourceIsReference, 0);
    EXPECT_EQ(clone.m_pSourceCanvas, &canvas);
    EXPECT_EQ(clone.m_ptSource, gCPoint(10, 11));
    EXPECT_EQ(clone.m_ptDestination, gCPoint(12, 13));

    // With no canvas at all the source is cleared.
    backbone.m_pForward = nullptr;
    // The points passed in are valid, yet both end up unset: without a canvas or a panel there is
    // nothing they could refer to.
    ASSERT_EQ(clone.SetCloneSourceFromScript(nullptr, gCRPoint(10, 11), gCPoint(12, 13)), 0);
    EXPECT_FALSE(clone.SourceSet());
    EXPECT_FALSE(clone.DestinationSet());
    EXPECT_FALSE(clone.HasSourceObject());
    backbone.m_pForward = &canvas;
}

TEST_F(CCloneBrushTest, CloneFromLayerHidesTheCompositeSettings)
{
    // Collects the ids in list order and deletes each property, since the caller owns what
    // GetPropertyList adds.
    auto ids = [&]
    {
        gCArray<CToolProperty*> list;
        EXPECT_EQ(clone.GetPropertyList(&list), 0);
        std::vector<uint32_t> out;
        for (long i = 0; i < list.GetSize(); ++i)
        {
            out.push_back(list[i]->m_nSettingID);
            delete list[i];
        }
        return out;
    };
    (void)clone.SetToolProperty(CCloneBrush::kSettingCloneFromLayer, 0.0f);
    const std::vector<uint32_t> all = {3000000071u, 3000000052u, 3000000101u, 3000000111u,
                                       3000000059u, 150162u,     3000000068u, 150163u,
                                       150164u,     3000000100u};
    EXPECT_EQ(ids(), all);
    // Earlier requests are dropped so that the count below covers only the switch to cloning from
    // the layer.
    ui.m_aRequests.clear();
    (void)clone.SetToolProperty(CCloneBrush::kSettingCloneFromLayer, 1.0f);
    // Ids 150163 and 150164 are gone; the other eight keep their order.
    const std::vector<uint32_t> fromLayer = {3000000071u, 3000000052u, 3000000101u, 3000000111u,
                                             3000000059u, 150162u,     3000000068u, 3000000100u};
    EXPECT_EQ(ids(), fromLayer);
    const auto told = ui.RequestsOf(msgToolPropertiesChanged);
    // Changing which settings are offered must tell the interface exactly once. The value it
    // carries, 3000000068, is an id found in both lists.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].m_nValue, int64_t(3000000068u));
}

TEST_F(CCloneBrushTest, LocalDataRoundTripsHonoursItsLengthAndNeverTouchesTheSource)
{
    clone.m_pSourceCanvas = &canvas;
    clone.m_ptSource = gCPoint(7, 8);
    (void)clone.SetToolProperty(CCloneBrush::kSettingAligned, 0.0f);
    (void)clone.SetToolProperty(CCloneBrush::kSettingAllLayers, 0.0f);
    (void)clone.SetToolProperty(CCloneBrush::kSettingBlendStrength, 0.25f);
    gCMemFile file;
    ASSERT_EQ(clone.SaveLocalToolData(file), 0);
    const int64_t length = file.GetFilePos();
    // The block is 32 bytes, twice the 16 of the four-item block further down.
    EXPECT_EQ(length, 32);

    CCloneBrush loaded;
    ASSERT_EQ(file.SetFilePos(0), 0);
    ASSERT_EQ(loaded.LoadLocalToolData(file, long(length)), 0);
    EXPECT_EQ(loaded.m_fAligned, 0);
    EXPECT_EQ(loaded.m_fSampleAllLayers, 0);
    // Only the all-layers setting was changed. The active-layer flag follows as its opposite, also
    // after loading.
    EXPECT_EQ(loaded.m_fSampleActiveLayerOnly, 1);
    EXPECT_FLOAT_EQ(loaded.GetToolProperty(CCloneBrush::kSettingBlendStrength), 0.25f);
    EXPECT_FALSE(loaded.SourceSet());
    ASSERT_EQ(file.SetFilePos(0), 0);
    // Loading into a brush that has a source must leave that source alone, while the freshly
    // loaded brush above must not gain one.
    ASSERT_EQ(clone.LoadLocalToolData(file, long(length)), 0);
    EXPECT_EQ(clone.m_ptSource, gCPoint(7, 8));
    EXPECT_EQ(clone.m_pSourceCanvas, &canvas);

    // An older block of four items keeps the rest and leaves the stream at
    // its end; a negative blend mode is taken as the first.
    gCMemFile shorter;
    ASSERT_EQ(shorter.WriteInt32(1), 0);
    ASSERT_EQ(shorter.WriteInt32(-3), 0);
    ASSERT_EQ(shorter.WriteReal(0.5f), 0);
    ASSERT_EQ(shorter.WriteReal(2.0f), 0);
    // This word lies beyond the 16 bytes announced to the loader. The position check below proves
    // that it was not consumed.
    ASSERT_EQ(shorter.WriteInt32(0x7777), 0); // the next block
    ASSERT_EQ(shorter.SetFilePos(0), 0);
    CCloneBrush old;
    // A mode other than 0 is set first, so that the 0 found afterwards can only have come from the
    // load.
    old.m_nBlendMode = 5;
    ASSERT_EQ(old.LoadLocalToolData(shorter, 16), 0);
    EXPECT_EQ(shorter.GetFilePos(), 16);
    EXPECT_EQ(old.m_nBlendMode, 0);
    // The hardness ends at 1.0 although the block contains a 2.0.
    EXPECT_FLOAT_EQ(old.m_rHardnessSetting, 1.0f);
    EXPECT_EQ(old.m_fAligned, 1);
}

// A new brush has composite option 0 while ResetTool sets it to 1; the layer and alignment flags
// come out equal either way. Code that treats a reset brush as a new one would miss this
// difference.
TEST_F(CCloneBrushTest, ConstructionAndResetDifferOnlyInIncludePaper)
{
    CCloneBrush fresh;
    EXPECT_EQ(fresh.Type(), 4923);
    EXPECT_EQ(fresh.m_fAligned, 1);
    EXPECT_EQ(fresh.m_fSampleActiveLayerOnly, 0);
    EXPECT_EQ(fresh.m_fSampleAllLayers, 1);
    EXPECT_EQ(fresh.m_nCompositeOption, 0);
    EXPECT_FALSE(fresh.SourceSet());

    // These are moved off their defaults first, otherwise the checks after ResetTool would pass
    // without it doing anything.
    clone.m_fAligned = 0;
    clone.m_fSampleAllLayers = 0;
    clone.m_pSourceCanvas = &canvas;
    clone.m_ptSource = gCPoint(1, 2);
    clone.ResetTool();
    EXPECT_EQ(clone.m_fAligned, 1);
    EXPECT_EQ(clone.m_fSampleActiveLayerOnly, 0);
    EXPECT_EQ(clone.m_fSampleAllLayers, 1);
    EXPECT_EQ(clone.m_nCompositeOption, 1);
    EXPECT_FALSE(clone.SourceSet());
    EXPECT_FALSE(clone.HasSourceObject());
}

TEST_F(CCloneBrushTest, ThePlainGaussianTable)
{
    // The table is static and shared, and this field holds the type number of the tool that last
    // built it. Zeroing it shows that BuildLUT did the work here.
    CAirBrushNew::m_nLutRebuiltBy = 0;
    clone.BuildLUT();
    EXPECT_EQ(CAirBrushNew::m_nLutRebuiltBy, 4923);
    EXPECT_FLOAT_EQ(CAirBrushNew::m_rAirGauss[0], 1.0f);
    // This makes x about 1.75, so entry 10000 should be exp(-1.531), roughly 0.216.
    const float x = 0.0175002199f * 100.0f;
    EXPECT_FLOAT_EQ(CAirBrushNew::m_rAirGauss[10000], std::exp(-0.5f * x * x));
    // The last entry must equal the zero point exactly, hence EXPECT_EQ and not a float tolerance.
    EXPECT_EQ(CAirBrushNew::m_rAirGauss[CAirBrushNew::kGaussEntries - 1],
              CAirBrushNew::m_rAirGaussZeroPoint);
}

// A widget with the resource id the brush looks for.
template <class T> class CWithID : public T
{
public:
    // The base depends on T, so the inherited member has to be reached through this.
    explicit CWithID(uint32_t id) { this->m_nResourceID = int32_t(id); }
};

// Builds a small window tree by hand: a host containing the cursor widget, and beside it the view
// that shows the canvas. Heartbeat does all the work under test: it finds the cursor, places it
// over the source point and fades it as the clock advances.
TEST_F(CCloneBrushTest, TheCursorShowsTheSourceAndFadesOutAfterThreeAndAHalfSeconds)
{
    CWindowDouble window;
    auto* root = new CBackdrop;
    window.AttachBackdrop(root, 0);
    ASSERT_EQ(window.OnSize(400, 300), 0);
    CAppBase::m_pMainWnd = &window;
    auto* host = new CWithID<CWidget>(CCloneBrush::kCursorHostID);
    (void)host->SetVisibility(1, 0);
    (void)host->SetSize(400, 300, 0);
    ASSERT_EQ(root->AddChild(host, 0), 0);
    auto* cursor = new CWithID<CImWidget>(CCloneBrush::kCursorWidgetID);
    (void)cursor->SetSize(10, 10, 0);
    ASSERT_EQ(host->AddChild(cursor, 0), 0);
    auto* view = new CWidget;
    (void)view->SetVisibility(1, 0);
    (void)view->SetSize(400, 300, 0);
    ASSERT_EQ(root->AddChild(view, 0), 0);
    canvas.m_pCanvasWidget = view;
    // The view rectangle is shifted by (20, 10), so a cursor placed at raw canvas coordinates
    // would miss the expected position.
    canvas.m_rcView = gCRect(20, 10, 20 + kWidth, 10 + kHeight);
    // These points are static and outlive any one brush, so values left by another test are wiped
    // first.
    CCloneBrush::s_ptCursorPoint = CCloneBrush::s_ptCursorPosition =
        gCPoint(CCloneBrush::kUnset, CCloneBrush::kUnset);

    clone.m_pSourceCanvas = &canvas;
    clone.m_ptSource = gCPoint(50, 50);
    ASSERT_EQ(clone.Heartbeat(), 0);
    EXPECT_EQ(clone.m_pCursorWidget, cursor);
    // UnTranslate converts the canvas point in place to where the view shows it. The cursor is 10
    // x 10 and centred there, hence the 5 taken off each side.
    gCRPoint shown(50, 50);
    canvas.UnTranslate(shown);
    EXPECT_EQ(cursor->ClientRect().left, int32_t(std::lround(shown.x)) - 5);
    EXPECT_EQ(cursor->ClientRect().top, int32_t(std::lround(shown.y)) - 5);
    EXPECT_TRUE(cursor->Visible());
    EXPECT_EQ(cursor->Opacity(), 255u);

    // Still opaque while the fade is above 255, gone once 3.5 s have passed
    // without a move.
    const struct
    {
        uint64_t ms;
        bool visible;
        bool opaque;
    } steps[] = {{1000, true, true}, {2300, true, false}, {200, false, false}};
    // The advances add up, so the checks fall at 1.0, 3.3 and 3.5 seconds after the cursor was
    // placed. Each needs its own Heartbeat, because opacity and visibility are read only after
    // one.
    for (const auto& step : steps)
    {
        clock.AdvanceMilliSeconds(step.ms);
        ASSERT_EQ(clone.Heartbeat(), 0);
        EXPECT_EQ(cursor->Visible() != 0, step.visible) << step.ms;
        EXPECT_EQ(cursor->Opacity() == 255u, step.opaque) << step.ms;
    }
    // A reference source is shown where its panel shows the source point:
    // (3 + 2 × 10, 4 + 2 × 6) in the panel, whose widget lies at (100, 50)
    // on a desktop where the view's is at the origin.
    CFakeReferencePanel panel;
    panel.m_ptImageOrigin = gCRPoint(3, 4);
    panel.m_rScale = 2.0f;
    panel.m_ptDesktop = gCPoint(100, 50);
    ASSERT_EQ(clone.SetCloneSourceReference(&panel, gCPoint(10, 6)), 0);
    ASSERT_EQ(clone.Heartbeat(), 0);
    // The panel point (23, 16) plus the panel's desktop position (100, 50) gives (123, 66). Taking
    // off the view's desktop origin brings it into the view's coordinates, and the 5 centres the
    // cursor.
    gCPoint origin(0, 0);
    view->LocalToDesktop(origin);
    EXPECT_EQ(cursor->ClientRect().left, 123 - origin.x - 5);
    EXPECT_EQ(cursor->ClientRect().top, 66 - origin.y - 5);
    clone.m_pSourceCanvas = &canvas;
    clone.m_pSourceReference = nullptr;
    clone.m_fSourceIsReference = 0;
    clone.m_ptSource = gCPoint(50, 50);

    // A new source point lights it again; deselecting hides it.
    clone.m_ptSource = gCPoint(60, 50);
    ASSERT_EQ(clone.Heartbeat(), 0);
    EXPECT_TRUE(cursor->Visible());
    EXPECT_EQ(cursor->Opacity(), 255u);
    EXPECT_EQ(clone.ToolUnselected(), 0);
    EXPECT_FALSE(cursor->Visible());
    // The view and the window end with this test, while the canvas belongs to the fixture and the
    // main window pointer is static, so both pointers are cleared.
    canvas.m_pCanvasWidget = nullptr;
    CAppBase::m_pMainWnd = nullptr;
}

// The application's own resource file makes the cursor the first time the
// brush needs it.
class CShippedResourcesApp : public CAppDouble
{
public:
    // The index is set up only if the file opened. The first failure stays in m_nLoaded, which the
    // test asserts before doing anything else, since a constructor cannot return a result.
    CShippedResourcesApp()
    {
        gCFRef ref(CTempFolder::Text(PIGMORA_BUILT_RESOURCES "/system.grf"));
        m_nLoaded = m_File.Open(&ref, 1);
        if (m_nLoaded == 0)
            m_nLoaded = m_Index.SetupIndex(&m_File);
        m_pfileResource = &m_File;
        m_pResourceIndex = &m_Index;
    }
    // The pointers are cleared here because m_File and m_Index are destroyed before the base class
    // destructor runs.
    ~CShippedResourcesApp() override
    {
        m_pfileResource = nullptr;
        m_pResourceIndex = nullptr;
    }
    gCFile m_File;
    gCResourceIndex m_Index;
    long m_nLoaded = 0;
};

TEST(CCloneBrushCursorTest, TheCursorIsMadeFromTheResourceFileInsideItsHost)
{
    CShippedResourcesApp app;
    ASSERT_EQ(app.m_nLoaded, 0);
    // Without the platform's codecs the picture's bytes decode as a
    // scripted 15 x 15 picture.
    CHeadlessImageCodecService codecs;
    codecs.SetPicture(15, 15, std::vector<uint32_t>(15 * 15, 0xFF202020u));
    // The previous service is kept and put back at the end, because codecs is a local object.
    CImageCodecService* previous = CImageCodecService::Install(&codecs);
    CWindowDouble window;
    auto* root = new CBackdrop;
    window.AttachBackdrop(root, 0);
    ASSERT_EQ(window.OnSize(400, 300), 0);
    CAppBase::m_pMainWnd = &window;
    CCloneBrush clone;
    EXPECT_EQ(clone.Heartbeat(), 0); // no host yet: nothing
    EXPECT_EQ(clone.m_pCursorWidget, nullptr);
    auto* host = new CWithID<CWidget>(CCloneBrush::kCursorHostID);
    ASSERT_EQ(root->AddChild(host, 0), 0);
    // Now that the host exists, the same call creates the cursor as its descendant. The width of
    // 15 checked below comes from the scripted picture.
    EXPECT_EQ(clone.Heartbeat(), 0);
    ASSERT_NE(clone.m_pCursorWidget, nullptr);
    EXPECT_EQ(host->FindByID(CCloneBrush::kCursorWidgetID), clone.m_pCursorWidget);
    EXPECT_EQ(clone.m_pCursorWidget->Width(), 15);
    CAppBase::m_pMainWnd = nullptr;
    CImageCodecService::Install(previous);
}
} // namespace clonebrushtest
