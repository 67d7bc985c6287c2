#pragma once
#include <cstdint>
#include <memory>

#include "CPixel.h"
#include "CQK3PreferenceEntry.h"
#include "gCArray.h"
#include "gCFolderRef.h"

class CQK3ScrollBar;

// The filter folders page: the folders in which the filter plug-in host
// looks for plug-ins. The page edits a copy of the host's list (loaded when
// the pane is shown) and hands it back only on OK, and only when it differs
// from the host's, since the host reads the folders at the next start and a
// changed list asks the pane for the restart notice.
//
// Two references name the same folder when their canonical paths (links,
// "." and ".." resolved) are equal; letter case counts, as on the file
// system.
class CQK3PrefFiltersEntry : public CQK3PreferenceEntry
{
public:
    static constexpr int32_t kWidgetID = 126030;
    static constexpr int32_t kTextID = 126031;
    static constexpr int32_t kAddButton = 126032;
    static constexpr int32_t kOptionsButton = 126033;
    static constexpr int32_t kUnderTextID = 126034;
    static constexpr int32_t kListView = 126035;
    static constexpr int32_t kListID = 126036;
    static constexpr int32_t kScrollBarID = 126037;
    static constexpr int32_t kRowResource = 126040;
    static constexpr int32_t kRowText = 126041;
    static constexpr int32_t kRowRemove = 126042;
    static constexpr int32_t kOptionsMenu = 100037;
    static constexpr uint32_t kAddLabel = 130057;
    static constexpr uint32_t kOptionsLabel = 130050;
    static constexpr uint32_t kDialogFailedText = 0xB2D05EF0;
    static constexpr uint32_t kDuplicateText = 0xB2D05EEB;
    // The plug-in host's folder list, through the backbone.
    static constexpr uint32_t kMsgFolderCount = 0xFF0010CE;
    static constexpr uint32_t kMsgFolderAt = 0xFF0010CF;
    static constexpr uint32_t kMsgAddFolder = 0xFF0010D0;
    static constexpr uint32_t kMsgRemoveFolders = 0xFF0010D1;
    // What kMsgFolderAt carries: the index asked for, the folder answered.
    struct SFolderRecord
    {
        int32_t m_nIndex = 0;
        gCFolderRef m_Folder;
    };

    CQK3PrefFiltersEntry();
    ~CQK3PrefFiltersEntry() override;

    long LocalSetup() override;
    long PrepareForShow() override;
    long ApplyChanges() override;
    long HandleLocalButton(CQK2Control* control, int64_t value) override;
    long UpdateLocalPanelStyle(CPixel tint) override;

    // Rebuilds one row per folder. 0.
    long UpdateFilterList(long redraw);
    // Stacks the rows in folder order, without a gap under the last. 0.
    long PositionListContents(long redraw);
    // The first folder naming the same folder as the reference, or -1.
    long IndexForFolderReference(const gCString& reference) const;
    // The paths of the page's folders, in order.
    long FolderCount() const { return m_aFolders.GetSize(); }
    gCString FolderAt(long index) const;

    std::unique_ptr<CQK3ScrollBar> m_pScrollBar;
    CWidget* m_pListView = nullptr;
    CWidget* m_pList = nullptr;
    // Owns its folders.
    gCArray<gCFolderRef*> m_aFolders;

protected:
    long AddChosenFolder();
    long RemoveRow(CQK2Control* button);
    void DestroyFolders();
};
