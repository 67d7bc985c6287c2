#pragma once
#include <cstdint>

#include "CPixel.h"
#include "CQK3Pane.h"
#include "gCArray.h"

class CProxyCanvas;
class CQK2Control;
class CToolBaseFace;
class CWidget;

// The tool picker in the main window's bottom-left corner (it takes the tool
// pod's place while it is open): twenty tool buttons that choose the current
// tool and show which one it is, a live preview of the current tool's stroke
// drawn by a small canvas of its own, the tool size in percent over that
// preview, and a grip. Pressing the preview and dragging sideways changes the
// size; a press released where it began asks for the size as a number.
//
// Every tool button shares the control id kToolButtonControl and carries its
// tool's command id as its widget's user data 7. Interface thread only.
class CQK3PodToolPicker : public CQK3Pane
{
public:
    static constexpr int32_t kPanelID = 109200;
    static constexpr int32_t kPersistencyID = int32_t(0xFF003E87);
    static constexpr int32_t kBackgroundImage = 109201;
    static constexpr int32_t kGripID = 109205;
    static constexpr int32_t kPreviewID = 109210;
    static constexpr int32_t kSizeTextID = 109212;
    static constexpr int32_t kFirstIcon = 109240;
    static constexpr int32_t kToolButtonControl = 109260;
    static constexpr int32_t kFirstToolButton = 109261;
    static constexpr int32_t kLastToolButton = 109280;
    static constexpr uint32_t kToolCommandData = 7;
    // The tooltip texts of the grip and the preview (the preview's is also
    // the title of the typed size prompt).
    static constexpr uint32_t kGripTip = 0xB2D05F17;
    static constexpr uint32_t kSizeTitle = 0xB2D05E80;
    // The tool size setting of the tools.
    static constexpr uint32_t kSizeSetting = 0xB2D05E64;
    static constexpr long kShowStringPrompt = 0xB2DFA190;
    // The size drag: a dead zone either side of the press, and pixels per
    // hundredth of the size.
    static constexpr int32_t kDeadZone = 3;
    static constexpr int32_t kPixelsPerStep = 2;
    // Tool buttons of a dull panel colour take the default one instead.
    static constexpr uint32_t kDefaultPanelColour = 0xFFD3FF4Cu;

    CQK3PodToolPicker();
    // The preview canvas goes first, then the controls.
    ~CQK3PodToolPicker() override;

    long LocalSetup(int64_t) override;
    // Nothing: the background the set-up copied stays.
    long UpdatePlatterContents() override { return 0; }
    long GetDefaultPositionForPane(CWidget::CPositioner* positioner, CXFormWidget::ERelativeScreen* relation) override;
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;
    long PrepareForShow(long, long, int64_t) override;
    long PrepareForClearCanvasEnd() override { return PrepareForShow(0, 0, 0); }
    long UpdatePanelStyle(CPixel colour, long redraw) override;
    long ScaleChanged() override;

    virtual long HandleButtonDown(CQK2Control* control, int64_t value);
    virtual long HandleButtonGesture(CQK2Control*, int64_t) { return 0; }
    virtual long HandleButtonClick(CQK2Control* control, int64_t value);
    virtual long HandleButtonRightClick(CQK2Control* control, int64_t value);

    // The tool command of a button id, and the icon of a tool command; -1
    // for none.
    static long ToolIDFromButtonID(long buttonID);
    static long ToolIconFromToolID(long toolCommand);
    // Lights only the button of the tool type (-1: the current one). 0.
    long UpdateToolIndicator(long toolType, long redraw);
    // Shows the size in percent (-1: the current tool's), hidden for a tool
    // without a size. 0, or the backbone's refusal.
    long UpdateSizePercent(float size, long redraw);
    // Draws the preview stroke when the pane shows (or when forced). 0.
    long UpdateProxyCanvas(long redraw, long force);
    // The press on the preview: a sideways drag sets the size, a press
    // released within the dead zone asks for it. 0 or a refusal.
    long DoSizeDrag();
    // Asks for the size as a whole percentage. The command's answer.
    long ShowSizePrompt(float size);
    // The typed answer: a whole number of percent, held to what the drag
    // allows (0 to 100). 0, or the backbone's refusal; other texts change
    // nothing.
    long TakeTypedSize(const gCString& text);
    // The first control of the id, or null.
    CQK2Control* GetControl(long id) const;
    CProxyCanvas* ProxyCanvas() const { return m_pProxyCanvas; }
    CWidget* SizeText() const { return m_pSizeText; }
    CWidget* PreviewWidget() const { return m_pPreviewWidget; }

    gCArray<CQK2Control*> m_aControls;

private:
    // Sets the size through the backbone and tells the interface: 0 or the
    // first refusal.
    long ApplySize(float size);
    // The current tool's type from the backbone, 0 for none.
    long CurrentToolType();
    void BindToolButtons();

    CWidget* m_pPreviewWidget = nullptr;
    CProxyCanvas* m_pProxyCanvas = nullptr;
    // The tool the preview's last stroke was drawn with (not owned).
    const CToolBaseFace* m_pPreviewedTool = nullptr;
    CWidget* m_pSizeText = nullptr;
};
