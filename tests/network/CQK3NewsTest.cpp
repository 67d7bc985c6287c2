// The news pane built from the program's resources: the waiting light, the
// version and news result, the news items' colours, links and commands, and
// what the pane asks of the update client when it shows and hides.
#include <gtest/gtest.h>

#include <memory>

#include "CCoWidget.h"
#include "CHeadlessAlertService.h"
#include "CHeadlessLauncherService.h"
#include "CQK2Control.h"
#include "CQK3News.h"
#include "CQK3NewsBundle.h"
#include "CScopedService.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "NetworkLibrary.h"
#include "PodPaneTestSupport.h"
#include "UpdateMessageIds.h"

namespace newspanetest
{
// The fixture's Show() hands each pane to m_aOwned and returns a plain pointer, so a test can use
// the pane until TearDown. Alerts and launches go to the headless services below, whose records
// the tests read back.
class NewsPaneTest : public podpanetest::CBuiltPaneFixture
{
protected:
    void TearDown() override
    {
        // The panes were set up with the fixture's target and parent, so they are released before
        // the base class takes its own parts down.
        m_aOwned.clear();
        CBuiltPaneFixture::TearDown();
    }
    // The pane set up and shown as the interface shows it (no result:
    // waiting).
    CQK3News* Show(const CQK3NewsBundle* bundle = nullptr)
    {
        auto pane = std::make_unique<CQK3News>();
        EXPECT_EQ(pane->SetupRoot(&target, parent, 0), 0);
        // Cleared before Show, because tests close the pane and m_aOwned still holds it
        // afterwards. A pane that destroyed itself on hiding would be freed a second time by its
        // unique_ptr.
        pane->m_fDestroyOnHide = 0; // the test owns it
        // The bundle's address travels as an integer. A null bundle becomes 0, which leaves the
        // pane waiting, while any other value is read as a finished result.
        EXPECT_EQ(pane->Show(0, 1, int64_t(reinterpret_cast<intptr_t>(bundle)), &target), 0);
        CQK3News* made = pane.get();
        m_aOwned.push_back(std::move(pane));
        return made;
    }
    // Packs the address as Show() does, for use as a message argument. Only the address is
    // carried, so the bundle must outlive the call that receives it.
    static int64_t At(const CQK3NewsBundle& bundle) { return int64_t(reinterpret_cast<intptr_t>(&bundle)); }
    // Finds the control by its root widget and not by index, since items without a link or command
    // have no control and the two numberings can drift apart. Null means that the item cannot be
    // clicked.
    CQK2Control* ItemButton(CQK3News& pane, long item)
    {
        for (long k = 0; k < pane.ItemControlCount(); ++k)
            if (pane.ItemControl(k)->Root() == pane.ItemWidget(item))
                return pane.ItemControl(k);
        return nullptr;
    }
    // A left click at the widget's local point, passed down the backdrop's
    // tree as a person's click arrives.
    void ClickAt(CWidget* widget, gCPoint at)
    {
        // The point is converted in place, so the order matters: the cursor takes the desktop
        // value before the next call turns it into the backdrop's coordinates.
        widget->LocalToDesktop(at);
        app.m_ptCursor = at;
        backdrop->DesktopToLocal(at);
        CWidget* found = nullptr;
        // The rollover test gets a copy, so whatever it does to the point, the press below still
        // goes to the place computed above.
        gCPoint probe = at;
        (void)backdrop->PassRolloverTest(found, probe);
        (void)backdrop->PassRolloverTest();
        app.m_aScript.clear();
        // The button counts as down only while the press is being passed on, so one click cannot
        // leak into the next as a held button.
        app.m_fLButtonDown = 1;
        CWidget* handled = nullptr;
        (void)backdrop->PassButtonDownL(handled, at);
        app.m_fLButtonDown = 0;
    }

    // Each service is declared before the object that installs it. Members are destroyed in
    // reverse order, so the installer goes first and never outlives the service it points to.
    CHeadlessAlertService alerts;
    CScopedService<CAlertService> m_InstallAlerts{&alerts};
    CHeadlessLauncherService launcher;
    CScopedService<CLauncherService> m_InstallLauncher{&launcher};
};

TEST(NewsColourTest, ColoursAreReadAsTheServiceWritesThem)
{
    // The pixel starts at m_nBefore because parsing writes into it. The RGB form keeps the alpha
    // already there, as 0x80 shows, while the grey form turns alpha 0 into FF. Text that cannot be
    // read gives code 6 and opaque black, whatever the pixel held.
    const struct
    {
        const char16_t* m_pText;
        uint32_t m_nBefore;
        long m_nResult;
        uint32_t m_nColour;
    } rows[] = {
        {u"RGB-300,0,0", 0xFF000000u, 0, 0xFF2C0000u},        // 300 modulo 256 is 44
        {u"rgb - 1, 2 ,3", 0x80FFFFFFu, 0, 0x80010203u},       // any case, spaces; alpha kept
        {u"GREY-128", 0x00000000u, 0, 0xFF808080u},
        {u"Gray-64", 0xFFFFFFFFu, 0, 0xFF404040u},
        {u"RGB-1,2", 0xFFFFFFFFu, 6, 0xFF000000u},
        {u"RGB-a,b,c", 0xFFFFFFFFu, 6, 0xFF000000u},
        {u"BLUE-1,2,3", 0xFFFFFFFFu, 6, 0xFF000000u},
        {u"white", 0xFFFFFFFFu, 6, 0xFF000000u},
        {u"", 0xFFFFFFFFu, 6, 0xFF000000u},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(gCString(row.m_pText).Ascii().c_str());
        CPixel colour(row.m_nBefore);
        EXPECT_EQ(CQK3News::ParseColour(gCString(row.m_pText), colour), row.m_nResult);
        EXPECT_EQ(colour.Value(), row.m_nColour);
    }
}

TEST(NewsColourTest, OnlyWebAddressesAndShowPanelCommandsAreFollowed)
{
    EXPECT_TRUE(CQK3News::IsWebAddress(gCString(u"https://example.org/a")));
    EXPECT_TRUE(CQK3News::IsWebAddress(gCString(u"HTTP://example.org")));
    EXPECT_FALSE(CQK3News::IsWebAddress(gCString(u"file:///etc/passwd")));
    EXPECT_FALSE(CQK3News::IsWebAddress(gCString(u"javascript:alert(1)")));
    // The scheme alone is not enough: something must follow the slashes.
    EXPECT_FALSE(CQK3News::IsWebAddress(gCString(u"https://")));
    EXPECT_TRUE(CQK3News::IsNewsCommand(0xB2DFA0C1));
    EXPECT_FALSE(CQK3News::IsNewsCommand(0xB2DFA041)); // in the range, not on the list
    EXPECT_FALSE(CQK3News::IsNewsCommand(0xB2DFA167));
}

TEST_F(NewsPaneTest, WithoutAResultThePaneWaitsAndStartsTheCheckThenAbortsItOnClosing)
{
    CQK3News* pane = Show();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->UIState(), 0);
    EXPECT_TRUE(pane->Find(CQK3News::kWaitingPage)->Visible());
    EXPECT_FALSE(pane->Find(CQK3News::kResultPage)->Visible());
    EXPECT_EQ(backbone.CountOf(msgCheckVersion), 1);
    EXPECT_EQ(backbone.CountOf(msgAbortTransfers), 0);

    // 27 is the Escape key's code. RootKey returns 0 for either key, so only the handled widget
    // and the abort count tell a key that closes the pane from one it ignores.
    uint32_t key = 27;
    CWidget* handled = nullptr;
    EXPECT_EQ(CQK3News::RootKey(pane, nullptr, handled, 'a'), 0);
    EXPECT_EQ(handled, nullptr);
    EXPECT_EQ(backbone.CountOf(msgAbortTransfers), 0);
    EXPECT_EQ(CQK3News::RootKey(pane, nullptr, handled, key), 0);
    EXPECT_NE(handled, nullptr);
    EXPECT_EQ(backbone.CountOf(msgAbortTransfers), 1);
    EXPECT_EQ(backbone.CountOf(msgCheckVersion), 1);
}

TEST_F(NewsPaneTest, TheShowNewsCommandOpensThePaneWhichStartsTheCheck)
{
    // Registration comes before the lookup, which finds the handler by its command id. The handler
    // makes the pane itself, so the test fetches it from toolUI by panel id and not through
    // Show().
    RegisterNetworkLibrary();
    const CQK3UIManagerFace::CommandHandler handler = CQK3UIManagerFace::CommandHandlerFor(CQK3News::kShowNewsCommand);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler(toolUI, 0, nullptr, 0), 0);
    auto* pane = dynamic_cast<CQK3News*>(toolUI.GetPanel(CQK3News::kPanelID, nullptr, 0, nullptr));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->UIState(), 0);
    EXPECT_EQ(backbone.CountOf(msgCheckVersion), 1);
    (void)pane->Hide(0, 1, 0);
    // Hiding the pane directly stops the transfer just as Escape does.
    EXPECT_EQ(backbone.CountOf(msgAbortTransfers), 1);
}

TEST_F(NewsPaneTest, AResultHandedInIsShownWithoutAnotherCheck)
{
    // A first argument of 0 means that the program is up to date and 1 that a newer version
    // exists. With 0 the line does not mention the 4.5 given here.
    const CQK3NewsBundle bundle(0, gCString(u"4.5"), gCString(u"Hello"));
    CQK3News* pane = Show(&bundle);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->UIState(), 1);
    EXPECT_EQ(backbone.CountOf(msgCheckVersion), 0);
    EXPECT_TRUE(pane->Find(CQK3News::kResultPage)->Visible());
    EXPECT_FALSE(pane->Find(CQK3News::kWaitingPage)->Visible());
    auto* line = dynamic_cast<CTxWidget*>(pane->Find(CQK3News::kNewVersionLine));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->String(), gCString(u"Pigmora is up to date"));
    EXPECT_EQ(pane->ItemCount(), 1);
}

TEST_F(NewsPaneTest, ANewerVersionIsNamedAndItsDownloadOffered)
{
    CQK3News* pane = Show();
    ASSERT_NE(pane, nullptr);
    const struct
    {
        const char16_t* m_pLatest;
        const char16_t* m_pLine;
    } rows[] = {{u"4.5", u"A newer version is available: 4.5"},
                {u"", u"A newer version is available: (its number was not given)"}};
    // Both results go to the same pane, so the second round also shows that a new result replaces
    // the line left by the first. An empty version number gets its own wording and is not treated
    // as a failure.
    for (const auto& row : rows)
    {
        const CQK3NewsBundle bundle(1, gCString(row.m_pLatest), gCString());
        EXPECT_EQ(pane->ProcessLocalData(msgNewsResult, nullptr, At(bundle), 0), 0);
        EXPECT_EQ(pane->UIState(), 1);
        auto* line = dynamic_cast<CTxWidget*>(pane->Find(CQK3News::kNewVersionLine));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->String(), gCString(row.m_pLine));
        // No news: the view and its scroll bar are hidden.
        EXPECT_EQ(pane->ItemCount(), 0);
        EXPECT_FALSE(pane->Find(CQK3News::kNewsView)->Visible());
    }
    EXPECT_TRUE(alerts.Shown().empty());
}

TEST_F(NewsPaneTest, NewsItemsAreColouredStackedOnePixelApartAndEmptyOnesLeftOut)
{
    CQK3News* pane = Show();
    ASSERT_NE(pane, nullptr);
    // Underscores part the items, and braces hold settings divided by semicolons. The second of
    // these four pieces has a link but only blanks for text, so it is dropped and three items
    // remain. The unknown flavour setting is ignored, and the line break after Second is trimmed.
    const CQK3NewsBundle bundle(0, gCString(u"4.5"),
                                gCString(u"{TEXTCOL=RGB-255,255,255;BACKCOL=GREY-64}Start a new painting_"
                                         u"  {URL=https://example.org}  _"
                                         u"{TEXTCOL=nonsense;BACKCOL=nonsense;flavour=mint}Second\n_"
                                         u"Plain third"));
    EXPECT_EQ(pane->ProcessLocalData(msgNewsResult, nullptr, At(bundle), 0), 0);
    ASSERT_EQ(pane->ItemCount(), 3);
    // A colour that cannot be read comes out black, so the second item is black on black. The
    // third names no colours and gets the defaults, black on white.
    const uint32_t text[] = {0xFFFFFFFFu, 0xFF000000u, 0xFF000000u};
    const uint32_t back[] = {0xFF404040u, 0xFF000000u, 0xFFFFFFFFu};
    const char16_t* words[] = {u"Start a new painting", u"Second", u"Plain third"};
    long y = 0;
    for (long k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        CWidget* item = pane->ItemWidget(k);
        auto* label = dynamic_cast<CTxWidget*>(item->FindByID(uint32_t(CQK3News::kItemText)));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->String(), gCString(words[k]));
        EXPECT_EQ(label->GetClientColour().Value(), text[k]);
        EXPECT_EQ(dynamic_cast<CCoWidget*>(item)->GetClientColour().Value(), back[k]);
        EXPECT_EQ(item->ClientRect().Height(), label->ClientRect().Height() + CQK3News::kItemMargin);
        // Item rectangles are in the list's coordinates. An item whose bottom is at 20 puts the
        // next one's top at 21, which leaves the one-pixel gap.
        EXPECT_EQ(item->ClientRect().top, y);
        y = item->ClientRect().bottom + 1;
    }
    // The list ends at the last item's bottom, with no gap added after it.
    EXPECT_EQ(pane->NewsList()->ClientRect().Height(), pane->ItemWidget(2)->ClientRect().bottom);
    // Nothing to click on any of them.
    EXPECT_EQ(pane->ItemControlCount(), 0);
    EXPECT_TRUE(pane->Find(CQK3News::kNewsView)->Visible());
}

TEST_F(NewsPaneTest, ClickingAnItemOpensItsWebAddressOrRunsAnAllowedCommandAfterClosing)
{
    CQK3News* pane = Show();
    ASSERT_NE(pane, nullptr);
    // A control is made for any item that has a link or command, even one that will be refused;
    // the check comes at the click. Items 2 to 4 are such refusals. The last item also shows that
    // blanks around the equals signs and the semicolon are accepted.
    const CQK3NewsBundle bundle(
        0, gCString(u"4.5"),
        gCString(u"{URL=https://example.org/news}Read the news_"
                 u"{COMMAND=Show Pigmora News}Again_"
                 u"{COMMAND=Quit}Out of the list_"
                 u"{COMMAND=No Such Command}Unknown_"
                 u"{URL=file:///etc/passwd}A file_"
                 u"{URL = https://example.org/both ; COMMAND = Show Pigmora News}Both"));
    EXPECT_EQ(pane->ProcessLocalData(msgNewsResult, nullptr, At(bundle), 0), 0);
    ASSERT_EQ(pane->ItemCount(), 6);
    EXPECT_EQ(pane->ItemControlCount(), 6); // every item with a link or command can be clicked

    // Sends the click message straight to the pane, without the mouse route that ClickAt() takes.
    // A failed ASSERT in here leaves only the lambda, and the test itself goes on.
    const auto click = [&](long item) {
        CQK2Control* button = ItemButton(*pane, item);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(pane->ProcessLocalData(msgControlClicked, button, 0, 0), 0);
    };
    click(0);
    ASSERT_EQ(launcher.Opened().size(), 1u);
    EXPECT_EQ(launcher.Opened()[0].csTarget, gCString(u"https://example.org/news"));
    // Closing the pane sends msgAbortTransfers, so a count of 0 means that following a link alone
    // leaves it open.
    EXPECT_EQ(backbone.CountOf(msgAbortTransfers), 0);

    // A command outside the allow-list, or an unknown one, does nothing.
    click(2);
    click(3);
    EXPECT_EQ(backbone.CountOf(msgAbortTransfers), 0);
    EXPECT_TRUE(toolUI.m_aCommands.empty());

    // Another scheme is not opened; it is reported.
    click(4);
    EXPECT_EQ(launcher.Opened().size(), 1u);
    ASSERT_EQ(alerts.Shown().size(), 1u);
    // Find gives -1 when the words are absent, so this asks only that they appear somewhere in the
    // message.
    EXPECT_NE(alerts.Shown()[0].message.Find(gCString(u"could not be opened")), -1);

    // Both: the page opens, the pane closes, the command runs after.
    click(5);
    // This item comes last because its command closes the pane. toolUI records the command in
    // m_aCommands, where its name has become the same id that IsNewsCommand accepts.
    ASSERT_EQ(launcher.Opened().size(), 2u);
    EXPECT_EQ(launcher.Opened()[1].csTarget, gCString(u"https://example.org/both"));
    EXPECT_EQ(backbone.CountOf(msgAbortTransfers), 1);
    ASSERT_EQ(toolUI.m_aCommands.size(), 1u);
    EXPECT_EQ(uint32_t(toolUI.m_aCommands[0].m_nId), 0xB2DFA0C1u);
}

// A news item is a strip: a press on its margins or beside a short text
// follows its link as a press on the letters does; an item without a link
// answers nowhere.
TEST_F(NewsPaneTest, AnItemAnswersAPressAnywhereOnItsStrip)
{
    CQK3News* pane = Show();
    ASSERT_NE(pane, nullptr);
    const CQK3NewsBundle bundle(0, gCString(u"4.5"), gCString(u"{URL=https://example.org/a}Hi_Plain news"));
    EXPECT_EQ(pane->ProcessLocalData(msgNewsResult, nullptr, At(bundle), 0), 0);
    ASSERT_EQ(pane->ItemCount(), 2);
    CWidget* item = pane->ItemWidget(0);
    CWidget* text = item->FindByID(uint32_t(CQK3News::kItemText));
    ASSERT_NE(text, nullptr);
    const int32_t w = int32_t(item->Width()), h = int32_t(item->Height());
    // The points below lie up to 3 pixels in from the edges, so the strip must be large enough to
    // keep them inside it and apart from one another.
    ASSERT_GT(w, 40);
    ASSERT_GT(h, 10);
    // The text's rectangle is in the item's coordinates, so its points can go to ClickAt()
    // together with the item.
    const gCRect letters = text->ClientRect();
    const struct
    {
        gCPoint at;
        const char* where;
    } presses[] = {
        {gCPoint(2, 2), "the top left margin"},
        {gCPoint(w - 3, h - 3), "the bottom right corner"},
        {gCPoint(w - 3, h / 2), "right of the short text"},
        {gCPoint(letters.left + 1, letters.top + letters.Height() / 2), "the text's own line"},
    };
    size_t opened = 0;
    for (const auto& p : presses)
    {
        ClickAt(item, p.at);
        // The count goes up by exactly one for each press, so a press that opened the page twice
        // would fail as surely as one that did nothing.
        ASSERT_EQ(launcher.Opened().size(), ++opened) << p.where;
        EXPECT_EQ(launcher.Opened().back().csTarget, gCString(u"https://example.org/a")) << p.where;
    }
    CWidget* plain = pane->ItemWidget(1);
    ClickAt(plain, gCPoint(2, 2));
    ClickAt(plain, gCPoint(int32_t(plain->Width()) / 2, int32_t(plain->Height()) / 2));
    EXPECT_EQ(launcher.Opened().size(), opened) << "an item without a link opens nothing";
}

TEST_F(NewsPaneTest, AnAddressTheLauncherRefusesIsReportedWithItsCode)
{
    CQK3News* pane = Show();
    ASSERT_NE(pane, nullptr);
    const CQK3NewsBundle bundle(0, gCString(u"4.5"), gCString(u"{URL=https://example.org}News"));
    EXPECT_EQ(pane->ProcessLocalData(msgNewsResult, nullptr, At(bundle), 0), 0);
    // From here the launcher answers each request with code 9. The pane still returns 0 for the
    // click and tells the user through an alert.
    launcher.SetAnswer(9);
    CQK2Control* button = ItemButton(*pane, 0);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(pane->ProcessLocalData(msgControlClicked, button, 0, 0), 0);
    ASSERT_EQ(alerts.Shown().size(), 1u);
    gCString nine;
    GetErrorString(9, &nine);
    // A position of 0 means that the message begins with the error's own text; more may follow it.
    EXPECT_EQ(alerts.Shown()[0].message.Find(nine), 0);
}

TEST_F(NewsPaneTest, CheckFailuresAndAMissingResultAreReported)
{
    CQK3News* pane = Show();
    ASSERT_NE(pane, nullptr);
    // The failure's code travels in the argument that otherwise carries the bundle's address, and
    // the pane turns it into the sentence shown.
    EXPECT_EQ(pane->ProcessLocalData(msgNewsCheckFailed, nullptr, int64_t(0xB2D060E1), 0), 0);
    ASSERT_EQ(alerts.Shown().size(), 1u);
    EXPECT_EQ(alerts.Shown()[0].message, gCString(u"The news service's reply could not be read."));
    EXPECT_EQ(alerts.Shown()[0].title, gCString(u"Message"));
    EXPECT_EQ(pane->UIState(), 0); // still waiting

    // An address of 0 in a result message means that no bundle came, which must be reported and
    // not read through.
    EXPECT_EQ(pane->ProcessLocalData(msgNewsResult, nullptr, 0, 0), 0);
    ASSERT_EQ(alerts.Shown().size(), 2u);
    EXPECT_NE(alerts.Shown()[1].message.Find(gCString(u"The news service gave no result.")), -1);
}

TEST_F(NewsPaneTest, TheLightStepsEveryQuarterSecondThereAndBack)
{
    CQK3News* pane = Show();
    ASSERT_NE(pane, nullptr);
    CWidget* light = pane->Find(CQK3News::kAnimation);
    ASSERT_NE(light, nullptr);
    ASSERT_EQ(light->ChildCount(), 5);
    // Gives the index of the one lamp that is not white, -1 when all are white and -2 when several
    // are lit, so a lamp left on by mistake cannot pass for a valid step.
    const auto lit = [&]() {
        long found = -1;
        for (long k = 0; k < light->ChildCount(); ++k)
            if (dynamic_cast<CCoWidget*>(light->Child(k))->GetClientColour().Value() != 0xFFFFFFFFu)
                found = found == -1 ? k : -2;
        return found;
    };
    // Moves the clock on by a full step first, so that the first call in the loop is already due.
    Advance(CQK3News::kLightStepMs);
    std::vector<long> seen;
    // Each round calls once when a step is due and once 100 ms later, when nothing may change. The
    // second wait is the remainder, so the two add up to one step. If the early call restarted the
    // timing, the next round would come too soon and the light would stand still.
    for (int step = 0; step < 10; ++step)
    {
        EXPECT_EQ(CQK3News::WaitHeart(pane, light), 0);
        seen.push_back(lit());
        Advance(100);
        EXPECT_EQ(CQK3News::WaitHeart(pane, light), 0); // too soon: unchanged
        EXPECT_EQ(lit(), seen.back());
        Advance(CQK3News::kLightStepMs - 100);
    }
    // The light turns at the ends without showing them twice: 4 is followed by 3, and 0 by 1. A
    // full run there and back therefore takes eight steps.
    EXPECT_EQ(seen, (std::vector<long>{0, 1, 2, 3, 4, 3, 2, 1, 0, 1}));
}

TEST_F(NewsPaneTest, TheLightIsGreyOnALightOrGreyPanel)
{
    CQK3News* pane = Show();
    ASSERT_NE(pane, nullptr);
    CWidget* light = pane->Find(CQK3News::kAnimation);
    ASSERT_NE(light, nullptr);
    // The light takes the panel's own colour when that is strong, as the yellow-green and the blue
    // are. FAFAFF is nearly white and 808080 has no hue, so both fall back to kLightGrey.
    const struct
    {
        uint32_t m_nPanel;
        uint32_t m_nLight;
    } rows[] = {{0xFFD3FF4Cu, 0xFFD3FF4Cu}, {0xFFFAFAFFu, CQK3News::kLightGrey}, {0xFF808080u, CQK3News::kLightGrey},
                {0xFF2050C0u, 0xFF2050C0u}};
    for (const auto& row : rows)
    {
        EXPECT_EQ(pane->UpdatePanelStyle(CPixel(row.m_nPanel), 0), 0);
        // Slot 1 of the light's user data holds the colour chosen for it, so the choice can be
        // read without running the animation.
        EXPECT_EQ(light->GetUserData(1), row.m_nLight);
    }
}
} // namespace newspanetest
