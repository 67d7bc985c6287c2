#pragma once
#include <cstdint>
#include <memory>

#include "CQK3ResourcePane.h"

class CCanvasPresetTile;
class CProxyCanvas;
class CQK3CanvasPreset;
class CQK3CanvasPresetManager;
class CQK3FileLocationManager;

// The canvas presets as pages of tiles, each a crayon stroke on that
// preset's paper, with a menu of paper actions (pick a grain, the stored
// paper colour, drop the default canvas, a grain from a file).
//
// Opened as panel 124400 a click on a tile gives its paper to the painting.
// Made by another pane with the modal flag set before set-up, a click only
// chooses the tile, a second click on it soon after accepts, and the chosen
// preset file goes back to the opener, when it is still there.
//
// Interface thread only.
class CQK3CanvasPane : public CQK3ResourcePane
{
public:
    static constexpr int32_t kPanelID = 124400;
    static constexpr int32_t kPersistencyID = int32_t(0xFF003E91);

    // The buttons under the page and what the menu button shows.
    static constexpr int32_t kImportButtonID = 124404;
    static constexpr int32_t kMenuButtonID = 124405;
    static constexpr int32_t kGroupControlID = 124406;
    static constexpr int64_t kMenuButtonText = 130050;
    static constexpr int64_t kImportButtonText = 0xB2D05F80;

    // The pane's menu, its paper actions and the items they carry.
    static constexpr long kPaneMenuID = 100027;
    static constexpr long kActionsMenuID = 124420;
    static constexpr long kAddPresetItem = long(0xB2DFA097);
    static constexpr long kGrainPickerItem = long(0xB2D05F81);
    static constexpr long kStoredColourItem = long(0xB2D05F82);
    static constexpr long kClearDefaultItem = long(0xB2D05F84);
    static constexpr long kGrainFileItem = long(0xB2D05F85);

    // Commands run for the pane.
    static constexpr long kAddCategoryCommand = long(0xB2DFA095);
    static constexpr long kCmdShowGrainPicker = long(0xB2DFA18C);
    static constexpr long kCmdSetCanvasColour = long(0xB2DFA18A);

    // The grain picker that answers with a file, the kind of file asked
    // for, and what a grain that does not load is reported with.
    static constexpr int32_t kGrainPickerPanel = 124500;
    static constexpr long kGrainFileKind = 0xFF004104;
    static constexpr uint32_t kGrainFailedText = 0xB2D05EEE;
    // The paper colour the document keeps when none was set.
    static constexpr uint32_t kDefaultPaperColour = 0xFFFFFFFAu;

    CQK3CanvasPane();
    ~CQK3CanvasPane() override;

    // --- The resource pane's hooks ---
    long LocalPrepareForShow(int64_t value) override;
    long ProcessResourcePaneData(uint32_t id, const void* data, int64_t value, long flag) override;
    CQK3ResourceCollection* Collection() override;
    long SetupFixedGroups() override;
    long SetupCustomControls() override;
    long TriggerGroupAdd() override;
    long LocalGroupSelected(long group) override;
    CWidget* GetWidgetForObject(long group, long index, CWidget* parent) override;
    long HandleLocalButtonDown(CQK2Control*, int64_t) override { return 0; }
    long HandleLocalButton(CQK2Control* control) override;
    long HandleLocalRButton(CQK2Control* control) override;
    long UpdateDerivedResourcePanelStyle(CPixel colour) override;
    long HandlePopupSelection(long menu, long item) override;
    long CloseModalPane(long result) override { return Hide(0, 1, result); }
    // The choice goes back only to an opener that is still registered.
    long PrepareForHide(long a, long b, int64_t value) override;

    // --- Its own, for the panes built on it ---
    // A preset to work on in modal mode; this pane takes none.
    virtual long SetLocalCanvasInfo(const CQK3CanvasPreset*) { return 0; }
    virtual long UpdateControls(CQK2Control*, long) { return 0; }
    virtual long UpdateLocalPreview(long) { return 0; }
    virtual long UpdateGrainSample(long) { return 0; }

    // A grain file as item 0xB2D05F85 takes it: the working preset's grain
    // in modal mode (when there is one), the painting's otherwise; a
    // failure is told. 0.
    long TakeGrainFile(const gCFRef& file);

    CProxyCanvas* PreviewCanvas() const;
    CQK3CanvasPreset* WorkingPreset() const { return m_pWorkingPreset.get(); }
    CQK3CanvasPresetManager* Presets() const;
    // The file dialogs used instead of the application's (not owned): tests.
    void SetFileLocations(CQK3FileLocationManager* locations) { m_pLocations = locations; }

protected:
    CQK3FileLocationManager* FileLocations() const;
    // A tile's preset file, or null.
    gCFRef* TileFile(CQK2Control* control) const;

    // The preset tiles' maker, with the preview canvas.
    std::unique_ptr<CCanvasPresetTile> m_pTiles;
    std::unique_ptr<CQK3CanvasPreset> m_pWorkingPreset;
    CQK3FileLocationManager* m_pLocations = nullptr;
    // While a tile's preset goes to the painting.
    bool m_fApplying = false;
};
