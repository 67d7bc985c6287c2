/*
 * Plays an Alt press on the painting against the real renderer and checks which colours the
 * sampling loop hands to the backbone. SetUp places one known colour in the painting and another
 * in the window beside it; Sample then scripts the pointer's way before it presses, since the loop
 * takes its moves from that script. The results are read from the backbone's recorded requests and
 * settings.
 */
#include <array>

#include "CImNav.h"
#include "CPaintCellNav.h"
#include "CQK3Renderer.h"
#include "CanvasInputTestSupport.h"

namespace
{
using Stylus = CStylusApp;

// Colour sampling with Alt held, through the lit renderer: one painted
// cell at (40, 30), a known colour shown by the window at (300, 30) beside
// the painting.
class CCanvasSampleLoopTest : public CanvasInputTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(lit.SetupRenderer(), 0);
        ASSERT_EQ(lit.AttachEnvironment(nullptr, 0), 0);
        backbone.m_pRenderer = &lit;
        // Gives the backbone a stored colour and metallicity before anything is sampled. Storing
        // does not count as a request, so the counts below start at zero.
        backbone.StoreSetting(msgSetCurrentColour, std::array<float, 3>{});
        backbone.StoreSetting(msgSetCurrentMetallicity, 0.0f);
        auto* layer = dynamic_cast<CLayer*>(canvas.m_LayerManager.ActiveLayer());
        ASSERT_NE(layer, nullptr);
        CPaintCell paint;
        paint.m_pxColour = CPixel(0xFF336699u);
        {
            // The inner scope ends the navigator before the rest of the set-up goes on.
            CPaintCellNav nav(&layer->PaintCellMap(), nullptr);
            nav.SetRandomCell(40, 30, &paint);
        }
        ASSERT_NE(m_pBackdrop->m_imBackdrop, nullptr);
        const gCRect beside(300, 30, 301, 31);
        CImNav(m_pBackdrop->m_imBackdrop, &beside).Fill(CPixel(0xFF112233u));
        app.m_aKeysDown = {CAppBase::kKeyOption};
    }
    void TearDown() override { app.m_aKeysDown.clear(); }

    // Takes the point by value, because LocalToDesktop converts in place and the caller's point
    // must stay local.
    gCPoint Desktop(gCPoint p) const
    {
        m_pArea->LocalToDesktop(p);
        return p;
    }
    // An Alt press with the pointer at `start`, dragged along the path and
    // released at its end: the press's code.
    long Sample(gCPoint start, std::initializer_list<gCPoint> path)
    {
        app.m_ptCursor = Desktop(start);
        for (const gCPoint& p : path)
            app.m_aPointerScript.push_back({Desktop(p), 1});
        // The flag 0 releases the button, which ends the loop. An empty path releases at the
        // start.
        app.m_aPointerScript.push_back({Desktop(path.size() ? *(path.end() - 1) : start), 0});
        const long r = Press(Stylus::Sample(float(start.x), float(start.y)));
        // A press that starts no loop leaves its moves unread, and the next press would take them
        // for its own.
        app.m_aPointerScript.clear();
        return r;
    }

    CQK3Renderer lit;
};

TEST_F(CCanvasSampleLoopTest, StartedOffThePaintingItDoesNothing)
{
    // Where the press starts decides: beginning beside the painting, the drag onto the painted
    // cell samples nothing either.
    EXPECT_EQ(Sample({300, 30}, {{40, 30}}), 0);
    EXPECT_EQ(backbone.CountOf(msgSetCurrentColour), 0);
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
}

TEST_F(CCanvasSampleLoopTest, DraggedOffThePaintingItTakesTheWindowsColourButNothingOutsideTheWindow)
{
    EXPECT_EQ(Sample({40, 30}, {{300, 30}, {700, 30}}), 0);
    // One colour from the painted cell at the start and one from the window at (300, 30). The
    // point (700, 30) lies outside the window and adds none, so the window's colour stays the
    // last.
    EXPECT_EQ(backbone.CountOf(msgSetCurrentColour), 2);
    const auto rgb = backbone.Setting<std::array<float, 3>>(msgSetCurrentColour);
    EXPECT_FLOAT_EQ(rgb[0], 0x11 / 255.0f);
    EXPECT_FLOAT_EQ(rgb[1], 0x22 / 255.0f);
    EXPECT_FLOAT_EQ(rgb[2], 0x33 / 255.0f);
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    EXPECT_TRUE(tool.m_aCalls.empty());
}
} // namespace
