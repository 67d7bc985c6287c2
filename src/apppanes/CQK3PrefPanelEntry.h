#pragma once
#include <cstdint>

#include "CQK3PreferenceEntry.h"

// The panel page: the global scale and rotation of every panel, each with
// a reset button, and a button that forgets every panel's place and size
// at once (the one thing on the page that does not wait for OK). OK sends
// only what the user changed.
class CQK3PrefPanelEntry : public CQK3PreferenceEntry
{
public:
    static constexpr int32_t kWidgetID = 126000;
    static constexpr int32_t kScaleSlider = 126001;
    static constexpr int32_t kRotationSlider = 126002;
    static constexpr int32_t kResetScale = 126003;
    static constexpr int32_t kResetRotation = 126004;
    static constexpr int32_t kResetLayout = 126005;
    static constexpr int32_t kTopText = 126006;
    static constexpr uint32_t kScaleTitle = 0xB2D05F10;
    static constexpr uint32_t kRotationTitle = 0xB2D05F11;
    static constexpr uint32_t kResetLabel = 0xB2D05E41;
    static constexpr long kCmdSetScale = 0xB2DFA198;
    static constexpr long kCmdSetRotation = 0xB2DFA199;
    static constexpr long kCmdShowYesNo = 0xB2DFA194;
    static constexpr uint32_t kRestartNotice = 0xB2D05FB1;
    static constexpr uint32_t kRestartMessage = 0xB2D05FB2;
    static constexpr uint32_t kRestartLabel = 0xB2D05E0F;
    // Nothing changed.
    static constexpr float kUnchanged = -1.0f;

    CQK3PrefPanelEntry() : CQK3PreferenceEntry(kWidgetID) {}

    long LocalSetup() override;
    long PrepareForShow() override;
    long ApplyChanges() override;
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;
    long HandleLocalButton(CQK2Control* control, int64_t value) override;

    float m_rScale = kUnchanged;
    float m_rRotation = kUnchanged;
};
