/*
 * Checks that rich text crosses the X11 clipboard in both directions. xclip first offers
 * hand-written RTF, which a CRichText pastes into text and character runs. The same object then
 * copies its bold word, and xclip reads it back both as RTF, compared with what CRTFParser writes
 * for that range, and as plain text.
 */
#include <QApplication>
#include <QByteArray>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>

#include "CClipboardService.h"
#include "CQtClipboardService.h"
#include "CRTFParser.h"
#include "CRichText.h"
#include "CScopedService.h"
#include "QtTestSupport.h"
#include "gCMemFile.h"

namespace
{
// Rich text between Pigmora and another program (xclip) through the X
// clipboard of a private server: RTF in, RTF out.
TEST(CRichTextClipboard, ExchangesRTFWithOtherProgramsOnX11)
{
    if (!OnPath("Xvfb") || !OnPath("xclip"))
        GTEST_SKIP() << "Xvfb and xclip are needed";
    CXvfbApplication xvfb;
    ASSERT_NO_FATAL_FAILURE(xvfb.Start());
    CQtClipboardService clipboard;
    // Declared after the application, the clipboard and its installation are destroyed before it.
    CScopedService<CClipboardService> install(&clipboard);
    const QStringList rtfType = {QStringLiteral("-t"), QStringLiteral("text/rtf")};

    Xclip(rtfType, QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 plain \\b bold}"));
    CRichText text;
    ASSERT_TRUE(Eventually([&] { return text.CanPaste() == 1; }));
    ASSERT_EQ(text.DoPaste(0), 0);
    ASSERT_NE(text.Text(), nullptr);
    EXPECT_EQ(std::u16string(text.Text()), u"plain bold");
    ASSERT_EQ(text.m_aCharProps.GetSize(), 2);
    EXPECT_EQ(text.m_aCharProps.GetData()[1].m_fBold, 1);

    // Taking the clipboard needs a server time from a window's events.
    QWidget window;
    EXPECT_TRUE(ShownOnScreen(window));
    // Both ends are inclusive: characters 6 to 9 of "plain bold" are "bold".
    ASSERT_EQ(text.DoCopy(6, 9), 0);
    gCMemFile written;
    CRTFParser parser;
    ASSERT_EQ(parser.WriteRTF(written, text, 6, 9), 0);
    // The last byte written is left out, as xclip's output comes without it.
    const QByteArray expected(reinterpret_cast<const char*>(written.GetBlock()->m_pData),
                              qsizetype(written.GetSize() - 1));
    EXPECT_EQ(XclipReads(rtfType + QStringList{QStringLiteral("-o")}, expected), expected);
    EXPECT_EQ(XclipReads({QStringLiteral("-o")}, "bold"), QByteArray("bold"));
}
} // namespace
