// The text widgets with the platform's real fonts ("Helvetica" resolves to
// DejaVu Sans through fontconfig): labels, text over an image and the
// editor measure and draw what they show.
#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "AppDouble.h"
#include "CFontService.h"
#include "CImNav8.h"
#include "CImage8.h"
#include "CImNav.h"
#include "CMLTxEdWidget.h"
#include "CQtFontService.h"
#include "CScopedService.h"
#include "CTableWidget.h"
#include "CTxEdWidget.h"
#include "CTxImWidget.h"
#include "CTxWidget.h"
#include "QtTestSupport.h"

namespace
{
class CTextWidgetsQtFont : public ::testing::Test
{
protected:
    QApplication m_Application{g_argc, g_argv};
    CQtFontService m_Fonts;
    CScopedService<CFontService> m_Install{&m_Fonts};
    CAppDouble m_App;
};

// The strongest coverage of a mask.
uint8_t Strongest(CImage8* mask)
{
    CImNav8 nav(mask);
    uint8_t most = 0;
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            most = std::max(most, nav.Row(y)[x]);
    return most;
}

TEST_F(CTextWidgetsQtFont, ALabelIsTheSizeOfItsTextAndTurns)
{
    CTxWidget label;
    ASSERT_EQ(label.SetText(gCString(u"Pigmora"), 1, 0), 0);
    CTextRenderer measure;
    EXPECT_EQ(label.Width(), measure.CalcTextWidth(gCString(u"Pigmora")));
    EXPECT_EQ(label.Height(), measure.CalcTextHeight(gCString(u"Pigmora"), 0));
    EXPECT_GT(label.Width(), 40);
    EXPECT_EQ(Strongest(label.Image()), 255);
    const int32_t w = label.Width(), h = label.Height();
    ASSERT_EQ(label.SetOrientation(1, 1, 0), 0);
    EXPECT_EQ(label.Width(), h);
    EXPECT_EQ(label.Height(), w);
}

TEST_F(CTextWidgetsQtFont, TextOverAnImageIsCentred)
{
    CTxImWidget over;
    ASSERT_EQ(over.SetSize(200, 40, 0), 0);
    ASSERT_EQ(over.SetText(gCString(u"Centred"), 1, 0), 0);
    const int32_t w = over.Label().Width();
    EXPECT_GT(w, 30);
    EXPECT_EQ(over.Label().ClientRect().left, CWidget::R(float(200 - w) * 0.5f));
}

TEST_F(CTextWidgetsQtFont, TheEditorsBoundariesFollowTheFont)
{
    CTxEdWidget field;
    ASSERT_EQ(field.SetSize(200, 30, 0), 0);
    ASSERT_EQ(field.SetText(gCString(u"iiWW"), 1, 0), 0);
    const gCArray<long>& pos = field.CharPositions();
    ASSERT_EQ(pos.GetSize(), 5);
    EXPECT_EQ(pos[0], 0);
    // Narrow letters first, wide ones after.
    EXPECT_LT(pos[1] - pos[0], pos[4] - pos[3]);
    EXPECT_NEAR(double(pos[4]), double(field.Label().Width() - 1), 1.0);
}

TEST_F(CTextWidgetsQtFont, ATableDrawsItsTextAndTheEditorWrapsAtTheFontsWidths)
{
    CTableWidget table;
    ASSERT_EQ(table.SetSize(200, 48, 0), 0);
    ASSERT_EQ(table.AddRow(0), 0);
    ASSERT_EQ(table.SetCellText(0, 0, gCString(u"Watercolour"), 0), 0);
    // Ink in the first row from the edge buffer on, nothing in the second.
    int inked = 0, below = 0;
    {
        CImNav nav(const_cast<CImage*>(&table.Overlay()));
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 200; ++x)
                (y < 16 ? inked : below) += nav.Row(y)[x].A() > 128 ? 1 : 0;
    }
    EXPECT_GT(inked, 30);
    EXPECT_EQ(below, 0);

    CMLTxEdWidget editor;
    ASSERT_EQ(editor.SetSize(120, 96, 0), 0);
    ASSERT_EQ(editor.SetText(u"iiii iiii WWWW WWWW", 0), 0);
    // Three words fit in 112 pixels, the fourth wide one does not.
    ASSERT_EQ(editor.GetRowCount(), 2);
    EXPECT_EQ(std::u16string(editor.RowString(0).c_str()), u"iiii iiii WWWW");
    EXPECT_EQ(std::u16string(editor.RowString(1).c_str()), u"WWWW");
}

TEST_F(CTextWidgetsQtFont, AnEditorsRowShowsItsTextWhereTheFontsLineIsTallerThanTheRow)
{
    // The editor's own 14 points give a line taller than its 16-pixel rows
    // with the platform's fonts: the row shows the line cut at its bottom.
    CMLTxEdWidget editor;
    ASSERT_EQ(editor.SetSize(200, 48, 0), 0);
    ASSERT_EQ(editor.SetText(u"Watercolour", 0), 0);
    int dark = 0;
    CImNav nav(const_cast<CImage*>(&editor.Overlay()));
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 200; ++x)
        {
            const CPixel pixel = nav.Row(y)[x];
            dark += pixel.A() > 128 && pixel.R() < 100 ? 1 : 0;
        }
    EXPECT_GT(dark, 30);
}
} // namespace
