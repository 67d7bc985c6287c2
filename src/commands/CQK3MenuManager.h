#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3UIBaseObject.h"
#include "gCString.h"

class CQK3UIManager;
class CTextList;
class gCResourceIndex;

// The application's menus: it fills the platform's menu bar from the menu
// bar list (100013) of the menu resource file, builds every popup menu the
// panes, controls and the canvas ask for, keeps the custom data a popup
// carries for the command its items run, hands a chosen item to the popup's
// handler or runs it as a command, refreshes the menus whose entries change
// (languages, recent files, filters, blend modes) and greys the whole menu
// bar while a modal pane is up. Whether an item is ticked or greyed is never
// stored: the platform asks IsItemTicked and IsItemDisabled each time a menu
// shows, and the shortcut handler asks IsItemDisabled with menu id -1 before
// it runs a key's command.
//
// Menus are text lists: an entry's id is the item's tag (a command id, or an
// id its menu handles itself), an entry whose text is the command-name
// table's separator text is a separator, and "Title>List Name" opens the
// named list as a submenu. Items show the key of their command as text; no
// key is ever bound by a menu.
//
// The files: CQK3MenuManager.cpp building menus and the menu bar;
// CQK3MenuManagerPopups.cpp popups, chosen items and the dynamic lists;
// CQK3MenuManagerTicks.cpp and CQK3MenuManagerGreying.cpp the item state.
//
// The UI manager makes the one menu manager with its managers (slot kMenus)
// and keeps it for its own life. Interface thread only.
class CQK3MenuManager : public CQK3UIBaseObject, public CQK3MenuManagerFace
{
public:
    // The key the UI manager keeps it under.
    static constexpr uint32_t kManagerKey = 0x6D656E75; // 'menu'
    // Lists the code relies on.
    static constexpr int32_t kMenuBarList = 100013;
    static constexpr int32_t kLanguagesList = 100010;
    static constexpr int32_t kRecentFilesList = 100011;
    static constexpr int32_t kFiltersList = 100012;
    static constexpr int32_t kBlendList = 100014;
    static constexpr int32_t kBlendListNoBase = 100015;
    static constexpr int32_t kBumpBlendList = 100016;
    static constexpr int32_t kBlendListGroup = 100017;
    static constexpr int32_t kBlendListSticker = 100018;
    static constexpr uint32_t kFirstFilterMenu = 0x17000000;
    static constexpr uint32_t kLastFilterMenu = 0x17100000;
    // The first blend-mode item (mode 0) and the first bump blend item.
    static constexpr uint32_t kFirstBlendItem = 0xB2D05EA9;
    static constexpr uint32_t kFirstBumpItem = 0xB2D05EC5;
    // Tier-1 command ids: these items run commands and show their keys.
    static constexpr uint32_t kFirstTier1 = 0xB2DFA041;
    static constexpr uint32_t kLastTier1 = 0xB2DFA166;
    // The texts of the failures reported.
    static constexpr uint32_t kMenuFailedText = 0xB2D05EE4;
    static constexpr uint32_t kMenuBarFailedText = 0xB2D05EE5;
    static constexpr uint32_t kRecentFileFailedText = 0xB2D05EF2;
    static constexpr uint32_t kRecentFileGoneText = 0xB2D05EEF;
    // Whether the pod menu bar shows the menus as buttons (a preference).
    static constexpr uint32_t kPodMenuButtonsRecord = 0xFF003F8E;
    // "Show Pigmora News", listed only when the update service's address
    // (a text) is not empty.
    static constexpr uint32_t kShowNewsCommand = 0xB2DFA0C1;
    static constexpr uint32_t kUpdateServiceText = 0xB2D05E00;

    // The UI manager whose menu resource file and command names it reads;
    // null leaves every menu unbuilt (22).
    explicit CQK3MenuManager(CQK3UIManager* ui);
    // Releases the popup menu; the menu bar stays the application's.
    ~CQK3MenuManager() override;

    // --- Building menus (CQK3MenuManager.cpp) ---
    // Reads the pod-menu-buttons preference and fills the menu bar from list
    // 100013; a bar that cannot be built is reported (0xB2D05EE5, 22) and
    // the application runs on without it. 0.
    long SetupManager();
    // Fills the menu bar once there is one, when SetupManager found none
    // (the main window opens after the managers are made). A bar that
    // cannot be built is reported. 0.
    long InstallMenuBar();
    // Loads the list by name when one is given, else by id, shared through
    // the application's list pool, into *list, then fills the lists whose
    // entries change (HandleSpecialCaseConstruction). 24 without a list
    // pointer; 22 without a UI manager and 24 when the list is not there,
    // both reported with 0xB2D05EE4. 0.
    long ConstructMenu(long menuID, CTextList** list, std::vector<uint32_t>* ticked,
                       std::vector<uint32_t>* disabled, const gCString& name);
    // Remembers the target and fills the menu bar from the list: 6 when
    // either is null or there is no menu bar; 24 when a submenu cannot be
    // built. 0.
    long SetupMenuBar(CTextList* list, gCCmdTarget* target);
    // 1 for an item the menus leave out.
    static long IsItemUnlisted(uint32_t id);
    // The platform's menu of the list's items: the menu given, else the
    // menu bar (menuBar set), else a new menu carrying the list's id and
    // the handler. A separator right after a separator or at the end is
    // left out; the items of a menu given are reused from its first.
    // Tier-1 command items show their command's key unless noKeys is set.
    // A submenu is built from its named list, with ticked and disabled
    // applied to it. Null without a list, or when a submenu cannot be built
    // (a new menu is then released).
    void* CreateOSMenu(CTextList* list, std::vector<uint32_t>* ticked, std::vector<uint32_t>* disabled,
                       gCCmdTarget* handler, long menuBar, long noKeys, void* menu);
    // Empties the menu and fills it again from the list, the menu manager
    // handling its items: 6 when either is null, 24 when it cannot be
    // filled. 0.
    long RebuildSubMenu(CTextList* list, void* menu);
    // Enables (1) or disables (0), or ticks or unticks, every item with the
    // tag in the menu and, through every depth, its submenus.
    void SetMenuItemActive(long enable, uint32_t itemID, void* menu);
    void SetMenuItemChecked(long check, uint32_t itemID, void* menu);
    // Every item of the menu bar's menus and of their submenus, one level
    // deep, disabled or enabled again. 0.
    long DisableAllMenus() override;
    long EnableAllMenus() override;
    // 0 for ids that never run on this system ("CID_SetInkServices" and
    // 0xB2DFA1CF, which stand for a system service and an application menu
    // Linux has not), 1 for every other id, "Close Application" included:
    // no application menu catches Ctrl+Q here, so its shortcut must.
    long IsItemValidForThisOS(long commandID) override;
    // Appends the pod-menu-buttons record on the preferences message; 0
    // for every message.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;

    // --- Popups, chosen items and dynamic lists (CQK3MenuManagerPopups.cpp) ---
    // Builds the popup of the record and shows it at the pointer; a chosen
    // item has reached HandleMenuMessage when this returns. The record's
    // custom data, ticked and disabled ids hold while the popup is open and
    // are emptied when it closes. 6, with nothing built or reported, for a
    // null record, without a main window, or while a popup is open (a
    // handler that opens another from its choice). A list that cannot be
    // loaded is reported by ConstructMenu, a menu that cannot be built with
    // 0xB2D05EE4 and 6; these answer 0.
    long DoPopupMenu(CQK3MenuInfo* info, gCCmdTarget* target) override;
    // ConstructMenu's list, without ticked or disabled ids; null on its
    // failure.
    CTextList* MenuList(long menuID) override;
    // Runs a chosen item: offered first to the popup's handler (a non-zero
    // answer ends it there), then a tier-1 command by its id, else by menu:
    // a language, a recent file (every entry the list gives out), a blend
    // mode for the popup's layer, a filter. The handler's non-zero answer,
    // a blend command's error, 2 for a filter item, else 0.
    long HandleMenuMessage(uint32_t menuID, long itemID, gCCmdTarget* handler) override;
    // The recent files and the filters are listed anew before their menu
    // shows. 0, or RebuildSubMenu's failure.
    long UpdateMenuBeforeDisplay(long menuID, void* menu) override;
    // The lists whose entries come from the application: languages, recent
    // files, filters and blend modes. 0.
    long HandleSpecialCaseConstruction(long menuID, CTextList* list, std::vector<uint32_t>* ticked,
                                       std::vector<uint32_t>* disabled);
    // A blend list still holding its one placeholder entry is filled with
    // the modes of its menu; the popup layer's current mode is added to the
    // ticked ids every time. 0.
    long PopulateBlendList(long menuID, CTextList* list, std::vector<uint32_t>* ticked);

    // --- Custom data ---
    // The first record with the key; null when none.
    CQK3MenuCustomData* GetCustomData(uint32_t key) override;
    void ClearCustomData() override { m_aCustomData.clear(); }

    // --- Item state (CQK3MenuManagerTicks.cpp, CQK3MenuManagerGreying.cpp) ---
    long IsItemTicked(long menuID, uint32_t itemID) override;
    long IsItemDisabled(long menuID, uint32_t itemID) override;

    // Whether a popup is being shown now.
    bool PopupOpen() const { return m_fPopupOpen; }
    const std::vector<uint32_t>& PopupTicked() const { return m_aPopupTicked; }
    const std::vector<uint32_t>& PopupDisabled() const { return m_aPopupDisabled; }

    int32_t m_fPodMenuButtons = 0;

private:
    // The layer a layer rule or a blend item acts on: the popup's layer
    // when it names one, else the backbone's current layer (-1 for none).
    long RuleLayer();
    // The layer property of the request for the layer, raw; 0 unanswered.
    int64_t LayerProperty(uint32_t request, long layer);
    // A 32-bit answer of a backbone get request; 0 unanswered.
    int32_t BackboneValue(uint32_t request);
    // An item of a stylus input menu is ticked while the input drives its
    // setting of the current tool.
    long InputEffectTicked(uint32_t itemID);
    long LayerCount();
    // The layer's type from its group record; false when the backbone
    // cannot describe it.
    bool LayerType(long layer, int32_t& type, int32_t& parent);
    // The key text shown beside a tier-1 command's item; empty when its
    // key has no Ctrl.
    static gCString KeyText(uint32_t commandID);
    gCString SeparatorText() const;
    // The greying rules, each for the item: non-zero when it greys it.
    long EditGreyed(uint32_t item);
    long LayerGreyed(uint32_t item);
    long LayerPaneGreyed(uint32_t item);
    long TracingGreyed(uint32_t item);
    long ReferenceGreyed(uint32_t item);
    long StencilGreyed(uint32_t item);
    long PresetGreyed(uint32_t item);
    long SwatchGreyed(uint32_t item);
    long ScriptGreyed(uint32_t item);
    long SymmetryGreyed(uint32_t item);
    long ToolboxGreyed(uint32_t item);
    long RecentFilesGreyed(uint32_t item);
    long FiltersGreyed(uint32_t item);
    long PackagesGreyed(uint32_t item);
    // A stencil's "Add to Toolbox" while no toolbox can take it.
    long StencilItemGreyed(uint32_t item);
    // A recent-file item chosen.
    long OpenRecentFile(long itemID);
    long RunBlendItem(long menuID, long itemID);
    long RunFilterItem(long itemID);
    long ReportFailure(long code, uint32_t text) const;

    CQK3UIManager* m_pUI;
    gCCmdTarget* m_pMenuBarTarget = nullptr;
    std::vector<CQK3MenuCustomData> m_aCustomData;
    // The last popup built, owned until the next is built.
    void* m_pPopupMenu = nullptr;
    // The ticked and disabled ids of the popup being shown.
    std::vector<uint32_t> m_aPopupTicked;
    std::vector<uint32_t> m_aPopupDisabled;
    int32_t m_fOnlyTheseTicks = 0;
    bool m_fPopupOpen = false;
    // How deep CreateOSMenu is in submenus.
    int m_nDepth = 0;
    // The menu file's index when the UI manager holds none.
    std::unique_ptr<gCResourceIndex> m_pOwnIndex;
    bool m_fOwnIndexFailed = false;
};
