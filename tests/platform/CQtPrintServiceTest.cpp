#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CQtPrintService.h"
#include "ProcessMaps.h"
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
// 0 when Qt's print support loads with the first Initialise, not with the
// program or the service, else which step found it otherwise.
int PrintSupportLoadsWithTheContext()
{
    QApplication application(g_argc, g_argv);
    if (processmaps::IsMapped("libQt6PrintSupport") || processmaps::IsMapped("libpigmora_print"))
        return 1;
    CQtPrintService printing;
    if (processmaps::IsMapped("libQt6PrintSupport"))
        return 2;
    if (printing.Initialise() != 0)
        return 3;
    return processmaps::IsMapped("libQt6PrintSupport") && processmaps::IsMapped("libpigmora_print") ? 0 : 4;
}

TEST(CQtPrintService, ThePrintSupportLoadsWithTheContextNotWithTheProgram)
{
    // In a process of its own, which has printed nothing before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(PrintSupportLoadsWithTheContext()), ::testing::ExitedWithCode(0), "");
}

TEST(CQtPrintService, WithoutAUsableModuleNothingPrintsAndNothingFails)
{
    QApplication application(g_argc, g_argv);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A file that is no library, and a library without the module's entry.
    const std::string notALibrary = folder.filePath(QStringLiteral("libpigmora_print.so")).toStdString();
    std::ofstream(notALibrary) << "not a library\n";
    Dl_info qtCore{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&qVersion), &qtCore), 0);
    const std::string cases[] = {"", "/nonexistent/libpigmora_print.so", notALibrary, qtCore.dli_fname};
    const uint32_t pixel = 0xFFFFFFFFu;
    for (const std::string& path : cases)
    {
        SCOPED_TRACE(path);
        CQtPrintService printing(path);
        printing.SetOutputFile(folder.filePath(QStringLiteral("page.pdf")));
        EXPECT_EQ(printing.Initialise(), 24);
        EXPECT_EQ(printing.Initialise(), 24) << "asked again";
        EXPECT_EQ(printing.PageSetup(), 24);
        EXPECT_EQ(printing.PrintDialog(), 24);
        EXPECT_EQ(printing.PageRect().Width(), 0.0f);
        EXPECT_EQ(printing.PrintPage(&pixel, 1, 1, 1, gCRRect(0, 0, 1, 1)), 24);
    }
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("page.pdf"))));
}
} // namespace
