#pragma once
#include <cstdint>

#include "CQK3ResourcePane.h"

class CQK4PatternManager;
class CTxWidget;

// The pane of the patterns: the categories of the pattern manager's
// collection as tabs beside the favourites, each pattern as a tile (fitted
// preview, file name, a lock for patterns that came with the application).
// A click on a tile chooses its pattern and makes it a favourite; a second
// click on the same tile soon after accepts the choice and closes the pane.
// The buttons under the page add a picture file to the category and open
// the pane's menu.
//
// Interface thread only.
class CQK4PatternPane : public CQK3ResourcePane
{
public:
    static constexpr int32_t kPanelID = 150950;
    // The tile and its parts.
    static constexpr int32_t kTileID = 124310;
    static constexpr int32_t kTileLabelID = 124311;
    static constexpr int32_t kTilePreviewID = 124312;
    static constexpr int32_t kTileMarkerID = 124114;
    // The buttons under the page, and what the menu button is made with.
    static constexpr int32_t kAddButtonID = 150951;
    static constexpr int32_t kMenuButtonID = 150952;
    static constexpr int64_t kMenuButtonText = 130050;
    static constexpr int32_t kMenuID = 100054;
    // The command that adds a pattern category.
    static constexpr long kAddCategoryCommand = long(0xB2DFA161);

    CQK4PatternPane();
    ~CQK4PatternPane() override;

    long CloseModalPane(long result) override { return Hide(0, 1, result); }

    // --- The resource pane's hooks ---
    long HandleLocalPopupSelection(long, long) override { return 0; }
    // 0xFF001142 for the shown group (or -1, any) shows its tiles afresh.
    long ProcessResourcePaneData(uint32_t id, const void* data, int64_t value, long flag) override;
    CQK3ResourceCollection* Collection() override;
    long SetupFixedGroups() override;
    long SetupCustomControls() override;
    long TriggerGroupAdd() override;
    long LocalGroupSelected(long group) override;
    CWidget* GetWidgetForObject(long group, long index, CWidget* parent) override;
    long HandleLocalButton(CQK2Control* control) override;
    long HandleLocalRButton(CQK2Control* control) override;

    // Shrinks a name wider than the room a pixel height at a time, at most
    // six times and not below 10, then sets its height within its line.
    static void FitLabel(CTxWidget* label, long room);

    CQK4PatternManager* Manager() const;
};
