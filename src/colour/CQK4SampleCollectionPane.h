#pragma once
#include <cstdint>

#include "CQK3ResourcePane.h"
#include "gCPoint.h"

class CQK3ScrollBar;
class CQK3SwatchManager;
class CTxWidget;
class CWidget;
class gCFRef;

// The pane of the swatch files: the categories of the swatch manager's
// collection as tabs beside the favourites, one swatch file per row of
// tiles (its name, and a lock for files that came with the application),
// and beside the page the chosen file's colours as a flow of small chips
// with a scroll bar of their own. A click on a tile chooses its file and
// shows its colours; a second click on the same tile soon after accepts the
// choice, which the pane's target (the swatch manager) then loads. The
// buttons under the page add a swatch file to the category and open the
// pane's menu.
//
// Interface thread only.
class CQK4SampleCollectionPane : public CQK3ResourcePane
{
public:
    static constexpr int32_t kPanelID = 151350;
    // The tile and its parts.
    static constexpr int32_t kTileID = 151355;
    static constexpr int32_t kTileLabelID = 151356;
    static constexpr int32_t kTileMarkerID = 151357;
    // The buttons under the page, and what the menu button is made with.
    static constexpr int32_t kAddButtonID = 151351;
    static constexpr int32_t kMenuButtonID = 151352;
    static constexpr int64_t kMenuButtonText = 130050;
    static constexpr int32_t kMenuID = 100069;
    // The preview: its clipping area, the content that holds the chips, the
    // place of its scroll bar, and the chip.
    static constexpr int32_t kPreviewAreaID = 151360;
    static constexpr int32_t kPreviewContentID = 151361;
    static constexpr int32_t kPreviewScrollID = 151362;
    static constexpr int32_t kChipID = 119031;
    // The chips keep this far from the content's edges and from each other.
    static constexpr long kChipGap = 5;
    // The command that adds a swatch category.
    static constexpr long kAddCategoryCommand = long(0xB2DFA0DF);
    // Told with the failure's own code when a previewed file cannot be
    // opened, and when it cannot be read.
    static constexpr uint32_t kNotOpenedText = 0xB2D05EF0;
    static constexpr uint32_t kNotReadText = 0xB2D05EF1;

    // The chips' places, row by row: each chip goes where the last left
    // off, and a row ends before a chip would reach the content's right
    // edge. The content then ends one gap below the row in progress.
    class CChipFlow
    {
    public:
        explicit CChipFlow(long contentWidth) : m_nContentWidth(contentWidth) {}
        // Where a chip of the size goes; the next one's place follows it.
        gCPoint Place(long width, long height);
        // The content's height once at least one chip has been placed.
        long ContentHeight() const { return m_nY + m_nLastHeight + kChipGap; }
        long Placed() const { return m_nPlaced; }

    private:
        long m_nContentWidth;
        long m_nX = kChipGap;
        long m_nY = kChipGap;
        long m_nLastHeight = 0;
        long m_nPlaced = 0;
    };

    CQK4SampleCollectionPane();
    ~CQK4SampleCollectionPane() override;

    long CloseModalPane(long result) override { return Hide(0, 1, result); }

    // --- The resource pane's hooks ---
    long HandleLocalPopupSelection(long, long) override { return 0; }
    // 0xFF001142 for the shown group (or -1, any) shows its tiles afresh.
    long ProcessResourcePaneData(uint32_t id, const void* data, int64_t value, long flag) override;
    CQK3ResourceCollection* Collection() override;
    long DerivedPanelContentsResize() override;
    long SetupFixedGroups() override;
    // 22 without the preview's area or content, 24 when its scroll bar
    // cannot be made. 0.
    long SetupCustomControls() override;
    long TriggerGroupAdd() override;
    long LocalGroupSelected(long group) override;
    CWidget* GetWidgetForObject(long group, long index, CWidget* parent) override;
    long HandleLocalButton(CQK2Control* control) override;
    long HandleLocalRButton(CQK2Control* control) override;
    void LocalSetModalObjectRef(const gCString& path) override;
    long UpdateDerivedResourcePanelStyle(CPixel colour) override;

    // Shows the file's colours as chips (none without a file); failures to
    // open or read it are told and leave the preview empty. 0.
    long UpdateContentPreview(gCFRef* file, long redraw);

    // Shrinks a name wider than the room a pixel height at a time, at most
    // six times and not below 10, then sets its height within its line.
    static void FitLabel(CTxWidget* label, long room);

    CQK3SwatchManager* Manager() const;
    CWidget* PreviewArea() const { return m_pPreviewArea; }
    CWidget* PreviewContent() const { return m_pPreviewContent; }
    CQK3ScrollBar* PreviewScrollBar() const { return m_pPreviewScrollBar; }

private:
    CQK3ScrollBar* m_pPreviewScrollBar = nullptr;
    CWidget* m_pPreviewContent = nullptr;
    CWidget* m_pPreviewArea = nullptr;
};
