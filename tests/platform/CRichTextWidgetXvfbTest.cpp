// The rich-text editor in a window on a private X server: typed styled text
// shows on screen with the inverted caret, RTF written by hand and put on
// the X clipboard by another program (xclip) pastes with its bold and
// italic runs, and what the editor copies reads back as RTF.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "CBackdrop.h"
#include "CClipboardService.h"
#include "CFontService.h"
#include "CQtClipboardService.h"
#include "CQtContentView.h"
#include "CQtFontService.h"
#include "CRTFParser.h"
#include "CRichTextWidget.h"
#include "CScopedService.h"
#include "XvfbTypingDesktop.h"
#include "gCMemFile.h"

namespace
{
class CRichTextWidgetXvfb : public CXvfbTypingDesktop
{
protected:
    // A window with an editor of 240 × 80 at (20, 20) on white, focused.
    void OpenEditor()
    {
        ASSERT_NO_FATAL_FAILURE(NewTypingWindow(backdrop));
        editor = new CRichTextWidget;
        ASSERT_NO_FATAL_FAILURE(Place(backdrop, editor, 20, 20, 240, 80));
        ASSERT_EQ(editor->SetUseShadow(0, 0), 0);
        ASSERT_EQ(editor->SetClientColour(CPixel(0xFFFFFFFFu), 0), 0);
        ASSERT_TRUE(ShowForTyping(backdrop, u"Rich text"));
        ASSERT_EQ(editor->SetFocus(1), 0);
    }

    CQtFontService fonts;
    CScopedService<CFontService> installFonts{&fonts};
    CRichTextWidget* editor = nullptr;
    CBackdrop* backdrop = nullptr;
};

TEST_F(CRichTextWidgetXvfb, TypedStyledTextShowsWithTheInvertedCaret)
{
    OpenEditor();
    Type(QStringLiteral("Hi "));
    Key(Qt::Key_B, Qt::ControlModifier, QStringLiteral("\x02"));
    Type(QStringLiteral("there"));
    ASSERT_NE(editor->Text(), nullptr);
    EXPECT_EQ(std::u16string(editor->Text()), u"Hi there");
    EXPECT_EQ(editor->RichText().m_aCharProps.GetSize(), 2);
    EXPECT_EQ(editor->IsSelectedBold(), 1) << "the character before the caret is bold";
    gCRect caret;
    ASSERT_EQ(editor->CaretRect(caret), 0);
    ASSERT_EQ(backdrop->InvalidateTotal(0), 0);
    ASSERT_EQ(backdrop->PassRedraw(), 0);
    // Below the baseline, where the last letter leaves the row white.
    const int32_t x = 20 + caret.left, y = 20 + caret.bottom - 2;
    // The caret inverts the white row to black. The clock runs and the
    // window's heartbeats reach the editor, so the blink shows it within a
    // second.
    const QImage shot = ScreenWhen(
        [&](const QImage& s)
        {
            (void)backdrop->PassHeartbeat();
            return s.pixel(20 + 200, y) == 0xFFFFFFFFu && s.pixel(x, y) == 0xFF000000u &&
                   s.pixel(x + 1, y) == 0xFF000000u;
        });
    EXPECT_EQ(shot.pixel(x + 3 + caret.Width(), y), 0xFFFFFFFFu);



    // The letters are drawn dark on the field.
    int dark = 0;
    for (int px = 24; px < x - 2; ++px)
        for (int py = 22; py < 20 + caret.bottom; ++py)
            dark += qGray(shot.pixel(px, py)) < 100 ? 1 : 0;
    EXPECT_GT(dark, 40);
    window->DestroyWindow();
}

TEST_F(CRichTextWidgetXvfb, RTFFromAnotherProgramPastesWithItsRunsAndCopiesBackAsRTF)
{
    if (!OnPath("xclip"))
        GTEST_SKIP() << "xclip is needed";
    CQtClipboardService clipboard;
    CScopedService<CClipboardService> installClipboard(&clipboard);
    OpenEditor();
    QFile fixture(QStringLiteral(PIGMORA_TEST_DATA "/textwidgets/bold-italic.rtf"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QStringList rtfType = {QStringLiteral("-t"), QStringLiteral("text/rtf")};
    Xclip(rtfType, fixture.readAll());
    ASSERT_TRUE(Eventually([&] { return editor->CanPaste() == 1; }));

    Key(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    ASSERT_NE(editor->Text(), nullptr);
    const std::u16string text(editor->Text());
    ASSERT_EQ(text, u"Plain, bold and italic.");
    CRichText& rich = editor->RichText();
    auto runAt = [&](long character)
    {
        CRichText::CCharProp run;
        for (long k = 0; k < rich.m_aCharProps.GetSize() && rich.m_aCharProps[k].m_nFirstChar <= character; ++k)
            run = rich.m_aCharProps[k];
        return run;
    };
    EXPECT_EQ(runAt(0).m_fBold, 0);
    EXPECT_EQ(runAt(7).m_fBold, 1);
    EXPECT_EQ(runAt(10).m_fBold, 1);
    EXPECT_EQ(runAt(12).m_fBold, 0);
    EXPECT_EQ(runAt(16).m_fItalic, 1);
    EXPECT_EQ(runAt(22).m_fItalic, 0);
    EXPECT_EQ(runAt(0).m_rSize, 16.0f);
    EXPECT_EQ(editor->CaretPos(), long(text.size()));

    // "bold and" copied from the editor, read back by another program. The
    // X server gives the clipboard only to a request newer than xclip's: a
    // window shown now brings the application a newer server time.
    QWidget later;
    ASSERT_TRUE(ShownOnScreen(later));
    ASSERT_EQ(editor->SelectTextRange(7, 15, 0), 0);
    Key(Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));

    gCMemFile written;
    CRTFParser parser;
    ASSERT_EQ(parser.WriteRTF(written, rich, 7, 14), 0);
    const QByteArray expected(reinterpret_cast<const char*>(written.GetBlock()->m_pData),
                              qsizetype(written.GetSize() - 1));
    EXPECT_EQ(XclipReads(rtfType + QStringList{QStringLiteral("-o")}, expected), expected);
    EXPECT_EQ(XclipReads({QStringLiteral("-o")}, "bold and"), QByteArray("bold and"));
    window->DestroyWindow();
}
} // namespace
