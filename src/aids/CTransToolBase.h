#pragma once
#include <cstdint>

#include "CDynamicTransformInfo.h"
#include "CToolBase.h"
#include "CTransToolBaseFace.h"

// The base of the move, rotate and zoom tools. They paint nothing: while
// one is current the canvas's press moves, turns or zooms the view (or
// picks an object for the transform overlay), and the tool only holds its
// settings. The move tool's transform mode says how the overlay's objects
// take a free-corner frame; the overlay hears of every change through
// msgMoveToolModeChanged, and hides the mode's choice for an object that
// has no free corners.
class CTransToolBase : public CToolBase, public CTransToolBaseFace
{
public:
    static constexpr uint32_t kSettingPickLayer = 0xB2D05E66u;
    static constexpr uint32_t kSettingTransformMode = 150152u;
    // The mode's choice: three entries, their texts and their pictures.
    static constexpr int32_t kModeCount = 3;
    static constexpr int32_t kModeTextList = 150120;
    static constexpr int32_t kModeImageList = 150121;

    CTransToolBase();
    ~CTransToolBase() override;

    void ResetTool() override;
    // msgMoveToolModeChoice: the settings are rebuilt at once with the
    // choice shown or hidden as the value says; the flag then returns.
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;
    // The pick-layer flag (4 bytes), then the mode (uint32).
    [[nodiscard]] long SaveLocalToolData(gCStream& stream) override;
    // A block that ends after the flag keeps the mode; a mode above 2 is
    // ignored; an accepted one is taken and announced.
    [[nodiscard]] long LoadLocalToolData(gCStream& stream, long length) override;
    void SetupDerivedTool() override {}
    float SizeLowLimit() override { return 1.0f; }
    float SizeHighLimit() override { return 1.0f; }
    float ToolAdvance(float) override { return 1.0f; }
    [[nodiscard]] long StrokeStart(CLayerNavs*, gCRect&) override { return 0; }
    [[nodiscard]] long StrokeMain(CLayerNavs*, gCRect&) override { return 0; }
    [[nodiscard]] long StrokeEnd(CLayerNavs*, gCRect&) override { return 0; }
    [[nodiscard]] long PutToSurface(CPaintCell&, long, const gCRPoint&, float, uint32_t) override { return 0; }
    [[nodiscard]] long GetPropertyList(gCArray<CToolProperty*>* list) override;
    [[nodiscard]] long SetToolProperty(uint32_t settingID, float value) override;
    float GetToolProperty(uint32_t settingID) override;

    long TransformMode() const override { return m_nTransformMode; }
    void SetTransformMode(long mode) override;

    int32_t m_fPickLayer = 0;
    int32_t m_fModeChoiceShown = 1;
    CDynamicTransformInfo::ETransformMode m_nTransformMode = CDynamicTransformInfo::kScaleRotate;
};
