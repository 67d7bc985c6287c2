#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CPixel.h"
#include "CQK3ControlPane.h"
#include "CQK3MenuInfo.h"
#include "CQK3SwatchManager.h"
#include "gCArray.h"
#include "gCString.h"

class CBackdrop;
class CImWidget;
class CTextList;
class CProjectInfo;
class CQK2Control;
class CQK2Reference;
class CQK3ScrollBar;
class CQK3SwatchInfo;
class CQK3TextEdit;
class CQK4Toolbox;
class CQK4ToolboxObject;
class CTxEdWidget;
class CWidget;

// The toolbox panel: the toolbox's objects as a scrolling list of blocks,
// one per kind, sorted by their titles, each under a header that folds it.
// An item shows the object's picture, its name and a pin button that puts it
// on the workbench; the block of kind 1 holds the painting's swatches as a
// grid of chips or, with names shown, as named rows, with the plus widget
// last.
//
// The panel keeps no model data: an item's widget holds the object's unique
// id (user data 0), its kind (1) and, for layers, stencils and references,
// the unique id of what it stands for (3); every change of the toolbox
// reaches it as a message, after which items are added, renamed, removed or
// the list rebuilt. Whatever a click or a menu needs is looked up again by
// unique id when it is needed, so that an object deleted meanwhile (while a
// menu was open) is never touched.
//
// Files: CQK4ToolboxPanel.cpp set-up, showing, messages and pictures;
// CQK4ToolboxPanelList.cpp blocks, items, layout and scrolling;
// CQK4ToolboxPanelSwatches.cpp the swatch block and the name editor;
// CQK4ToolboxPanelClicks.cpp clicks and menus.
//
// Interface thread only.
class CQK4ToolboxPanel : public CQK3ControlPane
{
public:
    static constexpr int32_t kPanelID = 150550;
    static constexpr uint32_t kPanelStateID = 0xFF003EA1;
    static constexpr int32_t kMinimumHeight = 160;

    // The contents' widgets.
    static constexpr int32_t kShadedAreaID = 150299;
    static constexpr int32_t kListViewID = 150551;
    static constexpr int32_t kListID = 150552;
    static constexpr int32_t kScrollBarID = 150553;
    static constexpr int32_t kMenuButtonID = 150555;
    static constexpr int32_t kAddSwatchButtonID = 150556;
    static constexpr int32_t kNameEditID = 119045;
    // A block and its parts.
    static constexpr int32_t kBlockID = 150570;
    static constexpr int32_t kHeaderID = 150571;
    static constexpr int32_t kBlockContentID = 150572;
    static constexpr int32_t kTitleID = 150573;
    static constexpr int32_t kIndicatorID = 150574;
    // An item and its parts.
    static constexpr int32_t kItemID = 150560;
    static constexpr int32_t kPictureID = 150561;
    static constexpr int32_t kNameID = 150562;
    static constexpr int32_t kPinButtonID = 150564;
    static constexpr int32_t kPinIndicatorID = 150565;
    // A swatch and its parts; the plus widget is a swatch widget of its own
    // id carrying the plus sign (a mask of the same id).
    static constexpr int32_t kSwatchID = 119030;
    static constexpr int32_t kChipID = 119031;
    static constexpr int32_t kLabelID = 119032;
    static constexpr int32_t kListPartID = 119033;
    static constexpr int32_t kPlusID = 119052;

    // The push buttons' set-up values: the menu arrow, the plus label.
    static constexpr int32_t kMenuArrow = 130050;
    static constexpr uint32_t kPlusText = 0xB2D060B1;
    // Texts: the pin button's tip, an unnamed swatch's name.
    static constexpr uint32_t kPinTipText = 0xB2D060B5;
    static constexpr uint32_t kUnnamedText = 0xB2D05F1D;

    // Widget user data: an item's or swatch's unique id, a block's, header's
    // or item's kind, a block's collapsed flag, and the unique id of what a
    // layer, stencil or reference item stands for.
    static constexpr uint32_t kDataUID = 0;
    static constexpr uint32_t kDataKind = 1;
    static constexpr uint32_t kDataCollapsed = 2;
    static constexpr uint32_t kDataGuide = 3;
    // The item's user object: its pin button. The block's: the plus widget.
    static constexpr uint32_t kObjectPin = 1;
    static constexpr uint32_t kObjectPlus = 0;
    // The kind of the swatch block.
    static constexpr long kSwatchKind = 1;

    // Menus and their entries.
    static constexpr int32_t kPanelMenu = 150557;
    static constexpr int32_t kSwatchMenu = 119050;
    static constexpr int32_t kSwatchMenuList = 119051;
    static constexpr int32_t kLayerMenu = 10058;
    static constexpr int32_t kReferenceMenu = 10060;
    static constexpr int32_t kStencilMenu = 10062;
    static constexpr int32_t kObjectMenu = 150563;
    static constexpr int32_t kStencilSubMenus[2] = {51202, 51203};
    static constexpr uint32_t kItemPin = 0xB2D060B5;
    static constexpr uint32_t kItemRemove = 0xB2D060B4;
    static constexpr uint32_t kItemGuideGreyed = 0xB2D060B3;
    static constexpr uint32_t kItemAddLayer = 0xB2DFA15F;
    static constexpr uint32_t kItemExpandAll = 0xB2D05F9C;
    static constexpr uint32_t kItemCollapseAll = 0xB2D05F9D;
    static constexpr uint32_t kItemDeleteSwatch = 0xB2D05F1E;
    static constexpr uint32_t kItemRenameSwatch = 0xB2D05F1F;
    static constexpr uint32_t kSeparatorCommand = 0xB2DFA1CE;
    static constexpr uint32_t kSeparator = 0xB2D05E19;
    // The toolbox entries the panel menu gains once.
    static constexpr uint32_t kCmdSaveToolbox = 0xB2DFA15A;
    static constexpr uint32_t kCmdLoadToolbox = 0xB2DFA15B;
    static constexpr uint32_t kCmdClearToolbox = 0xB2DFA15C;
    static constexpr uint32_t kCmdToolboxHelp = 0xB2DFA200;
    static constexpr uint32_t kCmdSwatchesWithNames = 0xB2DFA0D9;
    static constexpr uint32_t kCmdAddLocalSwatch = 0xB2DFA0D0;
    // The menus' custom data: the object's or swatch's unique id, and the
    // layer index or the guide's unique id.
    static constexpr uint32_t kKeyObject = 0xB2DFA206;
    static constexpr uint32_t kKeyTarget = 0xB2DFA1D5;

    // Layout.
    static constexpr long kThumbSize = 30;
    static constexpr float kNameFontSize = 14.0f;
    // A name never shrinks below this, nor more than kNameSteps points.
    static constexpr float kNameMinFontSize = 10.0f;
    static constexpr int kNameSteps = 6;
    static constexpr long kItemNameRightSpace = 60;
    // Where the resource puts an item's name at full size.
    static constexpr long kItemNameTop = 10;
    static constexpr long kSwatchNameRightSpace = 35;
    static constexpr long kSwatchLabelTop = 6;
    static constexpr long kGridMargin = 4;
    static constexpr long kGridColumns = 8;
    static constexpr long kGridCell = 22;
    static constexpr long kRowHeight = 30;
    static constexpr long kChipListX = 5;
    static constexpr uint32_t kListColour = 0xFFE6E6E6u;
    static constexpr uint32_t kGridColour = 0xFFFFFFFFu;
    static constexpr uint32_t kPlusChipColour = 0xFFAAAAAAu;
    static constexpr uint32_t kUnnamedOpacity = 80;
    static constexpr uint32_t kNameOpacity = 170;
    static constexpr uint32_t kPlusOpacity = 180;
    static constexpr float kPlusRollover = 230.0f;
    // The longest swatch name the editor takes, in UTF-16 units.
    static constexpr long kMaxNameLength = 255;
    static constexpr uint32_t kKeyEnter = 3;

    CQK4ToolboxPanel();
    ~CQK4ToolboxPanel() override;

    // --- Overrides ---
    long GetDefaultPositionForPane(CWidget::CPositioner* positioner,
                                   CXFormWidget::ERelativeScreen* relative) override;
    long PrepareForShow(long, long, int64_t) override;
    long PrepareForHide(long, long, int64_t) override;
    // 0; 6 without a toolbox; 24 when the list's widgets are missing or
    // the scroll bar cannot be made.
    long SetupContents(int64_t creator) override;
    long ProcessContentData(uint32_t id, const void* data, int64_t value, long flag) override;
    long HandleLocalButtonDown(CQK2Control* control, int64_t value) override;
    long HandleLocalButtonClick(CQK2Control* control, int64_t value) override;
    long HandleLocalButtonRightClick(CQK2Control* control, int64_t value) override;
    long ContentsResized() override;
    long UpdateLocalPanelStyle(CPixel colour) override;
    long HandlePopupSelection(long menu, long entry) override;

    // --- Blocks and items (CQK4ToolboxPanelList.cpp) ---
    long RebuildListContents(long redraw);
    // 0; 24 when the item or its block cannot be made.
    long AddItem(CQK4ToolboxObject* object, long scrollTo, long ensureVisible);
    // Every item of the unique id (-1: all).
    long RemoveItem(long uid, long redraw);
    CWidget* GetBlockForType(long kind, long create);
    // 6 without the block or its contents.
    long RemoveBlock(long kind, CWidget* block, long redraw, long onlyWhenEmpty);
    long LayoutBlockContents(long kind, CWidget* block, long reposition);
    long PositionListContents(long redraw, long fromKind);
    long SetScrollingPaneHeight(long height, long redraw);
    long ToggleBlockCollapsed(long kind, long redraw);
    long EnsureItemVisible(CQK2Control* control, long redraw);
    long AddWidgetToTypeBlock(long kind, CWidget* item, CWidget* block);
    // The item widget of the unique id; null when none.
    CWidget* GetBaseForItemUID(long uid) const;
    // 6 without the item or the object; 8 without the name text.
    long UpdateObjectName(long uid, long redraw, CWidget* item, CQK4ToolboxObject* object);
    long UpdateItemWorkbenchPin(long uid, long redraw, CWidget* item, CQK4ToolboxObject* object);

    // --- Pictures (CQK4ToolboxPanel.cpp) ---
    long UpdateActiveLayerObject(long layerIndex);
    long UpdateLayerThumb(long redraw, long resize, CProjectInfo* info);
    long UpdateLayerThumbSizes(CProjectInfo* info, long redraw);
    long UpdateRefContents(CQK2Reference* reference, long redraw);
    long UpdateStencil(uint32_t stencilUID, long redraw);
    // The item of kind 4 standing for the reference of the id; null when none.
    CWidget* GetReferenceObjectWithUID(uint32_t referenceUID) const;

    // --- Swatches (CQK4ToolboxPanelSwatches.cpp) ---
    long SetupSwatches(long reposition);
    CQK2Control* AddSwatchWidget(CQK3SwatchInfo* swatch);
    CQK2Control* AddSwatchPlusWidget(CWidget* block);
    long UpdateSwatchContents(CQK3SwatchInfo* swatch, CQK2Control* control, long redraw);
    long RemoveSwatchWidget(const CQK3SwatchManager::CSwatchRetriever* which, long redraw, long relayout);
    long RemoveAllSwatches(long redraw);
    CQK2Control* WidgetForSwatchByUID(long uid) const;
    long LayoutSwatchBlockContents(CWidget* block);
    long EnsureSwatchVisible(long uid, CQK2Control* control, long redraw);
    // 22 without the name editor.
    long ShowEditForSwatch(long uid, long redraw);
    // The swatch manager's refusal, 22 without the name editor; else 0.
    long HideNameEdit(long commit, long redraw);
    static long EditMessage(void* pane, CWidget* widget, uint32_t id, void* data, uint64_t value);
    static long EditKey(void* pane, CWidget* widget, CWidget*& handled, uint32_t key);
    // What a typed name is kept as: the placeholder or nothing is "%%".
    static gCString NameFromTyped(const gCString& typed, const gCString& placeholder);
    bool NameEditOpen() const { return m_fEditOpen; }
    long EditedSwatch() const;
    // Whether swatches show with their names.
    long NamesShown() const;

    // --- Lookups ---
    CQK2Control* ItemControlForUID(long uid) const;
    // The item's object, looked up by its unique id; null when gone.
    CQK4ToolboxObject* ObjectOfItem(const CWidget* item) const;
    static long KindOf(const CWidget* widget);
    static long UIDOf(const CWidget* widget);
    static CQK3SwatchManager* Swatches();
    // The toolbox of the UI manager; null when none.
    static CQK4Toolbox* TheToolbox();
    // The height of a layer picture for the painting, fitted in 30 x 30.
    static gCRect FitThumb(long width, long height);

    // --- Members, in declared order ---
    CQK4Toolbox* m_pToolbox = nullptr;
    CWidget* m_pListView = nullptr;
    CWidget* m_pList = nullptr;
    gCArray<CWidget*> m_aBlocks;
    std::unique_ptr<CQK3ScrollBar> m_pScrollBar;
    gCArray<CQK2Control*> m_aItemControls;
    gCArray<CQK2Control*> m_aSwatchControls;
    CQK2Control* m_pActiveLayerItem = nullptr;
    int32_t m_fSuspendRedraw = 0;
    CQK3TextEdit* m_pNameEdit = nullptr;

protected:
    // While a toolbox file loads, holds the window's redraws back for as
    // long as one list operation runs.
    class CListOperation
    {
    public:
        explicit CListOperation(CQK4ToolboxPanel& panel);
        ~CListOperation();
        CListOperation(const CListOperation&) = delete;
        CListOperation& operator=(const CListOperation&) = delete;

    private:
        CBackdrop* m_pHeld = nullptr;
    };

    void Redraw();
    long Command(uint32_t id, int64_t value, gCCmdTarget* target);
    static gCString TableText(uint32_t id);
    static gCPoint OffsetIn(const CWidget* widget, const CWidget* ancestor);
    CTxEdWidget* NameEditor() const;
    void PlaceNameEdit();
    // Deletes the control and takes its widget out of the tree.
    void DeleteControl(CQK2Control* control);
    void Detach(CWidget* widget);
    void FreeDetached();
    // Deletes every control of the array whose widget lies in the contents
    // (null: every control).
    void DeleteControlsIn(gCArray<CQK2Control*>& controls, const CWidget* contents);
    void DeleteHeaderButtons(long kind);
    // Every item control goes; their widgets are kept for the next build.
    void SpareAllItems();
    // A kept item of the kind, or a new one from the resource; null when
    // none can be made.
    CWidget* NewItemWidget(long kind);
    // Shows a menu of the item's object, whose unique id the menu carries;
    // the object is not touched after the menu returns.
    long ShowItemMenu(CQK2Control* control);
    long ShowPanelMenu(CWidget* anchor);
    long ShowSwatchMenu(CQK2Control* control);
    long TogglePin(CQK4ToolboxObject* object);
    // The value of the shown menu's custom record of the key.
    bool MenuValue(uint32_t key, int64_t& value) const;
    // The toolbox, taken again from the UI manager.
    CQK4Toolbox* Box();

    bool m_fEditOpen = false;
    // Set while RebuildListContents adds the items.
    bool m_fRebuilding = false;
    // Whether the shared lists were extended this run.
    bool m_fPanelMenuExtended = false;
    bool m_fLayerMenuExtended = false;
    // The lists of the reference and stencil menus, refilled at each opening.
    std::unique_ptr<CTextList> m_pGuideMenu;
    int m_nHandlerDepth = 0;
    // Items of earlier builds, out of the tree and without their controls,
    // by kind: a rebuild takes them again rather than reading the item's
    // resource for every object.
    std::vector<std::pair<long, std::unique_ptr<CWidget>>> m_aSpareItems;
    std::vector<std::unique_ptr<CQK2Control>> m_aDetachedControls;
    std::vector<std::unique_ptr<CWidget>> m_aDetached;
};
