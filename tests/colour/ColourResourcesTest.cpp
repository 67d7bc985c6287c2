// The colour pod's picker and the colour pod as the build ships them in
// system.grf: the widgets the picker finds by id, their quarter shapes round
// the bottom-right pixel, the pictures it copies and checks against, and the
// label font.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "AppDouble.h"
#include "CImNav.h"
#include "CImNav8.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CImage8.h"
#include "CMaskWidget.h"
#include "CQK3ColourPod.h"
#include "CQK3PodColourPicker.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "CTempFolder.h"
#include "CTxWidget.h"
#include "CWidget.h"
#include "CWidgetConstructor.h"
#include "TextWidgetKinds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFont.h"
#include "gCResourceIndex.h"

namespace colourresources
{
using Picker = CQK3PodColourPicker;

class ColourResourcesTest : public ::testing::Test
{
protected:
    // The file must be open before it is indexed, and both given to the application before
    // anything is loaded: the tests pass null for file and index and so depend on the
    // application's own. The widget kinds are registered so that the stored type ids can be turned
    // into objects.
    void SetUp() override
    {
        // The macro is a string literal set by the build and joined to the file name at compile
        // time.
        gCFRef ref(CTempFolder::Text(PIGMORA_BUILT_RESOURCES "/system.grf"));
        ASSERT_EQ(m_File.Open(&ref, 1), 0);
        ASSERT_EQ(m_Index.SetupIndex(&m_File), 0);
        app.SetResources(&m_File, &m_Index);
        ASSERT_EQ(CWidgetConstructor::RegisterWidgetKinds(), 0);
        ASSERT_EQ(textwidgets::RegisterWidgetKinds(), 0);
    }
    void TearDown() override
    {
        // The application lets go of the file and the index before the file is closed, so it never
        // points to a closed one.
        app.SetResources(nullptr, nullptr);
        (void)m_File.Close();
    }

    CAppDouble app;
    gCFile m_File;
    gCResourceIndex m_Index;
    CQtImageCodecService m_Codecs;
    // Declared after the codecs whose address it takes, so it is destroyed before them and the
    // service is never left installed without its object.
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
};

// The coverage of a shape at a distance d from the bottom-right pixel along
// its bottom row, its right column and its diagonal.
struct SProbe
{
    int32_t column, row;
};
// The corner pixel is at size - 1, so in a 206 px widget distance 205 is column 0. A fraction is
// cut off: 149.5 gives column 55, which is 150 away.
SProbe AlongBottom(int32_t size, double d) { return {int32_t(size - 1 - d), size - 1}; }
SProbe AlongRight(int32_t size, double d) { return {size - 1, int32_t(size - 1 - d)}; }
SProbe AlongDiagonal(int32_t size, double d)
{
    // A diagonal distance d is d / sqrt(2) along each axis, rounded to a whole pixel. The probe's
    // true distance can therefore differ from d: 205.7 gives step 145, which is 205.06 away.
    const int32_t step = int32_t(std::lround(d / std::sqrt(2.0)));
    return {size - 1 - step, size - 1 - step};
}

// Reads either kind of picker shape: an image widget keeps alpha in the top byte of a 32-bit
// pixel, a mask widget has one byte per pixel. The widget must be one of the two and the probe
// must lie inside its picture.
uint8_t Alpha(CWidget* widget, SProbe p)
{
    if (auto* image = dynamic_cast<CImWidget*>(widget))
    {
        CImNav nav(image->Image());
        return uint8_t(nav.Row(p.row)[p.column].Value() >> 24);
    }
    auto* mask = dynamic_cast<CMaskWidget*>(widget);
    CImNav8 nav(mask->Image());
    return nav.Row(p.row)[p.column];
}

TEST_F(ColourResourcesTest, ThePickersWidgetsStandWhereItsShapesMeetInTheCorner)
{
    CWidget window;
    ASSERT_EQ(window.SetSize(800, 600, 0), 0);
    CWidget* root = CWidget::CreateFromRes(Picker::kPanelID, nullptr, nullptr);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(window.AddChild(root, 0), 0);
    EXPECT_EQ(root->Width(), 300);
    EXPECT_EQ(root->Height(), 300);

    struct SWidget
    {
        int32_t id;
        uint32_t type;
        int32_t left, top, size;
        long visible, active;
        // Whether the opaque threshold lies strictly between 0 and 255, so that clear pixels let a
        // press through.
        bool hit;
    };
    // For the seven shapes left + size is 300, as in 50 + 250 or 273 + 27, so all of them have
    // their bottom-right pixel in the root's corner and share one centre. The two indicators are
    // the exception and wait at 0, 0.
    const SWidget widgets[] = {
        {Picker::kHandleID, CMaskWidget::kTypeID, 0, 0, 300, 1, 1, true},
        {Picker::kArcID, CImWidget::kTypeID, 50, 50, 250, 1, 1, true},
        {Picker::kMainAreaID, CImWidget::kTypeID, 94, 94, 206, 1, 1, true},
        {Picker::kTraceButtonID, CImWidget::kTypeID, 94, 94, 206, 0, 1, true},
        {Picker::kTraceOverlayID, CImWidget::kTypeID, 94, 94, 206, 0, 0, false},
        {Picker::kMetalSliderID, CImWidget::kTypeID, 208, 208, 92, 1, 1, true},
        {Picker::kSampleID, CMaskWidget::kTypeID, 273, 273, 27, 1, 1, true},
        {Picker::kMainIndicatorID, CImWidget::kTypeID, 0, 0, 12, 1, 0, false},
        {Picker::kArcIndicatorID, CImWidget::kTypeID, 0, 0, 12, 1, 0, false},
    };
    // Looked up by id, as the order of the table says nothing about the order of the children.
    for (const SWidget& w : widgets)
    {
        SCOPED_TRACE(w.id);
        CWidget* widget = root->FindByID(uint32_t(w.id));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->TypeID(), w.type);
        EXPECT_EQ(widget->ClientRect().left, w.left);
        EXPECT_EQ(widget->ClientRect().top, w.top);
        EXPECT_EQ(widget->Width(), w.size);
        EXPECT_EQ(widget->Height(), w.size);
        EXPECT_EQ(widget->Visible(), w.visible);
        EXPECT_EQ(widget->Active(), w.active);
        // Presses land on the shapes only, never on their clear corners.
        EXPECT_EQ(widget->OpaqueThreshold() > 0 && widget->OpaqueThreshold() < 255, w.hit);
    }
    // The indicators lie over the areas they mark (child 0 is the topmost).
    EXPECT_EQ(root->Child(0)->GetResourceID(), Picker::kArcIndicatorID);
    EXPECT_EQ(root->Child(1)->GetResourceID(), Picker::kMainIndicatorID);
}

TEST_F(ColourResourcesTest, EveryQuarterShapeCoversItsBandWithSoftOnePixelEdges)
{
    std::unique_ptr<CWidget> root(CWidget::CreateFromRes(Picker::kPanelID, nullptr, nullptr));
    ASSERT_NE(root, nullptr);
    struct SShape
    {
        int32_t id;
        // Distances in pixels from the widget's bottom-right pixel, both ends included. Each outer
        // value is the widget's size less one, so the shape just reaches the far edges.
        double inner, outer;
    };
    // inner 0: a disc out from the corner pixel itself.
    const SShape shapes[] = {
        {Picker::kHandleID, 258, 299},    {Picker::kArcID, 214, 249},
        {Picker::kMainAreaID, 94, 205},   {Picker::kTraceButtonID, 94, 205},
        {Picker::kTraceOverlayID, 94, 205}, {Picker::kMetalSliderID, 29, 91},
        {Picker::kSampleID, 0, 26},
    };
    for (const SShape& s : shapes)
    {
        SCOPED_TRACE(s.id);
        CWidget* widget = root->FindByID(uint32_t(s.id));
        ASSERT_NE(widget, nullptr);
        const int32_t size = widget->Width();
        // The bands are symmetric, so the same distances must hold on both straight edges.
        for (auto along : {AlongBottom, AlongRight})
        {
            EXPECT_GT(Alpha(widget, along(size, s.inner)), 0) << "the inner edge is in";
            EXPECT_GT(Alpha(widget, along(size, (s.inner + s.outer) / 2)), 0);
            EXPECT_GT(Alpha(widget, along(size, s.outer)), 0) << "the outer edge is in";
            // The sample is a disc from distance 0, and there is no pixel at -1 to look at.
            if (s.inner >= 1)
            {
                EXPECT_EQ(Alpha(widget, along(size, s.inner - 1)), 0) << "nothing inside the band";
            }
            // Keeps the probe inside the picture: with outer 205 in a 206 px widget the next pixel
            // out would be column -1.
            if (s.outer + 1 < size)
            {
                EXPECT_EQ(Alpha(widget, along(size, s.outer + 1)), 0) << "nothing outside it";
            }
        }
        if (s.id == Picker::kTraceOverlayID)
            continue; // a translucent hatch, never solid
        EXPECT_EQ(Alpha(widget, AlongBottom(size, s.inner)), 255);
        EXPECT_EQ(Alpha(widget, AlongRight(size, s.outer)), 255);
        // Half a pixel outside the edge on the diagonal the edge is soft.
        const SProbe top = AlongDiagonal(size, s.outer + 0.7);
        const double d = std::hypot(size - 1 - top.column, size - 1 - top.row);
        // Rounding can move the probe out of that belt, and then there is nothing to check. The
        // arc's 249.7 becomes step 177, a distance of 250.3, and is skipped; the main area's
        // 205.06 is tested.
        if (d > s.outer && d < s.outer + 1 && top.column >= 0)
        {
            const int alpha = Alpha(widget, top);
            EXPECT_GT(alpha, 0);
            EXPECT_LT(alpha, 255);
        }
    }
}

TEST_F(ColourResourcesTest, TheBackgroundsAndTheTemplateHaveTheSizesThePickerCopiesAndChecks)
{
    struct SPicture
    {
        int32_t id;
        int32_t size;
        // Whether the disc round (100, 100) that holds the diamond is there.
        bool diamondDisc;
    };
    for (const SPicture& p : {SPicture{Picker::kBackgroundImage, 300, false},
                              SPicture{Picker::kDiamondBackgroundImage, 300, true},
                              SPicture{Picker::kMainTemplateImage, 206, false}})
    {
        SCOPED_TRACE(p.id);
        std::unique_ptr<CImage> picture(CImage::CreateFromRes(p.id, nullptr, nullptr));
        ASSERT_NE(picture, nullptr);
        ASSERT_EQ(picture->GetWidth(), p.size);
        ASSERT_EQ(picture->GetHeight(), p.size);
        CImNav nav(picture.get());
        auto alpha = [&](int32_t x, int32_t y) { return nav.Row(y)[x].Value() >> 24; };
        // On the diagonal this pixel is about 423 from the corner of a 300 px picture and 290 from
        // that of the template, beyond the radii of 299 and 205.
        EXPECT_EQ(alpha(0, 0), 0u) << "the far corner is clear";
        if (p.size == 300)
        {
            EXPECT_EQ(alpha(299, 299), 255u);
            EXPECT_EQ(alpha(299, 0), 255u) << "radius 299 reaches the top of the right edge";
            // The pixel is about 338 from the corner, outside the quarter, but 56.6 from (100,
            // 100). It is therefore solid just where the diamond's disc has been added.
            EXPECT_EQ(alpha(60, 60), p.diamondDisc ? 255u : 0u);
        }
        else
        {
            // Distance 0 lies inside the band's inner radius of 94 and is clear; 150 lies between
            // 94 and 205 and is solid.
            EXPECT_EQ(alpha(205, 205), 0u) << "the template has the main area's band";
            EXPECT_EQ(alpha(205, 205 - 150), 255u);
        }
    }
}

TEST_F(ColourResourcesTest, TheColourPodHoldsItsSwatchAndAHiddenTraceMark)
{
    std::unique_ptr<CWidget> pod(CImWidget::CreateFromRes(CQK3ColourPod::kPodID, nullptr, nullptr));
    ASSERT_NE(pod, nullptr);
    CWidget* swatch = pod->FindByID(uint32_t(CQK3ColourPod::kColourWidgetID));
    // The type is checked and not just the presence, because the swatch has to be a widget that
    // can take a colour.
    ASSERT_NE(dynamic_cast<CCoWidget*>(swatch), nullptr) << "a coloured widget";
    EXPECT_EQ(swatch->Visible(), 1);
    CWidget* mark = pod->FindByID(uint32_t(CQK3ColourPod::kTraceMarkID));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->Visible(), 0);
    // The hidden mark must still fit the pod's width, or it would be cut off when shown.
    EXPECT_LE(mark->ClientRect().right, pod->Width());

    // Built on its own by id and type id, not as a child of the pod; it starts hidden and
    // inactive.
    std::unique_ptr<CWidget> text(CWidgetConstructor::Construct(122250, CTxWidget::kTypeID, nullptr, nullptr));
    ASSERT_NE(dynamic_cast<CTxWidget*>(text.get()), nullptr);
    EXPECT_EQ(text->Visible(), 0);
    EXPECT_EQ(text->Active(), 0);
}

TEST_F(ColourResourcesTest, TheLabelFontLoadsAndMeasuresAtItsSize)
{
    gCFont font;
    // Two ways to the same font: read straight into a local object, which gives its size in bytes
    // and its name, and loaded for shared use, where UseFont finds it by that name and sets the
    // pointer.
    ASSERT_EQ(font.GetFromRes(Picker::kLabelFont, nullptr, nullptr), 0);
    EXPECT_GT(font.FontByteCount(), 10000u);
    gCFont* used = nullptr;
    ASSERT_EQ(gCFont::LoadFromRes(Picker::kLabelFont, nullptr, nullptr), 0);
    ASSERT_EQ(gCFont::UseFont(used, font.GetName()), 0);
    ASSERT_NE(used, nullptr);
    ASSERT_EQ(used->SetFontPointHeight(Picker::kLabelPoints, 1.0), 0);
    // The line height is worked out after the point height is set, so that the value compared
    // belongs to the label's size.
    used->CalcFontLineHeight();
    EXPECT_GT(used->m_rLineHeight, 15.0);
}
} // namespace colourresources
