#pragma once
#include <cstdint>

#include "CPixel.h"
#include "CQK3ControlPane.h"
#include "gCArray.h"
#include "gCString.h"

class CQK2Control;
class CQK3PackageFile;
class CQK3ScrollBar;
class CWidget;
class gCFRef;

// The pane that shows a resource package before it is installed: its
// preview, name, author and comment, a status line counting what is ticked,
// and the install list of the package's groups and files, each ticked to be
// installed or not. After an installation the same list carries the log,
// which can be saved as a text file from the pane's menu.
//
// Installing does nothing in this version: the install button stays
// inactive and its tip says so, so that nobody takes a click for a package
// installed.
class CQK3PackageInstaller : public CQK3ControlPane
{
public:
    static constexpr int32_t kPanelID = 129000;
    // Widgets.
    static constexpr int32_t kPreviewID = 129010;
    static constexpr int32_t kTitleBlockID = 129015;
    static constexpr int32_t kNameID = 129016;
    static constexpr int32_t kAuthorID = 129017;
    static constexpr int32_t kCommentBlockID = 129020;
    static constexpr int32_t kCommentID = 129021;
    static constexpr int32_t kStatusBlockID = 129025;
    static constexpr int32_t kStatusID = 129026;
    static constexpr int32_t kMenuButtonID = 129027;
    static constexpr int32_t kListContainerID = 129030;
    static constexpr int32_t kListViewID = 129031;
    static constexpr int32_t kListContentID = 129032;
    static constexpr int32_t kScrollBarID = 129033;
    static constexpr int32_t kHeaderRowID = 129040;
    static constexpr int32_t kTitleID = 129041;
    static constexpr int32_t kDisclosureID = 129042;
    static constexpr int32_t kHeaderTickID = 129043;
    static constexpr int32_t kFileRowID = 129050;
    static constexpr int32_t kFileNameID = 129051;
    static constexpr int32_t kFileTickID = 129052;
    static constexpr int32_t kLogLineID = 129055;
    static constexpr int32_t kLogTextID = 129056;
    static constexpr int32_t kTickImageID = 129060;
    static constexpr int32_t kUnreadableHiddenID = 129311;
    // The pane menu: its text list and its one entry.
    static constexpr int32_t kMenuListID = 129027;
    static constexpr uint32_t kSaveLogItem = 0xB2D0603B;
    static constexpr uint32_t kMenuArrowText = 130050;
    // Row user values.
    enum : long
    {
        valueKind = 0,
        valueGroup = 1,
        valueFile = 2,
        valueCollapsed = 3,
        valueInstall = 4,
    };
    // UI states.
    enum : long
    {
        stateNew = -1,
        stateChoosing = 0,
        stateInstalling = 1,
        stateDone = 2,
    };
    // Log line kinds.
    enum : long
    {
        logGroup = 0,
        logFile = 1,
        logFileMessage = 2,
        logDone = 3,
        logDoneWithProblems = 4,
    };
    static constexpr long kFileIndent = 10;
    static constexpr long kMessageIndent = 15;
    static constexpr uint32_t kIndentedOpacity = 160;
    static constexpr long kLineMargin = 7;
    // Texts.
    static constexpr uint32_t kNoNameText = 0xB2D06012;
    static constexpr uint32_t kInstallText = 0xB2D06034;
    static constexpr uint32_t kAuthorText = 0xB2D06035;
    static constexpr uint32_t kStatusText = 0xB2D06036;
    static constexpr uint32_t kProgressText = 0xB2D06037;
    static constexpr uint32_t kDoneText = 0xB2D06039;
    static constexpr uint32_t kDoneButtonText = 0xB2D0603A;
    static constexpr uint32_t kGroupLogText = 0xB2D0603C;
    static constexpr uint32_t kFileLogText = 0xB2D0603D;
    static constexpr uint32_t kNotReadText = 0xB2D0603E;
    static constexpr uint32_t kCloseText = 0xB2D0604A;
    static constexpr uint32_t kTooNewText = 0xB2D06100;
    static constexpr uint32_t kInstallTipText = 0xB2D062E5;
    static constexpr uint32_t kDialogText = 0xB2D05EEF;
    static constexpr uint32_t kNotOpenedText = 0xB2D05EF0;
    // Install messages from the package.
    static constexpr uint32_t msgInstallGroup = 0xFF00115C;
    static constexpr uint32_t msgInstallFile = 0xFF00115D;
    static constexpr uint32_t msgInstallCompleted = 0xFF00115E;

    CQK3PackageInstaller();
    ~CQK3PackageInstaller() override;

    // Reads the package the show value names (a gCFRef pointer) and fills
    // the pane. 24 when the list container is missing, else 0; a package
    // that cannot be read is reported and the pane hides after showing.
    long PrepareForShow(long animate, long redraw, int64_t value) override;
    long DoPostShowOperations() override;
    long SetupContents(int64_t value) override;
    long ProcessContentData(uint32_t code, const void* data, int64_t value, long flag) override;
    long HandleLocalButtonClick(CQK2Control* control, int64_t value) override;
    long HandleLocalButtonDown(CQK2Control* control, int64_t value) override;
    long HandlePopupSelection(long menuID, long itemID) override;
    long ContentsResized() override;
    long UpdateLocalPanelStyle(CPixel colour) override;
    long CloseModalPane(long buttonID) override;

    long ResetAnimations();
    // The install list made afresh from the package: one header per group
    // with files, one row per file with a usable reference, all ticked.
    long UpdateListContents(long redraw);
    long PositionListContents(long fromRow, long redraw);
    long SetGroupVisibility(long groupIndex, long visible, long redraw);
    // A header's tick goes to its files; ticking one file ticks its header.
    // 0; 6 for a group index outside the package.
    long ToggleItemState(long groupIndex, long fileIndex, long redraw);
    long UpdateProgressItem(long redraw);
    long SetUIState(long state, long);
    // Appends one log line. 0 (also when the kind makes no line); 22 when
    // the line has no text; 24 when it cannot be made; the list's refusal.
    long AddInstallListItem(long kind, const void* record, long redraw);
    long InstallCompleted(long result);
    // Installing does nothing in this version. 0.
    long DoInstall();
    // Asks for a file and writes the log lines to it. 0.
    long SaveInstallLog();
    // Writes the log lines, earliest first, as UTF-16 lines ended by CR LF,
    // replacing the file only once the whole log is written. 0 or the
    // failure.
    long WriteInstallLog(gCFRef& reference);

    // The file rows ticked and all of them.
    long TickedFileCount() const;
    long FileRowCount() const;
    // The status line as shown.
    gCString StatusText() const;
    // The log lines' texts, earliest first.
    gCArray<gCString> LogLines() const;

    static bool IsHeader(const CWidget* row);
    static long RowGroup(const CWidget* row);
    static long RowFile(const CWidget* row);
    static long RowInstall(const CWidget* row);

    int32_t m_nUIState = stateNew;
    int32_t m_fBlocked = 0;
    CQK3PackageFile* m_pPackage = nullptr;
    CWidget* m_pListView = nullptr;
    CWidget* m_pListContent = nullptr;
    CQK3ScrollBar* m_pScrollBar = nullptr;
    gCArray<CWidget*> m_aRows;
    CWidget* m_pStatusText = nullptr;
    gCString m_csProgressText;
    int32_t m_nProgressCount = 0;

private:
    void DeleteListChildren();
    void SetRowInstall(CWidget* row, long state);
    void StackBlocks();
    void UpdateInstallButton();
};
