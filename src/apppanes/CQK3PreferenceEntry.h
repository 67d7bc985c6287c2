#pragma once
#include <cstdint>

#include "CPixel.h"
#include "gCArray.h"
#include "gCCmdTarget.h"
#include "gCString.h"

class CQK2Control;
class CQK3PreferencesPane;
class CQK3UIManagerFace;
class CWidget;

// One collapsible page of the preferences pane: a frame (widget resource
// 124920) whose header bar toggles the page, holding the page's contents
// built from the page's own widget resource. A page builds its controls in
// LocalSetup, loads the current values in PrepareForShow and hands the
// edited values on only in ApplyChanges, which the pane calls when it is
// confirmed with OK: until then nothing a page shows changes a setting.
//
// The page is the target of its controls, menus and prompts; it lives
// inside the pane and goes with it. Interface thread only.
class CQK3PreferenceEntry : public gCCmdTarget
{
public:
    // The page frame and its header.
    static constexpr int32_t kFrameResource = 124920;
    static constexpr int32_t kHeaderID = 124921;
    static constexpr int32_t kTitleID = 124923;
    static constexpr int32_t kIndicatorID = 124924;

    explicit CQK3PreferenceEntry(int32_t widgetID = -1);
    ~CQK3PreferenceEntry() override;
    CQK3PreferenceEntry(const CQK3PreferenceEntry&) = delete;
    CQK3PreferenceEntry& operator=(const CQK3PreferenceEntry&) = delete;

    // Builds the page into the parent (the pane's list) as its first child:
    // 0; 6 without a page id, parent or pane; 24 when a widget cannot be
    // built or LocalSetup fails (nothing of the page is left in the parent).
    [[nodiscard]] long SetupRoot(CWidget* parent, CQK3PreferencesPane* pane, long collapsed);
    // Shows only the header (collapsed) or the whole page; with reposition
    // the pane restacks its pages from this one and scrolls an expanded
    // page into view. 0.
    long SetCollapse(long collapsed, long reposition);

    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    // A click: the page's own handling first, then the header's toggle.
    long HandleButton(CQK2Control* control, int64_t value);
    // The first control of the id, or null.
    CQK2Control* GetControl(long id) const;
    // The width of the contents; 0 without them.
    long ContentWidth() const;
    // Recolours every control, then what the page owns besides. 0.
    long UpdatePanelStyle(CPixel tint);

    // --- The page's own part ---
    virtual long LocalSetup() { return 0; }
    virtual long PrepareForShow() { return 0; }
    virtual long ApplyChanges() { return 0; }
    // Asked first for every message: 0 not handled; 2 is answered as 0, 3
    // as 2, anything else as it is.
    virtual long ProcessLocalData(uint32_t, const void*, int64_t, long) { return 0; }
    virtual long HandleLocalButtonDown(CQK2Control*, int64_t) { return 0; }
    // 2 is answered as 0 and ends the click.
    virtual long HandleLocalButton(CQK2Control*, int64_t) { return 0; }
    virtual long HandleLocalRButton(CQK2Control*, int64_t) { return 0; }
    virtual long UpdateLocalPanelStyle(CPixel) { return 0; }

    int32_t WidgetID() const { return m_nWidgetID; }
    CWidget* Frame() const { return m_pFrame; }
    CWidget* Contents() const { return m_pContents; }
    long Collapsed() const { return m_fCollapsed; }

    int32_t m_nWidgetID = -1;
    // Owned while it is not in the list; the list owns it once added.
    CWidget* m_pFrame = nullptr;
    CWidget* m_pContents = nullptr;
    CQK3PreferencesPane* m_pPane = nullptr;
    int32_t m_fCollapsed = 0;
    // Owns its controls.
    gCArray<CQK2Control*> m_aControls;

protected:
    // The control built on the widget of the id inside the contents and
    // listed: null (and the control deleted) when there is no such widget
    // or it cannot be set up.
    CQK2Control* AddControl(CQK2Control* control, long id, int64_t creator);
    CWidget* Find(long id) const;
    // Reads (flag 0) or sets (flag 1, the page not told) a control's value.
    float ControlValue(long id) const;
    void SetControlValue(long id, float value) const;
    // Runs a user command through the UI manager: its result, 6 without one.
    long Execute(long command, int64_t value, gCCmdTarget* target);
    // The restart notice is asked of the pane.
    void AskRestart();
    void Redraw();
    static gCString TableText(uint32_t id, long field = 0);
    static int64_t At(const void* record) { return int64_t(reinterpret_cast<intptr_t>(record)); }
    static CQK3UIManagerFace* UI();

private:
    void DestroyFrame();
};
