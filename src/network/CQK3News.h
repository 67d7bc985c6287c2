#pragma once
#include <cstdint>

#include "CPixel.h"
#include "CQK3Pane.h"
#include "gCArray.h"
#include "gCString.h"

class CQK2Control;
class CQK3NewsBundle;
class CQK3ScrollBar;
class CWidget;

// The outcome of a version and news check: a waiting page with a moving
// light while the check runs, then the version line, the download button and
// a scrollable list of coloured news items that can open a web address or
// show one of the program's panels. Opening the pane without a result starts
// the check; closing it aborts a running one. Modal, destroyed once hidden.
class CQK3News : public CQK3Pane
{
public:
    static constexpr int32_t kPanelID = 128100;
    static constexpr int32_t kWaitingPage = 128110;
    static constexpr int32_t kAnimation = 128114;
    static constexpr int32_t kResultPage = 128130;
    static constexpr int32_t kVersionLine = 128136;
    static constexpr int32_t kNewVersionLine = 128137;
    static constexpr int32_t kDownloadButton = 128138;
    static constexpr int32_t kNewsView = 128140;
    static constexpr int32_t kNewsList = 128141;
    static constexpr int32_t kScrollBarID = 128142;
    static constexpr int32_t kCloseButton = 128102;
    static constexpr int32_t kLinkButton = 128103;
    static constexpr int32_t kItemResource = 128150;
    static constexpr int32_t kItemText = 128153;
    // Texts.
    static constexpr uint32_t kVersionText = 128136;
    static constexpr uint32_t kBuildText = 100;
    static constexpr uint32_t kLinkButtonText = 128103;
    static constexpr uint32_t kCloseText = 0xB2D0604A;
    static constexpr uint32_t kNewVersionText = 0xB2D060DA;
    static constexpr uint32_t kUpToDateText = 0xB2D060DB;
    static constexpr uint32_t kNoLatestText = 0xB2D060DC;
    static constexpr uint32_t kDownloadText = 0xB2D060DD;
    static constexpr uint32_t kUnshownVersionText = 0xB2D060DE;
    static constexpr uint32_t kNoResultText = 0xB2D060DF;
    static constexpr uint32_t kLinkAddress = 0xB2D05E06;
    static constexpr uint32_t kDownloadAddress = 0xB2D05E0A;
    static constexpr uint32_t kPageNotOpenedText = 0xB2D05F04;
    static constexpr uint32_t kItemNotOpenedText = 0xB2D05F0A;
    // The commands a news item may run: the first tier, and of it only the
    // ones on the allow-list (they show a panel and change nothing).
    static constexpr uint32_t kFirstCommand = 0xB2DFA041;
    static constexpr uint32_t kLastCommand = 0xB2DFA166;
    static constexpr uint32_t kShowNewsCommand = 0xB2DFA0C1;
    // The update service's address; empty when there is none, and then the
    // news is not offered in the Help menu.
    static constexpr uint32_t kServiceAddress = 0xB2D05E00;
    // The light's step, and its colour on a light or grey panel.
    static constexpr uint32_t kLightStepMs = 250;
    static constexpr uint32_t kLightGrey = 0xFFD0D0D0;
    static constexpr long kItemMargin = 20;
    static constexpr long kNewsHeight = 480;

    CQK3News();
    ~CQK3News() override;

    long LocalSetup(int64_t value) override;
    long PrepareForShow(long animate, long redraw, int64_t value) override;
    long DoPostShowOperations() override;
    long PrepareForHide(long animate, long redraw, int64_t value) override;
    long DoPostHideOperations(int64_t value) override;
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;
    long UpdatePanelStyle(CPixel colour, long redraw) override;

    // 0 waiting, 1 the result (of the bundle; none is reported). 22 when a
    // page is missing.
    long SetUIState(long state, const CQK3NewsBundle* bundle, long redraw);
    long HandleVersionData(const CQK3NewsBundle* bundle, long redraw);
    long HandleNewsData(const CQK3NewsBundle* bundle, long redraw);
    long HandleButton(CQK2Control* control);
    long ReportNewsCheckError(uint32_t id);
    // "RGB-r,g,b" (each modulo 256, the colour's alpha kept) or "GREY-n" /
    // "GRAY-n" (opaque); anything else 6 and opaque black.
    static long ParseColour(const gCString& text, CPixel& colour);
    CQK2Control* GetControl(long id) const;
    long ClearNewsList(long redraw);
    long PositionNewsItems(long redraw);
    long ResetAnimations();
    // True for a command a news item may run.
    static bool IsNewsCommand(uint32_t id);
    // True for an address a news item or button may open: http or https.
    static bool IsWebAddress(const gCString& address);

    // Enter, Return and Escape close the pane (handled is set); other keys
    // are left to others.
    static long RootKey(void* pane, CWidget* widget, CWidget*& handled, uint32_t key);
    static long WaitHeart(void* pane, CWidget* widget);

    long UIState() const { return m_nUIState; }
    long ItemCount() const { return m_aItemWidgets.GetSize(); }
    CWidget* ItemWidget(long index) const { return m_aItemWidgets[index]; }
    long ItemControlCount() const { return m_aItemControls.GetSize(); }
    CQK2Control* ItemControl(long index) const { return m_aItemControls[index]; }
    const gCArray<gCString>& Links() const { return m_aLinks; }
    CWidget* NewsList() const { return m_pNewsList; }
    CWidget* Find(int32_t id) const;

private:
    // Opens the address; a failure (or an address that is not http or
    // https) is reported with the text.
    long OpenAddress(const gCString& address, uint32_t failureText);

    gCArray<CQK2Control*> m_aControls;
    gCArray<CQK2Control*> m_aItemControls;
    gCArray<CWidget*> m_aItemWidgets;
    gCArray<gCString> m_aLinks;
    long m_nUIState = -1;
    CWidget* m_pNewsList = nullptr;
    CWidget* m_pNewsView = nullptr;
    CQK3ScrollBar* m_pScrollBar = nullptr;
};
