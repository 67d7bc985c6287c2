#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CColourHi.h"
#include "CImNav.h"
#include "CImNav8.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CImage8.h"
#include "CMaskWidget.h"
#include "CQK3PodColourPicker.h"
#include "CResourcePool.h"
#include "CWidgetEffectShadow.h"
#include "CWidgetEffectTexture.h"
#include "ColourPickerTestSupport.h"
#include "PaneTestSupport.h"
#include "gCFont.h"
#include "gCImageIO.h"
#include "gCMemFile.h"
#include "gCMemory.h"
#include "gCStringTable.h"

// Named: the library's tests are compiled as one unit.
namespace metaltest
{
constexpr int32_t kSliderSide = 92;
constexpr int32_t kMainSide = 206;
constexpr uint32_t kEscape = 27;

// The shared colour backbone, which also keeps every metallic value as it
// was sent (before it holds it to 0 .. 1, so that a value the drag let out
// shows) and every colour sent as red, green, blue, and can refuse colours.
class CColourBackbone : public colourtest::CColourBackbone
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        const auto* at = reinterpret_cast<const float*>(intptr_t(value));
        if (at && flag && id == msgSetCurrentMetallicity)
            m_aMetallicSent.push_back(*at);
        if (at && flag && id == msgSetCurrentColour)
        {
            m_aColours.push_back({at[0], at[1], at[2]});
            if (m_nColourAnswer)
                return m_nColourAnswer;
        }
        return colourtest::CColourBackbone::ProcessData(id, data, value, flag);
    }
    std::vector<float> m_aMetallicSent;
    std::vector<std::array<float, 3>> m_aColours;
    // What a colour set answers; the colour then stays.
    long m_nColourAnswer = 0;
};

CPixel PixelAt(CImage* image, int32_t x, int32_t y)
{
    CImNav nav(image);
    return nav.IsLocked() ? nav.Row(y)[x] : CPixel(0xDEADBEEFu);
}

// The picker with the widgets its resource would give it, made here: a
// root at (10, 20) in the test's parent holding the metal slider (a 92 x 92
// quarter ring at (208, 208)), the main area (a 206 x 206 band at (94, 94))
// and the main indicator. The pane deletes the root with itself.
class CTestPicker : public CQK3PodColourPicker
{
public:
    explicit CTestPicker(CWidget* parent)
    {
        auto* root = new CWidget;
        (void)root->SetSize(300, 300, 0);
        (void)root->SetPosition(10, 20, 0);
        (void)root->SetVisibility(1, 0);
        (void)parent->AddChild(root, 0);
        m_pRoot = root;

        m_pMetalSlider = colourtest::QuarterWidget(root, gCPoint(208, 208), kSliderSide, 29, 91);
        m_pMainArea = colourtest::QuarterWidget(root, gCPoint(94, 94), kMainSide, 94, 205);

        auto* indicator = new CWidget;
        (void)indicator->SetSize(12, 12, 0);
        (void)indicator->SetVisibility(1, 0);
        (void)root->AddChild(indicator, 0);
        m_pMainIndicator = indicator;
    }
    using CQK3PodColourPicker::ActivateCustomPicker;
    using CQK3PodColourPicker::AddTraceLabel;
};

// Writes a picture as a PNG file; the path, empty when it could not be
// written.
std::string WritePicture(const std::string& name, CImage& picture)
{
    const std::string path = restest::TempPath(name);
    gCString text;
    if (!CNativePath::ToString(path.data(), path.size(), text) ||
        gCImageIO::WriteImage(text, picture, gCString(u"PNG"), gCImageIO::m_sDefaultSaveParams))
        return std::string();
    return path;
}

// Counts the blocks asked of the heap at or above a size while it lives.
class CLargeBlockCount
{
public:
    explicit CLargeBlockCount(unsigned long least)
    {
        s_nLeast = least;
        s_nCount = 0;
        gCMemory::m_pAllocProc = &Counted;
    }
    ~CLargeBlockCount() { gCMemory::m_pAllocProc = &gCMemory::MallocProc; }
    static long Count() { return s_nCount; }

private:
    static void* Counted(unsigned long size)
    {
        if (size >= s_nLeast)
            ++s_nCount;
        return gCMemory::MallocProc(size);
    }
    static inline unsigned long s_nLeast = 0;
    static inline long s_nCount = 0;
};

// The pane fixture with the colour backbone behind the recording one, the
// picker's texts, and a resource file whose main-area template is
// `TemplateSide` on a side (none for 0), with the label's font resource or
// without it.
template <int TemplateSide, bool LabelFont = false>
class CPickerFixture : public panetest::CPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(panetest::CPaneFixture::SetUp());
        backbone.m_pForward = &colours;
        ASSERT_EQ(m_Strings.AddEntry(CQK3PodColourPicker::kMetalLabelText, gCString(u"Shine"),
                                     gCString()),
                  0);
        ASSERT_EQ(m_Strings.AddEntry(CQK3PodColourPicker::kTraceLabelText,
                                     gCString(u"Tracing|Click to stop"), gCString()),
                  0);
        for (uint32_t id : {CQK3PodColourPicker::kUnreadablePictureText,
                            CQK3PodColourPicker::kUnusablePictureText,
                            CQK3PodColourPicker::kUnscalablePictureText})
            ASSERT_EQ(m_Strings.AddEntry(id, gCString(std::to_string(id).c_str()), gCString()), 0);
        app.SetStringTable(&m_Strings);
        picker = std::make_unique<CTestPicker>(parent);
    }
    void TearDown() override
    {
        picker.reset();
        app.SetStringTable(nullptr);
        panetest::CPaneFixture::TearDown();
    }
    std::string Resources() const override
    {
        std::string description = panetest::Description();
        if (TemplateSide > 0)
        {
            std::unique_ptr<CImage> templ(
                colourtest::QuarterPicture(TemplateSide, TemplateSide, 94, TemplateSide - 1));
            const std::string path =
                WritePicture("template-" + std::to_string(TemplateSide) + ".png", *templ);
            EXPECT_FALSE(path.empty());
            description += "imag 122321 \"Colour Picker Template\" \"" + path + "\"\n";
        }
        if (LabelFont)
        {
            // Bytes the font service takes for a font (the test's service
            // makes a synthetic face of any).
            const std::string path = restest::TempPath("label-face.ttf");
            std::ofstream(path, std::ios::binary) << std::string("true") << std::string(60, '\x07');
            description += "font 100200 \"Picker Label Face\" \"" + path + "\"\n";
        }
        return description;
    }

    // A widget's own point as the pointer's place on the desktop.
    static gCPoint OnDesktop(CWidget* widget, int32_t x, int32_t y)
    {
        gCPoint p(x, y);
        widget->LocalToDesktop(p);
        return p;
    }
    // A press at the first point, the pointer then taking the others, and
    // the release.
    void Script(CWidget* widget, std::initializer_list<gCPoint> local)
    {
        bool first = true;
        for (const gCPoint& p : local)
        {
            const gCPoint at = OnDesktop(widget, p.x, p.y);
            if (first)
                app.m_ptCursor = at;
            else
                app.m_aScript.push_back(at);
            first = false;
        }
        app.m_fLButtonDown = 1;
    }
    // Escape goes down with the heartbeat of that number (1 the first).
    void EscapeAtBeat(int beat)
    {
        auto count = std::make_shared<int>(0);
        app.m_fnBeat = [this, count, beat]
        {
            if (++*count == beat)
                app.m_aKeysDown.insert(kEscape);
        };
    }
    CImage8* Shading()
    {
        auto* effect = dynamic_cast<CWidgetEffectTexture*>(picker->MetalSlider()->EffectBetween(0));
        return effect ? dynamic_cast<CImage8*>(effect->Texture()) : nullptr;
    }
    CMaskWidget* LabelMask()
    {
        CWidget* slider = picker->MetalSlider();
        return slider->ChildCount() > 0 ? dynamic_cast<CMaskWidget*>(slider->Child(0)) : nullptr;
    }
    CImage* Main() { return picker->MainArea()->Image(); }
    void ExpectTemplateRefusal(long code)
    {
        CImage picture(kMainSide, kMainSide);
        {
            CImNav nav(&picture);
            nav.Fill(CPixel(0xFF123456u));
        }
        (void)picker->SetPickerType(0, 0);
        EXPECT_EQ(picker->ActivateCustomPicker(&picture, 0), code);
        EXPECT_EQ(picker->PickerStyle(), 2)
            << "the style switched before the template was looked at";
        EXPECT_EQ(picker->CustomPictureActive(), 0);
        EXPECT_NE(PixelAt(Main(), 100, 150).Colour(), 0x123456u);
        EXPECT_TRUE(app.m_aErrors.empty()) << "the caller reports it";
    }

    CColourBackbone colours;
    gCStringTable m_Strings;
    std::unique_ptr<CTestPicker> picker;
};

using CMetalSliderTest = CPickerFixture<kMainSide>;
using CMetalLabelFontTest = CPickerFixture<kMainSide, true>;
using CCustomPictureTest = CPickerFixture<kMainSide>;
using CCustomPictureNoTemplateTest = CPickerFixture<0>;
using CCustomPictureWrongTemplateTest = CPickerFixture<100>;

// --- The metal slider ---

TEST(CQK3PodColourPickerMetal, TheLabelIsTheTextAndThePercentRoundedHalfAwayFromZero)
{
    gCStringTable strings;
    ASSERT_EQ(
        strings.AddEntry(CQK3PodColourPicker::kMetalLabelText, gCString(u"Metal"), gCString()), 0);
    panetest::CPaneApp app;
    app.SetStringTable(&strings);
    struct SCase
    {
        float value;
        const char16_t* label;
    };
    const SCase cases[] = {
        {0.375f, u"Metal 38%"}, {0.004f, u"Metal 0%"}, {0.125f, u"Metal 13%"},
        {0.0f, u"Metal 0%"},    {1.0f, u"Metal 100%"},
    };
    for (const SCase& c : cases)
        EXPECT_TRUE(CQK3PodColourPicker::MetallicLabel(c.value) == gCString(c.label)) << c.value;
    app.SetStringTable(nullptr);
}

TEST_F(CMetalSliderTest, TheLabelIsBentOntoOneMaskAlongTheSlidersRing)
{
    ASSERT_EQ(picker->RenderMetallicPercent(0.375f, 0), 0);
    CMaskWidget* mask = LabelMask();
    ASSERT_NE(mask, nullptr) << "the label mask is the slider's topmost child";
    EXPECT_EQ(uint32_t(mask->GetResourceID()), 0x74657874u);
    EXPECT_EQ(mask->Opacity(), 140u);
    EXPECT_EQ(mask->Visible(), 1);
    EXPECT_EQ(mask->Active(), 0);
    EXPECT_EQ(mask->GetClientColour().Value(), 0xFF000000u);
    CImage8* picture = mask->Image();
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->GetWidth(), kSliderSide);
    // Lettering lies only between radii 82 and 100 of the centre 10 pixels
    // beyond the bottom-right pixel, and some lies there.
    long lettered = 0;
    {
        CImNav8 nav(picture);
        for (int32_t y = 0; y < kSliderSide; ++y)
            for (int32_t x = 0; x < kSliderSide; ++x)
                if (nav.Row(y)[x])
                {
                    ++lettered;
                    const double r =
                        std::hypot(double(kSliderSide + 9 - x), double(kSliderSide + 9 - y));
                    EXPECT_TRUE(r >= 82 && r <= 100) << x << ", " << y;
                }
    }
    EXPECT_GT(lettered, 20);

    // Made once: another value reuses the mask and the shading.
    CImage8* shading = Shading();
    ASSERT_EQ(picker->RenderMetallicPercent(0.9f, 0), 0);
    EXPECT_EQ(picker->MetalSlider()->ChildCount(), 1);
    EXPECT_EQ(LabelMask(), mask);
    EXPECT_EQ(Shading(), shading);
}

// Without its font resource (the test's other resource files have none)
// the label is still lettered above, in the interface's own face.
TEST_F(CMetalLabelFontTest, TheLabelIsSetInTheFontResourceAt18Points)
{
    ASSERT_EQ(picker->RenderMetallicPercent(0.5f, 0), 0);
    auto* face = dynamic_cast<gCFont*>(
        app.FindResourceByID(eResourcePoolFonts, CQK3PodColourPicker::kLabelFont));
    ASSERT_NE(face, nullptr) << "the resource was loaded for the label";
    EXPECT_TRUE(face->GetName() == gCString(u"Picker Label Face"));
    EXPECT_DOUBLE_EQ(face->m_rPointHeight, 18.0);
    ASSERT_NE(LabelMask(), nullptr);
    CImNav8 nav(LabelMask()->Image());
    long lettered = 0;
    for (int32_t y = 0; y < kSliderSide; ++y)
        for (int32_t x = 0; x < kSliderSide; ++x)
            lettered += nav.Row(y)[x] != 0;
    EXPECT_GT(lettered, 20);
}

// The shading is 255 below the value and 0 above it, falling linearly across
// an edge e = 0.008 / exp(r / 92) either side; pixels nearer the corner than
// 29 or beyond the slider's width are never written.
TEST_F(CMetalSliderTest, TheShadingDarkensUpToTheValueWithASoftEdge)
{
    const double r = 42.0 * std::sqrt(2.0); // the diagonal pixel (49, 49): v = 0.5
    const double e = 0.008 / std::exp(r / kSliderSide);
    struct SCase
    {
        double value;
        int32_t x, y;
        int expected;
    };
    const SCase cases[] = {
        {0.5, 31, 91, 255},         // the bottom row, v = 0
        {0.5, 91, 31, 0},           // the right column, v = 1
        {0.5 + e / 2, 49, 49, 191}, // inside the edge: 255 (1.5 e) / (2 e) = 191.25
        {0.5 - e / 2, 49, 49, 64},  // 255 (0.5 e) / (2 e) = 63.75
        {1.0, 0, 0, 0},             // beyond the width
        {1.0, 91, 91, 0},           // the corner
        {1.0, 71, 91, 0},           // radius 20
        {1.0, 62, 91, 255},         // radius 29
        {0.0, 49, 49, 0},           // the value back at 0 clears what 1 darkened
    };
    for (const SCase& c : cases)
    {
        ASSERT_EQ(picker->RenderMetallicPercent(float(c.value), 0), 0);
        CImage8* shading = Shading();
        ASSERT_NE(shading, nullptr);
        ASSERT_EQ(shading->GetWidth(), kSliderSide);
        CImNav8 nav(shading);
        EXPECT_EQ(int(nav.Row(c.y)[c.x]), c.expected) << c.value << " at " << c.x << ", " << c.y;
    }
    auto* effect = dynamic_cast<CWidgetEffectTexture*>(picker->MetalSlider()->EffectBetween(0));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Opacity(), 77);
    EXPECT_EQ(effect->Colour().Value(), 0xFF000000u);
}

TEST_F(CMetalSliderTest, ADragSetsTheAngleOfThePointerHeldToTheSlider)
{
    CWidget* slider = picker->MetalSlider();
    // Far below and left, far above and right, the diagonal twice, then
    // Escape: the point after it is not taken.
    Script(slider, {{-500, 5000}, {-500, 5000}, {5000, -5000}, {45, 45}, {45, 45}, {10, 91}});
    EscapeAtBeat(5);
    EXPECT_EQ(picker->DoMetalSliderDrag(), 2);
    ASSERT_EQ(colours.m_aMetallicSent.size(), 3u);
    EXPECT_FLOAT_EQ(colours.m_aMetallicSent[0], 0.0f);
    EXPECT_FLOAT_EQ(colours.m_aMetallicSent[1], 1.0f);
    EXPECT_FLOAT_EQ(colours.m_aMetallicSent[2], 0.5f);
    EXPECT_EQ(CBackdrop::TopModal(), nullptr) << "the drag ends its modal state";
}

TEST_F(CMetalSliderTest, TheGestureFollowsThePointerNotTheGesturesPoint)
{
    CWidget* slider = picker->MetalSlider();
    struct SCase
    {
        gCPoint pointer; // in the slider
        long state;
        size_t sets; // how many values have been set after it
        float last;
    };
    const SCase cases[] = {
        {{-900, 900}, 0, 1, 0.0f},                         // the first event always applies
        {{-900, 900}, 1, 1, 0.0f},                         // the same point again: nothing
        {{900, -900}, 1, 2, 1.0f}, {{45, 45}, 2, 2, 1.0f}, // the end: nothing
        {{900, -900}, 0, 3, 1.0f}, // a new gesture applies its first point again
    };
    for (const SCase& c : cases)
    {
        app.m_ptCursor = OnDesktop(slider, c.pointer.x, c.pointer.y);
        // The gesture's own point lies mid-slider and is not read.
        EXPECT_EQ(picker->DoMetalSliderDrag(gCPoint(250, 250), c.state), 2);
        ASSERT_EQ(colours.m_aMetallicSent.size(), c.sets) << c.state;
        EXPECT_FLOAT_EQ(colours.m_aMetallicSent.back(), c.last);
    }
    for (float v : colours.m_aMetallicSent)
        EXPECT_TRUE(v >= 0.0f && v <= 1.0f);
}

TEST_F(CMetalSliderTest, TheTraceLabelIsABentMaskWithAShadowOnTheButton)
{
    CImWidget button;
    (void)button.SetSize(kMainSide, kMainSide, 0);
    EXPECT_EQ(picker->AddTraceLabel(&button), 0);
    ASSERT_EQ(button.ChildCount(), 1);
    auto* mask = dynamic_cast<CMaskWidget*>(button.Child(0));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->Opacity(), 180u);
    EXPECT_EQ(mask->Active(), 0);
    auto* shadow = dynamic_cast<CWidgetEffectShadow*>(mask->EffectUnder(0));
    ASSERT_NE(shadow, nullptr);
    EXPECT_FLOAT_EQ(shadow->Radius(), 3.0f);
    EXPECT_EQ(shadow->Offset(), gCPoint(1, 1));
    EXPECT_EQ(shadow->Opacity(), 140);
    // The lettering lies within the outer radius round(5 W / 5.75) = 179.
    long lettered = 0;
    CImNav8 nav(mask->Image());
    ASSERT_TRUE(nav.IsLocked());
    for (int32_t y = 0; y < kMainSide; ++y)
        for (int32_t x = 0; x < kMainSide; ++x)
            if (nav.Row(y)[x])
            {
                ++lettered;
                EXPECT_LE(std::hypot(double(kMainSide + 9 - x), double(kMainSide + 9 - y)), 179.0);
            }
    EXPECT_GT(lettered, 50);
}

// --- Custom pictures ---

TEST_F(CCustomPictureTest, APictureOfTheMainAreasSizeIsShownUnscaledOverWhiteInTheAreasShape)
{
    std::unique_ptr<CImage> before(new CImage(Main()));
    CImage picture(kMainSide, kMainSide);
    {
        CImNav nav(&picture);
        for (int32_t y = 0; y < kMainSide; ++y)
            for (int32_t x = 0; x < kMainSide; ++x)
                nav.Row(y)[x] = CPixel(255, x, y, 77);
        nav.Row(180)[60] = CPixel(0x00123456u); // transparent
        nav.Row(180)[61] = CPixel(0x80FF0000u); // half red
    }
    ASSERT_EQ(picker->ActivateCustomPicker(&picture, 0), 0);
    EXPECT_EQ(picker->CustomPictureActive(), 1);
    EXPECT_EQ(picker->MainIndicator()->Visible(), 0);
    struct SCase
    {
        int32_t x, y;
        uint32_t colour;
    };
    const SCase cases[] = {
        {100, 150, 0x64964D}, // the picture's own pixel, unscaled
        {205, 110, 0xCD6E4D},
        {60, 180, 0xFFFFFF}, // transparent shows white
        {61, 180, 0xFF7F7F}, // half red over white
    };
    for (const SCase& c : cases)
        EXPECT_EQ(PixelAt(Main(), c.x, c.y).Colour(), c.colour) << c.x << ", " << c.y;
    // The area's own shape stays: every alpha as it was.
    CImNav now(Main()), was(before.get());
    for (int32_t y = 0; y < kMainSide; ++y)
        for (int32_t x = 0; x < kMainSide; ++x)
            ASSERT_EQ(now.Row(y)[x].A(), was.Row(y)[x].A()) << x << ", " << y;
}

TEST_F(CCustomPictureTest, AnotherSizeIsScaledToTheMainArea)
{
    CImage picture(40, 30);
    {
        CImNav nav(&picture);
        nav.Fill(CPixel(0xFF20C040u));
    }
    ASSERT_EQ(picker->ActivateCustomPicker(&picture, 0), 0);
    EXPECT_EQ(Main()->GetWidth(), kMainSide);
    EXPECT_EQ(PixelAt(Main(), 100, 150).Colour(), 0x20C040u);
    EXPECT_EQ(PixelAt(Main(), 100, 150).A(), 255u);
    EXPECT_EQ(PixelAt(Main(), 0, 0).A(), 0u);
}

TEST_F(CCustomPictureTest, APictureBeyondWhatCanBeScaledIsRefusedBeforeAnythingIsMade)
{
    CImage huge(40000, 1);
    ASSERT_TRUE(huge.HasPixels());
    (void)picker->SetPickerType(0, 0);
    const CPixel shown = PixelAt(Main(), 100, 150);
    long result = 0;
    {
        // Nothing the size of the main area's picture or more.
        CLargeBlockCount large(size_t(kMainSide) * kMainSide * 4);
        result = picker->ActivateCustomPicker(&huge, 0);
        EXPECT_EQ(CLargeBlockCount::Count(), 0);
    }
    EXPECT_EQ(result, 24);
    ASSERT_EQ(app.m_aErrors.size(), 1u);
    EXPECT_EQ(app.m_aErrors[0], 24);
    EXPECT_TRUE(app.m_aErrorTexts[0] == gCString(u"3000000247"));
    EXPECT_EQ(picker->CustomPictureActive(), 0);
    EXPECT_EQ(picker->PickerStyle(), 0);
    EXPECT_EQ(PixelAt(Main(), 100, 150), shown);
    EXPECT_EQ(picker->ActivateCustomPicker(nullptr, 0), 24);
}

// Without a template of the main area's size the picture is not shown,
// whatever the style switch drew meanwhile.
TEST_F(CCustomPictureNoTemplateTest, WithoutTheTemplateThePictureIsNotShown)
{
    ExpectTemplateRefusal(22);
}

TEST_F(CCustomPictureWrongTemplateTest, ATemplateOfAnotherSizeRefusesThePicture)
{
    ExpectTemplateRefusal(24);
}

TEST_F(CCustomPictureTest, PicturesAreReadFromStreamsAndFailuresShown)
{
    EXPECT_EQ(picker->LoadCustomPicker(nullptr), 6);

    gCMemFile garbage;
    ASSERT_EQ(garbage.WriteBlock("not a picture at all", 20), 0);
    EXPECT_EQ(picker->LoadCustomPicker(&garbage), 0);
    ASSERT_EQ(app.m_aErrors.size(), 1u);
    EXPECT_EQ(app.m_aErrors[0], 24);
    EXPECT_TRUE(app.m_aErrorTexts[0] == gCString(u"3000000238"));
    EXPECT_EQ(picker->CustomPictureActive(), 0);

    CImage picture(50, 50);
    {
        CImNav nav(&picture);
        nav.Fill(CPixel(0xFF0000FFu));
    }
    gCMemFile png;
    ASSERT_EQ(
        gCImageIO::WriteImage(png, picture, gCString(u"PNG"), gCImageIO::m_sDefaultSaveParams), 0);
    EXPECT_EQ(picker->LoadCustomPicker(&png), 0)
        << "read from its start, wherever the stream stood";
    EXPECT_EQ(picker->CustomPictureActive(), 1);
    EXPECT_EQ(PixelAt(Main(), 100, 150).Colour(), 0x0000FFu);
    EXPECT_EQ(app.m_aErrors.size(), 1u);
}

TEST_F(CCustomPictureNoTemplateTest, APictureThatCannotBeShownIsReported)
{
    CImage picture(50, 50);
    gCMemFile png;
    ASSERT_EQ(
        gCImageIO::WriteImage(png, picture, gCString(u"PNG"), gCImageIO::m_sDefaultSaveParams), 0);
    EXPECT_EQ(picker->LoadCustomPicker(&png), 0);
    ASSERT_EQ(app.m_aErrors.size(), 1u);
    EXPECT_EQ(app.m_aErrors[0], 24);
    EXPECT_TRUE(app.m_aErrorTexts[0] == gCString(u"3000000242"));
}

// After a picture of one colour, 0x20C040, in the band: a press on the
// transparent corner and points outside change nothing, a move onto the
// band sets the colour from its pixel.
TEST_F(CCustomPictureTest, ColoursArePickedFromOpaquePixelsOnly)
{
    CImage picture(kMainSide, kMainSide);
    {
        CImNav nav(&picture);
        nav.Fill(CPixel(0xFF20C040u));
    }
    ASSERT_EQ(picker->ActivateCustomPicker(&picture, 0), 0);
    CImWidget* area = picker->MainArea();
    colours.m_State.m_colMain.SetRGB(0.25f, 0.5f, 0.75f);

    Script(area, {{0, 0}, {0, 0}, {-30, 400}, {55, 205}, {55, 205}});
    EXPECT_EQ(picker->DoCustomColourDrag(), 2);
    ASSERT_EQ(colours.m_aColours.size(), 1u);
    EXPECT_FLOAT_EQ(colours.m_aColours[0][0], 32.0f / 255.0f);
    EXPECT_FLOAT_EQ(colours.m_aColours[0][1], 192.0f / 255.0f);
    EXPECT_FLOAT_EQ(colours.m_aColours[0][2], 64.0f / 255.0f);
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);

    // Escape ends the drag before the move onto the band.
    colours.m_aColours.clear();
    Script(area, {{0, 0}, {3, 3}, {55, 205}});
    EscapeAtBeat(2);
    EXPECT_EQ(picker->DoCustomColourDrag(), 2);
    EXPECT_TRUE(colours.m_aColours.empty());
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
}

TEST_F(CCustomPictureTest, TheGesturePicksFromItsOwnPointInTheAreasParent)
{
    CImage picture(kMainSide, kMainSide);
    {
        CImNav nav(&picture);
        nav.Fill(CPixel(0xFF20C040u));
    }
    ASSERT_EQ(picker->ActivateCustomPicker(&picture, 0), 0);
    const gCPoint corner(94, 94);          // the area's transparent corner
    const gCPoint band(94 + 55, 94 + 205); // a pixel of the band
    struct SCase
    {
        gCPoint point;
        long state;
        size_t sets;
    };
    const SCase cases[] = {
        {corner, 0, 0}, {corner, 1, 0}, {band, 1, 1}, {band, 1, 1}, {corner, 2, 1}, {band, 0, 2},
    };
    for (const SCase& c : cases)
    {
        EXPECT_EQ(picker->DoCustomColourDrag(c.point, c.state), 2);
        EXPECT_EQ(colours.m_aColours.size(), c.sets)
            << c.point.x << ", " << c.point.y << " state " << c.state;
    }
}

TEST_F(CCustomPictureTest, AColourTheBackboneRefusesEndsTheDrag)
{
    CImage picture(kMainSide, kMainSide);
    {
        CImNav nav(&picture);
        nav.Fill(CPixel(0xFF20C040u));
    }
    ASSERT_EQ(picker->ActivateCustomPicker(&picture, 0), 0);
    colours.m_nColourAnswer = 5;
    Script(picker->MainArea(), {{0, 0}, {55, 205}, {60, 205}, {65, 205}});
    EXPECT_EQ(picker->DoCustomColourDrag(), 5);
    EXPECT_EQ(colours.m_aColours.size(), 1u);
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    EXPECT_EQ(picker->DoCustomColourDrag(gCPoint(94 + 55, 94 + 205), 0), 5);
}

TEST_F(CCustomPictureTest, WithoutPixelsInTheMainAreaThereIsNothingToPick)
{
    (void)picker->MainArea()->SetImage(new CImage(kMainSide, kMainSide), 0, 0);
    picker->MainArea()->Image()->DestroySurface();
    app.m_fLButtonDown = 1;
    EXPECT_EQ(picker->DoCustomColourDrag(), 0);
    EXPECT_TRUE(colours.m_aColours.empty());
}
} // namespace metaltest

// --- The pane on the resources built beside the program ---
namespace metalpanetest
{
class CMetalPaneTest : public colourtest::CColourPaneFixture
{
protected:
    CQK3PodColourPicker* Pane()
    {
        if (!m_pPane)
            m_pPane = MakePane<CQK3PodColourPicker>();
        return m_pPane;
    }
    CQK3PodColourPicker* m_pPane = nullptr;
};

// The masks among a widget's children.
long MaskChildren(CWidget& widget)
{
    long masks = 0;
    for (long k = 0; k < widget.ChildCount(); ++k)
        masks += dynamic_cast<CMaskWidget*>(widget.Child(k)) != nullptr;
    return masks;
}

// The pane's own resources carry the template, the label's font and the
// trace button: its label is made when the button first shows, in trace
// mode, and kept for every later showing; the slider follows the
// backbone's metallic value, and pictures arrive as messages.
TEST_F(CMetalPaneTest, TheRealPaneLabelsItsButtonsAndTakesPicturesByMessage)
{
    ASSERT_NE(Pane(), nullptr);
    CWidget* trace = Pane()->ControlRoot()->FindByID(CQK3PodColourPicker::kTraceButtonID);
    ASSERT_NE(trace, nullptr);
    EXPECT_FALSE(trace->Visible());
    EXPECT_EQ(MaskChildren(*trace), 0) << "no label for a button not shown";
    CImage tracing(8, 8);
    colours.m_pTracing = &tracing;
    for (int32_t autoTrace : {1, 0, 1})
    {
        colours.m_fAutoTrace = autoTrace;
        ASSERT_EQ(Pane()->ProcessData(msgTracingAutoTrace, nullptr, colourtest::At(&autoTrace), 1), 0);
        EXPECT_EQ(trace->Visible(), autoTrace != 0);
        EXPECT_EQ(MaskChildren(*trace), 1) << "one label, made as the button first showed";
    }
    colours.m_pTracing = nullptr;
    auto* label = trace->ChildCount() > 0 ? dynamic_cast<CMaskWidget*>(trace->Child(0)) : nullptr;
    ASSERT_NE(label, nullptr) << "the trace button's label";
    EXPECT_NE(dynamic_cast<CWidgetEffectShadow*>(label->EffectUnder(0)), nullptr) << "with its shadow";
    {
        CImNav8 nav(label->Image());
        long lettered = 0;
        for (int32_t y = 0; y < nav.m_nHeight; ++y)
            for (int32_t x = 0; x < nav.m_nWidth; ++x)
                lettered += nav.Row(y)[x] != 0;
        EXPECT_GT(lettered, 50);
    }

    float metallic = 0.75f;
    ASSERT_EQ(Pane()->ProcessData(msgSetCurrentMetallicity, nullptr, colourtest::At(&metallic), 1),
              0);
    CWidget* slider = Pane()->MetalSlider();
    ASSERT_NE(slider, nullptr);
    auto* shading = dynamic_cast<CWidgetEffectTexture*>(slider->EffectBetween(0));
    ASSERT_NE(shading, nullptr);
    auto* texture = dynamic_cast<CImage8*>(shading->Texture());
    ASSERT_NE(texture, nullptr);
    {
        // Along the bottom row, within the slider's ring: darkened.
        CImNav8 nav(texture);
        EXPECT_EQ(nav.Row(nav.m_nHeight - 1)[nav.m_nWidth - 1 - 60], 255);
        EXPECT_EQ(nav.Row(nav.m_nHeight - 1 - 60)[nav.m_nWidth - 1], 0);
    }

    CImage picture(30, 30);
    {
        CImNav nav(&picture);
        nav.Fill(CPixel(0xFF2080E0u));
    }
    EXPECT_EQ(Pane()->ProcessData(CQK3PodColourPicker::kActivateCustomPicker, nullptr,
                                  colourtest::At(&picture), 1),
              0);
    EXPECT_EQ(Pane()->CustomPictureActive(), 1) << "the template fits the main area";
    EXPECT_TRUE(app.m_aErrors.empty());
}

// The set-up lays the platter's background once for the quarter styles:
// the platter still shows the background picture, whole where the two
// overlap, and is hit only where nearly opaque.
TEST_F(CMetalPaneTest, TheRealPaneSetsUpItsPlatterOnTheBackgroundPicture)
{
    ASSERT_NE(Pane(), nullptr);
    CImWidget* platter = Pane()->Platter();
    ASSERT_NE(platter, nullptr);
    EXPECT_EQ(platter->OpaqueThreshold(), 250u);
    std::unique_ptr<CImage> background(
        CImage::CreateFromRes(CQK3PodColourPicker::kBackgroundImage, nullptr, nullptr));
    ASSERT_TRUE(background && background->HasPixels());
    ASSERT_EQ(platter->DecompressImage(), 0);
    CImage* picture = platter->Image();
    ASSERT_TRUE(picture && picture->HasPixels());
    CImNav shown(picture), wanted(background.get());
    const int32_t w = std::min(shown.m_nWidth, wanted.m_nWidth), h = std::min(shown.m_nHeight, wanted.m_nHeight);
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    for (int32_t y = 0; y < h; ++y)
        ASSERT_TRUE(std::equal(wanted.Row(y), wanted.Row(y) + w, shown.Row(y))) << "row " << y;
}
} // namespace metalpanetest
