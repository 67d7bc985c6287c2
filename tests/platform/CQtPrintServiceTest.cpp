#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

#include "CQtPrintService.h"
#include "QtTestSupport.h"

// Printing to a PDF file in place of a printer, so that no dialog shows and
// the page can be read back.
namespace
{
TEST(CQtPrintService, APageIsWrittenWithThePictureOnIt)
{
    QApplication application(g_argc, g_argv);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("page.pdf"));
    CQtPrintService printing;
    printing.SetOutputFile(path);
    ASSERT_EQ(printing.Initialise(), 0);
    ASSERT_EQ(printing.PrintDialog(), 1);
    const gCRRect page = printing.PageRect();
    EXPECT_GT(page.Width(), 100.0f);
    EXPECT_GT(page.Height(), 100.0f);
    // Rows further apart than the picture is wide, as an image's rows are.
    std::vector<uint32_t> pixels(size_t(12) * 8, 0xFF2050A0u);
    ASSERT_EQ(printing.PrintPage(pixels.data(), 10, 8, 12, gCRRect(50.0f, 60.0f, 150.0f, 140.0f)), 0);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(5).startsWith("%PDF-"));
    EXPECT_GT(written.size(), 200);
}

TEST(CQtPrintService, NothingPrintsBeforeTheContextOrWithoutAPicture)
{
    CQtPrintService printing;
    EXPECT_EQ(printing.Initialise(), 24) << "no application to print from";
    QApplication application(g_argc, g_argv);
    const uint32_t pixel = 0xFFFFFFFFu;
    EXPECT_EQ(printing.PageSetup(), 24);
    EXPECT_EQ(printing.PrintDialog(), 24);
    EXPECT_EQ(printing.PrintPage(&pixel, 1, 1, 1, gCRRect(0, 0, 1, 1)), 24);
    ASSERT_EQ(printing.Initialise(), 0);
    EXPECT_EQ(printing.PrintPage(nullptr, 1, 1, 1, gCRRect(0, 0, 1, 1)), 24);
    EXPECT_EQ(printing.PrintPage(&pixel, 2, 1, 1, gCRRect(0, 0, 1, 1)), 24) << "rows shorter than the picture";
}
} // namespace
