/*
 * Drives the scrap panel, which paints on a small canvas of its own, and the view panel, which
 * paints on the document, with strokes from CDabTool. The fixtures hang a real renderer, an undo
 * recorder and the current tool on the fake backbone, and the panels find them there. What
 * separates the two panels is where a stroke is recorded: a scrap's goes to its own undo, a view's
 * to the document's, and documentUndo shows which happened. The backbone borrows its pointers from
 * fixture members, so the renderer is set up before a panel is made and the canvas pointer is
 * cleared before the base class tears down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "CTimer.h"

#include "CCanvas.h"
#include "CCloneBrush.h"
#include "CFakePaintSymmetryManager.h"
#include "CLayer.h"
#include "CPaintCellNav.h"
#include "CProjectInfo.h"
#include "CQK2Control.h"
#include "CQK3Renderer.h"
#include "CRecordingUndoRecorder.h"
#include "CScrapCanvas.h"
#include "CScrapReference.h"
#include "CSubCanvasReference.h"
#include "CTabletPoint.h"
#include "CTabletServices.h"
#include "CToolBase.h"
#include "ReferenceTestSupport.h"

// The scrap panel with its own little painting, the view panel that paints
// on the document, and the clone brush's panel sources: real panels over a
// real renderer, painted with a tool that lays a small square of colour.
namespace reftest
{
namespace
{
constexpr uint32_t kPaintIntoLayer = 3000000144u;
constexpr CPixel kInk(0xFF2040C0u);

// Lays a 5 × 5 square of ink around each point it is handed, protecting
// the area first and rendering it after, as a painting tool does; it keeps
// the paint-into-layer setting as each call found it.
class CDabTool : public CToolBase
{
public:
    // The type is the tool number the canvas looks at when a press comes. Tests give the same
    // dabbing tool different numbers to see how the canvas treats each one.
    explicit CDabTool(long type) { m_nType = int32_t(type); }
    long ContinuousFlow() const override { return m_fFlows; }
    long ContinuousFlowRegulation() const override { return 0; }
    // Just the paint-into-layer setting is kept; other properties read as 0 and setting them does
    // nothing.
    float GetToolProperty(uint32_t id) override { return id == kPaintIntoLayer ? m_rIntoLayer : 0.0f; }
    long SetToolProperty(uint32_t id, float value) override
    {
        if (id == kPaintIntoLayer)
            m_rIntoLayer = value;
        return 0;
    }
    // The setting is noted before the refusal, so a refused press is still counted as a call. With
    // m_nDownResult set, the tool returns it without protecting or painting anything.
    long ToolDown(CCanvasFace* canvas, CLayerNavs* navs, CTabletPoint& point) override
    {
        m_aSettingInCalls.push_back(m_rIntoLayer);
        if (m_nDownResult)
            return m_nDownResult;
        return Dab(canvas, navs, point);
    }
    long ToolMove(CCanvasFace* canvas, CLayerNavs* navs, CTabletPoint& point, long) override
    {
        m_aSettingInCalls.push_back(m_rIntoLayer);
        ++m_nMoves;
        return Dab(canvas, navs, point);
    }
    // Lays no dab, so the ink of a stroke comes from its press and its moves.
    long ToolUp(CCanvasFace*, CLayerNavs*, CTabletPoint&) override
    {
        m_aSettingInCalls.push_back(m_rIntoLayer);
        return 0;
    }
    long MouseMove(CCanvasFace*, CTabletPoint&) override { return 0; }
    void SetupDerivedTool() override {}
    float SizeLowLimit() override { return 0.01f; }
    float SizeHighLimit() override { return 10.0f; }
    float ToolAdvance(float) override { return 1.0f; }
    long PutToSurface(CPaintCell&, long, const gCRPoint&, float, uint32_t) override { return 0; }

    long m_fFlows = 0;
    long m_nDownResult = 0;
    float m_rIntoLayer = 0.0f;
    // Counts moves from the pointer and from the panel's heartbeat alike.
    int m_nMoves = 0;
    std::vector<float> m_aSettingInCalls;

private:
    // Protects, writes the cells, marks the area dirty and renders, in that order. Returns 5
    // without a CCanvas or a layer, and passes on the error of a step that fails.
    static long Dab(CCanvasFace* face, CLayerNavs* navs, const CTabletPoint& p)
    {
        auto* canvas = dynamic_cast<CCanvas*>(face);
        CLayer* layer = navs ? navs->m_pLayer : nullptr;
        if (!canvas || !layer)
            return 5;
        // Rounds to the nearest cell and cuts the square to the canvas, right and bottom excluded.
        // A point at (110, 100) covers columns 108 to 112; one at (1, 1) keeps columns 0 to 3, a
        // square of 4 × 4.
        const int32_t x = int32_t(std::lround(p.m_rX)), y = int32_t(std::lround(p.m_rY));
        gCRect area(std::max(0, x - 2), std::max(0, y - 2), std::min(canvas->m_nWidth, x + 3),
                    std::min(canvas->m_nHeight, y + 3));
        // A dab wholly outside is no error. At x = -5 the left is 0 and the right is -2, so there
        // is nothing to paint.
        if (area.left >= area.right || area.top >= area.bottom)
            return 0;
        // Must come before the cells change, since the undo needs them as they were.
        if (long r = canvas->ProtectArea(navs, area))
            return r;
        {
            // The inner block ends the navigator before the renderer reads the cells it wrote.
            CPaintCellNav nav(&layer->PaintCellMap(), nullptr);
            CPaintCell ink;
            ink.m_pxColour = kInk;
            for (int32_t v = area.top; v < area.bottom; ++v)
                for (int32_t u = area.left; u < area.right; ++u)
                    nav.SetRandomCell(u, v, &ink);
        }
        canvas->AddDirtyRect(area);
        // The painted area ends one past its last cell, while the one handed to Render ends on it:
        // 108 to 112 for a dab at 110. The 1 asks for the redraw at once.
        gCRect shown(area.left, area.top, area.right - 1, area.bottom - 1);
        return canvas->Render(shown, 1);
    }
};

// The tool answers, and the document canvas for the view.
class CPanelAnswers : public CToolAnswers
{
public:
    // Takes over the question for the canvas alone; a null address, a set flag or another message
    // goes on to the tool answers.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgGetCanvas && value && !flag)
        {
            *reinterpret_cast<CCanvas**>(intptr_t(value)) = m_pCanvas;
            return 0;
        }
        return CToolAnswers::ProcessData(id, data, value, flag);
    }
    // Borrowed; null until NewView has created the document's project.
    CCanvas* m_pCanvas = nullptr;
};

// Locks just the one pixel, which is then the first of the navigator's first row. A failed lock
// gives 0, so two failed reads would compare as equal.
CPixel PixelAt(CImage* image, int32_t x, int32_t y)
{
    const gCRect one(x, y, x + 1, y + 1);
    CImNav nav(image, &one);
    return nav.IsLocked() ? nav.Row(0)[0] : CPixel(0u);
}

// How many pixels of the image differ from the other's.
long Differences(CImage* a, const CImage& b)
{
    // The cast is there because the navigator takes a picture it could write to; this function
    // only reads.
    CImNav na(a);
    CImNav nb(const_cast<CImage*>(&b));
    long n = 0;
    // Runs over the first picture's size, so the second must be at least as large.
    for (int32_t y = 0; y < na.m_nHeight; ++y)
        for (int32_t x = 0; x < na.m_nWidth; ++x)
            n += na.Row(y)[x] != nb.Row(y)[x] ? 1 : 0;
    return n;
}

// A snapshot is needed because the panels and canvases go on drawing into the same picture object.
std::unique_ptr<CImage> Copy(CImage* image)
{
    auto copy = std::make_unique<CImage>(image->GetWidth(), image->GetHeight());
    CImNav from(image);
    CImNav to(copy.get());
    for (int32_t y = 0; y < from.m_nHeight; ++y)
        for (int32_t x = 0; x < from.m_nWidth; ++x)
            to.Row(y)[x] = from.Row(y)[x];
    return copy;
}
} // namespace

// Real scrap panels over the fake backbone, with the renderer, the document's undo recorder and
// the current tool as members. The view tests build on this fixture too.
class ScrapReferenceTest : public CReferenceFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CReferenceFixture::SetUp());
        ASSERT_EQ(renderer.SetupRenderer(), 0);
        spine.m_pRenderer = &renderer;
        spine.m_pUndo = &documentUndo;
        spine.m_pForward = &forward;
        // What a painting file asks the backbone for.
        struct SHls
        {
            float h = 0.0f, l = 0.0f, s = 0.0f;
        };
        // Each setting is stored with an explicit type, a float, a 32-bit integer, a point or
        // three floats, because the answer is read back as that type.
        spine.StoreSetting(msgResolution, 72.0f);
        spine.StoreSetting(msgUnits, int32_t(0));
        spine.StoreSetting(msgMainColourHLS, SHls());
        spine.StoreSetting(msgSecondaryColourHLS, SHls());
        spine.StoreSetting(msgRealBlending, int32_t(0));
        spine.StoreSetting(msgSetCurrentMetallicity, 0.0f);
        spine.StoreSetting(msgTracingAutoTrace, int32_t(0));
        spine.StoreSetting(msgTracingTransformMode, int32_t(1));
        spine.StoreSetting(msgTracingOpacity, 1.0f);
        spine.StoreSetting(msgTracingScale, 1.0f);
        spine.StoreSetting(msgTracingExtra, 0.0f);
        spine.StoreSetting(msgTracingOffset, gCPoint());
        Use(&pencil);
    }
    void TearDown() override
    {
        // Cleared first, so that nothing reaches the canvas through the backbone while the base
        // class takes the panels down.
        spine.m_pCanvas = nullptr;
        CReferenceFixture::TearDown();
    }
    // Sets the tool and its number together, as the two must agree; without a tool the number is
    // 0. The pointer is borrowed, so a test that used a local tool puts the pencil back at its
    // end.
    void Use(CToolBase* tool)
    {
        forward.m_pTool = tool;
        forward.m_nTool = tool ? int32_t(tool->Type()) : 0;
        // Puts the last button click a second into the past, so that the next press does not seem
        // to follow it closely.
        app.m_nButtonClickMilliSeconds = uint32_t(CTimer::MilliSeconds()) - 1000;
    }
    // Returns the first panel of the list, so it fits a manager that was empty before. The result
    // is null when that panel is of another kind.
    CScrapReference* NewScrap()
    {
        EXPECT_EQ(manager.CreateScrapReference(nullptr), 0);
        return manager.ReferenceCount() ? dynamic_cast<CScrapReference*>(manager.ReferenceByIndex(0)) : nullptr;
    }
    // A stroke on the scrap painting from one point through the others.
    static long Stroke(CScrapCanvas& canvas, std::vector<gCRPoint> points)
    {
        // A press may return 0 and still start no stroke; then there is nothing to move or
        // release, and the 0 goes back to the caller. Callers that need ink must check for it
        // themselves.
        const long down = canvas.LButtonDown(points.front());
        if (down || !canvas.m_fInStroke)
            return down;
        // An error in a move leaves the stroke open, because the release is skipped.
        for (size_t k = 1; k < points.size(); ++k)
            if (long r = canvas.MouseMove(points[k]))
                return r;
        return canvas.LButtonUp(points.back());
    }
    // Gives 0 for a missing button, which matches neither the 60 of a dim one nor the 160 of one
    // that can be used.
    static uint32_t Opacity(CScrapReference& panel, long id)
    {
        CQK2Control* control = panel.GetControl(id);
        return control && control->Root() ? control->Root()->Opacity() : 0;
    }

    CQK3Renderer renderer;
    CPanelAnswers forward;
    CRecordingUndoRecorder documentUndo;
    CDabTool pencil{4901};
};

TEST_F(ScrapReferenceTest, ANewScrapShowsItsPaintingWholeTiltedAtZoomOneWithBothButtonsDim)
{
    CScrapReference* panel = NewScrap();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->m_pScrapCanvas, nullptr);
    EXPECT_EQ(panel->Kind(), 1);
    EXPECT_EQ(panel->Canvas(0), panel->m_pScrapCanvas);
    EXPECT_EQ(panel->m_pScrapCanvas->Type(), CCanvas::kScrapCanvas);
    // The panel draws from the scrap's composite itself and not from a copy, so a render of the
    // scrap changes the panel's source in place.
    EXPECT_EQ(panel->m_pSourceImage, panel->m_pScrapCanvas->CompositeImage());
    EXPECT_EQ(panel->m_pSourceImage->GetWidth(), 400);
    EXPECT_EQ(panel->m_pSourceImage->GetHeight(), 400);
    EXPECT_EQ(panel->m_pImageWidget->Width(), 400);
    EXPECT_EQ(panel->m_pImageWidget->Height(), 400);
    EXPECT_FLOAT_EQ(panel->m_rRotation, -0.04452014f);
    EXPECT_FLOAT_EQ(panel->m_rZoom, 1.0f);
    EXPECT_EQ(Opacity(*panel, CScrapReference::kUndoButtonID), 60u);
    EXPECT_EQ(Opacity(*panel, CScrapReference::kRedoButtonID), 60u);
}

TEST_F(ScrapReferenceTest, AScrapStrokeChangesThePanelAloneAndItsOwnUndoTakesItBack)
{
    CScrapReference* panel = NewScrap();
    ASSERT_NE(panel, nullptr);
    CScrapCanvas& scrap = *panel->m_pScrapCanvas;
    // The picture the panel shows, as distinct from the scrap's composite. Comparing both tells
    // whether a change in the painting also reached the screen.
    CImage* displayed = panel->m_pImageWidget->Image();
    const auto before = Copy(displayed);

    const CPixel paper = PixelAt(scrap.CompositeImage(), 110, 100);
    // The pixel at (110, 100), read before and after, is the middle of the dab at the second
    // point.
    ASSERT_EQ(Stroke(scrap, {gCRPoint(100, 100), gCRPoint(110, 100), gCRPoint(120, 104)}), 0);
    EXPECT_EQ(scrap.m_fInStroke, 0);
    const CPixel inked = PixelAt(scrap.CompositeImage(), 110, 100);
    EXPECT_NE(inked, paper);
    EXPECT_GT(Differences(displayed, *before), 0) << "the panel shows the stroke";
    EXPECT_TRUE(documentUndo.m_aRecords.empty()) << "the document's history never sees it: " << documentUndo.Describe();
    EXPECT_EQ(Opacity(*panel, CScrapReference::kUndoButtonID), 160u);
    EXPECT_EQ(Opacity(*panel, CScrapReference::kRedoButtonID), 60u);

    // Taken between the strokes, so the first undo can be checked against exactly this state, with
    // the first stroke still in it.
    const auto beforeSecond = Copy(scrap.CompositeImage());
    ASSERT_EQ(Stroke(scrap, {gCRPoint(200, 200), gCRPoint(210, 210)}), 0);
    ASSERT_GT(Differences(scrap.CompositeImage(), *beforeSecond), 0);
    ASSERT_EQ(panel->HandleLocalButtonClick(panel->GetControl(CScrapReference::kUndoButtonID), gCPoint()), 0);
    EXPECT_EQ(Differences(scrap.CompositeImage(), *beforeSecond), 0) << "the last stroke went";
    EXPECT_EQ(PixelAt(scrap.CompositeImage(), 110, 100), inked) << "the first stayed";
    EXPECT_EQ(Opacity(*panel, CScrapReference::kUndoButtonID), 160u);
    EXPECT_EQ(Opacity(*panel, CScrapReference::kRedoButtonID), 160u);
    ASSERT_EQ(panel->HandleLocalButtonClick(panel->GetControl(CScrapReference::kUndoButtonID), gCPoint()), 0);
    // Compares the panel's own picture, so the undo must have redrawn the panel as well as the
    // composite.
    EXPECT_EQ(Differences(displayed, *before), 0) << "both undone, the panel is as it was";
    EXPECT_TRUE(documentUndo.m_aRecords.empty());
}

// Lit, a dab on glossy metal changes the glint a few pixels around it: the
// panel shows those pixels too, as a whole redraw of it would.
TEST_F(ScrapReferenceTest, ALitScrapStrokeShowsTheGlintItChangesAroundItsDabs)
{
    CScrapReference* panel = NewScrap();
    ASSERT_NE(panel, nullptr);
    CScrapCanvas& scrap = *panel->m_pScrapCanvas;
    auto* layer = dynamic_cast<CLayer*>(scrap.m_LayerManager.ActiveLayer());
    ASSERT_NE(layer, nullptr);
    {
        // A dome of glossy full metal, whose normals turn through the
        // highlight's direction somewhere.
        CPaintCellNav nav(&layer->PaintCellMap(), nullptr);
        CPaintCell metal;
        metal.m_pxColour = CPixel(0xFF806040u);
        metal.m_nShine = 0xFE;
        metal.m_nMetal = 255;
        for (int32_t y = 0; y < 400; ++y)
            for (int32_t x = 0; x < 400; ++x)
            {
                // The height falls from 40000 in the middle to 0 at the corner (0, 0), where the
                // squares add up to 80000 and half of that is taken off. At (200, 100) it is 40000
                // - 5000 = 35000.
                metal.m_nHeight = uint16_t(std::max(0, 40000 - ((x - 200) * (x - 200) + (y - 200) * (y - 200)) / 2));
                nav.SetRandomCell(x, y, &metal);
            }
    }
    renderer.m_fLightingEnabled = 1;
    const gCRect whole(0, 0, 400, 400);
    // The dome was written straight into the cells, so both the composite and the panel need one
    // whole redraw before the strokes begin.
    ASSERT_EQ(renderer.Render(scrap.CompositeImage(), &scrap, 1, 0, -1, nullptr, 0), 0);
    ASSERT_EQ(panel->InvalidateArea(whole, 1), 0);
    std::vector<gCRPoint> across, down;
    // Steps of 4 under dabs 5 wide overlap by one cell, so each stroke is an unbroken band: rows
    // 188 to 192 across and columns 208 to 212 down, both over the dome.
    for (float t = 40.0f; t <= 360.0f; t += 4.0f)
    {
        across.emplace_back(t, 190.0f);
        down.emplace_back(210.0f, t);
    }
    const auto painted = Copy(scrap.CompositeImage());
    ASSERT_EQ(Stroke(scrap, across), 0);
    ASSERT_EQ(Stroke(scrap, down), 0);
    // Without this the comparison below could pass on strokes that changed nothing.
    ASSERT_GT(Differences(scrap.CompositeImage(), *painted), 0);
    CImage* displayed = panel->m_pImageWidget->Image();
    // Taken after the strokes and before the whole redraw; a pixel that the strokes left stale
    // differs once everything is drawn again.
    const auto shown = Copy(displayed);
    ASSERT_EQ(panel->InvalidateArea(whole, 1), 0);
    EXPECT_EQ(Differences(displayed, *shown), 0) << "the panel shows what a whole redraw of it shows";
}

TEST_F(ScrapReferenceTest, APressPaintsHandsOverOrDoesNothingByToolAndKey)
{
    CScrapReference* panel = NewScrap();
    ASSERT_NE(panel, nullptr);
    CScrapCanvas& scrap = *panel->m_pScrapCanvas;
    constexpr uint32_t kAlt = CAppBase::kKeyOption;
    // One press: the tool's number, the keys held, the code the press returns and whether a stroke
    // is open afterwards. The code alone does not tell, since tools 4919 and 4922 return 0 and
    // paint nothing.
    struct SRow
    {
        long tool;
        std::set<uint32_t> keys;
        long code;
        bool paints;
    };
    const SRow rows[] = {
        {4901, {}, 0, true},
        {4901, {143}, 4, false},
        {4910, {}, 4, false},
        {4911, {}, 4, false},
        {4912, {}, 4, false},
        {4901, {kAlt}, 2, false},
        {4909, {}, 2, false},
        {4919, {}, 0, false},
        {4922, {}, 0, false},
        // Alt with the clone brush is its own: it paints (and sets the
        // source at its end).
        {4923, {kAlt}, 0, true},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.tool);
        CDabTool tool(row.tool);
        Use(&tool);
        // The keys stay down until after the release, because the end of a stroke can depend on
        // them as well as its start.
        app.m_aKeysDown = row.keys;
        EXPECT_EQ(scrap.LButtonDown(gCRPoint(50, 50)), row.code);
        EXPECT_EQ(scrap.m_fInStroke != 0, row.paints);
        if (scrap.m_fInStroke)
        {
            EXPECT_EQ(scrap.LButtonUp(gCRPoint(50, 50)), 0);
        }
        app.m_aKeysDown.clear();
        EXPECT_EQ(scrap.m_fInStroke, 0);
        // Whether it painted or not, a press that is over must leave no panel holding the input.
        EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    }
    // The backbone still points at the last row's tool, which went with the loop.
    Use(&pencil);
}

TEST_F(ScrapReferenceTest, ARestingFlowingToolKeepsPaintingAndAPlainOneDoesNot)
{
    CScrapReference* panel = NewScrap();
    ASSERT_NE(panel, nullptr);
    for (const long flows : {1L, 0L})
    {
        SCOPED_TRACE(flows);
        CDabTool tool(flows ? 4914 : 4901);
        tool.m_fFlows = flows;
        Use(&tool);
        // The heartbeat has no pointer event to go by and takes the place from the application's
        // cursor, which is in desktop coordinates.
        app.m_ptCursor = Desktop(*panel, gCPoint(60, 60));
        ASSERT_EQ(panel->m_pScrapCanvas->LButtonDown(gCRPoint(50, 50)), 0);
        // Counted after the press, so the three moves expected below come from the three
        // heartbeats.
        const int moves = tool.m_nMoves;
        for (int k = 0; k < 3; ++k)
            (void)CScrapReference::Heartbeat(panel, panel->m_pFrame);
        // The heartbeat feeds every stroke; only a flowing tool's runs on
        // between the pointer's events (the heartbeat stops for the rest).
        EXPECT_EQ(tool.m_nMoves - moves, 3);
        EXPECT_EQ(app.IsBeating() != 0, flows != 0);
        ASSERT_EQ(panel->m_pScrapCanvas->LButtonUp(gCRPoint(50, 50)), 0);
        // The heartbeat runs again after the release, also for the plain tool whose stroke had
        // stopped it.
        EXPECT_NE(app.IsBeating(), 0);
    }
    Use(&pencil);
}

TEST_F(ScrapReferenceTest, TheStickerSprayPaintsIntoTheLayerAndItsSettingIsOffAfterEachCall)
{
    CScrapReference* panel = NewScrap();
    ASSERT_NE(panel, nullptr);
    CDabTool spray(4920);
    Use(&spray);
    ASSERT_EQ(Stroke(*panel->m_pScrapCanvas, {gCRPoint(30, 30), gCRPoint(40, 30)}), 0);
    // At least a press, a move and a release, so the setting is looked at in each kind of call.
    ASSERT_GE(spray.m_aSettingInCalls.size(), 3u);
    for (float during : spray.m_aSettingInCalls)
        EXPECT_EQ(during, 1.0f);
    EXPECT_EQ(spray.m_rIntoLayer, 0.0f);
    // Dabs at the two given points alone would cover columns 28 to 32 and 38 to 42. Ink at column
    // 35 therefore needs points that the canvas adds in between; row 80 is bare paper.
    EXPECT_NE(PixelAt(panel->m_pScrapCanvas->CompositeImage(), 35, 30),
              PixelAt(panel->m_pScrapCanvas->CompositeImage(), 35, 80));
    Use(&pencil);
}

TEST_F(ScrapReferenceTest, AToolThatRefusesThePressEndsTheStrokeWithItsRecordClosed)
{
    CScrapReference* panel = NewScrap();
    ASSERT_NE(panel, nullptr);
    CDabTool refusing(4901);
    refusing.m_nDownResult = 5;
    Use(&refusing);
    EXPECT_EQ(panel->m_pScrapCanvas->LButtonDown(gCRPoint(50, 50)), 5);
    EXPECT_EQ(panel->m_pScrapCanvas->m_fInStroke, 0);
    // A record left open would take in whatever is painted next.
    EXPECT_EQ(panel->m_pScrapCanvas->m_UndoManager.m_fRecordOpen, 0);
    EXPECT_EQ(refusing.m_nMoves, 0) << "no move after a refused press";
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    EXPECT_NE(app.IsBeating(), 0);
    Use(&pencil);
}

TEST_F(ScrapReferenceTest, AStoredScrapComesBackWithItsPaintingLayersAndPlacement)
{
    CScrapReference* panel = NewScrap();
    ASSERT_NE(panel, nullptr);
    CScrapCanvas& scrap = *panel->m_pScrapCanvas;
    ASSERT_EQ(scrap.m_LayerManager.AddNewLayer(0, 0, CLayerBase::kLayerPaint, 1, 0), 0);
    // Makes the new layer the active one, so the stroke lands there and the stored painting
    // differs from a fresh scrap in its layers as well as its ink.
    scrap.m_LayerManager.SetActiveLayer(1);
    ASSERT_EQ(Stroke(scrap, {gCRPoint(300, 40), gCRPoint(310, 40)}), 0);
    panel->m_ptContentOffset = gCRPoint(12.0f, 8.0f);
    panel->m_rZoom = 2.0f;
    scrap.m_LayerManager.m_pxPaperColour = CPixel(0xFFE0D0C0u);
    // The paper's grain is written as a picture, as the application does.
    gCImageIO::InstallEncoders();
    // The encoder is installed for the whole program. The destructor removes it even when an
    // assertion leaves the test early.
    struct SUninstall
    {
        ~SUninstall() { CImageEncoderFace::Install(nullptr); }
    } uninstall;
    // The paper colour was changed directly, so the composite is rendered again before the
    // snapshot that the loaded scrap is compared with.
    ASSERT_EQ(renderer.Render(scrap.CompositeImage(), &scrap, 1, 0, -1, nullptr, 0), 0);
    const auto painted = Copy(scrap.CompositeImage());
    gCMemFile file;
    ASSERT_EQ(panel->SaveData(file), 0);
    const float tilt = panel->m_rRotation;
    // The head is a 4-byte tag and an 8-byte size, 12 bytes in all, and the length handed on
    // leaves it out too.
    ASSERT_EQ(file.SetFilePos(12), 0); // past the block's own head: the reader hands on its items
    const int64_t length = file.Length() - 12;

    ASSERT_EQ(manager.ProcessData(msgLoadScrapReference, &file, length, 1), 0);
    ASSERT_EQ(manager.ReferenceCount(), 2);
    // The first panel is still there, so the loaded one comes second in the list.
    auto* back = dynamic_cast<CScrapReference*>(manager.ReferenceByIndex(1));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->m_pScrapCanvas, nullptr);
    EXPECT_EQ(back->m_pScrapCanvas->LayerCount(), 2);
    EXPECT_EQ(back->m_pScrapCanvas->ActiveLayerIndex(), 1);
    EXPECT_EQ(back->m_pScrapCanvas->m_LayerManager.m_pxPaperColour, CPixel(0xFFE0D0C0u));
    EXPECT_EQ(Differences(back->m_pScrapCanvas->CompositeImage(), *painted), 0) << "the same painting";
    EXPECT_NE(PixelAt(back->m_pScrapCanvas->CompositeImage(), 305, 40),
              PixelAt(back->m_pScrapCanvas->CompositeImage(), 305, 90));
    EXPECT_EQ(back->m_pSourceImage, back->m_pScrapCanvas->CompositeImage());
    EXPECT_FLOAT_EQ(back->m_rRotation, tilt);
    EXPECT_FLOAT_EQ(back->m_rZoom, 2.0f);
    EXPECT_FLOAT_EQ(back->m_ptContentOffset.x, 12.0f);
    EXPECT_EQ(back->m_pImageWidget->Width(), panel->m_pImageWidget->Width());
}

TEST_F(ScrapReferenceTest, AStoredScrapWhosePaintingCannotBeReadShowsAFreshOneAtItsPlace)
{
    gCMemFile file;
    // Items are a 4-byte tag, an 8-byte size and then the content. The painting takes 4 + 8 + 8 =
    // 20 bytes and the rotation 4 + 8 + 4 = 16, so the block is 36 long.
    ASSERT_EQ(file.WriteUint32(CScrapReference::kTagScrapPainting), 0);
    ASSERT_EQ(file.WriteUint64(8), 0);
    ASSERT_EQ(file.WriteUint64(0x0123456789ABCDEFull), 0); // no painting
    ASSERT_EQ(file.WriteUint32(CQK2Reference::kTagRotation), 0);
    ASSERT_EQ(file.WriteUint64(4), 0);
    ASSERT_EQ(file.WriteReal(0.05f), 0);
    const int64_t length = file.GetFilePos();
    ASSERT_EQ(file.Rewind(), 0);
    ASSERT_EQ(manager.ProcessData(msgLoadScrapReference, &file, length, 1), 0);
    auto* back = dynamic_cast<CScrapReference*>(manager.ReferenceByIndex(0));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->m_pScrapCanvas, nullptr);
    EXPECT_EQ(back->m_pScrapCanvas->DocumentWidth(), 400);
    EXPECT_EQ(back->m_pScrapCanvas->LayerCount(), 1);
    // The unreadable painting must not stop the reader: it goes on to the next item and keeps the
    // rotation found there.
    EXPECT_FLOAT_EQ(back->m_rRotation, 0.05f) << "the stored placement stays";
}

// --- The view ---

class ViewReferenceTest : public ScrapReferenceTest
{
protected:
    // The document is initialised after the base class has put the renderer and the settings in
    // place on the backbone.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ScrapReferenceTest::SetUp());
        ASSERT_EQ(document.Initialise(), 0);
        spine.m_pSymmetry = &symmetry;
        app.SetTabletServices(&tablet);
    }
    void TearDown() override
    {
        spine.m_pCanvas = nullptr;
        spine.m_pSymmetry = nullptr;
        ScrapReferenceTest::TearDown();
    }
    // The project is created first and the canvas made known second, because the new panel asks
    // for the canvas and fits its picture to it. Like NewScrap it returns the first panel, so it
    // is meant for an empty list.
    CSubCanvasReference* NewView(int32_t w, int32_t h)
    {
        CProjectInfo project(w, h, nullptr);
        EXPECT_EQ(document.CreateProject(&project), 0);
        spine.m_pCanvas = &document;
        forward.m_pCanvas = &document;
        EXPECT_EQ(manager.CreateSubCanvasReference(nullptr), 0);
        return manager.ReferenceCount() ? dynamic_cast<CSubCanvasReference*>(manager.ReferenceByIndex(0)) : nullptr;
    }

    CCanvas document;
    CFakePaintSymmetryManager symmetry;
    CTabletServices tablet;
};

TEST_F(ViewReferenceTest, ANewViewFitsTheDocumentInto320Tilted)
{
    CSubCanvasReference* view = NewView(1600, 1200);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Kind(), 2);
    EXPECT_EQ(view->Canvas(1), &document);
    EXPECT_EQ(view->m_pSourceImage, document.CompositeImage());
    // The longer side is brought to 320: 320 / 1600 = 0.2, and 1200 × 0.2 = 240.
    EXPECT_EQ(view->m_pImageWidget->Width(), 320);
    EXPECT_EQ(view->m_pImageWidget->Height(), 240);
    EXPECT_FLOAT_EQ(view->m_rRotation, -0.04452014f);
    EXPECT_FLOAT_EQ(view->m_rZoom, 1.0f);
}
} // namespace reftest

namespace reftest
{
TEST_F(ViewReferenceTest, CanvasRendersReachTheViewAtOnceOrWhenTheUndoFlushesThem)
{
    CSubCanvasReference* view = NewView(400, 300);
    ASSERT_NE(view, nullptr);
    CImage* displayed = view->m_pImageWidget->Image();
    auto* layer = dynamic_cast<CLayer*>(document.m_LayerManager.ActiveLayer());
    ASSERT_NE(layer, nullptr);
    struct SRow
    {
        int32_t x;
        long redraw;
    };
    // The two strips, columns 100 to 139 and 250 to 289, do not touch, so the second row's
    // difference cannot come from the first.
    const SRow rows[] = {{100, 1}, {250, 0}};
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.x);
        // Taken anew for each row, since the panel already shows the strip before it.
        const auto before = Copy(displayed);
        {
            CPaintCellNav cells(&layer->PaintCellMap(), nullptr);
            CPaintCell ink;
            ink.m_pxColour = kInk;
            for (int32_t y = 100; y < 140; ++y)
                for (int32_t x = row.x; x < row.x + 40; ++x)
                    cells.SetRandomCell(x, y, &ink);
        }
        const gCRect area(row.x, 100, row.x + 40, 140);
        document.AddDirtyRect(area);
        gCRect rendered = area;
        ASSERT_EQ(document.Render(rendered, row.redraw), 0);
        // With a redraw of 1 the view has changed as soon as Render returns; with 0 it must still
        // look as before.
        EXPECT_EQ(Differences(displayed, *before) > 0, row.redraw != 0);
        if (!row.redraw)
        {
            // A restored area waits for the undo's notice.
            EXPECT_EQ(view->ProcessData(msgUndoAreaRestored, &document, 0, 1), 0);
            EXPECT_GT(Differences(displayed, *before), 0);
        }
    }
}

TEST_F(ViewReferenceTest, APanelStrokeLandsOnTheDocumentInOneDocumentRecordThroughTheSymmetry)
{
    CSubCanvasReference* view = NewView(400, 300);
    ASSERT_NE(view, nullptr);
    CImage* composite = document.CompositeImage();
    const auto before = Copy(composite);
    ASSERT_EQ(view->LButtonDown(gCRPoint(60, 60)), 0);
    EXPECT_EQ(document.m_fInStroke, 1);
    EXPECT_EQ(CBackdrop::TopModal(), view->m_pFrame) << "the panel holds the input";
    ASSERT_EQ(view->MouseMove(gCRPoint(80, 60)), 0);
    ASSERT_EQ(view->LButtonUp(gCRPoint(80, 60)), 0);
    EXPECT_EQ(document.m_fInStroke, 0);
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    // Column 70 lies halfway between the press at 60 and the move to 80, beyond the reach of the
    // dabs at either end, so the stroke has to be filled in between.
    EXPECT_NE(PixelAt(composite, 70, 60), PixelAt(before.get(), 70, 60));
    // One record of the document's log, the dabs' areas inside it.
    const auto& records = documentUndo.m_aRecords;
    // The smallest stroke that paints has a start, one protected area and an end.
    ASSERT_GE(records.size(), 3u) << documentUndo.Describe();
    EXPECT_EQ(records.front().m_sName, "StartProtect");
    EXPECT_EQ(records.back().m_sName, "EndProtect");
    for (size_t k = 1; k + 1 < records.size(); ++k)
        EXPECT_EQ(records[k].m_sName, "ProtectArea");
    // The symmetry hears of one press and one release for the whole stroke, however many dabs it
    // lays.
    EXPECT_EQ(symmetry.m_nDowns, 1);
    EXPECT_EQ(symmetry.m_nUps, 1);
    EXPECT_GE(spine.CountOf(msgLayerChanged), 1);
}

TEST_F(ViewReferenceTest, APanelPressThatTheStrokeNoticeRefusesPaintsNothing)
{
    CSubCanvasReference* view = NewView(400, 300);
    ASSERT_NE(view, nullptr);
    // The interface answers the notice with 9, and the press must return that same code before a
    // record or a stroke is opened.
    toolUI.m_aAnswers[msgStrokeStarting] = 9;
    EXPECT_EQ(view->LButtonDown(gCRPoint(60, 60)), 9);
    EXPECT_EQ(document.m_fInStroke, 0);
    EXPECT_TRUE(documentUndo.m_aRecords.empty()) << documentUndo.Describe();
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
}

TEST_F(ViewReferenceTest, ANewDocumentOrAResizeShowsTheWholeNewPictureAtZoomOne)
{
    CSubCanvasReference* view = NewView(1600, 1200);
    ASSERT_NE(view, nullptr);
    // Moved away from their defaults, so that the reset by the new project can be seen.
    view->m_rZoom = 3.0f;
    view->m_ptContentOffset = gCRPoint(40.0f, 30.0f);
    // A new project frees the old composite; the view follows the new one.
    CProjectInfo project(600, 900, nullptr);
    ASSERT_EQ(document.CreateProject(&project), 0);
    EXPECT_EQ(view->Image(), document.CompositeImage());
    EXPECT_EQ(view->m_pSourceImage, document.CompositeImage());
    EXPECT_FLOAT_EQ(view->m_rZoom, 1.0f);
    EXPECT_FLOAT_EQ(view->m_ptContentOffset.x, 0.0f);
    // Now the height is the longer side: 600 × 320 / 900 = 213.3, cut to 213, by 320.
    EXPECT_EQ(view->m_pImageWidget->Width(), 213);
    EXPECT_EQ(view->m_pImageWidget->Height(), 320);
    EXPECT_FLOAT_EQ(view->m_rRotation, 0.0f) << "the default rotation";
}

TEST_F(ViewReferenceTest, AStoredViewCarriesNoPictureAndComesBackWithItsPlacement)
{
    CSubCanvasReference* view = NewView(400, 300);
    ASSERT_NE(view, nullptr);
    view->m_rZoom = 2.0f;
    gCMemFile file;
    ASSERT_EQ(view->SaveData(file), 0);
    ASSERT_EQ(file.Rewind(), 0);
    // Reading the tag and the size moves the file past the 12-byte head, so the loading below
    // starts at the items without a seek.
    uint32_t tag = 0;
    uint64_t size = 0;
    ASSERT_EQ(file.ReadUint32(tag), 0);
    ASSERT_EQ(file.ReadUint64(size), 0);
    EXPECT_EQ(tag, CSubCanvasReference::kViewBlockID);
    // Room for the placement and little else; the view takes its picture from the document again
    // when it is loaded.
    EXPECT_LT(size, 200u) << "no picture inside";
    const int64_t length = file.Length() - 12;
    ASSERT_EQ(manager.ProcessData(msgLoadSubCanvasReference, &file, length, 1), 0);
    auto* back = dynamic_cast<CSubCanvasReference*>(manager.ReferenceByIndex(1));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_pSourceImage, document.CompositeImage());
    EXPECT_FLOAT_EQ(back->m_rRotation, view->m_rRotation);
    EXPECT_FLOAT_EQ(back->m_rZoom, 2.0f);
    EXPECT_EQ(back->m_pImageWidget->Width(), view->m_pImageWidget->Width());
}

TEST_F(ViewReferenceTest, TheCloneBrushReleasedWithAltTakesTheViewAsItsSource)
{
    CSubCanvasReference* view = NewView(400, 300);
    ASSERT_NE(view, nullptr);
    CCloneBrush clone;
    forward.m_pTool = &clone;
    forward.m_nTool = 4923;
    app.m_aKeysDown = {CAppBase::kKeyOption};
    ASSERT_EQ(view->LButtonDown(gCRPoint(30, 40)), 0);
    ASSERT_EQ(document.m_fInStroke, 1);
    // The release point is rounded to the nearest pixel: (30.4, 39.6) becomes (30, 40), where
    // cutting off the fractions would give 39 for y.
    EXPECT_EQ(view->LButtonUp(gCRPoint(30.4f, 39.6f)), 0);
    app.m_aKeysDown.clear();
    EXPECT_EQ(document.m_fInStroke, 0);
    EXPECT_EQ(clone.m_pSourceReference, static_cast<CQK3ReferencePanelFace*>(view));
    EXPECT_EQ(clone.m_ptSource, gCPoint(30, 40));
    // The record opens and closes with no protected area between, so choosing a source paints
    // nothing on the document.
    const std::vector<CRecordingUndoRecorder::CRecord> expected = {{"StartProtect", 0, 0}, {"EndProtect", 0, 0}};
    EXPECT_EQ(documentUndo.m_aRecords, expected) << "the record closed: " << documentUndo.Describe();
    Use(&pencil);
}
} // namespace reftest

