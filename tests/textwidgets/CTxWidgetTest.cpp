/*
 * Tests the text label, which renders a string into an 8-bit mask and takes its size from it. Most
 * tests build a label with Label(), change a setting and compare its size with a CTextRenderer's
 * measurement, or its mask, read as rows of characters, with that of an unturned label. The others
 * step through text lists, count allocations, draw in a window and clone a label. Result 6 stands
 * for a refused request, after which the label still shows what it did before.
 */
#include <memory>

#include "CFontServices.h"
#include "CText.h"
#include "CTextList.h"
#include "CTxWidget.h"
#include "TextWidgetTestSupport.h"
#include "gCMemory.h"

using texttest::Rows;
using texttest::U16;

namespace
{
// A label showing the text, sized to it.
std::unique_ptr<CTxWidget> Label(const char16_t* text)
{
    // The label is not put into a window, so the unique_ptr is its sole owner.
    auto label = std::make_unique<CTxWidget>();
    EXPECT_EQ(label->SetText(gCString(text), 1, 0), 0);
    return label;
}

std::unique_ptr<CTextList> List(std::initializer_list<const char16_t*> texts)
{
    auto list = std::make_unique<CTextList>();
    for (const char16_t* t : texts)
        EXPECT_EQ(list->Add(gCString(t), -1), 0);
    return list;
}
} // namespace

TEST_F(CTextWidgetFixture, AnAutoSizedLabelIsExactlyTheMeasuredTextAndGrowsWithItsFont)
{
    auto label = Label(u"abcde");
    CTextRenderer measure;
    EXPECT_EQ(label->Width(), measure.CalcTextWidth(gCString(u"abcde")));
    EXPECT_EQ(label->Height(), measure.CalcTextHeight(gCString(u"abcde"), 0));
    // Five characters 8 wide at 16 points and one spare column.
    EXPECT_EQ(label->Width(), 41);
    EXPECT_EQ(label->Image()->GetWidth(), 41);
    EXPECT_EQ(label->GetClientColour().Value(), 0xFF000000u) << "a new label is black";

    // The renderer gets the same pixel height, so both sides are measured alike; the label must
    // have resized itself in this one call.
    ASSERT_EQ(label->SetFontPixelHeight(40, 1, 0), 0);
    measure.m_nPixelHeight = 40;
    EXPECT_EQ(label->Width(), measure.CalcTextWidth(gCString(u"abcde")));
    EXPECT_EQ(label->Height(), measure.CalcTextHeight(gCString(u"abcde"), 0));
    EXPECT_GT(label->Width(), 41);
    EXPECT_GT(label->Height(), 22);
}

TEST_F(CTextWidgetFixture, ATextTooLargeForAnyMaskIsRefusedBeforeItIsAllocated)
{
    auto label = Label(u"abcde");
    const int32_t width = label->Width();
    // Five characters of half a million pixels: terabytes of mask.
    EXPECT_EQ(label->SetFontPixelHeight(1000000, 1, 0), 6);
    EXPECT_EQ(label->Width(), width);
    EXPECT_EQ(label->Image()->GetWidth(), width);
    EXPECT_EQ(label->SetFontPixelHeight(20, 1, 0), 0);
    EXPECT_GT(label->Width(), width);
}

TEST_F(CTextWidgetFixture, PointAndPixelHeightsClearEachOther)
{
    CTxWidget label;
    EXPECT_EQ(label.FontPointHeight(), 16.0f);
    // Just one of the two heights is in force and the other reads 0, so setting one must reset the
    // other.
    ASSERT_EQ(label.SetFontPixelHeight(12, 0, 0), 0);
    EXPECT_EQ(label.FontPixelHeight(), 12);
    EXPECT_EQ(label.FontPointHeight(), 0.0f);
    ASSERT_EQ(label.SetFontPointHeight(9.5f, 0, 0), 0);
    EXPECT_EQ(label.FontPointHeight(), 9.5f);
    EXPECT_EQ(label.FontPixelHeight(), 0);
}

TEST_F(CTextWidgetFixture, OrientationsTurnTheTextAndTheLabel)
{
    // "abcd" at pixel height 10: 4 boxes 5 wide and a spare column, one
    // line of 11: the rows and columns left empty show the direction.
    auto upright = Label(u"abcd");
    ASSERT_EQ(upright->SetFontPixelHeight(10, 1, 0), 0);
    // The unturned mask is the reference: each turned one must hold the same pixels at computed
    // places. 4 * 5 + 1 gives the width of 21.
    const std::vector<std::string> rows = Rows(upright->Image());
    const int32_t ws = upright->Width(), hs = upright->Height();
    ASSERT_EQ(ws, 21);
    ASSERT_EQ(hs, 11);
    struct
    {
        uint32_t orientation;
        int32_t width, height;
    } cases[] = {{1, hs, ws}, {2, ws, hs}, {3, hs, ws}};
    // Quarter turns swap width and height; the half turn keeps them.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.orientation);
        auto label = Label(u"abcd");
        ASSERT_EQ(label->SetFontPixelHeight(10, 1, 0), 0);
        ASSERT_EQ(label->SetOrientation(c.orientation, 1, 0), 0);
        EXPECT_EQ(label->Width(), c.width);
        EXPECT_EQ(label->Height(), c.height);
        const std::vector<std::string> turned = Rows(label->Image());
        // Must hold before the loops below index the rows.
        ASSERT_EQ(int32_t(turned.size()), c.height);
        for (int32_t y = 0; y < hs; ++y)
            for (int32_t x = 0; x < ws; ++x)
            {
                // 1 reads upwards, 2 is upside down, 3 reads downwards.
                const int32_t tx = c.orientation == 1 ? y : c.orientation == 2 ? ws - 1 - x : hs - 1 - y;
                // The upright pixel (0, 0) goes to (0, 20) for orientation 1, to (20, 10) for 2
                // and to (10, 0) for 3.
                const int32_t ty = c.orientation == 1 ? ws - 1 - x : c.orientation == 2 ? hs - 1 - y : x;
                ASSERT_EQ(turned[size_t(ty)][size_t(tx)], rows[size_t(y)][size_t(x)]) << x << "," << y;
            }
    }
    // Read upwards, the spare column at the text's end lies at the top.
    auto up = Label(u"abcd");
    ASSERT_EQ(up->SetFontPixelHeight(10, 1, 0), 0);
    ASSERT_EQ(up->SetOrientation(1, 1, 0), 0);
    EXPECT_EQ(Rows(up->Image()).front(), std::string(11, '.'));
    // The bottom row is the upright text's first column: the left edge of the first box, 8 pixels
    // high.
    EXPECT_EQ(Rows(up->Image()).back().substr(0, 8), "########");

    // Any other orientation leaves the mask as it was.
    auto other = Label(u"abcd");
    const std::vector<std::string> before = Rows(other->Image());
    ASSERT_EQ(other->SetOrientation(4, 1, 0), 0);
    // Even a new text is accepted with 0 and not drawn while the orientation is unknown.
    ASSERT_EQ(other->SetText(gCString(u"a much longer text"), 1, 0), 0);
    EXPECT_EQ(Rows(other->Image()), before);
}

// Masks many blocks of 8 × 8 wide and high, with edges that fill none, and
// rows that differ inside a block (two lines, underlined): every pixel
// lies where its turn puts it.
TEST_F(CTextWidgetFixture, EveryPixelOfALargerMaskTurnsToItsPlace)
{
    for (const char16_t* text : {u"ab c de\nf  gh", u"a b c d e f g h i"})
        for (uint32_t orientation : {1u, 2u, 3u})
        {
            SCOPED_TRACE(orientation);
            auto upright = Label(text);
            ASSERT_EQ(upright->SetFontPixelHeight(13, 1, 0), 0);
            ASSERT_EQ(upright->SetTextUnderline(1, 1, 0), 0);
            const std::vector<std::string> rows = Rows(upright->Image());
            const int32_t ws = upright->Width(), hs = upright->Height();
            ASSERT_GT(ws, 40);
            ASSERT_GT(hs, 12);
            // Guards the test itself: if both sides were multiples of 8, no partly filled block
            // would be tried.
            ASSERT_TRUE(ws % 8 != 0 || hs % 8 != 0);
            auto label = Label(text);
            ASSERT_EQ(label->SetFontPixelHeight(13, 1, 0), 0);
            // Both labels need the same font, height and underline, or their pixels would differ
            // for reasons other than the turn.
            ASSERT_EQ(label->SetTextUnderline(1, 1, 0), 0);
            ASSERT_EQ(label->SetOrientation(orientation, 1, 0), 0);
            const std::vector<std::string> turned = Rows(label->Image());
            // After a quarter turn the number of rows is the upright width.
            ASSERT_EQ(int32_t(turned.size()), orientation == 2 ? hs : ws);
            for (int32_t y = 0; y < hs; ++y)
                for (int32_t x = 0; x < ws; ++x)
                {
                    const int32_t tx = orientation == 1 ? y : orientation == 2 ? ws - 1 - x : hs - 1 - y;
                    const int32_t ty = orientation == 1 ? ws - 1 - x : orientation == 2 ? hs - 1 - y : x;
                    ASSERT_EQ(turned[size_t(ty)][size_t(tx)], rows[size_t(y)][size_t(x)]) << x << "," << y;
                }
        }
}

namespace
{
// Blocks of exactly this many bytes made while counting.
unsigned long g_nCountedSize = 0;
int g_nCounted = 0;

void* CountingAlloc(unsigned long size)
{
    // Compares the exact size. A mask takes one byte a pixel, and ws * hs equals hs * ws, so the
    // upright and the turned mask both count.
    if (size == g_nCountedSize)
        ++g_nCounted;
    return gCMemory::MallocProc(size);
}
} // namespace

// A huge font's mask is tens of megabytes: turning it makes the upright text
// once, at its fitted size, and the turned mask when a quarter turn changes
// its size (upside down, the mask is cleared where it is), and no image of
// that size besides, the same pixels (the tests above).
TEST_F(CTextWidgetFixture, ATurnMakesTheUprightTextOnceAndTheTurnedMask)
{
    struct
    {
        uint32_t orientation;
        int images;
    } cases[] = {{1, 2}, {2, 1}, {3, 2}};
    for (const auto& c : cases)
    {
        const uint32_t orientation = c.orientation;
        SCOPED_TRACE(orientation);
        auto label = Label(u"ab c de");
        ASSERT_EQ(label->SetFontPixelHeight(24, 1, 0), 0);
        const int32_t ws = label->Width(), hs = label->Height();
        // With equal sides a quarter turn would not change the mask's size, and the expected
        // counts would not hold.
        ASSERT_NE(ws, hs);
        g_nCountedSize = (unsigned long)(ws) * (unsigned long)(hs);
        g_nCounted = 0;
        // Blocks made here are freed by the default procs, as the counting
        // one hands out theirs.
        gCMemory::m_pAllocProc = &CountingAlloc;
        const long turned = label->SetOrientation(orientation, 1, 0);
        // Put back before the result is asserted: a failing ASSERT_ leaves the test at once, and
        // later tests would run with the counting allocator.
        gCMemory::m_pAllocProc = &gCMemory::MallocProc;
        ASSERT_EQ(turned, 0);
        EXPECT_EQ(g_nCounted, c.images);
        EXPECT_EQ(label->Width(), orientation == 2 ? ws : hs);
    }
}

TEST_F(CTextWidgetFixture, AListIsSteppedThroughByIndexAndWrapsAround)
{
    CTxWidget label;
    // -1 means that no list entry is shown.
    EXPECT_EQ(label.GetTextIndex(), -1);
    EXPECT_EQ(label.SetText(0L, 0, 0), 6) << "no list";
    EXPECT_EQ(label.SetTextList(nullptr), 6);
    // release() hands the list over to the label, so the test must not delete it.
    ASSERT_EQ(label.SetTextList(List({u"one", u"two", u"three"}).release()), 0);
    EXPECT_FALSE(label.HasText()) << "a list alone shows nothing";
    ASSERT_EQ(label.SetText(2L, 1, 0), 0);
    EXPECT_EQ(U16(label.String()), u"three");
    // Indices start at 0, so 3 is one past the end. The refusal keeps both the text and the index.
    EXPECT_EQ(label.SetText(3L, 1, 0), 6);
    EXPECT_EQ(U16(label.String()), u"three");
    EXPECT_EQ(label.GetTextIndex(), 2);
    // From index 2, the last of three, the step goes back to 0.
    ASSERT_EQ(label.AdvanceText(1, 0), 0);
    EXPECT_EQ(U16(label.String()), u"one");
    EXPECT_EQ(label.GetTextIndex(), 0);

    ASSERT_EQ(label.SetTextList(List({u"only"}).release()), 0);
    // A list of one has no other entry to step to, so the call is refused instead of showing the
    // same text again.
    EXPECT_EQ(label.AdvanceText(1, 0), 6);
}

TEST_F(CTextWidgetFixture, TheMaskOnlyEverHoldsTheText)
{
    auto label = Label(u"ab");
    CImage8* mask = label->Image();
    const auto rows = Rows(mask);
    auto other = std::make_unique<CImage8>(30, 30);
    // The image calls report success but do nothing. The label does not take the image over, so it
    // stays with the test's unique_ptr.
    EXPECT_EQ(label->SetImage(other.get(), 1, 1), 0);
    EXPECT_EQ(label->SetImage(0L, 1, 1), 0);
    EXPECT_EQ(label->SetImageList(nullptr), 0);
    EXPECT_EQ(label->AdvanceFrame(1, 1), 0);
    // The same object and, below, the same pixels: neither a swapped mask nor one redrawn in place
    // would pass.
    EXPECT_EQ(label->Image(), mask);
    EXPECT_EQ(Rows(mask), rows);
}

TEST_F(CTextWidgetFixture, ALabelShowsItsTextInItsColourInAWindow)
{
    auto* label = new CTxWidget;
    ASSERT_EQ(backdrop->AddChild(label, 0), 0);
    ASSERT_EQ(label->SetVisibility(1, 0), 0);
    ASSERT_EQ(label->SetPosition(10, 20, 0), 0);
    ASSERT_EQ(label->SetText(gCString(u"ab"), 1, 0), 0);
    ASSERT_EQ(label->SetClientColour(CPixel(0xFFFF0000u), 1), 0);
    EXPECT_EQ(Pixel(10, 20), 0xFFFF0000u) << "inside the first box";
    // Each character is 8 wide but its box leaves column 7 empty. Where the mask is empty, the
    // backdrop's colour shows through.
    EXPECT_EQ(Pixel(10 + 7, 20), 0xFF303050u) << "between the boxes";
    EXPECT_EQ(Pixel(10, 20 + 17), 0xFF303050u) << "below the glyphs";
}

TEST_F(CTextWidgetFixture, AClonedLabelHasItsOwnTextAndTheSettingsButNotTheFont)
{
    auto source = Label(u"Sample");
    ASSERT_EQ(source->SetFontName(gCString(u"Source Font"), 1, 0), 0);
    ASSERT_EQ(source->SetFontPixelHeight(20, 1, 0), 0);
    ASSERT_EQ(source->SetTextFace(1, 0, 1, 1, 0), 0);
    ASSERT_EQ(source->SetClientColour(CPixel(0xFF336699u), 0), 0);
    std::unique_ptr<CTxWidget> clone(CFontServices::CloneTxWidget(source.get()));
    ASSERT_NE(clone, nullptr);
    // The two labels must not share a text object, since each deletes its own.
    EXPECT_NE(clone->Text(), source->Text());
    EXPECT_EQ(U16(clone->String()), u"Sample");
    EXPECT_EQ(clone->FontPixelHeight(), 20);
    // The clone takes over which height is in force: pixels, with the point height at 0.
    EXPECT_EQ(clone->FontPointHeight(), 0.0f);
    EXPECT_EQ(clone->Bold(), 1);
    EXPECT_EQ(clone->Underline(), 1);
    EXPECT_EQ(clone->GetClientColour().Value(), 0xFF336699u);
    // The font's name is not carried over; the clone has Helvetica instead of the source's font.
    EXPECT_EQ(U16(clone->FontName()), u"Helvetica");
    EXPECT_EQ(clone->Width(), source->Width());
    // Each deletes its own text.
    source.reset();
    // Read after the source is gone, which would fail if the clone still used the source's text.
    EXPECT_EQ(U16(clone->String()), u"Sample");

    fonts.SetNames({gCString(u"Mono"), gCString(u"Book")});
    gCArray<CTxWidget*> widgets;
    ASSERT_EQ(CFontServices::MakeFontDisplayWidgets(clone.get(), widgets), 0);
    ASSERT_EQ(widgets.GetSize(), 2);
    // The names were given as Mono, Book and come back in alphabetical order.
    EXPECT_EQ(U16(widgets[0]->FontName()), u"Book");
    EXPECT_EQ(U16(widgets[1]->FontName()), u"Mono");
    // The array holds plain pointers, so the caller has to delete the widgets.
    for (long k = 0; k < widgets.GetSize(); ++k)
        delete widgets[k];
}
