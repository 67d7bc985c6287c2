/*
 * Exercises the pod menu bar from outside: a typed zoom percent, the zoom, undo and colour state
 * it shows, and the menu titles it gains from a setting. Two fixtures build the bar on first use;
 * the tests then set state in the shared fakes (tools, backbone, app, menus), send the bar a
 * message, key or button press, and read the result back from its widgets or from the fakes' logs.
 * Most tests run a table of cases over one bar, so state that a case depends on is set or reset at
 * the start of its round.
 */
#include <gtest/gtest.h>

#include <optional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "CBackdrop.h"
#include "CCoWidget.h"
#include "CFakeBackbone.h"
#include "CFakeScriptManager.h"
#include "CQK2Control.h"
#include "CQK3PodMenuBar.h"
#include "CStartupUIManager.h"
#include "CTxWidget.h"
#include "CTxEdWidget.h"
#include "CNativePath.h"
#include "CTextList.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCResourceIndex.h"
#include "PodPaneTestSupport.h"

namespace
{
using podpanetest::CBuiltPaneFixture;

// Fixture for the zoom entry. A typed zoom passes from the entry through TextEditKey to the canvas
// fake, and the tests look at what arrives there, at the backbone or at the script.
class CQK3PodMenuBarZoomTest : public CBuiltPaneFixture
{
protected:
    // Builds the bar on the first call and returns the same one afterwards. If building gives null
    // the next call tries again, so the tests assert on Bar() before they use it.
    CQK3PodMenuBar* Bar()
    {
        if (!m_pBar)
            m_pBar = MakePane<CQK3PodMenuBar>();
        return m_pBar;
    }
    // Opens the entry, types the text over what it shows and ends it with
    // the key.
    void TypeZoom(const char* text, uint32_t key)
    {
        // A failed assert returns from this helper and not from the test, so callers wrap the call
        // in ASSERT_NO_FATAL_FAILURE to stop there as well.
        ASSERT_EQ(Bar()->ShowZoomEdit(), 0);
        CTxEdWidget* entry = Bar()->ZoomEntry();
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(Bar()->ZoomEditOpen());
        (void)entry->SetText(gCString(text), 0, 0);
        // Starts as null, so finding the entry in it afterwards proves that TextEditKey put it
        // there.
        CWidget* handled = nullptr;
        (void)CQK3PodMenuBar::TextEditKey(Bar(), entry, handled, key);
        EXPECT_EQ(handled, entry) << "the entry's own key";
        EXPECT_FALSE(Bar()->ZoomEditOpen());
    }
    CQK3PodMenuBar* m_pBar = nullptr;
};

// An accepted percent is divided by 100 and held between 0.05 and 8. So "250" gives 2.5, "1000"
// would be 10 and ends at 8, and "2" would be 0.02 and ends at 0.05. Return and Tab accept; Escape
// drops the text.
TEST_F(CQK3PodMenuBarZoomTest, ATypedPercentSetsTheZoomWithinItsLimitsOnlyWhenAccepted)
{
    struct
    {
        const char* text;
        uint32_t key;
        std::optional<float> zoom; // none: the view is left alone
    } cases[] = {
        {"250", CQK3PodMenuBar::kKeyReturn, 2.5f},
        {"250", CQK3PodMenuBar::kKeyTab, 2.5f},
        {"12.5", CQK3PodMenuBar::kKeyReturn, 0.125f}, // a point, whatever the locale
        {"1000", CQK3PodMenuBar::kKeyReturn, 8.0f},
        {"800", CQK3PodMenuBar::kKeyReturn, 8.0f},
        {"5", CQK3PodMenuBar::kKeyReturn, 0.05f},
        {"2", CQK3PodMenuBar::kKeyReturn, 0.05f},
        {"250", CQK3PodMenuBar::kKeyEscape, std::nullopt},
        {"abc", CQK3PodMenuBar::kKeyReturn, std::nullopt},
        {"", CQK3PodMenuBar::kKeyTab, std::nullopt},
    };
    ASSERT_NE(Bar(), nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " key " + std::to_string(c.key));
        // Back to a known zoom with empty logs, so the counts below belong to this case alone and
        // an untouched view can be told by its 1.0.
        tools.m_rZoom = 1.0f;
        tools.m_aZooms.clear();
        backbone.m_aRequests.clear();
        ASSERT_NO_FATAL_FAILURE(TypeZoom(c.text, c.key));
        const auto brackets = backbone.RequestsOf(msgViewChange);
        if (!c.zoom)
        {
            // Escape sets nothing; the number field takes no letters, so
            // what it showed, the zoom as it is, is all it can give back.
            EXPECT_FLOAT_EQ(tools.m_rZoom, 1.0f);
            // Just Escape has to leave no trace at all. After refused text, Return or Tab may set
            // the present zoom once more, so for those cases the value is checked and the logs are
            // not.
            if (c.key == CQK3PodMenuBar::kKeyEscape)
            {
                EXPECT_TRUE(tools.m_aZooms.empty());
                EXPECT_TRUE(brackets.empty());
            }
            continue;
        }
        // One typed value sets the zoom once; a second set, even to the same value, fails here.
        ASSERT_EQ(tools.m_aZooms.size(), 1u);
        EXPECT_FLOAT_EQ(tools.m_aZooms[0], *c.zoom);
        // The zoom is set inside the view-change bracket: 0 before, 1 after.
        ASSERT_EQ(brackets.size(), 2u);
        EXPECT_EQ(brackets[0].m_nValue, 0);
        EXPECT_EQ(brackets[1].m_nValue, 1);
        // Positions count from one, so zero means the request never came. A good run such as open,
        // set, close gives 1, 2, 3; with no flagged scale request set stays 0 and the first
        // comparison fails.
        size_t open = 0, set = 0, close = 0;
        for (size_t k = 0; k < backbone.m_aRequests.size(); ++k)
        {
            const auto& r = backbone.m_aRequests[k];
            if (r.m_nId == msgViewChange)
                (r.m_nValue == 0 ? open : close) = k + 1;
            else if (r.m_nId == msgSetViewScale && r.m_nFlag)
                set = k + 1;
        }
        EXPECT_LT(open, set);
        EXPECT_LT(set, close);
    }
}

// The typed 250 counts as a recorded view when a recording runs and the key accepts it. Escape
// during a recording and Return with the script idle each leave the count at zero, so neither
// condition is enough alone.
TEST_F(CQK3PodMenuBarZoomTest, ATypedZoomIsWrittenToAScriptOnlyWhileOneIsRecorded)
{
    // The bar is built here, while the fixture's own backbone is still installed; the one carrying
    // the script replaces it afterwards.
    ASSERT_NE(Bar(), nullptr);
    CFakeScriptManager script;
    CFakeBackbone painting;
    painting.m_pScript = &script;
    painting.m_pForward = &tools;
    // Declared after the script and the backbone it refers to, so it is destroyed before them and
    // the installed module never points to a dead object.
    CScopedBackboneModule installed(&painting);
    const struct
    {
        long state;
        uint32_t key;
        int recorded;
    } cases[] = {
        {CScriptManagerFace::kRecording, CQK3PodMenuBar::kKeyReturn, 1},
        {CScriptManagerFace::kRecording, CQK3PodMenuBar::kKeyEscape, 0},
        {CScriptManagerFace::kIdle, CQK3PodMenuBar::kKeyReturn, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.state) + " key " + std::to_string(c.key));
        script.m_nState = c.state;
        // The script is shared by the rounds, so its count starts again from zero in each.
        script.m_nViewsRecorded = 0;
        ASSERT_NO_FATAL_FAILURE(TypeZoom("250", c.key));
        EXPECT_EQ(script.m_nViewsRecorded, c.recorded);
    }
}

// The backdrop keeps a count of open text entries that opening raises by one and closing lowers by
// one. Repeating either call must not move it, or the count would drift away from what is really
// open.
TEST_F(CQK3PodMenuBarZoomTest, TheEntryCountsAsOneOpenTextEntryWhileItIsOpen)
{
    ASSERT_NE(Bar(), nullptr);
    CTxEdWidget* entry = Bar()->ZoomEntry();
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->Backdrop(), nullptr);
    // Checks are made against this starting value and not against zero, so entries counted before
    // the test do no harm.
    const int32_t before = entry->Backdrop()->m_nOpenTextEntries;
    // Return, Escape and Tab all have to close the entry and give its count back. The rounds share
    // one entry, so a count left raised by one key would also show in the next round.
    for (uint32_t key : {CQK3PodMenuBar::kKeyReturn, CQK3PodMenuBar::kKeyEscape, CQK3PodMenuBar::kKeyTab})
    {
        SCOPED_TRACE(key);
        ASSERT_EQ(Bar()->ShowZoomEdit(), 0);
        EXPECT_EQ(entry->Backdrop()->m_nOpenTextEntries, before + 1);
        (void)Bar()->ShowZoomEdit(); // already open: not counted twice
        EXPECT_EQ(entry->Backdrop()->m_nOpenTextEntries, before + 1);
        CWidget* handled = nullptr;
        (void)CQK3PodMenuBar::TextEditKey(Bar(), entry, handled, key);
        EXPECT_EQ(entry->Backdrop()->m_nOpenTextEntries, before);
        (void)Bar()->HideZoomEdit(1); // already closed: not lowered twice
        EXPECT_EQ(entry->Backdrop()->m_nOpenTextEntries, before);
    }
}

// Fixture for what the bar shows: it finds controls by id and turns their state into plain values
// that the tables can compare.
class CQK3PodMenuBarTest : public CBuiltPaneFixture
{
protected:
    CQK3PodMenuBar* Bar()
    {
        if (!m_pBar)
            m_pBar = MakePane<CQK3PodMenuBar>();
        return m_pBar;
    }
    // Reports a missing id and still returns null, because a fatal assert cannot be used in a
    // function that returns a value.
    CQK2Control* Control(long id)
    {
        CQK2Control* control = Bar()->GetControl(id);
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    // Reads the zoom text as a narrow string. When the text widget is missing it returns "(none)",
    // so a comparison fails with a readable value instead of going through a null pointer.
    std::string ZoomShown()
    {
        auto* text = dynamic_cast<CTxWidget*>(Bar()->ControlRoot()->FindByID(CQK3PodMenuBar::kZoomText));
        if (!text)
            return "(none)";
        // Cutting each unit down to a char loses nothing here, since the expected texts are digits
        // and a percent sign.
        std::string out;
        for (long k = 0; k < text->String().GetLength(); ++k)
            out += char(text->String()[k]);
        return out;
    }
    // Available: active and not held.
    bool Available(long id)
    {
        // A missing control counts as not available; Control has already reported it.
        CQK2Control* control = Control(id);
        return control && control->Active() && control->m_nLockState == 0;
    }
    CQK3PodMenuBar* m_pBar = nullptr;
};

TEST_F(CQK3PodMenuBarTest, TheZoomShowsAsAWholePercentAndItsButtonsStopAtTheLimits)
{
    ASSERT_NE(Bar(), nullptr);
    // The text is already filled in when the bar has been built, before the test sends it a
    // message.
    EXPECT_EQ(ZoomShown(), "100%");
    const struct
    {
        float zoom;
        bool out;
        bool in;
        const char* shown;
    } cases[] = {
        {0.05f, false, true, "5%"},    {0.0501f, true, true, "5%"},  {8.0f, true, false, "800%"},
        {7.99f, true, true, "799%"},   {1.006f, true, true, "101%"}, {0.994f, true, true, "99%"},
        {0.125f, true, true, "13%"},   {0.02f, false, true, "2%"},   {1.0f, true, true, "100%"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shown);
        // The message carries the address of the zoom and not its value, so the float needs a
        // variable that lives through the call.
        float zoom = c.zoom;
        EXPECT_EQ(Bar()->ProcessData(msgSetViewScale, nullptr, int64_t(intptr_t(&zoom)), 1), 0);
        EXPECT_EQ(ZoomShown(), c.shown);
        EXPECT_EQ(Available(CQK3PodMenuBar::kZoomOut), c.out);
        EXPECT_EQ(Available(CQK3PodMenuBar::kZoomIn), c.in);
    }
    // A changed view asks the canvas.
    tools.m_rZoom = 2.5f;
    EXPECT_EQ(Bar()->ProcessData(msgResizeDocument, nullptr, 0, 1), 0);
    EXPECT_EQ(ZoomShown(), "250%");
}

// Runs the four combinations of undo and redo, so a button that followed the other one's state
// would be caught.
TEST_F(CQK3PodMenuBarTest, UndoAndRedoAreInactiveWithFaintIconsWhenTheHistoryHasNothing)
{
    ASSERT_NE(Bar(), nullptr);
    const struct
    {
        int32_t canUndo;
        int32_t canRedo;
    } cases[] = {{0, 1}, {1, 0}, {0, 0}, {1, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.canUndo) + std::to_string(c.canRedo));
        // The message below carries no state, so the flags must be in the canvas fake before it is
        // sent; the bar has to look them up there.
        tools.m_fCanUndo = c.canUndo;
        tools.m_fCanRedo = c.canRedo;
        EXPECT_EQ(Bar()->ProcessData(msgUndoStateChanged, nullptr, 0, 1), 0);
        // Pairs each button with its own icon and the flag that governs it, so both go through the
        // same checks.
        for (const auto& [button, icon, possible] :
             {std::tuple{CQK3PodMenuBar::kUndo, CQK3PodMenuBar::kUndoIcon, c.canUndo},
              std::tuple{CQK3PodMenuBar::kRedo, CQK3PodMenuBar::kRedoIcon, c.canRedo}})
        {
            CQK2Control* control = Control(button);
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(Available(button), possible != 0) << button;
            // The icon sits inside the button's own widget tree, so it is looked up from the
            // control's root.
            CWidget* picture = control->Root()->FindByID(uint32_t(icon));
            ASSERT_NE(picture, nullptr) << icon;
            // The icon of an inactive button stays in place and is drawn fainter, at 48 instead of
            // 150.
            EXPECT_EQ(picture->Opacity(), possible ? 150u : 48u) << icon;
        }
    }
}

// A dull panel colour gives the buttons a fixed tint and the multiply mix; other colours are
// passed on with the colour mix. 0xFF808080 has three equal channels. 0xFF201008 has unequal ones,
// 32, 16 and 8, and counts as dull for its darkness. 0xFFFFD0D0 is light but still has enough
// colour to be passed on.
TEST_F(CQK3PodMenuBarTest, ADullOrDarkStyleTurnsTheButtonsGreyWhileTheGripAndCloseKeepTheColour)
{
    ASSERT_NE(Bar(), nullptr);
    const struct
    {
        const char* name;
        uint32_t colour;
        bool dull;
    } cases[] = {
        {"grey", 0xFF808080u, true},
        {"dark", 0xFF201008u, true},
        {"pale but saturated", 0xFFFFD0D0u, false},
        {"vivid", 0xFF3070D0u, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Bar()->UpdatePanelStyle(CPixel(c.colour), 0), 0);
        // The casts give the braced list a single element type, which the loop needs to deduce it.
        for (long id : {long(CQK3PodMenuBar::kZoomOut), long(CQK3PodMenuBar::kZoomIn), long(CQK3PodMenuBar::kUndo),
                        long(CQK3PodMenuBar::kRedo), long(CQK3PodMenuBar::kCanvasMover),
                        long(CQK3PodMenuBar::kHideWindow), long(CQK3PodMenuBar::kWindowSize)})
        {
            CQK2Control* control = Control(id);
            ASSERT_NE(control, nullptr);
            auto* button = dynamic_cast<CCoWidget*>(control->Root());
            ASSERT_NE(button, nullptr) << id;
            EXPECT_EQ(button->BlendMode(), c.dull ? CQK3PodMenuBar::kMixMultiply : CQK3PodMenuBar::kMixColour) << id;
            EXPECT_EQ(uint32_t(button->GetClientColour()), c.dull ? CQK3PodMenuBar::kDullTint : c.colour) << id;
        }
        // Grip and close must carry the panel colour in the dull rows too. The grip's root holds
        // it directly, while in the close button it is on a child widget.
        auto* grip = dynamic_cast<CCoWidget*>(Control(CQK3PodMenuBar::kGrip)->Root());
        ASSERT_NE(grip, nullptr);
        EXPECT_EQ(uint32_t(grip->GetClientColour()), c.colour);
        auto* close = dynamic_cast<CCoWidget*>(
            Control(CQK3PodMenuBar::kClose)->Root()->FindByID(uint32_t(CQK3PodMenuBar::kCloseColour)));
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(uint32_t(close->GetClientColour()), c.colour);
    }
}

// The start-up interface with the in-window menus switched on.
class CTitledUIManager : public CStartupUIManager
{
public:
    // Answers 1 for the in-window menu setting and reports it as found. Another id gets the
    // caller's fallback and is reported as not found. The found pointer may be null.
    long PersistedLong(uint32_t id, long fallback, bool* found) override
    {
        if (found)
            *found = id == CQK3PodMenuBar::kInWindowMenuSetting;
        return id == CQK3PodMenuBar::kInWindowMenuSetting ? 1 : fallback;
    }
};

// Compares two bars: the fixture's plain one and a second, made while the setting is on. The
// titles must follow the menu list in text, order and id, widen the bar by exactly their own
// widths, and open the lists they name.
TEST_F(CQK3PodMenuBarTest, TheInWindowMenuSettingAddsTheTitlesAndWidensTheBar)
{
    ASSERT_NE(Bar(), nullptr);
    // Width without titles, the base for the comparison with the titled bar below.
    const long plain = Bar()->ControlRoot()->Width();
    // The titles' ids are the menus' command ids.
    const auto isTitle = [](const CQK2Control* control)
    { return uint32_t(control->ID()) - CQK3PodMenuBar::kFirstMenu <= 7u; };
    // The plain bar must have no titles. In isTitle an id below kFirstMenu wraps to a huge
    // unsigned number, so the single comparison accepts just the eight ids from kFirstMenu to
    // kFirstMenu + 7.
    for (long k = 0; k < Bar()->m_aControls.GetSize(); ++k)
        EXPECT_FALSE(isTitle(Bar()->m_aControls[k]));

    // The menu manager shares the menu bar list and the lists it opens as
    // it builds the platform's bar: the titles read them from there.
    const std::string menusPath = std::string(PIGMORA_BUILT_RESOURCES) + "/Menus.grf";
    gCString menusText;
    ASSERT_TRUE(CNativePath::ToString(menusPath.data(), menusPath.size(), menusText));
    gCFRef menusRef(menusText);
    gCFile menuFile;
    gCResourceIndex menuIndex;
    ASSERT_EQ(menuFile.Open(&menusRef, 1), 0);
    ASSERT_EQ(menuIndex.SetupIndex(&menuFile), 0);
    CTextList* bar = CTextList::CreateSharedFromRes(CQK3PodMenuBar::kMenuList, &menuFile, &menuIndex, nullptr);
    ASSERT_NE(bar, nullptr);
    for (long k = 0; k < bar->GetCount(); ++k)
    {
        const gCString entry = bar->GetTextByIndex(k);
        // What follows the ">" names the list the entry opens. In an entry like "Ab>Cde" the
        // length is 6 and the cut 2, so the rightmost 6 - 2 - 1 = 3 characters, "Cde", are taken.
        const long cut = entry.Find(gCString(u">"), 0);
        ASSERT_GE(cut, 0);
        ASSERT_NE(CTextList::CreateSharedFromRes(entry.GetRight(entry.GetLength() - cut - 1), &menuFile, &menuIndex,
                                                 nullptr),
                  nullptr);
    }

    CTitledUIManager titled;
    // The fixture's menu manager is used here too, so popups opened by the titled bar land in the
    // log read below.
    titled.m_pMenuManager = &menus;
    app.m_pUIManager = &titled;
    // Made by hand, because the titled manager has to be the app's manager while SetupRoot runs.
    auto withTitles = std::make_unique<CQK3PodMenuBar>();
    const long made = withTitles->SetupRoot(&target, parent, 0);
    // Put back before the result is asserted, so a failed setup cannot leave the app pointing to a
    // local object.
    app.m_pUIManager = &toolUI;
    ASSERT_EQ(made, 0);
    std::vector<std::string> titles;
    long titlesWidth = 0, right = 0;
    for (long k = 0; k < withTitles->m_aControls.GetSize(); ++k)
    {
        CQK2Control* control = withTitles->m_aControls[k];
        if (!isTitle(control))
            continue;
        // The number of titles found so far is the index of this one, so ids must rise by one in
        // display order: "Layer", the third, has kFirstMenu + 2.
        EXPECT_EQ(uint32_t(control->ID()), CQK3PodMenuBar::kFirstMenu + uint32_t(titles.size()));
        auto* text = dynamic_cast<CTxWidget*>(control->Root()->FindByID(CQK3PodMenuBar::kTitleText));
        ASSERT_NE(text, nullptr);
        std::string title;
        for (long u = 0; u < text->String().GetLength(); ++u)
            title += char(text->String()[u]);
        titles.push_back(title);
        EXPECT_EQ(control->Root()->Width(), text->Width() + CQK3PodMenuBar::kTitlePadding) << title;
        // The titles stand side by side after the grip.
        EXPECT_GE(control->Root()->ClientRect().left, right);
        // The next title must start at or beyond this edge, which rules out an overlap.
        right = control->Root()->ClientRect().right;
        titlesWidth += control->Root()->Width();
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"File", "Edit", "Layer", "Canvas", "Tools", "Colour", "Window", "Help"}));
    EXPECT_EQ(withTitles->ControlRoot()->Width(), plain + titlesWidth);

    // Each title opens the list its entry names, as the platform's bar does.
    app.m_pUIManager = &titled;
    std::vector<int32_t> opened;
    for (long k = 0; k < withTitles->m_aControls.GetSize(); ++k)
    {
        CQK2Control* control = withTitles->m_aControls[k];
        if (!isTitle(control))
            continue;
        // Emptied before each press, so the single popup expected below is the one this title
        // opened.
        menus.m_aPopups.clear();
        EXPECT_EQ(withTitles->HandleButtonDown(control, 0), 2);
        ASSERT_EQ(menus.m_aPopups.size(), 1u);
        ASSERT_NE(menus.m_aPopups[0].m_Info.m_pTextList, nullptr);
        EXPECT_EQ(menus.m_aPopups[0].m_Info.m_nMenuID, menus.m_aPopups[0].m_Info.m_pTextList->GetResourceID());
        opened.push_back(menus.m_aPopups[0].m_Info.m_nMenuID);
    }
    app.m_pUIManager = &toolUI;
    // The list ids do not follow the order of the titles: "Layer" is third and opens 100006. A
    // title therefore cannot work out its list from its position and has to take it from its
    // entry.
    EXPECT_EQ(opened, (std::vector<int32_t>{100000, 100001, 100006, 100002, 100005, 100009, 100003, 100004}));
    withTitles.reset();
    (void)menuFile.Close(); // read only
}
} // namespace
