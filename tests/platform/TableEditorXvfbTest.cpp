// A table and a multi-line editor in a window on a private X server: the
// table shows its selected row's band and its text on screen, and text with
// CR LF line ends put on the X clipboard by another program (xclip) is
// pasted into the editor with one carriage return per line end.
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>

#include <gtest/gtest.h>

#include "CBackdrop.h"
#include "CMLTxEdWidget.h"
#include "CQtContentView.h"
#include "CTableWidget.h"
#include "XvfbTypingDesktop.h"

namespace
{
using CTableEditorXvfb = CXvfbTypingDesktop;

TEST_F(CTableEditorXvfb, TheSelectedRowShowsAndCrLfTextPastesNormalised)
{
    if (!OnPath("xclip"))
        GTEST_SKIP() << "xclip is needed";
    CQtFontsAndClipboard services;

    CBackdrop* backdrop = nullptr;
    ASSERT_NO_FATAL_FAILURE(NewTypingWindow(backdrop));
    auto* table = new CTableWidget;
    ASSERT_EQ(table->EnableEvent(0x3FF, 0), 0);
    ASSERT_NO_FATAL_FAILURE(Place(backdrop, table, 10, 10, 280, 64));
    ASSERT_EQ(table->SetSelectBackColour(CPixel(0xFF2060C0u), 0), 0);
    for (long k = 0; k < 3; ++k)
    {
        ASSERT_EQ(table->AddRow(0), 0);
        ASSERT_EQ(table->SetCellText(k, 0, gCString(u"Watercolour"), 0), 0);
    }
    ASSERT_EQ(table->SelectRow(1, 0), 0);
    auto* editor = new CMLTxEdWidget;
    ASSERT_NO_FATAL_FAILURE(Place(backdrop, editor, 10, 100, 280, 80));
    ASSERT_TRUE(ShowForTyping(backdrop, u"Table"));
    ASSERT_EQ(backdrop->InvalidateTotal(0), 0);
    ASSERT_EQ(backdrop->PassRedraw(), 0);

    // Row 1 (y 26..41 of the window): its band far right of the text, dark
    // text at its left; row 0 stays white there.
    const QImage shot =
        ScreenWhen([](const QImage& s) { return s.pixel(280, 32) == 0xFF2060C0u && s.pixel(280, 16) == 0xFFFFFFFFu; });
    int dark = 0;
    for (int x = 18; x < 120; ++x)
        for (int y = 27; y < 40; ++y)
            dark += qGray(shot.pixel(x, y)) < 60 ? 1 : 0;
    EXPECT_GT(dark, 20);

    ASSERT_EQ(editor->SetFocus(1), 0);
    ASSERT_TRUE(OfferThroughXclip(QByteArray("\r\nfirst\r\nsecond\r\n\r\n")));
    Key(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    EXPECT_EQ(std::u16string(editor->String()), u"first\rsecond");
    EXPECT_EQ(editor->GetRowCount(), 2);
    window->DestroyWindow();
}
} // namespace
