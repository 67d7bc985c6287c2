#pragma once
#include <cstdint>

#include "CQK3ControlPane.h"
#include "CToolBase.h"
#include "gCArray.h"
#include "gCString.h"

class CQK3ScrollBar;
class CTxWidget;
class CWidget;

// Which settings of the current tool follow which stylus input (pressure,
// finger wheel, barrel rotation, tilt). One block per input the tool offers
// settings for, one row per setting the input drives now, in alphabetical
// order, each with a toggle that inverts it and a button that removes it,
// and an add row while some offered setting is not shown. The pane edits
// copies of the tool's lists; OK writes them to the tool, Cancel drops them.
class CQK4StylusPropertyPane : public CQK3ControlPane
{
public:
    static constexpr int32_t kPanelID = 151100;
    static constexpr int32_t kShadeID = 150901;
    static constexpr int32_t kShadeFlippedID = 128204;
    static constexpr int32_t kScrollBarID = 151101;
    static constexpr int32_t kListFrameID = 151102;
    static constexpr int32_t kListID = 151103;
    static constexpr int32_t kBlockID = 151110;
    static constexpr int32_t kBlockLabelID = 151113;
    static constexpr int32_t kRowContainerID = 151120;
    static constexpr int32_t kRowID = 151121;
    static constexpr int32_t kRowLabelID = 151122;
    static constexpr int32_t kRemoveButtonID = 151123;
    static constexpr int32_t kInvertHostID = 151125;
    static constexpr int32_t kAddRowID = 151130;
    static constexpr int32_t kAddButtonID = 151131;
    static constexpr int32_t kAddMenuID = 151134;
    static constexpr int32_t kInvertToggleID = int32_t(0xB2D060E9);
    static constexpr uint32_t kMenuKey = 0xB2DFA1D5;
    static constexpr long kMaxContentHeight = 500;

    CQK4StylusPropertyPane();
    ~CQK4StylusPropertyPane() override;

    // --- The pane's hooks ---
    // Copies the current tool's lists and builds the blocks: 0, or 6 (an
    // empty pane) without a current tool.
    long PrepareForShow(long animate, long redraw, int64_t value) override;
    long DoPostShowOperations() override { return 0; }
    long SetupContents(int64_t value) override;
    long ProcessContentData(uint32_t code, const void* data, int64_t value, long flag) override;
    long HandleLocalButtonClick(CQK2Control* control, int64_t value) override;
    long ContentsResized() override;
    long UpdateLocalPanelStyle(CPixel colour) override;
    long HandlePopupSelection(long menu, long item) override;
    // OK writes the lists to the current tool; the pane hides either way.
    long CloseModalPane(long button) override;

    // --- Blocks and rows ---
    CWidget* GetPropertyBlock(long inputType, long position);
    CWidget* GetEffectBlock(uint32_t settingID, long inputType, long create, long layout, long redraw,
                            CWidget* block);
    long UpdateBlockLayout(long inputType, long position, CWidget* block);
    long PositionListContents(CWidget* from, long redraw);
    long EnsureItemVisible(CWidget* item, long redraw);
    long RemoveEffectBlock(long inputType, uint32_t settingID, long redraw);
    // The block of the input type, or null.
    CWidget* BlockFor(long inputType) const;

    // --- The working lists ---
    gCString InputEffectName(long inputType) const;
    // -2 when the setting is not offered for the input.
    float InputEffect(long inputType, uint32_t settingID) const;
    // Changes the amount of an offered setting only.
    void SetInputEffect(long inputType, uint32_t settingID, float amount);
    long UpdatePropertyInvertToggle() { return 0; }

    gCArray<CWidget*> m_aBlocks;
    gCArray<CToolBase::CStylusInputEffect> m_aEffects[CToolBase::kInputTypeCount];
    CWidget* m_pListFrame = nullptr;
    CWidget* m_pList = nullptr;
    CQK3ScrollBar* m_pScrollBar = nullptr;

private:
    static gCString SettingName(uint32_t settingID);
    static CToolBase* CurrentTool(gCCmdTarget* asker);
    void FitLabel(CTxWidget* label, long limit, bool placeTop);
    void ShowAddMenu(long inputType, CWidget* anchor);
    void ClearWorkingLists();
};
