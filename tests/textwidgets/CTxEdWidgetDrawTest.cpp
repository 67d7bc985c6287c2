// The editor's caret blink on the headless clock, its inverted caret and
// selection in the window's image, and what losing the focus does.
#include "CTabletServices.h"
#include "CTxEdWidget.h"
#include "MessageIds.h"
#include "TextWidgetTestSupport.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace txedwidgetdrawtest
{
// The field's background is opaque white and its text black.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;

class CTxEdWidgetDrawTest : public CTextWidgetFixture
{
protected:
    void SetUp() override
    {
        CTextWidgetFixture::SetUp();
        CAppBase::m_pMainWnd = window;
        ASSERT_EQ(backdrop->EnableEvent(0x3FF, 0), 0);
        field = new CTxEdWidget;
        ASSERT_EQ(backdrop->AddChild(field, 0), 0);
        ASSERT_EQ(field->SetVisibility(1, 0), 0);
        ASSERT_EQ(field->SetPosition(10, 10, 0), 0);
        ASSERT_EQ(field->SetSize(100, 30, 0), 0);
        ASSERT_EQ(field->SetText(gCString(u"abc"), 1, 0), 0);
        ASSERT_EQ(field->SetFocus(1), 0);
    }
    void Redraw()
    {
        ASSERT_EQ(backdrop->InvalidateTotal(0), 0);
        ASSERT_EQ(backdrop->PassRedraw(), 0);
    }
    // Backdrop coordinates of a point of the label's text.
    uint32_t TextPixel(int32_t x, int32_t y)
    {
        return Pixel(10 + field->Label().ClientRect().left + x, 10 + field->Label().ClientRect().top + y);
    }

    CTxEdWidget* field = nullptr;
};

TEST_F(CTxEdWidgetDrawTest, TheCaretShowsForAQuarterCycleAfterARestartThenBlinksInHalves)
{
    ASSERT_EQ(field->UnselectText(0), 0);
    ASSERT_EQ(field->Caret(1), 0);
    const struct
    {
        uint64_t at;
        bool shown;
    } timeline[] = {{0, true},     {249, true},   {250, false}, {499, false}, {749, false},
                    {751, true},   {1249, true},  {1250, false}, {1749, false}, {1751, true}};
    uint64_t now = 0;
    for (const auto& t : timeline)
    {
        SCOPED_TRACE(t.at);
        clock.AdvanceMilliSeconds(t.at - now);
        now = t.at;
        ASSERT_EQ(field->Heartbeat(), 0);
        Redraw();
        // The caret: 2 pixels wide at the text's end, across the text band.
        const gCRect caret(field->Label().ClientRect().left + 24 - 1, 5, field->Label().ClientRect().left + 24 + 1,
                           25);
        EXPECT_EQ(Pixel(10 + caret.left, 20), t.shown ? kBlack : kWhite);
        EXPECT_EQ(Pixel(10 + caret.left + 1, 20), t.shown ? kBlack : kWhite);
        EXPECT_EQ(Pixel(10 + caret.left + 2, 20), kWhite);
    }
}

TEST_F(CTxEdWidgetDrawTest, TheSelectionIsInvertedOnlyWhileTheFieldHasTheFocus)
{
    ASSERT_EQ(field->SetCaretPos(0, 0, 0), 0);
    ASSERT_EQ(field->SetCaretPos(2, 1, 0), 0);
    Redraw();
    // The first two boxes turn white on black, the third stays black.
    EXPECT_EQ(TextPixel(1, 1), kWhite);
    EXPECT_EQ(TextPixel(7, 1), kBlack) << "between the boxes";
    EXPECT_EQ(TextPixel(9, 1), kWhite);
    EXPECT_EQ(TextPixel(17, 1), kBlack);

    auto* other = new CTestWidget(0, gCRect(0, 80, 10, 90));
    ASSERT_EQ(backdrop->AddChild(other, 0), 0);
    ASSERT_EQ(other->SetFocus(1), 0);
    Redraw();
    EXPECT_EQ(TextPixel(1, 1), kBlack);
    EXPECT_EQ(TextPixel(7, 1), kWhite);
    EXPECT_EQ(TextPixel(17, 1), kBlack);
    // Losing the focus collapsed the selection onto the caret.
    EXPECT_EQ(field->AnchorPos(), 2);
    EXPECT_EQ(field->CaretPos(), 2);
}

TEST_F(CTxEdWidgetDrawTest, ANumericFieldSwitchesTheTabletsNumericInputWithTheFocus)
{
    auto* tablet = new CTabletServices;
    app.SetTabletServices(tablet);
    ASSERT_EQ(field->SetNumeric(1, 1), 0);
    auto* other = new CTestWidget(0, gCRect(0, 80, 10, 90));
    ASSERT_EQ(backdrop->AddChild(other, 0), 0);
    tablet->SetNumericInput(1);
    ASSERT_EQ(other->SetFocus(1), 0);
    EXPECT_EQ(tablet->m_fNumericInput, 0);
    ASSERT_EQ(field->SetTabFocus(1), 0);
    EXPECT_EQ(tablet->m_fNumericInput, 1);
    // Tabbing in selects the whole text.
    EXPECT_EQ(field->AnchorPos(), 0);
    EXPECT_EQ(field->CaretPos(), 3);
}

} // namespace txedwidgetdrawtest
