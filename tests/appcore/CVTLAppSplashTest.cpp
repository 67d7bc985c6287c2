/*
 * Checks the start-up splash: the wording of its version line, the place of its texts, the life of
 * its window and the pixels it shows. The tests replace entries in the string table, open the
 * splash, and look its widgets up by id under the splash window's backdrop. Strings must be set
 * before the splash opens, since its texts are made from them then. Picture tests read the image
 * directly and compare it with a fixed digest or with what the window has drawn.
 */
#include <gtest/gtest.h>

#include "BackdropTestSupport.h"
#include "CBackdrop.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CPaletteWindow.h"
#include "CTxWidget.h"

using namespace appcoretest;

namespace
{
class CVTLAppSplashTest : public CBackdropTest
{
protected:
    // The splash window must exist when this is called. The result is null if its backdrop is of
    // another type or has no such widget.
    CWidget* Splash()
    {
        auto* root = dynamic_cast<CBackdrop*>(m_pApp->SplashWindow()->GetBackdrop());
        return root ? root->FindByID(128700) : nullptr;
    }
    std::string TextOf(uint32_t id)
    {
        auto* text = dynamic_cast<CTxWidget*>(Splash()->FindByID(id));
        // "(none)" keeps a widget that is missing apart from one whose text is empty, which is a
        // valid state for the status line.
        return text ? Utf8(text->String()) : "(none)";
    }
};
} // namespace

TEST_F(CVTLAppSplashTest, TheVersionLineNeedsAVersionOfTwoCharactersAndAddsTheBuildTypeWhenItHasTwo)
{
    struct SCase
    {
        const char16_t* string100;
        std::string line;
    };
    // String 100 holds the build type and the version around a bar, and the line shows them the
    // other way round after a space: "Beta|2.5" gives " 2.5 Beta". A version part that starts with
    // "%%" counts as missing, as does a string without a bar.
    const SCase cases[] = {
        {u"Beta|2.5", " 2.5 Beta"},
        {u"Beta|%%5", ""},          // no version: the build type is not looked at
        {u"B|2.5", " 2.5"},         // a build type of one character is left out
        {u"Beta|7", ""},            // so is a version of one
        {u"%%String Table Error", ""},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.line);
        SetString(100, c.string100);
        EXPECT_EQ(Utf8(m_pApp->SplashVersionLine()), c.line);
    }
}

TEST_F(CVTLAppSplashTest, TheSplashShowsTheVersionTheCreditOnItsLinesAndNoLogoWithoutAProviderFile)
{
    SetString(100, u"Beta|2.5");
    // Each underscore becomes a line break and the full stop at the end is dropped, giving three
    // lines.
    SetString(3000000448, u"Painted_by_hand.");
    // Naming the class calls CVTLApp's own splash directly, even if the fixture's app overrides
    // it.
    ASSERT_EQ(m_pApp->CVTLApp::DoSplash(), 0);
    ASSERT_NE(m_pApp->SplashWindow(), nullptr);
    ASSERT_NE(Splash(), nullptr);
    EXPECT_EQ(TextOf(128702), " 2.5 Beta");
    EXPECT_EQ(TextOf(128706), "Painted\rby\rhand");
    // The status text starts 10 pixels after the version line.
    CWidget* version = Splash()->FindByID(128702);
    ASSERT_NE(m_pApp->SplashStatus(), nullptr);
    EXPECT_EQ(m_pApp->SplashStatus()->ClientRect().left, version->ClientRect().right + 10);
    // The credit is centred in its area.
    CWidget* area = Splash()->FindByID(128704);
    CWidget* credit = Splash()->FindByID(128706);
    // The middle of the area less half the credit's width, both halves rounded down: an area from
    // 10 to 111 has its middle at 60, and a credit 41 wide then starts at 40.
    EXPECT_EQ(credit->ClientRect().left,
              ((area->ClientRect().left + area->ClientRect().right) >> 1) - credit->ClientRect().Width() / 2);
    EXPECT_EQ(Splash()->FindByName(gCString(u"OEM_SplashLogo")), nullptr);
    EXPECT_TRUE(m_pApp->SplashWindow()->IsWindowVisible());

    ASSERT_EQ(m_pApp->SetSplashString(3000000208), 0);
    EXPECT_EQ(TextOf(128703), "Opening the window…");
    // -1 empties the status line, while other ids are looked up as strings.
    ASSERT_EQ(m_pApp->SetSplashString(-1), 0);
    EXPECT_EQ(TextOf(128703), "");
    ASSERT_EQ(m_pApp->CVTLApp::EndSplash(), 0);
    EXPECT_EQ(m_pApp->SplashWindow(), nullptr);
    EXPECT_EQ(m_pApp->SplashStatus(), nullptr);
    // Without a splash only the events run.
    EXPECT_EQ(m_pApp->SetSplashString(3000000208), 0);
}

TEST_F(CVTLAppSplashTest, TheSplashPictureKeepsItsPixelsHoweverItsFileIsEncoded)
{
    ASSERT_EQ(m_pApp->CVTLApp::DoSplash(), 0);
    auto* picture = dynamic_cast<CImWidget*>(Splash());
    ASSERT_NE(picture, nullptr);
    CImage* image = picture->Image();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetWidth(), 480);
    ASSERT_EQ(image->GetHeight(), 260);
    // FNV-1a over every pixel, row by row: one value off anywhere shows.
    uint64_t digest = 14695981039346656037ull;
    {
        CImNav nav(image); // unlocked before the splash takes the picture away
        for (int32_t y = 0; y < image->GetHeight(); ++y)
            for (int32_t x = 0; x < image->GetWidth(); ++x)
            {
                // The bytes go in from the lowest up, so 0x04030201 is fed as 1, 2, 3, 4 on any
                // machine. Order counts in this digest, so swapped pixels show too. A new picture
                // needs a new expected value.
                const uint32_t value = nav.Row(y)[x].Value();
                for (int shift = 0; shift < 32; shift += 8)
                    digest = (digest ^ ((value >> shift) & 255u)) * 1099511628211ull;
            }
    }
    EXPECT_EQ(digest, 14715638433678991829ull);
    ASSERT_EQ(m_pApp->CVTLApp::EndSplash(), 0);
}

TEST_F(CVTLAppSplashTest, TheSplashDrawsItsPictureWholeAndItsTextsOverIt)
{
    SetString(100, u"Beta|2.5");
    SetString(3000000448, u"Painted_by_hand.");
    ASSERT_EQ(m_pApp->CVTLApp::DoSplash(), 0);
    auto* root = dynamic_cast<CBackdrop*>(m_pApp->SplashWindow()->GetBackdrop());
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->m_imBackdrop, nullptr);
    auto* picture = dynamic_cast<CImWidget*>(Splash());
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->Image(), nullptr);
    const gCRect texts[] = {Splash()->FindByID(128702)->ClientRect(), Splash()->FindByID(128706)->ClientRect()};
    // Where no text lies the window shows the picture's own pixels; each
    // text changes some of those under it.
    long outside = 0, differing[2] = {0, 0};
    {
        CImNav shown(root->m_imBackdrop);
        CImNav own(picture->Image());
        // Equal sizes let one x and y serve both images in the loop below.
        ASSERT_EQ(root->m_imBackdrop->GetWidth(), picture->Image()->GetWidth());
        ASSERT_EQ(root->m_imBackdrop->GetHeight(), picture->Image()->GetHeight());
        for (int32_t y = 0; y < picture->Image()->GetHeight(); ++y)
            for (int32_t x = 0; x < picture->Image()->GetWidth(); ++x)
            {
                const bool same = shown.Row(y)[x].Value() == own.Row(y)[x].Value();
                bool inText = false;
                for (int k = 0; k < 2; ++k)
                    if (texts[k].Contains(gCPoint(x, y)))
                    {
                        inText = true;
                        // A pixel under both texts counts for each of them, and a pixel under
                        // either never counts as outside.
                        differing[k] += same ? 0 : 1;
                    }
                outside += inText || same ? 0 : 1;
            }
    }
    EXPECT_EQ(outside, 0) << "pixels away from the texts that are not the picture's";
    // More than 20 changed pixels are asked for, so that a few stray ones do not pass for a drawn
    // text.
    EXPECT_GT(differing[0], 20) << "the version line is not drawn";
    EXPECT_GT(differing[1], 20) << "the credit is not drawn";
    ASSERT_EQ(m_pApp->CVTLApp::EndSplash(), 0);
}
