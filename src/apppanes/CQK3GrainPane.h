#pragma once
#include <cstdint>

#include "CQK3ResourcePane.h"

class CQK3CanvasPresetManagerFace;
class CTxWidget;

// The modal picker of paper grains: the categories of the canvas preset
// manager's grain collection as tabs beside the favourites, each grain
// picture as a tile (a scaled copy, the file's name, a lock for grains that
// came with the application). A click on a tile chooses its grain and makes
// it a favourite; a second click on the same tile soon after closes the
// picker, and whoever opened it hears the chosen file. The buttons under
// the page add a grain picture to the category and open the pane's menu.
//
// The pane keeps no grain picture of its own: each tile holds only its
// copy scaled to the tile.
//
// Interface thread only.
class CQK3GrainPane : public CQK3ResourcePane
{
public:
    static constexpr int32_t kPanelID = 124500;
    // The tile and its parts.
    static constexpr int32_t kTileID = 124510;
    static constexpr int32_t kTileLabelID = 124511;
    static constexpr int32_t kTileImageID = 124512;
    static constexpr int32_t kTileMarkerID = 124114;
    // The buttons under the page, and what the menu button is made with.
    static constexpr int32_t kAddGrainButtonID = 124513;
    static constexpr int32_t kMenuButtonID = 124514;
    static constexpr int64_t kMenuButtonText = 130050;
    static constexpr int32_t kMenuID = 100028;
    // The command that asks for a new grain category.
    static constexpr uint32_t kAddCategoryCommand = 0xB2DFA096;
    // The manager's notice that a category took a grain (value its id).
    static constexpr uint32_t kGrainAdded = 0xFF001144;

    CQK3GrainPane();
    ~CQK3GrainPane() override;

    long CloseModalPane(long result) override { return Hide(0, 1, result); }
    // Opens on the group shown last: a category as the collection keeps
    // it, the favourites as this run remembers them.
    long PrepareForShow(long a, long b, int64_t value) override;
    // An opener that is no longer registered with the interface is gone
    // (the workbench's controls may close first): it hears nothing.
    long PrepareForHide(long a, long b, int64_t value) override;

    // --- The resource pane's hooks ---
    long HandleLocalPopupSelection(long, long) override { return 0; }
    // The notice of a grain added to the shown group shows its tiles afresh.
    // Always 0.
    long ProcessResourcePaneData(uint32_t id, const void* data, int64_t value, long flag) override;
    CQK3ResourceCollection* Collection() override;
    long SetupFixedGroups() override;
    long SetupCustomControls() override;
    long TriggerGroupAdd() override;
    long LocalGroupSelected(long group) override;
    CWidget* GetWidgetForObject(long group, long index, CWidget* parent) override;
    long HandleLocalButton(CQK2Control* control) override;
    long HandleLocalRButton(CQK2Control* control) override;

    // Where a picture goes in the tile's image widget: scaled by the larger
    // of the two side ratios, each side rounded half away from zero (never
    // below a pixel), placed a little above the tile's middle to leave room
    // for the name.
    struct SImagePlace
    {
        long m_nY = 0, m_nWidth = 0, m_nHeight = 0;
    };
    static SImagePlace PlaceImage(long pictureWidth, long pictureHeight, long widgetWidth, long widgetHeight,
                                  long tileHeight);

    CQK3CanvasPresetManagerFace* Presets() const;

private:
    // The favourites were the group shown last (each picker is made for one
    // use, so this outlives it).
    static inline bool s_fFavouritesShownLast = false;
};
