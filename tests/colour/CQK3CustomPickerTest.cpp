// The custom colour pickers: the manager's collection of pictures, adding a
// picture file to a category, activating a picture, and the pane's tiles,
// buttons and menus over the built resources.
#include <QColor>
#include <QImage>

#include "CDialogService.h"
#include "CHeadlessDialogService.h"
#include "CImWidget.h"
#include "CImNav.h"
#include "CImage.h"
#include "CQK3CustomPickerManager.h"
#include "CQK3CustomPickerPane.h"
#include "CQK3FileLocationManager.h"
#include "CQK4ToolboxFace.h"
#include "CTextList.h"
#include "MessageIds.h"
#include "ResourcePaneTestSupport.h"
#include "gCErrors.h"
#include "gCFTypeList.h"
#include "gCMemFile.h"

namespace pickertest
{
using namespace resourcepanetest;
using Pane = CQK3CustomPickerPane;
using Manager = CQK3CustomPickerManager;

int64_t Address(const void* at)
{
    return int64_t(reinterpret_cast<intptr_t>(at));
}

// A picture file: the left half red, the right half blue.
void WritePicture(const std::string& path, int width, int height)
{
    fs::create_directories(fs::path(path).parent_path());
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, x < width / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
}

// A toolbox that keeps or refuses the pickers it is given.
class CPickerToolbox : public gCCmdTarget, public CQK4ToolboxFace
{
public:
    long HasContent() const override { return 0; }
    long AddLayer(long) override { return 0; }
    long AddCustomPicker(const gCString& category, const gCString& file) override
    {
        m_aKept.push_back(Utf8(category) + "/" + Utf8(file));
        return m_nAnswer;
    }
    std::vector<std::string> m_aKept;
    long m_nAnswer = 0;
};

// The manager set up on the fixture's folders, with one category of the
// shipped folder ("Warm", holding an installed picture) and the pane
// reaching it through the UI manager.
class CCustomPickerTest : public CResourcePaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CResourcePaneFixture::SetUp());
        ASSERT_EQ(gCFTypeList::InitOSImageTypeList(), 0);
        ASSERT_EQ(m_Locations.SetupManager(), 0);
        auto manager = std::make_unique<Manager>();
        manager->SetFileLocations(&m_Locations);
        ASSERT_EQ(manager->SetupManager(), 0);
        m_pManager = manager.get();
        ui.AdoptManager(CQK3CustomPickerManagerFace::kManagerKey, std::move(manager));
        m_Shipped = Utf8(m_pManager->Collection()->AppFolder()->Reference());
        WritePicture(m_Shipped + "/Warm/Ember.png", 40, 20);
        ASSERT_EQ(m_pManager->RescanPickers(), 0);
    }
    void TearDown() override
    {
        m_aPickerPanes.clear();
        gCFTypeList::ClearOSImageTypeList();
        CResourcePaneFixture::TearDown();
    }

    long Warm() const { return m_pManager->Collection()->CategoryUIDByName(G("Warm")); }
    // The category's folder for the user's own pictures, made when missing.
    std::string UserWarm(const std::string& name = "") const
    {
        gCFolderRef* own = m_pManager->Collection()->CategoryByUID(Warm())->CategorySynonym(1);
        return own ? (fs::path(Utf8(own->Reference())) / name).string() : std::string();
    }

    Pane* MakePickerPane()
    {
        auto pane = std::make_unique<Pane>();
        EXPECT_EQ(pane->SetupRoot(&target, parent, 0), 0);
        m_aPickerPanes.push_back(std::move(pane));
        return m_aPickerPanes.back().get();
    }
    // The tile of the page object of that file name, or null.
    static CQK2Button* TileOf(Pane& pane, const std::string& fullName)
    {
        for (long k = 0; k < pane.TileCount(); ++k)
            if (CWidget* tile = pane.TileButton(k)->Root())
                if (gCFRef* file = pane.PageObject(long(tile->GetUserData(0))); file && Utf8(file->FullName()) == fullName)
                    return pane.TileButton(k);
        return nullptr;
    }
    std::vector<long> CommandIDs() const
    {
        std::vector<long> ids;
        for (const auto& command : ui.m_aCommands)
            ids.push_back(command.m_nId);
        return ids;
    }
    // The failures reported to the user, as ReportError words them.
    std::vector<std::string> Reports() const { return Alerts(); }
    static std::string Report(long code, uint32_t text, const gCStringTable& strings)
    {
        gCString words;
        GetErrorString(code, &words);
        words += u'\n';
        words += strings.GetString(text, 0);
        return Utf8(words);
    }
    std::string Report(long code, uint32_t text) const { return Report(code, text, m_Strings); }
    void ForgetReports() { m_Alerts.Clear(); }

    long PicturesAddedNotices(int64_t value) const
    {
        long count = 0;
        for (const auto& request : ui.m_aRequests)
            count += request.m_nId == Manager::kPicturesAdded && request.m_nValue == value ? 1 : 0;
        return count;
    }

    CHeadlessDialogService m_Dialogs;
    CScopedService<CDialogService> m_InstallDialogs{&m_Dialogs};
    CQK3FileLocationManager m_Locations;
    Manager* m_pManager = nullptr;
    std::string m_Shipped;
    std::vector<std::unique_ptr<Pane>> m_aPickerPanes;
};

// Picture files chosen in the open dialog go into the category's user
// folder, never over a file there and never when they are no picture; a
// cancelled dialog does nothing and says nothing.
TEST_F(CCustomPickerTest, AddingAPictureCopiesOnlyNewPicturesIntoTheUsersFolder)
{
    const std::string outside = m_Temp.Root() + "/outside/";
    WritePicture(outside + "Dusk.png", 8, 8);
    WritePicture(outside + "Taken.png", 8, 8);
    Touch(outside + "Notes.png");
    Touch(UserWarm("Taken.png"));
    const struct
    {
        const char* name;
        const char* chosen; // null: the dialog is cancelled
        uint32_t text;      // the failure told, 0 for none
        bool copied;
    } cases[] = {
        {"a new picture", "Dusk.png", 0, true},
        {"no picture", "Notes.png", Manager::kNotAnImageText, false},
        {"a name the category holds", "Taken.png", Manager::kAddExistsText, false},
        {"cancelled", nullptr, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ForgetReports();
        ui.m_aRequests.clear();
        if (c.chosen)
            m_Dialogs.QueueFiles({G(outside + c.chosen)});
        else
            m_Dialogs.QueueCancel();
        const long category = Warm();
        EXPECT_EQ(m_pManager->AddCustomPicker(category), 0);
        ASSERT_EQ(m_Dialogs.Shown().size(), 1u);
        EXPECT_EQ(m_Dialogs.Shown()[0].eKind, CDialogService::kOpenFile);
        m_Dialogs.Clear();
        if (c.text)
            EXPECT_EQ(Reports(), std::vector<std::string>{Report(16, c.text)});
        else
            EXPECT_TRUE(Reports().empty());
        EXPECT_EQ(PicturesAddedNotices(category), c.copied ? 1 : 0);
        if (c.chosen && c.text != Manager::kAddExistsText)
        {
            EXPECT_EQ(fs::exists(UserWarm(c.chosen)), c.copied);
        }
    }
    // What the category held stays as it was.
    EXPECT_EQ(fs::file_size(UserWarm("Taken.png")), fs::file_size(m_Temp.Root() + "/outside/Notes.png"));
    EXPECT_EQ(m_pManager->Collection()->CategoryByUID(Warm())->ObjectCount(), 2);
    // No such category: refused before anything is asked.
    EXPECT_EQ(m_pManager->AddCustomPicker(5), 24);
    EXPECT_TRUE(m_Dialogs.Shown().empty());
}

// A tile's click hands its picture to the pod's picker and makes it a
// favourite; the tile of a picture deleted meanwhile has the collection
// scanned again, activates nothing and leaves the page without it.
TEST_F(CCustomPickerTest, ClickingATileActivatesItsPictureUnlessTheFileIsGone)
{
    WritePicture(m_Shipped + "/Warm/Glow.png", 6, 4);
    ASSERT_EQ(m_pManager->RescanPickers(), 0);
    Pane* pane = MakePickerPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->SelectGroup(Warm(), 0), 0);
    ASSERT_EQ(pane->TileCount(), 2);

    long width = 0, height = 0;
    ui.m_fnOnCommand = [&](const CFakeUIManager::CCommand& command)
    {
        if (const auto* picture = reinterpret_cast<const CImage*>(static_cast<intptr_t>(command.m_nValue)))
        {
            width = picture->GetWidth();
            height = picture->GetHeight();
        }
    };
    ASSERT_EQ(pane->HandleButton(TileOf(*pane, "Ember.png")), 0);
    EXPECT_EQ(CommandIDs(), std::vector<long>{Manager::kActivateFromImage});
    EXPECT_EQ(ui.m_aCommands[0].m_pTarget, static_cast<gCCmdTarget*>(m_pManager));
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 20);
    EXPECT_EQ(m_pManager->Collection()->Favourites().ObjectCount(), 1);

    ui.m_aCommands.clear();
    fs::remove(m_Shipped + "/Warm/Glow.png");
    ASSERT_EQ(pane->HandleButton(TileOf(*pane, "Glow.png")), 0);
    EXPECT_TRUE(ui.m_aCommands.empty());
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(m_pManager->Collection()->Favourites().ObjectCount(), 1);
    // Listed afresh: the category shows what is on disk.
    EXPECT_EQ(pane->SelectedGroup(), Warm());
    EXPECT_EQ(m_pManager->Collection()->CategoryByUID(Warm())->ObjectCount(), 1);
    EXPECT_EQ(pane->TileCount(), 1);
    EXPECT_EQ(TileOf(*pane, "Glow.png"), nullptr);

    // No file at all is told, and nothing is run.
    EXPECT_EQ(m_pManager->ActivatePicker(nullptr), 0);
    EXPECT_EQ(Reports(), std::vector<std::string>{Report(6, Manager::kNotActivatedText)});
    EXPECT_TRUE(ui.m_aCommands.empty());
}

// The picture keeps its proportions, as large as the preview allows,
// centred across the tile and placed down it by the tile's height.
TEST_F(CCustomPickerTest, APreviewFitsThePictureIntoThePreviewCentred)
{
    const struct
    {
        long w, h, pw, ph, tw, th;
        Pane::SPlace expected;
    } cases[] = {
        {40, 20, 60, 60, 90, 90, {15, 25, 60, 30}},  // twice as wide: full width, half height
        {20, 40, 60, 60, 90, 90, {30, 10, 30, 60}},  // twice as high
        {5, 5, 60, 60, 90, 90, {15, 10, 60, 60}},    // small pictures grow
        {7, 2, 60, 60, 90, 90, {15, 32, 60, 17}},    // 17.14 rounds down
        {4, 3, 60, 60, 90, 90, {15, 18, 60, 45}},    // 45 exactly
        {600, 4, 60, 60, 90, 90, {15, 40, 60, 1}},   // a line stays a line
        {40, 20, 60, 60, 100, 120, {20, 40, 60, 30}}, // a taller tile places lower
    };
    for (const auto& c : cases)
    {
        const Pane::SPlace place = Pane::FitPreview(c.w, c.h, c.pw, c.ph, c.tw, c.th);
        EXPECT_EQ(place.m_nX, c.expected.m_nX) << c.w << "x" << c.h;
        EXPECT_EQ(place.m_nY, c.expected.m_nY) << c.w << "x" << c.h;
        EXPECT_EQ(place.m_nWidth, c.expected.m_nWidth) << c.w << "x" << c.h;
        EXPECT_EQ(place.m_nHeight, c.expected.m_nHeight) << c.w << "x" << c.h;
    }

    // The tile itself: the 2:1 picture in the shipped square preview, its
    // left half red and right half blue, the lock shown for a picture that
    // came with the application.
    Pane* pane = MakePickerPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->SelectGroup(Warm(), 0), 0);
    CQK2Button* tile = TileOf(*pane, "Ember.png");
    ASSERT_NE(tile, nullptr);
    auto* preview = dynamic_cast<CImWidget*>(tile->Root()->FindByID(Pane::kTilePreviewID));
    ASSERT_NE(preview, nullptr);
    const Pane::SPlace place = Pane::FitPreview(2, 1, 60, 60, tile->Root()->Width(), tile->Root()->Height());
    EXPECT_EQ(preview->Width(), 60);
    EXPECT_EQ(preview->Height(), 30);
    EXPECT_EQ(preview->ClientRect().left, place.m_nX);
    EXPECT_EQ(preview->ClientRect().top, place.m_nY);
    EXPECT_TRUE(preview->Visible());
    ASSERT_NE(preview->Image(), nullptr);
    EXPECT_EQ(preview->Image()->GetWidth(), 60);
    CImNav pixels(preview->Image());
    ASSERT_TRUE(pixels.IsLocked());
    const CPixel left = pixels.Row(15)[5], right = pixels.Row(15)[54];
    EXPECT_GT(left.R(), 200);
    EXPECT_LT(left.B(), 50);
    EXPECT_GT(right.B(), 200);
    EXPECT_LT(right.R(), 50);
    CWidget* marker = tile->Root()->FindByID(Pane::kTileMarkerID);
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(marker->Visible());
}

// A name too wide for the tile shrinks its text a pixel height at a time,
// at most six times and never below 9, and sits lower for the smaller
// heights.
TEST_F(CCustomPickerTest, ALongNameShrinksItsLabelWithinLimits)
{
    const std::string longName = "An Extremely Long Name For A Picker";
    const struct
    {
        const char* name;
        std::string text;
        long start, room;
        long height, y; // y -1: left where it was
    } cases[] = {
        {"fits", "Sky", 13, 84, 13, 0},
        {"never below 9", longName, 13, 84, 9, 3},
        {"at most six steps", longName, 18, 84, 12, 1},
        {"one step", "", 13, 0, 12, 1}, // filled in below: just too wide at 13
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
        long room = c.room;
        if (c.text.empty())
        {
            // A text as wide at 13 as the room and a pixel more.
            (void)label->SetText(G("Tangerine Dream"), 1, 0);
            room = long(label->Width()) - 1;
            (void)label->SetFontPixelHeight(12, 1, 0);
            ASSERT_LE(long(label->Width()), room);
            (void)label->SetFontPixelHeight(13, 1, 0);
        }
        else
            (void)label->SetText(G(c.text), 1, 0);
        Pane::FitLabel(label, room);
        EXPECT_EQ(label->FontPixelHeight(), c.height);
        EXPECT_EQ(label->ClientRect().top, c.y);
        EXPECT_EQ(label->ClientRect().left, (90 - long(label->Width())) / 2);
    }

    // In a tile, the file's name without its extension.
    WritePicture(m_Shipped + "/Warm/" + longName + ".png", 4, 4);
    ASSERT_EQ(m_pManager->RescanPickers(), 0);
    Pane* pane = MakePickerPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->SelectGroup(Warm(), 0), 0);
    CQK2Button* tile = TileOf(*pane, longName + ".png");
    ASSERT_NE(tile, nullptr);
    auto* label = dynamic_cast<CTxWidget*>(tile->Root()->FindByID(Pane::kTileLabelID));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(Utf8(label->String()), longName);
    EXPECT_EQ(label->FontPixelHeight(), 9);
    // Under the preview, in the tile's line for it.
    ASSERT_NE(label->Parent(), tile->Root());
    EXPECT_EQ(label->Parent()->ClientRect().top, 72);
    EXPECT_EQ(label->ClientRect().top, 3);
}

// The favourites take no pictures: there the add and capture buttons are
// inactive and the menu's capture entry does nothing; in a category the
// entry, as the capture button, asks the capture for the category's own
// folder.
TEST_F(CCustomPickerTest, TheFavouritesTakeNoPicturesFromTheButtonsOrTheMenu)
{
    Pane* pane = MakePickerPane();
    ASSERT_NE(pane, nullptr);
    auto* add = pane->GetControl(Pane::kAddButtonID);
    auto* capture = pane->GetControl(Pane::kCaptureButtonID);
    auto* menu = pane->GetControl(Pane::kMenuButtonID);
    ASSERT_NE(add, nullptr);
    ASSERT_NE(capture, nullptr);
    ASSERT_NE(menu, nullptr);
    const auto choose = [&](long item)
    {
        return pane->ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(Pane::kMenuID)), item, 1);
    };

    ASSERT_EQ(pane->SelectGroup(CQK3ResourcePane::kFavouritesGroup, 0), 0);
    EXPECT_EQ(add->Active(), 0);
    EXPECT_EQ(capture->Active(), 0);
    EXPECT_EQ(menu->Active(), 1);
    EXPECT_NE(choose(Pane::kCreatePickerItem), 0); // taken: the menu runs nothing
    EXPECT_EQ(pane->HandleButton(capture), 0);
    EXPECT_TRUE(ui.m_aCommands.empty());
    // The menu's other entries are the menu's to run.
    EXPECT_EQ(choose(long(0xB2DFA0CA)), 0);

    ASSERT_EQ(pane->SelectGroup(Warm(), 0), 0);
    EXPECT_EQ(add->Active(), 1);
    EXPECT_EQ(capture->Active(), 1);
    std::vector<std::string> folders;
    ui.m_fnOnCommand = [&](const CFakeUIManager::CCommand& command)
    {
        if (const auto* folder = reinterpret_cast<const gCFolderRef*>(static_cast<intptr_t>(command.m_nValue)))
            folders.push_back(Utf8(folder->Reference()));
    };
    EXPECT_NE(choose(Pane::kCreatePickerItem), 0);
    EXPECT_EQ(pane->HandleButton(capture), 0);
    EXPECT_EQ(CommandIDs(), (std::vector<long>{Pane::kCaptureForCategoryCommand, Pane::kCaptureForCategoryCommand}));
    EXPECT_EQ(ui.m_aCommands[0].m_pTarget, static_cast<gCCmdTarget*>(pane));
    ASSERT_EQ(folders.size(), 2u);
    for (const std::string& folder : folders)
    {
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
        EXPECT_TRUE(fs::equivalent(folder, UserWarm())) << folder;
    }

    // The menu button pops the pane's menu up, for the pane.
    ASSERT_EQ(pane->HandleButton(menu), 0);
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    EXPECT_EQ(menus.m_aPopups[0].m_Info.m_nTextListID, Pane::kMenuID);
    EXPECT_EQ(menus.m_aPopups[0].m_pTarget, static_cast<gCCmdTarget*>(pane));
}

// Pictures added to the shown category (or to any, -1) show at once; those
// of another category leave the page as it is.
TEST_F(CCustomPickerTest, NewPicturesShowWhenTheirCategoryIsShown)
{
    Pane* pane = MakePickerPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->SelectGroup(Warm(), 0), 0);
    ASSERT_EQ(pane->TileCount(), 1);
    WritePicture(UserWarm("Dusk.png"), 4, 4);
    const auto added = [&](int64_t value) {
        return pane->ProcessData(Manager::kPicturesAdded, m_pManager, value, 1);
    };
    EXPECT_EQ(added(Warm() + 1), 0);
    EXPECT_EQ(pane->TileCount(), 1);
    EXPECT_EQ(added(Warm()), 0);
    EXPECT_EQ(pane->TileCount(), 2);
    WritePicture(UserWarm("Dawn.png"), 4, 4);
    EXPECT_EQ(added(-1), 0);
    EXPECT_EQ(pane->TileCount(), 3);
}

// The tiles' edit menu offers the toolbox; the toolbox keeps the picker by
// its category's and file's names, and a refusal is told. Without a
// toolbox nothing happens.
TEST_F(CCustomPickerTest, ATileGoesToTheToolboxFromItsEditMenu)
{
    Pane* pane = MakePickerPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->SelectGroup(Warm(), 0), 0);
    ASSERT_EQ(pane->HandleRButton(TileOf(*pane, "Ember.png")), 0);
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    EXPECT_EQ(menus.m_aPopups[0].m_Info.m_nTextListID, CQK3ResourcePane::kAlternateEditMenuID);
    // The shipped menu of that id is the one with the toolbox entry.
    {
        const std::string path = std::string(PIGMORA_BUILT_RESOURCES) + "/Menus.grf";
        gCFile file;
        gCFRef ref(G(path));
        ASSERT_EQ(file.Open(&ref, 1), 0);
        gCResourceIndex index;
        ASSERT_EQ(index.SetupIndex(&file), 0);
        const auto offers = [&](int32_t menu)
        {
            CTextList* list = CTextList::CreateSharedFromRes(menu, &file, &index, nullptr);
            EXPECT_NE(list, nullptr) << menu;
            for (long e = 0; list && e < list->GetCount(); ++e)
                if (uint32_t(list->ID(e)) == CQK3ResourcePane::kAddToToolboxItem)
                    return true;
            return false;
        };
        EXPECT_TRUE(offers(CQK3ResourcePane::kAlternateEditMenuID));
        EXPECT_FALSE(offers(CQK3ResourcePane::kEditMenuID));
        EXPECT_NE(CTextList::CreateSharedFromRes(Pane::kMenuID, &file, &index, nullptr), nullptr);
    }

    const long index = long(TileOf(*pane, "Ember.png")->Root()->GetUserData(0));
    const auto chooseToolbox = [&]
    {
        menus.m_aPopups[0].m_Info.m_aCustomData = {{CQK3ResourcePane::kIndexKey, int64_t(index)}};
        return pane->HandleResourcePaneMenuSelection(CQK3ResourcePane::kAlternateEditMenuID,
                                                     CQK3ResourcePane::kAddToToolboxItem);
    };
    EXPECT_EQ(chooseToolbox(), 2);
    EXPECT_TRUE(Reports().empty());

    auto toolbox = std::make_unique<CPickerToolbox>();
    CPickerToolbox* box = toolbox.get();
    ui.AdoptManager(CQK4ToolboxFace::kManagerKey, std::move(toolbox));
    EXPECT_EQ(chooseToolbox(), 2);
    EXPECT_EQ(box->m_aKept, std::vector<std::string>{"Warm/Ember"});
    EXPECT_TRUE(Reports().empty());
    for (const auto& [answer, text] : {std::pair{24L, Pane::kToolboxRefusedText},
                                       std::pair{5L, Pane::kToolboxObjectFailedText}})
    {
        ForgetReports();
        box->m_nAnswer = answer;
        EXPECT_EQ(chooseToolbox(), 2);
        EXPECT_EQ(Reports(), std::vector<std::string>{Report(24, text)}) << answer;
    }
}

// The collection's record (its favourites) is written with the settings.
TEST_F(CCustomPickerTest, TheManagerWritesItsCollectionsRecordWithTheSettings)
{
    gCMemFile empty;
    EXPECT_EQ(m_pManager->ProcessData(msgWritePersistentData, nullptr, Address(&empty), 1), 0);
    EXPECT_EQ(empty.GetSize(), 0);

    gCFRef ember(G(m_Shipped + "/Warm/Ember.png"));
    ASSERT_EQ(m_pManager->Collection()->AddFavourite(&ember, 0), 0);
    gCMemFile stream;
    EXPECT_EQ(m_pManager->ProcessData(msgWritePersistentData, nullptr, Address(&stream), 1), 0);
    ASSERT_GT(stream.GetSize(), 12);
    const uint8_t* bytes = stream.GetBlock()->m_pData;
    EXPECT_EQ(uint32_t(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24),
              uint32_t(Manager::kCollectionPersistencyID));
    // Without a stream nothing is written, and nothing fails.
    EXPECT_EQ(m_pManager->ProcessData(msgWritePersistentData, nullptr, 0, 1), 0);
}

// The pictures the application ships are a category of pictures.
TEST_F(CCustomPickerTest, TheShippedPicturesAreACategoryOfPictures)
{
    m_Roots.SetApplicationRoot(G(fs::path(PIGMORA_BUILT_RESOURCES).parent_path().string() + "/"));
    Manager shipped;
    ASSERT_EQ(shipped.SetupManager(), 0);
    CQK3ResourceCategory* essentials = shipped.Collection()->CategoryByName(G("Essentials"));
    ASSERT_NE(essentials, nullptr);
    EXPECT_EQ(essentials->ObjectCount(), 3);
    for (long k = 0; k < essentials->ObjectCount(); ++k)
        EXPECT_EQ(shipped.Collection()->IsInstalledItem(essentials->ObjectFileByIndex(k)), 1);
}
} // namespace pickertest
