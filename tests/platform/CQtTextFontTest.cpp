/*
 * Checks text drawing, measuring and font lookup by comparing what lands in a pixel buffer with
 * what the same line, frame or renderer reports as its size. The fixture brings up Qt and the font
 * service before each test. Tests then go either straight to the service's fonts or through the
 * rich text and label renderers, and InkOf reduces the drawn pixels to a bounding box and a count.
 * One test checks the font list against fontconfig's own answer, and the last covers the font
 * panel's visibility.
 */
#include <QApplication>
#include <QFontDialog>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CAppQt.h"
#include "CDialogService.h"
#include "CFontService.h"
#include "CImNav.h"
#include "CImage.h"
#include "CQtDialogService.h"
#include "CQtFontService.h"
#include "CRichText.h"
#include "CRichTextFontList.h"
#include "CRichTextRenderer.h"
#include "CScopedService.h"
#include "CTextLine.h"
#include "CTextRenderer.h"
#include "QtTestSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFont.h"
#include "gCResourceIndex.h"

namespace
{
// Coverage drawn by Qt: its bounding box, and how many pixels it has.
struct SInk
{
    // The minima start at the top of the range and the maxima at -1, so the first inked pixel sets
    // all four. Without ink they stay that way, which is why tests check count before trusting the
    // box.
    int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    long count = 0;
};

SInk InkOf(const std::vector<uint32_t>& pixels, int32_t width, uint32_t background)
{
    SInk ink;
    for (size_t k = 0; k < pixels.size(); ++k)
        if (pixels[k] != background)
        {
            // The pixels must be packed row by row with no padding: at width 80, index 165 is x =
            // 5, y = 2.
            const int32_t x = int32_t(k % size_t(width)), y = int32_t(k / size_t(width));
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
            ++ink.count;
        }
    return ink;
}

// A transparent 32-bit target of w × h pixels.
struct STarget
{
    // The vector starts zeroed, so background 0 finds whatever was drawn. The target points into
    // this storage, so resizing the vector or copying the struct would leave pPixels on a
    // different buffer.
    STarget(int32_t w, int32_t h) : pixels(size_t(w) * size_t(h))
    {
        target.pPixels = pixels.data();
        target.nWidth = w;
        target.nHeight = h;
        target.nRowBytes = int64_t(w) * 4;
    }
    std::vector<uint32_t> pixels;
    CTextFont::STarget target;
};

class CQtTextTest : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse: the application exists before the
    // font service, and m_Install, which holds the service's address, goes before the service
    // does.
    QApplication m_Application{g_argc, g_argv};
    CQtFontService m_Fonts;
    CScopedService<CFontService> m_Install{&m_Fonts};
};

TEST_F(CQtTextTest, DejaVuInkStaysInTheMeasuredLineBox)
{
    const auto font = m_Fonts.MakeFont(gCString(u"DejaVu Sans"), 0, 0, 32);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->FullName(), gCString(u"DejaVu Sans"));
    const auto line = font->LayoutLine(u"Hg\n", 3, 0);
    ASSERT_NE(line, nullptr);
    EXPECT_GT(line->Ascent(), 20);
    EXPECT_GT(line->Descent(), 4);
    EXPECT_EQ(line->Offset(2), line->Offset(3)); // a line end takes no room
    STarget canvas(80, 60);
    // The line box starts at row 10, leaving free rows above it, so ink that strays over the top
    // lands on the canvas and is counted.
    const double x = 5, baseline = 10 + line->Ascent();
    line->Draw(canvas.target, x, baseline, 0xFF000000u);
    const SInk ink = InkOf(canvas.pixels, 80, 0);
    ASSERT_GT(ink.count, 50);
    EXPECT_GE(ink.left, int32_t(x) - 1);
    EXPECT_LE(ink.right, int32_t(std::ceil(x + line->Width())) + 1);
    EXPECT_GE(ink.top, int32_t(baseline - line->Ascent()) - 1);
    EXPECT_LE(ink.bottom, int32_t(std::ceil(baseline + line->Descent())) + 1);
    // The g's tail hangs below the baseline.
    EXPECT_GT(ink.bottom, int32_t(baseline) + 2);

    const auto bold = m_Fonts.MakeFont(gCString(u"DejaVu Sans"), 1, 0, 32);
    EXPECT_EQ(bold->FullName(), gCString(u"DejaVu Sans Bold"));
    EXPECT_GT(bold->LayoutLine(u"Hg", 2, 0)->Width(), font->LayoutLine(u"Hg", 2, 0)->Width() + 1);
}

TEST_F(CQtTextTest, AnUnderlineMarksBelowTheBaselineAndCoverageGoesToGreyTargets)
{
    const auto font = m_Fonts.MakeFont(gCString(u"Helvetica"), 0, 0, 24);
    ASSERT_NE(font, nullptr);
    const double baseline = 30;
    // Each call draws on a fresh canvas, so one underline setting can't leave ink for the next.
    // The letters have no tails, so only an underline can reach past the baseline.
    auto lowestInk = [&](long underline) {
        STarget canvas(60, 50);
        font->LayoutLine(u"xx", 2, underline)->Draw(canvas.target, 2, baseline, 0xFF000000u);
        return InkOf(canvas.pixels, 60, 0).bottom;
    };
    EXPECT_LE(lowestInk(0), int32_t(baseline));
    EXPECT_GT(lowestInk(1), int32_t(baseline));

    std::vector<uint8_t> grey(60 * 50, 0);
    CTextFont::STarget target;
    target.pPixels = grey.data();
    target.nWidth = 60;
    target.nHeight = 50;
    target.nRowBytes = 60;
    // One byte per pixel here, so a row is 60 bytes, not 240. The text is black yet the strongest
    // byte must be 255: the target receives coverage, not brightness.
    target.nBitsPerPixel = 8;
    font->LayoutLine(u"xx", 2, 0)->Draw(target, 2, baseline, 0xFF000000u);
    EXPECT_EQ(*std::max_element(grey.begin(), grey.end()), 255);

    // Frames wrap at the width and count their lines.
    const std::u16string text = u"one two three four";
    // The unlimited width is that of the text on one line. One unit more must still hold it on one
    // line, and half of it must force a break.
    const double wide = font->FrameWidth(text.data(), long(text.size()), CTextFont::kUnlimited);
    EXPECT_EQ(font->FrameLineCount(text.data(), long(text.size()), wide + 1), 1);
    EXPECT_GE(font->FrameLineCount(text.data(), long(text.size()), wide / 2), 2);
    EXPECT_LE(font->FrameWidth(text.data(), long(text.size()), wide / 2), wide / 2 + 0.01);
    uint16_t glyphs[2] = {};
    font->Glyphs(u"xx", 2, glyphs);
    // Glyph 0 is the font's missing-glyph shape, so a nonzero index shows the letter was found.
    EXPECT_NE(glyphs[0], 0);
    EXPECT_EQ(glyphs[0], glyphs[1]);
}

TEST_F(CQtTextTest, TheListHoldsTheFamiliesFontconfigReports)
{
    CRichTextFontList list;
    ASSERT_EQ(list.RebuildFontList(), 0);
    // The families of the files Qt draws: TrueType and OpenType, whose
    // outlines are TrueType or CFF. Type 1 files are never listed.
    QStringList lines;
    for (const char* format : {":fontformat=TrueType", ":fontformat=CFF"})
        lines += QString::fromUtf8(RunProgram(QStringLiteral("fc-list"),
                                              {QLatin1String(format), QStringLiteral("family")}))
                     .split(u'\n', Qt::SkipEmptyParts);
    // An empty answer would let the loop below pass without checking a family.
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines)
    {
        // fc-list can give several names for one family, separated by commas; the first is looked
        // up, so "A,B" gives "A".
        const QString family = line.section(u',', 0, 0);
        SCOPED_TRACE(family.toStdString());
        long bold = 0, italic = 0;
        const long found = list.MatchFont(gCString(reinterpret_cast<const char16_t*>(family.utf16())), bold, italic);
        ASSERT_GE(found, 0);
        // A substitute font would also give a valid index, so the name itself is compared.
        EXPECT_EQ(QString::fromUtf16(list.m_aFonts[found].m_csName.c_str()), family);
    }
}

TEST_F(CQtTextTest, TheBaseFontLoadsFromTheBuiltFileAndDrawsLabels)
{
    // The table is static, so the entry is cleared first: finding 104 afterwards shows that
    // constructing the application filled it.
    CTextRenderer::m_nGammaLUT[128] = 0;
    CAppQt app;
    EXPECT_EQ(CTextRenderer::m_nGammaLUT[128], 104);
    gCFile file;
    // The path is widened byte by byte, which is right for ASCII paths.
    const std::string path = std::string(PIGMORA_BUILT_RESOURCES) + "/BaseFont.grf";
    gCFRef ref(gCString(std::u16string(path.begin(), path.end()).c_str()));
    ASSERT_EQ(file.Open(&ref, 1), 0);
    gCResourceIndex index;
    ASSERT_EQ(index.SetupIndex(&file), 0);
    ASSERT_EQ(gCFont::LoadFromRes(gCString(u"QK3_BaseFont"), &file, &index), 0);

    CTextRenderer renderer;
    renderer.m_csFontName = gCString(u"QK3_BaseFont");
    renderer.m_rPointHeight = 20;
    renderer.m_pxColour = 0xFF0000FFu;
    CImage label(1, 1);
    ASSERT_EQ(renderer.RenderText(gCString(u"Pigmora"), &label, 1), 0);
    EXPECT_EQ(renderer.m_pFont->FullName(), gCString(u"DejaVu Sans"));
    EXPECT_EQ(renderer.m_pFont->GetName(), gCString(u"QK3_BaseFont"));
    // The label starts as 1 × 1 and takes its size from the text; its height is the line height
    // rounded to the nearest pixel, so 23.5 would give 24.
    EXPECT_EQ(label.GetHeight(), long(std::floor(renderer.m_rLineHeight + 0.5)));
    EXPECT_GT(label.GetWidth(), 60);
    CImNav nav(&label);
    uint32_t strongest = 0;
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
        {
            const uint32_t p = nav.Row(y)[x];
            // Every pixel keeps the full text colour, even where nothing is drawn, and coverage is
            // only in the top byte: half coverage is 0x800000FF, not a darker blue.
            EXPECT_EQ(p & 0x00FFFFFFu, 0x000000FFu);
            strongest = std::max(strongest, p >> 24);
        }
    EXPECT_EQ(strongest, 255u);
    // Seven characters have eight positions, the last being the end of the text. An entry left at
    // zero after a positive one would break the sorted order.
    long positions[8] = {};
    ASSERT_EQ(renderer.CharPositions(gCString(u"Pigmora"), positions, 0), 0);
    EXPECT_EQ(positions[0], 0);
    EXPECT_TRUE(std::is_sorted(positions, positions + 8));
    EXPECT_EQ(renderer.CalcTextWidth(gCString(u"Pigmora")), label.GetWidth());
}

TEST_F(CQtTextTest, RichTextInkStaysInItsLinesAndBoldIsWider)
{
    CRichText text;
    ASSERT_EQ(text.Insert(u"Hg Hg", 0), 0);
    CRichText::CCharProp run;
    run.m_rSize = 32;
    ASSERT_EQ(text.AddCharacterProperty(run, 0), 0);
    text.GetFont(0)->m_csName = gCString(u"DejaVu Sans");
    // Index of the last of the five characters. The limit of 1000 is far wider than the line, so
    // wrapping plays no part in the measure.
    long last = 4;
    const CRichTextRenderer::SLineMeasure m = CRichTextRenderer::MeasureLineSize(
        1000, text, 0, last, text.GetParagraphProperty(0), text.GetCharacterProperty(0), 0, 0);
    CImage image(200, 60);
    CImNav nav(&image);
    nav.Fill(CPixel(0xFFFFFFFFu));
    ASSERT_EQ(CRichTextRenderer().RenderText(text, nav, nullptr), 0);
    std::vector<uint32_t> pixels;
    // Copied through Row so that InkOf gets packed rows, however the image lays out its own.
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 200; ++x)
            pixels.push_back(nav.Row(y)[x]);
    const SInk ink = InkOf(pixels, 200, 0xFFFFFFFFu);
    ASSERT_GT(ink.count, 50);
    EXPECT_GE(ink.top, 0);
    EXPECT_LE(ink.bottom, int32_t(std::ceil(m.rHeight)));
    EXPECT_LE(ink.right, int32_t(std::ceil(m.rWidth)) + 1);

    ASSERT_EQ(text.ApplyCharacterProperty(CRichText::eStyleBold, 1, 0, 4), 0);
    // A variable of its own, so the second measure starts from the same range whatever the first
    // call did with last.
    long boldLast = 4;
    const CRichTextRenderer::SLineMeasure b = CRichTextRenderer::MeasureLineSize(
        1000, text, 0, boldLast, text.GetParagraphProperty(0), text.GetCharacterProperty(0), 0, 0);
    EXPECT_GT(b.rWidth, m.rWidth + 2);
}

TEST_F(CQtTextTest, TheFontPanelIsModeless)
{
    CQtDialogService dialogs;
    EXPECT_EQ(dialogs.IsFontPanelVisible(), 0);
    ASSERT_EQ(dialogs.ShowFontPanel(), 0);
    EXPECT_EQ(dialogs.IsFontPanelVisible(), 1);
    // The call has returned with the panel still up, and no event loop was run to close it.
    ASSERT_NE(dialogs.FontPanel(), nullptr);
    EXPECT_FALSE(dialogs.FontPanel()->isModal());
    ASSERT_EQ(dialogs.HideFontPanel(), 0);
    EXPECT_EQ(dialogs.IsFontPanelVisible(), 0);
}
} // namespace
