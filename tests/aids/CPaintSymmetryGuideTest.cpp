#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "CFakeScriptManager.h"
#include "CPaintSymmetryManager.h"
#include "DragNoticeChecks.h"
#include "gCMaths.h"
#include "gCMemFile.h"
#include "SelectionTestSupport.h"

namespace
{
using Manager = CPaintSymmetryManager;

// The guide's host: a plain widget over the whole window.
class CGuideHost : public CWidget
{
public:
    explicit CGuideHost(const gCRect& rect)
    {
        (void)SetVisibility(1, 0);
        (void)SetPosition(rect.left, rect.top, 0);
        (void)SetSize(rect.Width(), rect.Height(), 0);
    }
    uint32_t TypeID() const override { return 0x67756964; } // 'guid'
};
} // namespace

// A 200 × 100 painting at (100, 50) in a 400 × 300 window: the centre of
// the guide lies at (200, 100) in the window.
class CGuideTest : public CSelectionTest
{
protected:
    CGuideTest()
    {
        backbone.m_pSymmetry = &manager;
        backbone.m_pScript = &script;
        Painting(400, 300, 200, 100, 100, 50);
        m_pHost = new CGuideHost(gCRect(0, 0, 400, 300));
        EXPECT_EQ(m_pBackdrop->AddChild(m_pHost, 0), 0);
        (void)manager.ProcessData(msgCanvasChanged, nullptr, int64_t(intptr_t(&canvas)), 1);
        manager.SetHost(m_pHost);
    }
    ~CGuideTest() override { manager.SetHost(nullptr); }

    void On(long kind, long segments, long editable)
    {
        manager.SetSymmetryType(kind, 0);
        manager.SetSegmentCount(segments, 0);
        manager.SetEditable(editable);
        manager.SetUseSymmetry(1, 0);
    }

    // A window point in desktop coordinates, where the pointer is read.
    gCPoint Desktop(gCPoint p) const
    {
        gCPoint origin(0, 0);
        m_pBackdrop->DesktopToLocal(origin);
        return gCPoint(p.x - origin.x, p.y - origin.y);
    }

    // A press at the point, the pointer then taking the steps, released at
    // the last one.
    void Drag(gCPoint press, const std::vector<gCPoint>& steps)
    {
        app.m_ptCursor = Desktop(press);
        app.m_fLButtonDown = 1;
        for (const gCPoint& p : steps)
            app.m_aPointerScript.push_back({Desktop(p), 1});
        app.m_aPointerScript.push_back({Desktop(steps.empty() ? press : steps.back()), 0});
        CWidget* handled = nullptr;
        EXPECT_EQ(Manager::ButtonDownLProc(&manager, m_pHost, handled, press), 0);
        EXPECT_EQ(handled, m_pHost);
    }

    long ProtectCount() const
    {
        long n = 0;
        for (const auto& r : undo.m_aRecords)
            n += r.m_sName == "ProtectSymmetryChange";
        return n;
    }

    CFakeScriptManager script;
    CPaintSymmetryManager manager;
    CGuideHost* m_pHost = nullptr;
};

TEST_F(CGuideTest, TheCentreAndTheAxesAreHitWithinTheirMargins)
{
    // The centre lies at (200, 100); "Rotate" with three segments draws
    // rays down and at thirds of a turn, and the line of a ray counts on
    // the far side of the centre too, where none is drawn.
    struct SCase
    {
        long kind, segments;
        int32_t x, y;
        long cursor;
    } cases[] = {
        {Manager::kMirrorH, 2, 211, 111, Manager::kCursorCentre},
        {Manager::kMirrorH, 2, 189, 89, Manager::kCursorCentre},
        {Manager::kMirrorH, 2, 212, 112, 0},
        {Manager::kMirrorH, 2, 212, 100, 0},
        {Manager::kRotate, 3, 205, 160, Manager::kCursorRay},
        {Manager::kRotate, 3, 195, 160, Manager::kCursorRay},
        {Manager::kRotate, 3, 205, 40, Manager::kCursorRay},
        {Manager::kRotate, 3, 206, 40, 0},
    };
    for (const SCase& c : cases)
    {
        On(c.kind, c.segments, 1);
        app.m_ptCursor = Desktop(gCPoint(c.x, c.y));
        EXPECT_EQ(manager.CursorID(), c.cursor) << "kind " << c.kind << " at " << c.x << ", " << c.y;
    }
    // 5.9 pixels beside a ray's line is on it, on both sides of the centre.
    On(Manager::kRotate, 3, 1);
    std::vector<float> angles;
    gCRPoint centre;
    manager.GuideRays(angles, centre);
    ASSERT_NEAR(centre.x, 200.0f, 1e-3f);
    ASSERT_NEAR(centre.y, 100.0f, 1e-3f);
    for (float along : {60.0f, -60.0f})
        for (float beside : {5.9f, -5.9f})
        {
            const float a = angles[1];
            const gCRPoint p(centre.x + along * std::sin(a) + beside * std::cos(a),
                             centre.y + along * std::cos(a) - beside * std::sin(a));
            EXPECT_LT(std::fabs(DistanceToLine(centre, gCRPoint(centre.x + std::sin(a), centre.y + std::cos(a)), p)),
                      6.0f);
        }

    // While a stroke is painted, and while not editable, the guide takes
    // nothing.
    canvas.m_pStrokeTool = reinterpret_cast<CToolBaseFace*>(&canvas);
    EXPECT_EQ(manager.CursorID(), 0);
    CWidget* handled = nullptr;
    gCPoint press(200, 100);
    EXPECT_EQ(Manager::ButtonDownLProc(&manager, m_pHost, handled, press), 0);
    EXPECT_EQ(handled, nullptr);
    canvas.m_pStrokeTool = nullptr;
    manager.SetEditable(0);
    EXPECT_EQ(manager.CursorID(), 0);
    // The host lets presses through to the canvas unless the guide can be
    // dragged.
    gCPoint probe(10, 10);
    EXPECT_EQ(m_pHost->OpaquePixel(probe), 0);
    manager.SetEditable(1);
    EXPECT_EQ(m_pHost->OpaquePixel(probe), 1);
}

TEST_F(CGuideTest, AClickWithoutMovingRecordsNothing)
{
    script.m_nState = CScriptManagerFace::kRecording;
    On(Manager::kMirrorH, 2, 1);
    undo.m_aRecords.clear();
    Drag(gCPoint(203, 98), {gCPoint(203, 98), gCPoint(203, 98)});
    EXPECT_EQ(ProtectCount(), 0);
    EXPECT_TRUE(script.m_aCommandLines.empty());
    EXPECT_EQ(manager.Opacity(), 0.5f);
    EXPECT_EQ(manager.SymmetryCentre().x, 0.5f);
}

TEST_F(CGuideTest, SettingsReadBackKeepTheAxesAsDraggableAsTheySay)
{
    // As undo and a painting give settings back: the block read over the
    // settings in place.
    for (const auto& [active, editable, takes] : {std::tuple{1, 1, true}, {1, 0, false}, {0, 1, false}})
    {
        SCOPED_TRACE(testing::Message() << "active " << active << ", editable " << editable);
        On(Manager::kMirrorH, 2, editable);
        manager.SetUseSymmetry(active, 0);
        gCMemFile block;
        ASSERT_EQ(manager.SaveData(block, 1), 0);
        const int64_t length = block.Length();
        ASSERT_EQ(block.SetFilePos(0), 0);
        ASSERT_EQ(manager.LoadData(block, length), 0);
        EXPECT_EQ(manager.Editable(), editable);
        EXPECT_EQ(m_pHost->OpaqueThreshold() != 0, takes);
    }
}

TEST_F(CGuideTest, DraggingTheCentreMovesItOnceForUndo)
{
    script.m_nState = CScriptManagerFace::kRecording;
    On(Manager::kMirrorH, 2, 1);
    undo.m_aRecords.clear();
    Drag(gCPoint(200, 100), {gCPoint(220, 100), gCPoint(240, 101), gCPoint(250, 100)});
    EXPECT_EQ(ProtectCount(), 1);
    EXPECT_EQ(script.m_aCommandLines.size(), 1u);
    EXPECT_NEAR(manager.SymmetryCentre().x, 0.75f, 1e-6f);
    EXPECT_NEAR(manager.SymmetryCentre().y, 0.5f, 1e-6f);
    EXPECT_EQ(manager.Opacity(), 0.5f);
}

TEST_F(CGuideTest, ShiftTurnsTheAxesByTwentyFourthsOfATurn)
{
    On(Manager::kMirrorH, 2, 1);
    app.m_aKeysDown.insert(CAppBase::kKeyShift);
    Drag(gCPoint(200, 160), {gCPoint(213, 158), gCPoint(237, 141), gCPoint(251, 123)});
    const float r = manager.Rotation();
    EXPECT_NE(r, 0.0f);
    EXPECT_FLOAT_EQ(r * 24.0f, std::round(r * 24.0f));
    // Without Shift the angle follows the pointer.
    app.m_aKeysDown.clear();
    manager.SetSymmetryRotation(0.0f, 0);
    Drag(gCPoint(200, 160), {gCPoint(251, 123)});
    EXPECT_NE(manager.Rotation() * 24.0f, std::round(manager.Rotation() * 24.0f));
}

TEST_F(CGuideTest, DraggingTheCentreOrAnAxisTellsTheInterfaceItsPlacesInTheWindow)
{
    const struct
    {
        const char* name;
        gCPoint press;
        std::vector<gCPoint> steps;
    } cases[] = {
        {"the centre", gCPoint(200, 100), {gCPoint(220, 100), gCPoint(250, 101)}},
        {"an axis", gCPoint(200, 160), {gCPoint(213, 158), gCPoint(251, 123)}},
    };
    dragnotices::Watch(ui);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        On(Manager::kMirrorH, 2, 1);
        manager.SetSymmetryCentre(gCRPoint(0.5f, 0.5f), 0);
        ui.m_aRequests.clear();
        backbone.m_aRequests.clear();
        Drag(c.press, c.steps);
        EXPECT_TRUE(dragnotices::OneDrag(ui, &manager, c.steps.back()));
        EXPECT_EQ(backbone.CountOf(msgLayerChanged), 0) << "no paint was laid down";
    }
}

TEST_F(CGuideTest, AxesTurnedPastHalfATurnKeepTheirRotationWithinOneTurn)
{
    // Pressed on the axis 60 pixels above the centre (200, 100), the
    // pointer goes round it in steps of at most 10 degrees.
    const auto around = [](double degrees) {
        const double a = 3.141592653589793 * (270.0 + degrees) / 180.0;
        return gCPoint(int32_t(std::lround(200.0 + 60.0 * std::cos(a))),
                       int32_t(std::lround(100.0 + 60.0 * std::sin(a))));
    };
    const struct
    {
        double degrees;
        float rotation;
    } cases[] = {{190.0, 190.0f / 360.0f}, {-190.0, 170.0f / 360.0f}, {370.0, 10.0f / 360.0f},
                 {360.0, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.degrees);
        On(Manager::kMirrorH, 2, 1);
        manager.SetSymmetryRotation(0.0f, 0);
        std::vector<gCPoint> steps;
        const int n = int(std::ceil(std::fabs(c.degrees) / 10.0));
        for (int k = 1; k <= n; ++k)
            steps.push_back(around(c.degrees * k / n));
        Drag(around(0.0), steps);
        EXPECT_GE(manager.Rotation(), 0.0f);
        EXPECT_LT(manager.Rotation(), 1.0f);
        EXPECT_NEAR(manager.Rotation(), c.rotation, 0.004f);
    }
}

TEST_F(CGuideTest, TheHorizontalMirrorIsAVerticalLineWithATick)
{
    On(Manager::kMirrorH, 2, 0);
    const uint32_t paper = 0xFF336699u;
    CImage image;
    ASSERT_EQ(image.Create(400, 300), 0);
    CImNav(&image).Fill(CPixel(paper));
    EXPECT_EQ(Manager::RenderProc(&manager, m_pHost, gCRect(0, 0, 400, 300), &image, 0), 0);
    CImNav nav(&image);
    const auto drawn = [&](int32_t x, int32_t y) { return nav.Row(y)[x].Value() != paper; };
    // The line runs the whole height through x = 200, dashed.
    long onLine = 0;
    for (int32_t y = 0; y < 300; ++y)
        onLine += drawn(200, y) || drawn(199, y);
    EXPECT_GT(onLine, 280);
    // The tick crosses it at the centre's row, 62 pixels long.
    long tick = 0;
    for (int32_t x = 150; x < 250; ++x)
        if (x < 198 || x > 201)
            tick += drawn(x, 100) || drawn(x, 99);
    EXPECT_GE(tick, 56);
    EXPECT_LE(tick, 62);
    EXPECT_FALSE(drawn(165, 100));
    EXPECT_FALSE(drawn(235, 100));
    EXPECT_FALSE(drawn(120, 200));

    // Every invalidation tells the puck where the centre is.
    ui.m_aRequests.clear();
    manager.InvalidateArea(0);
    const auto notices = ui.RequestsOf(Manager::kMsgGuideMoved);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices.front().m_pData, static_cast<const void*>(static_cast<gCCmdTarget*>(&manager)));
}
