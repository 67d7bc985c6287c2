/*
 * Runs CImWidget through picture ownership, hit testing, frame lists, resizing, blending, drawing,
 * effects and alpha output. The helpers build small pictures or load them from PAM files and hand
 * them to a widget; each test then reads back the widget's picture, a render target or what a
 * recording double saw. Pictures held by a resource pool or a frame list must outlive the widget's
 * use of them, while a picture given directly becomes the widget's own. Expected pixels are worked
 * out in the tests, or taken from a plain widget drawn beside a compressed one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "CImWidget.h"
#include "CImNav.h"
#include "CImage.h"
#include "CImage8.h"
#include "CPayloadEffect.h"
#include "CResourcePool.h"
#include "ImagePixels.h"
#include "PamPicture.h"
#include "PictureWidgetSupport.h"
#include "WidgetTestSupport.h"
#include "gCImageList.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace imwidgettest
{
// Gives the raw 32-bit value with alpha in the top byte. It makes no range check of its own, so x
// and y must lie inside the image.
uint32_t At(CImage& image, int32_t x, int32_t y)
{
    CImNav nav(&image);
    return nav.Row(y)[x].Value();
}

// A visible widget sized to the picture it shows.
std::unique_ptr<CImWidget> Showing(CImage* picture)
{
    auto widget = std::make_unique<CImWidget>();
    (void)widget->SetVisibility(1, 0);
    // The 1 makes the widget take the picture's size. EXPECT is used because gtest's ASSERT macros
    // return without a value and so do not compile in a function that returns one.
    EXPECT_EQ(widget->SetImage(picture, 1, 0), 0);
    return widget;
}

// The caller receives the image and has to pass it on or delete it. A failed load is reported with
// the file's name, but the image is returned all the same.
CImage* Pam(const char* name)
{
    auto* image = new CImage;
    EXPECT_TRUE(LoadPam(WidgetDataPath(name), *image)) << name;
    return image;
}

// A list of frames of the colours, the list owning them.
gCImageList* Frames(std::initializer_list<uint32_t> colours)
{
    auto* list = new gCImageList(1);
    // Every frame is 4 x 4, which the tests below count on when they read pixel (3, 3) as the last
    // one.
    for (uint32_t c : colours)
        EXPECT_EQ(list->Add(Solid(4, 4, c)), 0);
    return list;
}

TEST(CImWidget, AThresholdOf0HitsEverywhereWithOrWithoutAPicture)
{
    // Neither this widget nor the loaded ring has its threshold set, so the loop also pins the
    // starting threshold at 0. This picture is wholly transparent, and (-3, 200) lies outside both
    // pictures, yet each point must hit.
    CImWidget bare;
    (void)bare.SetSize(10, 10, 0);
    ASSERT_EQ(bare.SetImage(Solid(10, 10, 0), 0, 0), 0);
    auto shown = Showing(Pam("ring.pam"));
    for (CImWidget* widget : {&bare, shown.get()})
        for (gCPoint p : {gCPoint(0, 0), gCPoint(5, 5), gCPoint(32, 32), gCPoint(-3, 200)})
        {
            EXPECT_EQ(widget->OpaquePixel(p), 1);
            EXPECT_EQ(widget->OpaquePixelArea(p), 1);
        }
    CImWidget none;
    (void)none.SetOpaqueThreshold(0);
    // The same point on the same widget changes from hit to miss when the threshold goes from 0 to
    // 1, so the threshold alone decides, not the missing picture.
    gCPoint p(3, 3);
    EXPECT_EQ(none.OpaquePixel(p), 1);
    (void)none.SetOpaqueThreshold(1);
    EXPECT_EQ(none.OpaquePixel(p), 0) << "no picture, nothing to hit";
}

TEST(CImWidget, TheGestureTestHitsPointsEnclosedByOpaquePixelsOnly)
{
    // Pixel is the plain test at the point, area the one that also accepts points enclosed by
    // opaque pixels. They differ just in the ring's hole: transparent at (32, 32), but with opaque
    // pixels all round. In the last case a search stepping pixel by pixel from the point would
    // need about two billion steps to reach the picture.
    const struct
    {
        const char* picture;
        gCPoint point;
        long pixel, area;
        const char* what;
    } cases[] = {
        {"ring.pam", {32, 32}, 0, 1, "the ring's hole"},
        {"ring.pam", {32, 10}, 1, 1, "on the ring"},
        {"ring.pam", {2, 2}, 0, 0, "outside the ring's corner"},
        {"disc.pam", {3, 3}, 0, 0, "outside the convex disc"},
        {"disc.pam", {60, 61}, 0, 0, "the disc's far corner"},
        {"disc.pam", {32, 32}, 1, 1, "inside the disc"},
        {"half.pam", {5, 32}, 0, 0, "opaque pixels only to the right"},
        {"half.pam", {50, 32}, 1, 1, "on the band"},
        {"half.pam", {-2000000000, 32}, 0, 0, "far outside: nothing to search"},
    };
    for (const auto& c : cases)
    {
        auto widget = Showing(Pam(c.picture));
        (void)widget->SetOpaqueThreshold(128);
        gCPoint p = c.point;
        EXPECT_EQ(widget->OpaquePixel(p), c.pixel) << c.what;
        EXPECT_EQ(widget->OpaquePixelArea(p), c.area) << c.what;
    }
}

TEST(CImWidget, FramesAdvanceFromTheListsCurrentIndexAndWrap)
{
    CImWidget widget;
    // 6 is the answer throughout this test when there is no list, no second frame or no such
    // index.
    ASSERT_EQ(widget.AdvanceFrame(0, 0), 6) << "no list";
    gCImageList* list = Frames({0xFF000001, 0xFF000002, 0xFF000003});
    ASSERT_EQ(widget.SetImageList(list), 0);
    EXPECT_EQ(widget.Image(), nullptr) << "a list alone shows nothing yet";
    // The L selects the overload that takes an index. A plain 0 converts equally well to a pointer
    // and to a long, so the call would be ambiguous.
    ASSERT_EQ(widget.SetImage(0L, 0, 0), 0);
    std::vector<long> seen;
    // Four steps over three frames, starting at index 0, give 1, 2, 0, 1: the third step wraps and
    // the fourth shows that counting goes on from there.
    for (int k = 0; k < 4; ++k)
    {
        ASSERT_EQ(widget.AdvanceFrame(0, 0), 0);
        seen.push_back(widget.ImageIndex());
        EXPECT_EQ(widget.Image(), list->Image(widget.ImageIndex()));
    }
    EXPECT_EQ(seen, (std::vector<long>{1, 2, 0, 1}));
    CImage* shown = widget.Image();
    // Three frames have the indices 0 to 2. A refused index must change neither the picture shown
    // nor the current index, which the checks below confirm.
    EXPECT_EQ(widget.SetImage(3L, 0, 0), 6) << "the count is no index";
    EXPECT_EQ(widget.SetImage(-1L, 0, 0), 6);
    EXPECT_EQ(widget.Image(), shown);
    EXPECT_EQ(widget.ImageIndex(), 1);

    // One frame leaves nothing to advance to, so the answer is the same as without a list.
    CImWidget single;
    ASSERT_EQ(single.SetImageList(Frames({0xFF00FF00})), 0);
    EXPECT_EQ(single.AdvanceFrame(0, 0), 6);
    EXPECT_EQ(single.SetImageList(nullptr), 6);
}

TEST(CImWidget, AFrameOfTheListIsNeverTheWidgetsToDeleteAndSurvivesANewList)
{
    auto widget = std::make_unique<CImWidget>();
    gCImageList* list = Frames({0xFF112233, 0xFF445566});
    ASSERT_EQ(widget->SetImageList(list), 0);
    ASSERT_EQ(widget->SetImage(1L, 0, 0), 0);
    ASSERT_EQ(widget->SetImage(0L, 0, 0), 0) << "the frame shown before stays the list's";
    // Frame 1 was shown and then replaced by frame 0. Had the widget deleted it as a picture of
    // its own, this would read freed memory.
    EXPECT_EQ(At(*list->Image(1), 0, 0), 0xFF445566u);
    // Giving the same list again keeps it; a new one replaces it, and the
    // frame shown, which the old list took with it, is kept as a copy.
    // A new size does not touch the frame either: the widget draws into a
    // picture of its own.
    (void)widget->SetSize(6, 6, 0);
    EXPECT_EQ(list->Image(0)->GetWidth(), 4);
    EXPECT_EQ(At(*list->Image(0), 3, 3), 0xFF112233u);
    // The resize gave the widget a picture of its own. Showing frame 0 again makes the picture a
    // frame of the list once more, which is the state the change of list below has to start from.
    ASSERT_EQ(widget->SetImage(0L, 0, 0), 0);
    ASSERT_EQ(widget->SetImageList(list), 0);
    // From here on list must not be used, as the widget let it go. The colour tells the two cases
    // apart: 0xFF112233 is the copy of the old frame, 0xFF000000 would be the new list's frame.
    ASSERT_EQ(widget->SetImageList(Frames({0xFF000000})), 0);
    ASSERT_NE(widget->Image(), nullptr);
    EXPECT_EQ(At(*widget->Image(), 3, 3), 0xFF112233u);
    // Destroying the widget explicitly puts the release of the copied frame and of the new list
    // inside the test.
    widget.reset();
}

TEST(CImWidget, SetImageKeepsTheOldPictureUntilTheNewOneIsInPlace)
{
    CRecordingParent parent;
    auto* widget = new CImWidget;
    ASSERT_EQ(parent.AddChild(widget, 0), 0);
    (void)widget->SetVisibility(1, 0);
    (void)widget->SetPosition(5, 5, 0);
    (void)widget->SetSize(8, 8, 0);
    // Sizing alone already made an 8 x 8 picture, filled with white, the client colour the widget
    // starts with. It is the old picture in the steps that follow.
    CImage* first = widget->Image();
    ASSERT_NE(first, nullptr);
    // Drops what the set-up calls recorded, so that the rectangles and redraws counted below come
    // from SetImage alone.
    parent.Forget();
    // The picture it holds: nothing happens, nothing is deleted.
    EXPECT_EQ(widget->SetImage(first, 0, 1), 0);
    EXPECT_EQ(widget->Image(), first);
    EXPECT_TRUE(parent.m_aInvalidated.empty());
    EXPECT_EQ(At(*first, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(widget->SetImage(static_cast<CImage*>(nullptr), 0, 0), 6);
    CImage empty;
    EXPECT_EQ(widget->SetImage(&empty, 0, 0), 6);

    // A stretch that fails leaves the old picture and the image with the
    // caller.
    (void)widget->SetStretchImageOnSet(1);
    // The unique_ptr keeps ownership here because a failed SetImage does not take the image. The
    // later calls pass bare pointers because a successful one does.
    std::unique_ptr<CImage> tooWide(Solid(32767, 1, 0xFF00FF00));
    EXPECT_NE(widget->SetImage(tooWide.get(), 0, 0), 0);
    EXPECT_EQ(widget->Image(), first);
    EXPECT_EQ(At(*first, 7, 7), 0xFFFFFFFFu);
    // One that works takes the widget's size and deletes what it was given.
    ASSERT_EQ(widget->SetImage(Solid(2, 2, 0xFF0000FF), 0, 1), 0);
    ASSERT_NE(widget->Image(), nullptr);
    EXPECT_EQ(widget->Image()->GetWidth(), 8);
    EXPECT_EQ(At(*widget->Image(), 7, 7), 0xFF0000FFu);
    // The widget at (5, 5) with size 8 x 8 covers 5 to 13 in the parent's coordinates. A single
    // entry also proves that the refused and failed calls above invalidated nothing.
    EXPECT_EQ(parent.m_aInvalidated, (std::vector<gCRect>{{5, 5, 13, 13}}));
    EXPECT_EQ(parent.m_nRedraws, 1);
    // A shared image is stretched, never deleted.
    CResourcePool pool;
    // Membership in the pool is what marks the image as shared. The widget has to stretch it from
    // 3 x 3 to 8 x 8 into a picture of its own and leave these pixels alone.
    CImage* shared = Solid(3, 3, 0xFF808080);
    ASSERT_EQ(pool.Add(shared), 0);
    ASSERT_EQ(widget->SetImage(shared, 0, 0), 0);
    EXPECT_NE(widget->Image(), shared);
    EXPECT_EQ(At(*shared, 2, 2), 0xFF808080u);
}

TEST(CImWidget, ASizeChangeKeepsAPictureOfThatSizeAndFillsANewOneWithTheClientColour)
{
    CImWidget widget;
    (void)widget.SetClientColour(CPixel(0x40102030), 0);
    (void)widget.SetSize(4, 3, 0);
    CImage* made = widget.Image();
    ASSERT_NE(made, nullptr);
    // The client colour 0x40102030 goes into all 4 x 3 = 12 pixels with its alpha raised from 0x40
    // to 0xFF.
    EXPECT_EQ(Pixels(*made), std::vector<uint32_t>(12, 0xFF102030u)) << "opaque client colour";
    CImage* given = Solid(4, 3, 0x80ABCDEF);
    ASSERT_EQ(widget.SetImage(given, 0, 0), 0);
    // Neither a direct SizeChanged nor setting the same size may replace a picture that already
    // fits: the pointer stays the same, and so does the alpha of 0x80, which a refill would turn
    // to 0xFF.
    EXPECT_EQ(widget.SizeChanged(), 0);
    (void)widget.SetSize(4, 3, 0);
    EXPECT_EQ(widget.Image(), given);
    EXPECT_EQ(At(*given, 1, 1), 0x80ABCDEFu);
    (void)widget.SetSize(6, 2, 0);
    ASSERT_NE(widget.Image(), nullptr);
    // 6 x 2 has as many pixels as 4 x 3, so it is the colour, not the count, that shows the
    // picture was made anew.
    EXPECT_EQ(Pixels(*widget.Image()), std::vector<uint32_t>(12, 0xFF102030u));

    // No area: no picture, and no failure.
    CImWidget flat;
    EXPECT_EQ(flat.SetSize(0, 5, 0), 0);
    EXPECT_EQ(flat.Image(), nullptr);
    EXPECT_EQ(flat.SizeChanged(), 0);

    // A shared picture is left as it is: a private one takes the new size.
    CResourcePool pool;
    CImage* shared = Solid(4, 3, 0xFF00FF00);
    ASSERT_EQ(pool.Add(shared), 0);
    {
        // The inner scope destroys the widget before shared is read again, so the checks after it
        // also cover what the destructor does with a pooled picture.
        CImWidget user;
        ASSERT_EQ(user.SetImage(shared, 1, 0), 0);
        (void)user.SetSize(9, 9, 0);
        ASSERT_NE(user.Image(), shared);
        EXPECT_EQ(user.Image()->GetWidth(), 9);
    }
    EXPECT_EQ(shared->GetWidth(), 4);
    EXPECT_EQ(Pixels(*shared), std::vector<uint32_t>(12, 0xFF00FF00u));
}

TEST(CImWidget, LerpImageWritesTheBlendOfTheCommonTopLeftArea)
{
    // Fractions are held to the range 0 to 1: -3 acts as 0 and 7 as 1. NaN compares false with
    // everything, so it needs a defined outcome, and that is the first image.
    const struct
    {
        float fraction;
        uint32_t want;
    } cases[] = {
        {0.0f, 0x80FF0000}, {1.0f, 0xFF0000FF}, {-3.0f, 0x80FF0000}, {7.0f, 0xFF0000FF}, {NAN, 0x80FF0000},
    };
    for (const auto& c : cases)
    {
        CImWidget widget;
        (void)widget.SetSize(4, 4, 0);
        // The first image is 4 x 4 and the second 2 x 3, so 2 x 3 pixels are written. (1, 2) is
        // the last of them; (2, 0) and (0, 3) lie just beyond its right and bottom edges and keep
        // the white that SetSize filled in.
        std::unique_ptr<CImage> first(Solid(4, 4, 0x80FF0000)), second(Solid(2, 3, 0xFF0000FF));
        ASSERT_EQ(widget.LerpImage(first.get(), second.get(), c.fraction, 0, 0), 0);
        CImage& out = *widget.Image();
        EXPECT_EQ(At(out, 1, 2), c.want) << c.fraction;
        EXPECT_EQ(At(out, 2, 0), 0xFFFFFFFFu) << "outside the second image";
        EXPECT_EQ(At(out, 0, 3), 0xFFFFFFFFu);
    }
    // Transparent towards opaque red at 128: red with alpha 128.
    CImWidget widget;
    (void)widget.SetSize(2, 2, 0);
    // The alpha becomes 255 x 128 / 255 = 128, but the red stays at full strength. Mixing the
    // channels without regard to alpha would give 0x80800000 instead.
    std::unique_ptr<CImage> clear(Solid(2, 2, 0)), red(Solid(2, 2, 0xFFFF0000));
    ASSERT_EQ(widget.LerpImage(clear.get(), red.get(), 128.0f / 255.0f, 1, 0), 0);
    EXPECT_EQ(At(*widget.Image(), 1, 1), 0x80FF0000u);
    // Missing images write nothing; indices past the list the same.
    EXPECT_EQ(widget.LerpImage(nullptr, red.get(), 0.5f, 0, 0), 0);
    EXPECT_EQ(widget.LerpImage(0L, 1L, 0.5f, 0, 0), 0);
    EXPECT_EQ(At(*widget.Image(), 1, 1), 0x80FF0000u);
    ASSERT_EQ(widget.SetImageList(Frames({0xFF000000, 0xFFFFFFFF})), 0);
    // A second list replaces the first while the widget shows a blended picture that belongs to
    // neither, so that picture must stay as it is.
    ASSERT_EQ(widget.SetImageList(Frames({0xFF000000, 0xFFFFFFFF})), 0);
    EXPECT_EQ(widget.LerpImage(0L, 2L, 0.5f, 0, 0), 0);
    EXPECT_EQ(At(*widget.Image(), 1, 1), 0x80FF0000u);
    ASSERT_EQ(widget.LerpImage(0L, 1L, 1.0f, 0, 0), 0);
    EXPECT_EQ(At(*widget.Image(), 1, 1), 0xFFFFFFFFu);
}

TEST(CImWidget, DrawingReplacesAtFullAlphaBlendsByTheWeightAndSkipsWeight0)
{
    // The weight is the pixel's alpha times (opacity + 1), shifted right by 8. Alpha 1 at opacity
    // 127 gives 128 >> 8 = 0 and draws nothing; 0x80 at 255 gives 128; 255 at 127 gives 32640 >> 8
    // = 127. Full alpha at full opacity would give 255, but it replaces the pixel outright, marked
    // here as 256.
    const struct
    {
        uint32_t pixel, opacity;
        uint32_t weight; // 256 replaces
    } cases[] = {
        {0xFF336699, 255, 256}, {0x01336699, 127, 0}, {0x80336699, 255, 128},
        {0xFF336699, 127, 127}, {0x00FFFFFF, 255, 0},
    };
    for (const auto& c : cases)
    {
        auto widget = Showing(Solid(3, 3, c.pixel));
        CImage target(3, 3);
        CImNav(&target).Fill(CPixel(0xFF102030));
        ASSERT_EQ(widget->RenderArea(gCRect(0, 0, 3, 3), &target, c.opacity), 0);
        // Blend255 itself computes the expected pixel, so the test checks which weight the widget
        // chooses, not the blending arithmetic. At weight 0 the background must come through
        // unchanged.
        CPixel want(0xFF102030);
        if (c.weight == 256)
            want = CPixel(c.pixel);
        else if (c.weight)
            want.Blend255(c.weight, CPixel(c.pixel));
        EXPECT_EQ(At(target, 2, 2), want.Value()) << std::hex << c.pixel << " " << std::dec << c.opacity;
    }
    // With the transparent window's procedures, alpha accumulates.
    auto widget = Showing(Solid(3, 3, 0x80FF0000));
    CImage target(3, 3);
    {
        // The braces end this object's life after one draw, so the draws further down run without
        // it.
        CPixel::CTmpBlendAlpha alpha;
        ASSERT_EQ(widget->RenderArea(gCRect(0, 0, 3, 3), &target, 255), 0);
    }
    EXPECT_EQ(At(target, 1, 1), 0x80FF0000u);
    // Drawn opaquely, the rows are copied as they are.
    (void)widget->SetOpaqueBlit(1);
    CImNav(&target).Fill(CPixel(0xFF000000));
    // The rectangle starts at (1, 1) and runs past the 3 x 3 target, so it has to be clipped, and
    // (0, 0) stays black. The opacity of 100 has no effect on an opaque copy: the alpha of 0x80
    // arrives as it was.
    ASSERT_EQ(widget->RenderArea(gCRect(1, 1, 9, 9), &target, 100), 0);
    EXPECT_EQ(At(target, 0, 0), 0xFF000000u);
    EXPECT_EQ(At(target, 2, 2), 0x80FF0000u);
    // No picture: the client colour, as the colour widget draws it.
    CImWidget bare;
    CImNav(&target).Fill(CPixel(0xFF000000));
    ASSERT_EQ(bare.RenderArea(gCRect(0, 0, 3, 3), &target, 255), 0);
    EXPECT_EQ(At(target, 1, 1), 0xFFFFFFFFu);
}

TEST(CImWidget, ThePictureIsDrawnAtItsPlaceInTheTargetThroughItsOrigin)
{
    auto widget = Showing(Pam("disc.pam"));
    CImage picture;
    // A second copy of the file serves as the reference, as the widget owns the first.
    ASSERT_TRUE(LoadPam(WidgetDataPath("disc.pam"), picture));
    CImage target(40, 40);
    // The widget's left and top as the render pass sets them, and a rectangle
    // reaching past the target.
    target.SetOrigin(10, 20);
    // With the origin at (10, 20) the picture's first pixel lands there, so the 40 x 40 target has
    // room for just its top left 30 x 20 pixels.
    ASSERT_EQ(widget->RenderArea(gCRect(-5, -5, 64, 64), &target, 255), 0);
    target.SetOrigin(0, 0);
    CImNav drawn(&target);
    CImNav source(&picture);
    // Mismatches are counted, so a fault gives one failure instead of up to 1600.
    int wrong = 0;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 40; ++x)
        {
            CPixel want(0);
            if (x >= 10 && y >= 20)
                want.Blend255(source.Row(y - 20)[x - 10].A(), source.Row(y - 20)[x - 10]);
            // The row and column fall back to 0 outside the drawn part, because y - 20 or x - 10
            // would be negative there. The value is used only inside it, where full alpha replaces
            // instead of blending.
            const CPixel p = source.Row(y >= 20 ? y - 20 : 0)[x >= 10 ? x - 10 : 0];
            if (x >= 10 && y >= 20 && p.A() == 255)
                want = p;
            wrong += drawn.Row(y)[x].Value() != want.Value();
        }
    EXPECT_EQ(wrong, 0);
}

TEST(CImWidget, ACompressedPictureDrawsHitsAndReportsAlphaAsThePlainOne)
{
    // The fixed seed lets a failing round be repeated.
    std::mt19937 random(5);
    for (int round = 0; round < 12; ++round)
    {
        CImage picture;
        if (round == 0)
            ASSERT_TRUE(LoadPam(WidgetDataPath("ring.pam"), picture));
        else
        {
            ASSERT_EQ(picture.Create(int32_t(20 + random() % 60), int32_t(10 + random() % 40)), 0);
            RandomRuns(picture, uint32_t(round));
        }
        auto plain = Showing(PlainCopy(picture));
        auto packed = Showing(CompressedCopy(picture));
        ASSERT_EQ(packed->Compressed(), 1);
        const int32_t w = picture.GetWidth(), h = picture.GetHeight();
        EXPECT_EQ(packed->Width(), w);
        for (int draw = 0; draw < 6; ++draw)
        {
            // Left and top run from -10 to 19, the width from 0 to 89 and the height from 0 to 59.
            // Rectangles may therefore be empty, start before the picture or reach past it or the
            // target, and a compressed row must be cut in the same places as a plain one.
            const int32_t l = int32_t(random() % 30) - 10, t = int32_t(random() % 30) - 10;
            const gCRect rect(l, t, l + int32_t(random() % 90), t + int32_t(random() % 60));
            // Draw 0 fixes full opacity and draw 1 the opaque blit, so both special paths run in
            // each round whatever the random numbers are.
            const uint32_t opacity = draw == 0 ? 255 : uint32_t(random() % 256);
            const long opaque = draw == 1 ? 1 : 0;
            CImage a(100, 70), b(100, 70);
            // Both targets get the same seed and so the same background; any difference after
            // drawing comes from the widgets.
            RandomRuns(a, uint32_t(round * 10 + draw));
            RandomRuns(b, uint32_t(round * 10 + draw));
            a.SetOrigin(5, 3);
            b.SetOrigin(5, 3);
            (void)plain->SetOpaqueBlit(opaque);
            (void)packed->SetOpaqueBlit(opaque);
            ASSERT_EQ(plain->RenderArea(rect, &a, opacity), 0);
            ASSERT_EQ(packed->RenderArea(rect, &b, opacity), 0);
            a.SetOrigin(0, 0);
            b.SetOrigin(0, 0);
            EXPECT_EQ(Pixels(a), Pixels(b)) << "round " << round << " draw " << draw;
        }
        (void)plain->SetOpaqueBlit(0);
        (void)packed->SetOpaqueBlit(0);
        // Never 0, since that threshold hits everywhere and the comparison would prove nothing.
        const uint32_t threshold = 1 + uint32_t(random() % 255);
        (void)plain->SetOpaqueThreshold(threshold);
        (void)packed->SetOpaqueThreshold(threshold);
        int differ = 0;
        // Runs from -1 up to and including the width and height, so a border one pixel wide
        // outside the picture is tested too.
        for (int32_t y = -1; y <= h; ++y)
            for (int32_t x = -1; x <= w; ++x)
            {
                gCPoint p(x, y), q(x, y);
                differ += plain->OpaquePixel(p) != packed->OpaquePixel(q);
            }
        for (int k = 0; k < 20; ++k)
        {
            gCPoint p(int32_t(random() % uint32_t(w)), int32_t(random() % uint32_t(h))), q = p;
            differ += plain->OpaquePixelArea(p) != packed->OpaquePixelArea(q);
        }
        EXPECT_EQ(differ, 0) << "round " << round;
        // Three columns wider and two rows shorter than the picture, so one comparison covers both
        // the part no picture reaches and rows that are cut off. The height is at least 10, so h -
        // 2 stays positive.
        CImage8 alphaA(w + 3, h - 2), alphaB(w + 3, h - 2);
        ASSERT_EQ(plain->GetAlpha(&alphaA), 0);
        ASSERT_EQ(packed->GetAlpha(&alphaB), 0);
        EXPECT_EQ(GreyLevels(alphaA), GreyLevels(alphaB)) << "round " << round;
        EXPECT_EQ(packed->Compressed(), 1) << "never expanded";
    }
}

TEST(CImWidget, EffectsAreHandedThePictureAndAPlainCopyOfACompressedOne)
{
    CImage picture;
    ASSERT_TRUE(LoadPam(WidgetDataPath("ring.pam"), picture));
    auto widget = Showing(CompressedCopy(picture));
    auto* effect = new CPayloadEffect;
    ASSERT_EQ(widget->AddEffectU(effect, 0, 0), 0);
    EXPECT_EQ(effect->m_nImagesSeen, 1);
    EXPECT_EQ(Pixels(effect->m_Seen), Pixels(picture));
    EXPECT_EQ(widget->Compressed(), 1);
    // The picture covers 0 to 64 both ways, and this effect adds a margin of 2 on each side.
    EXPECT_EQ(widget->TotalRect(), gCRect(-2, -2, 66, 66));
    // Now the widget holds a plain picture. AlphaChanged asks the effect again, which brings the
    // count to 2, and it must see the same pixels as before.
    ASSERT_EQ(widget->DecompressImage(), 0);
    ASSERT_EQ(widget->AlphaChanged(0), 0);
    EXPECT_EQ(effect->m_nImagesSeen, 2);
    EXPECT_EQ(Pixels(effect->m_Seen), Pixels(picture));
    // Without a picture the effect is not asked.
    CImWidget bare;
    auto* other = new CPayloadEffect;
    ASSERT_EQ(bare.AddEffectO(other, 1, 0), 0);
    EXPECT_EQ(other->m_nImagesSeen, 0);
}

TEST(CImWidget, ItsAlphaIsThePicturesOverTheirOverlap)
{
    auto widget = Showing(Solid(3, 2, 0x7F000000));
    CImage8 alpha(4, 4);
    ASSERT_EQ(widget->GetAlpha(&alpha), 0);
    // Rows of four: the 3 x 2 picture fills the first three values of the first two rows, and
    // whatever lies beyond it is 0.
    const std::vector<unsigned char> want = {0x7F, 0x7F, 0x7F, 0, 0x7F, 0x7F, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(GreyLevels(alpha), want);
    (void)widget->SetOpaqueBlit(1);
    ASSERT_EQ(widget->GetAlpha(&alpha), 0);
    // Index 5 is pixel (1, 1), inside the picture; index 3 is (3, 0), just right of it. The opaque
    // blit raises the alpha to 255 only where there is a picture.
    EXPECT_EQ(GreyLevels(alpha)[5], 255);
    EXPECT_EQ(GreyLevels(alpha)[3], 0);
}

} // namespace imwidgettest
