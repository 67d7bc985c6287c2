#pragma once
#include <cstdint>

#include "CAirBrushNew.h"
#include "CTimeStep.h"
#include "gCPoint.h"
#include "gCRPoint.h"

class CImWidget;
class CQK3ReferencePanelFace;

// The clone brush: it sprays as the airbrush does, but what its coverage
// lays is not the current colour but the pixels of a clone source shifted by
// a fixed offset: a place on the painting itself or on a reference panel.
// The renderer shows the source through the coverage while the stroke runs
// and the engine merges it into the layer at the release.
//
// The source lives in the tool face's clone fields, which the merge and the
// renderer read: m_ptSource and m_ptDestination are the source point and the
// point of the painting it maps onto (a layer cell at (x, y) takes the
// source's pixel at (x, y) + source - destination); the source object is
// m_pSourceCanvas or, with m_fSourceIsReference, m_pSourceReference;
// m_fSampleActiveLayerOnly is the clone-from-layer setting, m_nCompositeOption
// the include-paper setting and m_fSampleAllLayers the all-layers setting.
//
// Source states: none (a stroke sprays nothing and its end sets the source
// at its last point); a source without destination (the next press fixes
// it); both (copies; with aligned off every press fixes a new one).
//
// Interface thread, except the spraying (as the airbrush).
class CCloneBrush : public CAirBrushNew
{
public:
    static constexpr uint32_t kSettingAligned = 150162u;
    static constexpr uint32_t kSettingCloneFromLayer = 3000000068u;
    static constexpr uint32_t kSettingIncludePaper = 150163u;
    static constexpr uint32_t kSettingAllLayers = 150164u;
    // Both coordinates of a point that is not set.
    static constexpr int32_t kUnset = -1000000;

    CCloneBrush();
    ~CCloneBrush() override;

    void ResetTool() override;
    [[nodiscard]] long ToolUnselected() override;
    void SetupInputEffects() override;
    void CalcInputEffectsBeforeStrokeSegment() override;
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;
    [[nodiscard]] long SaveLocalToolData(gCStream& stream) override;
    [[nodiscard]] long LoadLocalToolData(gCStream& stream, long length) override;
    void SetupDerivedTool() override {}
    [[nodiscard]] long StrokeStart(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long StrokeMain(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long StrokeEnd(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long GetPropertyList(gCArray<CToolProperty*>* list) override;
    [[nodiscard]] long SetToolProperty(uint32_t settingID, float value) override;
    float GetToolProperty(uint32_t settingID) override;
    using CAirBrushNew::ToolDown;
    // On the document canvas, with a source and the destination unset or
    // aligned off, the press fixes the destination and records the change;
    // then the engine's press.
    [[nodiscard]] long ToolDown(CCanvas* canvas, CLayerNavs* navs, CTabletPoint& point) override;
    // Places and fades the source cursor over the place being copied: 0,
    // or 24 when the cursor widget cannot be made.
    [[nodiscard]] long Heartbeat() override;
    // While no source is being copied the cursor widget follows the beat.
    uint64_t HeartbeatDue(uint64_t) override;
    // A plain Gaussian; hardness and spatter play no part.
    void BuildLUT() override;

    // No source: both points unset, no source object. The backbone calls it
    // on every clone brush when a project is made.
    void ResetCloneSource();
    // A reference panel clicked with Alt becomes the source at the point
    // (its image's pixels), the destination unset; the change is recorded.
    [[nodiscard]] long SetCloneSourceReference(CQK3ReferencePanelFace* panel, const gCPoint& point);
    // Replays a recorded change: the panel, else the backbone's canvas
    // (none: the source is cleared), with both points. 0.
    [[nodiscard]] long SetCloneSourceFromScript(CQK3ReferencePanelFace* panel,
                                                const gCRPoint& source, const gCPoint& destination);
    // The cursor lights up: its fade starts again at 800 and falls to 0 in
    // 3.5 s, fully opaque while above 255.
    void BoostCursor();
    // Records the source into a script being recorded: 0 or its failure.
    [[nodiscard]] long ScriptCloneSourceChange();

    bool SourceSet() const { return !(m_ptSource.x == kUnset && m_ptSource.y == kUnset); }
    bool DestinationSet() const
    {
        return !(m_ptDestination.x == kUnset && m_ptDestination.y == kUnset);
    }
    bool HasSourceObject() const
    {
        return m_fSourceIsReference ? m_pSourceReference != nullptr : m_pSourceCanvas != nullptr;
    }

    int32_t m_fAligned = 1;
    // The source cursor (the widget tree owns it) and its fade.
    CImWidget* m_pCursorWidget = nullptr;
    CTimeStep m_tsCursorFade{0.0f, 1.0f, 40.0f, 0.1f, 1};

    // The cursor's widget and its host in the application window.
    static constexpr uint32_t kCursorWidgetID = 150600u;
    static constexpr uint32_t kCursorHostID = 100912u;
    // One remembered tool point and cursor position for every clone brush.
    static inline gCPoint s_ptCursorPoint{kUnset, kUnset};
    static inline gCPoint s_ptCursorPosition{kUnset, kUnset};

private:
    static bool AltDown();
    // The canvas of the stroke in progress is the document's or a scrap
    // canvas: only there is the source taken from strokes.
    bool OnSourceCanvas() const;
};
