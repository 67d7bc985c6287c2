// The patterns: the manager's collection of pictures, adding a picture file
// to a category, and the pattern pane's tiles, clicks and buttons over the
// built resources.
#include <QColor>
#include <QImage>

#include "CCoWidget.h"
#include "CDialogService.h"
#include "CHeadlessDialogService.h"
#include "CQK3FileLocationManager.h"
#include "CQK4PatternManager.h"
#include "CQK4PatternPane.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "ResourcePaneTestSupport.h"
#include "gCErrors.h"
#include "gCFTypeList.h"

namespace patterntest
{
using namespace resourcepanetest;
using Manager = CQK4PatternManager;

// Saves a solid one-colour PNG at the given size. A failed save ends only this helper, so the
// calling test runs on, though it is marked as failed.
void WritePicture(const std::string& path, int width, int height)
{
    // QImage::save makes no folders, so a category folder such as Weaves has to exist before the
    // picture is written.
    fs::create_directories(fs::path(path).parent_path());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(200, 120, 40));
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
}

// The pane with its closing kept instead of done.
class CClosingPane : public CQK4PatternPane
{
public:
    // Records the result and returns 0 without calling the base class, so a test can still ask the
    // pane for its tiles and its chosen file after an accepting click.
    long CloseModalPane(long result) override
    {
        m_aClosed.push_back(result);
        return 0;
    }
    std::vector<long> m_aClosed;
};

// The manager on the fixture's folders, with one shipped category
// ("Weaves", holding two installed patterns), reached by the pane through
// the UI manager.
class CPatternTest : public CResourcePaneFixture
{
protected:
    // The order matters: the manager gets its file locations before its own setup, and only after
    // that setup can the collection name the shipped folder. The two pictures are therefore
    // written late, and a rescan brings them into the category.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CResourcePaneFixture::SetUp());
        ASSERT_EQ(gCFTypeList::InitOSImageTypeList(), 0);
        ASSERT_EQ(m_Locations.SetupManager(), 0);
        auto manager = std::make_unique<Manager>();
        manager->SetFileLocations(&m_Locations);
        ASSERT_EQ(manager->SetupManager(), 0);
        // The plain pointer is taken before the move, since the UI manager owns the object from
        // the next line on.
        m_pManager = manager.get();
        ui.AdoptManager(CQK4PatternManagerFace::kManagerKey, std::move(manager));
        m_Shipped = Utf8(m_pManager->Collection()->AppFolder()->Reference());
        WritePicture(m_Shipped + "/Weaves/Linen.png", 40, 20);
        WritePicture(m_Shipped + "/Weaves/Burlap.png", 16, 16);
        ASSERT_EQ(m_pManager->RescanPatterns(), 0);
    }
    void TearDown() override
    {
        // The panes were built on the fixture's target and parent, so they go before the base
        // class takes those down.
        m_aPanes.clear();
        gCFTypeList::ClearOSImageTypeList();
        CResourcePaneFixture::TearDown();
    }

    long Weaves() const { return m_pManager->Collection()->CategoryUIDByName(G("Weaves")); }
    // The path of a file in the category's second folder, index 1, which is where added pictures
    // are expected to land. It is empty when the category has no such folder.
    std::string UserWeaves(const std::string& name = "") const
    {
        gCFolderRef* own = m_pManager->Collection()->CategoryByUID(Weaves())->CategorySynonym(1);
        return own ? (fs::path(Utf8(own->Reference())) / name).string() : std::string();
    }

    // The pane stays owned by m_aPanes, so the pointer returned is good until TearDown, even after
    // later cases have made panes of their own.
    CClosingPane* MakePatternPane()
    {
        auto pane = std::make_unique<CClosingPane>();
        EXPECT_EQ(pane->SetupRoot(&target, parent, 0), 0);
        m_aPanes.push_back(std::move(pane));
        return m_aPanes.back().get();
    }
    // Finds a tile by its file's name: the root widget's user data 0 is the number that PageObject
    // turns into a file. Tiles without a root or a file are passed over, and null means no tile
    // matched.
    static CQK2Button* TileOf(CQK4PatternPane& pane, const std::string& fullName)
    {
        for (long k = 0; k < pane.TileCount(); ++k)
            if (CWidget* tile = pane.TileButton(k)->Root())
                if (gCFRef* file = pane.PageObject(long(tile->GetUserData(0))); file && Utf8(file->FullName()) == fullName)
                    return pane.TileButton(k);
        return nullptr;
    }
    // Gives 0 for a null tile or a root that is no CCoWidget, a value none of the expected tints
    // has.
    static uint32_t TintOf(CQK2Button* tile)
    {
        auto* widget = tile ? dynamic_cast<CCoWidget*>(tile->Root()) : nullptr;
        return widget ? widget->GetClientColour().Value() : 0;
    }
    // Builds the alert text a failure should produce: the words for the error code, a line break,
    // then the string table's text for the reason.
    std::string Report(long code, uint32_t text) const
    {
        gCString words;
        GetErrorString(code, &words);
        words += u'\n';
        words += m_Strings.GetString(text, 0);
        return Utf8(words);
    }
    long AddedNotices(int64_t value) const
    {
        long count = 0;
        // The && binds before the ?:, so a request counts only when both its id and its category
        // match.
        for (const auto& request : ui.m_aRequests)
            count += request.m_nId == Manager::kPatternsAdded && request.m_nValue == value ? 1 : 0;
        return count;
    }

    CHeadlessDialogService m_Dialogs;
    // Holds a pointer to m_Dialogs, so it is declared after it and destroyed before it.
    CScopedService<CDialogService> m_InstallDialogs{&m_Dialogs};
    CQK3FileLocationManager m_Locations;
    Manager* m_pManager = nullptr;
    std::string m_Shipped;
    std::vector<std::unique_ptr<CClosingPane>> m_aPanes;
};

TEST_F(CPatternTest, AddingAPatternCopiesOnlyNewPicturesIntoTheUsersFolder)
{
    const std::string outside = m_Temp.Root() + "/outside/";
    WritePicture(outside + "Tweed.png", 8, 8);
    WritePicture(outside + "Taken.png", 8, 8);
    // Ends in .png like a real picture and is still to be refused, so the name alone must not be
    // enough.
    Touch(outside + "Notes.png");
    Touch(UserWeaves("Taken.png"));
    const struct
    {
        const char* name;
        const char* chosen; // null: the dialog is cancelled
        uint32_t text;      // the failure told, 0 for none
        bool copied;
    } cases[] = {
        {"a new picture", "Tweed.png", 0, true},
        {"no picture", "Notes.png", Manager::kNotAnImageText, false},
        {"a name the category holds", "Taken.png", Manager::kAddExistsText, false},
        {"cancelled", nullptr, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Alerts.Clear();
        ui.m_aRequests.clear();
        // Read afresh for each case, because the picture added by the first one stays in the
        // category.
        const long before = m_pManager->Collection()->CategoryByUID(Weaves())->ObjectCount();
        if (c.chosen)
            m_Dialogs.QueueFiles({G(outside + c.chosen)});
        else
            m_Dialogs.QueueCancel();
        // Refusals and a cancelled dialog return 0 as well; a refusal shows only in the alert. The
        // answer is queued beforehand because the dialog comes up inside this call.
        EXPECT_EQ(m_pManager->AddPattern(Weaves()), 0);
        ASSERT_EQ(m_Dialogs.Shown().size(), 1u);
        m_Dialogs.Clear();
        if (c.text)
        {
            EXPECT_EQ(Alerts(), std::vector<std::string>{Report(16, c.text)});
        }
        else
        {
            EXPECT_TRUE(Alerts().empty());
        }
        EXPECT_EQ(AddedNotices(Weaves()), c.copied ? 1 : 0);
        EXPECT_EQ(m_pManager->Collection()->CategoryByUID(Weaves())->ObjectCount(), before + (c.copied ? 1 : 0));
        // Taken.png was in the user's folder before the call, so its presence there would say
        // nothing about copying.
        if (c.chosen && c.text != Manager::kAddExistsText)
        {
            EXPECT_EQ(fs::exists(UserWeaves(c.chosen)), c.copied);
        }
    }
    // With 5 as the category the call must fail with 24 before any dialog comes up. The list of
    // shown dialogs was emptied at the end of the last case.
    EXPECT_EQ(m_pManager->AddPattern(5), 24);
    EXPECT_TRUE(m_Dialogs.Shown().empty());
}

// The clock moves only by the stated amount between the clicks, which pins the limit: 499 ms still
// accepts, 500 ms no longer does.
TEST_F(CPatternTest, ASecondClickOnTheSameTileSoonAfterAcceptsIt)
{
    const struct
    {
        const char* name;
        const char* second;
        uint64_t afterMs;
        bool closes;
    } cases[] = {
        {"the same tile, 499 ms on", "Linen.png", 499, true},
        {"the same tile, 500 ms on", "Linen.png", 500, false},
        {"another tile, 100 ms on", "Burlap.png", 100, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new pane for each case, so no click from the case before can count as the first of a
        // pair.
        CClosingPane* pane = MakePatternPane();
        ASSERT_EQ(pane->SelectGroup(Weaves(), 0), 0);
        ASSERT_EQ(pane->TileCount(), 2);
        ASSERT_EQ(pane->HandleButton(TileOf(*pane, "Linen.png")), 0);
        clock.AdvanceMilliSeconds(c.afterMs);
        ASSERT_EQ(pane->HandleButton(TileOf(*pane, c.second)), 0);
        EXPECT_EQ(pane->m_aClosed, c.closes ? std::vector<long>{CQK3ResourcePane::kAcceptValue} : std::vector<long>{});
        // The second click's file is the chosen one whether or not the pane closed.
        ASSERT_NE(pane->ModalDataObject(), nullptr);
        EXPECT_EQ(Utf8(pane->ModalDataObject()->FullName()), c.second);
        if (!c.closes)
        {
            // The second tile is the chosen one.
            EXPECT_NE(TintOf(TileOf(*pane, c.second)), 0xFFFFFFFFu);
            const char* other = std::string(c.second) == "Linen.png" ? "Burlap.png" : "Linen.png";
            EXPECT_EQ(TintOf(TileOf(*pane, other)), 0xFFFFFFFFu);
        }
    }
    // Over the three cases Linen is clicked five times and Burlap once, yet the favourites hold
    // two: a click is enough to enter a picture, and repeats add nothing.
    EXPECT_EQ(m_pManager->Collection()->Favourites().ObjectCount(), 2);
}

TEST_F(CPatternTest, TheChosenTileTakesTheInterfaceColourUnlessItIsTooDarkOrPale)
{
    const struct
    {
        // The panel colour set, and the tint then expected on the chosen tile. For example 0xFA of
        // 255 is about 0.98, above 0.95, so the grey 0xFFD0D0D0 replaces it.
        uint32_t colour, tint;
    } cases[] = {
        {0xFFD3FF4Cu, 0xFFD3FF4Cu}, // the default green
        {0xFFFFFFFFu, 0xFFD0D0D0u}, // white
        {0xFFFAFAFAu, 0xFFD0D0D0u}, // lightness above 0.95
        {0xFF202060u, 0xFFD0D0D0u}, // dark
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour);
        // The message carries the colour's address in its value, so a local that can be pointed to
        // is needed for the call.
        uint32_t colour = c.colour;
        (void)ui.ProcessData(msgPanelColour, nullptr, int64_t(reinterpret_cast<intptr_t>(&colour)), 1);
        ASSERT_EQ(ui.PanelColour(), c.colour);
        CClosingPane* pane = MakePatternPane();
        ASSERT_EQ(pane->SelectGroup(Weaves(), 0), 0);
        ASSERT_EQ(pane->HandleButton(TileOf(*pane, "Burlap.png")), 0);
        EXPECT_EQ(TintOf(TileOf(*pane, "Burlap.png")), c.tint);
        EXPECT_EQ(TintOf(TileOf(*pane, "Linen.png")), 0xFFFFFFFFu);
    }
}

// A text that fits 84 pixels keeps its height. Otherwise the height falls until the text fits, 10
// is reached or six steps are used: 13 stops at 10 after three steps, while 18 stops at 12 with
// the text still too long.
TEST_F(CPatternTest, ALongNameShrinksItsLabelToTen)
{
    const std::string longName = "An Extremely Long Name For A Pattern";
    const struct
    {
        const char* name;
        std::string text;
        long start, height, y;
    } cases[] = {
        {"fits", "Silk", 13, 13, 0},
        {"never below 10", longName, 13, 10, 2},
        {"at most six steps", longName, 18, 12, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CWidget holder;
        (void)holder.SetSize(90, 16, 0);
        auto* label = new CTxWidget;
        ASSERT_EQ(holder.AddChild(label, 0), 0);
        (void)label->SetYPos(5, 0);
        (void)label->SetFontPixelHeight(c.start, 1, 0);
        (void)label->SetText(G(c.text), 1, 0);
        CQK4PatternPane::FitLabel(label, 84);
        EXPECT_EQ(label->FontPixelHeight(), c.height);
        // The label started at 5, which is none of the expected tops, so even a text that fits
        // must have been placed anew.
        EXPECT_EQ(label->ClientRect().top, c.y);
    }
}

TEST_F(CPatternTest, AMissingFileMakesAnInactiveTileAndTheFavouritesTakeNoAdditions)
{
    CClosingPane* pane = MakePatternPane();
    ASSERT_EQ(pane->SelectGroup(Weaves(), 0), 0);
    ASSERT_EQ(pane->TileCount(), 2);
    // The file goes without a rescan, so the category still lists it. Refilling the page must then
    // keep its tile but make it inactive.
    fs::remove(m_Shipped + "/Weaves/Linen.png");
    ASSERT_EQ(pane->UpdatePageContents(Weaves(), 0), 0);
    ASSERT_NE(TileOf(*pane, "Linen.png"), nullptr);
    EXPECT_FALSE(TileOf(*pane, "Linen.png")->Root()->Active());
    EXPECT_TRUE(TileOf(*pane, "Burlap.png")->Root()->Active());

    CQK2Control* add = pane->GetControl(CQK4PatternPane::kAddButtonID);
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->Active());
    ASSERT_EQ(pane->SelectGroup(CQK3ResourcePane::kFavouritesGroup, 0), 0);
    EXPECT_FALSE(add->Active());
    // The add button asks for a file only in a category.
    ASSERT_EQ(pane->SelectGroup(Weaves(), 0), 0);
    // The queued cancel answers the dialog the click should open, and the one dialog shown proves
    // that the button reached it.
    m_Dialogs.QueueCancel();
    ASSERT_EQ(pane->HandleButton(add), 0);
    EXPECT_EQ(m_Dialogs.Shown().size(), 1u);
}
} // namespace patterntest

namespace patterntest
{
// The category is remembered by name as soon as it is shown, with no tile clicked and no pane
// closed.
TEST_F(CPatternTest, ACategoryShownIsKeptAsTheOneToOpenOn)
{
    CClosingPane* pane = MakePatternPane();
    ASSERT_EQ(pane->SelectGroup(Weaves(), 0), 0);
    EXPECT_EQ(Utf8(m_pManager->Collection()->LastCategory()), "Weaves");
    // The favourites are no category: the last one stays.
    ASSERT_EQ(pane->SelectGroup(CQK3ResourcePane::kFavouritesGroup, 0), 0);
    EXPECT_EQ(Utf8(m_pManager->Collection()->LastCategory()), "Weaves");
}
} // namespace patterntest
