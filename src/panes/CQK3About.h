#pragma once
#include <cstdint>
#include <memory>

#include "CPixel.h"
#include "CQK3Pane.h"
#include "gCArray.h"

class CQK2Control;
class CTimer;
class CTxWidget;
class gCStringTable;

// The modal about box: the version, credits that pause, roll up out of
// their area and back in from below and can be dragged with the pointer, an
// optional credit line and logo of a provider (two optional files), an OK
// button and a button that opens the project's web page. It is made anew for
// every show and destroyed as it hides. Interface thread only.
class CQK3About : public CQK3Pane
{
public:
    static constexpr int32_t kPanelID = 127500;
    static constexpr int32_t kVersionText = 127516;
    static constexpr int32_t kOKButton = 127581;
    static constexpr int32_t kWebButton = 127582;
    static constexpr int32_t kFirstFitted = 127592;
    static constexpr int32_t kLastFitted = 127596;
    static constexpr int32_t kCredits = 127599;
    // The texts: the version (field 1) and its suffix (field 0), the credit
    // lines, the line after the provider's, the web page and the failure to
    // open it, and the OK button's label.
    static constexpr uint32_t kVersionString = 100;
    static constexpr uint32_t kFirstCredit = 0xB2D05FC0;
    static constexpr uint32_t kProviderAfter = 0xB2D05FC1;
    static constexpr uint32_t kSkippedCredit = 0xB2D05FCB;
    static constexpr uint32_t kLastCredit = 0xB2D05FCD;
    static constexpr uint32_t kProviderFollower = 0xB2D060E5;
    static constexpr uint32_t kWebAddress = 0xB2D05E03;
    static constexpr uint32_t kWebFailed = 0xB2D05F04;
    static constexpr uint32_t kOKLabel = 0xB2D05E0F;
    static constexpr int64_t kAppearSound = 2;
    // The credits' pause and the time between one-pixel steps (ms).
    static constexpr uint32_t kPauseMs = 5000;
    static constexpr uint32_t kStepMs = 40;
    // The scroll's states.
    enum EScroll : int32_t
    {
        kPausing = 0,
        kScrollingOut = 1,
        kScrollingIn = 2,
    };

    CQK3About();
    ~CQK3About() override;

    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    long LocalSetup(int64_t) override;
    long PrepareForShow(long, long, int64_t) override;
    long DoPostShowOperations() override;
    long UpdatePanelStyle(CPixel colour, long redraw) override;

    long ResetAnimations();
    long HandleButtonDown(CQK2Control* control);
    long HandleButton(CQK2Control* control);
    static long RootKey(void* pane, CWidget* widget, CWidget*& handled, uint32_t key);
    static long LocalAnimationHeart(void* pane, CWidget* widget);

    // The version line of string 100.
    static gCString VersionText();
    // The credits as they show: the credit lines, the provider's credit
    // (from the table, when there is one) and the line after it.
    static gCString CreditsText(const gCStringTable* provider);
    // The provider's string table, from the selected language's folder or
    // the resources' language folder; null when there is none or it does
    // not read.
    static std::unique_ptr<gCStringTable> LoadProviderTable();

    CTxWidget* CreditsWidget() const { return m_pCreditsText; }
    int32_t ScrollState() const { return m_nScrollState; }
    CTimer* ScrollTimer() const { return m_pScrollTimer.get(); }

    gCArray<CQK2Control*> m_aControls;

    // Shrinks each of the five lines that runs wider than its parent, a
    // point at a time, and moves the smaller type down to keep its line.
    void FitTexts();

private:
    void SetupCredits();
    void AddLogo();

    std::unique_ptr<CTimer> m_pScrollTimer;
    int32_t m_nScrollState = kPausing;
    CTxWidget* m_pCreditsText = nullptr;
};
