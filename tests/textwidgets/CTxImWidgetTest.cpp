/*
 * Tests a picture widget that carries a single text label on top of its image. Over() places such
 * a widget in the backdrop, and the tests then set text and font through the widget and read the
 * outcome from its label or from the window's pixels. They cover how the label is sized and
 * centred, who deletes it, and which settings are passed on to it.
 */
#include <memory>

#include "CImNav.h"
#include "CTextList.h"
#include "CTxImWidget.h"
#include "TextWidgetTestSupport.h"

using texttest::U16;

namespace
{
// A widget of 100 × 40 in the backdrop, showing its own picture.
CTxImWidget* Over(CBackdrop* backdrop)
{
    // The backdrop owns the widget from AddChild on; the pointer returned is only for use, not for
    // deleting.
    auto* widget = new CTxImWidget;
    EXPECT_EQ(backdrop->AddChild(widget, 0), 0);
    EXPECT_EQ(widget->SetVisibility(1, 0), 0);
    EXPECT_EQ(widget->SetPosition(20, 10, 0), 0);
    EXPECT_EQ(widget->SetSize(100, 40, 0), 0);
    return widget;
}
} // namespace

TEST_F(CTextWidgetFixture, ALongerTextWithResizeStaysCentredOverTheImage)
{
    CTxImWidget* widget = Over(backdrop);
    ASSERT_EQ(widget->SetText(gCString(u"ab"), 1, 0), 0);
    CTxWidget& label = widget->Label();
    EXPECT_EQ(label.Width(), 17);
    // The first text is 13 * 8 + 1 = 105 pixels wide, more than the widget's 100, so the label
    // starts left of it, at half of -5. The short one then has to shrink the label again.
    for (const char16_t* text : {u"a longer text", u"x"})
    {
        SCOPED_TRACE(std::string(gCString(text).Ascii().c_str()));
        ASSERT_EQ(widget->SetText(gCString(text), 1, 1), 0);
        CTextRenderer measure;
        const int32_t w = int32_t(measure.CalcTextWidth(gCString(text)));
        EXPECT_EQ(label.Width(), w) << "the whole text is shown";
        EXPECT_EQ(label.ClientRect().left, CWidget::R(float(100 - w) * 0.5f));
        EXPECT_EQ(label.ClientRect().top, CWidget::R(float(40 - label.Height()) * 0.5f));
    }
    // Drawn over the picture in the label's colour.
    ASSERT_EQ(widget->SetTextColour(CPixel(0xFF0000FFu), 1), 0);
    const int32_t x = 20 + widget->Label().ClientRect().left, y = 10 + widget->Label().ClientRect().top;
    EXPECT_EQ(Pixel(x, y), 0xFF0000FFu);
    EXPECT_EQ(widget->TextColour().Value(), 0xFF0000FFu);
}

TEST_F(CTextWidgetFixture, TheLabelIsTheOnlyChildAndIsDeletedOnce)
{
    CTxImWidget* widget = Over(backdrop);
    ASSERT_EQ(widget->ChildCount(), 1);
    EXPECT_EQ(widget->Child(0), &widget->Label());
    CWidget other;
    // The call returns 0 but takes nothing in: the count stays 1 and the stranger gets no parent.
    // It lives on the stack, so a parent must not delete it.
    EXPECT_EQ(widget->AddChild(&other, 0), 0);
    EXPECT_EQ(widget->ChildCount(), 1);
    EXPECT_EQ(other.Parent(), nullptr);
    ASSERT_EQ(widget->SetText(gCString(u"gone"), 1, 0), 0);
    // Deleted through its parent: the label goes with the widget, once.
    EXPECT_EQ(backdrop->RemoveChild(widget, 0), 0);
    EXPECT_EQ(backdrop->ChildCount(), 0);
    // And directly.
    delete new CTxImWidget;
}

TEST_F(CTextWidgetFixture, SettingsAreForwardedToTheLabel)
{
    CTxImWidget* widget = Over(backdrop);
    ASSERT_EQ(widget->SetText(gCString(u"abc"), 1, 0), 0);
    ASSERT_EQ(widget->SetFontPixelHeight(10, 1, 0), 0);
    EXPECT_EQ(widget->FontPixelHeight(), 10);
    // At pixel height 10 a character is 5 wide: 3 * 5 + 1 = 16.
    EXPECT_EQ(widget->Label().Width(), 16);
    ASSERT_EQ(widget->SetTextBold(1, 1, 0), 0);
    EXPECT_EQ(widget->Label().Bold(), 1);
    ASSERT_EQ(widget->SetAspect(2.0f, 1, 0), 0);
    EXPECT_EQ(widget->Aspect(), 2.0f);
    ASSERT_EQ(widget->SetFontName(gCString(u"Mono"), 1, 0), 0);
    EXPECT_EQ(U16(widget->FontName()), u"Mono");
    EXPECT_EQ(widget->SetAutoSizeImage(0), 0);
    EXPECT_EQ(widget->AutoSizeImage(), 0);
    // A label that has no mask yet gets one before stepping.
    auto list = std::make_unique<CTextList>();
    ASSERT_EQ(list->Add(gCString(u"first"), 1), 0);
    ASSERT_EQ(list->Add(gCString(u"second"), 2), 0);
    auto fresh = std::make_unique<CTxImWidget>();
    ASSERT_EQ(fresh->SetTextList(list.release()), 0);
    // The first step goes to the second entry, although the first was never shown.
    EXPECT_EQ(fresh->AdvanceText(0, 0), 0);
    EXPECT_EQ(U16(fresh->String()), u"second");
}
