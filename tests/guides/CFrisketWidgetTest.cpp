/*
 * Tests one stencil widget against a real manager and a window, canvas, backbone and clock that
 * the tests control. Most tests hang a stencil or ruler under a host widget, change it through its
 * setters, and read the result from its getters, its picture, the canvas mask or the requests the
 * backbone counted. Setters are often called with a last argument of 0 and followed by
 * RebuildContents, or with 1 when the widget is read at once. The stencils point to the manager,
 * so they have to go before it does. The last groups send stencils through stored blocks and
 * scripts, with damaged and out-of-range values too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <limits>
#include <vector>

#include "CClockService.h"
#include "CFakeScriptManager.h"
#include "CHeadlessClockService.h"
#include "CFrisketWidget.h"
#include "CImNav.h"
#include "CImNav16.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage16.h"
#include "CImage8.h"
#include "CQK3FrisketManager.h"
#include "CRawImageCodec.h"
#include "CanvasTestSupport.h"
#include "DragNoticeChecks.h"
#include "gCMemFile.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace frisketwidgettest
{
// The stencil host: a plain widget over the whole window, as widget 7 lies
// over the main backdrop.
class CStencilHost : public CWidget
{
public:
    // At 640 × 480 the host is larger than the 600 × 460 window that SetUp opens, so it covers all
    // of it.
    CStencilHost()
    {
        (void)SetVisibility(1, 0);
        (void)SetSize(640, 480, 0);
    }
    uint32_t TypeID() const override { return 0x686F7374; } // 'host'
};

// A pin as the resource makes it: a picture, hit where it is opaque.
class CPinWidget : public CImWidget
{
public:
    CPinWidget()
    {
        // Every pixel has alpha 255, so the pin can be hit anywhere in its 12 × 48 box. The
        // navigator's block ends before the picture is handed to the widget.
        auto* picture = new CImage(12, 48);
        {
            CImNav nav(picture);
            nav.Fill(CPixel(0xFFD8382Cu));
        }
        (void)SetImage(picture, 1, 0);
        (void)SetVisibility(1, 0);
    }
    uint32_t TypeID() const override { return 0x70696E20; } // 'pin '
};

// A script being recorded that keeps every placement it is asked to write.
class CPlacementScript : public CFakeScriptManager
{
public:
    // The two lists grow together, so entry i of one belongs to entry i of the other. The stencil
    // pointers are only remembered, not owned.
    long ScriptFrisketXForm(CFrisketWidgetFace* stencil, const SFrisketPlacement& placement) override
    {
        m_aStencils.push_back(stencil);
        m_aPlacements.push_back(placement);
        return 0;
    }
    std::vector<CFrisketWidgetFace*> m_aStencils;
    std::vector<SFrisketPlacement> m_aPlacements;
};

// Returns a bare pointer. The tests hand it to SetImage and never delete it themselves.
CImage8* Mask(int32_t w, int32_t h, uint8_t value)
{
    auto* image = new CImage8(w, h);
    CImNav8 nav(image);
    nav.Fill(value);
    return image;
}

// Copies the row out, so the result stays valid after the navigator and even the image are gone.
std::vector<uint8_t> Row(CImage8* image, int32_t y)
{
    CImNav8 nav(image);
    return std::vector<uint8_t>(nav.Row(y), nav.Row(y) + nav.m_nWidth);
}

// A canvas mask whose selection byte is 0xAB everywhere and stencil byte 0.
std::unique_ptr<CImage16> CanvasMask(int32_t w, int32_t h)
{
    // The high byte is the selection and the low byte the stencil's. A high byte other than 0 lets
    // a test notice a stencil that writes to the wrong half.
    auto mask = std::make_unique<CImage16>(w, h);
    CImNav16 nav(mask.get());
    nav.Fill(0xAB00);
    return mask;
}

// Gathers the rows one after another without gaps, so pixel (x, y) is found at y * width + x.
std::vector<uint16_t> Pixels(CImage16* mask)
{
    CImNav16 nav(mask);
    std::vector<uint16_t> all;
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        all.insert(all.end(), nav.Row(y), nav.Row(y) + nav.m_nWidth);
    return all;
}

uint16_t At(CImage16* mask, int32_t x, int32_t y)
{
    CImNav16 nav(mask);
    return nav.Row(y)[x];
}

// The document is 400 × 300 and a stencil's origin counts from its middle, so origin (0, 0) puts
// the centre at (200, 150). Most expected coordinates below start from that point. The manager is
// a member of this class and so is destroyed before the backdrop of the base class, which is why
// TearDown has to remove the host itself.
class CFrisketWidgetTest : public CCanvasTest
{
protected:
    // The view is placed before the host is added, and the manager gets the canvas last, before a
    // test can create a stencil that needs it to turn document points into view points.
    void SetUp() override
    {
        Window(gCRect(20, 10, 620, 470));
        Project(400, 300);
        PlaceView(100, 80);
        m_pHost = new CStencilHost;
        ASSERT_EQ(m_pBackdrop->AddChild(m_pHost, 0), 0);
        manager.SetCanvas(&canvas);
        // The stencil's notices reach nobody who objects.
        backbone.m_aAnswers[CFrisketWidget::kMsgContentChanged] = 0;
        backbone.m_aAnswers[CFrisketWidget::kMsgProtectTransform] = 0;
    }
    void TearDown() override
    {
        // The stencils go before the manager they report to.
        if (m_pHost)
            (void)m_pBackdrop->RemoveChild(m_pHost, 0);
    }

    // The manager is set before the image. The host owns the stencil from AddChild on, so a test
    // never deletes it directly. Visibility is set through CWidget by name, which passes by any
    // handling of the stencil's own, so no show notice is counted before the test starts.
    CFrisketWidget* Stencil(CImage8* image)
    {
        auto* stencil = new CFrisketWidget;
        stencil->SetManager(&manager);
        EXPECT_EQ(stencil->SetImage(image), 0);
        EXPECT_EQ(m_pHost->AddChild(stencil, 0), 0);
        (void)stencil->CWidget::SetVisibility(1, 0);
        return stencil;
    }
    // The type comes before the length. No picture is built here: a test that needs one calls
    // RebuildContents or a setter that rebuilds.
    CFrisketWidget* Ruler(float length = 200.0f)
    {
        auto* stencil = new CFrisketWidget;
        stencil->SetManager(&manager);
        EXPECT_EQ(stencil->SetType(CFrisketWidget::kTypeRuler), 0);
        EXPECT_EQ(stencil->SetRulerLength(length, 0), 0);
        EXPECT_EQ(m_pHost->AddChild(stencil, 0), 0);
        (void)stencil->CWidget::SetVisibility(1, 0);
        return stencil;
    }
    // The view is placed again after the canvas has its new scale and turn.
    void Zoom(float scale, float turns)
    {
        canvas.m_rScale = scale;
        canvas.m_rRotation = turns;
        PlaceView(100, 80);
    }
    // The pin offset counts from the stencil's centre in document units, so the two are added
    // before the manager turns the sum into a view point.
    gCRPoint PinInView(const CFrisketWidget& s) const
    {
        const gCRPoint c = s.Centre();
        return manager.TranslateCanvasToFrisket(gCRPoint(c.x + s.PinOffset().x, c.y + s.PinOffset().y));
    }
    // Goes through the parent, so the result is in backdrop coordinates and can be compared with
    // rectangles worked out from the window's place.
    static gCRect ViewRect(const CWidget* w)
    {
        gCRect r = w->ClientRect();
        w->Parent()->LocalToBackdrop(r);
        return r;
    }

    CQK3FrisketManager manager;
    CStencilHost* m_pHost = nullptr;
};

// ---------------------------------------------------------------------------
// Setters

TEST_F(CFrisketWidgetTest, SettersHoldTheirValuesInRange)
{
    CFrisketWidget* s = Stencil(Mask(200, 100, 255));
    // One row drives one setter and its getter. The lambdas capture nothing, which is what lets
    // them be kept as plain function pointers.
    struct SCase
    {
        const char* what;
        float given, stored;
        long (*set)(CFrisketWidget&, float);
        float (*get)(const CFrisketWidget&);
    };
    // Rotation wraps while scale and aspect are clamped: 1.25 turns become 0.25 and -0.25 becomes
    // 0.75. The smallest scale depends on the image: its longer side is 200, and 20 / 200 = 0.1.
    // Aspect is held between 0.1 and 10.
    const SCase cases[] = {
        {"rotation above a turn", 1.25f, 0.25f, [](CFrisketWidget& w, float v) { return w.SetRotation(v, 0, 0); },
         [](const CFrisketWidget& w) { return w.Rotation(); }},
        {"negative rotation", -0.25f, 0.75f, [](CFrisketWidget& w, float v) { return w.SetRotation(v, 0, 0); },
         [](const CFrisketWidget& w) { return w.Rotation(); }},
        {"scale below 20 units on the longer side", 0.01f, 0.1f,
         [](CFrisketWidget& w, float v) { return w.SetScale(v, 0, 0); },
         [](const CFrisketWidget& w) { return w.Scale(); }},
        {"aspect above 10", 20.0f, 10.0f, [](CFrisketWidget& w, float v) { return w.SetAspect(v, 0); },
         [](const CFrisketWidget& w) { return w.Aspect(); }},
        {"aspect 0", 0.0f, 0.1f, [](CFrisketWidget& w, float v) { return w.SetAspect(v, 0); },
         [](const CFrisketWidget& w) { return w.Aspect(); }},
    };
    for (const SCase& c : cases)
    {
        EXPECT_EQ(c.set(*s, c.given), 0) << c.what;
        EXPECT_FLOAT_EQ(c.get(*s), c.stored) << c.what;
    }
    // A value that is not a number changes nothing.
    EXPECT_EQ(s->SetScale(std::numeric_limits<float>::quiet_NaN(), 0, 0), 6);
    // Still the scale stored by the third row: the refused call returned 6 and left it alone.
    EXPECT_FLOAT_EQ(s->Scale(), 0.1f);
}

TEST_F(CFrisketWidgetTest, UnitsChangeOnlyOnRulersAndOnlyWithinTheFourUnits)
{
    CFrisketWidget* ruler = Ruler();
    CFrisketWidget* image = Stencil(Mask(64, 64, 255));
    // The setters answer 0 even for a unit they ignore, so only the getters tell. The units run
    // from 0 to 3, which makes 4 and -1 the nearest wrong values.
    EXPECT_EQ(ruler->SetUnit01(4, 0), 0);
    EXPECT_EQ(ruler->SetUnit23(-1, 0), 0);
    EXPECT_EQ(ruler->Unit01(), CFrisketWidget::kUnitPixels);
    EXPECT_EQ(ruler->Unit23(), CFrisketWidget::kUnitInches);
    EXPECT_EQ(image->SetUnit01(2, 0), 0);
    EXPECT_EQ(image->Unit01(), CFrisketWidget::kUnitPixels);
    EXPECT_EQ(ruler->SetUnit01(2, 0), 0);
    EXPECT_EQ(ruler->Unit01(), CFrisketWidget::kUnitMillimetres);
}

TEST_F(CFrisketWidgetTest, TypeZeroIsSetOnlyThroughTheImage)
{
    CFrisketWidget s;
    // Asking for the image type by hand is refused with 6, because that type comes with a source
    // image through SetImage. The refusals leave the type at none.
    EXPECT_EQ(s.SetType(CFrisketWidget::kTypeImage), 6);
    EXPECT_EQ(s.SetType(CFrisketWidget::kTypeNone), 6);
    EXPECT_EQ(s.Type(), CFrisketWidget::kTypeNone);
    EXPECT_EQ(s.SetType(CFrisketWidget::kTypeShape), 0);
    EXPECT_EQ(s.Type(), CFrisketWidget::kTypeShape);
}

TEST_F(CFrisketWidgetTest, ModesSetColourAndRestingOpacity)
{
    CFrisketWidget* s = Stencil(Mask(64, 64, 255));
    EXPECT_EQ(s->GetClientColour().Value(), 0xFFFF0909u);
    EXPECT_EQ(s->Opacity(), 180u);
    // The last row returns to mode 0, so the colour and opacity are also checked on the way back
    // to where the stencil began.
    const struct
    {
        long mode;
        uint32_t colour, opacity;
    } cases[] = {{1, 0xFFFFFFFFu, 200}, {2, 0xFF4CADFFu, 180}, {0, 0xFFFF0909u, 180}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(s->SetMode(c.mode, 0), 0);
        EXPECT_EQ(s->Mode(), c.mode);
        EXPECT_EQ(s->GetClientColour().Value(), c.colour) << c.mode;
        EXPECT_EQ(s->Opacity(), c.opacity) << c.mode;
        EXPECT_EQ(s->ModeOpacity(), c.opacity) << c.mode;
    }
}

TEST_F(CFrisketWidgetTest, TwoFlipsRestoreOriginAndPinAndTurnTheRotationTwice)
{
    CFrisketWidget* s = Stencil(Mask(64, 32, 255));
    ASSERT_EQ(s->SetOrigin(gCRPoint(12.0f, -7.0f), 0), 0);
    ASSERT_EQ(s->SetPin(gCRPoint(5.0f, 9.0f), 0), 0);
    ASSERT_EQ(s->SetRotation(0.1f, 0, 0), 0);
    const gCRPoint pinBefore = PinInView(*s);
    // Both flips go through the same steps, called through a pointer to the member. The second
    // round starts from the values the first one restored.
    for (auto flip : {&CFrisketWidget::SetFlipX, &CFrisketWidget::SetFlipY})
    {
        ASSERT_EQ((s->*flip)(1, 1), 0);
        // A mirror reverses the direction of turning, so the rotation changes sign. It is kept as
        // -0.1 here and not wrapped to 0.9 as SetRotation would do.
        EXPECT_FLOAT_EQ(s->Rotation(), -0.1f);
        // The pin point is the mirror's axis: it stays where it is.
        EXPECT_NEAR(PinInView(*s).x, pinBefore.x, 1e-3f);
        EXPECT_NEAR(PinInView(*s).y, pinBefore.y, 1e-3f);
        ASSERT_EQ((s->*flip)(0, 1), 0);
        EXPECT_FLOAT_EQ(s->Rotation(), 0.1f);
        EXPECT_FLOAT_EQ(s->Origin().x, 12.0f);
        EXPECT_FLOAT_EQ(s->Origin().y, -7.0f);
        EXPECT_FLOAT_EQ(s->PinOffset().x, 5.0f);
        EXPECT_FLOAT_EQ(s->PinOffset().y, 9.0f);
    }
}

TEST_F(CFrisketWidgetTest, ScalingOrTurningAboutThePinKeepsItsViewPosition)
{
    // A zoomed and turned view, so that the pin has to hold its place through the whole conversion
    // and not just in document units.
    Zoom(2.0f, 0.1f);
    CFrisketWidget* s = Stencil(Mask(80, 40, 255));
    ASSERT_EQ(s->SetOrigin(gCRPoint(-30.0f, 20.0f), 0), 0);
    ASSERT_EQ(s->SetPin(gCRPoint(25.0f, -15.0f), 1), 0);
    const gCRPoint before = PinInView(*s);
    // The second argument says whether to work about the pin. With 1 the origin has to move, so
    // that centre plus offset still gives the same view point after scaling or turning.
    ASSERT_EQ(s->SetScale(1.7f, 1, 1), 0);
    EXPECT_NEAR(PinInView(*s).x, before.x, 1e-2f);
    EXPECT_NEAR(PinInView(*s).y, before.y, 1e-2f);
    ASSERT_EQ(s->SetRotation(0.3f, 1, 1), 0);
    EXPECT_NEAR(PinInView(*s).x, before.x, 1e-2f);
    EXPECT_NEAR(PinInView(*s).y, before.y, 1e-2f);
    // Not about the pin, the centre stays and the pin moves.
    const gCRPoint origin = s->Origin();
    ASSERT_EQ(s->SetScale(3.0f, 0, 1), 0);
    EXPECT_FLOAT_EQ(s->Origin().x, origin.x);
    EXPECT_FLOAT_EQ(s->Origin().y, origin.y);
}

TEST_F(CFrisketWidgetTest, QuarterTurnsOfTheDocumentTurnOriginAndPin)
{
    CFrisketWidget* s = Stencil(Mask(64, 64, 255));
    ASSERT_EQ(s->SetOrigin(gCRPoint(10.0f, 4.0f), 0), 0);
    ASSERT_EQ(s->SetPin(gCRPoint(1.0f, 2.0f), 0), 0);
    // A quarter turn takes (x, y) to (-y, x): the origin (10, 4) becomes (-4, 10) and the pin (1,
    // 2) becomes (-2, 1).
    ASSERT_EQ(s->RotateDocument90(1, 0), 0);
    EXPECT_FLOAT_EQ(s->Rotation(), 0.25f);
    EXPECT_FLOAT_EQ(s->Origin().x, -4.0f);
    EXPECT_FLOAT_EQ(s->Origin().y, 10.0f);
    EXPECT_FLOAT_EQ(s->PinOffset().x, -2.0f);
    EXPECT_FLOAT_EQ(s->PinOffset().y, 1.0f);
    ASSERT_EQ(s->RotateDocument90(0, 0), 0);
    ASSERT_EQ(s->RotateDocument90(0, 0), 0);
    // Two turns back from 0.25 give -0.25, which wraps to 0.75. The origin passes (10, 4) again
    // and ends at (4, -10).
    EXPECT_FLOAT_EQ(s->Rotation(), 0.75f);
    EXPECT_FLOAT_EQ(s->Origin().x, 4.0f);
    EXPECT_FLOAT_EQ(s->Origin().y, -10.0f);
}

// ---------------------------------------------------------------------------
// Placement on the document and in the view

TEST_F(CFrisketWidgetTest, ClientAreaInCanvasBoundsTheTurnedStencil)
{
    // The area is the stencil's turned box with 2 units added on each side. For 100 × 50 about
    // (200, 150) that is 200 ± 52 and 150 ± 27. Aspect is split by its square root: scale 2 and
    // aspect 4 give a width of 100 * 2 * 2 = 400 and a height of 50 * 2 / 2 = 50, about (210,
    // 130).
    const struct
    {
        float scale, aspect, turns;
        gCRPoint origin;
        gCRect area;
    } cases[] = {
        {1.0f, 1.0f, 0.0f, gCRPoint(0.0f, 0.0f), gCRect(148, 123, 252, 177)},
        {1.0f, 1.0f, 0.25f, gCRPoint(0.0f, 0.0f), gCRect(173, 98, 227, 202)},
        {2.0f, 4.0f, 0.0f, gCRPoint(10.0f, -20.0f), gCRect(8, 103, 412, 157)},
    };
    for (const auto& c : cases)
    {
        CFrisketWidget* s = Stencil(Mask(100, 50, 255));
        ASSERT_EQ(s->SetScale(c.scale, 0, 0), 0);
        ASSERT_EQ(s->SetAspect(c.aspect, 0), 0);
        ASSERT_EQ(s->SetRotation(c.turns, 0, 0), 0);
        ASSERT_EQ(s->SetOrigin(c.origin, 0), 0);
        EXPECT_EQ(s->ClientAreaInCanvas(), c.area) << c.scale << " " << c.turns;
    }
}

TEST_F(CFrisketWidgetTest, RebuildFitsTheWidgetAroundTheStencilInTheView)
{
    CFrisketWidget* s = Stencil(Mask(100, 50, 255));
    ASSERT_EQ(s->RebuildContents(0), 0);
    // The document lies at (100, 80) of the canvas area at (20, 10).
    const gCRect place = ViewRect(s);
    // The document's middle lies at (20 + 100 + 200, 10 + 80 + 150) = (320, 240) of the window.
    // The widget reaches 50 + 4 to each side and 25 + 4 up and down, so there is a border of 4
    // pixels around the stencil.
    EXPECT_EQ(place, gCRect(266, 211, 374, 269));
    ASSERT_NE(s->Image(), nullptr);
    EXPECT_EQ(s->Image()->GetWidth(), place.Width());
    EXPECT_EQ(s->NeedsRebuild(), 0);
    // Its content changed: the pane and toolbox hear of it, and what they
    // answer is the rebuild's answer.
    EXPECT_EQ(backbone.CountOf(CFrisketWidget::kMsgContentChanged), 1);
    // The inversion below makes the picture out of date, so the next rebuild draws, sends the
    // notice again and meets this answer.
    backbone.m_aAnswers[CFrisketWidget::kMsgContentChanged] = 3;
    ASSERT_EQ(s->SetInvert(1, 0), 0);
    EXPECT_EQ(s->RebuildContents(0), 3);
}

TEST_F(CFrisketWidgetTest, AStencilFarOutsideTheViewBecomesATinyWidgetAndKeepsItsPlace)
{
    CFrisketWidget* s = Stencil(Mask(100, 50, 255));
    ASSERT_EQ(s->SetOrigin(gCRPoint(5000.0f, 0.0f), 1), 0);
    const gCRect place = ViewRect(s);
    // A 2 × 2 widget, 200 pixels left of and above the corner of the canvas area at (20, 10). The
    // distance of the stencil therefore never decides how large its picture gets.
    EXPECT_EQ(place, gCRect(20 - 200, 10 - 200, 20 - 198, 10 - 198));
    {
        // Nothing of it shows there.
        CImNav nav(s->Image());
        EXPECT_EQ(nav.Row(0)[0].Value(), 0u);
        EXPECT_EQ(nav.Row(1)[1].Value(), 0u);
    }
    EXPECT_FLOAT_EQ(s->Origin().x, 5000.0f);
    // 5000 to the right of the usual left edge at 148: the document area follows the origin and
    // not the tiny widget.
    EXPECT_EQ(s->ClientAreaInCanvas().left, 5148);
    // Back in view it takes its size again.
    ASSERT_EQ(s->SetOrigin(gCRPoint(0.0f, 0.0f), 1), 0);
    // The full size again: 100 plus a border of 4 on both sides.
    EXPECT_EQ(ViewRect(s).Width(), 108);
}

TEST_F(CFrisketWidgetTest, ThePinPointSitsOnThePinOfTheStencil)
{
    CFrisketWidget* s = Stencil(Mask(100, 50, 255));
    auto* pin = new CPinWidget;
    ASSERT_EQ(m_pHost->AddChild(pin, 0), 0);
    ASSERT_EQ(s->AttachPin(pin), 0);
    ASSERT_EQ(s->SetPin(gCRPoint(10.0f, -5.0f), 1), 0);
    const gCRect place = ViewRect(pin);
    const gCRPoint at = PinInView(*s);
    // kPinPointX and kPinPointY name the spot within the pin's picture that has to lie on the
    // pivot. The view point is rounded to the nearest pixel, so a truncating placement could be
    // one pixel off.
    EXPECT_EQ(place.left + CFrisketWidget::kPinPointX, int32_t(std::lround(at.x)));
    EXPECT_EQ(place.top + CFrisketWidget::kPinPointY, int32_t(std::lround(at.y)));
    // Deleting the stencil takes its pin along.
    const long before = m_pHost->ChildCount();
    ASSERT_EQ(s->DeleteMe(0), 0);
    EXPECT_EQ(m_pHost->ChildCount(), before - 2);
}

// Without Shift the pivot follows the pointer from (300, 300) to (320, 310), an offset of (20, 10)
// at scale 1. With Shift only the larger movement counts: (20, 8) becomes (20, 0).
TEST_F(CFrisketWidgetTest, DraggingThePinMovesThePivotAndKeepsTheStencilFirst)
{
    const struct
    {
        bool shift;
        gCPoint to;
        gCRPoint offset;
    } cases[] = {{false, gCPoint(320, 310), gCRPoint(20.0f, 10.0f)}, {true, gCPoint(320, 308), gCRPoint(20.0f, 0.0f)}};
    dragnotices::Watch(ui);
    for (const auto& c : cases)
    {
        CFrisketWidget* s = Stencil(Mask(100, 50, 255));
        auto* pin = new CPinWidget;
        ASSERT_EQ(m_pHost->AddChild(pin, 0), 0);
        ASSERT_EQ(s->AttachPin(pin), 0);
        ASSERT_EQ(s->RebuildContents(0), 0);
        // Attaching the pin and rebuilding send requests too. Clearing both lists here leaves only
        // those of the drag to be counted.
        backbone.m_aRequests.clear();
        ui.m_aRequests.clear();
        if (c.shift)
            app.m_aKeysDown.insert(CAppBase::kKeyShift);
        app.m_ptCursor = gCPoint(300, 300);
        app.m_fLButtonDown = 1;
        // The places the pointer takes while the drag asks for it. The last entry stays at the end
        // point with the button up, which is what lets the drag's loop finish.
        app.m_aPointerScript = {{gCPoint(300, 300)}, {gCPoint(310, 305)}, {c.to}, {c.to, 0}};
        CWidget* target = nullptr;
        gCPoint at(4, 44);
        // The drag runs to its end within this one call. The target goes in as null and comes back
        // as the pin.
        ASSERT_EQ(CFrisketWidget::PinMoveProc(s, pin, target, at), 0);
        EXPECT_EQ(target, pin);
        EXPECT_NEAR(s->PinOffset().x, c.offset.x, 1e-3f) << c.shift;
        EXPECT_NEAR(s->PinOffset().y, c.offset.y, 1e-3f) << c.shift;
        // The history kept the stencil once, before it changed.
        EXPECT_EQ(backbone.CountOf(CFrisketWidget::kMsgProtectTransform), 1) << c.shift;
        // The panes and pods under the pointer stepped aside as it went,
        // told its places in the main window.
        gCPoint corner;
        // The scripted pointer is in desktop coordinates while the notices use the main window's,
        // so the window's corner is subtracted.
        m_pBackdrop->LocalToDesktop(corner);
        EXPECT_TRUE(dragnotices::OneDrag(ui, &manager, gCPoint(c.to.x - corner.x, c.to.y - corner.y)));
        EXPECT_EQ(backbone.CountOf(msgLayerChanged), 0);
        // The pin is shown fully again after the drag.
        ASSERT_EQ(s->Heartbeat(), 0);
        EXPECT_EQ(pin->Opacity(), 255u);
        // Shift must not stay down after its row, and the stencil goes with its pin, so the next
        // row starts with neither.
        app.m_aKeysDown.clear();
        ASSERT_EQ(s->DeleteMe(0), 0);
    }
}

TEST_F(CFrisketWidgetTest, ARulersGripsLieAtItsEndsAcrossItsMiddle)
{
    CFrisketWidget* r = Ruler(200.0f);
    // The last argument builds the picture at once; the fill below needs it to exist.
    ASSERT_EQ(r->SetRotation(0.25f, 0, 1), 0);
    // The whole picture made opaque: only the grips' geometry decides.
    {
        CImNav nav(r->Image());
        nav.Fill(CPixel(0xFF808080u));
    }
    const gCRect place = ViewRect(r);
    const gCRPoint centre = manager.TranslateCanvasToFrisket(r->Centre());
    // Turned a quarter, the ruler runs down the view: "along" is +y.
    const struct
    {
        float along, across;
        long grip;
    } cases[] = {{95.0f, 0.0f, 1}, {-95.0f, 5.0f, 0}, {89.0f, -18.0f, 1}, {80.0f, 0.0f, -1},
                 {0.0f, 0.0f, -1},  {95.0f, 25.0f, -1}};
    for (const auto& c : cases)
    {
        // A quarter turn takes "along" to +y and "across" to -x, which is why across is subtracted
        // from x. Taking off the widget's corner gives the local point that PointInGrip expects.
        const gCPoint local(int32_t(std::lround(centre.x - c.across)) - place.left,
                            int32_t(std::lround(centre.y + c.along)) - place.top);
        EXPECT_EQ(r->PointInGrip(local), c.grip) << c.along << ", " << c.across;
    }
    // An image stencil has no grips.
    CFrisketWidget* s = Stencil(Mask(64, 64, 255));
    ASSERT_EQ(s->RebuildContents(0), 0);
    // Close to the middle of the left edge, where a ruler lying straight would have a grip.
    EXPECT_EQ(s->PointInGrip(gCPoint(2, 34)), -1);
}

TEST_F(CFrisketWidgetTest, HidingAndShowingSendsTheNoticeAndSettlesTheOpacity)
{
    CFrisketWidget* s = Stencil(Mask(64, 64, 255));
    auto* pin = new CPinWidget;
    ASSERT_EQ(m_pHost->AddChild(pin, 0), 0);
    ASSERT_EQ(s->AttachPin(pin), 0);
    // The pin is hidden and shown along with its stencil, yet the two changes send two notices in
    // all, not one for each widget.
    ASSERT_EQ(s->SetShow(0, 0, 0), 0);
    EXPECT_EQ(s->IsVisible(), 0);
    EXPECT_EQ(pin->Visible(), 0);
    ASSERT_EQ(s->SetShow(1, 0, 0), 0);
    EXPECT_EQ(s->IsVisible(), 1);
    EXPECT_EQ(ui.CountOf(CFrisketWidget::kMsgVisibilityChanged), 2);
    // Without a flash the opacity rests at the mode's.
    ASSERT_EQ(s->Heartbeat(), 0);
    EXPECT_EQ(s->Opacity(), 180u);
    // The stencil comes to the top of its siblings, its pin above it.
    EXPECT_EQ(m_pHost->GetChildIndex(pin), 0);
    EXPECT_EQ(m_pHost->GetChildIndex(s), 1);
}

// With a clock that moves only when told, each heartbeat meets an exact moment: at 0 s both are
// fully opaque, at 1 s the stencil has settled at 180 while the pin is still full, and at 3.6 s
// the pin is gone.
TEST_F(CFrisketWidgetTest, AFlashShowsTheStencilFullyThenSettlesWhileThePinFadesOut)
{
    CHeadlessClockService clock(5000000);
    // The earlier clock is kept and put back at the end, because this one is a local and must not
    // stay installed once the test has returned.
    CClockService* previous = CClockService::Install(&clock);
    CFrisketWidget* s = Stencil(Mask(64, 64, 255));
    auto* pin = new CPinWidget;
    ASSERT_EQ(m_pHost->AddChild(pin, 0), 0);
    ASSERT_EQ(s->AttachPin(pin), 0);
    ASSERT_EQ(s->MakeActive(1), 0);
    ASSERT_EQ(s->Heartbeat(), 0);
    EXPECT_EQ(s->Opacity(), 255u);
    EXPECT_EQ(pin->Opacity(), 255u);
    clock.AdvanceMilliSeconds(1000);
    ASSERT_EQ(s->Heartbeat(), 0);
    EXPECT_EQ(s->Opacity(), 180u);
    EXPECT_EQ(pin->Opacity(), 255u);
    EXPECT_EQ(pin->Visible(), 1);
    // The pin has gone by 3.5 s; the stencil rests at its mode's opacity.
    clock.AdvanceMilliSeconds(2600);
    ASSERT_EQ(s->Heartbeat(), 0);
    EXPECT_EQ(pin->Visible(), 0);
    EXPECT_EQ(s->Opacity(), 180u);
    EXPECT_EQ(s->Visible(), 1);
    // Boosted again, it shows again at the next heartbeat.
    s->BoostPin();
    ASSERT_EQ(s->Heartbeat(), 0);
    EXPECT_EQ(pin->Visible(), 1);
    EXPECT_EQ(pin->Opacity(), 255u);
    // While the pointer rests on the pin, the pin stays.
    ASSERT_EQ(m_pBackdrop->SetWidgetRolloverEnabled(1), 0);
    gCPoint over(2, 2);
    pin->LocalToDesktop(over);
    app.m_ptCursor = over;
    ASSERT_EQ(m_pBackdrop->PassRolloverTest(), 0);
    // The claim holds only with the pointer over the pin, so anything else is reported as a
    // failure rather than passed over. The 5 s that follow are longer than the whole fade.
    if (m_pBackdrop->WidgetRollover() == pin)
    {
        clock.AdvanceMilliSeconds(5000);
        ASSERT_EQ(s->Heartbeat(), 0);
        EXPECT_EQ(pin->Visible(), 1);
        EXPECT_EQ(pin->Opacity(), 255u);
    }
    else
        ADD_FAILURE() << "the pointer is not over the pin";
    CClockService::Install(previous);
}

TEST_F(CFrisketWidgetTest, ATurnedStencilInvalidatesSlicesNotItsWholeBox)
{
    CFrisketWidget* s = Stencil(Mask(240, 16, 255));
    ASSERT_EQ(s->SetRotation(0.125f, 0, 1), 0);
    // Forgets what the setup invalidated, so that only the small turn from 0.125 to 0.126 is
    // measured.
    m_pBackdrop->ResetInvalidationRegion();
    ASSERT_EQ(s->SetRotation(0.126f, 0, 1), 0);
    const gCRect box = ViewRect(s);
    const long covered = CoveredPixels(Invalid(), box);
    // A thin bar on the diagonal: the ten slices cover well under half its
    // box, but all of the bar.
    EXPECT_LT(covered, long(box.Width()) * box.Height() / 2);
    const gCRPoint centre = manager.TranslateCanvasToFrisket(s->Centre());
    // Points on the bar's own axis, which reaches 120 to either side of the centre. kTurn changes
    // turns into the radians that cos and sin take.
    for (const float t : {-110.0f, -50.0f, 0.0f, 50.0f, 110.0f})
    {
        const float a = 0.126f * CFrisketWidget::kTurn;
        EXPECT_TRUE(Covers(Invalid(), centre.x + t * std::cos(a), centre.y + t * std::sin(a))) << t;
    }
}

// ---------------------------------------------------------------------------
// The source pyramid

TEST_F(CFrisketWidgetTest, TheLevelsHalveDownToASideUnderEight)
{
    CFrisketWidget s;
    // A side of 9 halves to 5, rounded up, and 5 is under eight, so the second level is the last.
    ASSERT_EQ(s.SetImage(Mask(9, 9, 255)), 0);
    ASSERT_EQ(s.LevelCount(), 2);
    CImage8* second = s.Level(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetWidth(), 5);
    EXPECT_EQ(second->GetHeight(), 5);
    // Each pixel is the mean of four from the level above, and those beyond the edge count as 0.
    // The last column averages two of 255 with two of 0, which gives 127, and the corner has one
    // of four, which gives 63.
    EXPECT_EQ(Row(second, 0), (std::vector<uint8_t>{255, 255, 255, 255, 127}));
    EXPECT_EQ(Row(second, 4), (std::vector<uint8_t>{127, 127, 127, 127, 63}));
    EXPECT_EQ(s.Type(), CFrisketWidget::kTypeImage);
    EXPECT_EQ(s.SourceRect(), gCRect(0, 0, 9, 9));

    CFrisketWidget big;
    ASSERT_EQ(big.SetImage(Mask(100, 40, 255)), 0);
    // 100 × 40, 50 × 20, 25 × 10, 13 × 5.
    EXPECT_EQ(big.LevelCount(), 4);
}

TEST_F(CFrisketWidgetTest, ASmallMaskShowsNothingAndMasksNothing)
{
    CFrisketWidget* s = Stencil(Mask(7, 7, 255));
    // A side of 7 is already under eight, so there is no second level, and such a stencil neither
    // masks nor draws.
    EXPECT_EQ(s->LevelCount(), 1);
    auto mask = CanvasMask(400, 300);
    const std::vector<uint16_t> before = Pixels(mask.get());
    EXPECT_EQ(s->CreateMask(mask.get(), gCRect(0, 0, 400, 300)), 0);
    EXPECT_EQ(Pixels(mask.get()), before);
    ASSERT_EQ(s->RebuildContents(0), 0);
    EXPECT_EQ(backbone.CountOf(CFrisketWidget::kMsgContentChanged), 0);
}

// ---------------------------------------------------------------------------
// The mask

TEST_F(CFrisketWidgetTest, StencilsRaiseTheStencilByteToTheLargerCoverageOnly)
{
    CFrisketWidget* light = Stencil(Mask(40, 40, 100));
    CFrisketWidget* heavy = Stencil(Mask(40, 40, 200));
    // The light stencil spans x 180 to 220 and the heavy one, moved by 20, 200 to 240, so they
    // share 200 to 220.
    ASSERT_EQ(heavy->SetOrigin(gCRPoint(20.0f, 0.0f), 0), 0);
    CFrisketWidget* ruler = Ruler(100.0f);
    ASSERT_EQ(ruler->SetOrigin(gCRPoint(0.0f, 60.0f), 0), 0);
    auto mask = CanvasMask(400, 300);
    for (CFrisketWidget* s : {light, heavy, ruler})
        ASSERT_EQ(s->CreateMask(mask.get(), gCRect(0, 0, 400, 300)), 0);
    // Only the light one over (185, 150), both over (205, 150), the heavy
    // one alone over (235, 150), the ruler's middle over (200, 210).
    EXPECT_EQ(At(mask.get(), 185, 150), 0xAB00 | 100);
    EXPECT_EQ(At(mask.get(), 205, 150), 0xAB00 | 200);
    EXPECT_EQ(At(mask.get(), 235, 150), 0xAB00 | 200);
    EXPECT_EQ(At(mask.get(), 200, 210), 0xAB00 | 255);
    // The heavy one first gives the same.
    auto again = CanvasMask(400, 300);
    for (CFrisketWidget* s : {ruler, heavy, light})
        ASSERT_EQ(s->CreateMask(again.get(), gCRect(0, 0, 400, 300)), 0);
    EXPECT_EQ(Pixels(again.get()), Pixels(mask.get()));
    // The selection byte is never touched.
    for (uint16_t p : Pixels(mask.get()))
        ASSERT_EQ(p & 0xFF00, 0xAB00);
}

TEST_F(CFrisketWidgetTest, TheMaskIsWrittenOnlyInsideTheAreaAskedFor)
{
    CFrisketWidget* s = Stencil(Mask(40, 40, 255));
    auto mask = CanvasMask(400, 300);
    // The area ends at x 190, in the middle of a stencil that spans 180 to 220. Both points tested
    // below lie on the stencil, but only 185 lies in the area.
    ASSERT_EQ(s->CreateMask(mask.get(), gCRect(0, 0, 190, 300)), 0);
    EXPECT_EQ(At(mask.get(), 185, 150) & 0xFF, 255);
    EXPECT_EQ(At(mask.get(), 195, 150) & 0xFF, 0);
    // An area away from the stencil leaves the mask as it was.
    auto untouched = CanvasMask(400, 300);
    ASSERT_EQ(s->CreateMask(untouched.get(), gCRect(0, 0, 50, 50)), 0);
    EXPECT_EQ(Pixels(untouched.get()), Pixels(CanvasMask(400, 300).get()));
}

TEST_F(CFrisketWidgetTest, AnInvertedStencilCoversItsImageExceptTheMarkAndFadesAtTheEdge)
{
    // A 40 × 40 image, free but for a covered 10 × 10 square in its middle.
    CImage8* image = Mask(40, 40, 0);
    {
        CImNav8 nav(image);
        // Columns and rows 15 to 24, which lie at 195 to 205 × 145 to 155 of the document.
        for (int32_t y = 15; y < 25; ++y)
            std::memset(nav.Row(y) + 15, 255, 10);
    }
    CFrisketWidget* s = Stencil(image);
    ASSERT_EQ(s->SetInvert(1, 0), 0);
    auto mask = CanvasMask(400, 300);
    ASSERT_EQ(s->CreateMask(mask.get(), gCRect(0, 0, 400, 300)), 0);
    // The image spans 180..220 × 130..170.
    EXPECT_EQ(At(mask.get(), 185, 150) & 0xFF, 255);
    // The mark itself turns free. The next two points lie outside the image and stay free as well,
    // so inversion ends at the image's border instead of covering the rest of the document.
    EXPECT_EQ(At(mask.get(), 200, 150) & 0xFF, 0);
    EXPECT_EQ(At(mask.get(), 175, 150) & 0xFF, 0);
    EXPECT_EQ(At(mask.get(), 200, 125) & 0xFF, 0);
    // The outermost pixels fade: free at the image's first column, rising
    // inward.
    const int first = At(mask.get(), 180, 150) & 0xFF, second = At(mask.get(), 181, 150) & 0xFF;
    EXPECT_LT(first, second);
    EXPECT_LT(second, 255 + 1);
    EXPECT_EQ(first, 0);
}

TEST_F(CFrisketWidgetTest, InverseSubSampleFadesToFreeAtTheEdge)
{
    CImage8 image(4, 4);
    CImNav8 nav(&image);
    nav.Fill(0);
    const struct
    {
        // Positions are in 16.16 fixed point: 1 << 16 is one pixel and 0x8000 half of one. The
        // source is 0 everywhere, so an inner pixel inverts to 255, while the border counts as
        // free. At x 2.5 the value lies halfway between 255 and 0, which gives 128.
        int32_t x, y;
        long value;
    } cases[] = {
        {1 << 16, 1 << 16, 255},             // an inner pixel, inverted
        {0, 1 << 16, 0},                     // the first column counts free
        {(2 << 16) + 0x8000, 1 << 16, 128},  // halfway to the last column
        {3 << 16, 1 << 16, 0},               // past the last pair
        {-1, 0, 0},                          // outside
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFrisketWidget::InverseSubSample(nav, c.x, c.y), c.value) << c.x << ", " << c.y;
}

TEST_F(CFrisketWidgetTest, ARulerMasksTheSameAfterHalfATurn)
{
    // Makes a new ruler for each call and draws only that one into a fresh mask. The rulers of
    // earlier calls still hang under the host but do not reach the result.
    auto masks = [&](float turns)
    {
        CFrisketWidget* r = Ruler(120.0f);
        EXPECT_EQ(r->SetRotation(turns, 0, 0), 0);
        auto mask = CanvasMask(400, 300);
        EXPECT_EQ(r->CreateMask(mask.get(), gCRect(0, 0, 400, 300)), 0);
        return Pixels(mask.get());
    };
    const std::vector<uint16_t> straight = masks(0.0f);
    // A ruler looks the same after half a turn, so the two masks have to agree in every pixel. A
    // difference would mean that rounding depends on the direction in which the source is walked.
    EXPECT_EQ(masks(0.5f), straight);
    // 120 × 65 about (200, 150): rows 117..182 hold the bar, fully covered
    // across its middle, nothing beyond its ends.
    EXPECT_EQ(straight[150 * 400 + 200] & 0xFF, 255);
    // The bar spans x 140 to 260, so 145 is just inside and 138 just outside.
    EXPECT_EQ(straight[150 * 400 + 145] & 0xFF, 255);
    EXPECT_EQ(straight[150 * 400 + 138] & 0xFF, 0);
    EXPECT_EQ(straight[100 * 400 + 200] & 0xFF, 0);
    // Turned, it covers its own axis and nothing beyond its ends.
    const std::vector<uint16_t> turned = masks(0.1f);
    EXPECT_NE(turned, straight);
    const float a = 0.1f * CFrisketWidget::kTurn;
    // The bar reaches 60 to either side of its centre: ±40 lies well within and ±66 beyond the
    // ends.
    for (const auto& [along, covered] : {std::pair{0.0f, 255}, {40.0f, 255}, {-40.0f, 255}, {66.0f, 0}, {-66.0f, 0}})
    {
        const int32_t x = int32_t(std::lround(200.0f + along * std::cos(a)));
        const int32_t y = int32_t(std::lround(150.0f + along * std::sin(a)));
        EXPECT_EQ(turned[size_t(y) * 400 + size_t(x)] & 0xFF, covered) << along;
    }
}

TEST_F(CFrisketWidgetTest, AStronglyShrunkStencilAveragesItsSourceInsteadOfSkippingIt)
{
    // Stripes two rows high, squeezed 30 times down: each mask pixel covers
    // many stripes and takes their mean, never a single stripe.
    CImage8* image = Mask(400, 400, 0);
    {
        CImNav8 nav(image);
        // Rows 0 and 1 are covered, 2 and 3 free, and so on: four rows make one pair of stripes,
        // and the mean is about 127.
        for (int32_t y = 0; y < 400; ++y)
            if ((y / 2) % 2 == 0)
                std::memset(nav.Row(y), 255, 400);
    }
    CFrisketWidget* s = Stencil(image);
    ASSERT_EQ(s->SetScale(0.1f, 0, 0), 0);
    // The height becomes 400 * 0.1 / √10, about 12.6 pixels, so one mask row stands for some 32
    // source rows or eight pairs of stripes. Picking single source rows would give values near 0
    // or 255, outside the limits below.
    ASSERT_EQ(s->SetAspect(10.0f, 0), 0);
    auto mask = CanvasMask(400, 300);
    ASSERT_EQ(s->CreateMask(mask.get(), gCRect(0, 0, 400, 300)), 0);
    // About 126 × 13 about (200, 150).
    for (int32_t y = 146; y <= 154; ++y)
        for (int32_t x = 150; x <= 250; x += 10)
        {
            const int v = At(mask.get(), x, y) & 0xFF;
            ASSERT_GE(v, 100) << x << ", " << y;
            ASSERT_LE(v, 160) << x << ", " << y;
        }
}

TEST_F(CFrisketWidgetTest, ARulerAtAQuarterTurnSpansWholeRowsWithSoftEnds)
{
    CFrisketWidget* r = Ruler(120.0f);
    ASSERT_EQ(r->SetRotation(0.25f, 0, 0), 0);
    auto mask = CanvasMask(400, 300);
    ASSERT_EQ(r->CreateMask(mask.get(), gCRect(0, 0, 400, 300)), 0);
    const std::vector<uint16_t> p = Pixels(mask.get());
    // Upright now: 65 wide about x = 200, 120 high about y = 150. Away from
    // the top and bottom rows every row is the same whole span.
    std::vector<uint16_t> middle(p.begin() + 150 * 400, p.begin() + 151 * 400);
    for (int32_t y = 100; y < 200; ++y)
        ASSERT_TRUE(std::equal(middle.begin(), middle.end(), p.begin() + y * 400)) << y;
    int covered = 0, partial = 0;
    for (uint16_t v : middle)
    {
        covered += (v & 0xFF) == 255;
        partial += (v & 0xFF) > 0 && (v & 0xFF) < 255;
    }
    EXPECT_GE(covered, 63);
    EXPECT_LE(covered, 65);
    // At most one half-covered pixel on each side of the span.
    EXPECT_LE(partial, 2);
    EXPECT_EQ(p[85 * 400 + 200] & 0xFF, 0);
}

TEST_F(CFrisketWidgetTest, AShapeMasksNothing)
{
    CFrisketWidget* s = new CFrisketWidget;
    s->SetManager(&manager);
    ASSERT_EQ(s->SetType(CFrisketWidget::kTypeShape), 0);
    ASSERT_EQ(m_pHost->AddChild(s, 0), 0);
    auto mask = CanvasMask(400, 300);
    ASSERT_EQ(s->CreateMask(mask.get(), gCRect(0, 0, 400, 300)), 0);
    EXPECT_EQ(Pixels(mask.get()), Pixels(CanvasMask(400, 300).get()));
    // Without a source the size is 0, which leaves only the border of 2 units around the centre
    // (200, 150).
    EXPECT_EQ(s->ClientAreaInCanvas(), gCRect(198, 148, 202, 152));
}

// ---------------------------------------------------------------------------
// The picture

TEST_F(CFrisketWidgetTest, ThePictureIsTheCoverageInTheModesColourShadedByItsRelief)
{
    for (const long fast : {0L, 1L})
        for (const long mode : {0L, 1L})
        {
            // All four pairs of quick or full drawing with the red or the white mode have to meet
            // the same conditions, as the quick picture may be coarser but not different in kind.
            CFrisketWidget* s = Stencil(Mask(64, 64, 255));
            ASSERT_EQ(s->SetModeBase(mode), 0);
            ASSERT_EQ(s->SetDoFast(fast, 0), 0);
            ASSERT_EQ(s->RebuildContents(0), 0);
            CImage* picture = s->Image();
            ASSERT_NE(picture, nullptr);
            // Kept behind a pointer so that the navigator can be released before DeleteMe destroys
            // the picture it looks at.
            auto look = std::make_unique<CImNav>(picture);
            CImNav& nav = *look;
            const int32_t w = nav.m_nWidth, h = nav.m_nHeight;
            const CPixel colour = s->GetClientColour();
            // The middle is fully covered and flat: the row's colour.
            EXPECT_EQ(nav.Row(h / 2)[w / 2].A(), 255u) << fast << mode;
            // The tolerance of 30 leaves room for the shading, which may shift even a flat part a
            // little.
            EXPECT_NEAR(int(nav.Row(h / 2)[w / 2].R()), int(colour.R()), 30) << fast << mode;
            // Corners beyond the stencil are clear.
            EXPECT_EQ(nav.Row(0)[0].Value(), 0u) << fast << mode;
            EXPECT_EQ(nav.Row(h - 1)[w - 1].Value(), 0u) << fast << mode;
            // The lit upper-left edge: a red stencil goes toward white
            // there, a white one toward grey, never brighter.
            int brightest = 0;
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    if (nav.Row(y)[x].A() > 0)
                        brightest = std::max(brightest, int(nav.Row(y)[x].G()));
            if (mode == 0)
            {
                // The red of mode 0 has only 0x09 of green, so a green value above 0x40 can only
                // come from the light on the edge.
                EXPECT_GT(brightest, 0x40) << fast;
            }
            if (mode == 1)
            {
                int darkestLit = 255;
                // Row 4 is the first row of the stencil inside its border of 4 pixels, so this is
                // its upper edge. White cannot get lighter there, so the relief has to show as
                // something darker than 255.
                for (int32_t x = 4; x < w - 4; ++x)
                    darkestLit = std::min(darkestLit, int(nav.Row(4)[x].G()));
                EXPECT_LT(darkestLit, 255) << fast;
            }
            look.reset();
            EXPECT_EQ(s->DeleteMe(0), 0);
        }
}

TEST_F(CFrisketWidgetTest, ThePictureLiesWhereTheViewShowsTheDocument)
{
    // Covered on its left half only, so that a mirror shows.
    CImage8* image = Mask(40, 20, 0);
    {
        CImNav8 nav(image);
        // Covers columns 0 to 19 of the 40, which lie at x 180 to 200 of the document.
        for (int32_t y = 0; y < 20; ++y)
            std::memset(nav.Row(y), 255, 20);
    }
    const struct
    {
        float zoom, turns;
        int32_t flipH, flipV;
    } views[] = {{1.0f, 0.0f, 0, 0}, {2.0f, 0.1f, 0, 0}, {1.0f, 0.0f, 1, 0}, {1.5f, 0.3f, 1, 1}};
    CFrisketWidget* s = Stencil(image);
    for (const auto& v : views)
    {
        Zoom(v.zoom, v.turns);
        canvas.m_fFlipHorizontal = v.flipH;
        canvas.m_fFlipVertical = v.flipV;
        ASSERT_EQ(s->SetInvert(1, 0), 0); // forces a new picture
        // Only this second call rebuilds at once, so the two together draw one picture with the
        // inversion off again.
        ASSERT_EQ(s->SetInvert(0, 1), 0);
        const gCRect place = ViewRect(s);
        CImNav nav(s->Image());
        // Turns a document point into the view and then into the picture by taking off the
        // widget's corner. The same two document points are therefore tested whatever the zoom,
        // turn or mirroring of the view.
        auto alphaAt = [&](float x, float y)
        {
            const gCRPoint p = manager.TranslateCanvasToFrisket(gCRPoint(x, y));
            return nav.Row(int32_t(p.y) - place.top)[int32_t(p.x) - place.left].A();
        };
        // The document spans 180..220 × 140..160: covered left of 200.
        EXPECT_EQ(alphaAt(190.0f, 150.0f), 255u) << v.zoom << " " << v.turns << " " << v.flipH;
        EXPECT_EQ(alphaAt(210.0f, 150.0f), 0u) << v.zoom << " " << v.turns << " " << v.flipH;
    }
}

// The pictures a stencil draws, pinned: the quick one of every drag step and
// the full one at its end, upright, turned, shrunk (averaged samples),
// inverted and mirrored. Their digests were taken from the pictures as they
// were first drawn; a faster drawing must draw them alike.
TEST_F(CFrisketWidgetTest, ThePicturesStayAsTheyWereDrawn)
{
    // A soft disc with a hole off its centre and a ramp across it, so that
    // the relief has edges in every direction to show.
    auto source = []
    {
        auto* image = new CImage8(150, 120);
        CImNav8 nav(image);
        for (int32_t y = 0; y < 120; ++y)
            for (int32_t x = 0; x < 150; ++x)
            {
                const float d = std::hypot(float(x) - 75.0f, float(y) - 60.0f);
                const float hole = std::hypot(float(x) - 95.0f, float(y) - 50.0f);
                // The disc has a radius of about 55 and the hole one of about 12. Each clamp
                // between 0 and 1 leaves a soft edge one pixel wide, and the product cuts the hole
                // out of the disc. The ramp then goes from half strength at the left to nearly
                // full at the right.
                float v = std::fmin(1.0f, std::fmax(0.0f, 55.0f - d)) * std::fmin(1.0f, std::fmax(0.0f, hole - 12.0f));
                v *= 0.5f + 0.5f * float(x) / 150.0f;
                nav.Row(y)[x] = uint8_t(v * 255.0f);
            }
        return image;
    };
    const struct
    {
        const char* what;
        long fast, invert, flip;
        float scale, turns;
    } cases[] = {
        {"quick, upright", 1, 0, 0, 1.1f, 0.0f},     {"full, upright", 0, 0, 0, 1.1f, 0.0f},
        {"quick, turned", 1, 0, 0, 1.1f, 0.03f},     {"full, turned", 0, 0, 0, 1.1f, 0.03f},
        {"quick, turned more", 1, 0, 0, 0.9f, 0.3f}, {"full, shrunk", 0, 0, 0, 0.3f, 0.1f},
        {"quick, shrunk", 1, 0, 0, 0.3f, 0.1f},      {"quick, inverted", 1, 1, 0, 1.0f, 0.2f},
        {"full, inverted", 0, 1, 0, 1.0f, 0.2f},     {"quick, mirrored", 1, 0, 1, 1.3f, 0.6f},
    };
    // Maps a case's name to its digest, read from lines of the form name|digest. Renaming a case
    // therefore means renaming its line too.
    std::map<std::string, std::string> pinned;
    {
        std::ifstream in(PIGMORA_TEST_DATA "/guides/stencil-pictures.txt");
        for (std::string line; std::getline(in, line);)
            if (const size_t bar = line.find('|'); bar != std::string::npos)
                pinned[line.substr(0, bar)] = line.substr(bar + 1);
    }
    // Catches a data file that cannot be read, which gives 0 entries, as well as a case without a
    // line or a line without a case.
    ASSERT_EQ(pinned.size(), std::size(cases));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Without a manager the view is the document, in the picture's own
        // pixels; the stencil's centre is its origin.
        CFrisketWidget stencil;
        // A new source for each case, since the stencil takes the image over.
        ASSERT_EQ(stencil.SetImage(source()), 0);
        ASSERT_EQ(stencil.SetOrigin(gCRPoint(128.0f, 128.0f), 0), 0);
        ASSERT_EQ(stencil.SetScale(c.scale, 0, 0), 0);
        ASSERT_EQ(stencil.SetRotation(c.turns, 0, 0), 0);
        ASSERT_EQ(stencil.SetInvert(c.invert, 0), 0);
        ASSERT_EQ(stencil.SetFlipX(c.flip, 0), 0);
        ASSERT_EQ(stencil.SetDoFast(c.fast, 0), 0);
        CImage picture(256, 256);
        ASSERT_EQ(stencil.MakeSourceImage(&picture), 0);
        CImNav nav(&picture);
        // Each pixel adds its four bytes, lowest first, by an exclusive or and a multiplication,
        // so both the values and their order count. The start value and the factor belong to the
        // pinned digests: with either changed, none of them would match.
        uint64_t digest = 1469598103934665603ull;
        int32_t covered = 0;
        for (int32_t y = 0; y < 256; ++y)
            for (int32_t x = 0; x < 256; ++x)
            {
                const uint32_t v = nav.Row(y)[x].Value();
                covered += (v >> 24) != 0;
                for (int k = 0; k < 4; ++k)
                    digest = (digest ^ ((v >> (8 * k)) & 0xFFu)) * 1099511628211ull;
            }
        // An empty picture has a steady digest too, so this makes sure that something was drawn at
        // all.
        EXPECT_GT(covered, 500);
        char text[32];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
        // On a mismatch the message prints the case in the data file's own form, name and digest
        // with a bar between them.
        EXPECT_EQ(pinned[c.what], text) << c.what << "|" << text;
    }
}

TEST_F(CFrisketWidgetTest, APictureDrawnBeforeTheStencilIsPlacedStillCoversIt)
{
    // The manager sets the mode (which draws) before it hangs the stencil
    // under the host.
    auto* s = new CFrisketWidget;
    s->SetManager(&manager);
    ASSERT_EQ(s->SetImage(Mask(40, 40, 255)), 0);
    // This draws while the stencil has no parent, so its place in the host is not known yet. The
    // rebuild after AddChild has to put the widget where its picture belongs.
    ASSERT_EQ(s->SetMode(CFrisketWidget::kModeGuide, 0), 0);
    ASSERT_EQ(m_pHost->AddChild(s, 0), 0);
    ASSERT_EQ(s->RebuildContents(0), 0);
    const gCRect place = ViewRect(s);
    const gCRPoint middle = manager.TranslateCanvasToFrisket(gCRPoint(200.0f, 150.0f));
    CImNav nav(s->Image());
    EXPECT_EQ(nav.Row(int32_t(middle.y) - place.top)[int32_t(middle.x) - place.left].A(), 255u);
}

TEST_F(CFrisketWidgetTest, ClearingTheFastFlagDrawsOnceAtFullQuality)
{
    CFrisketWidget* s = Stencil(Mask(64, 64, 255));
    ASSERT_EQ(s->SetDoFast(1, 0), 0);
    ASSERT_EQ(s->RebuildContents(0), 0);
    // Quick pictures do not tell the pane.
    EXPECT_EQ(backbone.CountOf(CFrisketWidget::kMsgContentChanged), 0);
    // The change back to full quality draws at once, even with a last argument of 0, and this
    // picture is the one the pane hears of. Clearing a flag that is already clear sends nothing
    // more.
    ASSERT_EQ(s->SetDoFast(0, 0), 0);
    EXPECT_EQ(backbone.CountOf(CFrisketWidget::kMsgContentChanged), 1);
    ASSERT_EQ(s->SetDoFast(0, 0), 0);
    EXPECT_EQ(backbone.CountOf(CFrisketWidget::kMsgContentChanged), 1);
}

// ---------------------------------------------------------------------------
// The block

long RoundTrip(CFrisketWidget& from, CFrisketWidget& to, long withImage, gCMemFile* kept = nullptr)
{
    gCMemFile block;
    if (long r = from.SaveData(block, withImage))
        return r;
    if (kept)
        (void)kept->WriteStream(&block, 0, uint64_t(block.Length()));
    if (long r = block.Rewind())
        return r;
    return to.LoadData(block, block.Length());
}

TEST_F(CFrisketWidgetTest, ABlockCarriesTheWholePlacement)
{
    // Not handed to anything by name, but it has to exist while the block is written and read,
    // because the image item goes through it.
    CRawImageCodec codec;
    CFrisketWidget* s = Stencil(Mask(30, 20, 200));
    // Every field gets a value other than its default, so that one left out of the block would
    // show up after loading.
    ASSERT_EQ(s->SetScale(1.5f, 0, 0), 0);
    ASSERT_EQ(s->SetRotation(0.2f, 0, 0), 0);
    ASSERT_EQ(s->SetPin(gCRPoint(3.0f, 4.0f), 0), 0);
    ASSERT_EQ(s->SetOrigin(gCRPoint(-5.0f, 6.0f), 0), 0);
    ASSERT_EQ(s->SetFlipY(1, 0), 0);
    ASSERT_EQ(s->SetInvert(1, 0), 0);
    ASSERT_EQ(s->SetModeBase(2), 0);
    ASSERT_EQ(s->SetAspect(2.0f, 0), 0);
    s->SetName(gCString(u"Wave"));
    CFrisketWidget back;
    ASSERT_EQ(RoundTrip(*s, back, 1), 0);
    EXPECT_EQ(back.Type(), CFrisketWidget::kTypeImage);
    EXPECT_FLOAT_EQ(back.Scale(), 1.5f);
    EXPECT_FLOAT_EQ(back.Rotation(), s->Rotation());
    EXPECT_FLOAT_EQ(back.PinOffset().y, s->PinOffset().y);
    EXPECT_FLOAT_EQ(back.Origin().y, s->Origin().y);
    EXPECT_EQ(back.FlipY(), 1);
    EXPECT_EQ(back.Invert(), 1);
    EXPECT_EQ(back.Mode(), 2);
    EXPECT_EQ(back.GetClientColour().Value(), CFrisketWidget::kGuideColour);
    EXPECT_FLOAT_EQ(back.Aspect(), 2.0f);
    EXPECT_EQ(back.Name(), gCString(u"Wave"));
    // The id from the block is kept beside the widget's own. Taking it over would give two live
    // stencils the same id, as happens here with the original still in place.
    EXPECT_EQ(back.StoredID(), int64_t(s->UniqueID()));
    EXPECT_NE(back.UniqueID(), s->UniqueID());
    EXPECT_EQ(back.VisibleOnLoad(), 1);
    ASSERT_EQ(back.LevelCount(), s->LevelCount());
    EXPECT_EQ(Row(back.Level(0), 10), Row(s->Level(0), 10));
    // Loading brings the source levels but no picture, so the stencil still has to be drawn.
    EXPECT_EQ(back.NeedsRebuild(), 1);
}

TEST_F(CFrisketWidgetTest, ARulerWritesNoImageAndComesBackARuler)
{
    CRawImageCodec codec;
    CFrisketWidget* r = Ruler(480.0f);
    ASSERT_EQ(r->SetUnit01(3, 0), 0);
    (void)r->CWidget::SetVisibility(0, 0);
    gCMemFile kept;
    CFrisketWidget back;
    ASSERT_EQ(RoundTrip(*r, back, 1, &kept), 0);
    // The image was asked for, but a ruler has no source, so the codec is never called.
    EXPECT_EQ(codec.m_nWrites, 0);
    EXPECT_EQ(back.Type(), CFrisketWidget::kTypeRuler);
    EXPECT_FLOAT_EQ(back.RulerLength(), 480.0f);
    EXPECT_EQ(back.Unit01(), 3);
    EXPECT_EQ(back.VisibleOnLoad(), 0);
    EXPECT_EQ(back.LevelCount(), 0);
    // The block's size field counts the bytes after it: 16 items.
    ASSERT_EQ(kept.Rewind(), 0);
    uint32_t tag = 0;
    int64_t size = 0;
    ASSERT_EQ(kept.ReadUint32(tag), 0);
    ASSERT_EQ(kept.ReadInt64(size), 0);
    EXPECT_EQ(tag, CFrisketWidget::kBlockTag);
    // The tag takes 4 bytes and the size field 8, and neither counts in the size.
    EXPECT_EQ(size, kept.Length() - 12);
}

TEST_F(CFrisketWidgetTest, WithoutTheImageANewWidgetHasNoSourceAndAnOldOneKeepsItsLevels)
{
    CRawImageCodec codec;
    CFrisketWidget* s = Stencil(Mask(30, 20, 200));
    CFrisketWidget fresh;
    ASSERT_EQ(RoundTrip(*s, fresh, 0), 0);
    EXPECT_EQ(fresh.Type(), CFrisketWidget::kTypeImage);
    EXPECT_EQ(fresh.LevelCount(), 0);
    const long levels = s->LevelCount();
    // Loads a block without an image into the stencil it came from: a missing image item leaves
    // the levels alone instead of clearing them.
    ASSERT_EQ(RoundTrip(*s, *s, 0), 0);
    EXPECT_EQ(s->LevelCount(), levels);
    EXPECT_EQ(codec.m_nWrites, 0);
}

// A hand-made block: the header, then the items given.
struct SItem
{
    uint32_t tag;
    std::vector<uint8_t> payload;
    int64_t claimed = -1; // the size field, when it lies
};

// Four bytes in the machine's own order, the form in which the items below carry their numbers.
std::vector<uint8_t> Int32(int32_t v)
{
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

// Writes the items as given, even wrong ones, and rewinds for reading. It returns nothing because
// the fatal assertions of GoogleTest work only in functions without a result.
void WriteBlock(gCMemFile& file, const std::vector<SItem>& items, int64_t trailing = 0)
{
    // Adds up the bytes really written, 12 for each item's header plus its payload. A false size
    // in an item therefore leaves the block's own size right, and the trailing bytes are not
    // counted, since they lie after the block.
    int64_t total = 0;
    for (const SItem& i : items)
        total += 12 + int64_t(i.payload.size());
    ASSERT_EQ(file.WriteUint32(CFrisketWidget::kBlockTag), 0);
    ASSERT_EQ(file.WriteInt64(total), 0);
    for (const SItem& i : items)
    {
        ASSERT_EQ(file.WriteUint32(i.tag), 0);
        // 0 is a size that a test may claim, so the test for "not given" is below zero.
        ASSERT_EQ(file.WriteInt64(i.claimed >= 0 ? i.claimed : int64_t(i.payload.size())), 0);
        ASSERT_EQ(file.WriteBlock(i.payload.data(), int64_t(i.payload.size())), 0);
    }
    const std::vector<uint8_t> after(size_t(trailing), 0x5A);
    if (trailing)
    {
        ASSERT_EQ(file.WriteBlock(after.data(), trailing), 0);
    }
    ASSERT_EQ(file.Rewind(), 0);
}

TEST_F(CFrisketWidgetTest, LoadedUnitsAreHeldAndTheStoredIdIsKeptApart)
{
    gCMemFile file;
    // The units 7 and -2 are out of range and get pulled to the nearest end, 3 and 0. SetUnit01
    // and SetUnit23 ignore such values instead, so loading and setting differ here.
    WriteBlock(file, {{CFrisketWidget::kTagType, Int32(1)},
                      {CFrisketWidget::kTagUnit01, Int32(7)},
                      {CFrisketWidget::kTagUnit23, Int32(-2)},
                      {CFrisketWidget::kTagUniqueID, Int32(12)},
                      {CFrisketWidget::kTagName, {}},
                      {0xFF0038FFu, {1, 2, 3}}});
    CFrisketWidget w;
    const uint32_t own = w.UniqueID();
    ASSERT_EQ(w.LoadData(file, file.Length()), 0);
    EXPECT_EQ(w.Unit01(), 3);
    EXPECT_EQ(w.Unit23(), 0);
    EXPECT_EQ(w.StoredID(), 12);
    // The widget keeps the id it took when it was made, although the block names 12.
    EXPECT_EQ(w.UniqueID(), own);
    EXPECT_EQ(w.Type(), CFrisketWidget::kTypeRuler);
    // An unnamed stencil's name item is empty.
    EXPECT_TRUE(w.Name().IsEmpty());
    // Fields without an item keep their values.
    EXPECT_FLOAT_EQ(w.RulerLength(), 350.0f);
    EXPECT_EQ(w.Mode(), 0);
}

TEST_F(CFrisketWidgetTest, DamagedItemSizesEndTheReading)
{
    CRawImageCodec codec;
    const struct
    {
        // A size of zero is damage for the mode, which needs a number, while the name in the test
        // above may be empty.
        const char* what;
        std::vector<SItem> items;
        int64_t trailing;
    } cases[] = {
        // An image item that claims the bytes after its block: they belong
        // to whatever follows and are neither read nor allocated for.
        {"image past the block", {{CFrisketWidget::kTagScale, Int32(0)}, {CFrisketWidget::kTagImage, {1, 2, 3, 4}, 900}},
         1000},
        {"size past the stream", {{CFrisketWidget::kTagName, {0, 0, 0, 0}, int64_t(1) << 40}}, 0},
        {"size zero", {{CFrisketWidget::kTagMode, {}, 0}}, 0},
    };
    for (const auto& c : cases)
    {
        gCMemFile file;
        WriteBlock(file, c.items, c.trailing);
        CFrisketWidget w;
        // The length passed on ends with the block, as a reader of several blocks would give it,
        // although the stream goes on for another 1000 bytes in the first row.
        const int64_t length = file.Length() - c.trailing;
        EXPECT_EQ(w.LoadData(file, length), 17) << c.what;
        EXPECT_EQ(w.LevelCount(), 0) << c.what;
        // Reading must stop within the block, or the next reader of the stream would start at the
        // wrong place.
        EXPECT_LE(file.GetFilePos(), length) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Scripts

TEST_F(CFrisketWidgetTest, UpdateFromScriptHoldsWhatItSetsAndRefusesWhatIsNotANumber)
{
    CFrisketWidget* s = Stencil(Mask(200, 100, 255));
    // Loose values are pulled into range: scale 0.001 to 20 / 200 = 0.1, rotation -0.25 to 0.75,
    // aspect 50 to 10, the length 1e9 to 10000, and the units 9 and -3 to 3 and 0.
    ASSERT_EQ(s->UpdateFromScript(1, gCRPoint(4.0f, 5.0f), 0.001f, -0.25f, 50.0f, 1, 0, 1, 1e9f, 9, -3,
                                  gCRPoint(1.0f, 2.0f)),
              0);
    EXPECT_EQ(s->Mode(), 1);
    EXPECT_FLOAT_EQ(s->Origin().x, 4.0f);
    EXPECT_FLOAT_EQ(s->Scale(), 0.1f);
    EXPECT_FLOAT_EQ(s->Rotation(), 0.75f);
    EXPECT_FLOAT_EQ(s->Aspect(), 10.0f);
    EXPECT_FLOAT_EQ(s->RulerLength(), 10000.0f);
    EXPECT_EQ(s->Unit01(), 3);
    EXPECT_EQ(s->Unit23(), 0);
    EXPECT_EQ(s->FlipX(), 1);
    EXPECT_EQ(s->Invert(), 1);
    EXPECT_FLOAT_EQ(s->PinOffset().y, 2.0f);
    // The history kept the stencil first.
    EXPECT_EQ(backbone.CountOf(CFrisketWidget::kMsgProtectTransform), 1);

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The check comes before the history entry and before the first field is set. A refused call
    // therefore changes nothing, not even the mode, which was a good value, and leaves no empty
    // undo step.
    EXPECT_EQ(s->UpdateFromScript(0, gCRPoint(nan, 0.0f), 1.0f, 0.0f, 1.0f, 0, 0, 0, 100.0f, 0, 0, gCRPoint()), 6);
    EXPECT_EQ(s->UpdateFromScript(0, gCRPoint(), inf, 0.0f, 1.0f, 0, 0, 0, 100.0f, 0, 0, gCRPoint()), 6);
    EXPECT_EQ(s->Mode(), 1);
    EXPECT_FLOAT_EQ(s->Origin().x, 4.0f);
    EXPECT_EQ(backbone.CountOf(CFrisketWidget::kMsgProtectTransform), 1);
}

TEST_F(CFrisketWidgetTest, APlacementIsRecordedOnlyWhileAScriptIsRecorded)
{
    CPlacementScript script;
    backbone.m_pScript = &script;
    CFrisketWidget* s = Stencil(Mask(64, 64, 255));
    ASSERT_EQ(s->SetRotation(0.125f, 0, 0), 0);
    // A script that is playing moves stencils as well; recording those moves would write the
    // script's own steps down again.
    script.m_nState = CScriptManagerFace::kPlaying;
    ASSERT_EQ(s->ScriptXForm(), 0);
    EXPECT_TRUE(script.m_aPlacements.empty());
    script.m_nState = CScriptManagerFace::kRecording;
    ASSERT_EQ(s->ScriptXForm(), 0);
    ASSERT_EQ(script.m_aPlacements.size(), 1u);
    EXPECT_EQ(script.m_aStencils[0], static_cast<CFrisketWidgetFace*>(s));
    EXPECT_EQ(script.m_aPlacements[0].m_nUniqueID, s->UniqueID());
    EXPECT_FLOAT_EQ(script.m_aPlacements[0].m_rRotation, 0.125f);
    // The script is a local and ends with this test, while the backbone goes on to be used in
    // TearDown.
    backbone.m_pScript = nullptr;
}

TEST_F(CFrisketWidgetTest, EachStencilTakesTheNextId)
{
    // The seed is shared by all stencils of the process, and other tests move it on, so it is
    // reset to make the ids predictable.
    CFrisketWidget::m_nFrisketIDSeed = 0;
    CFrisketWidget a, b;
    EXPECT_EQ(a.UniqueID(), 0u);
    EXPECT_EQ(b.UniqueID(), 1u);
    EXPECT_EQ(CFrisketWidget::m_nFrisketIDSeed, 2);
}
} // namespace frisketwidgettest
