#pragma once
#include <cstdint>

#include "CQK3Pane.h"

// The working indicator (panel 106000) of long operations that report
// progress of the busy kind (mode 1): a title and a row of segments along
// which a light runs to the end and back, one step per position message. It
// draws no percentage, and it follows the progress messages as an
// application message target. Made once by the UI manager and kept.
//
// The light's state lives in the segment row's user data: slot 0 the lit
// segment, slot 1 the light's colour, slot 2 the direction (0 up, 1 back).
class CQK2Busy : public CQK3Pane
{
public:
    static constexpr int32_t kPanelID = 106000;
    static constexpr int32_t kSideID = 106001;
    static constexpr int32_t kSegmentsID = 106002;
    static constexpr uint32_t kDefaultTitle = 0xB2D05ECA;
    // The light of a panel colour whose hue lies above this is light grey.
    static constexpr float kGreyHue = 0.8f;
    static constexpr uint32_t kGreyLight = 0xFFD0D0D0u;
    static constexpr uint32_t kUnlit = 0xFFFFFFFFu;
    static constexpr int kPumps = 100;

    CQK2Busy();
    // Leaves the application's message targets.
    ~CQK2Busy() override;

    // Keys go nowhere; the pane joins the application's message targets and
    // finds its segments. 0.
    long LocalSetup(int64_t creator) override;
    long Message(uint32_t id, void* data, uint64_t value) override;
    // The value is the address of the title (empty: the default title).
    long PrepareForShow(long, long, int64_t value) override;
    long PrepareForHide(long, long, int64_t) override { return 0; }

    // The light back on the first segment.
    void ResetAnimations();
    static long RootKey(void* pane, CWidget* widget, CWidget*& handled, uint32_t key);

    CWidget* Segments() const { return m_pSegments; }
    // The light's colour for a panel colour.
    static uint32_t LightFor(uint32_t panelColour);

private:
    static void LetWindowsRepaint();

    CWidget* m_pSide = nullptr;
    CWidget* m_pSegments = nullptr;
    long m_fMessageTarget = 0;
};
