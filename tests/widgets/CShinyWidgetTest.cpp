/*
 * Builds pictures with a shiny widget from small flat or partly clear sources and checks single
 * pixels, whose expected colours are worked out by hand or taken from RenderPixel. One helper
 * makes a widget of the source's size with optional local lights; another rebuilds its picture and
 * reads the middle pixel. Lights come from the widget's local list or, if that is empty, from the
 * static list m_aLight, which outlives a test, so the fixture CShinyLights refills it before and
 * after. The last tests cover the message that marks pictures stale when the static list changes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "BackdropTestSupport.h"
#include "CImNav.h"
#include "CImage.h"
#include "CShinyWidget.h"
#include "MessageIds.h"
#include "PictureWidgetSupport.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace shinywidgettest
{
constexpr uint32_t kSurface = 0xFFC86432u; // red 200, green 100, blue 50

uint32_t At(CImage* image, int32_t x, int32_t y)
{
    return CImNav(image).Row(y)[x].Value();
}

// A light that shades nothing: only the ambient term lights the surface.
CLight Inactive()
{
    CLight light;
    light.m_fActive = 0;
    return light;
}

// A shiny widget of the source's size showing the source, its lights
// local when any are given.
std::unique_ptr<CShinyWidget> Shiny(CImage* source, std::initializer_list<CLight> lights = {})
{
    auto widget = std::make_unique<CShinyWidget>();
    EXPECT_EQ(widget->SetSize(source->GetWidth(), source->GetHeight(), 0), 0);
    EXPECT_EQ(widget->SetSourceImage(source, 0), 0);
    // Copied one by one, since the elements of an initializer_list are const. With no lights the
    // local list stays empty and the widget falls back on m_aLight.
    for (CLight light : lights)
        EXPECT_EQ(widget->AddLocalLight(light, 0), 0);
    return widget;
}

// The widget's picture rebuilt, and its pixel at the centre.
uint32_t Centre(CShinyWidget& widget)
{
    EXPECT_EQ(widget.MakeContents(), 0);
    return At(widget.Image(), widget.Image()->GetWidth() / 2, widget.Image()->GetHeight() / 2);
}

// Ambient light alone: channel × 13056 (white ambient of strength 0.2),
// bits 16 to 23.
uint32_t AmbientOnly(uint32_t colour, uint32_t extra = 0)
{
    const CPixel c(colour);
    // For kSurface red 200 gives 13056 × 200 >> 16 = 39, and the whole result is 0xFF271309. An
    // environment channel adds 200 times its value to the factor; at most (13056 + 51000) × 255 >>
    // 16 = 249, so the mask with 255 cuts nothing off.
    auto ch = [&](uint32_t v, uint32_t e) { return (((13056u + e) * v) >> 16) & 255u; };
    const CPixel x(extra);
    return (colour & 0xFF000000u) | ch(c.R(), 200u * x.R()) << 16 | ch(c.G(), 200u * x.G()) << 8 |
           ch(c.B(), 200u * x.B());
}

class CShinyLights : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(CShinyWidget::SetDefaultLights(), 0); }
    void TearDown() override { ASSERT_EQ(CShinyWidget::SetDefaultLights(), 0); }
};

TEST_F(CShinyLights, AFlatSourceLightsItsInteriorAlikeAndLeavesTheLastColumnClear)
{
    auto widget = Shiny(Solid(24, 16, kSurface));
    EXPECT_EQ(widget->TypeID(), 0x73797767u);
    ASSERT_EQ(widget->MakeContents(), 0);
    EXPECT_EQ(widget->m_fBlurMapStale, 0);
    EXPECT_EQ(widget->m_fContentsStale, 0);
    CImage* pic = widget->Image();
    const uint32_t lit = At(pic, 5, 5);
    // A flat source has no slope, so a single RenderPixel call with both points straight along z
    // gives the colour expected over the whole interior.
    EXPECT_EQ(lit, widget->RenderPixel(C3Point(0, 0, 16384), C3Point(0, 0, 16384), CPixel(kSurface)).Value());
    EXPECT_NE(lit, kSurface) << "the lights change the colour";
    for (int32_t y = 1; y < 16; ++y)
        for (int32_t x = 1; x < 23; ++x)
            ASSERT_EQ(At(pic, x, y), lit) << x << "," << y;
    // The last picture column samples halfway into the lit picture's
    // transparent last column.
    EXPECT_LT(At(pic, 23, 8) >> 24, 255u);
}

TEST_F(CShinyLights, TransparentSourcePixelsStayTransparent)
{
    auto* source = Solid(24, 24, kSurface);
    {
        CImNav nav(source);
        for (int32_t y = 8; y < 16; ++y)
            for (int32_t x = 8; x < 16; ++x)
                nav.Row(y)[x] = CPixel(0);
    }
    auto widget = Shiny(source);
    ASSERT_EQ(widget->MakeContents(), 0);
    EXPECT_EQ(At(widget->Image(), 12, 12), 0u);
    EXPECT_NE(At(widget->Image(), 3, 3), 0u);
}

TEST_F(CShinyLights, LocalLightsReplaceTheGlobalOnes)
{
    auto global = Shiny(Solid(16, 16, kSurface));
    const uint32_t byGlobal = Centre(*global);
    auto same = Shiny(Solid(16, 16, kSurface), {CShinyWidget::m_aLight[0], CShinyWidget::m_aLight[1]});
    EXPECT_EQ(Centre(*same), byGlobal) << "the same lights, held locally";
    // A single inactive light is enough to make the local list non-empty, which shuts out m_aLight
    // although the light itself adds nothing.
    auto one = Shiny(Solid(16, 16, kSurface), {Inactive()});
    EXPECT_EQ(Centre(*one), AmbientOnly(kSurface)) << "only the local, inactive light";
    ASSERT_EQ(one->DeleteLocalLight(0, 0), 0);
    EXPECT_EQ(one->m_fContentsStale, 1);
    EXPECT_EQ(Centre(*one), byGlobal) << "an empty local list uses the global lights";
}

TEST_F(CShinyLights, SubtractiveLightsDarkenAndInactiveOnesChangeNothing)
{
    CLight key;
    CLight taking(key);
    taking.m_fSubtract = 1;
    CLight off(key);
    off.m_fActive = 0;
    const CPixel plain(Centre(*Shiny(Solid(16, 16, kSurface), {key})));
    const CPixel darker(Centre(*Shiny(Solid(16, 16, kSurface), {key, taking})));
    EXPECT_EQ(Centre(*Shiny(Solid(16, 16, kSurface), {key, off})), plain.Value());
    // Red and green are compared with ≤, as one channel alone may stay equal after rounding or
    // clamping; the sum has to drop.
    EXPECT_LE(darker.R(), plain.R());
    EXPECT_LE(darker.G(), plain.G());
    EXPECT_LT(darker.R() + darker.G() + darker.B(), plain.R() + plain.G() + plain.B());
    EXPECT_EQ(darker.A(), 255u);
}

TEST_F(CShinyLights, VeryBrightLightGivesWhiteWithTheSourcesAlpha)
{
    // Straight on at 1.9 times the strength: three channels of about
    // 0x1E00000 each, far over the 0x3000000 of full white.
    CLight sun;
    sun.SetDirection(C3RPoint(0.0f, 0.0f, 1.0f));
    sun.SetDiffuseStrength(1.9f);
    auto widget = Shiny(Solid(16, 16, 0xC8F0F0F0u), {sun});
    // Three times 0x1E00000 is 0x5A00000, above 0x3000000, so the colour stops at white and does
    // not wrap round. The alpha, 0xC8, is the source's own.
    EXPECT_EQ(Centre(*widget), 0xC8FFFFFFu);
}

TEST_F(CShinyLights, AQuarterTurnTurnsThePictureAndTheLights)
{
    // The left half is opaque: turned a quarter, it is the top half.
    auto* source = new CImage(20, 20);
    {
        CImNav nav(source);
        // Columns 10 to 19 are not written; the checks for 0 at x = 15 and, after the turn, at y =
        // 15 need them to start clear.
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 10; ++x)
                nav.Row(y)[x] = CPixel(kSurface);
    }
    auto widget = Shiny(source);
    ASSERT_EQ(widget->MakeContents(), 0);
    EXPECT_NE(At(widget->Image(), 4, 10), 0u);
    EXPECT_EQ(At(widget->Image(), 15, 10), 0u);
    // Copied by value, since the next MakeContents works the lights out afresh for the new angle.
    const C3RPoint upright = widget->m_aWorkLight[0].m_ptDirection;
    widget->m_rAngle = float(M_PI / 2);
    widget->m_fContentsStale = 1;
    ASSERT_EQ(widget->MakeContents(), 0);
    // The turn takes an offset (x, y) from the centre to (−y, x): the opaque (−6, 0) at (4, 10)
    // goes to (0, −6), which is (10, 4). The light's direction follows the same rule below.
    EXPECT_NE(At(widget->Image(), 10, 4), 0u) << "the top half";
    EXPECT_EQ(At(widget->Image(), 10, 15), 0u);
    // Row 10 now runs along the edge between the halves, so its alpha is not fixed here, just
    // equal on both sides.
    EXPECT_EQ(At(widget->Image(), 4, 10) >> 24, At(widget->Image(), 15, 10) >> 24) << "left and right alike";
    const C3RPoint turned = widget->m_aWorkLight[0].m_ptDirection;
    EXPECT_NEAR(turned.x, -upright.y, 1e-5);
    EXPECT_NEAR(turned.y, upright.x, 1e-5);
    EXPECT_NEAR(turned.z, upright.z, 1e-6);
}

TEST_F(CShinyLights, ASmallEnvironmentIsReadInsideItsPicture)
{
    // A one-pixel environment: every reflection, wherever the normal
    // points, reads that pixel and no neighbour beyond it.
    for (uint32_t env : {0xFF102030u, 0xFFFFFFFFu})
    {
        auto widget = Shiny(Solid(16, 16, kSurface), {Inactive()});
        ASSERT_EQ(widget->SetEnvironmentMap(Solid(1, 1, env), 0), 0);
        // With the light inactive just ambient and reflection remain: for 0xFF102030 red is (13056
        // + 200 × 16) × 200 >> 16 = 49, against 39 without an environment.
        EXPECT_EQ(Centre(*widget), AmbientOnly(kSurface, env)) << std::hex << env;
    }
}

TEST(CShinyWidget, OnlyTheLightsChangedMessageMarksThePictureStale)
{
    CShinyWidget widget;
    widget.m_fContentsStale = 0;
    widget.m_fBlurMapStale = 0;
    EXPECT_EQ(widget.Message(msgLightsChanged + 1, nullptr, 0), 0);
    EXPECT_EQ(widget.m_fContentsStale, 0);
    EXPECT_EQ(widget.m_fBlurMapStale, 0);
    EXPECT_EQ(widget.Message(msgLightsChanged, nullptr, 0), 0) << "answered 0 so every shiny widget hears it";
    EXPECT_EQ(widget.m_fContentsStale, 1);
}

TEST(CShinyWidget, DefaultLightsAreTheKeyAndATintedFill)
{
    ASSERT_EQ(CShinyWidget::SetDefaultLights(), 0);
    ASSERT_EQ(CShinyWidget::SetDefaultLights(), 0);
    ASSERT_EQ(CShinyWidget::m_aLight.GetSize(), 2) << "filling again replaces the list";
    const CLight& fill = CShinyWidget::m_aLight[1];
    EXPECT_EQ(fill.m_pxColour.Value(), 0x80D0D0FFu);
    // The expected direction has unit length: (100, −100) with a third part of size 10 gives n =
    // √20100 ≈ 141.8, so x ≈ 0.705.
    const float n = std::sqrt(100.0f * 100.0f * 2 + 100.0f);
    EXPECT_NEAR(fill.m_ptDirection.x, 100.0f / n, 1e-6);
    EXPECT_NEAR(fill.m_ptDirection.y, -100.0f / n, 1e-6);
    EXPECT_FLOAT_EQ(fill.m_rPhongStrength, CShinyWidget::m_aLight[0].m_rPhongStrength);
}

class CShinyTree : public CBackdropFixture
{
};

TEST_F(CShinyTree, AGlobalLightChangeReachesEveryShinyWidgetOfTheWindow)
{
    ASSERT_EQ(CShinyWidget::SetDefaultLights(), 0);
    CAppBase::m_pMainWnd = window;
    ASSERT_EQ(backdrop->SetVisibility(1, 0), 0);
    CShinyWidget* shiny[2] = {new CShinyWidget, new CShinyWidget};
    for (CShinyWidget* s : shiny)
    {
        ASSERT_EQ(backdrop->AddChild(s, 0), 0);
        ASSERT_EQ(s->SetVisibility(1, 0), 0);
        s->m_fContentsStale = 0;
    }
    CLight extra;
    ASSERT_EQ(shiny[0]->AddLight(extra, 0), 0);
    EXPECT_EQ(CShinyWidget::m_aLight.GetSize(), 3);
    for (CShinyWidget* s : shiny)
        EXPECT_EQ(s->m_fContentsStale, 1);
    ASSERT_EQ(messages.m_aSeen.size(), 1u);
    EXPECT_EQ(messages.m_aSeen[0], (CMessageLog::SMessage{msgLightsChanged, shiny[0], ~uint64_t(0)}));
    ASSERT_EQ(shiny[1]->DeleteLight(7, 0), 0) << "an index outside the list removes nothing";
    EXPECT_EQ(CShinyWidget::m_aLight.GetSize(), 3);
    ASSERT_EQ(shiny[1]->DeleteLight(2, 0), 0);
    EXPECT_EQ(CShinyWidget::m_aLight.GetSize(), 2);
    // AddLight sent one message and the two deletes two more, the one that removed nothing
    // included. The list is back to its two default lights, so the added one does not reach later
    // tests.
    EXPECT_EQ(messages.m_aSeen.size(), 3u);
}

} // namespace shinywidgettest
