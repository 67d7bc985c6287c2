#pragma once
#include <cstdint>
#include <memory>

#include "CQK3ResourcePane.h"

class CCanvasInfo;
class CImage;
class CImage8;
class CCanvasPresetTile;
class CProxyCanvas;
class CQK3CanvasPresetManager;

// The modal pane in which the painter gives one paint layer a paper of its
// own (a grain, its scale and depth) or lets it follow the painting's paper
// again. Beside its settings the canvas presets show as tiles: a click on
// one takes that preset's grain, scale and depth. A crayon stroke previews
// the result. Only OK writes the layer's paper, in one step; any other
// close changes nothing.
//
// Shown for the active layer (the layer index -1) or for the index set
// before it shows. Made for one use and destroyed once hidden.
//
// Interface thread only.
class CQK3LayerCanvasPane : public CQK3ResourcePane
{
public:
    static constexpr int32_t kPanelID = 124600;
    static constexpr long kMinimumSize = 300;

    // The settings area and what it holds.
    static constexpr int32_t kSettingsAreaID = 124601;
    static constexpr int32_t kGrainSampleID = 119102;
    static constexpr int32_t kDepthDialID = 119122;
    static constexpr int32_t kScaleDialID = 119123;
    static constexpr int32_t kFollowToggleID = 124602;
    static constexpr int32_t kPreviewID = 124610;
    static constexpr int32_t kCoverID = 124611;
    // The control of the pane's resource that works only in a category.
    static constexpr int32_t kGroupControlID = int32_t(0xB2D05F80);
    // Where the settings stand in their area.
    static constexpr long kSampleTop = 10;
    static constexpr long kDepthTop = 70;
    static constexpr long kScaleTop = 143;
    // A control's opacity while the layer follows the painting's paper.
    static constexpr long kInactiveOpacity = 100;

    static constexpr long kAddCategoryCommand = long(0xB2DFA095);
    static constexpr long kCmdShowGrainPicker = long(0xB2DFA18C);
    static constexpr int32_t kGrainPickerPanel = 124500;

    CQK3LayerCanvasPane();
    ~CQK3LayerCanvasPane() override;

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
    long HandlePopupSelection(long, long) override { return 0; }
    // No file goes back to an opener.
    gCFRef* ModalDataObject() override { return nullptr; }
    long CloseModalPane(long result) override { return Hide(0, 1, result); }
    // Only OK writes the layer's paper.
    long PrepareForHide(long a, long b, int64_t value) override;

    // --- Its own ---
    // One control (null: all) from the settings, then the preview. 0.
    long UpdateControls(CQK2Control* control, long redraw);
    // On: the layer has a paper of its own; switched on without a grain,
    // the nearest layer below with one lends it, else the painting. 0.
    long SetOverrideState(long on, long redraw);
    // Depth, scale and a copy of the grain of the record. 0.
    long SetDataFromCanvasInfo(const CCanvasInfo* info, long redraw);
    long HandleDialChanged(CQK2Control* control, float value, long redraw);
    long UpdateLocalPreview(long redraw);
    long UpdateGrainSample(long redraw);
    // The grain of a picture file; anything else changes nothing. 0.
    long SetPaperGrainFromFile(const gCFRef* file, long redraw);

    int32_t LayerIndex() const { return m_nLayerIndex; }
    int32_t Override() const { return m_fOverride; }
    float Depth() const { return m_rDepth; }
    float Scale() const { return m_rScale; }
    CImage8* Grain() const { return m_pGrain.get(); }
    CProxyCanvas* PreviewCanvas() const;
    CQK3CanvasPresetManager* Presets() const;

    // --- Members, in declared order ---
    // The preset tiles' maker, with the preview canvas.
    std::unique_ptr<CCanvasPresetTile> m_pTiles;
    // The layer edited; -1, the active layer, until shown.
    int32_t m_nLayerIndex = -1;
    int32_t m_fOverride = 0;
    float m_rDepth = 0.5f;
    float m_rScale = 0.5f;
    std::unique_ptr<CImage8> m_pGrain;

protected:
    // The picture of an image widget of the settings, made at its size when
    // it has none.
    CImage* PictureOf(int32_t id) const;
    CWidget* Find(int32_t id) const;
    void Redraw();
    // The chosen preset file (the base's modal object), or null.
    const gCFRef* ChosenFile() const;
};
