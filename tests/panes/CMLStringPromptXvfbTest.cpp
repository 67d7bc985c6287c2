// The multi-line prompt as the program ships it, on an X server of the
// test's own and typed into with xdotool: a comment of three lines, each
// begun with Shift+Return, reaches the asker with its line breaks.
#include <memory>
#include <string>

#include "CMLStringPrompt.h"
#include "CRichTextWidget.h"
#include "MLStringPromptTestSupport.h"
#include "PaneXvfbSupport.h"
#include "StringPromptTestSupport.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace mlstringpromptxvfb
{
using namespace panexvfbsupport;
using stringprompttest::CAsker;

class CMLStringPromptXvfbTest : public CPaneXvfbFixture
{
protected:
    int32_t PanelID() const override { return CMLStringPrompt::kPanelID; }
    uint32_t RecordID() const override { return 0; }
    CQK3UIManagerFace::PaneMaker Maker() const override
    {
        return []() -> CQK3PaneFace* { return new CMLStringPrompt; };
    }
    std::string Resources() const override { return mlstringprompttest::ShippedResources(); }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CPaneXvfbFixture::SetUp());
        stringprompttest::FillStrings(strings);
        m_pApp->SetStringTable(&strings);
    }
    void TearDown() override
    {
        if (m_pApp)
            m_pApp->SetStringTable(nullptr);
        CPaneXvfbFixture::TearDown();
    }

    gCStringTable strings;
    CAsker asker;
};

TEST_F(CMLStringPromptXvfbTest, ThreeTypedLinesAreAnsweredWithTheirLineBreaks)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // The prompt opens with its corner at the pointer: well inside the
    // screen.
    ASSERT_TRUE(Xdotool("mousemove 300 200"));
    CQK3StringPromptSetup setup(-1, gCPoint(), gCString(u"replaced"), -1, gCString(u"Comment"), 0, 0);
    ASSERT_EQ(m_pUI->ShowPanel(CMLStringPrompt::kPanelID, int64_t(reinterpret_cast<intptr_t>(&setup)), &asker, 0, 1,
                               nullptr),
              0);
    auto* prompt = dynamic_cast<CMLStringPrompt*>(m_pUI->GetPanel(CMLStringPrompt::kPanelID, nullptr, 0, nullptr));
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(WaitShown(prompt));

    ASSERT_TRUE(Keys(prompt, "type 'First line'"));
    ASSERT_TRUE(Keys(prompt, "key shift+Return"));
    ASSERT_TRUE(Keys(prompt, "type 'second line'"));
    ASSERT_TRUE(Keys(prompt, "key shift+Return"));
    ASSERT_TRUE(Keys(prompt, "type 'the third.'"));
    for (int k = 0; k < 20; ++k)
        QCoreApplication::processEvents();
    EXPECT_TRUE(prompt->Visible()) << "a line break closed the prompt";
    EXPECT_TRUE(asker.m_aAnswers.empty());

    ASSERT_TRUE(Keys(prompt, "key Return"));
    ASSERT_TRUE(Eventually([&] { return !asker.m_aAnswers.empty(); }, 3000))
        << "visible " << prompt->Visible() << " text "
        << prompt->TextBox()->RichText().m_csText.Ascii().c_str();
    ASSERT_EQ(asker.m_aAnswers.size(), 1u);
    EXPECT_EQ(asker.m_aAnswers[0].m_nId, msgPromptAccepted);
    EXPECT_EQ(asker.m_aAnswers[0].m_sText, u"First line\nsecond line\nthe third.");
    EXPECT_TRUE(Eventually([&] { return !prompt->Visible(); }));
}
} // namespace mlstringpromptxvfb
