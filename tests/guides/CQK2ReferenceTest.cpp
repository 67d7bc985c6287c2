/*
 * Builds reference panels either from a generated picture through Show or from a hand-written
 * block through Load, and checks the numbers they arrive at. The generated picture holds its
 * column in red, its row in green and 77 in blue, so a displayed pixel tells which part of the
 * picture it came from. The block tests put items together with Bytes, Ints and PngBytes, let
 * Write lay them out in a memory file and hand the returned length to the panel, which must not
 * read beyond it. Untilt fixes the frame's size first where a test counts in pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CQK2Button.h"
#include "CQK2Control.h"
#include "ReferenceTestSupport.h"
#include "gCPersistencyUtils.h"

// A reference panel built from a picture: its size, its frame and tray,
// where its points lie in the picture, its zones, the picture it shows,
// and its block in a painting file.
namespace reftest
{
using Ref = CQK2Reference;

class ReferencePanelTest : public CReferenceFixture
{
protected:
    // The displayed pixel at (x, y).
    static CPixel Displayed(Ref& panel, int32_t x, int32_t y)
    {
        // Only the one pixel is locked, so it is the first of the first row. A failed lock or a
        // width other than 1 gives a fixed odd value, which makes the comparison fail instead of
        // reading a row that is not there.
        CImage* shown = panel.m_pImageWidget->Image();
        const gCRect one(x, y, x + 1, y + 1);
        CImNav nav(shown, &one);
        return nav.IsLocked() && nav.m_nWidth == 1 ? nav.Row(0)[0] : CPixel(0x12345678u);
    }
    // A block written item by item: the tags and payloads given.
    struct CItem
    {
        uint32_t m_nTag;
        std::vector<unsigned char> m_aBytes;
    };
    static std::vector<unsigned char> Bytes(float a)
    {
        std::vector<unsigned char> b(4);
        // The bytes are copied as the machine holds them, so a NaN reaches the block unchanged.
        // The test of the held values depends on that.
        std::memcpy(b.data(), &a, 4);
        return b;
    }
    static std::vector<unsigned char> Bytes(float a, float c)
    {
        std::vector<unsigned char> b = Bytes(a), d = Bytes(c);
        b.insert(b.end(), d.begin(), d.end());
        return b;
    }
    static std::vector<unsigned char> Ints(int32_t a, int32_t c)
    {
        std::vector<unsigned char> b(8);
        std::memcpy(b.data(), &a, 4);
        std::memcpy(b.data() + 4, &c, 4);
        return b;
    }
    static std::vector<unsigned char> PngBytes(int32_t w, int32_t h)
    {
        auto png = Png(w, h);
        std::vector<unsigned char> b(size_t(png->Length()));
        // A failed read is reported with EXPECT because ASSERT can only be used in a function that
        // returns nothing.
        EXPECT_EQ(png->ReadBlock(b.data(), int64_t(b.size())), 0);
        return b;
    }
    // The items in a memory file at position 0; the block's length.
    static int64_t Write(gCMemFile& file, const std::vector<CItem>& items, uint64_t sizeOverride = UINT64_MAX)
    {
        for (const CItem& item : items)
        {
            // An item is a tag of 4 bytes, a size of 8 bytes and then the payload, so a zoom of
            // one float takes 16 bytes in all.
            EXPECT_EQ(file.WriteUint32(item.m_nTag), 0);
            EXPECT_EQ(file.WriteUint64(sizeOverride != UINT64_MAX && item.m_nTag != Ref::kTagSource
                                           ? sizeOverride
                                           : uint64_t(item.m_aBytes.size())),
                      0);
            if (!item.m_aBytes.empty())
            {
                // An empty vector may have a null data pointer, so an item without a payload ends
                // after its size.
                EXPECT_EQ(file.WriteBlock(item.m_aBytes.data(), int64_t(item.m_aBytes.size())), 0);
            }
        }
        // The position after the last item is the block's length, so it is read before the file
        // goes back to the start for the reader.
        const int64_t length = file.GetFilePos();
        EXPECT_EQ(file.Rewind(), 0);
        return length;
    }
    // A panel that reads the block and is shown from it.
    Ref* Load(gCMemFile& file, int64_t length, long* result = nullptr)
    {
        auto panel = std::make_unique<Ref>(gCString());
        EXPECT_EQ(panel->SetupRoot(nullptr, nullptr, 0), 0);
        const long r = panel->LoadData(file, length);
        // The result is stored before the early return, so a caller that gets no panel can still
        // see why. Show runs only after a load that succeeded. On failure the panel is destroyed
        // here; otherwise m_aPanels owns it and the returned pointer is valid only as long as it
        // stays in there.
        if (result)
            *result = r;
        if (r || panel->Show(0, 0, 0, nullptr))
            return nullptr;
        m_aPanels.push_back(std::move(panel));
        return m_aPanels.back().get();
    }
};

TEST_F(ReferencePanelTest, EveryFieldStartsKnownAndEachPanelTakesTheNextUniqueID)
{
    Ref a(gCString(u"A"));
    Ref b(gCString(u"B"));
    EXPECT_EQ(b.m_nUniqueID, a.m_nUniqueID + 1);
    EXPECT_EQ(a.m_rBaseTilt, 0.0f);
    EXPECT_EQ(a.m_rRestoreZoom, 1.0f);
    EXPECT_EQ(a.m_rZoom, 1.0f);
    // The rotation starts at 1 and not at 0, although the base tilt is 0. Loading a block or
    // showing a picture sets it anew.
    EXPECT_EQ(a.m_rRotation, 1.0f);
    EXPECT_EQ(a.m_nTrayResourceID, Ref::kImageTrayContents);
    EXPECT_EQ(a.m_nStoredUniqueID, 0u);
    EXPECT_EQ(a.m_fDestroyOnHide, 1);
    EXPECT_EQ(a.Name(), gCString(u"A"));
    EXPECT_EQ(a.FileHeaderBlockID(), Ref::kBlockID);
    EXPECT_EQ(a.MenuID(), Ref::kMenuID);
    // Nothing built: the mapping and the zones have nothing to answer.
    gCRPoint p(30.0f, 30.0f);
    EXPECT_EQ(a.GetHitLocation(p), Ref::kZoneNone);
    EXPECT_EQ(a.GetTranslatedLocation(p), gCRPoint(-1.0f, 0.0f));
    EXPECT_EQ(a.GetUnTranslatedLocation(p, 0), gCRPoint(-1.0f, 0.0f));
}

// Panels send themselves in notices as their face, which lies past the
// pane in the object: read as the panel itself it would name other memory.
TEST_F(ReferencePanelTest, ANoticeNamesThePanelThroughItsFace)
{
    Ref panel(gCString(u"A"));
    CQK3ReferencePanelFace* face = &panel;
    // Both sides are cast to void pointers to compare the bare addresses. Without the casts the
    // compiler would convert the panel to its face first, and the two would always be equal.
    ASSERT_NE(static_cast<const void*>(face), static_cast<const void*>(&panel));
    EXPECT_EQ(CQK2Reference::FromNotice(face), &panel);
    EXPECT_EQ(CQK2Reference::FromNotice(nullptr), nullptr);
}

TEST_F(ReferencePanelTest, APictureIsFittedIntoThreeHundredAndTwentyKeepingItsAspect)
{
    const struct
    {
        // A picture that fits keeps its size; a larger one is scaled until its longer side is 320.
        // 320 x 321 becomes 319 x 320, and 40 x 900 becomes 14 x 320, since 40 * 320 / 900 is
        // 14.2.
        int32_t w, h, fw, fh;
    } cases[] = {{1000, 500, 320, 160}, {200, 100, 200, 100}, {320, 321, 319, 320}, {40, 900, 14, 320}};
    for (const auto& c : cases)
    {
        Ref* panel = Show(c.w, c.h);
        ASSERT_NE(panel, nullptr) << c.w << "x" << c.h;
        EXPECT_EQ(panel->m_nDefaultWidth, c.fw) << c.w << "x" << c.h;
        EXPECT_EQ(panel->m_nDefaultHeight, c.fh) << c.w << "x" << c.h;
        // The shown height follows the picture's aspect from the width.
        const long shownH = std::lround(double(c.h) * double(c.fw) / double(c.w));
        EXPECT_EQ(panel->m_pImageWidget->Width(), c.fw);
        EXPECT_EQ(panel->m_pImageWidget->Height(), shownH);
        EXPECT_EQ(panel->m_pFrame->Width(), c.fw + 20);
        EXPECT_EQ(panel->m_pFrame->Height(), shownH + 20);
        EXPECT_EQ(panel->m_pTray->Width(), c.fw + 20);
        EXPECT_EQ(panel->m_pTray->Height(), 40);
        EXPECT_FLOAT_EQ(panel->m_rDisplayScale, float(c.fw) / float(c.w));
        // A fresh panel leans a little either way.
        EXPECT_LE(std::fabs(panel->m_rRotation), 0.1f);
        EXPECT_EQ(panel->m_rRotation, panel->m_rBaseTilt);
    }
}

// The expected value for three zero draws spells out the mixing. The mask keeps 28 bits and the
// divisor is 2 to the power of 28, so the quotient is at least 0 and less than 1. Times 0.2 and
// less 0.1, that runs from -0.1 up to but not including 0.1.
TEST_F(ReferencePanelTest, TheTiltComesFromThreeDrawsWithinATenthOfARadian)
{
    // Pinned values of the mixing, and its range over many draws.
    EXPECT_FLOAT_EQ(Ref::TiltFromDraws(0, 0, 0), float(double(((214013u ^ 0x9E3779B9u) << 16 ^ (214013u ^ 0x9E3779B9u)) &
                                                              0x0FFFFFFFu) /
                                                           268435456.0 * 0.2 -
                                                       0.1));
    float least = 1.0f, most = -1.0f;
    for (uint32_t k = 0; k < 2000; ++k)
    {
        // The products wrap around in 32 bits, which is well defined for unsigned numbers, and the
        // same k gives the same draws on every run.
        const float t = Ref::TiltFromDraws(k * 2654435761u, k * 40503u + 7u, k ^ 0x5bd1e995u);
        least = std::min(least, t);
        most = std::max(most, t);
    }
    EXPECT_GE(least, -0.1f);
    EXPECT_LT(most, 0.1f);
    // Staying within the range is not enough, as a constant tilt would do that too. The extremes
    // also have to come within 0.01 of both ends.
    EXPECT_LT(least, -0.09f);
    EXPECT_GT(most, 0.09f);
}

TEST_F(ReferencePanelTest, TheOffsetIsHeldAThirdOfTheVisiblePictureBeyondItsEdges)
{
    Ref* panel = Show(600, 300);
    ASSERT_NE(panel, nullptr);
    Untilt(*panel, 320, 170);
    ASSERT_EQ(panel->m_pImageWidget->Width(), 300);
    // The area is 300 wide and shows all 600 columns at zoom 1, so a third of the visible part is
    // 200. Offsets of -500 and 500 are held to -200 and 200, while 199 passes unchanged.
    const float cases[][2] = {{-500.0f, -200.0f}, {-200.0f, -200.0f}, {0.0f, 0.0f}, {199.0f, 199.0f},
                              {500.0f, 200.0f}};
    for (const auto& c : cases)
    {
        panel->m_ptContentOffset = gCRPoint(c[0], 0.0f);
        const gCRPoint held = panel->GetClampedContentOffset(panel->m_pImageWidget->Image());
        EXPECT_FLOAT_EQ(held.x, c[1]) << c[0];
        EXPECT_EQ(panel->m_ptContentOffset.x, c[0]) << "the stored offset stays";
    }
}

TEST_F(ReferencePanelTest, BeyondThePicturesEdgeThePanelShowsItsOwnGrey)
{
    Ref* panel = Show(600, 300);
    ASSERT_NE(panel, nullptr);
    Untilt(*panel, 320, 170);
    CImage* shown = panel->m_pImageWidget->Image();
    // Pushed as far left as it goes: the picture starts a third in.
    panel->m_ptContentOffset = gCRPoint(-10000.0f, 0.0f);
    // The rebuild holds the offset to its limit by itself, as the stored one stays at -10000. The
    // limit of -200 columns at half size is 100 pixels of grey on the left. Column 99, right at
    // the border, is not checked.
    ASSERT_EQ(panel->RebuildRef(shown, panel->m_pSourceImage), 0);
    EXPECT_EQ(Displayed(*panel, 0, 50).Value(), Ref::kBeyondPicture);
    EXPECT_EQ(Displayed(*panel, 98, 50).Value(), Ref::kBeyondPicture);
    // From 100 on the picture's first columns, at half the size.
    const CPixel in = Displayed(*panel, 100, 40);
    EXPECT_EQ(in.A(), 255u);
    EXPECT_LE(in.R(), 1u);
    EXPECT_EQ(in.B(), 77u);
    // Back at the start, the whole area shows the picture.
    panel->m_ptContentOffset = gCRPoint(0.0f, 0.0f);
    ASSERT_EQ(panel->RebuildRef(shown, panel->m_pSourceImage), 0);
    for (int32_t x : {0, 150, 299})
        EXPECT_EQ(Displayed(*panel, x, 75).B(), 77u) << x;
    // Zoomed in twice around the middle, the left edge shows column 150.
    panel->m_rZoom = 2.0f;
    panel->m_ptContentOffset = gCRPoint(150.0f, 75.0f);
    ASSERT_EQ(panel->RebuildRef(shown, panel->m_pSourceImage), 0);
    // At zoom 2 the area shows half the picture, 300 x 150, which is one display pixel to each
    // picture pixel. Centred, that part starts at (600 - 300) / 2 = 150 and (300 - 150) / 2 = 75.
    EXPECT_NEAR(double(Displayed(*panel, 0, 0).R()), 150.0, 1.0);
    EXPECT_NEAR(double(Displayed(*panel, 0, 0).G()), 75.0, 1.0);
}

TEST_F(ReferencePanelTest, FramePointsAndPicturePointsMapBothWays)
{
    Ref* panel = Show(600, 300);
    ASSERT_NE(panel, nullptr);
    Untilt(*panel, 320, 170);
    panel->m_rZoom = 1.5f;
    panel->m_ptContentOffset = gCRPoint(40.0f, -10.0f);
    const gCRPoint points[] = {{10.0f, 10.0f}, {0.0f, 0.0f}, {123.5f, 77.25f}, {309.0f, 159.0f}};
    for (const gCRPoint& p : points)
    {
        const gCRPoint image = panel->GetTranslatedLocation(p);
        // The 0 turns the clamp off. Points on the border and beyond the picture have to come back
        // unchanged too, and a held value could not.
        const gCRPoint back = panel->GetUnTranslatedLocation(image, 0);
        EXPECT_NEAR(back.x, p.x, 1e-3) << p.x;
        EXPECT_NEAR(back.y, p.y, 1e-3) << p.y;
    }
    // The image area's corner is the offset; the clamp holds to the area.
    const gCRPoint corner = panel->GetTranslatedLocation(gCRPoint(10.0f, 10.0f));
    EXPECT_FLOAT_EQ(corner.x, 40.0f);
    EXPECT_FLOAT_EQ(corner.y, -10.0f);
    const gCRPoint held = panel->GetUnTranslatedLocation(gCRPoint(5000.0f, -5000.0f), 1);
    // The limits are 0 and the area's own width of 300, so a point far to the right and far above
    // ends in the area's top right corner.
    EXPECT_EQ(held, gCRPoint(300.0f, 0.0f));
}

TEST_F(ReferencePanelTest, ZonesLieOnTheFrameTheTrayAndThePicture)
{
    Ref* panel = Show(600, 300);
    ASSERT_NE(panel, nullptr);
    Untilt(*panel, 320, 170);
    // The tray fully out: its bottom 30 below the frame's.
    ASSERT_EQ(panel->m_pTray->SetPosition(panel->m_pFrame->ClientRect().left,
                                          panel->m_pFrame->ClientRect().bottom - 10, 0),
              0);
    const struct
    {
        float x, y;
        long zone;
    } cases[] = {
        {5.0f, 5.0f, Ref::kZoneTopLeft},      {10.5f, 9.6f, Ref::kZoneTop},     {315.0f, 5.0f, Ref::kZoneTopRight},
        {315.0f, 80.0f, Ref::kZoneRight},     {5.0f, 80.0f, Ref::kZoneLeft},    {160.0f, 80.0f, Ref::kZoneImage},
        {160.0f, 165.0f, Ref::kZoneBand},     {160.0f, 185.0f, Ref::kZoneBand}, {160.0f, 195.0f, Ref::kZoneBottom},
        {5.0f, 195.0f, Ref::kZoneBottomLeft}, {315.0f, 195.0f, Ref::kZoneBottomRight},
        {160.0f, 201.0f, Ref::kZoneNone},     {-1.0f, 80.0f, Ref::kZoneNone},   {321.0f, 80.0f, Ref::kZoneNone},
    };
    for (const auto& c : cases)
    {
        // The point is passed by reference, and over the picture the call replaces it with the
        // picture's own coordinates. Each case therefore has its own copy, and the check below
        // starts from the untouched numbers.
        gCRPoint p(c.x, c.y);
        EXPECT_EQ(panel->GetHitLocation(p), c.zone) << c.x << ", " << c.y;
        if (c.zone == Ref::kZoneImage)
        {
            EXPECT_EQ(p, panel->GetTranslatedLocation(gCRPoint(c.x, c.y)));
        }
    }
    // Tucked in, the frame's bottom border is the bottom edge again.
    ASSERT_EQ(panel->m_pTray->SetPosition(panel->m_pFrame->ClientRect().left,
                                          panel->m_pFrame->ClientRect().bottom - 40, 0),
              0);
    gCRPoint bottom(160.0f, 165.0f);
    EXPECT_EQ(panel->GetHitLocation(bottom), Ref::kZoneBottom);
}

TEST_F(ReferencePanelTest, TheTrayHoldsTheNameAndThreeButtonsAndTheMenuResetsSizeAndTilt)
{
    Ref* panel = Show(1000, 500);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->m_pTrayContents, nullptr);
    for (long id : {Ref::kPanButtonID, Ref::kZoomButtonID, Ref::kMenuButtonID})
        EXPECT_NE(panel->GetControl(id), nullptr) << id;
    CWidget* label = panel->m_pTrayContents->FindByID(uint32_t(Ref::kNameLabelID));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->Visible());
    EXPECT_EQ(label->Opacity(), 180u);
    EXPECT_EQ(label->ClientRect().left, 35);
    // The pin sits above the frame's middle.
    CWidget* pin = panel->ControlRoot()->FindByID(uint32_t(Ref::kPinID));
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->ClientRect().left, panel->m_pFrame->Width() / 2 - 5);
    EXPECT_EQ(pin->ClientRect().top, 4);
    // Grown and turned, the menu's reset brings the default back.
    ASSERT_EQ(panel->ApplyFrameSize(500, 300), 0);
    panel->m_rRotation = 0.7f;
    ASSERT_EQ(panel->HandlePopupSelection(Ref::kMenuID, Ref::kItemResetSize), 0);
    // The picture's default size is 320 x 160, and the borders add 20 to each side. The reset
    // makes the panel upright and does not return to the slight lean it was shown with.
    EXPECT_EQ(panel->m_pFrame->Width(), 340);
    EXPECT_EQ(panel->m_pFrame->Height(), 180);
    EXPECT_EQ(panel->m_rRotation, 0.0f);
    EXPECT_EQ(panel->m_rBaseTilt, 0.0f);
    // A small default size grows to 120 on its shorter side.
    panel->m_nDefaultWidth = 60;
    // 60 x 30 is 2 to 1, so with the shorter side raised to 120 the frame comes out 240 wide.
    panel->m_nDefaultHeight = 30;
    ASSERT_EQ(panel->SetDefaultSizeAndRotation(0), 0);
    EXPECT_EQ(panel->m_pFrame->Width(), 240);
    EXPECT_EQ(panel->m_pFrame->Height(), 120);
}

TEST_F(ReferencePanelTest, AThumbnailIsThePictureCentredInTheTarget)
{
    Ref* panel = Show(600, 300);
    ASSERT_NE(panel, nullptr);
    // The target is filled with white first, so the zeros checked later prove that the panel
    // clears what the picture does not cover. The inner block ends the first navigator before the
    // panel draws into the same image.
    CImage target(100, 100);
    {
        CImNav nav(&target);
        nav.Fill(CPixel(0xFFFFFFFFu));
    }
    panel->GetThumbnail(&target);
    CImNav nav(&target);
    // 100 × 50 in the middle: clear above and below.
    EXPECT_EQ(nav.Row(10)[50].Value(), 0u);
    EXPECT_EQ(nav.Row(89)[50].Value(), 0u);
    EXPECT_EQ(nav.Row(50)[50].A(), 255u);
    EXPECT_EQ(nav.Row(50)[50].B(), 77u);
}

// --- The block ---

TEST_F(ReferencePanelTest, ABlockWithOnlyThePictureTakesTheDefaults)
{
    gCMemFile file;
    const int64_t length = Write(file, {{Ref::kTagSource, PngBytes(50, 40)}});
    Ref* panel = Load(file, length);
    ASSERT_NE(panel, nullptr);
    // Unlike a panel made from a picture, a loaded one gets no random lean. Without a stored
    // rotation it is upright.
    EXPECT_EQ(panel->m_rBaseTilt, 0.0f);
    EXPECT_EQ(panel->m_rRotation, 0.0f);
    EXPECT_EQ(panel->m_nDefaultWidth, 340);
    EXPECT_EQ(panel->m_nDefaultHeight, 340);
    EXPECT_EQ(panel->m_ptLocation, gCRPoint(0.25f, 0.25f));
    EXPECT_EQ(panel->m_rZoom, 1.0f);
    EXPECT_EQ(panel->m_ptContentOffset, gCRPoint(0.0f, 0.0f));
    // The picture's aspect sets the height: 340 wide over 50 × 40.
    EXPECT_EQ(panel->m_pImageWidget->Width(), 340);
    EXPECT_EQ(panel->m_pImageWidget->Height(), 272);
}

TEST_F(ReferencePanelTest, ItemsOfNoSizeOrPastTheBlockAreRefusedAndUnknownOnesSkipped)
{
    {
        gCMemFile file;
        // The picture comes first and is whole, so the refusal can only be due to the zoom item of
        // size 0.
        const int64_t length = Write(file, {{Ref::kTagSource, PngBytes(20, 20)}, {Ref::kTagZoom, {}}});
        long r = 0;
        EXPECT_EQ(Load(file, length, &r), nullptr);
        EXPECT_EQ(r, 17);
    }
    {
        // The item claims more than the block holds, though the stream
        // goes on after it.
        gCMemFile file;
        const int64_t length = Write(file, {{Ref::kTagSource, PngBytes(20, 20)}, {Ref::kTagZoom, Bytes(2.0f)}});
        ASSERT_EQ(file.SetFilePos(length), 0);
        ASSERT_EQ(file.WriteBlock(std::vector<unsigned char>(64, 0).data(), 64), 0);
        // The last 12 bytes are the zoom item's size, 8 bytes, and its float, 4 bytes. Writing 40
        // there claims far more than the 4 bytes left in the block. The 64 bytes added behind it
        // could supply them, so only a check against the block's length can refuse the item.
        ASSERT_EQ(file.SetFilePos(length - 12), 0);
        ASSERT_EQ(file.WriteUint64(40), 0);
        ASSERT_EQ(file.Rewind(), 0);
        long r = 0;
        EXPECT_EQ(Load(file, length, &r), nullptr);
        EXPECT_EQ(r, 17);
    }
    {
        gCMemFile file;
        // The unknown item has 5 bytes, and the reader has to step over exactly that many to find
        // the next tag. A zoom of 3 at the end shows that it did.
        const int64_t length = Write(file, {{Ref::kTagSource, PngBytes(20, 20)},
                                            {0xFF0035EEu, {1, 2, 3, 4, 5}},
                                            {Ref::kTagZoom, Bytes(3.0f)}});
        Ref* panel = Load(file, length);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->m_rZoom, 3.0f);
    }
}

TEST_F(ReferencePanelTest, LoadedValuesAreHeldToWhatThePanelCanShow)
{
    // A NaN compares false with everything, so it slips through a plain check against a lower and
    // an upper limit.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float zoom;
        int32_t w, h;
        float lx, ly;
        float wantZoom;
        int32_t wantW, wantH;
        float wantX, wantY;
    } cases[] = {
        {0.0f, 99999, 0, 5.0f, -2.0f, 1.0f, 4096, 1, 1.0f, 0.0f},
        {nan, -5, 200, nan, 0.5f, 1.0f, 1, 200, 0.25f, 0.5f},
        {0.5f, 300, 100, 0.1f, 0.9f, 1.0f, 300, 100, 0.1f, 0.9f},
        {2.5f, 300, 100, 0.1f, 0.9f, 2.5f, 300, 100, 0.1f, 0.9f},
    };
    for (const auto& c : cases)
    {
        gCMemFile file;
        const int64_t length = Write(file, {{Ref::kTagSource, PngBytes(20, 20)},
                                            {Ref::kTagZoom, Bytes(c.zoom)},
                                            {Ref::kTagSize, Ints(c.w, c.h)},
                                            {Ref::kTagLocation, Bytes(c.lx, c.ly)}});
        Ref panel(gCString{});
        ASSERT_EQ(panel.LoadData(file, length), 0);
        // The panel is loaded but never shown, so the zoom is looked for in m_rRestoreZoom, where
        // loading puts it.
        EXPECT_EQ(panel.m_rRestoreZoom, c.wantZoom) << c.zoom;
        EXPECT_EQ(panel.m_nDefaultWidth, c.wantW) << c.w;
        EXPECT_EQ(panel.m_nDefaultHeight, c.wantH) << c.h;
        EXPECT_EQ(panel.m_ptLocation.x, c.wantX) << c.lx;
        EXPECT_EQ(panel.m_ptLocation.y, c.wantY) << c.ly;
    }
}

TEST_F(ReferencePanelTest, AWrittenBlockReadsBackWithRotationSizePlaceZoomAndOffset)
{
    Ref* panel = Show(400, 200);
    ASSERT_NE(panel, nullptr);
    // A frame of 260 leaves the picture 240 wide. The height read back is 240 * 200 / 400 = 120
    // and not the 130 this frame leaves, because the picture's aspect decides.
    ASSERT_EQ(panel->ApplyFrameSize(260, 150), 0);
    panel->m_rRotation = 0.05f;
    (void)panel->UpdateContainerSize(0);
    panel->m_rZoom = 1.75f;
    panel->m_ptContentOffset = gCRPoint(33.5f, -12.25f);
    panel->m_ptLocation = gCRPoint(0.4f, 0.3f);
    panel->PlaceAtLocation();
    // The place is taken from where the panel now is, after PlaceAtLocation, and not from the 0.4
    // and 0.3 asked for. That is the value the block is compared with.
    const gCRPoint place = panel->CurrentLocation();
    gCMemFile file;
    ASSERT_EQ(panel->SaveData(file), 0);
    const int64_t end = file.GetFilePos();
    ASSERT_EQ(file.Rewind(), 0);
    uint32_t id = 0;
    uint64_t length = 0;
    ASSERT_EQ(file.ReadUint32(id), 0);
    ASSERT_EQ(file.ReadUint64(length), 0);
    EXPECT_EQ(id, Ref::kBlockID);
    // The header is a 4 byte ID and an 8 byte length, and the length counts only what follows it.
    // After these two reads the file stands at byte 12, where Load starts with the items.
    EXPECT_EQ(int64_t(length), end - 12);
    Ref* back = Load(file, int64_t(length));
    ASSERT_NE(back, nullptr);
    // The saved ID is kept apart from the panel's own, which is new, so the original and its copy
    // can exist side by side.
    EXPECT_EQ(back->m_nStoredUniqueID, uint32_t(panel->m_nUniqueID));
    EXPECT_NE(back->m_nUniqueID, panel->m_nUniqueID);
    EXPECT_FLOAT_EQ(back->m_rRotation, 0.05f);
    EXPECT_EQ(back->m_pImageWidget->Width(), 240);
    EXPECT_EQ(back->m_pImageWidget->Height(), 120);
    EXPECT_FLOAT_EQ(back->m_rZoom, 1.75f);
    EXPECT_EQ(back->m_ptContentOffset, gCRPoint(33.5f, -12.25f));
    EXPECT_NEAR(back->m_ptLocation.x, place.x, 1e-6);
    EXPECT_NEAR(back->m_ptLocation.y, place.y, 1e-6);
    EXPECT_NEAR(back->CurrentLocation().x, place.x, 1.0 / 1000.0);
    EXPECT_NEAR(back->CurrentLocation().y, place.y, 1.0 / 700.0);
    EXPECT_EQ(back->m_pSourceImage->GetWidth(), 400);
    // The block can also be read from its header on.
    ASSERT_EQ(file.Rewind(), 0);
    // From the start of the file the header is part of what is read, so the length grows by its 12
    // bytes.
    Ref* again = Load(file, int64_t(length) + 12);
    ASSERT_NE(again, nullptr);
    EXPECT_FLOAT_EQ(again->m_rZoom, 1.75f);
}
} // namespace reftest
