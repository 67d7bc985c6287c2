// The about box on the shipped resources: the version line, the credits and
// the provider's line and logo from their optional files (damaged ones add
// nothing), the credits' pause, roll and drag, the web page button, the lines
// that shrink to fit, and a box that is gone once it hides.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CAlertService.h"
#include "CExecutableRootsService.h"
#include "CHeadlessAlertService.h"
#include "CHeadlessLauncherService.h"
#include "CLauncherService.h"
#include "CQK2Control.h"
#include "CQK3About.h"
#include "CRootsService.h"
#include "CScopedService.h"
#include "CTempFolder.h"
#include "CTxWidget.h"
#include "PodPaneTestSupport.h"
#include "StringTableBytes.h"

namespace
{
namespace fs = std::filesystem;
using podpanetest::CBuiltPaneFixture;

// The number of the widget that the provider test compiles into provider.grf as "widget imwg
// 7300". The two must agree, or the logo would look absent even from a whole file.
constexpr int32_t kLogoID = 7300;

// Makes text comparable with plain literals. A carriage return comes out as '/', so "A", a break
// and "B" read "A/B", and a real slash looks the same as a break. Other characters are cut to one
// char, so only ASCII text comes through whole.
std::string Utf8(const gCString& text)
{
    std::string out;
    for (long k = 0; k < text.GetLength(); ++k)
        out += text[k] == u'\r' ? '/' : char(text[k]);
    return out;
}

// Gives each test an installation in a temporary folder, with launcher and alert services that
// record what they are asked. Members are destroyed in reverse order, so each scoped installer
// goes before the service it points at, and the folder goes last of all.
class CQK3AboutTest : public CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base's set-up ends only that function. The wrapper ends this one
        // too, so the code below does not run on a half-built fixture.
        ASSERT_NO_FATAL_FAILURE(CBuiltPaneFixture::SetUp());
        // An installation of the test's own, so that the provider's files
        // can come and go: the shipped resources beside an empty language
        // root.
        m_Resources = fs::path(m_Temp.Root()) / "app" / "Resources";
        // Languages is made as a real folder, which also creates app and Resources above it. The
        // loop below leaves the shipped Languages out, so the provider.gsf that tests write and
        // cut lands here and not in the shipped resources through a link.
        fs::create_directories(m_Resources / "Languages");
        for (const auto& entry : fs::directory_iterator(fs::path(PIGMORA_BUILT_RESOURCES)))
            if (entry.path().filename() != "Languages")
                fs::create_symlink(entry.path(), m_Resources / entry.path().filename());
        m_Roots.SetApplicationRoot(CTempFolder::Text(m_Temp.Root() + "/app/"));
        m_Roots.SetSupportRoot(CTempFolder::Text(m_Temp.Root() + "/"));
        toolUI.SetPanelAnimation(0);
        // Lets CreatePanel build the box from its panel ID, as the key test does. Registration
        // goes through a static call, so it outlasts this fixture until TearDown forgets it.
        CQK3UIManagerFace::RegisterPanelMaker(CQK3About::kPanelID, []() -> CQK3PaneFace* { return new CQK3About; });
    }
    void TearDown() override
    {
        CQK3UIManagerFace::ForgetMakers();
        CBuiltPaneFixture::TearDown();
    }
    // A nonzero answer from ChangeEntry is taken to mean that the table has no such entry yet, and
    // the text is then added. The assertion ends only this helper, so a test goes on after a
    // failed add.
    void SetText(uint32_t id, const char16_t* text)
    {
        if (m_Strings.ChangeEntry(id, gCString(text)))
        {
            ASSERT_EQ(m_Strings.AddEntry(id, gCString(text), gCString()), 0);
        }
    }
    // Every credit line hidden but those given.
    void SetCredits(std::initializer_list<std::pair<uint32_t, const char16_t*>> lines, const char16_t* follower)
    {
        // All lines are hidden first and the wanted ones set afterwards, so no shipped credit text
        // gets into an expected string. The range includes kLastCredit.
        for (uint32_t id = CQK3About::kFirstCredit; id <= CQK3About::kLastCredit; ++id)
            SetText(id, u"%%");
        for (const auto& [id, text] : lines)
            SetText(id, text);
        SetText(CQK3About::kProviderFollower, follower);
    }
    // The credit is the second entry, behind one called "Other", so a reader that took the first
    // entry instead of looking for the name OEM_Credit would show "x".
    void WriteProviderTable(const std::u16string& credit)
    {
        WriteStringTable(m_Resources / "Languages" / "provider.gsf", {{u"Other", u"x"}, {u"OEM_Credit", credit}});
    }
    static void Truncate(const fs::path& path, uintmax_t size) { fs::resize_file(path, size); }
    // Finds a control in the pane's own list by its ID. It gives null when there is none, so
    // callers assert on the result before they press or click it.
    CQK2Control* Control(CQK3About* about, int32_t id)
    {
        for (long k = 0; k < about->m_aControls.GetSize(); ++k)
            if (about->m_aControls[k]->ID() == id)
                return about->m_aControls[k];
        return nullptr;
    }
    gCString CreditsShown(CQK3About* about)
    {
        // A box without a credits widget gives "(none)", which makes the comparison fail with
        // readable text instead of following a null pointer.
        return about->CreditsWidget() ? about->CreditsWidget()->String() : gCString(u"(none)");
    }
    // A press on the credits, the pointer then at the heights given.
    long DragCredits(CQK3About* about, std::initializer_list<int> ys)
    {
        // The press is at height 200, so what counts is the distance from there: heights 150 and
        // then 100 move the credits by -100. The whole script is queued before the call because
        // HandleButtonDown returns only when the drag is over.
        app.m_ptCursor = gCPoint(100, 200);
        app.m_fLButtonDown = 1;
        for (int y : ys)
            app.m_aScript.push_back(gCPoint(100, y));
        return about->HandleButtonDown(Control(about, CQK3About::kCredits));
    }
    // Calls the heartbeat procedure directly, so the roll moves only when a test says so. Advance
    // must come first, since the procedure acts on the time that has passed.
    void Beat(CQK3About* about) { (void)CQK3About::LocalAnimationHeart(about, about->ControlRoot()); }
    // The credits' position: 0 at the start, negative once they have rolled up. It does not check
    // for a missing widget, so a test must know that the credits exist.
    long Top(CQK3About* about) { return about->CreditsWidget()->ClientRect().top; }

    CTempFolder m_Temp;
    fs::path m_Resources;
    CExecutableRootsService m_Roots;
    CScopedService<CRootsService> m_InstallRoots{&m_Roots};
    CHeadlessLauncherService m_Launcher;
    CScopedService<CLauncherService> m_InstallLauncher{&m_Launcher};
    CHeadlessAlertService m_Alerts;
    CScopedService<CAlertService> m_InstallAlerts{&m_Alerts};
};

TEST_F(CQK3AboutTest, TheVersionLineFollowsItsTwoFields)
{
    // The first row shows the swap: "Development|0.1" has the suffix in field 0 and the version in
    // field 1, and the line puts the version first, giving "0.1 Development".
    const struct
    {
        const char16_t* string100; // field 0 the suffix, field 1 the version
        const char* shown;
    } cases[] = {
        {u"Development|0.1", "0.1 Development"},
        {u"b|0.1", "0.1"},            // a suffix of one character is left off, with its blank
        {u"|0.1", "0.1"},             // and so is an empty one
        {u"%%none|0.1", "0.1"},       // and a hidden one
        {u"Development|%%none", ""},  // a hidden version empties the line
        {u"0.1", ""},                 // no second field: the table's hidden error text
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shown);
        SetText(CQK3About::kVersionString, c.string100);
        // The text is checked twice, once from the static function and once in the widget of a box
        // built afterwards, so a box that failed to take over the text would show up as well.
        EXPECT_EQ(Utf8(CQK3About::VersionText()), c.shown);
        CQK3About* about = MakePane<CQK3About>();
        ASSERT_NE(about, nullptr);
        auto* version = dynamic_cast<CTxWidget*>(about->ControlRoot()->FindByID(CQK3About::kVersionText));
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(Utf8(version->String()), c.shown);
    }
}

TEST_F(CQK3AboutTest, CreditLinesBreakAtUnderscoresAndTheProviderFollowsTheSecond)
{
    gCStringTable provider;
    // Names must be kept before the entry is added, because the credit is known by its name
    // OEM_Credit and not by the ID 1 used here.
    ASSERT_EQ(provider.SetKeepNames(1), 0);
    ASSERT_EQ(provider.AddEntry(1, gCString(u"x"), gCString(u"OEM_Credit")), 0);
    const uint32_t first = CQK3About::kFirstCredit, second = CQK3About::kProviderAfter;
    const struct
    {
        const char* name;
        const char16_t* second;
        const char16_t* credit; // null: no provider table
        const char* shown;
    } cases[] = {
        {"no provider", u"B_", nullptr, "A/B/F//C"},
        {"a provider credit gets two breaks", u"B_", u"Sold by Example", "A/B/Sold by Example//F//C"},
        {"one already ending in two gets no more", u"B_", u"Sold by Example__", "A/B/Sold by Example//F//C"},
        {"a hidden provider credit", u"B_", u"%%none", "A/B/F//C"},
        {"an empty provider credit", u"B_", u"", "A/B/F//C"},
        {"a hidden second line takes the provider with it", u"%%B_", u"Sold by Example", "A//C"},
        {"so does one marked ##", u"##B_", u"Sold by Example", "A//C"},
    };
    // Traced for the provider row: "A_" gives A/, "B_" gives B/, the credit gets two breaks, "F_"
    // gives F/, the lone "_" gives one more / and C ends it, so "A/B/Sold by Example//F//C". With
    // the second line hidden, both credit and follower go, leaving A/, / and C.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A single "_" is one break; "##" and "%%" lines add nothing, and
        // 0xB2D05FCB is never shown.
        SetCredits({{first, u"A_"},
                    {second, c.second},
                    {first + 2, u"_"},
                    {first + 3, u"##Left out_"},
                    {CQK3About::kSkippedCredit, u"Skipped_"},
                    {CQK3About::kLastCredit, u"C"}},
                   u"F_");
        if (c.credit)
        {
            ASSERT_EQ(provider.ChangeEntry(1, gCString(c.credit)), 0);
        }
        EXPECT_EQ(Utf8(CQK3About::CreditsText(c.credit ? &provider : nullptr)), c.shown);
    }
    // The follower is hidden this time, and the credit "P" still gets its own two breaks, so these
    // belong to the credit and not to the line after it.
    SetCredits({{first, u"A_"}, {second, u"B_"}}, u"%%none");
    ASSERT_EQ(provider.ChangeEntry(1, gCString(u"P")), 0);
    EXPECT_EQ(Utf8(CQK3About::CreditsText(&provider)), "A/B/P//") << "a hidden follower adds nothing";
}

TEST_F(CQK3AboutTest, TheProvidersFilesAddTheCreditAndTheLogoAndDamagedOnesAddNothing)
{
    SetCredits({{CQK3About::kFirstCredit, u"A_"}, {CQK3About::kProviderAfter, u"B_"}}, u"F");
    const fs::path gsf = m_Resources / "Languages" / "provider.gsf";
    const fs::path grf = m_Resources / "provider.grf";
    const std::string images = std::string(PIGMORA_TEST_DATA) + "/../../resources/images/";
    // This first compile and the table written after it serve to measure the whole files. The loop
    // writes the same contents again, so cuts worked out from these sizes fall at the same places.
    ASSERT_TRUE(restest::Compile("vers 1\nimag 7301 \"Provider Logo Picture\" \"" + images +
                                     "pane-close.png\"\n"
                                     "widget imwg 7300 \"OEM_AboutLogo\"\nstring imag \"Provider Logo Picture\"\n"
                                     "int stim 1\nint vsbl 1\nreal xpos 300\nreal ypos 12\n",
                                 grf.string()));
    WriteProviderTable(u"Sold by Example");
    const uintmax_t gsfSize = fs::file_size(gsf), grfSize = fs::file_size(grf);
    const struct
    {
        const char* name;
        uintmax_t gsfCut; // 0: whole; uintmax_t(-1): no file
        uintmax_t grfCut;
        const char* credits;
        bool logo;
    } cases[] = {
        {"both files", 0, 0, "A/B/Sold by Example//F", true},
        {"credit cut in its text", gsfSize - 10, grfSize - 1, "A/B/F", false},
        {"credit without its line end", gsfSize - 4, grfSize / 2, "A/B/F", false},
        {"files cut after their headers", 10, 10, "A/B/F", false},
        {"no files", uintmax_t(-1), uintmax_t(-1), "A/B/F", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both files are written afresh for each row, since the row before may have cut or removed
        // them.
        WriteProviderTable(u"Sold by Example");
        ASSERT_TRUE(restest::Compile("vers 1\nimag 7301 \"Provider Logo Picture\" \"" + images +
                                         "pane-close.png\"\n"
                                         "widget imwg 7300 \"OEM_AboutLogo\"\nstring imag \"Provider Logo Picture\"\n"
                                         "int stim 1\nint vsbl 1\nreal xpos 300\nreal ypos 12\n",
                                     grf.string()));
        // The "no file" mark is tested first. It is nonzero too, so in the other order it would
        // reach Truncate as an enormous size.
        if (c.gsfCut == uintmax_t(-1))
            fs::remove(gsf);
        else if (c.gsfCut)
            Truncate(gsf, c.gsfCut);
        if (c.grfCut == uintmax_t(-1))
            fs::remove(grf);
        else if (c.grfCut)
            Truncate(grf, c.grfCut);
        CQK3About* about = MakePane<CQK3About>();
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(Utf8(CreditsShown(about)), c.credits);
        // Looks for the logo in the widget tree by ID, and compares its mere presence with what
        // the row expects.
        EXPECT_EQ(about->ControlRoot()->FindByID(kLogoID) != nullptr, c.logo);
        // The rest of the box is there whatever the files held.
        EXPECT_NE(Control(about, CQK3About::kOKButton), nullptr);
        EXPECT_NE(about->ScrollTimer(), nullptr);
    }
}

TEST_F(CQK3AboutTest, TheCreditsPauseFiveSecondsThenRollAPixelAStepOutAndBackIn)
{
    CQK3About* about = MakePane<CQK3About>();
    ASSERT_NE(about, nullptr);
    ASSERT_NE(about->CreditsWidget(), nullptr);
    CWidget* area = about->CreditsWidget()->Parent();
    ASSERT_NE(area, nullptr);
    // A fixed height of 40 makes the number of steps below predictable, whatever the credits' text
    // and font would have given.
    ASSERT_EQ(about->CreditsWidget()->SetHeight(40, 0), 0);
    EXPECT_EQ(about->PrepareForShow(0, 0, 0), 0);
    EXPECT_EQ(about->DoPostShowOperations(), 0);
    EXPECT_EQ(about->ScrollState(), CQK3About::kPausing);

    // The pause ends only when more than 5000 ms have passed: at exactly 5000 the state stays, and
    // one millisecond later it changes. The step time works alike, with nothing at 40 ms and a
    // pixel at 41.
    Advance(5000);
    Beat(about);
    EXPECT_EQ(about->ScrollState(), CQK3About::kPausing) << "five seconds are not more than five";
    Advance(1);
    Beat(about);
    EXPECT_EQ(about->ScrollState(), CQK3About::kScrollingOut);
    EXPECT_EQ(Top(about), 0) << "the pause's end moves nothing";
    Advance(40);
    Beat(about);
    EXPECT_EQ(Top(about), 0);
    Advance(1);
    Beat(about);
    EXPECT_EQ(Top(about), -1);
    Advance(3000);
    Beat(about);
    EXPECT_EQ(Top(about), -2) << "a late beat is still one pixel";

    // Out over the top, then in from below until the beginning is back.
    int steps = 0;
    // The limit of 1000 turns a roll that gets stuck into a failed test instead of an endless
    // loop.
    while (about->ScrollState() == CQK3About::kScrollingOut && steps++ < 1000)
    {
        Advance(41);
        Beat(about);
    }
    EXPECT_EQ(about->ScrollState(), CQK3About::kScrollingIn);
    EXPECT_EQ(Top(about), area->Height());
    // The credits are 40 high and two pixels were rolled before the loop, so 38 steps bring the
    // top from -2 to -40. There they are put below the area, and the state changes in the same
    // beat.
    EXPECT_EQ(steps, 40 - 2);
    steps = 0;
    while (about->ScrollState() == CQK3About::kScrollingIn && steps++ < 1000)
    {
        Advance(41);
        Beat(about);
    }
    EXPECT_EQ(about->ScrollState(), CQK3About::kPausing);
    EXPECT_EQ(Top(about), 0);
    // The way back in starts with the top at the area's height and ends at 0, a pixel a beat, so
    // it takes as many steps as the area is high.
    EXPECT_EQ(steps, area->Height());
}

TEST_F(CQK3AboutTest, DraggingTheCreditsKeepsThemInTheirAreaAndAStillPressRestartsThePause)
{
    CQK3About* about = MakePane<CQK3About>();
    ASSERT_NE(about, nullptr);
    ASSERT_NE(Control(about, CQK3About::kCredits), nullptr);
    const long H = about->CreditsWidget()->Parent()->Height();
    // With the credits 300 pixels taller than their area, the lowest top allowed is H - (H + 300)
    // = -300, which is the limit the long upward drag below must meet.
    ASSERT_EQ(about->CreditsWidget()->SetHeight(H + 300, 0), 0);
    EXPECT_EQ(about->PrepareForShow(0, 0, 0), 0);
    EXPECT_EQ(about->DoPostShowOperations(), 0);

    EXPECT_EQ(DragCredits(about, {150, 100}), 2);
    EXPECT_EQ(Top(about), -100);
    EXPECT_EQ(about->ScrollState(), CQK3About::kScrollingOut) << "a drag lets the roll go on";
    // The drag must leave no modal widget behind when it ends.
    EXPECT_EQ(CBackdrop::TopModal(), nullptr);
    // One step's time is enough to move on from -100 to -101, so a real drag does not start a new
    // pause.
    Advance(41);
    Beat(about);
    EXPECT_EQ(Top(about), -101) << "from where it was left";

    EXPECT_EQ(DragCredits(about, {-100000}), 2);
    EXPECT_EQ(Top(about), -300) << "the bottom meets the area's bottom";
    EXPECT_EQ(DragCredits(about, {100000}), 2);
    EXPECT_EQ(Top(about), 0) << "the beginning no lower than the top";

    // Held still, the credits wait five seconds from the release.
    Advance(4000);
    // The pointer stays at the height of the press, so nothing moves. After 4000 ms more the
    // credits still wait, and 1001 ms later, at 5001 from the release, they roll. A pause counted
    // from before the press would have ended sooner.
    EXPECT_EQ(DragCredits(about, {200, 200}), 2);
    EXPECT_EQ(about->ScrollState(), CQK3About::kPausing);
    Advance(4000);
    Beat(about);
    EXPECT_EQ(about->ScrollState(), CQK3About::kPausing);
    Advance(1001);
    Beat(about);
    EXPECT_EQ(about->ScrollState(), CQK3About::kScrollingOut);
}

TEST_F(CQK3AboutTest, TheWebButtonOpensThePageAndReportsAFailure)
{
    // An answer of 9 makes the launcher refuse. The attempt is still recorded, so that row expects
    // one page and one alert. A hidden address leads to neither.
    const struct
    {
        const char* name;
        const char16_t* address;
        long answer;
        size_t opened;
        size_t alerts;
    } cases[] = {
        {"opened", u"https://pigmora.example/", 0, 1, 0},
        {"refused", u"https://pigmora.example/", 9, 1, 1},
        {"no page", u"%%https://pigmora.example/", 0, 0, 0},
    };
    SetText(CQK3About::kWebFailed, u"The web page could not be opened.");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Launcher and alerts belong to the fixture and last through all rows, so what the row
        // before recorded has to be cleared before anything is counted.
        m_Launcher.Clear();
        m_Launcher.SetAnswer(c.answer);
        m_Alerts.Clear();
        SetText(CQK3About::kWebAddress, c.address);
        CQK3About* about = MakePane<CQK3About>();
        ASSERT_NE(about, nullptr);
        CQK2Control* web = Control(about, CQK3About::kWebButton);
        ASSERT_NE(web, nullptr);
        // The click returns 0 in the refused row too: the failure reaches the user through the
        // alert and not through this result.
        EXPECT_EQ(about->ProcessData(msgControlClicked, web, 0, 1), 0);
        ASSERT_EQ(m_Launcher.Opened().size(), c.opened);
        if (c.opened)
        {
            EXPECT_EQ(Utf8(m_Launcher.Opened()[0].csTarget), "https://pigmora.example/");
        }
        ASSERT_EQ(m_Alerts.Shown().size(), c.alerts);
        if (c.alerts)
        {
            EXPECT_NE(Utf8(m_Alerts.Shown()[0].message).find("The web page could not be opened."), std::string::npos);
        }
    }
}

TEST_F(CQK3AboutTest, ALineTooWideShrinksAPointAtATimeAndSmallTypeMovesDown)
{
    // Wide enough to stay too wide at every size tried, so that only the limits on shrinking stop
    // it: six points off, or 9 points. From 15 both meet at 9, while from 11 two steps are enough.
    const std::u16string wide(300, u'W');
    const struct
    {
        float points;
        bool tooWide;
        float fitted;
        long down;
    } cases[] = {
        {26, false, 26, 0}, // it fits: left alone
        {26, true, 20, 0},  // six points off and still too wide; 20 has no offset
        {19, true, 13, 0},  {18, true, 12, 1}, {17, true, 11, 1},
        {16, true, 10, 2},  {15, true, 9, 2}, // stops at 9, below 10
        {11, true, 9, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.points) + (c.tooWide ? " wide" : ""));
        CQK3About* about = MakePane<CQK3About>();
        ASSERT_NE(about, nullptr);
        auto* line = dynamic_cast<CTxWidget*>(about->ControlRoot()->FindByID(CQK3About::kFirstFitted + 2));
        ASSERT_NE(line, nullptr);
        (void)line->SetFontPointHeight(c.points, 1, 0);
        (void)line->SetText(gCString(c.tooWide ? wide.c_str() : u"Pigmora"), 1, 0);
        // These two assertions check the row's premise: the size was really taken, and the text is
        // or is not wider than its parent less 6 pixels. Without them a row could pass for the
        // wrong reason.
        ASSERT_EQ(line->FontPointHeight(), c.points);
        ASSERT_EQ(line->Width() > line->Parent()->Width() - 6, c.tooWide);
        // Taken after font and text are set and before the fitting, so the comparison below sees
        // only the offset for small type: 1 pixel at 12 and 11 points, 2 at 10 and 9.
        const long y = line->ClientRect().top;
        about->FitTexts();
        EXPECT_EQ(line->FontPointHeight(), c.fitted);
        EXPECT_EQ(line->ClientRect().top, y + c.down);
    }
}

TEST_F(CQK3AboutTest, KeysCloseTheBoxWhichIsGoneWithItsProceduresBeforeItIsFreed)
{
    for (uint32_t key : {3u, 13u, 27u})
    {
        SCOPED_TRACE(key);
        // Made through toolUI and not with MakePane, because the test follows the panel through
        // the manager's count and its queue of removed panels.
        auto* about = dynamic_cast<CQK3About*>(toolUI.CreatePanel(CQK3About::kPanelID, &toolUI, parent));
        ASSERT_NE(about, nullptr);
        ASSERT_EQ(about->Show(0, 0, 0, nullptr), 0);
        CWidget* handled = nullptr;
        // An ordinary letter is left for others: the result is 0, no handler is named and the box
        // stays open.
        EXPECT_EQ(CQK3About::RootKey(about, about->Root(), handled, 'a'), 0);
        EXPECT_EQ(handled, nullptr);
        EXPECT_TRUE(about->Visible());
        // Both widgets are fetched while the box is still shown, as they are looked at again after
        // the closing key.
        CWidget* root = about->ControlRoot();
        CWidget* xform = about->Root();
        (void)CQK3About::RootKey(about, xform, handled, key);
        EXPECT_EQ(handled, xform);
        EXPECT_FALSE(about->Visible());
        // Queued to go at the next idle step; nothing may call it by then.
        EXPECT_EQ(toolUI.PanelCount(), 0);
        // With the key and heartbeat procedures taken off, widgets that still exist can no longer
        // call into a pane that is about to be freed.
        EXPECT_TRUE(xform->EventProc(CWidget::kKeyDown) == nullptr);
        EXPECT_TRUE(root->EventProc(CWidget::kHeartbeat) == nullptr);
        // Idle steps run before and after the removed panels are deleted, so a procedure left on
        // in either phase would have its chance to be called.
        for (int k = 0; k < 3; ++k)
            (void)app.AppHeartbeat();
        toolUI.DeleteRemovedPanels();
        for (int k = 0; k < 3; ++k)
            (void)app.AppHeartbeat();
    }
}
} // namespace
