#pragma once
#include <cstdint>
#include <initializer_list>

#include "CPixel.h"
#include "CQK3ControlPane.h"
#include "gCArray.h"
#include "gCString.h"

class CQK2Button;
class CQK3ResourceCollection;
class CQK3ScrollBar;
class CStringPrompt;
class CTimer;
class CTxWidget;
class CWidget;
class gCFRef;

// The base of every pane that shows a resource collection. The left column
// holds group tabs: the fixed groups a derived pane adds (favourites and
// the like) above a scrolling list with one tab per category. The right
// side shows the chosen group's objects as a page of tiles that the derived
// pane makes. The base keeps the tab and tile bookkeeping, tints the tabs,
// chooses the group to show, follows the collection's notices, reports a
// modal choice, and offers renaming and deleting of the files behind the
// tiles through an edit menu (files installed with the application are
// never edited).
//
// Group ids: 1 the default group (the favourites when there are any, else
// the first category), 2 the group shown last, 3 the favourites, others up
// to 999 the derived pane's fixed groups; category ids from 1000 up.
//
// Interface thread only.
class CQK3ResourcePane : public CQK3ControlPane
{
public:
    // --- Widgets of the contents ---
    static constexpr int32_t kContentsID = 124000;
    static constexpr int32_t kGroupAreaID = 123110;
    static constexpr int32_t kGroupListID = 123111;
    static constexpr int32_t kFixedGroupListID = 123112;
    static constexpr int32_t kPageAreaID = 123120;
    static constexpr int32_t kPageListID = 123121;
    // The label shown on an empty page; its string's two fields are its
    // two lines.
    static constexpr int32_t kEmptyLabelID = 123122;
    static constexpr int32_t kGroupScrollID = 123130;
    static constexpr int32_t kPageScrollID = 123131;
    // A tab, its button (user data 1 the group id, 0 the category index or
    // the fixed group's id) and its title.
    static constexpr int32_t kTabID = 123150;
    static constexpr int32_t kTabButtonID = 123152;
    static constexpr int32_t kTabTitleID = 123153;
    static constexpr int32_t kAddButtonID = 123160;
    static constexpr int32_t kShadedAreaID = 150299;
    static constexpr int32_t kFillerID = 124010;
    static constexpr int32_t kMinimumHeight = 200;

    // --- Groups ---
    static constexpr int32_t kDefaultGroup = 1;
    static constexpr int32_t kLastGroup = 2;
    static constexpr int32_t kFavouritesGroup = 3;
    static constexpr int32_t kFirstCategoryGroup = 1000;
    static constexpr uint32_t kFavouritesTitle = 0xB2D05F5B;

    // --- The edit menu, its questions and its texts ---
    static constexpr int32_t kEditMenuID = 123101;
    static constexpr int32_t kAlternateEditMenuID = 123102;
    static constexpr uint32_t kDeleteItem = 0xB2D06083;
    static constexpr uint32_t kRenameItem = 0xB2D06084;
    static constexpr uint32_t kAddToToolboxItem = 0xB2D060B3;
    static constexpr uint32_t kFailureQuestion = 0xB2D06080;
    static constexpr uint32_t kFailureText = 0xB2D06081;
    static constexpr uint32_t kOpenFolderLabel = 0xB2D06082;
    static constexpr uint32_t kDeleteQuestionText = 0xB2D06085;
    static constexpr uint32_t kNameTakenTitle = 0xB2D06086;
    static constexpr uint32_t kNameTakenText = 0xB2D06087;
    static constexpr uint32_t kFileMissingText = 0xB2D05EF0;
    static constexpr uint32_t kFolderNotOpenedText = 0xB2D05EE9;
    static constexpr uint32_t kConfirmDeleteLabel = 0xB2D05E23;
    static constexpr uint32_t kCancelLabel = 0xB2D05E0E;
    // The tile index in the edit menu and the rename prompt; in the
    // dialogs the index, and in the rename prompt its marker.
    static constexpr uint32_t kIndexKey = 0xB2DFA1D5;
    static constexpr uint32_t kQuestionKey = 0xB2DFA1DA;
    static constexpr long kShowYesNoDialog = 0xB2DFA194;
    static constexpr long kShowStringPrompt = 0xB2DFA190;
    // The control pane's accept button, with which a modal pane closes on
    // a choice.
    static constexpr long kAcceptValue = 123031;

    CQK3ResourcePane();
    ~CQK3ResourcePane() override;
    CQK3ResourcePane(const CQK3ResourcePane&) = delete;
    CQK3ResourcePane& operator=(const CQK3ResourcePane&) = delete;

    // --- Hooks of the derived panes, in slot order ---
    virtual long LocalPrepareForShow(int64_t) { return 0; }
    // Has the first say on every message of the contents; non-zero ends
    // the handling with that answer.
    virtual long ProcessResourcePaneData(uint32_t, const void*, int64_t, long) { return 0; }
    virtual CQK3ResourceCollection* Collection() = 0;
    virtual long LocalResetAnimations() { return 0; }
    virtual long DerivedPanelContentsResize() { return 0; }
    virtual long SetupFixedGroups() { return 0; }
    virtual long SetupCustomControls() { return 0; }
    // Fills the page objects of a fixed group.
    virtual long UpdateLocalGroupContents(long) { return 0; }
    virtual long AddSpecialGroupContents(long) { return 0; }
    // The add button was clicked.
    virtual long TriggerGroupAdd() { return 0; }
    virtual long LocalGroupSelected(long) { return 0; }
    // The group's tile count; -1 uses the number of page objects.
    virtual long GetGroupContentCount(long) { return -1; }
    virtual long DoLocalPageCleanup() { return 0; }
    // The tile widget of the object (with no parent, or already in the
    // page list); null leaves the object without a tile.
    virtual CWidget* GetWidgetForObject(long, long, CWidget*) { return nullptr; }
    virtual long DoPostConstructionTileUpdates(long, long, CQK2Button*) { return 0; }
    // A click on a control; 2 means it was handled.
    virtual long HandleLocalButton(CQK2Control*) { return 0; }
    // A right click on a control; the derived pane opens the edit menu
    // from here (DoEditMenuForObject).
    virtual long HandleLocalRButton(CQK2Control*) { return 0; }
    virtual void LocalSetModalObjectRef(const gCString&) {}
    virtual gCFRef* ModalDataObject() { return m_pModalObject; }
    virtual long UpdateDerivedResourcePanelStyle(CPixel) { return 0; }
    virtual long GroupSupportsEditMenu(long) { return 1; }
    // A file of the group was deleted (or found gone), respectively
    // renamed: the derived pane forgets or renames what it keeps of it.
    virtual long DoLocalItemDeletion(long, gCFRef*) { return 0; }
    virtual long DoLocalItemRename(long, gCFRef*, const gCString&) { return 0; }
    // The toolbox takes a copy of the file; folder and file names, the
    // latter without extension.
    virtual long AddToToolbox(const gCString&, const gCString&) { return 0; }

    // --- The pane's own operations ---
    long PrepareForShow(long a, long b, int64_t value) override;
    long PrepareForHide(long a, long b, int64_t value) override;
    long DoPostHideOperations(int64_t value) override;
    // A temporary show or hide (value 1) keeps the contents as they are.
    long TemporaryShow(long animate, long redraw, int64_t value, gCCmdTarget* target) override;
    long TemporaryHide(long animate, long redraw, int64_t value) override;
    long PrepareForClearCanvasEnd() override;
    // 22 when a required widget is missing, 24 when a scroll bar cannot be
    // made, or the derived pane's set-up error. 0.
    long SetupContents(int64_t value) override;
    long ProcessContentData(uint32_t code, const void* data, int64_t value, long flag) override;
    long ContentsResized() override;
    long UpdateLocalPanelStyle(CPixel colour) override;
    long HandleLocalButtonClick(CQK2Control* control, int64_t value) override;
    long HandleLocalButtonRightClick(CQK2Control* control, int64_t value) override;

    // A fixed tab at the bottom of the fixed list. 0, or 24.
    long AddFixedGroup(long groupID, uint32_t titleID);
    // Push buttons of the derived pane on the contents' widgets of these ids,
    // each made with its creator value. A button whose widget is missing or
    // will not set up is left out and its widget hidden: the pane works
    // without it. The widget they were looked for in, or nullptr.
    struct SPaneButton
    {
        int32_t m_nID;
        int64_t m_nCreator;
    };
    CWidget* SetupPaneButtons(std::initializer_list<SPaneButton> buttons);
    // Runs the command that asks the painter for a new category, with this
    // pane as the asker. Its result, or 0 without a UI manager.
    long RunAddCategoryCommand(uint32_t command);
    // The category tabs, made again from the collection. 0.
    long UpdateGroupList();
    // Shows a group (ids as above). 0.
    long SelectGroup(long groupID, long redraw);
    // Scrolls the category tabs so the group's tab shows.
    long EnsureGroupVisible(long groupID, long gripPosition);
    // The tiles of the group, made again. 0.
    long UpdatePageContents(long groupID, long redraw);
    long ResetAnimations();
    // Tabs and page made again from the collection as it is, group 1
    // shown; the collection itself is not scanned here.
    long ForceRescan(long redraw);
    void SetModalObjectRef(const gCString& path);
    long HandleButtonDown(CQK2Control* control);
    long HandleButton(CQK2Control* control);
    long HandleRButton(CQK2Control* control);

    // --- Editing the files behind the tiles ---
    // The edit menu of a tile (none in the favourites). 0.
    long DoEditMenuForObject(long index);
    // 2 for a choice of an edit menu that carries its tile; else 0.
    long HandleResourcePaneMenuSelection(long menuID, long itemID);
    // Asks first unless confirmed or Shift is held. 0, or the question's
    // command result when it asked.
    long DeleteObjectFile(long index, long confirmed);
    // With apply 0 opens the rename prompt (the command's result); with 1
    // renames to the name. 0.
    long RenameObjectFile(long index, const gCString& name, long apply);
    // The rename prompt's name check: 1 accepts; 0 refuses, naming the
    // message and the title that tell why.
    static int32_t IsResourceNameValid(CStringPrompt* prompt, gCString name, int32_t& messageID,
                                       int32_t& titleID);
    // The name as a rename takes it: white space, then the characters no
    // file name may take, gone from both ends.
    static gCString TrimmedName(const gCString& name);

    long SelectedGroup() const { return m_nSelectedGroup; }
    long PageObjectCount() const { return m_aPageObjects.GetSize(); }
    gCFRef* PageObject(long index) const;
    long TileCount() const { return m_aTileButtons.GetSize(); }
    CQK2Button* TileButton(long index) const { return m_aTileButtons[index]; }
    long GroupButtonCount() const { return m_aGroupButtons.GetSize(); }
    CQK2Button* GroupButton(long index) const { return m_aGroupButtons[index]; }
    long FixedGroupButtonCount() const { return m_aFixedGroupButtons.GetSize(); }
    CQK2Button* FixedGroupButton(long index) const { return m_aFixedGroupButtons[index]; }
    CWidget* PageList() const { return m_pPageList; }
    CWidget* GroupList() const { return m_pGroupList; }
    CQK3ScrollBar* PageScrollBar() const { return m_pPageScrollBar; }

    // --- Members, in declared order ---
    CQK3ScrollBar* m_pGroupScrollBar = nullptr;
    CQK3ScrollBar* m_pPageScrollBar = nullptr;
    gCArray<gCFRef*> m_aPageObjects;
    int32_t m_nLastGroup = kDefaultGroup;
    gCArray<CQK2Button*> m_aGroupButtons;
    gCArray<CQK2Button*> m_aFixedGroupButtons;
    CWidget* m_pGroupList = nullptr;
    CWidget* m_pGroupArea = nullptr;
    int32_t m_nSelectedGroup = -1;
    gCArray<CQK2Button*> m_aTileButtons;
    CWidget* m_pPageList = nullptr;
    CWidget* m_pPageArea = nullptr;
    gCFRef* m_pModalObject = nullptr;
    int32_t m_fEditMenuAlternate = 0;
    int32_t m_nTilesPerRow = 2;
    CTimer* m_pClickTimer = nullptr;
    CQK2Control* m_pLastClickedControl = nullptr;

    // Two clicks on one tile within this time accept the modal pane.
    static constexpr uint32_t kDoubleClickMs = 500;
    static constexpr uint32_t kDullTint = 0xFFD0D0D0u;
    // The tint of the chosen tile: the interface colour, or light grey where
    // that colour is too dark or too pale to tell the tile from the others.
    static CPixel ChosenTint(CPixel interfaceColour);

protected:
    // The tint of a tab: the colour, or light grey for a dull one (the
    // fixed tabs' test when `fixed`, else the category tabs').
    static CPixel TabTint(CPixel colour, bool fixed);
    // Shrinks a title that does not fit its tab, a point at a time.
    static void FitTitle(CTxWidget* title, CWidget* tab);
    // The plain button of a tab or a tile on the widget; null when it
    // cannot be set up.
    CQK2Button* MakePlainButton(CWidget* widget);
    void DeletePageObjects();
    static void DeleteButtons(gCArray<CQK2Button*>& buttons);
    // The failure message of a delete or rename, carrying the tile.
    long ShowFailure(long index);
    // An answer of the delete question or of the failure message.
    long HandleQuestionAnswer(const void* dialog, int64_t answer);
    // The rename prompt's answer.
    long HandlePromptAnswer(const void* prompt, int64_t textAddress);
    // Opens the folder of the page object in the system's file browser.
    long BrowseObjectFolder(long index);
    // The index of the very file in the group's category, or -1.
    long CategoryIndexOf(long group, const gCFRef& file);
    // The first favourite whose name (without extension, case ignored) is
    // the name: its index, or -1.
    long FavouriteIndexByName(const gCString& name);
    CPixel InterfaceColour() const;
    // A click on a tile chooses its file, makes it a favourite and tints its
    // tile; a second click on the same tile soon after accepts the pane.
    long ChooseTile(CQK2Control* tile);
    // The pane's own popup menu, listed by the text list of the same id.
    long ShowPaneMenu(int32_t menuID);
};
