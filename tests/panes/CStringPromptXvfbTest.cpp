// The string prompt as the program ships it, on an X server of the test's
// own and typed into with xdotool: a number typed with a comma never reads
// as the decimal number, one typed with a point does, whatever the locale;
// and while the prompt is up a click on a pane behind it reaches nothing.
#include <clocale>
#include <memory>
#include <string>

#include "CQK3PushButton.h"
#include "CQK3TextEdit.h"
#include "PaneXvfbSupport.h"
#include "StringPromptTestSupport.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace stringpromptxvfb
{
using namespace panexvfbsupport;
using namespace stringprompttest;

// A pane of the test's own with one push button, counting its clicks.
constexpr int32_t kPanel = 7800;
constexpr int32_t kButton = 7801;

class CButtonPane : public CQK3Pane
{
public:
    CButtonPane() { m_nPanelID = kPanel; }
    ~CButtonPane() override { m_pButton.reset(); }
    long LocalSetup(int64_t) override
    {
        CWidget* widget = m_pRoot ? m_pRoot->FindByID(uint32_t(kButton)) : nullptr;
        auto button = std::make_unique<CQK3PushButton>();
        if (!widget || button->SetupRoot(widget, this, int64_t(CStringPrompt::kOKText), -1))
            return 24;
        m_pButton = std::move(button);
        return 0;
    }
    long ProcessLocalData(uint32_t id, const void* data, int64_t, long) override
    {
        if (id == msgControlClicked && data == static_cast<const void*>(static_cast<CQK2Control*>(m_pButton.get())))
            ++m_nClicks;
        return 0;
    }
    std::unique_ptr<CQK3PushButton> m_pButton;
    int m_nClicks = 0;
};

class CStringPromptXvfbTest : public CPaneXvfbFixture
{
protected:
    int32_t PanelID() const override { return kPanel; }
    uint32_t RecordID() const override { return 0; }
    CQK3UIManagerFace::PaneMaker Maker() const override
    {
        return []() -> CQK3PaneFace* { return new CButtonPane; };
    }
    std::string Resources() const override
    {
        return ShippedResources() +
               "widget wdgt 7800 \"Button Pane\"\nint vsbl 1\nint lbdn 1\nreal xsiz 200\nreal ysiz 80\n"
               "hier imwg \"Button Pane Button\"\n"
               "widget imwg 7801 \"Button Pane Button\"\nint vsbl 1\nint opct 1\nint lbdn 1\n"
               "real xpos 60\nreal ypos 28\nreal xsiz 80\nreal ysiz 24\nhier txwg \"Push Button Label\"\n";
    }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CPaneXvfbFixture::SetUp());
        FillStrings(strings);
        m_pApp->SetStringTable(&strings);
    }
    void TearDown() override
    {
        if (m_pApp)
            m_pApp->SetStringTable(nullptr);
        CPaneXvfbFixture::TearDown();
    }

    // Shows the prompt for the asker as the show-prompt command does, and
    // waits until it is up.
    CStringPrompt* Ask(CQK3StringPromptSetup& setup)
    {
        EXPECT_EQ(m_pUI->ShowPanel(CStringPrompt::kPanelID, int64_t(reinterpret_cast<intptr_t>(&setup)), &asker, 0, 1,
                                   nullptr),
                  0);
        auto* prompt = dynamic_cast<CStringPrompt*>(m_pUI->GetPanel(CStringPrompt::kPanelID, nullptr, 0, nullptr));
        EXPECT_NE(prompt, nullptr);
        if (prompt)
        {
            EXPECT_TRUE(WaitShown(prompt));
        }
        return prompt;
    }
    static gCPoint OnScreen(CWidget* widget, gCPoint local)
    {
        widget->LocalToDesktop(local);
        return local;
    }

    gCStringTable strings;
    CAsker asker;
};

TEST_F(CStringPromptXvfbTest, ACommaNeverReadsAsTheDecimalPointAPointAlwaysDoes)
{
    // The user's locale as a painter abroad has it: a comma locale when the
    // machine has one, else the plain one, set in the process as well.
    const char* locale = std::setlocale(LC_ALL, "de_DE.UTF-8") ? "de_DE.UTF-8" : "C.UTF-8";
    CEnv all("LC_ALL", locale);
    (void)std::setlocale(LC_ALL, locale);
    SCOPED_TRACE(locale);
    ASSERT_NO_FATAL_FAILURE(Start());

    const struct
    {
        const char* typed;
        const char16_t* answer;
        bool isTwelveAndAHalf;
    } cases[] = {{"12,5", u"125", false}, {"12.5", u"12.5", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        asker.m_aAnswers.clear();
        CQK3StringPromptSetup setup(-1, gCPoint(), gCString(u"1"), CQK3StringPromptSetup::kRealNumbers,
                                    gCString(u"Size"), 0, 0);
        CStringPrompt* prompt = Ask(setup);
        ASSERT_NE(prompt, nullptr);
        ASSERT_TRUE(Keys(prompt, std::string("type ") + c.typed));
        ASSERT_TRUE(Keys(prompt, "key Return"));
        ASSERT_TRUE(Eventually([&] { return !asker.m_aAnswers.empty(); }, 3000))
            << "field " << prompt->TextField()->String().Ascii().c_str() << " visible " << prompt->Visible()
            << " top modal " << (void*)CBackdrop::TopModal() << " xform " << (void*)prompt->Root();
        EXPECT_EQ(asker.m_aAnswers[0].m_nId, msgPromptAccepted);
        EXPECT_EQ(asker.m_aAnswers[0].m_sText, c.answer);
        double value = 0.0;
        const gCString text(asker.m_aAnswers[0].m_sText.c_str());
        ASSERT_TRUE(CStringPrompt::ReadNumber(text, value));
        EXPECT_EQ(value == 12.5, c.isTwelveAndAHalf) << value;
        EXPECT_TRUE(Eventually([&] { return !prompt->Visible(); }));
    }
    (void)std::setlocale(LC_ALL, "C");
}

TEST_F(CStringPromptXvfbTest, WhileThePromptIsUpAClickBehindItReachesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    auto* pane = dynamic_cast<CButtonPane*>(ShowOpenPane());
    ASSERT_NE(pane, nullptr);
    // Out of the way of the prompt, which opens in the middle.
    ASSERT_EQ(pane->PaletteWindow()->SetPosition(long(40), long(40), long(1)), 0);
    ASSERT_TRUE(Eventually([&] { return ServerRect(pane).left == 40; }));
    const gCPoint button = OnScreen(pane->m_pButton->Root(), gCPoint(40, 12));

    // The button works before the prompt shows.
    Press("", button, {});
    ASSERT_TRUE(Eventually([&] { return pane->m_nClicks == 1; }));
    CQK3StringPromptSetup setup(-1, gCPoint(), gCString(u"Name"), -1, gCString(u"Name"), 0, 1);
    CStringPrompt* prompt = Ask(setup);
    ASSERT_NE(prompt, nullptr);
    Press("", button, {});
    for (int k = 0; k < 20; ++k)
        QCoreApplication::processEvents();
    EXPECT_EQ(pane->m_nClicks, 1) << "the prompt is hard modal";
    EXPECT_TRUE(prompt->Visible());

    // With no window manager here to hand the keyboard on from the closed
    // prompt, the application would count as in the background and hide its
    // palettes: the keyboard goes to the pane's window at once, as a
    // desktop's window manager would give it.
    const auto behind = pane->PaletteWindow()->m_pController->windowHandle()->winId();
    ASSERT_TRUE(Keys(prompt, "key Escape windowfocus " + std::to_string(behind) + " sleep 0.3"));
    ASSERT_TRUE(Eventually([&] { return !prompt->Visible(); }));
    ASSERT_EQ(asker.m_aAnswers.size(), 1u);
    EXPECT_EQ(asker.m_aAnswers[0].m_nId, msgPromptCancelled);
    ASSERT_TRUE(Eventually([&] { return pane->PaletteWindow()->m_pController->isVisible(); }));
    Press("", button, {});
    EXPECT_TRUE(Eventually([&] { return pane->m_nClicks == 2; })) << "the first click after it closes counts";
}
} // namespace stringpromptxvfb
