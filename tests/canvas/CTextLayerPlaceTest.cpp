// Placing a text: a new text at a click, drags that move, rotate and scale
// it, and the follow-up of resizes, quarter turns and live transforms.
#include <cmath>
#include <memory>

#include "CDynamicTransformInfo.h"
#include "MessageIds.h"
#include "SDocResize.h"
#include "STextLayerSettings.h"
#include "TextLayerTestSupport.h"

namespace
{
// The backbone with a text tool: it answers the current tool's type and,
// when it has settings, the text tool's settings.
class CTextToolBackbone : public CFakeBackbone
{
public:
    // Stands in for the text tool by answering two queries. The value argument holds the address
    // that the answer is written to, and only flag 0, a read, is handled here; the rest goes on to
    // the fake backbone.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgCurrentToolType && flag == 0)
        {
            *reinterpret_cast<int32_t*>(intptr_t(value)) = m_nTool;
            return 0;
        }
        // With m_fAnswerSettings off, the query falls through to the base class, which lets a test
        // play a tool that gives no settings.
        if (id == msgTextLayerSettings && flag == 0 && m_fAnswerSettings)
        {
            auto* s = reinterpret_cast<STextLayerSettings*>(intptr_t(value));
            s->m_rSize = m_rSize;
            s->m_csFontName = gCString();
            s->m_nFontID = 0;
            s->m_pxColour = CPixel(0xFF000000u);
            return 0;
        }
        return CFakeBackbone::ProcessData(id, data, value, flag);
    }
    int32_t m_nTool = 4919;
    bool m_fAnswerSettings = false;
    float m_rSize = 24.0f;
};
} // namespace

// Places a text through real presses and messages while CTextToolBackbone is the installed
// backbone, so the layer sees the text tool as current.
class CTextLayerPlaceTest : public CTextLayerFixture
{
protected:
    void SetUp() override
    {
        CTextLayerFixture::SetUp();
        // The replacement gets the same canvas, renderer and undo objects as the fixture's
        // backbone, so what the layer does through it reaches the objects the tests inspect.
        tool.m_pCanvas = &canvas;
        tool.m_pRenderer = &renderer;
        tool.m_pUndo = &undo;
        tool.m_pForward = &canvas;
        scopedTool = std::make_unique<CScopedBackboneModule>(&tool);
    }
    // The scope is released here, before any member or base of the fixture is destroyed.
    void TearDown() override { scopedTool.reset(); }

    // The desktop point over a document point.
    gCPoint Desktop(float x, float y)
    {
        // UnTranslate changes the point in place from document to view coordinates. It is then
        // rounded to whole pixels, since desktop points are integers, and moved to the desktop.
        gCRPoint v(x, y);
        canvas.UnTranslate(v);
        gCPoint p(int32_t(std::lround(v.x)), int32_t(std::lround(v.y)));
        m_pBackdrop->LocalToDesktop(p);
        return p;
    }
    // A press at the first document point dragged through the others and
    // released there.
    long Drag(std::initializer_list<gCRPoint> path)
    {
        // The path must hold at least one point, as its first and last are read without a check.
        // The whole drag is queued in advance because ButtonDownL follows the pointer until the
        // release and returns only then.
        const gCRPoint first = *path.begin();
        app.m_ptCursor = Desktop(first.x, first.y);
        app.m_fLButtonDown = 1;
        for (const gCRPoint& p : path)
            app.m_aPointerScript.push_back({Desktop(p.x, p.y), 1});
        const gCRPoint last = *(path.end() - 1);
        app.m_aPointerScript.push_back({Desktop(last.x, last.y), 0});
        // The press itself is passed in view coordinates, while the cursor and the script use
        // desktop coordinates; both come from the same document point.
        gCRPoint v = first;
        canvas.UnTranslate(v);
        gCPoint view(int32_t(std::lround(v.x)), int32_t(std::lround(v.y)));
        CWidget* capture = nullptr;
        return layer->ButtonDownL(m_pArea, capture, view);
    }
    // A text without character properties gives 0, so a comparison fails cleanly instead of
    // reading an empty array.
    float FirstSize()
    {
        return layer->m_Editor.m_rtText.m_aCharProps.GetSize()
                   ? layer->m_Editor.m_rtText.m_aCharProps[0].m_rSize
                   : 0.0f;
    }

    CTextToolBackbone tool;
    std::unique_ptr<CScopedBackboneModule> scopedTool;
};

TEST_F(CTextLayerPlaceTest, AClickPlacesTheFirstBaselineOnThePointAndTheLeftEdgeAtItsX)
{
    // The tool's 24 points measure an ascent of 18; a tool that does not
    // answer leaves the record's "not found" font, and the text keeps the
    // default 16 points (ascent 12).
    const struct
    {
        bool answered;
        // The top is the clicked y less the ascent: 200 - 18 = 182 with the tool's font and 200 -
        // 12 = 188 with the default.
        float top;
    } cases[] = {{true, 182.0f}, {false, 188.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answered);
        // Each row needs a new layer, since this is about the first placement of a text that is
        // still empty.
        CTextLayer fresh;
        ASSERT_EQ(fresh.SetSize(200, 100), 0);
        tool.m_fAnswerSettings = c.answered;
        fresh.SetInitialTextOrigin(gCRPoint(100, 200));
        EXPECT_EQ(fresh.m_Editor.CurrentTextLength(), 0);
        const gCRRect box = fresh.GetEditBounds();
        EXPECT_NEAR(box.left, 100.0f, 0.51f);
        EXPECT_NEAR(box.top, c.top, 0.51f);
    }
}

TEST_F(CTextLayerPlaceTest, CommandDragRotatesAndWithShiftSnapsToTwentyFourthsOfATurn)
{
    Text("AB");
    app.m_aKeysDown.insert(CAppBase::kKeyCommand);
    // About the box centre (100, 50): from due east to due south.
    ASSERT_EQ(Drag({gCRPoint(150, 50), gCRPoint(100, 100)}), 2);
    // Rotation is counted in turns, and a quarter turn clockwise on the screen reads as 0.75, not
    // 0.25.
    EXPECT_NEAR(layer->m_Editor.m_rTextRotation, 0.75f, 1e-4f);
    // The rotation is put back to 0 because a drag turns the text on from where it stands.
    layer->m_Editor.m_rTextRotation = 0;
    app.m_aKeysDown.insert(CAppBase::kKeyShift);
    ASSERT_EQ(Drag({gCRPoint(150, 50), gCRPoint(130, 90)}), 2);
    const float r = layer->m_Editor.m_rTextRotation;
    // The end point lies 30 right and 40 below the centre, about 0.852 of a turn. Times 24 that is
    // 20.46, so the snap gives 20 / 24, about 0.833, which is within half a step, 1 / 48.
    const float unsnapped = float((std::atan2(-40.0, -30.0) - M_PI) / (-2.0 * M_PI));
    EXPECT_FLOAT_EQ(r * 24.0f, std::round(r * 24.0f));
    EXPECT_NEAR(r, unsnapped, 1.0f / 48.0f);
}

TEST_F(CTextLayerPlaceTest, OptionDragScalesEveryFontSizeByTheDistance)
{
    const struct
    {
        float dx;
        float size;
    } cases[] = {{200.0f, 32.0f}, {-200.0f, 0.016f}, {-300.0f, 0.016f}};
    app.m_aKeysDown.insert(CAppBase::kKeyOption);
    canvas.m_rScale = 1.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dx);
        // The text is set anew in each row, because the sizes changed by the previous drag would
        // otherwise be scaled again.
        Text("AB");
        ASSERT_EQ(Drag({gCRPoint(50, 50), gCRPoint(50 + c.dx, 50)}), 2);
        EXPECT_NEAR(FirstSize(), c.size, c.size * 1e-3f);
    }
}

TEST_F(CTextLayerPlaceTest,
       APressJustOutsideAnEditedTextReleasedWithinFourCellsOnlyClearsTheSelection)
{
    Text("AB");
    ASSERT_EQ(layer->m_Editor.SetEditable(1), 0);
    ASSERT_EQ(layer->m_Editor.SelectText(0), 0);
    const gCRPoint origin = layer->m_Editor.m_ptTextOrigin;
    // The box spans 92 .. 109 × 42 .. 58; 30 cells right of it is outside.
    ASSERT_EQ(Drag({gCRPoint(140, 50), gCRPoint(142, 51)}), 2);
    EXPECT_TRUE(layer->m_Editor.SelectionEmpty());
    EXPECT_EQ(layer->m_Editor.m_ptTextOrigin, origin);
    // Farther than 4 cells it moves the text.
    ASSERT_EQ(Drag({gCRPoint(140, 50), gCRPoint(150, 50)}), 2);
    EXPECT_NEAR(layer->m_Editor.m_ptTextOrigin.x, origin.x + 10.0f, 1e-4f);
}

TEST_F(CTextLayerPlaceTest, AVerticalFlipMirrorsTheOriginAndNegatesTheRotation)
{
    Text("AB");
    // The origin is measured from the painting's centre, so mirroring top to bottom only changes
    // the sign of y.
    layer->m_Editor.m_ptTextOrigin = gCRPoint(0, 50);
    layer->m_Editor.m_rTextRotation = 0.1f;
    CDynamicTransformInfo flip;
    flip.m_fMirrorV = 1;
    ASSERT_EQ(layer->Transform(flip, gCRPoint(), 0), 0);
    EXPECT_FLOAT_EQ(layer->m_Editor.m_ptTextOrigin.y, -50.0f);
    // Negating 0.1 gives -0.1, which is kept in the range of one turn as 0.9.
    EXPECT_NEAR(layer->m_Editor.m_rTextRotation, 0.9f, 1e-6f);
}

TEST_F(CTextLayerPlaceTest, AResizeAddingCellsOnTheLeftWithoutScalingKeepsTheTextOverTheSamePaint)
{
    Text("AB");
    const gCRRect before = layer->GetEditBounds();
    SDocResize d;
    d.m_nWidth = 300;
    d.m_nHeight = 100;
    // The paint moves right by 100, but the centre moves only from 100 to 150. The origin
    // therefore has to gain 50 for the text to follow the paint, and the box ends up 100 farther
    // right.
    d.m_ptOffset = gCPoint(100, 0);
    ASSERT_EQ(layer->Resize(&d), 0);
    ASSERT_EQ(layer->Width(), 300);
    const gCRRect after = layer->GetEditBounds();
    EXPECT_FLOAT_EQ(after.left, before.left + 100.0f);
    EXPECT_FLOAT_EQ(after.top, before.top);
}

TEST_F(CTextLayerPlaceTest, AQuarterTurnOfTheDocumentTurnsTheText)
{
    const struct
    {
        long clockwise;
        float rotation;
    } cases[] = {{1, 0.75f}, {0, 0.25f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.clockwise);
        CTextLayer turned;
        ASSERT_EQ(turned.SetSize(200, 100), 0);
        // The qualified call uses the plain widget's SetText even if the editor overrides it.
        ASSERT_EQ(turned.m_Editor.CRichTextWidget::SetText(gCString("AB"), 1), 0);
        ASSERT_EQ(turned.RotateDocument90(c.clockwise), 0);
        EXPECT_FLOAT_EQ(turned.m_Editor.m_rTextRotation, c.rotation);
        // The layer's sides trade places, 200 by 100 becoming 100 by 200, along with the turn of
        // the text.
        EXPECT_EQ(turned.Size(), gCPoint(100, 200));
    }
}

TEST_F(CTextLayerPlaceTest, PlacementOfALayerWithALockedPositionIsRefused)
{
    Text("AB");
    layer->SetPreservePosition(1);
    CDynamicTransformInfo move;
    // An unlocked text would move by 10, so the origin still at 0 shows the refusal; the result of
    // the call isn't looked at.
    move.m_rOffsetX = 10;
    (void)layer->Transform(move, gCRPoint(), 0);
    EXPECT_EQ(layer->m_Editor.m_ptTextOrigin, gCRPoint(0, 0));
}

TEST_F(CTextLayerPlaceTest,
       TheOverlayAttachesToTheTextBoxAndItsChangesMoveTurnAndScaleFromTheAttachedText)
{
    Text("AB");
    layer->m_Editor.m_ptTextOrigin = gCRPoint(10, 5);
    layer->m_Editor.m_rTextRotation = 0.125f;
    ASSERT_EQ(layer->m_Editor.SetEditable(1), 0);
    ASSERT_EQ(layer->SetXFormOverlay(0), 0);
    CFakeXFormOverlayManager& overlay = tool.m_XFormOverlay;
    ASSERT_EQ(overlay.m_pAttached, layer.get());
    // This is a copy, which the test edits and hands to the callback as the overlay would after
    // the user moves its handles.
    CXFormOverlayManagerFace::CXFormParams p = overlay.m_Params;
    EXPECT_EQ(p.m_nFlags, 0x87u);
    // The overlay counts rotation the other way round from the editor, so the sign changes in both
    // directions.
    EXPECT_FLOAT_EQ(p.m_rRotation, -0.125f);
    // The overlay works in painting coordinates: the centre (100, 50) plus the origin (10, 5)
    // gives (110, 55).
    EXPECT_EQ(p.m_ptOffset, gCRPoint(110, 55));
    ASSERT_NE(overlay.m_pfnCallback, nullptr);

    // Attaching has told the callback code 0: editing pauses while the overlay
    // holds the text.
    EXPECT_EQ(layer->m_Editor.m_fEditable, 0);
    tool.m_aRequests.clear();
    p.m_ptOffset = gCRPoint(120, 60);
    p.m_rScaleX = 2.0f;
    ASSERT_EQ(overlay.m_pfnCallback(layer.get(), 0, p, 2), 0);
    // The way back subtracts the centre again: (120, 60) less (100, 50) is (20, 10).
    EXPECT_EQ(layer->m_Editor.m_ptTextOrigin, gCRPoint(20, 10));
    EXPECT_FLOAT_EQ(FirstSize(), 32.0f);
    p.m_rScaleX = 3.0f;
    p.m_rRotation = -0.25f;
    ASSERT_EQ(overlay.m_pfnCallback(layer.get(), 0, p, 2), 0);
    // Scale factors are relative to the size at attachment, so 3 gives 16 × 3 = 48. Applied to the
    // already doubled text it would be 96, and each pointer move would compound the last.
    EXPECT_FLOAT_EQ(FirstSize(), 48.0f); // from the text as attached, not the scaled one
    EXPECT_FLOAT_EQ(layer->m_Editor.m_rTextRotation, 0.25f);
    long undoRequests = 0;
    for (const auto& r : tool.m_aRequests)
        undoRequests += r.m_nId == msgTextLayerUndoRequest;
    // Two changes arrived but only one request went out, so the whole overlay session is one undo
    // step.
    EXPECT_EQ(undoRequests, 1);
    ASSERT_EQ(overlay.m_pfnCallback(layer.get(), 0, p, 1), 0);
    // Code 1 ends the session and resumes the editing that was on before the overlay attached.
    EXPECT_EQ(layer->m_Editor.m_fEditable, 1);
}
