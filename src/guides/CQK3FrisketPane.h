#pragma once
#include <cstdint>

#include "CQK3ResourcePane.h"
#include "gCArray.h"

class CFrisketWidget;
class CQK3FrisketManager;
class CQK3PushButton;
class CTxWidget;
class CWidget;
class gCFRef;

// The stencil pane: the stencil collection's categories as tabs below two
// fixed groups, the stencils lying on the canvas (one tile each, with its
// thumbnail and, fading in under the pointer, a visibility and a menu
// button) and the favourites. A click on a file tile loads its stencil;
// dragging a file tile out of the pane puts the new stencil under the
// pointer and places it in the same drag. The guides category starts with
// the ruler entry, which stands for a new ruler rather than a file.
//
// Interface thread only.
class CQK3FrisketPane : public CQK3ResourcePane
{
public:
    static constexpr int32_t kPanelID = 124000;
    static constexpr uint32_t kPersistencyTag = 0xFF003E94;
    // The group of the stencils on the canvas.
    static constexpr int32_t kCanvasGroup = 10;
    static constexpr uint32_t kCanvasGroupTitle = 0xB2D05F5A;

    // --- The tiles and their parts ---
    static constexpr int32_t kFileTileID = 124010;
    static constexpr int32_t kStencilTileID = 124011;
    static constexpr int32_t kFileTitleID = 124012;
    static constexpr int32_t kFilePictureID = 124013;
    static constexpr int32_t kThumbnailID = 124016;
    static constexpr int32_t kHolderID = 124020;
    static constexpr int32_t kVisibilityButtonID = 124021;
    static constexpr int32_t kStencilMenuButtonID = 124022;
    static constexpr int32_t kBadgeID = 124114;
    static constexpr int32_t kRulerPictureID = 124030;
    // The pane's own buttons: its menu and adding a stencil file.
    static constexpr int32_t kPaneMenuButtonID = 124025;
    static constexpr int32_t kAddStencilButtonID = 124026;
    // What the buttons are made with: the menu arrow, the eye shown and
    // shut.
    static constexpr int64_t kMenuArrow = 130050;
    static constexpr int64_t kVisibilityIcons = 130053;
    // A tile's user data 0 and its buttons' hold its index; a button
    // widget's user data 5 holds its icon (1 the hidden one).
    static constexpr long kDataIndex = 0;
    static constexpr long kDataIcon = 5;

    // --- Texts, menus and commands ---
    static constexpr uint32_t kRulerReferenceText = 278;
    static constexpr uint32_t kGuidesCategoryText = 232;
    static constexpr uint32_t kVisibilityText = 0xB2D05F6C;
    static constexpr uint32_t kRulerTitleText = 0xB2D06019;
    static constexpr int32_t kPaneMenuID = 100021;
    static constexpr int32_t kStencilMenuID = 51200;
    static constexpr uint32_t kItemHidden = 0xB2D05F66;
    static constexpr uint32_t kItemModes[3] = {0xB2D05F5E, 0xB2D05F5D, 0xB2D05F5F};
    static constexpr uint32_t kItemsNotForRulers[2] = {0xB2D05F62, 0xB2D05F63};
    static constexpr long kCreateRuler = long(0xB2DFA105);
    static constexpr long kAddStencilCategory = long(0xB2DFA106);
    static constexpr long kSetPanelSoloMode = long(0xB2DFA19C);
    static constexpr long kCreateRulerAtPoint = long(0xB2DFA1AD);
    static constexpr long kLoadStencilFromStream = long(0xB2DFA1CA);

    // --- Drags and titles ---
    // The pointer may wander this far on each axis before a press drags.
    static constexpr int32_t kDragSlop = 4;
    // A title is shrunk to leave this margin in its tile, a size at a time,
    // at most kMostTitleSteps times and never below kLeastTitleSize.
    static constexpr long kTitleMargin = 6;
    static constexpr long kLeastTitleSize = 10;

    // The information of UpdateActiveCategory: a stencil and its index
    // (-1: found from the stencil).
    struct SActiveInfo
    {
        long m_nIndex = -1;
        CFrisketWidget* m_pStencil = nullptr;
    };

    CQK3FrisketPane();
    ~CQK3FrisketPane() override;

    // --- The resource pane's hooks ---
    long HandleLocalButtonDown(CQK2Control* control, int64_t value) override;
    long LocalPrepareForShow(int64_t value) override;
    long ProcessResourcePaneData(uint32_t id, const void* data, int64_t value, long flag) override;
    CQK3ResourceCollection* Collection() override;
    long SetupFixedGroups() override;
    long SetupCustomControls() override;
    long AddSpecialGroupContents(long group) override;
    long TriggerGroupAdd() override;
    long LocalGroupSelected(long group) override;
    long GetGroupContentCount(long group) override;
    long DoLocalPageCleanup() override;
    CWidget* GetWidgetForObject(long group, long index, CWidget* parent) override;
    long DoPostConstructionTileUpdates(long group, long index, CQK2Button* button) override;
    long HandleLocalButton(CQK2Control* control) override;
    long HandleLocalRButton(CQK2Control* control) override;
    long UpdateDerivedResourcePanelStyle(CPixel colour) override;
    long GroupSupportsEditMenu(long group) override { return group == kCanvasGroup ? 0 : 1; }

    // --- The stencils on the canvas ---
    // Rebuilds the tiles of one stencil (info) or the whole page (null),
    // only while tile updates are on, there is a manager and the stencils
    // are shown; unless forced, only while the pane is visible.
    long UpdateActiveCategory(const SActiveInfo* info, long redraw, long force);
    // The eye of the stencil's tile: shut at full opacity while it is
    // hidden.
    long UpdateFrisketVisibilityIcon(CFrisketWidget* stencil, long index, CQK3PushButton* button, long animate);
    // Shows a shown stencil's tile hidden and the other way round.
    long ToggleFrisketActive(long index);
    // Heartbeat of a stencil tile's button holder: its buttons fade in
    // while the pointer is over it.
    static long ActiveFrisketControlHolderHeart(void* pane, CWidget* holder);

    // --- The file tiles ---
    long ConstructButtonThumbnail(CWidget* tile, long index);
    long ConstructButtonThumbnailFromFrisket(CWidget* tile, long index);
    // A file tile pressed: a click loads its stencil, a drag out of the
    // pane places a new stencil under the pointer.
    long HandleWellButton(CQK2Control* control);
    // Whether the page object at the index is the ruler entry.
    bool IsRulerEntry(long index) const;

    // --- Lookups ---
    CQK3FrisketManager* Manager() const;
    long StencilCount() const;
    CFrisketWidget* StencilAt(long index) const;
    // The stencil's place in the list the interface hands out; -1 when it
    // is not there.
    long IndexOfStencil(const CFrisketWidget* stencil) const;
    long UpdateFlag() const { return m_fUpdate; }
    long ButtonCount() const { return m_aButtons.GetSize(); }
    CQK3PushButton* Button(long index) const { return m_aButtons[index]; }

private:
    // 1 for the guides category shown (its stencils guide strokes), else 0.
    long ModeForSelectedCategory();
    // The tile whose user data 0 is the index; null when none.
    CWidget* TileForIndex(long index) const;
    // The push button on the tile's visibility widget; null when none.
    CQK3PushButton* VisibilityButton(CWidget* tile) const;
    // A push button on the widget with the pane as target, listed with the
    // pane's buttons; null when it cannot be made.
    CQK3PushButton* MakeTileButton(CWidget* widget, int64_t creator);
    long PopupStencilMenu(CFrisketWidget* stencil);
    long Command(long id, int64_t value);

    // The push buttons of the page's tiles, owned.
    gCArray<CQK3PushButton*> m_aButtons;
    // Tile updates for stencil changes run only while set.
    int32_t m_fUpdate = 1;
};
