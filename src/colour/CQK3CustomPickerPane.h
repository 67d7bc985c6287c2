#pragma once
#include <cstdint>

#include "CQK3ResourcePane.h"

class CQK3CustomPickerManager;
class CTxWidget;

// The pane of the custom colour pickers: the categories of the picker
// manager's collection as tabs beside the favourites, each picture as a
// tile (fitted preview, file name, a lock for pictures that came with the
// application). A click on a tile makes its picture the pod's picker and a
// favourite; the buttons under the page add a picture file to the category,
// capture a new picker for it from the window, and open the pane's menu.
//
// Interface thread only.
class CQK3CustomPickerPane : public CQK3ResourcePane
{
public:
    static constexpr int32_t kPanelID = 124300;
    static constexpr int32_t kPanelStateID = int32_t(0xFF003E96u);
    // The tile and its parts.
    static constexpr int32_t kTileID = 124310;
    static constexpr int32_t kTileLabelID = 124311;
    static constexpr int32_t kTilePreviewID = 124312;
    static constexpr int32_t kTileMarkerID = 124114;
    // The buttons under the page, and what each is made with.
    static constexpr int32_t kAddButtonID = 124313;
    static constexpr int32_t kCaptureButtonID = 124314;
    static constexpr int32_t kMenuButtonID = 124315;
    static constexpr int64_t kCaptureButtonText = 0xB2D05E17;
    static constexpr int64_t kMenuButtonText = 130050;
    // The pane's menu, and its item that captures a picker.
    static constexpr int32_t kMenuID = 100024;
    static constexpr long kCreatePickerItem = long(0xB2DFA0CB);
    // The commands the pane runs.
    static constexpr long kAddCategoryCommand = long(0xB2DFA0CD);
    static constexpr long kCaptureForCategoryCommand = long(0xB2DFA1A5);
    // The toolbox's failures: the picker cannot be made, or is refused.
    static constexpr uint32_t kToolboxObjectFailedText = 0xB2D05EF7;
    static constexpr uint32_t kToolboxRefusedText = 0xB2D060B7;
    // Category groups start here; below are the fixed ones.
    static constexpr long kFirstCategoryID = 10;

    CQK3CustomPickerPane();
    ~CQK3CustomPickerPane() override;

    // --- The resource pane's hooks ---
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
    long HandleLocalPopupSelection(long menu, long item) override;
    long AddToToolbox(const gCString& category, const gCString& file) override;

    // Where a picture of the size goes in a preview of the size, in a tile
    // of the height: kept in proportion, as large as fits, centred.
    struct SPlace
    {
        long m_nX = 0, m_nY = 0, m_nWidth = 0, m_nHeight = 0;
    };
    static SPlace FitPreview(long pictureWidth, long pictureHeight, long previewWidth, long previewHeight,
                             long tileWidth, long tileHeight);
    // Shrinks a label wider than the room a pixel height at a time, at most
    // six times and not below 9, then sets its height within its holder.
    static void FitLabel(CTxWidget* label, long room);
    // The same, shrinking the text no smaller than `least` pixels.
    static void FitLabelDownTo(CTxWidget* label, long room, long least);
    // A tile of the pane's kind for a picture file (the pattern pane's
    // tiles are the same): its preview fitted, its name fitted by
    // `fitLabel`, the installed marker; an inactive tile for a missing file,
    // none for an unreadable one. Added to the parent when one is given.
    static CWidget* MakePictureTile(gCFRef* file, CQK3ResourceCollection* collection, CWidget* parent,
                                    void (*fitLabel)(CTxWidget*, long));

    CQK3CustomPickerManager* Manager() const;

private:
    // The selected category's twin folder handed to the capture.
    void CaptureForSelectedCategory();
    // After the collection was scanned again: the tabs afresh, and the
    // category of the name (the favourites for none) shown.
    void ShowAfterRescan(long group, const gCString& categoryName);
};
