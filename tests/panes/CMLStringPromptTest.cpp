// The multi-line prompt as the program ships it, in a palette window on the
// offscreen platform with the synthetic fonts: where it opens, its title,
// the text it starts with and its limit, and the answers of OK, Return,
// Cancel and Escape.
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CFontService.h"
#include "CHeadlessFontService.h"
#include "CMLStringPrompt.h"
#include "CPaletteWindow.h"
#include "CQK2Control.h"
#include "CRichTextWidget.h"
#include "CTxWidget.h"
#include "MLStringPromptTestSupport.h"
#include "PaneTestSupport.h"
#include "StringPromptTestSupport.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace mlstringprompttest
{
using stringprompttest::CAsker;

class CMLStringPromptTest : public panetest::CPaneFixture
{
protected:
    std::string Resources() const override { return panetest::Description() + ShippedResources(); }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CPaneFixture::SetUp());
        stringprompttest::FillStrings(strings);
        app.SetStringTable(&strings);
        prompt = std::make_unique<CMLStringPrompt>();
        ASSERT_EQ(prompt->SetupRoot(&ui, nullptr, 0), 0);
        ASSERT_NE(prompt->TextBox(), nullptr);
    }
    void TearDown() override
    {
        prompt.reset();
        app.SetStringTable(nullptr);
        CPaneFixture::TearDown();
    }
    long Ask(CQK3StringPromptSetup& setup, gCCmdTarget* who)
    {
        return prompt->Show(0, 0, int64_t(reinterpret_cast<intptr_t>(&setup)), who);
    }
    std::u16string Text() const
    {
        const gCString& s = prompt->TextBox()->RichText().m_csText;
        return std::u16string(s.c_str(), size_t(s.GetLength()));
    }
    std::u16string Title() const
    {
        auto* title = dynamic_cast<CTxWidget*>(prompt->m_pPlatter->FindByID(CQK3Pane::kTitleTextID));
        const gCString s = title ? title->String() : gCString(u"?");
        return std::u16string(s.c_str(), size_t(s.GetLength()));
    }
    // A key as the window hands it on: to the top modal widget, the prompt.
    void Key(uint32_t key)
    {
        CWidget* handled = nullptr;
        EXPECT_EQ(backdrop->PassKeyDown(handled, key), 0);
    }
    void Type(const std::string& keys)
    {
        for (char c : keys)
            Key(uint32_t(c == '\n' ? 10 : c));
    }
    void Click(int32_t id)
    {
        CQK2Control* button = nullptr;
        if (CWidget* w = prompt->ControlRoot()->FindByID(uint32_t(id)))
            button = static_cast<CQK2Control*>(w->EventContext(CWidget::kButtonDownL));
        ASSERT_NE(button, nullptr);
        (void)prompt->ProcessData(msgControlClicked, button, 0, 1);
    }
    CHeadlessFontService fonts;
    CScopedService<CFontService> m_InstallFonts{&fonts};
    gCStringTable strings;
    std::unique_ptr<CMLStringPrompt> prompt;
    CAsker asker;
};

TEST_F(CMLStringPromptTest, ItOpensAtThePointerEveryTimeAtTheSizeOfItsResource)
{
    for (const gCPoint at : {gCPoint(300, 200), gCPoint(40, 500)})
    {
        app.m_ptCursor = at;
        CQK3StringPromptSetup setup(-1, gCPoint(900, 10), gCString(u"note"), -1, gCString(), 0, 0);
        ASSERT_EQ(Ask(setup, &asker), 0);
        // The pointer lies on the prompt's top left corner (to the pixel the
        // frame's odd size leaves: its centre falls on a half pixel).
        gCPoint corner = at;
        prompt->ControlRoot()->DesktopToLocal(corner);
        EXPECT_LE(std::abs(corner.x), 1);
        EXPECT_LE(std::abs(corner.y), 1);
        EXPECT_EQ(prompt->ControlRoot()->Width(), 360);
        EXPECT_EQ(prompt->ControlRoot()->Height(), 220);
        // The box spans the root from 30 below its top to 45 above its foot.
        EXPECT_EQ(prompt->TextBox()->ClientRect(), gCRect(0, 30, 360, 175));
        Key(27);
        EXPECT_FALSE(prompt->Visible());
    }
}

TEST_F(CMLStringPromptTest, TheTitleComesFromTheTextOrTheStringOrIsNone)
{
    const struct
    {
        int32_t id;
        const char16_t* title;
        const char16_t* shown;
    } cases[] = {
        {int32_t(stringprompttest::kTitleText), u"", u"Name the brush"},
        {int32_t(stringprompttest::kTitleText), u"Comment", u"Comment"},
        {int32_t(stringprompttest::kNoTitleText), u"", u""},
        {-1, u"", u""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        CQK3StringPromptSetup setup(c.id, gCPoint(), gCString(), -1, gCString(c.title), 0, 0);
        ASSERT_EQ(Ask(setup, &asker), 0);
        EXPECT_EQ(Title(), c.shown);
        Key(27);
    }
}

TEST_F(CMLStringPromptTest, OKAnswersTheWholeTextWhateverIsSelectedAndAtFourteenPoints)
{
    CQK3StringPromptSetup setup(-1, gCPoint(), gCString(u"first line\nsecond line"), -1, gCString(), 0, 0);
    ASSERT_EQ(setup.m_aCustomData.Add(CQK3StringPromptCustomData(int32_t(0xB2DFA1DA), 77)), 0);
    ASSERT_EQ(Ask(setup, &asker), 0);
    // A second show while shown changes nothing.
    CAsker other;
    CQK3StringPromptSetup second(-1, gCPoint(), gCString(u"other"), -1, gCString(), 0, 0);
    EXPECT_EQ(Ask(second, &other), 0);
    EXPECT_EQ(Text(), u"first line\nsecond line");
    ASSERT_NE(prompt->GetCustomData(long(int32_t(0xB2DFA1DA))), nullptr);
    EXPECT_EQ(prompt->GetCustomData(long(int32_t(0xB2DFA1DA)))->m_nValue, 77);
    // The whole text is selected, shown at 14 points, and OK answers it.
    CRichTextWidget* box = prompt->TextBox();
    EXPECT_EQ(box->GetSelectedText(0), gCString(u"first line\nsecond line"));
    EXPECT_EQ(box->GetSelectedFontSize(), 14.0f);
    // Only a word selected: the answer is still the whole text.
    ASSERT_EQ(box->SelectTextRange(0, 5, 0), 0);
    Click(CMLStringPrompt::kOKID);
    EXPECT_FALSE(prompt->Visible());
    ASSERT_EQ(asker.m_aAnswers.size(), 1u);
    EXPECT_EQ(asker.m_aAnswers[0].m_nId, msgPromptAccepted);
    EXPECT_EQ(asker.m_aAnswers[0].m_pPrompt, static_cast<const void*>(prompt.get()));
    EXPECT_EQ(asker.m_aAnswers[0].m_sText, u"first line\nsecond line");
    EXPECT_TRUE(other.m_aAnswers.empty());
}

TEST_F(CMLStringPromptTest, CancelAndEscapeSendNothingWhateverTheRecordSays)
{
    for (int how = 0; how < 3; ++how)
    {
        SCOPED_TRACE(how);
        CQK3StringPromptSetup setup(-1, gCPoint(), gCString(u"kept"), -1, gCString(), 0, 1);
        ASSERT_EQ(Ask(setup, &asker), 0);
        Type("new");
        if (how == 0)
            Click(CMLStringPrompt::kCancelID);
        else if (how == 1)
            Key(27);
        else
            Key(13);
        EXPECT_FALSE(prompt->Visible());
    }
    // Only Return answered, with what was typed over the selection.
    ASSERT_EQ(asker.m_aAnswers.size(), 1u);
    EXPECT_EQ(asker.m_aAnswers[0].m_nId, msgPromptAccepted);
    EXPECT_EQ(asker.m_aAnswers[0].m_sText, u"new");
}

TEST_F(CMLStringPromptTest, TheRecordsLimitHoldsForTheStartingTextAndTyping)
{
    const struct
    {
        const char16_t* text;
        int32_t maximum;
        const char* typed;
        const char16_t* answer;
    } cases[] = {
        {u"abcdef", 4, "", u"abcd"},
        {u"", 5, "ab\ncdefg", u"ab\ncd"},
        {u"", 0, "ab\ncdefg", u"ab\ncdefg"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.maximum);
        asker.m_aAnswers.clear();
        CQK3StringPromptSetup setup(-1, gCPoint(), gCString(c.text), -1, gCString(), c.maximum, 0);
        ASSERT_EQ(Ask(setup, &asker), 0);
        Type(c.typed);
        Click(CMLStringPrompt::kOKID);
        ASSERT_EQ(asker.m_aAnswers.size(), 1u);
        EXPECT_EQ(asker.m_aAnswers[0].m_sText, c.answer);
    }
}
TEST_F(CMLStringPromptTest, ShiftReturnTypesALineBreakWhileReturnAloneAccepts)
{
    CQK3StringPromptSetup setup(-1, gCPoint(), gCString(u"old"), -1, gCString(), 12, 0);
    ASSERT_EQ(Ask(setup, &asker), 0);
    Type("one");
    app.m_aKeysDown.insert(CAppBase::kKeyShift);
    Key(13);
    app.m_aKeysDown.erase(CAppBase::kKeyShift);
    Type("two");
    // Typed from the root too, as when the box has lost the keyboard.
    CWidget* handled = nullptr;
    app.m_aKeysDown.insert(CAppBase::kKeyShift);
    (void)CMLStringPrompt::RootKey(prompt.get(), prompt->ControlRoot(), handled, 13);
    app.m_aKeysDown.erase(CAppBase::kKeyShift);
    Type("three");
    EXPECT_TRUE(prompt->Visible());
    EXPECT_TRUE(asker.m_aAnswers.empty());
    // The box keeps the line breaks as it keeps a typed one; the limit of
    // 12 counts them and holds back the last letters.
    EXPECT_EQ(Text(), u"one\rtwo\rthre");
    Key(13);
    EXPECT_FALSE(prompt->Visible());
    ASSERT_EQ(asker.m_aAnswers.size(), 1u);
    EXPECT_EQ(asker.m_aAnswers[0].m_sText, u"one\ntwo\nthre");
}
} // namespace mlstringprompttest
