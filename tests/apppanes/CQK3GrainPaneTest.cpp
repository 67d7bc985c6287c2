// The paper grain picker over the built resources and the real canvas
// preset manager: its tiles, a choice handed to the opener, adding grains.
#include <QColor>
#include <QImage>

#include "AppPanesLibrary.h"
#include "CDialogService.h"
#include "CHeadlessDialogService.h"
#include "CImWidget.h"
#include "CImNav.h"
#include "CImage.h"
#include "CQK3CanvasPresetManager.h"
#include "CQK3FileLocationManager.h"
#include "CQK3GrainPane.h"
#include "MessageIds.h"
#include "ResourcePaneTestSupport.h"
#include "gCFTypeList.h"
#include "gCFileIO.h"

namespace grainpanetest
{
using namespace resourcepanetest;
using Manager = CQK3CanvasPresetManager;

// The asserts here end only this helper, so a caller carries on after a failed save unless it
// checks for the failure itself. The data is PNG whatever the path's extension says.
void WritePicture(const std::string& path, int width, int height, bool grey)
{
    fs::create_directories(fs::path(path).parent_path());
    QImage image(width, height, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    // An 8-bit image takes just the low byte of the fill value, and three equal channels make that
    // byte 90. The colour picture has unequal channels, so a later test can tell whether it was
    // turned grey.
    image.fill(grey ? qRgb(90, 90, 90) : qRgb(200, 120, 40));
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
}

// The manager on the fixture's folders, with one shipped grain category
// ("Papers": a grey grain, a colour picture and a file that only begins
// like a picture), reached by the picker through the UI manager; the picker
// made as the grain picker command makes it, with the test's target as the
// one it answers.
class CGrainPaneTest : public CResourcePaneFixture
{
protected:
    void SetUp() override
    {
        // A fatal assertion in the base SetUp returns only from that function; the wrapper stops
        // this one too, before anything is built on a half-made fixture.
        ASSERT_NO_FATAL_FAILURE(CResourcePaneFixture::SetUp());
        ASSERT_EQ(gCFTypeList::InitOSImageTypeList(), 0);
        ASSERT_EQ(m_Locations.SetupManager(), 0);
        auto manager = std::make_unique<Manager>();
        manager->SetFileLocations(&m_Locations);
        ASSERT_EQ(manager->SetupManager(), 0);
        // The plain pointer has to be taken before the move below empties the unique_ptr. From
        // then on the UI manager holds the object and m_pManager only refers to it.
        m_pManager = manager.get();
        ui.AdoptManager(CQK3CanvasPresetManagerFace::kManagerKey, std::move(manager));
        m_Shipped = Utf8(m_pManager->GrainCollection()->AppFolder()->Reference());
        WritePicture(m_Shipped + "/Papers/Cold Press.png", 120, 120, true);
        WritePicture(m_Shipped + "/Papers/Canvas.png", 40, 20, false);
        // A PNG signature and nothing after it.
        fs::create_directories(m_Shipped + "/Papers");
        // The stream is a temporary, so the file is closed and complete at the end of this
        // statement, ahead of the rescan. Binary mode keeps the carriage return and line feeds as
        // written.
        std::ofstream(m_Shipped + "/Papers/Torn.png", std::ios::binary) << "\x89PNG\r\n\x1a\n";
        // The pictures were written after SetupManager ran, so the collection has to be scanned
        // again before "Papers" can be looked up by name.
        ASSERT_EQ(m_pManager->RescanGrains(), 0);
        RegisterAppPanesLibrary();
        ASSERT_EQ(ui.RegisterTarget(&target), 0);
    }
    void TearDown() override
    {
        (void)ui.RemoveTarget(&target);
        // Panels go while the image type list and the base fixture are still up; both are taken
        // down after them, in the reverse order of SetUp.
        ui.DeleteAllPanels();
        gCFTypeList::ClearOSImageTypeList();
        CResourcePaneFixture::TearDown();
    }

    long Papers() const { return m_pManager->GrainCollection()->CategoryUIDByName(G("Papers")); }
    // Gives the path of a file in the category's second folder, the one added grains are copied
    // to. With no name the result is the folder itself, ending in a separator; without a second
    // folder it is an empty string.
    std::string UserPapers(const std::string& name = "") const
    {
        gCFolderRef* own = m_pManager->GrainCollection()->CategoryByUID(Papers())->CategorySynonym(1);
        return own ? (fs::path(Utf8(own->Reference())) / name).string() : std::string();
    }
    // The picker as "CID_ShowCanvasGrainPicker" shows it, on the Papers page.
    CQK3GrainPane* Open()
    {
        // EXPECT is used throughout because ASSERT cannot be used in a function that returns a
        // value. A failure therefore doesn't stop the test here, and each caller has to check the
        // returned pane for null.
        EXPECT_EQ(ui.ShowPanel(CQK3GrainPane::kPanelID, -1, &target, 0, 1, nullptr), 0);
        auto* pane = dynamic_cast<CQK3GrainPane*>(ui.GetPanel(CQK3GrainPane::kPanelID, nullptr, 0, nullptr));
        EXPECT_NE(pane, nullptr);
        if (pane)
        {
            EXPECT_EQ(pane->SelectGroup(Papers(), 0), 0);
        }
        return pane;
    }
    // A tile doesn't know its file directly: the root widget's user data 0 holds an index into the
    // page's objects, and the name is compared there. Tiles without a root or a file are passed
    // over, and no match gives null.
    static CQK2Button* TileOf(CQK3GrainPane& pane, const std::string& fullName)
    {
        for (long k = 0; k < pane.TileCount(); ++k)
            if (CWidget* tile = pane.TileButton(k)->Root())
                if (gCFRef* file = pane.PageObject(long(tile->GetUserData(0))); file && Utf8(file->FullName()) == fullName)
                    return pane.TileButton(k);
        return nullptr;
    }
    // Names come in tile order, so a comparison with a fixed list checks the sorting as well as
    // the content.
    static std::vector<std::string> Tiles(CQK3GrainPane& pane)
    {
        std::vector<std::string> names;
        for (long k = 0; k < pane.TileCount(); ++k)
            if (gCFRef* file = pane.PageObject(long(pane.TileButton(k)->Root()->GetUserData(0))))
                names.push_back(Utf8(file->FullName()));
        return names;
    }
    // A null tile or a root of another widget type gives 0, which is not white, so an expectation
    // of white also fails when the tile is missing.
    static uint32_t TintOf(CQK2Button* tile)
    {
        auto* widget = tile ? dynamic_cast<CCoWidget*>(tile->Root()) : nullptr;
        return widget ? widget->GetClientColour().Value() : 0;
    }
    // The files the target was told of as the picker's choice.
    std::vector<std::string> Choices() const
    {
        std::vector<std::string> files;
        for (const auto& request : target.m_aRequests)
            if (request.m_nId == msgCanvasPickerChoice)
            {
                // The request carries the file as a pointer packed into an integer. It is followed
                // only now, not when the request arrived, so the file reference must still exist:
                // call this before the closed picker is deleted. A null pointer still counts as a
                // choice, listed as "(none)".
                const auto* file = reinterpret_cast<const gCFRef*>(intptr_t(request.m_nValue));
                files.push_back(file ? Utf8(file->FullName()) : "(none)");
            }
        return files;
    }

    CHeadlessDialogService m_Dialogs;
    // Declared after m_Dialogs because it is built from its address; members are destroyed in
    // reverse, so the installation ends before the service it points to.
    CScopedService<CDialogService> m_InstallDialogs{&m_Dialogs};
    CQK3FileLocationManager m_Locations;
    Manager* m_pManager = nullptr;
    std::string m_Shipped;
};

TEST_F(CGrainPaneTest, ASecondClickOnTheSameTileSoonAfterClosesAndHandsTheFileToTheOpener)
{
    // The first click is on Canvas.png in each case. The two times sit on either side of the
    // limit: 499 ms still counts as a second click, 500 ms no longer does. The last case is well
    // within the time, so only the change of tile keeps the picker open.
    const struct
    {
        const char* name;
        const char* second;
        uint64_t afterMs;
        bool closes;
    } cases[] = {
        {"the same tile, 499 ms on", "Canvas.png", 499, true},
        {"the same tile, 500 ms on", "Canvas.png", 500, false},
        {"another tile, 100 ms on", "Cold Press.png", 100, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        target.m_aRequests.clear();
        CQK3GrainPane* pane = Open();
        ASSERT_NE(pane, nullptr);
        ASSERT_EQ(pane->HandleButton(TileOf(*pane, "Canvas.png")), 0);
        Advance(c.afterMs);
        ASSERT_EQ(pane->HandleButton(TileOf(*pane, c.second)), 0);
        EXPECT_EQ(Choices(), c.closes ? std::vector<std::string>{"Canvas.png"} : std::vector<std::string>{});
        EXPECT_EQ(pane->Visible(), c.closes ? 0 : 1);
        if (!c.closes)
        {
            // A single click only chooses: its tile stands out, the others
            // stay white, and the picker stays open.
            EXPECT_NE(TintOf(TileOf(*pane, c.second)), 0xFFFFFFFFu);
            const char* other = std::string(c.second) == "Canvas.png" ? "Cold Press.png" : "Canvas.png";
            EXPECT_EQ(TintOf(TileOf(*pane, other)), 0xFFFFFFFFu);
            // Closing with a value other than kAcceptValue must not report the chosen tile,
            // although one is selected at this point.
            ASSERT_EQ(pane->Hide(0, 1, CQK3ResourcePane::kAcceptValue - 1), 0);
            EXPECT_TRUE(Choices().empty());
        }
        // The closed picker is deleted so that the next case starts with a new one and no earlier
        // click to pair with.
        ui.DeleteRemovedPanels();
    }
    // Over the three cases Canvas.png is clicked five times and Cold Press.png once, the latter in
    // a picker closed without acceptance. Two favourites means one entry per file, and that a
    // click is enough to add it.
    EXPECT_EQ(m_pManager->GrainCollection()->Favourites().ObjectCount(), 2);
}

TEST_F(CGrainPaneTest, AnOpenerThatIsNoLongerRegisteredHearsNothing)
{
    // Gone from the interface's list, whether or not the picker was told.
    for (const bool told : {true, false})
    {
        SCOPED_TRACE(told ? "told" : "not told");
        CRecordingModule opener;
        if (told)
        {
            // In the other round the opener is never registered at all, so the picker gets a
            // target that was unknown from the start.
            ASSERT_EQ(ui.RegisterTarget(&opener), 0);
        }
        ASSERT_EQ(ui.ShowPanel(CQK3GrainPane::kPanelID, -1, &opener, 0, 1, nullptr), 0);
        auto* pane = dynamic_cast<CQK3GrainPane*>(ui.GetPanel(CQK3GrainPane::kPanelID, nullptr, 0, nullptr));
        ASSERT_NE(pane, nullptr);
        ASSERT_EQ(pane->SelectGroup(Papers(), 0), 0);
        if (told)
        {
            ASSERT_EQ(ui.RemoveTarget(&opener), 0);
        }
        opener.m_aRequests.clear();
        ASSERT_EQ(pane->HandleButton(TileOf(*pane, "Canvas.png")), 0);
        // No time is advanced between the two clicks, so they count as a pair and the picker
        // closes as usual; only the message to the opener is left out.
        ASSERT_EQ(pane->HandleButton(TileOf(*pane, "Canvas.png")), 0);
        EXPECT_EQ(pane->Visible(), 0);
        for (const auto& request : opener.m_aRequests)
            EXPECT_NE(request.m_nId, msgCanvasPickerChoice);
        // The opener is local to this round, so the picker that was given its address is deleted
        // before it goes out of scope.
        ui.DeleteRemovedPanels();
    }
}

TEST_F(CGrainPaneTest, TilesShowReadableGrainsScaledToTheTileAndNothingForTheRest)
{
    CQK3GrainPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    // Torn.png is in the folder but has no tile, since its signature is followed by no picture.
    // The order is by name, not the order in which SetUp wrote the files.
    EXPECT_EQ(Tiles(*pane), (std::vector<std::string>{"Canvas.png", "Cold Press.png"}));
    const struct
    {
        const char* file;
        long width, height, y;
    } cases[] = {
        {"Canvas.png", 60, 30, 25},     // 40 x 20 into 60 x 60, grown
        {"Cold Press.png", 60, 60, 10}, // 120 x 120, shrunk
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        CQK2Button* tile = TileOf(*pane, c.file);
        ASSERT_NE(tile, nullptr);
        auto* image = dynamic_cast<CImWidget*>(tile->Root()->FindByID(uint32_t(CQK3GrainPane::kTileImageID)));
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->Visible());
        EXPECT_EQ(long(image->Width()), c.width);
        EXPECT_EQ(long(image->Height()), c.height);
        EXPECT_EQ(image->ClientRect().top, c.y);
        // The tile holds only its scaled copy, grey as the painting takes
        // it: the colour picture's orange is its grey.
        CImage* shown = image->Image();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetWidth(), c.width);
        EXPECT_EQ(shown->GetHeight(), c.height);
        CImNav nav(shown);
        // The middle pixel is sampled. For Canvas.png the source is 200, 120, 40, so equal
        // channels show that the copy was converted; Cold Press.png was grey already.
        const CPixel p = nav.Row(c.height / 2)[c.width / 2];
        EXPECT_EQ(p.R(), p.G());
        EXPECT_EQ(p.G(), p.B());
        EXPECT_EQ(Utf8(dynamic_cast<CTxWidget*>(tile->Root()->FindByID(uint32_t(CQK3GrainPane::kTileLabelID)))->String()),
                  fs::path(c.file).stem().string());
        // Shipped grains carry the lock.
        EXPECT_TRUE(tile->Root()->FindByID(uint32_t(CQK3GrainPane::kTileMarkerID))->Visible());
    }
}

TEST_F(CGrainPaneTest, PicturesArePlacedByTheLargerRatio)
{
    // The scale is 60 over the longer side, growing small pictures too: 90 x 180 becomes 30 x 60.
    // For 1000 x 10 the height works out at 0.6 and is expected as 1, so a thin picture keeps a
    // visible line. Each top equals 40 minus half the height in whole numbers: 40 - 15 = 25 for a
    // height of 30, and 40 - 0 = 40 for a height of 1.
    const struct
    {
        long pictureWidth, pictureHeight, width, height, y;
    } cases[] = {
        {40, 20, 60, 30, 25}, {16, 16, 60, 60, 10}, {3, 2, 60, 40, 20}, {1000, 10, 60, 1, 40}, {90, 180, 30, 60, 10},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pictureWidth << " x " << c.pictureHeight);
        const CQK3GrainPane::SImagePlace place = CQK3GrainPane::PlaceImage(c.pictureWidth, c.pictureHeight, 60, 60, 90);
        EXPECT_EQ(place.m_nWidth, c.width);
        EXPECT_EQ(place.m_nHeight, c.height);
        EXPECT_EQ(place.m_nY, c.y);
    }
}

TEST_F(CGrainPaneTest, TheAddButtonIsInactiveInTheFavouritesAndAnAddedGrainShowsAtOnce)
{
    CQK3GrainPane* pane = Open();
    ASSERT_NE(pane, nullptr);
    CQK2Control* add = pane->GetControl(CQK3GrainPane::kAddGrainButtonID);
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->Active());
    // The favourites are a list drawn from the categories, not a folder a copy could go into.
    // Going back to Papers must make the button active again.
    ASSERT_EQ(pane->SelectGroup(CQK3ResourcePane::kFavouritesGroup, 0), 0);
    EXPECT_FALSE(add->Active());
    ASSERT_EQ(pane->SelectGroup(Papers(), 0), 0);
    EXPECT_TRUE(add->Active());

    // Added twice: the second copy takes a numbered name, and the page
    // shows each the moment it is there.
    const std::string outside = m_Temp.Root() + "/outside/Rough.png";
    WritePicture(outside, 8, 8, true);
    for (const char* expected : {"Rough.png", "Rough 2.png"})
    {
        SCOPED_TRACE(expected);
        // One answer is queued for each press of the button. Both rounds offer the same source
        // file, so the second meets its own earlier copy and has to take the name "Rough 2.png".
        m_Dialogs.QueueFiles({G(outside)});
        ASSERT_EQ(pane->HandleButton(add), 0);
        EXPECT_TRUE(fs::exists(UserPapers(expected)));
        EXPECT_NE(TileOf(*pane, expected), nullptr);
    }
    EXPECT_TRUE(Alerts().empty());
    // No temporary copy is left beside them.
    for (const auto& entry : fs::directory_iterator(UserPapers()))
        EXPECT_EQ(entry.path().filename().string().rfind('.', 0), std::string::npos) << entry.path();
}

TEST_F(CGrainPaneTest, TheGroupShownLastIsWhereThePickerOpensAgain)
{
    WritePicture(m_Shipped + "/Rough/Tooth.png", 8, 8, true);
    // This category is made after SetUp's scan and has no UID until the grains are scanned again.
    ASSERT_EQ(m_pManager->RescanGrains(), 0);
    const long rough = m_pManager->GrainCollection()->CategoryUIDByName(G("Rough"));
    // A favourite, so that the favourites are a group to show.
    gCFRef favourite(G(m_Shipped + "/Papers/Canvas.png"));
    ASSERT_EQ(m_pManager->GrainCollection()->AddFavourite(&favourite, 1), 0);
    // Each closed without a choice; each group after one the default would
    // not show.
    for (const long shown : {rough, long(CQK3ResourcePane::kFavouritesGroup), Papers()})
    {
        SCOPED_TRACE(shown);
        CQK3GrainPane* pane = Open();
        ASSERT_NE(pane, nullptr);
        ASSERT_EQ(pane->SelectGroup(shown, 0), 0);
        ASSERT_EQ(pane->Hide(0, 1, 0), 0);
        ui.DeleteRemovedPanels();
        // The picker is shown directly here because Open() would select Papers and so hide which
        // group it came up with by itself.
        ASSERT_EQ(ui.ShowPanel(CQK3GrainPane::kPanelID, -1, &target, 0, 1, nullptr), 0);
        pane = dynamic_cast<CQK3GrainPane*>(ui.GetPanel(CQK3GrainPane::kPanelID, nullptr, 0, nullptr));
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->SelectedGroup(), shown);
        ASSERT_EQ(pane->Hide(0, 1, 0), 0);
        ui.DeleteRemovedPanels();
    }
}

TEST_F(CGrainPaneTest, AGrainCopyNeverLeavesItsFolder)
{
    gCFolderRef folder;
    ASSERT_EQ(folder.SetReference(G(UserPapers())), 0);
    // Nothing has been added in this test yet, so the user's Papers folder is made first for the
    // copy to have a destination.
    ASSERT_EQ(gCFileIO::MakeFolder(folder), 0);
    const std::string outside = m_Temp.Root() + "/outside/Fine.png";
    WritePicture(outside, 8, 8, true);
    gCFRef source(G(outside));
    ASSERT_EQ(Manager::CopyNumberedInto(source, folder), 0);
    EXPECT_TRUE(fs::exists(UserPapers("Fine.png")));
    // The last part of this path is "..", which joined to the destination would name the folder
    // above it. The copy is refused with 6, whereas an ordinary name that is still free is kept
    // without a number, as Fine.png shows.
    gCFRef up(G(m_Temp.Root() + "/outside/.."));
    EXPECT_EQ(Manager::CopyNumberedInto(up, folder), 6);
}
} // namespace grainpanetest
