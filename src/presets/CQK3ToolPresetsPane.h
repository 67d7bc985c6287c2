#pragma once
#include <cstdint>
#include <memory>

#include "CPixel.h"
#include "CQK3ControlPane.h"
#include "gCArray.h"
#include "gCString.h"

class CImage;
class CQK2Control;
class CQK3PresetManager;
class CQK3PopupListControl;
class CQK3ResourceCollection;
class CQK3ScrollBar;
class CQK3ToolPreset;
class CStringPrompt;
class CTextList;
class CWidget;
class gCFolderRef;

// The floating panel of the current tool's presets: one category at a time
// as a scrolling column of tiles, icon and name each. A click applies a
// preset and keeps its tile highlighted until the tool's settings change;
// a tile's menu adds the preset to the toolbox, renames or deletes it. The
// panel follows tool changes and rescans of the preset folders.
class CQK3ToolPresetsPane : public CQK3ControlPane
{
public:
    static constexpr int32_t kPanelID = 112160;
    static constexpr uint32_t kPanelStateID = 0xFF003E84;
    static constexpr long kToggleCommand = 0xB2DFA0B3;
    // The widgets of the contents.
    static constexpr int32_t kCategoryPopupID = 112161;
    static constexpr int32_t kMenuButtonID = 112162;
    static constexpr int32_t kNoPresetsTextID = 112163;
    static constexpr int32_t kShadedAreaID = 112164;
    static constexpr int32_t kCreateButtonID = 112168;
    static constexpr int32_t kListFrameID = 112169;
    static constexpr int32_t kListContentsID = 112170;
    static constexpr int32_t kScrollBarID = 112171;
    // A tile and its children.
    static constexpr int32_t kTileID = 112172;
    static constexpr int32_t kTileIconID = 112173;
    static constexpr int32_t kTileNameID = 112174;
    static constexpr int32_t kTileBadgeID = 112175;
    // The lists: the categories, the panel's menu, a tile's menu.
    static constexpr int32_t kCategoryListID = 112178;
    static constexpr int32_t kPanelMenuID = 100034;
    static constexpr int32_t kTileMenuID = 123102;
    static constexpr int32_t kMenuArrowSetup = 130050;
    // The menus' items and what they carry.
    static constexpr uint32_t kImportItem = 0xB2D05F19;
    static constexpr uint32_t kImportBrushItem = 0xB2DFA143;
    static constexpr uint32_t kSeparatorItem = 0xB2DFA1CE;
    static constexpr uint32_t kAddToToolboxItem = 0xB2D060B3;
    static constexpr uint32_t kDeleteItem = 0xB2D06083;
    static constexpr uint32_t kRenameItem = 0xB2D06084;
    static constexpr uint32_t kIndexKey = 0xB2DFA1D5;
    static constexpr uint32_t kQuestionKey = 0xB2DFA1DA;
    static constexpr uint32_t kFailureQuestion = 0xB2D06080;
    static constexpr uint32_t kFailureText = 0xB2D06081;
    static constexpr uint32_t kOpenFolderLabel = 0xB2D06082;
    static constexpr uint32_t kDeleteQuestionText = 0xB2D06085;
    static constexpr uint32_t kConfirmDeleteLabel = 0xB2D05E23;
    static constexpr uint32_t kCancelLabel = 0xB2D05E0E;
    static constexpr uint32_t kNameTakenTitle = 0xB2D06086;
    static constexpr uint32_t kNameTakenText = 0xB2D06087;
    static constexpr uint32_t kNoCategoriesText = 0xB2D05F15;
    static constexpr uint32_t kNotAppliedText = 0xB2D05EDE;
    static constexpr uint32_t kFileMissingText = 0xB2D05EF0;
    static constexpr uint32_t kToolboxRefusedText = 0xB2D060B7;
    static constexpr uint32_t kFolderNotOpenedText = 0xB2D05EE9;
    static constexpr long kCreatePresetCommand = 0xB2DFA10B;
    static constexpr long kStickerSprayCommand = 0xB2DFA07A;
    static constexpr long kShowYesNoDialog = 0xB2DFA194;
    static constexpr long kShowStringPrompt = 0xB2DFA190;
    // To the pane: the last category of a tool, asked with a record.
    static constexpr uint32_t kLastCategoryQuery = 0xFF001113;
    // The name's room: the tile's width less this; it shrinks a point at a
    // time, at most six times, never below nine points.
    static constexpr long kNameMargin = 45;
    static constexpr long kMostShrinkSteps = 6;
    static constexpr float kSmallestShrinkFrom = 10.0f;
    static constexpr int32_t kMinContentsHeight = 160;

    // What kLastCategoryQuery carries.
    struct SLastCategoryQuery
    {
        int32_t m_nToolCommand = 0;
        gCString m_csCategory;
    };

    CQK3ToolPresetsPane();
    ~CQK3ToolPresetsPane() override;

    // --- The pane's operations ---
    long GetDefaultPositionForPane(CWidget::CPositioner* positioner, CXFormWidget::ERelativeScreen* screen) override;
    long PrepareForShow(long animate, long redraw, int64_t value) override;
    long PrepareForClearCanvasEnd() override;
    long SetupContents(int64_t creator) override;
    long ProcessContentData(uint32_t code, const void* data, int64_t value, long flag) override;
    long HandleLocalButtonClick(CQK2Control* control, int64_t value) override;
    long HandleLocalButtonRightClick(CQK2Control* control, int64_t value) override;
    long ContentsResized() override;
    long UpdateLocalPanelStyle(CPixel colour) override;
    long HandlePopupSelection(long menuID, long itemID) override;

    // --- Its own ---
    // Rebuilds for the current tool; category -1: the tool's last one. 0,
    // 6 without a collection.
    long SetupToolPresets(long redraw, long categoryID);
    // Shows a category: command -1 the current tool, id -1 the last
    // category, a null collection the tool's. 0; 6 when there is none.
    long SelectCategory(long toolCommand, long categoryID, long redraw, CQK3ResourceCollection* collection);
    // Rebuilds the tiles of the shown category. 0; 6 without a collection.
    long UpdateListContents(long redraw, CQK3ResourceCollection* collection);
    long HighlightPreset(const CQK3ToolPreset* preset, long redraw);
    long EnsureItemVisible(long index, CWidget* tile, long redraw);
    gCString GetLastCategoryForTool(long toolCommand, CQK3ResourceCollection* collection);
    long SetLastCategoryForTool(long toolCommand, const gCString& name);
    long ActivatePreset(long index);
    long DeleteObjectFile(long index, long confirmed);
    long RenameObjectFile(long index, const gCString& name, long apply);
    long AddObjectToToolbox(long index);
    // The shown category's folder under the user root; untouched when none
    // is shown.
    long CurrentCategory(gCFolderRef* folder);
    static int32_t IsResourceNameValid(CStringPrompt* prompt, gCString name, int32_t& messageID, int32_t& titleID);

    long PresetCount() const { return m_aPresets.GetSize(); }
    CQK3ToolPreset* Preset(long index) const;
    CQK2Control* Tile(long index) const;
    long TileCount() const { return m_aTiles.GetSize(); }
    long Highlighted() const { return m_nHighlighted; }
    long CategoryID() const { return m_nCategoryID; }
    CWidget* ListFrame() const { return m_pListFrame; }
    CWidget* ListContents() const { return m_pListContents; }
    CQK3ScrollBar* ScrollBar() const { return m_pScrollBar; }
    CTextList* CategoryList() const { return m_pCategoryList; }
    CQK3PopupListControl* CategoryPopup() const { return m_pCategoryPopup; }
    CPixel TileColour() const { return m_clrTile; }

private:
    CQK3PresetManager* Manager() const;
    CQK3ResourceCollection* CurrentCollection(long create) const;
    void ClearTiles();
    void MakeTile(long index, CQK3ResourceCollection* collection, long& top);
    void FitName(CWidget* tile);
    void ShowIcon(CWidget* tile, CQK3ToolPreset& preset);
    // The tool's picture of the command, looked up once per rebuild.
    CImage* ToolPicture(long command);
    long ShowFailure(long index);
    long HandleQuestionAnswer(const void* data, int64_t answer);
    long HandleTileMenu(long itemID);
    long ShowPanelMenu();
    static CPixel TileColourFor(CPixel panel);
    void SetControlsActive(long active);

    gCArray<CQK3ToolPreset*> m_aPresets;
    gCArray<CQK2Control*> m_aTiles;
    int32_t m_nHighlighted = -1;
    CWidget* m_pListFrame = nullptr;
    CWidget* m_pListContents = nullptr;
    CQK3ScrollBar* m_pScrollBar = nullptr;
    CTextList* m_pCategoryList = nullptr;
    int32_t m_nCategoryID = -1;
    CQK3PopupListControl* m_pCategoryPopup = nullptr;
    CPixel m_clrTile{0xFFD0D0D0u};
    // The panel menu as last shown: the resource's items and the pane's.
    std::unique_ptr<CTextList> m_pPanelMenu;
    // The last tool picture looked up: its command and the pool's image.
    long m_nPictureCommand = -1;
    CImage* m_pToolPicture = nullptr;
};
