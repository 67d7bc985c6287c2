#pragma once
#include <cstdint>

#include "CQK3ResourcePane.h"

class CStickerManager;
class CTxWidget;

// The collection pane of sticker sheets: a tab for the favourites and one
// per category, a page of tiles with each sheet's thumbnail and name, and
// buttons for the collection menu and for a new sheet in the chosen group.
// Clicking a tile floats its sheet; renaming and deleting go through the
// common edit menu, and the manager follows the files.
class CQK3StickerPane : public CQK3ResourcePane
{
public:
    static constexpr int32_t kPanelID = 124100;
    static constexpr uint32_t kPersistencyTag = 0xFF003E95;
    static constexpr int32_t kTileID = 124110;
    static constexpr int32_t kTileNameID = 124112;
    static constexpr int32_t kTileThumbnailID = 124113;
    static constexpr int32_t kTileInstalledID = 124114;
    static constexpr int32_t kMenuButtonID = 124125;
    static constexpr int32_t kCreateButtonID = 124127;
    static constexpr int64_t kMenuButtonValue = 130050;
    static constexpr int64_t kCreateButtonValue = 0xB2D05E17;
    static constexpr int32_t kCollectionMenuID = 100023;
    static constexpr uint32_t kMenuGroupKey = 0xB2DFA1E3;
    static constexpr uint32_t kAddCategoryCommand = 0xB2DFA108;
    static constexpr long kCreateSheetCommand = 0xB2DFA1B6;

    CQK3StickerPane();
    ~CQK3StickerPane() override;

    long ProcessResourcePaneData(uint32_t id, const void* data, int64_t value, long flag) override;
    CQK3ResourceCollection* Collection() override;
    long SetupFixedGroups() override;
    long SetupCustomControls() override;
    long TriggerGroupAdd() override;
    CWidget* GetWidgetForObject(long group, long index, CWidget* parent) override;
    long HandleLocalButton(CQK2Control* control) override;
    long HandleLocalRButton(CQK2Control* control) override;
    long DoLocalItemDeletion(long group, gCFRef* file) override;
    long DoLocalItemRename(long group, gCFRef* file, const gCString& name) override;

    // The manager, asked of the backbone; null without one.
    static CStickerManager* Manager();
    // A tile's name too wide for the room shrinks a point at a time, at
    // most six times and not below 10 points tried, then sits lower the
    // smaller it is.
    static void FitName(CTxWidget* name, long room);
};

