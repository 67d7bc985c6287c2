// The menu manager building the platform's menus from text lists, showing
// popups and running the items chosen in them, the recent files, the menu
// bar of the shipped menu file, and the manager among the interface's
// managers.
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "CNativePath.h"
#include "CQK3ShortcutHandler.h"
#include "CQK4ToolboxFace.h"
#include "CQK3ShortcutManager.h"
#include "CShortcutManagerBase.h"
#include "CTempFolder.h"
#include "CommandIds.h"
#include "CommandsLibrary.h"
#include "MenuTestSupport.h"
#include "gCFRef.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCResourceIndex.h"

using namespace menutest;
using commandtest::Utf8;

namespace
{
constexpr uint32_t kCopy = 0xB2DFA09F;

// Keys bound as the test says, for the items to show.
class CBoundKeys : public CShortcutManagerBase
{
public:
    struct SKey
    {
        uint32_t m_nKey;
        long m_fShift, m_fControl, m_fAlt;
    };
    // For a command with no key bound it answers false and leaves the four results as they were,
    // so a caller may read them just after true.
    bool GetShortcutForCommandID(uint32_t id, uint32_t& key, long& shift, long& control, long& alt) const override
    {
        const auto found = m_aKeys.find(id);
        if (found == m_aKeys.end())
            return false;
        key = found->second.m_nKey;
        shift = found->second.m_fShift;
        control = found->second.m_fControl;
        alt = found->second.m_fAlt;
        return true;
    }
    std::map<uint32_t, SKey> m_aKeys;
};

// The kinds of a menu's items in order: 'S' a separator, 'I' an item.
std::string Kinds(void* menu)
{
    // The handle is cast straight to the headless service's menu, so it must be a live, non-null
    // one from that service.
    std::string kinds;
    for (const CHeadlessMenuService::SItem& item : static_cast<CHeadlessMenuService::SMenu*>(menu)->m_aItems)
        kinds += item.m_fSeparator ? 'S' : 'I';
    return kinds;
}

class CMenuManagerTest : public CMenuTest
{
protected:
    ~CMenuManagerTest() override
    {
        // m_Keys belongs to this class and is destroyed before the base's m_App, so the
        // application must let go of it first. A test that installs some other shortcut manager
        // has to clear the pointer itself.
        if (m_App.m_pShortcutManager == &m_Keys)
            m_App.m_pShortcutManager = nullptr;
    }

    // The menu bar list of the titles and their lists, already pooled.
    void AddBar(const std::vector<std::pair<std::string, uint32_t>>& titles)
    {
        // A title has the form "File>Test File": the part before the sign is shown in the bar, and
        // the part after it names the list that becomes the submenu.
        AddList(CQK3MenuManager::kMenuBarList, "Test Bar", titles);
    }

    CBoundKeys m_Keys;
};
} // namespace

TEST_F(CMenuManagerTest, SeparatorsAfterASeparatorAndAtTheEndAreLeftOut)
{
    // A separator is dropped if the entry before it was one too, or if it is the last entry of the
    // list. "SISSIS" loses its fourth and sixth entries and gives "SISI". "ISS" loses the last one
    // and keeps the first, so a menu may still end in a separator. One at the very top stays.
    const struct
    {
        const char* entries; // 'S' separator, 'I' item
        const char* shown;
    } rows[] = {
        {"SISSIS", "SISI"},
        {"ISS", "IS"},
        {"SSI", "SI"},
        {"IIS", "II"},
    };
    gCCmdTarget handler;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.entries);
        CTextList list;
        list.SetResourceID(300100);
        uint32_t tag = cidFileNew;
        for (const char* kind = row.entries; *kind; ++kind)
            ASSERT_EQ(*kind == 'S' ? list.Add(gCString(u"-"), int32_t(kSeparatorID)) : list.Add(gCString(u"Item"), int32_t(tag++)), 0);
        void* menu = m_Manager.CreateOSMenu(&list, nullptr, nullptr, &handler, 0, 0, nullptr);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(Kinds(menu), row.shown);
        // A menu of its own carries the list's id and the handler.
        EXPECT_EQ(m_Menus.MenuID(menu), 300100u);
        EXPECT_EQ(m_Menus.MenuHandler(menu), &handler);
        // The menu made by CreateOSMenu belongs to the caller. The count of live menus after the
        // loop shows that deleting it leaves nothing behind.
        m_Menus.DeleteMenu(menu);
    }
    EXPECT_EQ(m_Menus.LiveMenus(), 0);
}

TEST_F(CMenuManagerTest, TheNewsItemIsListedOnlyWhenAnUpdateServiceIsNamed)
{
    // An empty address counts the same as none. The row without a text has to come first, because
    // a text once added stays until it is removed after the loop.
    const struct
    {
        const char* address; // null: no such text
        const char* shown;
    } rows[] = {
        {nullptr, "ISI"},
        {"", "ISI"},
        {"localhost:8080|/check", "IISI"},
    };
    gCCmdTarget handler;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.address ? row.address : "none");
        if (row.address)
            m_App.Add(CQK3MenuManager::kUpdateServiceText, row.address);
        CTextList list;
        ASSERT_EQ(list.Add(gCString(u"New"), int32_t(cidFileNew)), 0);
        ASSERT_EQ(list.Add(gCString(u"Pigmora News"), int32_t(CQK3MenuManager::kShowNewsCommand)), 0);
        ASSERT_EQ(list.Add(gCString(u"-"), int32_t(kSeparatorID)), 0);
        ASSERT_EQ(list.Add(gCString(u"Open"), int32_t(cidFileOpen)), 0);
        void* menu = m_Manager.CreateOSMenu(&list, nullptr, nullptr, &handler, 0, 0, nullptr);
        ASSERT_NE(menu, nullptr);
        // The list holds New, the news item, a separator and Open. Without the news item that
        // leaves "ISI", with it "IISI", so nothing else in the list may shift.
        EXPECT_EQ(Kinds(menu), row.shown);
        m_Menus.DeleteMenu(menu);
    }
    m_App.Remove(CQK3MenuManager::kUpdateServiceText);
}

TEST_F(CMenuManagerTest, CommandItemsOfTheFirstTierShowTheirKeys)
{
    m_App.m_pShortcutManager = &m_Keys;
    const struct
    {
        const char* what;
        uint32_t command;
        // The fields are key, Shift, Ctrl, Alt, in that order, while the text puts Ctrl first:
        // {'K', 1, 0, 1} shows as "Shift+Alt+K". Letters are shown in upper case even if bound in
        // lower case.
        CBoundKeys::SKey key;
        const char* shown;
    } rows[] = {
        {"all three modifiers", cidFileNew, {'K', 1, 1, 1}, "Ctrl+Shift+Alt+K"},
        {"a lower-case key", cidFileOpen, {'k', 0, 1, 0}, "Ctrl+K"},
        {"no Ctrl", kCopy, {'K', 1, 0, 1}, "Shift+Alt+K"},
        {"a tool's bare letter", cidOilBrush, {'b', 0, 0, 0}, "B"},
        {"a bare bracket", cidCloner, {']', 0, 0, 0}, "]"},
        {"a function key", cidUndo, {0xFFFFFF0C, 0, 1, 0}, "Ctrl+F5"},
        {"an arrow", cidRedo, {0xFFFFFF00, 1, 1, 0}, "Ctrl+Shift+Left"},
        {"a command beyond the first tier", cidLoadSpecificFile, {'L', 0, 1, 0}, ""},
    };
    CTextList list;
    for (const auto& row : rows)
    {
        m_Keys.m_aKeys[row.command] = row.key;
        ASSERT_EQ(list.Add(Text(row.what), int32_t(row.command)), 0);
    }
    gCCmdTarget handler;
    void* menu = m_Manager.CreateOSMenu(&list, nullptr, nullptr, &handler, 0, 0, nullptr);
    // The sixth argument, 1 instead of 0, makes the same list into a menu without key texts.
    void* bare = m_Manager.CreateOSMenu(&list, nullptr, nullptr, &handler, 0, 1, nullptr);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(bare, nullptr);
    // The list has no separators and nothing is left out, so item k of both menus belongs to row
    // k.
    for (long k = 0; k < long(std::size(rows)); ++k)
    {
        SCOPED_TRACE(rows[k].what);
        EXPECT_EQ(Utf8(m_Menus.ItemKeyText(menu, k)), rows[k].shown);
        EXPECT_EQ(Utf8(m_Menus.ItemKeyText(bare, k)), "");
    }
    m_Menus.DeleteMenu(menu);
    m_Menus.DeleteMenu(bare);
}

TEST_F(CMenuManagerTest, TheMenuBarFillsFromItsFirstPositionWithItsListsAsSubmenus)
{
    m_App.m_pShortcutManager = &m_Keys;
    m_Keys.m_aKeys[cidUndo] = {'Z', 0, 1, 0};
    // The lists named after the sign are added before SetupManager runs, because it looks them up
    // while it builds the bar.
    AddBar({{"File>Test File", 0xB2DFA1E4}, {"Edit>Test Edit", 0xB2DFA1E5}});
    AddList(100000, "Test File", {{"New", cidFileNew}});
    AddList(100001, "Test Edit", {{"Undo", cidUndo}, {"-", kSeparatorID}, {"Copy", kCopy}});
    EXPECT_EQ(m_Manager.SetupManager(), 0);
    EXPECT_TRUE(Shown().empty());

    void* bar = m_Menus.MenuBar();
    ASSERT_EQ(m_Menus.ItemCount(bar), 2);
    EXPECT_EQ(Utf8(m_Menus.ItemTitle(bar, 0)), "File");
    EXPECT_EQ(Utf8(m_Menus.ItemTitle(bar, 1)), "Edit");
    void* edit = m_Menus.ItemSubmenu(bar, 1);
    ASSERT_NE(edit, nullptr);
    // A submenu carries the id of its list, 100000 for File, and not the tag of its title in the
    // bar. The greying rules are keyed by that list id.
    EXPECT_EQ(m_Menus.MenuID(m_Menus.ItemSubmenu(bar, 0)), 100000u);
    EXPECT_EQ(m_Menus.MenuID(edit), 100001u);
    EXPECT_EQ(m_Menus.MenuHandler(edit), &m_Manager);
    EXPECT_EQ(Kinds(edit), "ISI");
    EXPECT_EQ(Utf8(m_Menus.ItemKeyText(edit, 0)), "Ctrl+Z");

    // Undo greys with nothing to undo, as the menu opens, and runs once when
    // chosen.
    m_Painting.m_aValues[msgCanUndo] = 0;
    // Items are greyed as the menu opens, not when the value changes. After the value is set to 1
    // the menu has to be opened again before Undo comes back.
    m_Menus.Open(edit);
    EXPECT_FALSE(ItemOf(edit, cidUndo)->m_fEnabled);
    m_Painting.m_aValues[msgCanUndo] = 1;
    m_Menus.Open(edit);
    EXPECT_TRUE(ItemOf(edit, cidUndo)->m_fEnabled);
    m_Menus.EndTracking();
    // Both choices are made on the bar itself, which finds the items in its submenu. Exactly two
    // recorded calls show that neither command ran twice.
    EXPECT_EQ(m_Menus.Choose(bar, cidUndo), 0);
    EXPECT_EQ(m_Menus.Choose(bar, kCopy), 0);
    ASSERT_EQ(m_UI.m_aCalls.size(), 2u);
    EXPECT_EQ(m_UI.m_aCalls[0].m_nID, cidUndo);
    EXPECT_EQ(m_UI.m_aCalls[1].m_nID, kCopy);

    // The whole bar greys for a modal pane and comes back.
    EXPECT_EQ(m_Manager.DisableAllMenus(), 0);
    // Both levels are checked: the Edit title in the bar and, inside Edit, item 2, which is Copy
    // after Undo and the separator.
    EXPECT_FALSE(m_Menus.IsItemEnabled(bar, 1));
    EXPECT_FALSE(m_Menus.IsItemEnabled(edit, 2));
    EXPECT_EQ(m_Manager.EnableAllMenus(), 0);
    EXPECT_TRUE(m_Menus.IsItemEnabled(edit, 2));
}

TEST_F(CMenuManagerTest, AMenuBarWithoutItsListsIsReportedAndTheRestRunsOn)
{
    // No list of this name has been added, so the submenu cannot be built. Setup still answers 0,
    // and a bar that fails does not stop the program from starting.
    AddBar({{"File>No Such List", 0xB2DFA1E4}});
    EXPECT_EQ(m_Manager.SetupManager(), 0);
    // The submenu's list and then the bar are reported.
    EXPECT_EQ(m_Alerts.Shown().size(), 2u);
    // Nothing half built is left behind when the bar fails.
    EXPECT_EQ(m_Menus.LiveMenus(), 0);
}

TEST_F(CMenuManagerTest, AHandlerThatTakesTheChoiceRunsNoCommandAndTheCustomDataGoes)
{
    AddList(300001, "Popup", {{"Copy", kCopy}});
    // The choice is offered to the handler before any command runs. An answer other than 0 means
    // it was taken, so 2 stops the command and 0 lets it run once.
    for (long answer : {2L, 0L})
    {
        SCOPED_TRACE(answer);
        m_UI.m_aCalls.clear();
        CRecordingModule handler;
        handler.m_aAnswers[msgPopupMenuChoice] = answer;
        CQK3MenuInfo info;
        info.m_nTextListID = 300001;
        info.m_aCustomData.push_back({0x1234, 7});
        bool carried = false;
        long chosen = -1;
        // The hook runs inside DoPopupMenu, while the menu is up. The choice has to be made there,
        // and it is also the one time the custom data can be read.
        m_Menus.m_fnWhileShown = [&](void* menu)
        {
            const CQK3MenuCustomData* data = m_Manager.GetCustomData(0x1234);
            carried = data && data->m_nValue == 7;
            chosen = m_Menus.Choose(menu, kCopy);
        };
        EXPECT_EQ(m_Manager.DoPopupMenu(&info, &handler), 0);
        EXPECT_TRUE(carried);
        EXPECT_EQ(chosen, answer);
        ASSERT_EQ(handler.CountOf(msgPopupMenuChoice), 1);
        const auto offer = handler.RequestsOf(msgPopupMenuChoice)[0];
        // The pointer field carries the list's id as a number, not an address, so a handler must
        // cast it back and not follow it.
        EXPECT_EQ(reinterpret_cast<intptr_t>(offer.m_pData), 300001);
        EXPECT_EQ(offer.m_nValue, int64_t(kCopy));
        EXPECT_EQ(m_UI.m_aCalls.size(), answer ? 0u : 1u);
        // The custom data goes with the popup, so a later question cannot pick up a key left from
        // an earlier one.
        EXPECT_EQ(m_Manager.GetCustomData(0x1234), nullptr);
    }
}

TEST_F(CMenuManagerTest, PopupsAreRefusedWithoutARecordAWindowOrWhileOneShows)
{
    AddList(300002, "Popup", {{"Copy", kCopy}});
    CQK3MenuInfo info;
    info.m_nTextListID = 300002;
    gCCmdTarget target;

    // 6 is the answer for all three refusals: no record, no window to show in, and another popup
    // already up. None of them raises an alert.
    EXPECT_EQ(m_Manager.DoPopupMenu(nullptr, &target), 6);
    m_Menus.m_fHasWindow = false;
    EXPECT_EQ(m_Manager.DoPopupMenu(&info, &target), 6);
    m_Menus.m_fHasWindow = true;
    EXPECT_EQ(m_Menus.m_nPopUps, 0);

    long inner = -1;
    // The inner call uses the same valid record and the window is there, so the popup already
    // showing is the one reason left to refuse it.
    m_Menus.m_fnWhileShown = [&](void*) { inner = m_Manager.DoPopupMenu(&info, &target); };
    EXPECT_EQ(m_Manager.DoPopupMenu(&info, &target), 0);
    EXPECT_EQ(inner, 6);
    EXPECT_EQ(m_Menus.m_nPopUps, 1);
    EXPECT_TRUE(Shown().empty());
    // The popup that showed is still the manager's; nothing else was made.
    EXPECT_EQ(m_Menus.LiveMenus(), 1);
}

TEST_F(CMenuManagerTest, ALayerPopupAnswersForItsOwnLayer)
{
    // The popup's layer 3 and the current layer 5 are set up to answer in opposite ways. Layer 3
    // is visible and lies above a group, so it is ticked and its merge greyed; layer 5 has no
    // visibility set and lies above paint, so it is the reverse.
    m_Painting.m_aLayers.resize(6);
    m_Painting.m_nCurrent = 5;
    m_Painting.m_aLayers[3].m_aProperties[0xFF00100F] = CScriptedPainting::On();
    m_Painting.m_aLayers[2].m_nType = 1; // a group below layer 3
    m_Painting.m_aLayers[4].m_nType = 0; // paint below layer 5
    AddList(100030, "Layers Popup", {{"Visible", cidToggleLayerVisibility}, {"Merge Down", cidMergeLayerDown}});
    CQK3MenuInfo info;
    info.m_nTextListID = 100030;
    info.m_aCustomData.push_back({cidLayerKey, 3});
    // Both start as the opposite of what is expected, so the test fails if the hook does not run.
    bool ticked = false, enabled = true;
    m_Menus.m_fnWhileShown = [&](void* menu)
    {
        ticked = ItemOf(menu, cidToggleLayerVisibility)->m_fChecked;
        enabled = ItemOf(menu, cidMergeLayerDown)->m_fEnabled;
    };
    gCCmdTarget target;
    EXPECT_EQ(m_Manager.DoPopupMenu(&info, &target), 0);
    EXPECT_TRUE(ticked);
    EXPECT_FALSE(enabled);
    // Without this check the loop below would pass on an empty list, that is, if no layer had been
    // asked about at all.
    ASSERT_FALSE(m_Painting.m_aLayersAsked.empty());
    for (int32_t layer : m_Painting.m_aLayersAsked)
        EXPECT_EQ(layer, 3);
    // Afterwards the current layer answers again.
    EXPECT_EQ(m_Manager.IsItemTicked(100030, cidToggleLayerVisibility), 0);
    EXPECT_EQ(m_Manager.IsItemDisabled(100030, cidMergeLayerDown), 0);
}

// A menu's list is handed out as the popup would use it, the shared one;
// a list that cannot be loaded is reported and answers null.
TEST_F(CMenuManagerTest, AMenuListIsTheSharedOneOrNullAndReported)
{
    CTextList* added =
        AddList(100030, "Layers Popup", {{"Visible", cidToggleLayerVisibility}, {"Merge Down", cidMergeLayerDown}});
    CTextList* list = m_Manager.MenuList(100030);
    // The same pointer, not an equal copy: what a caller changes in this list also shows in the
    // popup built from it.
    EXPECT_EQ(list, added);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_TRUE(m_Alerts.Shown().empty());

    EXPECT_EQ(m_Manager.MenuList(987654), nullptr);
    EXPECT_EQ(m_Alerts.Shown().size(), 1u);
}

TEST_F(CMenuManagerTest, ABlendPopupIsFilledOnceAndTicksTheModeEachTime)
{
    constexpr uint32_t kPassThrough = CQK3MenuManager::kFirstBlendItem + 27;
    m_Painting.m_aLayers.resize(1);
    m_Painting.m_nCurrent = 0;
    m_Painting.m_aLayers[0].m_aProperties[0xFF00101B] = int64_t(kPassThrough);
    // The list starts with one placeholder entry. That is the state in which the manager fills it;
    // afterwards it holds many entries and is left alone.
    CTextList* list = AddList(100017, "Group Blends", {{"Pass Through", kPassThrough}});
    CQK3MenuInfo info;
    info.m_nTextListID = 100017;
    std::vector<std::string> firstTitles;
    std::vector<bool> ticked;
    m_Menus.m_fnWhileShown = [&](void* menu)
    {
        firstTitles.push_back(Utf8(m_Menus.ItemTitle(menu, 0)));
        // The item is looked for before its tick is read, so a popup without the mode records
        // false and does not follow a null pointer.
        ticked.push_back(ItemOf(menu, kPassThrough) && ItemOf(menu, kPassThrough)->m_fChecked);
    };
    gCCmdTarget target;
    EXPECT_EQ(m_Manager.DoPopupMenu(&info, &target), 0);
    // 28 modes less the base ones of this list, and its separators.
    const long filled = list->GetCount();
    EXPECT_EQ(filled, 33);
    EXPECT_EQ(list->ID(0), int32_t(kPassThrough));
    EXPECT_EQ(list->ID(1), int32_t(kSeparatorID));
    // A list that no longer holds its one placeholder is not filled again.
    ASSERT_EQ(list->SetText(0, gCString(u"Kept")), 0);
    EXPECT_EQ(m_Manager.DoPopupMenu(&info, &target), 0);
    EXPECT_EQ(list->GetCount(), filled);
    EXPECT_EQ(firstTitles.back(), "Kept");
    EXPECT_EQ(ticked, (std::vector<bool>{true, true}));
    // Mode 27 is ticked only by the popup: closed, it is not.
    EXPECT_EQ(m_Manager.IsItemTicked(100017, kPassThrough), 0);
}

TEST_F(CMenuManagerTest, AClosedPopupNoLongerGreysItsIdsInTheMenuBarOrForTheShortcut)
{
    // Undo is possible all through this test, so the one thing that can grey it is the popup's own
    // list of disabled ids.
    m_Painting.m_aValues[msgCanUndo] = 1;
    AddBar({{"Edit>Test Edit", 0xB2DFA1E5}});
    AddList(100001, "Test Edit", {{"Undo", cidUndo}});
    ASSERT_EQ(m_Manager.SetupManager(), 0);
    CQK3ShortcutManager shortcuts(&m_UI);
    CShortcutKeyData undo;
    undo.SetKeyCode('Z');
    undo.m_fCommand = 1;
    undo.m_nCommandID = cidUndo;
    gCArray<CShortcutKeyData*> table;
    ASSERT_EQ(table.Add(&undo), 0);
    ASSERT_EQ(shortcuts.ReplaceShortcuts(&table), 0);
    CQK3ShortcutHandler keys;
    ASSERT_EQ(keys.SetupHandler(&shortcuts), 0);
    // The handler is a local, and the fixture's destructor clears the pointer just for m_Keys, so
    // the test resets it to null in its last line.
    m_App.m_pShortcutManager = &keys;

    AddList(300003, "Popup", {{"Undo", cidUndo}});
    CQK3MenuInfo info;
    info.m_nTextListID = 300003;
    info.m_aDisabled.push_back(cidUndo);
    long whileShown = -1, keyWhileShown = -1;
    m_Menus.m_fnWhileShown = [&](void*)
    {
        whileShown = m_Manager.IsItemDisabled(-1, cidUndo);
        // Ctrl+Z is pressed while the popup shows. The handler asks about the same greying, so the
        // key must not run Undo either.
        keyWhileShown = keys.ProcessShortcut('z', 0, 1, 0);
    };
    gCCmdTarget target;
    EXPECT_EQ(m_Manager.DoPopupMenu(&info, &target), 0);
    EXPECT_EQ(whileShown, 1);
    // The key is taken, and runs nothing.
    EXPECT_EQ(keyWhileShown, 2);
    EXPECT_TRUE(m_UI.m_aCalls.empty());

    EXPECT_EQ(m_Manager.IsItemDisabled(-1, cidUndo), 0);
    void* edit = m_Menus.ItemSubmenu(m_Menus.MenuBar(), 0);
    m_Menus.Open(edit);
    m_Menus.EndTracking();
    EXPECT_TRUE(ItemOf(edit, cidUndo)->m_fEnabled);
    // The answer is 2 again, as it was while the command was greyed, so it says that the key was
    // taken and not that anything ran. The recorded calls tell the two apart.
    EXPECT_EQ(keys.ProcessShortcut('z', 0, 1, 0), 2);
    ASSERT_EQ(m_UI.m_aCalls.size(), 1u);
    EXPECT_EQ(m_UI.m_aCalls[0].m_nID, cidUndo);
    m_App.m_pShortcutManager = nullptr;
}

TEST_F(CMenuManagerTest, OnlyTheInkServicesAndTheApplicationMenuItemNeverRunHere)
{
    // Ids are ruled out one by one: apart from the two that answer 0, an id is valid, even one
    // such as 0xFFFFFFFF.
    const struct
    {
        uint32_t id;
        long valid;
    } rows[] = {
        {0xB2DFA1B4, 0}, // CID_SetInkServices
        {0xB2DFA1CF, 0},
        {0xB2DFA111, 1}, // Close Application: Ctrl+Q is its shortcut's
        {cidUndo, 1},
        {0xFFFFFFFF, 1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(m_Manager.IsItemValidForThisOS(long(row.id)), row.valid) << std::hex << row.id;
}

// --- Recent files ---

namespace
{
class CRecentFilesTest : public CMenuManagerTest
{
protected:
    // Puts twelve real files on disk and lists them in the painting in the same order, so entry k
    // is painting k. The two alert texts are short words, so a test can tell which alert was
    // shown.
    void SetUp() override
    {
        m_App.Add(CQK3MenuManager::kRecentFileGoneText, "gone");
        m_App.Add(CQK3MenuManager::kRecentFileFailedText, "not opened");
        // Twelve files, more than the ten the menu once held.
        for (int k = 0; k < 12; ++k)
        {
            const std::string name = "painting" + std::to_string(k) + ".pgm";
            // The temporary stream closes at the end of the statement, so the file is complete
            // before its path is listed. Its content does not matter, since the load command is
            // merely recorded.
            std::ofstream(m_Temp.Native(name)) << "x";
            m_Painting.m_aRecent.push_back(m_Temp.Path(name));
        }
        AddList(CQK3MenuManager::kRecentFilesList, "Recent Files", {{"Clear", 0xB2DFA04A}});
    }

    // The titles the recent-file menu shows as it opens.
    std::vector<std::string> Titles()
    {
        // The menu is made empty with the recent-files id and the manager as its handler. Opening
        // it is what makes the manager fill it, so each call shows the list as it stands at that
        // moment.
        void* menu = m_Menus.NewMenu(gCString(u"Recent"), &m_Manager, CQK3MenuManager::kRecentFilesList);
        m_Menus.Open(menu);
        m_Menus.EndTracking();
        std::vector<std::string> titles;
        for (long k = 0; k < m_Menus.ItemCount(menu); ++k)
            if (!m_Menus.IsSeparator(menu, k))
                titles.push_back(Utf8(m_Menus.ItemTitle(menu, k)));
        m_Menus.DeleteMenu(menu);
        return titles;
    }

    CTempFolder m_Temp;
};
} // namespace

TEST_F(CRecentFilesTest, EveryListedEntryOpensItsFile)
{
    // The first entry, the tenth and the twelfth: the last of them lies beyond the ten the menu
    // once held.
    for (long index : {0L, 9L, 11L})
    {
        SCOPED_TRACE(index);
        m_UI.m_aCalls.clear();
        // The entries are numbered from 268, so index 0 is 268 and index 11 is 279. The file is
        // opened by a command aimed at the manager itself.
        EXPECT_EQ(m_Manager.HandleMenuMessage(CQK3MenuManager::kRecentFilesList, 268 + index, &m_Manager), 0);
        ASSERT_EQ(m_UI.m_aCalls.size(), 1u);
        EXPECT_EQ(m_UI.m_aCalls[0].m_nID, cidLoadSpecificFile);
        EXPECT_EQ(m_UI.m_aCalls[0].m_pTarget, &m_Manager);
    }
    // One past the list is no file.
    m_UI.m_aCalls.clear();
    // 268 + 12 = 280 lies one past the twelfth entry. The message still answers 0 and raises no
    // alert; it just must not load a file.
    EXPECT_EQ(m_Manager.HandleMenuMessage(CQK3MenuManager::kRecentFilesList, 268 + 12, &m_Manager), 0);
    for (const auto& call : m_UI.m_aCalls)
        EXPECT_NE(call.m_nID, cidLoadSpecificFile);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(CRecentFilesTest, ADeletedFileIsReportedOnceAndLeavesTheMenu)
{
    ASSERT_EQ(Titles().size(), 13u); // the twelve files and "Clear"
    // The file goes from the disk alone, and the painting still lists it. The manager finds out
    // when the entry is chosen, and then it drops the entry and sends no load command.
    std::filesystem::remove(m_Temp.Native("painting0.pgm"));
    EXPECT_EQ(m_Manager.HandleMenuMessage(CQK3MenuManager::kRecentFilesList, 268, &m_Manager), 0);
    EXPECT_EQ(Shown(), std::vector<std::string>{"gone"});
    EXPECT_TRUE(m_UI.m_aCalls.empty());
    const std::vector<std::string> titles = Titles();
    // Eleven files and "Clear" are left. The search below cannot hit painting10 by mistake, as
    // that name has a 1 where painting0 has its 0.
    EXPECT_EQ(titles.size(), 12u);
    for (const std::string& title : titles)
        EXPECT_EQ(title.find("painting0"), std::string::npos);
}

TEST_F(CRecentFilesTest, AFileThatDoesNotOpenIsReported)
{
    // The interface now answers its commands with 6, so the load fails although the file is there.
    // The user is told, but the entry stays: a file that exists may open another time.
    m_UI.m_nResult = 6;
    EXPECT_EQ(m_Manager.HandleMenuMessage(CQK3MenuManager::kRecentFilesList, 268 + 2, &m_Manager), 0);
    EXPECT_EQ(Shown(), std::vector<std::string>{"not opened"});
    EXPECT_EQ(m_Painting.m_aRecent.size(), 12u);
}

TEST_F(CRecentFilesTest, AnEmptyListGreysItsClearItem)
{
    m_Painting.m_aRecent.clear();
    std::vector<uint32_t> disabled;
    CTextList* list = nullptr;
    // The manager fills in the list pointer and the disabled ids. The question two lines down has
    // to agree, since menus and shortcuts reach the greying by different ways.
    ASSERT_EQ(m_Manager.ConstructMenu(CQK3MenuManager::kRecentFilesList, &list, nullptr, &disabled, gCString()), 0);
    EXPECT_EQ(disabled, std::vector<uint32_t>{0xB2DFA04A});
    EXPECT_EQ(m_Manager.IsItemDisabled(CQK3MenuManager::kRecentFilesList, 0xB2DFA04A), 1);
}

TEST_F(CMenuManagerTest, AStencilsAddToToolboxIsGreyedWhileNoToolboxTakesIt)
{
    constexpr uint32_t kAddToToolbox = 3000000691u, kRemoveStencil = 3000000348u;
    // No toolbox has been adopted yet. Add to Toolbox is greyed in both stencil menus, while
    // Remove, which needs none, stays enabled.
    for (long menu : {51200L, 51201L})
    {
        EXPECT_EQ(m_Manager.IsItemDisabled(menu, kAddToToolbox), 1) << menu;
        EXPECT_EQ(m_Manager.IsItemDisabled(menu, kRemoveStencil), 0) << menu;
    }
    // Another menu's item of that id is not the stencil's.
    EXPECT_EQ(m_Manager.IsItemDisabled(100905, kAddToToolbox), 0);

    // The toolbox reports no content on purpose: for adding a stencil it is enough that a toolbox
    // is there, whereas saving one asks for content.
    class CTakingToolbox : public gCCmdTarget, public CQK4ToolboxFace
    {
    public:
        long HasContent() const override { return 0; }
        long AddLayer(long) override { return 0; }
    };
    m_UI.AdoptManager(CQK4ToolboxFace::kManagerKey, std::make_unique<CTakingToolbox>());
    for (long menu : {51200L, 51201L})
        EXPECT_EQ(m_Manager.IsItemDisabled(menu, kAddToToolbox), 0) << menu;
}

// --- Among the interface's managers ---

namespace
{
// Lets the commands library register its makers without touching other tests. The makers are
// static, so they are forgotten before and after, and the application's own maker is put back at
// the end.
class CMenuManagerMakingTest : public CMenuManagerTest
{
protected:
    CMenuManagerMakingTest() { CQK3UIManagerFace::ForgetMakers(); }
    ~CMenuManagerMakingTest() override
    {
        CQK3UIManagerFace::ForgetMakers();
        CVTLApp::m_pfnUIManagerMaker = m_pfnMaker;
        m_App.m_pUIManager = nullptr;
    }

    // Initialised before the constructor's body runs, so it holds the maker as it was before the
    // test registered anything.
    CVTLApp::UIManagerMaker m_pfnMaker = CVTLApp::m_pfnUIManagerMaker;
};
} // namespace

TEST_F(CMenuManagerMakingTest, TheLibraryMakesTheManagerWhichWritesItsPreference)
{
    AddBar({{"File>Test File", 0xB2DFA1E4}});
    AddList(100000, "Test File", {{"New", cidFileNew}});
    // Cleared so that the pointer found after MakeManagers must have been set by the manager the
    // library made.
    m_UI.m_pMenuManager = nullptr;
    m_App.m_pUIManager = &m_UI;
    RegisterCommandsLibrary();
    ASSERT_EQ(m_UI.MakeManagers(), 0);
    auto* made = dynamic_cast<CQK3MenuManager*>(m_UI.Manager(CQK3MenuManager::kManagerKey));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(m_UI.m_pMenuManager, made);
    EXPECT_TRUE(m_UI.IsRegistered(made));
    // One title is already in the bar, so making the manager also set it up. The lists therefore
    // had to be added first.
    EXPECT_EQ(m_Menus.ItemCount(m_Menus.MenuBar()), 1);

    made->m_fPodMenuButtons = 1;
    gCMemFile written, expected;
    // The stream travels as a number. It is cast to gCStream first because the receiver turns the
    // number back into that type, and a base's address can differ from that of the whole object.
    EXPECT_EQ(m_UI.Broadcast(msgWritePersistentData, &m_UI, int64_t(reinterpret_cast<intptr_t>(static_cast<gCStream*>(&written))), 1), 0);
    ASSERT_EQ(gCPersistencyUtils::WritePersistencyData(&expected, int32_t(CQK3MenuManager::kPodMenuButtonsRecord), int32_t(1)), 0);
    // The lengths have to match before the bytes are compared, or memcmp could read past the
    // shorter block. It also shows that this one record is all that was written.
    ASSERT_EQ(written.Length(), expected.Length());
    EXPECT_EQ(std::memcmp(written.GetBlock()->m_pData, expected.GetBlock()->m_pData, size_t(expected.Length())), 0);

    // Gone, it is no longer the UI manager's menu manager.
    m_UI.AdoptManager(CQK3MenuManager::kManagerKey, nullptr);
    EXPECT_EQ(m_UI.m_pMenuManager, nullptr);
}

// --- The shipped menu file ---

TEST_F(CMenuManagerTest, TheShippedMenuBarOpensEveryMenuItsRulesExpect)
{
    const std::string path = std::string(PIGMORA_BUILT_RESOURCES) + "/Menus.grf";
    gCString text;
    ASSERT_TRUE(CNativePath::ToString(path.data(), path.size(), text));
    gCFRef ref(text);
    // The rest of the test reads from this file, so it stops at once if the built resources cannot
    // be opened.
    ASSERT_EQ(m_UI.MenuResourceFile().Open(&ref, 1), 0);
    EXPECT_EQ(m_Manager.SetupManager(), 0);
    EXPECT_TRUE(Shown().empty());

    void* bar = m_Menus.MenuBar();
    std::vector<std::string> titles;
    std::vector<uint32_t> ids;
    for (long k = 0; k < m_Menus.ItemCount(bar); ++k)
    {
        titles.push_back(Utf8(m_Menus.ItemTitle(bar, k)));
        ids.push_back(m_Menus.MenuID(m_Menus.ItemSubmenu(bar, k)));
        // The pod menu bar's title buttons carry these ids.
        EXPECT_EQ(m_Menus.ItemTag(bar, k), 0xB2DFA1E4 + uint32_t(k));
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"File", "Edit", "Layer", "Canvas", "Tools", "Colour", "Window", "Help"}));
    EXPECT_EQ(ids, (std::vector<uint32_t>{100000, 100001, 100006, 100002, 100005, 100009, 100003, 100004}));

    // Every item of every list is a command of the table, a separator, a
    // submenu, or an id its menu handles itself.
    gCResourceIndex index;
    ASSERT_EQ(index.SetupIndex(&m_UI.MenuResourceFile()), 0);
    // Lists whose entries are handled by the menu's own pane. Their ids need not be in the command
    // table, so the check for a command record is skipped, but their separators and submenus are
    // still checked.
    const std::set<int32_t> ownLists = {100014, 100015, 100016, 100017, 100018, 200015, 200016, 102055, 51500, 2017,
                                        123101, 123102, 150210, 119050, 119051, 150476, 150480,
                                        100905,
                                        51200, 51201, 51202, 51203,
                                        100914, 100915,
                                        150825, 150826,
                                        150254, 150285, 150243,
                                        124916, 124970, 124971,
                                        124761,
                                        2018,
                                        150557, 10058, 10060, 10062, 150563,
                                        151155, 151187,
                                        124420,
                                        112035, 112036, 112037,
                                        140209,
                                        129027, 129150, 129151, 129153};
    // Items a pane takes itself in a list of commands: the layer row's
    // Layer Paper…, and the sticker creator's Load Sheet….
    const std::set<std::pair<int32_t, uint32_t>> ownItems = {{100030, 0xB2DFA1DEu},
                                                             {100038, 0xB2D05FFAu}};
    long lists = 0;
    for (long k = 0; k < index.GetEntryCount(); ++k)
    {
        const int32_t id = index.GetEntry(k)->m_nID;
        // The index also covers resources that are not text lists. Those give null and are passed
        // over without counting.
        CTextList* list = CTextList::CreateSharedFromRes(id, &m_UI.MenuResourceFile(), &index, nullptr);
        if (!list)
            continue;
        ++lists;
        for (long e = 0; e < list->GetCount(); ++e)
        {
            const std::string entry = Utf8(list->GetTextByIndex(e));
            // Lists keep ids as signed 32-bit numbers, so ids from 0x80000000 up come back
            // negative. The cast restores the form used by the command table.
            const uint32_t item = uint32_t(list->ID(e));
            SCOPED_TRACE(std::to_string(id) + ": " + entry);
            const size_t cut = entry.find('>');
            if (entry == "-")
            {
                EXPECT_EQ(item, kSeparatorID);
            }
            else if (cut != std::string::npos)
            {
                // A submenu entry is checked by loading the list it names: for "File>Test File"
                // that would be "Test File". A misspelt name in the menu file fails at this point.
                EXPECT_NE(CTextList::CreateSharedFromRes(Text(entry.substr(cut + 1)), &m_UI.MenuResourceFile(), &index,
                                                         nullptr),
                          nullptr);
            }
            else if (!ownLists.count(id) && !ownItems.count({id, item}))
            {
                EXPECT_NE(CQK3UIManager::FindRecord(item), nullptr);
            }
        }
    }
    // A floor on the number of lists found. Without it the loop would pass even if no list had
    // loaded and nothing had been checked.
    EXPECT_GE(lists, 30);
}
