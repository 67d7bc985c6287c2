/*
 * Checks the drawing helpers by the pixels and effects they leave behind, and the panel colour
 * request by the tints it causes. The gloss and the cutout overlay look their pictures up by
 * resource id, so a test first puts a made-up image into the application double's pool. Those
 * images encode each pixel's origin in its value, which lets a test tell from a result pixel where
 * it was copied from.
 */
#include <memory>
#include <tuple>

#include "CImNav.h"
#include "CImNav8.h"
#include "CImWidget.h"
#include "CMaskWidget.h"
#include "CNativePath.h"
#include "CQK3Control.h"
#include "CResourcePool.h"
#include "CWidgetConstructor.h"
#include "CWidgetEffectGradient.h"
#include "CWidgetEffectTexture.h"
#include "ControlTestSupport.h"
#include "MessageIds.h"
#include "ResourceCompiler.h"
#include "gCFRef.h"
#include "gCFile.h"

namespace
{
using CQK3ControlTest = CControlFixture;

constexpr int32_t kMaskID = 130040;

// A 8 × 20 mask whose row y holds 10·y + 1, pooled as the application's.
void PoolMask(CAppDouble& app)
{
    // Twenty rows reach 10 × 19 + 1 = 191, which fits a byte. The added 1 keeps row 0 distinct
    // from pixels that were left at zero.
    CImage8* mask = FilledImage<CImage8>(8, 20, [](int32_t, int32_t y) { return uint8_t(10 * y + 1); });
    mask->SetResourceID(kMaskID);
    ASSERT_EQ(app.GetPool(eResourcePoolImages)->Add(mask), 0);
}

TEST_F(CQK3ControlTest, TheGlossTakesTheMaskFromOneRowAboveItsMiddleDown)
{
    PoolMask(app);
    // The first row fits half the widget's height less one, held to 0: 20 / 2 - 1 = 9, 3 / 2 - 1 =
    // 0, and for height 1 the result of -1 becomes 0.
    struct
    {
        int32_t height;
        int32_t firstRow; // the mask row that lands on row 0
        const char* what;
    } cases[] = {
        {20, 9, "a 20-pixel widget takes rows 9 to 19"},
        {3, 0, "a 3-pixel widget takes rows 0 to 2"},
        {1, 0, "a 1-pixel widget takes row 0"},
    };
    for (const auto& c : cases)
    {
        CMaskWidget widget;
        (void)widget.SetSize(8, c.height, 0);
        ASSERT_EQ(CQK3Control::CreateGlossEffect(&widget, kMaskID, 2), 0) << c.what;
        auto* shine = dynamic_cast<CWidgetEffectTexture*>(widget.EffectOver(2));
        ASSERT_NE(shine, nullptr) << c.what;
        EXPECT_EQ(shine->BlendMode(), 0) << c.what;
        EXPECT_EQ(shine->Colour().Value(), 0xFFFFFFFFu) << c.what;
        EXPECT_EQ(shine->Opacity(), 70) << c.what;
        auto* picture = dynamic_cast<CImage8*>(shine->Texture());
        ASSERT_NE(picture, nullptr) << c.what;
        ASSERT_EQ(picture->GetHeight(), c.height);
        CImNav8 rows(picture);
        // For height 20 only mask rows 9 to 19 are left, so 11 rows are copied and the picture's
        // rows 11 to 19 must be zero. The smaller widgets are filled completely.
        const int32_t copied = std::min(c.height, 20 - c.firstRow);
        for (int32_t y = 0; y < c.height; ++y)
            EXPECT_EQ(rows.Row(y)[3], y < copied ? uint8_t(10 * (y + c.firstRow) + 1) : 0) << c.what << " row " << y;
        // The gradient sits at 1 both here, where the shine was asked for at 2, and in the next
        // test, where it was asked for at 0.
        auto* gradient = dynamic_cast<CWidgetEffectGradient*>(widget.EffectOver(1));
        ASSERT_NE(gradient, nullptr) << c.what;
        EXPECT_EQ(gradient->Opacity(), 30) << c.what;
    }
}

TEST_F(CQK3ControlTest, WithoutAWidgetTheGlossIsRefusedAndWithoutItsMaskOnlyTheGradientIsAdded)
{
    // The casts choose between the two overloads, which a bare nullptr could not do. Both refuse a
    // null widget with 6.
    EXPECT_EQ(CQK3Control::CreateGlossEffect(static_cast<CMaskWidget*>(nullptr), kMaskID, 0), 6);
    EXPECT_EQ(CQK3Control::CreateGlossEffect(static_cast<CImWidget*>(nullptr), kMaskID, 0), 6);
    CImWidget widget;
    (void)widget.SetSize(8, 20, 0);
    // A mask that cannot be found is no failure: the call answers 0, leaves out the shine and
    // still adds the gradient.
    ASSERT_EQ(CQK3Control::CreateGlossEffect(&widget, 999999, 0), 0);
    EXPECT_EQ(widget.EffectOver(0), nullptr);
    EXPECT_NE(dynamic_cast<CWidgetEffectGradient*>(widget.EffectOver(1)), nullptr);
}

// The 9 × 9 ring of outer 1 and inner 0.5 (radii 3 and 1), and the disc of
// inner 0 (radius −1), by the values at chosen pixels.
TEST_F(CQK3ControlTest, TheAlphaCircleIsOpaqueBetweenItsRadiiAndFadesOverOnePixel)
{
    // Distances are taken from the centre (4, 4). Pixel (2, 1) is √13 ≈ 3.61 away, 0.61 beyond the
    // outer radius 3, so it keeps 0.39 × 255 ≈ 101. Pixel (3, 1) at √10 ≈ 3.16 keeps 214, and (4,
    // 0) at distance 4 is fully clear.
    struct
    {
        float inner;
        int32_t x, y;
        uint8_t value;
    } cases[] = {
        {0.5f, 4, 4, 0},   {0.5f, 5, 4, 255}, {0.5f, 7, 4, 255}, {0.5f, 2, 1, 101},
        {0.5f, 3, 1, 214}, {0.5f, 4, 0, 0},   {0.5f, 0, 0, 0},   {0.5f, 8, 8, 0},
        {0.0f, 4, 4, 0},   {0.0f, 5, 5, 0},   {0.0f, 3, 4, 0},   {0.0f, 6, 4, 255},
        {0.0f, 2, 1, 101}, {0.0f, 8, 0, 0},
    };
    for (float inner : {0.5f, 0.0f})
    {
        // Filled with 77, a value no row expects, so a pixel the helper failed to write would
        // show.
        std::unique_ptr<CImage8> image(FilledImage<CImage8>(9, 9, [](int32_t, int32_t) { return uint8_t(77); }));
        ASSERT_EQ(CQK3Control::CreateAlphaCircle(image.get(), 1.0f, inner), 0);
        CImNav8 rows(image.get());
        for (const auto& c : cases)
        {
            if (c.inner != inner)
                continue;
            EXPECT_EQ(rows.Row(c.y)[c.x], c.value) << "inner " << inner << " at " << c.x << "," << c.y;
        }
    }
}

TEST_F(CQK3ControlTest, TheAlphaCircleOfA32BitImageKeepsItsColourBytes)
{
    // Every pixel gets its own colour, so a colour byte moved or altered would be noticed. The
    // alpha of 0x80 must give way to the circle's.
    std::unique_ptr<CImage> image(FilledImage<CImage>(9, 9, [](int32_t x, int32_t y) { return 0x80123456u + x + 9 * y; }));
    ASSERT_EQ(CQK3Control::CreateAlphaCircle(image.get(), 1.0f, 0.5f), 0);
    CImNav rows(image.get());
    EXPECT_EQ(rows.Row(1)[2].Value(), (101u << 24) | ((0x123456u + 2 + 9) & 0xFFFFFF));
    // Alpha 0 at the centre still leaves the colour bytes in place; the pixel is not cleared as a
    // whole.
    EXPECT_EQ(rows.Row(4)[4].Value(), (0x123456u + 4 + 36) & 0xFFFFFF);
    EXPECT_EQ(CQK3Control::CreateAlphaCircle(nullptr, 1.0f, 0.5f), 5);
}

// A control that answers the panel colour itself, or leaves it.
class CTintedControl : public CQK3Control
{
public:
    // Decides whether the base class goes on to the tint: 0 leaves the request to it, while 1 and
    // 2 count as handled here.
    long ProcessLocalData(uint32_t, const void*, int64_t, long) override { return m_nLocal; }
    long UpdateCustomColourItems(CPixel colour, long) override
    {
        m_aTints.push_back(colour.Value());
        return 0;
    }
    long m_nLocal = 0;
    std::vector<uint32_t> m_aTints;
};

TEST_F(CQK3ControlTest, APanelColourNobodyHandledLocallyReTintsTheControl)
{
    uint32_t colour = 0xFF406080;
    const int64_t at = int64_t(reinterpret_cast<intptr_t>(&colour));
    // Local answers 0 and 2 both come back as 0, so only the list of tints shows that the second
    // one stopped the recolouring.
    for (const auto& [local, answer, tinted] : {std::tuple{0L, 0L, true}, {1L, 1L, false}, {2L, 0L, false}})
    {
        CTintedControl control;
        control.m_nLocal = local;
        EXPECT_EQ(control.ProcessData(msgPanelColour, &ui, at, 1), answer) << "local " << local;
        EXPECT_EQ(control.m_aTints, tinted ? std::vector<uint32_t>{0xFF406080} : std::vector<uint32_t>{})
            << "local " << local;
    }
    CTintedControl control;
    // The local answer is 0 again, so the missing tint is due to the message code alone.
    EXPECT_EQ(control.ProcessData(msgControlValue, &ui, at, 1), 0);
    EXPECT_TRUE(control.m_aTints.empty()) << "another code is no colour";
}

// The overlay widget is built from its resource, lies topmost over the
// parent at its size, and shows the source's corners.
TEST_F(CQK3ControlTest, TheCurvedCutoutOverlayLiesTopmostAndKeepsTheSourcesCorners)
{
    const std::string grf = restest::TempPath("cutout.grf");
    ASSERT_TRUE(restest::Compile("vers 1\nwidget imwg 130048 \"Curved Cutout Overlay\"\nint opct 0\nint xszr 1\n"
                                 "int yszr 1\nreal xsiz 1.0\nreal ysiz 1.0\n",
                                 grf));
    gCFile file;
    gCString path;
    CNativePath::ToString(grf.data(), grf.size(), path);
    gCFRef ref(path);
    ASSERT_EQ(file.Open(&ref, 1), 0);
    // The application keeps a pointer to this local file, which is why it is taken back at the end
    // of the test before the file is destroyed.
    app.SetResources(&file, nullptr);
    // A 6 × 6 source: each 2 × 2 corner its own colour, the rest grey.
    CImage* source = FilledImage<CImage>(6, 6,
                                         [](int32_t x, int32_t y)
                                         {
                                             // The low byte records the source position as x × 16
                                             // + y, so the corner pixel (5, 5) carries 0x55 and
                                             // can be recognised at (59, 39) of the 60 × 40
                                             // overlay.
                                             if ((x < 2 || x > 3) && (y < 2 || y > 3))
                                                 return 0xFF000000u | uint32_t(x * 16 + y);
                                             return 0x80808080u;
                                         });
    source->SetResourceID(CQK3Control::kCutoutOverlayImage);
    ASSERT_EQ(app.GetPool(eResourcePoolImages)->Add(source), 0);

    // The widget kinds have to be registered before the overlay can be built from its resource.
    ASSERT_EQ(CWidgetConstructor::RegisterWidgetKinds(), 0);
    // A child that is already there, so that finding the overlay at index 0 shows it was placed in
    // front and not merely added to an empty parent.
    auto* other = new CWidget;
    ASSERT_EQ(root->AddChild(other, 0), 0);
    ASSERT_EQ(CQK3Control::CreateCurvedCutoutOverlay(root, 0), 0);
    auto* overlay = dynamic_cast<CImWidget*>(root->Child(0));
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->GetResourceID(), CQK3Control::kCutoutOverlayWidget);
    EXPECT_EQ(overlay->Width(), 60);
    EXPECT_EQ(overlay->Height(), 40);
    ASSERT_NE(overlay->Image(), nullptr);
    CImNav rows(overlay->Image());
    EXPECT_EQ(rows.Row(0)[0].Value(), 0xFF000000u);
    EXPECT_EQ(rows.Row(39)[59].Value(), 0xFF000000u | (5 * 16 + 5));
    EXPECT_EQ(rows.Row(0)[59].Value(), 0xFF000000u | (5 * 16 + 0));
    EXPECT_EQ(rows.Row(20)[30].Value(), 0x80808080u);
    // Unlike the gloss, a missing parent is not an error here: the answer is 0.
    EXPECT_EQ(CQK3Control::CreateCurvedCutoutOverlay(nullptr, 0), 0);
    app.SetResources(nullptr, nullptr);
}
} // namespace
