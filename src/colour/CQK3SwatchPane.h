#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CPixel.h"
#include "CQK3ControlPane.h"
#include "CQK3SwatchManager.h"
#include "gCArray.h"
#include "gCString.h"

class CQK2Control;
class CQK3ScrollBar;
class CQK3SwatchInfo;
class CQK3TextEdit;
class CQK4ToolboxFace;
class CTxEdWidget;
class CWidget;

// The swatch panel: the swatch manager's two sets as a scrolling list of
// blocks, the global block first (no header, never collapsed) and then the
// painting's block under a header that collapses it. A block shows its
// swatches as a grid of chips (8 to a row) or, with names shown, as rows of
// 30 pixels; the plus widget at its end adds the current colour to its set.
//
// The pane keeps no swatch data: each swatch widget holds only its unique
// id (user data 0) and set (user data 1), and every change of the sets
// reaches it as a message from the swatch manager, after which it adds,
// updates, removes or rebuilds widgets. A name is typed in place into the
// name editor, laid over the swatch's row while it is open; the main menu
// is disabled meanwhile.
//
// The files: CQK3SwatchPane.cpp set-up, messages, clicks and menus;
// CQK3SwatchPaneLayout.cpp blocks, buttons, layout and scrolling;
// CQK3SwatchPaneEdit.cpp renaming in place.
//
// Interface thread only.
class CQK3SwatchPane : public CQK3ControlPane
{
public:
    static constexpr int32_t kPanelID = 119001;
    static constexpr uint32_t kPanelStateID = 0xFF003E93;
    static constexpr int32_t kMinimumHeight = 160;

    // The contents' widgets.
    static constexpr int32_t kFrameID = 119003;
    static constexpr int32_t kShadedAreaID = 150299;
    static constexpr int32_t kAddGlobalButtonID = 119015;
    static constexpr int32_t kMenuButtonID = 119016;
    static constexpr int32_t kListContainerID = 119020;
    static constexpr int32_t kListContentID = 119021;
    static constexpr int32_t kScrollBarID = 119022;
    static constexpr int32_t kNameEditID = 119045;
    // A block and its parts.
    static constexpr int32_t kBlockID = 119010;
    static constexpr int32_t kHeaderID = 150571;
    static constexpr int32_t kBlockContentID = 150572;
    static constexpr int32_t kTitleID = 150573;
    static constexpr int32_t kIndicatorID = 150574;
    // A swatch and its parts; the plus widget is a swatch widget of its own
    // id, with the plus sign (a mask widget of the same id) on its chip.
    static constexpr int32_t kSwatchID = 119030;
    static constexpr int32_t kChipID = 119031;
    static constexpr int32_t kLabelID = 119032;
    static constexpr int32_t kListPartID = 119033;
    static constexpr int32_t kPlusID = 119052;
    // The push buttons' set-up values: the plus label, the menu arrow.
    static constexpr uint32_t kPlusText = 0xB2D060B1;
    static constexpr int32_t kMenuArrow = 130050;
    // Texts: an unnamed swatch's name, the painting block's title.
    static constexpr uint32_t kUnnamedText = 0xB2D05F1D;
    static constexpr uint32_t kLocalTitleText = 0xB2D060BB;
    // Menus: the button's swatch menu, a global and a local swatch's menu,
    // and their items.
    static constexpr int32_t kSwatchMenuID = 100039;
    static constexpr int32_t kGlobalMenuID = 119050;
    static constexpr int32_t kLocalMenuID = 119051;
    static constexpr uint32_t kItemDelete = 0xB2D05F1E;
    static constexpr uint32_t kItemRename = 0xB2D05F1F;
    static constexpr uint32_t kItemCopyToLocal = 0xB2D060B3;
    static constexpr uint32_t kItemPin = 0xB2D060B5;
    // Commands.
    static constexpr uint32_t kCmdAddGlobal = 0xB2DFA0CF;
    static constexpr uint32_t kCmdAddLocal = 0xB2DFA0D0;
    static constexpr uint32_t kCmdAddLocalSwatch = 0xB2DFA1C4;

    // Widget user data: a swatch's unique id, the set of a swatch, block,
    // header or plus widget, and a block's collapsed flag.
    static constexpr uint32_t kDataUID = 0;
    static constexpr uint32_t kDataSet = 1;
    static constexpr uint32_t kDataCollapsed = 2;

    // The layout: the list rows, the grid chips and the label's fitting.
    static constexpr long kRowHeight = 30;
    static constexpr long kListMargin = 1;
    static constexpr long kGridMargin = 4;
    static constexpr long kGridColumns = 8;
    static constexpr long kGridCell = 22;
    static constexpr long kChipListX = 5;
    static constexpr long kNameFontSize = 14;
    static constexpr long kNameMinFontSize = 9;
    static constexpr long kNameRightSpace = 35;
    // Where the resource puts the label of a name at full size.
    static constexpr long kLabelTop = 6;
    static constexpr uint32_t kListColour = 0xFFE6E6E6u;
    static constexpr uint32_t kGridColour = 0xFFFFFFFFu;
    static constexpr uint32_t kPlusChipColour = 0xFFAAAAAAu;
    static constexpr uint32_t kUnnamedOpacity = 80;
    static constexpr uint32_t kNameOpacity = 170;
    static constexpr uint32_t kPlusOpacity = 180;
    static constexpr float kPlusRollover = 230.0f;
    // The longest name the editor takes, in UTF-16 units: a name is one
    // line of a swatch file and of a row.
    static constexpr long kMaxNameLength = 255;
    static constexpr uint32_t kKeyEnter = 3;

    CQK3SwatchPane();
    ~CQK3SwatchPane() override;

    // --- Overrides, in slot order ---
    long GetDefaultPositionForPane(CWidget::CPositioner* positioner,
                                   CXFormWidget::ERelativeScreen* relative) override;
    long PrepareForShow(long, long, int64_t) override;
    long PrepareForHide(long, long, int64_t) override;
    long PrepareForClearCanvasEnd() override;
    long SetupContents(int64_t creator) override;
    long ProcessContentData(uint32_t id, const void* data, int64_t value, long flag) override;
    long HandleLocalButtonClick(CQK2Control* control, int64_t value) override;
    long HandleLocalButtonRightClick(CQK2Control* control, int64_t value) override;
    long ContentsResized() override;
    long UpdateLocalPanelStyle(CPixel colour) override;
    long HandlePopupSelection(long menu, long item) override;

    // --- Blocks, buttons, layout and scrolling (CQK3SwatchPaneLayout.cpp) ---
    // Rebuilds set 0, set 1 or both (2) from the swatch manager.
    long SetupSwatches(long set, long redraw);
    // The buttons of set 0 or 1; null for another set.
    gCArray<CQK2Control*>* ArrayForSwatchLocation(long set);
    // Deletes the buttons of set 0, 1 or both (-1) and restacks; the blocks
    // stay. 0.
    long RemoveAllSwatches(long set, long redraw);
    // The button of the swatch in its set's block (made when needed); null
    // when it cannot be made.
    CQK2Control* AddSwatchWidget(CQK3SwatchInfo* swatch);
    // 6 when the block or its content is missing; 0 for another set.
    long LayoutBlockContents(long set, CWidget* block, long reposition);
    // Stacks the blocks from the set's block on (-1: all). 0.
    long PositionListContents(long redraw, long set);
    long SetScrollingPaneHeight(long height, long redraw);
    // One swatch ({id, -1}) or a set ({-1, set}): 6 for a null record.
    long RemoveSwatchWidget(const CQK3SwatchManager::CSwatchRetriever* which, long redraw,
                            long relayout);
    CQK2Control* WidgetForSwatchByUID(long uid);
    long UpdateSwatchContents(CQK3SwatchInfo* swatch, CQK2Control* control, long redraw);
    long EnsureSwatchVisible(long uid, CQK2Control* control, long redraw);
    long ToggleBlockCollapsed(long set, long redraw);
    CWidget* GetBlockForLocation(long set, long create);
    long AddSwatchPlusWidget(long set, CWidget* block);
    long RemoveBlock(long set, CWidget* block, long redraw, long onlyWhenEmpty);

    // --- Renaming in place (CQK3SwatchPaneEdit.cpp) ---
    // 22 without a name editor; else 0.
    long ShowEditForSwatch(long uid, long redraw);
    // Lays the open editor over its swatch's row again (after a scroll),
    // leaving what is typed.
    void PlaceNameEdit();
    // The swatch manager's refusal (6: the swatch went meanwhile), 22
    // without a name editor; else 0.
    long HideNameEdit(long commit, long redraw);
    static long EditMessage(void* pane, CWidget* widget, uint32_t id, void* data, uint64_t value);
    static long EditKey(void* pane, CWidget* widget, CWidget*& handled, uint32_t key);
    // What a typed name is kept as: no line breaks, at most kMaxNameLength
    // units, and the placeholder or nothing as no name ("%%").
    static gCString NameFromTyped(const gCString& typed, const gCString& placeholder);
    // Whether the name editor is open, and over which swatch.
    bool NameEditOpen() const { return m_fEditOpen; }
    long EditedSwatch() const;

    // --- Members, in declared order ---
    CWidget* m_pListContainer = nullptr;
    CWidget* m_pListContent = nullptr;
    std::unique_ptr<CQK3ScrollBar> m_pScrollBar;
    gCArray<CQK2Control*> m_aGlobalControls;
    gCArray<CQK2Control*> m_aLocalControls;
    gCArray<CWidget*> m_aBlocks;
    int32_t m_fNoScroll = 0;
    int32_t m_fNoEdit = 0;
    int32_t m_nMenuSwatch = -1;
    CQK3TextEdit* m_pNameEdit = nullptr;

    // The swatch manager; null when there is none.
    static CQK3SwatchManager* Swatches();
    // The toolbox and its board; null when there is none.
    static CQK4ToolboxFace* Toolbox();
    // Whether swatches show with their names (the list) or not (the grid).
    long NamesShown() const;

protected:
    long Command(uint32_t id, int64_t value);
    void Redraw();
    // The set of a swatch, plus or header widget; -1 without a widget.
    static long SetOf(const CWidget* widget);
    static long UIDOf(const CWidget* widget);
    // The top-left of the widget in the coordinates of one of its
    // ancestors (the ancestor's own top-left is 0, 0).
    static gCPoint OffsetIn(const CWidget* widget, const CWidget* ancestor);
    // The text of the table; empty when there is none.
    static gCString TableText(uint32_t id);
    // Deletes the control and detaches its widget.
    void DeleteSwatchControl(CQK2Control* control);
    // Takes the widget out of the tree, to be deleted by FreeDetached.
    void Detach(CWidget* widget);
    // Deletes the detached widgets unless a handler of the pane runs.
    void FreeDetached();
    CTxEdWidget* NameEditor() const;

    // Set while the editor is open: it holds the modal count and the menus.
    bool m_fEditOpen = false;
    // How many click and menu handlers of the pane run, and the widgets
    // taken out of the tree meanwhile.
    int m_nHandlerDepth = 0;
    std::vector<std::unique_ptr<CWidget>> m_aDetached;
};
