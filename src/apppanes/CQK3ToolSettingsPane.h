#pragma once
#include <cstdint>

#include "CPixel.h"
#include "CQK3ControlPane.h"
#include "gCArray.h"

class CCoWidget;
class CQK2Control;
class CQK3ToolPresetFace;
class CToolProperty;
class CWidget;

// The floating pane of the current tool's settings. It has no fixed layout:
// each rebuild asks the current tool for its property list and makes one
// control per property, each in a shaded strip of its own, stacked under a
// header that names the active tool preset. The kind of a property picks
// the control. The pane keeps no setting values: a control's change goes to
// the tool through the backbone, and what the tool announces comes back
// into the controls.
//
// The files: CQK3ToolSettingsPane.cpp building and removing controls;
// CQK3ToolSettingsPaneMessages.cpp what the pane sends and answers, the
// preset header and the fill tool's previews.
//
// Interface thread only.
class CQK3ToolSettingsPane : public CQK3ControlPane
{
public:
    static constexpr int32_t kPanelID = 150200;
    static constexpr uint32_t kPanelStateID = 0xFF003E86;

    // The contents' widgets.
    static constexpr int32_t kNoticeID = 150201;
    static constexpr int32_t kHeaderID = 150203;
    static constexpr int32_t kHeaderIconID = 150204;
    static constexpr int32_t kHeaderTextID = 150205;
    // The header icon's frame picture.
    static constexpr int32_t kHeaderFrameImage = 130046;

    // The control widgets, by the property's kind.
    static constexpr int32_t kSliderWidget = 150320;
    static constexpr int32_t kToggleWidget = 150300;
    static constexpr int32_t kPushButtonWidget = 130300;
    static constexpr int32_t kTypeBarWidget = 130400;
    static constexpr int32_t kPopupListWidget = 130425;
    static constexpr int32_t kFontSizeWidget = 130560;
    static constexpr int32_t kStickerSheetsWidget = 130570;
    static constexpr int32_t kGradientWidget = 150240;
    static constexpr int32_t kTabStripWidget = 150810;
    static constexpr int32_t kPatternPickerWidget = 150820;

    // A type bar or tab strip of a list longer than this becomes a popup list.
    static constexpr long kMostChoicesInABar = 6;
    // Settings with a range of their own.
    static constexpr uint32_t kSettingSize = 0xB2D05E64;
    static constexpr uint32_t kSettingWideRange = 0xB2D05E93;
    static constexpr float kWideRangeMinimum = 0.2f;
    static constexpr float kWideRangeMaximum = 4.0f;
    // Push buttons that run a command or open the shadow editor.
    static constexpr uint32_t kSettingResetTool = 0xB2D05E41;
    static constexpr uint32_t kSettingSprayVariants = 0xB2D05E62;
    static constexpr uint32_t kSettingShadow = 0xB2D05E63;
    static constexpr long kCmdResetCurrentTool = 0xB2DFA06D;
    static constexpr long kCmdToggleSprayVariantPane = 0xB2DFA0AB;
    static constexpr long kCmdShowShadowEditDialog = 0xB2DFA196;
    // The fill tool: its mode (1 fills with the gradient), its gradient's
    // on/off value and its two previews.
    static constexpr long kFillTool = 4921;
    static constexpr long kStickerSpray = 4920;
    static constexpr uint32_t kSettingFillMode = 150150;
    static constexpr uint32_t kSettingGradientPreview = 150153;
    static constexpr uint32_t kSettingGradientOn = 150157;
    static constexpr uint32_t kSettingTexturePicker = 150166;
    // The header's text when no preset is active.
    static constexpr uint32_t kNoPresetText = 0xB2D0609D;
    // The header text's size range and the room the icon leaves it.
    static constexpr long kHeaderFontSize = 16;
    static constexpr long kSmallestHeaderFontSize = 9;
    static constexpr long kMostShrinkSteps = 10;
    static constexpr long kHeaderTextRoom = 60;
    // Below the last strip.
    static constexpr long kBottomRoom = 20;
    // The name shaded strips carry.
    static constexpr const char16_t* kShadedName = u"QK3P_Shaded";

    CQK3ToolSettingsPane();
    // The property controls go before the content that holds their widgets.
    ~CQK3ToolSettingsPane() override;

    // --- Overrides ---
    long GetDefaultPositionForPane(CWidget::CPositioner* positioner, CXFormWidget::ERelativeScreen* screen) override;
    long PrepareForShow(long animate, long redraw, int64_t value) override;
    long PrepareForClearCanvasEnd() override;
    long TargetOpacityReached() override;
    long SetupContents(int64_t creator) override;
    long ProcessContentData(uint32_t id, const void* data, int64_t value, long flag) override;
    long HandleLocalButtonDown(CQK2Control* control, int64_t value) override;
    long HandleLocalButtonClick(CQK2Control* control, int64_t value) override;
    long HandleLocalButtonRightClick(CQK2Control* control, int64_t value) override;
    long UpdateLocalPanelStyle(CPixel colour) override;

    // --- Building (CQK3ToolSettingsPane.cpp) ---
    // Rebuilds every control for the current tool. 0.
    long SetupToolSettings(long redraw);
    // The strip and control of one property: the control's root widget, or
    // null when no control was made (nothing of it stays then).
    CWidget* CreateControl(CToolProperty* property);
    // 0, or 6 for an index outside the array.
    long RemoveControl(long index);
    long ClearControlArray();
    // Rebuilds, keeping the control of the setting that is still handling
    // the user's action. 0.
    long SwitchToolSettings(uint32_t settingID, long redraw);
    // Links the sliders of the controls, in order, into a ring that Tab and
    // Shift-Tab follow (no links for a single slider).
    void LinkSliderRing();
    // The shaded strip holding a control's widget, or the widget itself when
    // it is not in a strip.
    static CWidget* StripOf(CQK2Control* control);

    // --- Behaviour (CQK3ToolSettingsPaneMessages.cpp) ---
    long UpdatePreset(CQK3ToolPresetFace* preset, long redraw, long lookUp);
    // The record is {setting id, value}; null does nothing.
    long UpdatePropertyControl(const void* record, long redraw);
    long UpdateGradientTextureProxy(long redraw);
    // Sets the header text's size and the top it takes at that size.
    void FitHeaderText(long width);
    // The header text's top for a font size.
    static long HeaderTextTop(long size);

    // --- Members ---
    gCArray<CQK2Control*> m_aPropertyControls;
    CCoWidget* m_pHeader = nullptr;
    int32_t m_nMargin = 10;

protected:
    static int64_t At(const void* record) { return int64_t(reinterpret_cast<intptr_t>(record)); }
    // The current tool's type, 0 without one.
    long CurrentToolType();
    // The current value of a setting into the control (nothing when the
    // tool does not answer).
    void ShowCurrentValue(CQK2Control* control, uint32_t settingID);
    // A value the user set in a control, to the tool.
    long SendValue(CQK2Control* control, float value);
    long OpenShadowEditor();
    // The interface's panel colour.
    CPixel PanelColour() const;
    void Redraw();
};
