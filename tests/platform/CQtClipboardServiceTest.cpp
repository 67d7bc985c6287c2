/*
 * Checks the Qt clipboard, font and PDF services, mostly through the static front ends that the
 * program calls. Text and images are first passed through Qt's own clipboard in one process, then
 * exchanged with xclip on a private X server, where changes arrive with a delay and are therefore
 * polled for. Each test creates its own application object, because the services answer with error
 * codes as long as none exists. PDF output is judged by external tools, and the last test follows
 * a pasted JPEG through the layer manager to a fake backbone.
 */
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "CClipboardService.h"
#include "CFakeBackbone.h"
#include "CImage.h"
#include "CLayerManager.h"
#include "CRecordingModule.h"
#include "MessageIds.h"
#include "CFontService.h"
#include "CFontServices.h"
#include "CImageCodecService.h"
#include "CPasteboard.h"
#include "CQtClipboardService.h"
#include "CQtFontService.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "QtTestSupport.h"
#include "gCString.h"
#include "CVectorDecodeTarget.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace qtclipboardservicetest
{
std::u16string Text(const gCString& s)
{
    // Built from the length and not up to a terminator, so a comparison covers the whole string.
    return std::u16string(s.c_str(), size_t(s.GetLength()));
}

// Installs the Qt clipboard and codecs for the time of a test.
class CQtServices
{
    // The services are declared before their installers and so are destroyed after them: no
    // installed service is ever a dead object.
    CQtClipboardService m_Clipboard;
    CQtImageCodecService m_Codecs;
    CScopedService<CClipboardService> m_InstallClipboard{&m_Clipboard};
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
};

TEST(CQtClipboardService, WithoutAGuiApplicationThereIsNoClipboard)
{
    CQtServices services;
    gCString text(u"kept");
    EXPECT_EQ(CPasteboard::CopyText(text), 2);
    // A failed paste must leave the caller's string as it was, which the next check confirms.
    EXPECT_EQ(CPasteboard::PasteText(text), 2);
    EXPECT_EQ(Text(text), u"kept");
    CVectorDecodeTarget target;
    EXPECT_EQ(CPasteboard::PasteImage(target), 2);
}

TEST(CQtClipboardService, TextAndImagesGoThroughQtsClipboard)
{
    QApplication application(g_argc, g_argv);
    CQtServices services;
    // The brush lies outside the 16-bit range and takes a surrogate pair in UTF-16, so this also
    // shows that pairs survive the trip.
    ASSERT_EQ(CPasteboard::CopyText(gCString(u"Gr\u00fc\u00dfe \U0001F58C")), 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Grüße 🖌"));
    gCString pasted;
    EXPECT_EQ(CPasteboard::PasteText(pasted), 0);
    EXPECT_EQ(Text(pasted), u"Gr\u00fc\u00dfe \U0001F58C");

    // Text another program put there.
    QGuiApplication::clipboard()->setText(QStringLiteral("from elsewhere"));
    EXPECT_EQ(CPasteboard::PasteText(pasted), 0);
    EXPECT_EQ(Text(pasted), u"from elsewhere");

    // An image goes out as PNG and comes back with the same straight pixels.
    std::vector<uint32_t> pixels = {0xFF102030, 0x80FF0000, 0x00000000, 0xFFFFFFFF};
    // The numbers are width, height, bytes per row and bits per pixel: 2 pixels of 4 bytes make a
    // row of 8.
    ASSERT_EQ(CPasteboard::CopyImage({pixels.data(), 2, 2, 8, 32}), 0);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("image/png")));
    EXPECT_TRUE(data->data(QStringLiteral("image/png")).startsWith("\x89PNG"));
    CVectorDecodeTarget target;
    EXPECT_EQ(CPasteboard::PasteImage(target), 0);
    EXPECT_EQ(target.m_nWidth, 2);
    // Half-transparent red must come back as 0x80FF0000; with premultiplied colour its red would
    // be 0x80.
    EXPECT_EQ(target.m_aPixels, pixels);
    QGuiApplication::clipboard()->clear();
}

TEST(CQtFontService, ListsTheInstalledFontsOnlyWithAGuiApplication)
{
    CQtFontService fonts;
    CScopedService<CFontService> install(&fonts);
    gCArray<gCString> names;
    EXPECT_EQ(CFontServices::EnumFonts(names), 24);
    {
        // The application lives only in this block. The two names looked for below require the
        // DejaVu Sans family on the machine.
        QApplication application(g_argc, g_argv);
        EXPECT_EQ(CFontServices::EnumFonts(names), 0);
        bool dejaVu = false, dejaVuBold = false;
        for (long k = 0; k < names.GetSize(); ++k)
        {
            dejaVu |= names[k] == u"DejaVu Sans";
            dejaVuBold |= names[k] == u"DejaVu Sans Bold";
            if (k > 0)
            {
                // Each name, compared with its successor, must give a positive result, so the list
                // has to be in the order of CompareStrings, and a pair that compares as 0 fails
                // too.
                EXPECT_GT(CFontServices::CompareStrings(names[k - 1], names[k], nullptr), 0);
            }
        }
        EXPECT_TRUE(dejaVu);
        EXPECT_TRUE(dejaVuBold);
    }
}

// ---------------------------------------------------------------------------
// The clipboard against other programs, on a private X server.

TEST(CQtClipboardService, ExchangesTextAndImagesWithOtherProgramsOnX11)
{
    if (!OnPath("Xvfb") || !OnPath("xclip"))
        GTEST_SKIP() << "Xvfb and xclip are needed";
    CXvfbApplication xvfb;
    // An ASSERT inside Start leaves only Start itself; this wrapper makes the test end as well.
    ASSERT_NO_FATAL_FAILURE(xvfb.Start());
    CQtServices services;

    // Text another program put on the clipboard (as UTF-8).
    Xclip({}, QByteArray("Grüße aus xclip"));
    gCString text;
    // The other program takes the clipboard in its own time, so the paste is repeated until it
    // succeeds with some text.
    EXPECT_TRUE(Eventually([&] { return CPasteboard::PasteText(text) == 0 && !text.IsEmpty(); }));
    EXPECT_EQ(Text(text), u"Gr\u00fc\u00dfe aus xclip");

    // A PNG another program put there, with a half-transparent pixel.
    QImage picture(2, 1, QImage::Format_ARGB32);
    // ARGB32 holds straight alpha, as PNG does, so these values can be expected back bit for bit.
    picture.setPixel(0, 0, 0x80FF0000);
    picture.setPixel(1, 0, 0xFF00FF00);
    // TMPDIR must be set to a writable folder for this test.
    const QString file = QString::fromUtf8(std::getenv("TMPDIR")) + QStringLiteral("/clip.png");
    ASSERT_TRUE(picture.save(file, "PNG"));
    Xclip({QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-i"), file});
    CVectorDecodeTarget target;
    EXPECT_TRUE(Eventually([&] { return CPasteboard::PasteImage(target) == 0; }));
    EXPECT_EQ(target.m_aPixels, (std::vector<uint32_t>{0x80FF0000, 0xFF00FF00}));

    // What we copy, other programs read. Taking the clipboard from another
    // program needs a server time later than its own, which a program learns
    // from its window's events (as from the key press asking for the copy).
    QWidget window;
    window.setWindowTitle(QStringLiteral("Pigmora"));
    EXPECT_TRUE(ShownOnScreen(window));
    ASSERT_EQ(CPasteboard::CopyText(gCString(u"Pigmora \u2713 text")), 0);
    EXPECT_EQ(XclipReads({QStringLiteral("-o")}, "Pigmora ✓ text"), QByteArray("Pigmora ✓ text"));

    std::vector<uint32_t> pixels = {0xFF336699, 0x40FFFFFF};
    // One pixel wide and two high, so a row is 4 bytes. The uneven shape would reveal swapped
    // sides.
    ASSERT_EQ(CPasteboard::CopyImage({pixels.data(), 1, 2, 4, 32}), 0);
    const QByteArray png =
        XclipReadsWhen({QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-o")},
                       [](const QByteArray& read) { return read.startsWith("\x89PNG"); });
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    // The decoder chooses the format by the file's contents; converting gives straight 32-bit
    // pixels whatever it chose.
    const QImage back = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(back.size(), QSize(1, 2));
    EXPECT_EQ(back.pixel(0, 0), 0xFF336699u);
    EXPECT_EQ(back.pixel(0, 1), 0x40FFFFFFu);
}

// Runs a command and answers its standard output; empty when it fails.
std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[512];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        // A command that fails after printing something still counts as empty. For a pipeline the
        // shell reports the status of the last command only.
        if (pclose(pipe) != 0)
            return std::string();
    }
    return out;
}

TEST(CQtClipboardService, WritesAOnePagePDFOfThePicturesSize)
{
    // The second lookup runs only if the first succeeds, so the output is empty when either tool
    // is missing.
    if (Output("command -v pdfinfo && command -v pdfimages").empty())
        GTEST_SKIP() << "poppler-utils are not installed";
    QApplication application(g_argc, g_argv);
    CQtClipboardService clipboard;
    // Premultiplied: alpha 128 with red 100 at (1, 1), opaque elsewhere.
    std::vector<uint32_t> pixels(100, 0xFF102030u);
    // Index 11 is row 1, column 1 of a picture 10 pixels wide: 1 * 10 + 1.
    pixels[11] = 0x80640000u;
    std::vector<uint8_t> pdf;
    ASSERT_EQ(clipboard.WritePDFPage({pixels.data(), 10, 10, 40, 32}, pdf), 0);
    ASSERT_GT(pdf.size(), 4u);
    EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 4), "%PDF");

    char folder[] = "/tmp/pigmora-pdf-XXXXXX";
    // mkdtemp writes the folder's real name over the X's, so the path has to be a writable array
    // and is used only afterwards.
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/page.pdf";
    {
        // The block closes the file, and so flushes it, before pdfinfo opens it.
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(pdf.data()), qint64(pdf.size()));
    }
    // Field names are padded to the longest one present: squeeze the runs.
    const std::string info = Output("pdfinfo '" + path + "' | tr -s ' '");
    EXPECT_NE(info.find("Pages: 1"), std::string::npos) << info;
    // Ten pixels become ten points, one point for each pixel.
    EXPECT_NE(info.find("Page size: 10 x 10 pts"), std::string::npos) << info;

    // pdfimages may succeed without printing a word, so empty output counts as a failure only if
    // the picture is missing too.
    ASSERT_FALSE(Output("pdfimages -png '" + path + "' '" + folder + "/img'").empty() &&
                 !QFile::exists(QString::fromStdString(std::string(folder) + "/img-000.png")));
    QImage image(QString::fromStdString(std::string(folder) + "/img-000.png"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 10);
    EXPECT_EQ(image.height(), 10);
    // The stored red is expected unchanged at 100; divided by its alpha it would be about 199 (100
    // * 255 / 128).
    EXPECT_EQ(qRed(image.pixel(1, 1)), 100);
    // The mask drops the alpha byte, so only the colour is compared.
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFFu, 0x102030u);
    (void)Output(std::string("rm -rf '") + folder + "'");
}

// A backbone that keeps the size of the image it is asked to import.
class CImportingBackbone : public CFakeBackbone
{
public:
    // For an import message, value carries the address of a CImage. Only its size is copied, so
    // the test does not depend on how long the image lives; other messages go on to the base
    // class.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id != msgImportImage)
            return CFakeBackbone::ProcessData(id, data, value, flag);
        const auto* image = reinterpret_cast<const CImage*>(value);
        m_nWidth = image ? image->GetWidth() : -1;
        m_nHeight = image ? image->GetHeight() : -1;
        return 0;
    }
    // 0 means that no import was asked for, -1 that one came without an image.
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
};

TEST(CQtClipboardService, AJPEGFromAnotherProgramPastesAsANewLayer)
{
    if (!OnPath("Xvfb") || !OnPath("xclip"))
        GTEST_SKIP() << "Xvfb and xclip are needed";
    CXvfbApplication xvfb;
    ASSERT_NO_FATAL_FAILURE(xvfb.Start());
    CQtServices services;
    // The recording module and the backbone are put in place before the manager is made, and
    // outlive it.
    CRecordingModule ui;
    CScopedUIModule uiScope(&ui);
    CImportingBackbone backbone;
    CScopedBackboneModule backboneScope(&backbone);
    CLayerManager manager;

    QImage picture(6, 4, QImage::Format_RGB32);
    // JPEG is lossy, so the test compares the size that reaches the backbone and not the colour.
    picture.fill(0xFF3366AAu);
    const QString file = QString::fromUtf8(std::getenv("TMPDIR")) + QStringLiteral("/clip.jpg");
    ASSERT_TRUE(picture.save(file, "JPEG"));
    Xclip({QStringLiteral("-t"), QStringLiteral("image/jpeg"), QStringLiteral("-i"), file});
    // Waits until the manager sees the picture xclip offers; importing earlier could find the
    // clipboard still empty.
    EXPECT_TRUE(Eventually([&] { return manager.CanPasteFromClipboard() == 1; }));
    EXPECT_EQ(manager.ImportFromClipboardToNewLayer(), 0);
    EXPECT_EQ(backbone.m_nWidth, 6);
    EXPECT_EQ(backbone.m_nHeight, 4);
    // One paste must ask for exactly one canvas refresh.
    EXPECT_EQ(ui.CountOf(msgCanvasRefresh), 1);
}

} // namespace qtclipboardservicetest
