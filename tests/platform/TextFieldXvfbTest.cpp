// A text field in a window on a private X server: keys sent to the window
// appear in it with the inverted caret on screen, and its text goes to and
// comes from another program (xclip) through the X clipboard.
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>

#include <gtest/gtest.h>

#include "CBackdrop.h"
#include "CQtContentView.h"
#include "CTxEdWidget.h"
#include "XvfbTypingDesktop.h"

namespace
{
using CTextFieldXvfb = CXvfbTypingDesktop;

TEST_F(CTextFieldXvfb, TypedTextAndTheCaretShowAndTheTextTravelsThroughTheClipboard)
{
    if (!OnPath("xclip"))
        GTEST_SKIP() << "xclip is needed";
    CQtFontsAndClipboard services;

    CBackdrop* backdrop = nullptr;
    ASSERT_NO_FATAL_FAILURE(NewTypingWindow(backdrop));
    auto* field = new CTxEdWidget;
    ASSERT_NO_FATAL_FAILURE(Place(backdrop, field, 20, 20, 200, 30));
    ASSERT_TRUE(ShowForTyping(backdrop, u"Field"));
    ASSERT_EQ(field->SetFocus(1), 0);

    Type(QStringLiteral("Hi "));
    EXPECT_EQ(field->String(), gCString(u"Hi "));
    ASSERT_EQ(backdrop->PassRedraw(), 0);
    // The caret stands in the space after the text: the field's white
    // inverted to black, 2 pixels wide; the clock of the test stands still,
    // so it stays shown.
    const gCArray<long>& pos = field->CharPositions();
    const int32_t caretX = 20 + field->Label().ClientRect().left + int32_t(pos[3]) - 1;
    const QImage shot = ScreenWhen([&](const QImage& s)
                                   { return s.pixel(210, 25) == 0xFFFFFFFFu && s.pixel(caretX, 35) == 0xFF000000u; });
    EXPECT_EQ(shot.pixel(caretX + 1, 35), 0xFF000000u);
    EXPECT_EQ(shot.pixel(caretX + 2, 35), 0xFFFFFFFFu);
    // The letters are drawn dark on the field.
    int dark = 0;
    for (int x = 20 + field->Label().ClientRect().left; x < caretX - 4; ++x)
        for (int y = 22; y < 48; ++y)
            dark += qGray(shot.pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(dark, 20);

    // Copied from the field, read by another program.
    Key(Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    Key(Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
    EXPECT_EQ(XclipReads({QStringLiteral("-o")}, "Hi "), QByteArray("Hi "));

    // Put there by another program, pasted over the selection.
    ASSERT_TRUE(OfferThroughXclip(QByteArray("pasted")));
    Key(Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    Key(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    EXPECT_EQ(field->String(), gCString(u"pasted"));
    window->DestroyWindow();
}
} // namespace
