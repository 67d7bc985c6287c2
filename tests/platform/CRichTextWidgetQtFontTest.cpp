// The rich-text editor with the platform's real fonts: it lays a styled
// text out in rows, places its caret stops along the glyphs and draws them.
#include <QApplication>

#include <gtest/gtest.h>

#include "AppDouble.h"
#include "CFontService.h"
#include "CImNav.h"
#include "CQtFontService.h"
#include "CRichTextWidget.h"
#include "CScopedService.h"
#include "QtTestSupport.h"

namespace
{
TEST(CRichTextWidgetQtFont, LaysOutWrapsAndDrawsStyledText)
{
    QApplication application(g_argc, g_argv);
    CQtFontService fonts;
    CScopedService<CFontService> install(&fonts);
    CAppDouble app;

    CRichTextWidget editor;
    ASSERT_EQ(editor.SetSize(160, 200, 0), 0);
    ASSERT_EQ(editor.SetText(gCString(u"Pigmora paints with rich text in rows"), 0), 0);
    ASSERT_EQ(editor.SelectTextRange(0, 7, 0), 0);
    ASSERT_EQ(editor.SetSelectedBold(1, 0), 0);
    EXPECT_EQ(editor.IsSelectedBold(), 1);
    // The text is wider than 152 pixels: it wraps at spaces.
    ASSERT_GE(editor.RowCount(), 2);
    for (long r = 0; r + 1 < editor.RowCount(); ++r)
    {
        const long n = editor.RowStringLength(r);
        EXPECT_EQ(editor.RowString(r)[n - 1], u' ') << "row " << r;
        EXPECT_GT(editor.Row(r)->m_nHeight, 10);
        EXPECT_EQ(editor.Row(r + 1)->m_nTop, editor.Row(r)->m_nTop + editor.Row(r)->m_nHeight);
    }
    // The stops of the first row climb from the left border.
    ASSERT_EQ(editor.SetCaretPos(0, 0), 0);
    ASSERT_GE(editor.m_aCaretRowX.GetSize(), 8);
    EXPECT_EQ(editor.m_aCaretRowX[0], 4);
    for (long k = 1; k < editor.m_aCaretRowX.GetSize(); ++k)
        EXPECT_GT(editor.m_aCaretRowX[k], editor.m_aCaretRowX[k - 1]) << k;
    // Glyphs cover some pixels of the first row's image.
    CImNav nav(editor.Row(0)->m_imRow.get());
    long covered = 0;
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            covered += nav.Row(y)[x].A() > 128 ? 1 : 0;
    EXPECT_GT(covered, 50);
}
} // namespace
