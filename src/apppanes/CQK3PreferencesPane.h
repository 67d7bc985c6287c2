#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CPixel.h"
#include "CQK3ControlPane.h"
#include "CQK3PreferenceEntry.h"

class CQK3PersistencyManager;
class CQK3ScrollBar;

// The modal preferences pane: the application's settings as a vertical,
// scrollable list of collapsible pages. Every showing builds the pane and
// its pages anew, all collapsed, the list at the top; OK hands every page's
// edits on (in list order), Cancel and Escape drop them. The options menu
// collapses or expands every page and resets the preferences (after a
// question) for the next start.
//
// Shown by "Show Preferences Pane" and destroyed once hidden. Interface
// thread only.
class CQK3PreferencesPane : public CQK3ControlPane
{
public:
    static constexpr int32_t kPanelID = 124900;
    static constexpr int32_t kViewID = 124910;
    static constexpr int32_t kListID = 124911;
    static constexpr int32_t kScrollBarID = 124912;
    static constexpr int32_t kOptionsID = 124915;
    static constexpr int32_t kOptionsMenu = 124916;
    static constexpr int32_t kShadedAreaID = 150299;
    static constexpr uint32_t kOptionsLabel = 130050;
    static constexpr uint32_t kBrokenPaneText = 0xB2D05ED7;
    static constexpr long kMinHeight = 200;
    // The options menu's items.
    static constexpr uint32_t kCollapseAllItem = 0xB2D05F9D;
    static constexpr uint32_t kExpandAllItem = 0xB2D05F9C;
    static constexpr uint32_t kResetItem = 0xB2D05FB0;
    // The reset question: key, message (each "@" a line break), buttons.
    static constexpr uint32_t kResetQuestion = 0xB2D05FE3;
    static constexpr uint32_t kResetMessage = 0xB2D05FE4;
    static constexpr uint32_t kResetLabel = 0xB2D05FE5;
    static constexpr uint32_t kCancelLabel = 0xB2D05E0E;
    // The restart notice: key and title, message, its one button.
    static constexpr uint32_t kRestartNotice = 0xB2D05FB1;
    static constexpr uint32_t kRestartMessage = 0xB2D05FB2;
    static constexpr uint32_t kRestartLabel = 0xB2D05E0F;
    static constexpr long kCmdShowYesNo = 0xB2DFA194;

    // The page resources in list order; a page whose class is not built
    // here yet is left out, as a page that cannot be set up is.
    static const std::vector<int32_t>& PageTable();
    // The page of the resource id, or null for a page this library does not
    // make (yet).
    static std::unique_ptr<CQK3PreferenceEntry> MakePage(int32_t widgetID);
    // The update page lives with the update client, which installs its
    // maker; without one the page is left out.
    static constexpr int32_t kUpdatePageID = 126020;
    static inline CQK3PreferenceEntry* (*m_pfnUpdatePageMaker)() = nullptr;

    CQK3PreferencesPane();
    ~CQK3PreferencesPane() override;

    // --- Overrides ---
    long SetupContents(int64_t creator) override;
    long PrepareForShow(long animate, long redraw, int64_t value) override;
    long DoPostHideOperations(int64_t value) override;
    long HandleLocalButtonClick(CQK2Control* control, int64_t value) override;
    long HandlePopupSelection(long menuID, long itemID) override;
    long ProcessContentData(uint32_t id, const void* data, int64_t value, long flag) override;
    long UpdateLocalPanelStyle(CPixel tint) override;
    long ContentsResized() override;
    long CloseModalPane(long value) override;
    long DoPostShowOperations() override;

    // --- The list ---
    // Rebuilds every page, collapsed: 0; 22 without the list widget.
    long UpdateListContents(long redraw);
    // Restacks the pages from the index and scrolls as the pages ask. 0.
    long PositionListContents(long index, long redraw, long ensureVisible);
    long IndexForItemID(long id) const;
    // Expands or collapses the page of the id (-1: every page, the list
    // back at the top). 0.
    long SetGroupVisibility(long id, long visible, long redraw);
    // A page's change takes effect only at the next start.
    void SetRestartNotice() { m_fRestartNotice = 1; }

    long EntryCount() const { return long(m_aEntries.size()); }
    CQK3PreferenceEntry* Entry(long index) const
    {
        return index >= 0 && index < EntryCount() ? m_aEntries[size_t(index)].get() : nullptr;
    }
    CQK3PreferenceEntry* EntryForID(long id) const { return Entry(IndexForItemID(id)); }
    CWidget* List() const { return m_pList; }
    CWidget* View() const { return m_pView; }

    CWidget* m_pList = nullptr;
    CWidget* m_pView = nullptr;
    std::vector<std::unique_ptr<CQK3PreferenceEntry>> m_aEntries;
    std::unique_ptr<CQK3ScrollBar> m_pScrollBar;
    int32_t m_fRestartNotice = 0;

protected:
    // The settings store the reset clears; the running program's.
    virtual CQK3PersistencyManager* Store() const;
    // The pages of the table; a test hands its own.
    virtual std::unique_ptr<CQK3PreferenceEntry> NewPage(int32_t widgetID) { return MakePage(widgetID); }
    long AskReset();
    long HandleResetAnswer(const void* dialog, int64_t answer);
    void ShowRestartNotice();
    void DestroyPages();
    // The layout for tests of the running program (CTestLog).
    void LogLayout();
};
