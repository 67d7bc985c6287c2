#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CHeadlessPrintService.h"
#include "CImNav.h"
#include "CImage.h"
#include "CVTLPrintManager.h"

namespace
{
// The headless printer installed for one test.
class CVTLPrintManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { m_pPrevious = CPrintService::Install(&m_Printer); }
    void TearDown() override { (void)CPrintService::Install(m_pPrevious); }

    CHeadlessPrintService m_Printer;
    CPrintService* m_pPrevious = nullptr;
};

struct SPlacement
{
    float dpi;
    float width; // points the 1000 × 500 picture takes across
};

TEST_F(CVTLPrintManagerTest, APictureIsCentredOnThePageAtItsResolutionHeldToTenAndThreeThousand)
{
    const SPlacement cases[] = {
        {300.0f, 240.0f},                                  // 72/300 of a point a pixel
        {72.0f, 1000.0f},                                  // a point a pixel
        {5.0f, 7200.0f},                                   // printed as 10 dpi
        {5000.0f, 24.0f},                                  // printed as 3000 dpi
        {std::numeric_limits<float>::quiet_NaN(), 7200.0f}, // as the lowest
    };
    CImage image(1000, 500);
    for (const SPlacement& c : cases)
    {
        SCOPED_TRACE(c.dpi);
        m_Printer.m_aPages.clear();
        CVTLPrintManager printer;
        printer.m_rResolution = c.dpi;
        ASSERT_EQ(printer.Print(gCString(u"Untitled"), &image, 1), 0);
        ASSERT_EQ(m_Printer.m_aPages.size(), 1u);
        const gCRRect placed = m_Printer.m_aPages[0].m_Rect;
        EXPECT_FLOAT_EQ(placed.Width(), c.width);
        EXPECT_FLOAT_EQ(placed.Height(), c.width / 2.0f);
        EXPECT_FLOAT_EQ(placed.left + placed.right, 595.0f) << "centred across";
        EXPECT_FLOAT_EQ(placed.top + placed.bottom, 842.0f) << "centred down";
        EXPECT_EQ(m_Printer.m_aPages[0].m_nWidth, 1000);
        EXPECT_EQ(m_Printer.m_aPages[0].m_nHeight, 500);
    }
}

TEST_F(CVTLPrintManagerTest, TheThreeHundredDpiCaseLandsAtItsPlace)
{
    CImage image(1000, 500);
    CVTLPrintManager printer;
    printer.m_rResolution = 300.0f;
    ASSERT_EQ(printer.Print(gCString(), &image, 1), 0);
    ASSERT_EQ(m_Printer.m_aPages.size(), 1u);
    const gCRRect placed = m_Printer.m_aPages[0].m_Rect;
    EXPECT_FLOAT_EQ(placed.left, 177.5f);
    EXPECT_FLOAT_EQ(placed.top, 361.0f);
}

struct SOutcome
{
    const char* what;
    long initialise;
    long dialog;
    long page;
    long result;
    size_t pages;
};

TEST_F(CVTLPrintManagerTest, ACancelledDialogIsQuietButAFailureIsAnswered)
{
    const SOutcome cases[] = {
        {"printed", 0, 1, 0, 0, 1},
        {"dialog cancelled", 0, 0, 0, 0, 0},
        {"dialog could not run", 0, 24, 0, 24, 0},
        {"the page failed", 0, 1, 24, 24, 0},
        {"no printing at all", 24, 1, 0, 24, 0},
    };
    CImage image(4, 4);
    for (const SOutcome& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Printer.m_aPages.clear();
        m_Printer.m_nInitialiseResult = c.initialise;
        m_Printer.m_nPrintDialogResult = c.dialog;
        m_Printer.m_nPrintPageResult = c.page;
        CVTLPrintManager printer;
        EXPECT_EQ(printer.Print(gCString(), &image, 1), c.result);
        EXPECT_EQ(m_Printer.m_aPages.size(), c.pages);
    }
}

TEST_F(CVTLPrintManagerTest, PageSetUpAnswersZeroUnlessTheDialogCannotRun)
{
    CVTLPrintManager printer;
    EXPECT_EQ(printer.Initialise(), 0);
    EXPECT_EQ(printer.m_fInitialised, 1);
    EXPECT_EQ(printer.SetPrintSettings(), 0);
    m_Printer.m_nPageSetupResult = 24;
    EXPECT_EQ(printer.SetPrintSettings(), 24);
    EXPECT_EQ(m_Printer.m_nPageSetups, 2);

    m_Printer.m_nInitialiseResult = 24;
    CVTLPrintManager unable;
    EXPECT_EQ(unable.Initialise(), 24);
    EXPECT_EQ(unable.m_fInitialised, 0);
    EXPECT_EQ(unable.SetPrintSettings(), 24);
    EXPECT_EQ(m_Printer.m_nPageSetups, 2) << "no dialog without a print context";
}

TEST_F(CVTLPrintManagerTest, NoImageNoDialog)
{
    CVTLPrintManager printer;
    EXPECT_EQ(printer.Print(gCString(), nullptr, 1), 6);
    EXPECT_EQ(m_Printer.m_nPrintDialogs, 0);
}
} // namespace

#include "CVTLMAPIManager.h"

namespace
{
TEST(CVTLMAPIManager, MailIsNeverAvailableAndSendsNothing)
{
    CVTLMAPIManager mail;
    CImage image(2, 2);
    EXPECT_EQ(mail.Initialise(), 0);
    EXPECT_EQ(mail.MAPIAvailable(), 0);
    EXPECT_EQ(mail.SendPicture(gCString(u"x"), &image), 0);
}
} // namespace
