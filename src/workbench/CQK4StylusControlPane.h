#pragma once
#include <cstdint>

#include "CQK3ControlPane.h"
#include "gCArray.h"
#include "gCBaseObject.h"
#include "gCString.h"

class CQK3ScrollBar;
class CQK4ToggleControl;
class CTxWidget;
class CWidget;

// The styluses the backbone keeps settings for: a switch that turns the
// tracking of styluses on and off, and one block per known stylus with its
// kind, the name the user gave it, the tool and preset stored for it and
// its lock; the stylus in use is highlighted. Every change goes to the
// backbone as a request, and the pane redraws from the announcements that
// follow. The whole store is saved to and loaded from a stylus file.
class CQK4StylusControlPane : public CQK3ControlPane
{
public:
    // One listed stylus.
    class CStylusEntry : public gCBaseObject
    {
    public:
        explicit CStylusEntry(uint64_t stylusID) : m_nUID(m_nNextStylusEntryUID++), m_nStylusID(stylusID) {}
        int32_t m_nUID;
        CWidget* m_pBlock = nullptr;
        uint64_t m_nStylusID;
        static inline int32_t m_nNextStylusEntryUID = 0;
    };

    static constexpr int32_t kPanelID = 151150;
    static constexpr uint32_t kPersistencyID = 0xFF003EA3;
    static constexpr int32_t kShadeID = 150299;
    static constexpr int32_t kListFrameID = 151151;
    static constexpr int32_t kListID = 151103;
    static constexpr int32_t kScrollBarID = 151152;
    static constexpr int32_t kTrackingID = 151153;
    static constexpr int32_t kMenuButtonID = 151154;
    static constexpr int32_t kPaneMenuID = 151155;
    static constexpr int32_t kBlockID = 151160;
    static constexpr int32_t kBackgroundID = 151161;
    static constexpr int32_t kHeaderID = 151162;
    static constexpr int32_t kFirstLabelID = 151163;
    static constexpr int32_t kSecondLabelID = 151164;
    static constexpr int32_t kToolAreaID = 151170;
    static constexpr int32_t kStoredID = 151171;
    static constexpr int32_t kStoredPanelID = 151172;
    static constexpr int32_t kIconID = 151173;
    static constexpr int32_t kNothingStoredID = 151180;
    static constexpr int32_t kBlockMenuButtonID = 151185;
    static constexpr int32_t kBlockMenuID = 151187;
    static constexpr int32_t kLockButtonID = 151191;
    static constexpr int32_t kLockImageID = 151192;
    static constexpr int64_t kMenuButtonCaption = 130050;
    static constexpr uint32_t kUnnamedText = 0xB2D06012;
    static constexpr uint32_t kToolCaption = 0xB2D060F8;
    static constexpr uint32_t kUnknownToolText = 0xB2D060ED;
    static constexpr uint32_t kPresetCaption = 0xB2D05FEE;
    static constexpr int32_t kRenamePrompt = int32_t(0xB2D05F20);
    static constexpr uint32_t kSaveItem = 0xB2D060F6;
    static constexpr uint32_t kLoadItem = 0xB2D060F7;
    static constexpr uint32_t kRemoveAllItem = 0xB2D060EE;
    static constexpr uint32_t kAssignItem = 0xB2D060F2;
    static constexpr uint32_t kClearItem = 0xB2D060EE;
    static constexpr uint32_t kRemoveItem = 0xB2D060F3;
    static constexpr uint32_t kMenuKey = 0xB2DFA1D5;
    static constexpr int32_t kPromptKey = int32_t(0xB2DFA1DA);
    static constexpr long kShowStringPrompt = 0xB2DFA190;
    static constexpr uint32_t kLightHighlight = 0xFFD0D0D0;
    static constexpr uint32_t kPlainBackground = 0xFFFFFFFF;

    CQK4StylusControlPane();
    ~CQK4StylusControlPane() override;

    // --- The pane's hooks ---
    long PrepareForShow(long animate, long redraw, int64_t value) override;
    long SetupContents(int64_t value) override;
    long ProcessContentData(uint32_t code, const void* data, int64_t value, long flag) override;
    long HandleLocalButtonClick(CQK2Control* control, int64_t value) override;
    long ContentsResized() override;
    long UpdateLocalPanelStyle(CPixel colour) override;
    long HandlePopupSelection(long menu, long item) override;

    // --- The list ---
    long SetupList(long redraw);
    CWidget* GetBlockForStylusID(uint64_t stylusID, long create, long position, long redraw, CStylusEntry* entry);
    // 6 without an entry or a block.
    long UpdateBlockContents(CStylusEntry* entry, long redraw, CWidget* block);
    long UpdateTrackStylusState(long redraw);
    long HighlightStylusBlock(uint64_t stylusID, long redraw);
    long PositionListContents(CWidget* from, long redraw);
    long EnsureItemVisible(CWidget* item, long redraw);
    CStylusEntry* EntryByUID(long uid) const;
    CStylusEntry* EntryByStylusUID(uint64_t stylusID) const;
    long GetIndexForItemWithID(uint64_t stylusID) const;
    long RemoveItemByStylusUID(uint64_t stylusID, long redraw);
    void ClearStoredStylusStates();
    // The highlight of the stylus in use for a panel colour.
    static uint32_t HighlightColour(uint32_t panelColour);

    gCArray<CWidget*> m_aBlocks;
    gCArray<CStylusEntry*> m_aEntries;
    CWidget* m_pListFrame = nullptr;
    CWidget* m_pList = nullptr;
    CQK3ScrollBar* m_pScrollBar = nullptr;
    CQK4ToggleControl* m_pTracking = nullptr;

private:
    uint64_t CurrentStylus();
    void ShowPaneMenu(CWidget* anchor);
    void ShowBlockMenu(CStylusEntry* entry, CWidget* anchor);
    void AskForName(CStylusEntry* entry);
    long HandlePromptAnswer(const void* prompt, int64_t textAddress);
    CStylusEntry* EntryOfControl(CQK2Control* control) const;
};
