/*
 * Compiles short widget descriptions into a resource file, opens it and checks the backdrops
 * loaded from it by name. Each test calls Build first, which writes and opens the file, then loads
 * through CreateFromRes for a new object or GetFromRes for an existing one. Gradients are appended
 * to the compiled file as ready-made blocks, while cursors and pictures are named in the
 * description itself. Besides the loaded values, most tests look at the collected alerts, since a
 * load that succeeds should leave none.
 */
#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CBackdrop.h"
#include "CGradient.h"
#include "CImNav.h"
#include "CImage.h"
#include "CRawImageCodec.h"
#include "WidgetResourceSupport.h"
#include "WidgetTestSupport.h"

namespace
{
using rescomp::GradientBlock;

class CBackdropResources : public CWidgetResFixture
{
protected:
    // A description compiled with the cursors every test may name, and the
    // blocks given appended to the file.
    void Build(const std::string& description, const std::vector<Bytes>& more = {})
    {
        const std::string path = TempPath("backdrops.grf");
        // A fatal failure here returns from Build alone, so the calling test still runs on to its
        // own checks.
        ASSERT_TRUE(Compile("widget wdgt 900 \"Arrow\"\nint vsbl 1\n"
                            "widget wdgt 901 \"Hand\"\nint vsbl 1\n" +
                                description,
                            path))
            << description;
        // Append mode keeps the compiled blocks and puts the extra ones behind them; binary mode
        // stops newline bytes inside a block from being translated.
        std::ofstream out(path, std::ios::binary | std::ios::app);
        for (const Bytes& block : more)
            out.write(block.data(), std::streamsize(block.size()));
        // Closing flushes the buffered blocks, which must be in the file before Open reads it.
        out.close();
        Open(path);
    }
    std::unique_ptr<CBackdrop> Load(const char16_t* name = u"Main")
    {
        // The caller owns the result. A load that fails yields null, so tests check the pointer
        // before using it.
        return std::unique_ptr<CBackdrop>(CBackdrop::CreateFromRes(gCString(name), nullptr, nullptr));
    }
};

TEST_F(CBackdropResources, ABlockOfWidgetChunksAloneHasTheDefaultBackground)
{
    Build("widget bkdp 1 \"Main\"\nint opac 200\nhier wdgt \"Arrow\"\n");
    auto backdrop = Load();
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->Opacity(), 200u);
    EXPECT_EQ(backdrop->ChildCount(), 1);
    EXPECT_EQ(backdrop->m_pxBackground.m_nValue, 0xFF303050u);
    EXPECT_EQ(backdrop->m_pGradient, nullptr);
    EXPECT_EQ(backdrop->m_imBackground, nullptr);
    EXPECT_EQ(backdrop->WindowHasBorder(), 1);
    EXPECT_EQ(backdrop->CursorCount(), 0);
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(CBackdropResources, ColourBorderFullScreenAndGradientSettingsAreRead)
{
    // The first backdrop sets each value once; the second repeats fscr and uses 0, 2 and an empty
    // name to show the other outcome of each setting.
    Build("widget bkdp 1 \"Main\"\n"
          "colour colr 0x80102030\n"
          "int whsb 5\n"
          "int fscr 1\n"
          "int grac 1\n"
          "real gran 0.125\n"
          "real grcx 0.25\n"
          "real grcy 0.75\n"
          "int grop 77\n"
          "string grad \"Sky\"\n"
          "widget bkdp 2 \"Framed\"\n"
          "int whsb 0\nint fscr 1\nint fscr 2\nint grac 2\nstring grad \"\"\n",
          {GradientBlock(5, u"Sky", {{0xFF000080, 0.0f}, {0xFF8080FF, 1.0f}})});
    auto main = Load();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->m_pxBackground.m_nValue, 0x80102030u);
    // The 5 in whsb comes back as 1, so the value is reduced to a flag.
    EXPECT_EQ(main->WindowHasBorder(), 1);
    // No size is given in the description: the 10000 on both sides is what fscr 1 asks for.
    EXPECT_EQ(main->Positioner()->m_rWidth, 10000.0f);
    EXPECT_EQ(main->Positioner()->m_rHeight, 10000.0f);
    EXPECT_EQ(main->m_fRadialGradient, 1);
    // 0.125, 0.25 and 0.75 are exact in binary, so comparing the floats for equality is sound.
    EXPECT_EQ(main->m_rGradientAngle, 0.125f);
    EXPECT_EQ(main->m_rGradientCentreX, 0.25f);
    EXPECT_EQ(main->m_rGradientCentreY, 0.75f);
    EXPECT_EQ(main->m_nGradientOpacity, 77);
    ASSERT_NE(main->m_pGradient, nullptr);
    // Point 0 of 100 falls on the stop at 0.0 and must have exactly that stop's colour.
    EXPECT_EQ(main->m_pGradient->GetColourAtPoint(0L, 100L).m_nValue, 0xFF000080u);
    auto framed = Load(u"Framed");
    ASSERT_NE(framed, nullptr);
    EXPECT_EQ(framed->WindowHasBorder(), 0);
    EXPECT_EQ(framed->Positioner()->m_rWidth, 0.0f) << "fscr 2 clears the request";
    // grac 2 reads as 0 although whsb 5 reads as 1, so the two flags do not share one conversion
    // rule.
    EXPECT_EQ(framed->m_fRadialGradient, 0);
    EXPECT_EQ(framed->m_pGradient, nullptr) << "an empty name loads nothing";
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(CBackdropResources, AWindowMadeWithoutSizeOrTitleIsToldThePositionersSizeAndTheName)
{
    Build("widget bkdp 1 \"Main\"\nreal xsiz 640.75\nreal ysiz 480.5\n");
    auto main = Load();
    ASSERT_NE(main, nullptr);
    // The calls go through the face, the base by which a window knows its backdrop.
    const CBackdropFace& face = *main;
    EXPECT_EQ(face.PositionerSize(), gCPoint(640, 480)) << "each side truncated";
    EXPECT_EQ(face.ResourceName(), gCString(u"Main"));

    // Fractions are cut towards zero, so -3.75 gives -3 and not -4. The last case is the edge of
    // the range: 2147483520 is 2^31 - 128, the largest float below 2^31, and still converts, while
    // 3e9 does not fit a 32-bit integer and converting it directly would be undefined.
    struct
    {
        float width, height;
        gCPoint size;
    } cases[] = {
        {-3.75f, 0.5f, gCPoint(-3, 0)},
        // Sides no window can have ask for none rather than for what the
        // conversion would make of them.
        {3e9f, -3e9f, gCPoint(0, 0)},
        {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), gCPoint(0, 0)},
        {2147483520.0f, -2147483520.0f, gCPoint(2147483520, -2147483520)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        // The sides are changed on the loaded positioner, so one backdrop serves all cases; the
        // size is worked out anew at each call.
        main->Positioner()->m_rWidth = c.width;
        main->Positioner()->m_rHeight = c.height;
        EXPECT_EQ(face.PositionerSize(), c.size);
    }
}

TEST_F(CBackdropResources, ARadialFlagBeforeItsGradientInvalidatesNothingAfterItTheClient)
{
    Build("widget bkdp 1 \"Main\"\nint grac 1\nstring grad \"Sky\"\n",
          {GradientBlock(5, u"Sky", {{0xFF000000, 0.0f}})});
    // One object is loaded twice, so the second load meets the gradient left by the first.
    // CreateFromRes would give a fresh object each time.
    CBackdrop backdrop;
    ASSERT_EQ(backdrop.SetSize(40, 30, 0), 0);
    // SetSize has just made the whole client area invalid; without this reset the load's own
    // effect could not be told apart.
    backdrop.ResetInvalidationRegion();
    ASSERT_EQ(backdrop.GetFromRes(gCString(u"Main"), nullptr, nullptr), 0);
    EXPECT_TRUE(backdrop.InvalidRegion().IsEmpty()) << "the gradient came only after the chunks";
    ASSERT_EQ(backdrop.GetFromRes(gCString(u"Main"), nullptr, nullptr), 0);
    EXPECT_EQ(RectsOf(backdrop.InvalidRegion()), std::vector<gCRect>{gCRect(0, 0, 40, 30)})
        << "loaded again, its gradient was there already";
}

TEST_F(CBackdropResources, CursorsAreBuiltByNameWithTheirHotSpotsAndTheDefaultIsChosen)
{
    // An entry is a widget name, a bar, then x and y parted by a comma. Arrow is named twice, with
    // different hot spots.
    Build("widget bkdp 1 \"Main\"\n"
          "string curs \"Arrow|3,4\"\n"
          "string curs \"Hand|3.9,4.2\"\n"
          "string curs \"Arrow|-1.5,0\"\n"
          "string dcur \"Hand\"\n"
          "widget bkdp 2 \"NoDefault\"\nstring curs \"Arrow|0,0\"\nstring dcur \"\"\n");
    auto main = Load();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->CursorCount(), 3);
    EXPECT_EQ(main->StoredCursorWidget(0)->GetName(), gCString(u"Arrow"));
    EXPECT_EQ(main->StoredCursorWidget(1)->GetName(), gCString(u"Hand"));
    EXPECT_NE(main->StoredCursorWidget(2), main->StoredCursorWidget(0)) << "each entry is a widget of its own";
    EXPECT_EQ(main->StoredCursorWidget(1)->IsPoolOwned(), 1);
    EXPECT_EQ(main->CurrentCursor(), main->StoredCursorWidget(1));
    EXPECT_EQ(main->CursorHotSpot(), gCPoint(3, 4)) << "3.9,4.2 truncated";
    ASSERT_EQ(main->SetCursor(0L), 0);
    EXPECT_EQ(main->CursorHotSpot(), gCPoint(3, 4));
    // Entries 0 and 1 both end up at 3,4, so it is the change to entry 2 that shows the hot spot
    // following the chosen cursor.
    ASSERT_EQ(main->SetCursor(2L), 0);
    EXPECT_EQ(main->CursorHotSpot(), gCPoint(-1, 0)) << "towards zero";
    auto plain = Load(u"NoDefault");
    ASSERT_NE(plain, nullptr);
    // An empty dcur is accepted: the load succeeds and leaves no cursor current.
    EXPECT_EQ(plain->CurrentCursor(), nullptr);
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(CBackdropResources, BadCursorsPicturesAndGradientsFailTheLoadWithTheirReports)
{
    const std::u16string parse = Report(23, u"Error parsing backdrop data chunk type.");
    // The first two strings lack the bar or the comma and give two reports, the chunk's own and
    // then the general parse one. In the dcur case the file does hold a widget named Hand, but the
    // backdrop has no curs entry for it, so the default cannot be chosen.
    struct
    {
        const char* chunks;
        std::vector<std::u16string> alerts;
    } cases[] = {
        {"string curs \"Arrow,3,4\"\n", {Report(23, u"Backdrop curs."), parse}},
        {"string curs \"Arrow|3 4\"\n", {Report(23, u"Backdrop curs."), parse}},
        // No block of that name: the search itself reports nothing.
        {"string curs \"Nowhere|1,1\"\n", {Report(24, u"Backdrop cursor create failed!")}},
        {"string curs \"Arrow|1,1\"\nstring dcur \"Hand\"\n",
         {Report(6, u"Backdrop default cursor init failed!")}},
        {"string imag \"Nowhere\"\n", {Report(24, u"Backdrop image load failed!")}},
        {"string grad \"Nowhere\"\n", {Report(24, u"Backdrop gradient load failed!")}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.chunks);
        Build(std::string("widget bkdp 1 \"Main\"\n") + c.chunks);
        // Reports pile up across cases, so they are dropped before each load.
        alerts.Clear();
        CBackdrop backdrop;
        // The load returns 23 in each case, whatever number (6, 23 or 24) its last report carries.
        EXPECT_EQ(backdrop.GetFromRes(gCString(u"Main"), nullptr, nullptr), 23);
        // The image and gradient loaders add their own reports before.
        const std::vector<std::u16string> shown = Alerts();
        // This must be fatal: with fewer reports than expected, the iterator below would be moved
        // to before the start of the vector.
        ASSERT_GE(shown.size(), c.alerts.size());
        EXPECT_EQ(std::vector<std::u16string>(shown.end() - std::ptrdiff_t(c.alerts.size()), shown.end()), c.alerts);
        EXPECT_EQ(CBackdrop::CreateFromRes(gCString(u"Main"), nullptr, nullptr), nullptr);
    }
}

TEST_F(CBackdropResources, ThePictureComesFromTheSameFileAndIsPaintedUnderTheTree)
{
    CRawImageCodec codec;
    const std::string picture = TempPath("checks.rawi");
    {
        // The inner scope closes the stream, so the picture is completely on disk before Build has
        // it compiled in.
        std::ofstream out(picture, std::ios::binary);
        const int32_t header[4] = {int32_t(CRawImageCodec::kMagic), 2, 1, 32};
        const uint32_t pixels[2] = {0xFF112233, 0xFF445566};
        out.write(reinterpret_cast<const char*>(header), sizeof header);
        out.write(reinterpret_cast<const char*>(pixels), sizeof pixels);
    }
    Build("imag 300 \"Checks\" " + picture + "\nwidget bkdp 1 \"Main\"\nstring imag \"Checks\"\n");
    auto backdrop = Load();
    ASSERT_NE(backdrop, nullptr) << (Alerts().empty() ? "" : "alerts");
    ASSERT_NE(backdrop->m_imBackground, nullptr);
    ASSERT_EQ(backdrop->SetSize(5, 2, 0), 0);
    backdrop->CreationComplete();
    // The backdrop is sized, completed and redrawn by hand, as no window is there to do it, before
    // colours are read.
    ASSERT_EQ(backdrop->PassRedraw(), 0);
    // Both points lie outside the picture's own two pixels in one row: y 1 is below it and x 3 to
    // its right. Their colours show that the picture is made to cover the backdrop instead of
    // being drawn once in the corner.
    EXPECT_EQ(backdrop->GetColourAtPoint(gCPoint(0, 1)).m_nValue, 0xFF112233u);
    EXPECT_EQ(backdrop->GetColourAtPoint(gCPoint(3, 0)).m_nValue, 0xFF445566u);
}
} // namespace
