/*
 * Checks the canvas settings record: its defaults, its copying, the name it derives from a preset
 * path, and the curve that links the texture scale slider to a scale factor. The curve functions
 * are static and need no record: ScaleFactor goes from slider to factor, ScaleSlider goes back,
 * and RescaleSlider multiplies the factor in between. Many comparisons are exact, so a change in
 * the order of rounding can fail them even where the curve itself stays right.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "CCanvasInfo.h"
#include "CColouredPaperInfo.h"
#include "CImage8.h"

// The coloured paper pointer is the only difference expected between the two constructors. It is
// kept as the address given, so the paper is declared first and outlives both records.
TEST(CCanvasInfo, ConstructorsSetTheDefaults)
{
    CColouredPaperInfo paper;
    const CCanvasInfo plain, withPaper(&paper);
    for (const CCanvasInfo* info : {&plain, &withPaper})
    {
        EXPECT_EQ(info->m_pxPaperColour.m_nValue, 0xFFFFFFFAu);
        EXPECT_EQ(info->m_nPaperOpacity, 255);
        EXPECT_EQ(info->m_rPaperTextureScale, 0.5f);
        EXPECT_EQ(info->m_rPaperTextureDepth, 0.5f);
        EXPECT_EQ(info->m_rPaperShine, 0.3f);
        EXPECT_EQ(info->m_rPaperReflect, 0.0f);
        EXPECT_EQ(info->m_fRenderRelief, 1);
        EXPECT_TRUE(info->PresetName().IsEmpty());
        EXPECT_EQ(info->m_imPaperTexture, nullptr);
    }
    EXPECT_EQ(plain.m_pColouredPaper, nullptr);
    EXPECT_EQ(withPaper.m_pColouredPaper, &paper);
}

// Unlike a plainly constructed record, whose paper pointer is null, the shared default points at
// the shared default paper.
TEST(CCanvasInfo, TheProcessDefaultCarriesTheDefaultColouredPaper)
{
    const CCanvasInfo& d = CCanvasInfo::m_ciDefaultCanvasInfo;
    EXPECT_EQ(d.m_pColouredPaper, &CColouredPaperInfo::m_cpDefaultColouredPaper);
    EXPECT_EQ(d.m_pxPaperColour.m_nValue, 0xFFFFFFFAu);
    EXPECT_EQ(d.m_rPaperShine, 0.3f);
    EXPECT_EQ(d.m_fRenderRelief, 1);
}

// Each value set here differs from its default, so a field left out of the copying shows up. The
// texture and the paper are copied as addresses and stay shared between the records; only the name
// becomes a separate text.
TEST(CCanvasInfo, AssignmentCopiesEveryFieldAndItsOwnName)
{
    CColouredPaperInfo paper;
    CImage8 texture;
    CCanvasInfo a(&paper);
    a.m_pxPaperColour = CPixel(0x80102030u);
    a.m_nPaperOpacity = 17;
    a.m_rPaperTextureScale = 0.1f;
    a.m_rPaperTextureDepth = 0.2f;
    a.m_rPaperShine = 0.3125f;
    a.m_rPaperReflect = 0.4f;
    a.m_fRenderRelief = 0;
    a.m_csPresetName = u"Rough Watercolour";
    a.m_imPaperTexture = &texture;

    CCanvasInfo b;
    b = a;
    const CCanvasInfo c(a);
    a.m_csPresetName = u"changed"; // the copies keep their own text
    for (const CCanvasInfo* copy : {const_cast<const CCanvasInfo*>(&b), &c})
    {
        EXPECT_EQ(copy->m_pxPaperColour.m_nValue, 0x80102030u);
        EXPECT_EQ(copy->m_nPaperOpacity, 17);
        EXPECT_EQ(copy->m_rPaperTextureScale, 0.1f);
        EXPECT_EQ(copy->m_rPaperTextureDepth, 0.2f);
        EXPECT_EQ(copy->m_rPaperShine, 0.3125f);
        EXPECT_EQ(copy->m_rPaperReflect, 0.4f);
        EXPECT_EQ(copy->m_fRenderRelief, 0);
        EXPECT_EQ(std::u16string(copy->PresetName().c_str()), u"Rough Watercolour");
        EXPECT_EQ(copy->m_imPaperTexture, &texture);
        EXPECT_EQ(copy->m_pColouredPaper, &paper);
    }
}

// The folders and the .cnv ending are dropped; a name that has neither comes back whole, and an
// empty path gives an empty name.
TEST(CCanvasInfo, ThePresetNameIsTheFileNameOfThePresetPath)
{
    const struct
    {
        const char16_t* path;
        const char16_t* name;
    } cases[] = {
        {u"", u""},
        {u"/home/user/.local/share/Pigmora/Canvas Presets/Rough Watercolour.cnv", u"Rough Watercolour"},
        {u"Presets/Smooth Paper", u"Smooth Paper"},
        {u"Cold Press", u"Cold Press"},
    };
    for (const auto& c : cases)
    {
        CCanvasInfo info;
        info.m_csPresetName = c.path;
        EXPECT_EQ(std::u16string(info.PresetName().c_str()), c.name);
    }
}

// Slider 0.25 lies on the lower branch, 2 × 0.0625 + 0.5 = 0.625, and 0.75 on the upper, 4 ×
// 0.5625 = 2.25. The pair 10 and 400 shows that the curve is not cut off at slider 1.
TEST(CCanvasInfo, ScaleCurvePinnedPoints)
{
    const struct
    {
        float slider, factor;
    } cases[] = {
        {0.0f, 0.5f}, {0.25f, 0.625f}, {0.5f, 1.0f}, {0.75f, 2.25f}, {1.0f, 4.0f}, {10.0f, 400.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("slider " + std::to_string(c.slider));
        EXPECT_EQ(CCanvasInfo::ScaleFactor(c.slider), c.factor);
        EXPECT_EQ(CCanvasInfo::ScaleSlider(c.factor), c.slider);
    }
}

TEST(CCanvasInfo, InverseRoundTripsAcrossTheSlider)
{
    // Both branches and the seam between them, against the formulas taken
    // in double precision.
    for (int k = 0; k <= 1000; ++k)
    {
        const float s = float(k) / 1000.0f;
        SCOPED_TRACE("slider " + std::to_string(s));
        const double ds = s;
        const double want = ds < 0.5 ? 2 * ds * ds + 0.5 : 4 * ds * ds;
        const float f = CCanvasInfo::ScaleFactor(s);
        EXPECT_NEAR(f, want, 1e-6 * want);
        const double df = f;
        // Starts from the rounded factor, not from the exact one, so that only the error of
        // ScaleSlider itself is measured.
        const double inverse = df <= 1 ? std::sqrt((df - 0.5) * 0.5) : std::sqrt((df - 1) * 0.25 + 0.25);
        EXPECT_NEAR(CCanvasInfo::ScaleSlider(f), inverse, 1e-6);
        // Near 0 the curve is flat, and one step of a single-precision
        // factor there is worth about 2e-4 of slider.
        EXPECT_NEAR(CCanvasInfo::ScaleSlider(f), s, s < 0.05f ? 2e-4f : 2e-6f);
    }
}

TEST(CCanvasInfo, RescaleKeepsTheFactorAboveItsLeast)
{
    const struct
    {
        const char* name;
        float slider, k, want;
    } cases[] = {
        {"factor 1 doubled", 0.5f, 2.0f, 0.70710677f},
        {"factor 4 halved", 1.0f, 0.5f, std::sqrt(0.5f)},
        {"below the least factor", 0.2f, 0.1f, 0.0f},
        {"a zero load scale", 0.7f, 0.0f, 0.0f},
        {"natural size is the identity", 0.37f, 1.0f, 0.37f},
        {"natural size on the lower branch", 0.123f, 1.0f, 0.123f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CCanvasInfo::RescaleSlider(c.slider, c.k), c.want);
    }
}

// For 0.49 the lower branch would take the root of (0.49 - 0.5) × 0.5, a negative number, and the
// result would be NaN.
TEST(CCanvasInfo, FactorsBelowTheCurveGiveZeroNotANumber)
{
    for (float f : {0.49f, 0.0f, -3.0f})
    {
        SCOPED_TRACE(std::to_string(f));
        EXPECT_EQ(CCanvasInfo::ScaleSlider(f), 0.0f);
    }
}
