#pragma once
#include <cstdint>

#include "SPackageFileExclusion.h"
#include "gCArray.h"
#include "gCCmdTarget.h"
#include "gCFolderRef.h"
#include "gCString.h"

class CQK3PackageFile;
class CQK3PackageFileGroupData;
class gCStream;

// One group of a resource package: files of one kind that install into one
// sub-folder (the group's name) of the kind's destination folder. A group
// of tool presets belongs to one tool, named by its select command.
//
// The group block is a run of records {int32 tag, int64 length, payload}:
// 0 the type (int32), 1 the name (text), 2 the tool (int32: a tool type for
// tool presets, else the stored value), 3 one file block per file.
class CQK3PackageFileGroup : public gCCmdTarget
{
public:
    enum : int32_t
    {
        tagType = 0,
        tagName = 1,
        tagTool = 2,
        tagFile = 3,
    };
    enum : int32_t
    {
        kLanguageResources = 0,
        kStickerSheets = 1,
        kToolPresets = 2,
        kStencils = 3,
        kSwatches = 4,
        kSizePresets = 5,
        kCustomPickers = 6,
        kPaperGrains = 7,
        kCanvasPresets = 8,
        kScripts = 9,
        kGradients = 10,
        kPatterns = 11,
        kTypeCount = 12,
    };
    // The chalk tool is gone: a tool-preset group of its is left out.
    static constexpr uint32_t kChalkCommand = 0xB2DFA077;
    // Older packages stored commands of a table that began five lower.
    static constexpr uint32_t kOldFirstToolCommand = 0xB2DFA069;
    static constexpr uint32_t kOldLastToolCommand = 0xB2DFA07E;
    static constexpr uint32_t kOldToolCommandShift = 5;
    // The display text of tool presets, after the tool's name.
    static constexpr uint32_t kToolPresetsText = 109023;
    // The folder text under which tool presets live in the application's
    // data folder.
    static constexpr uint32_t kToolPresetsFolderText = 234;

    CQK3PackageFileGroup(long type, const gCString& name, long toolCommand);
    ~CQK3PackageFileGroup() override;
    CQK3PackageFileGroup(const CQK3PackageFileGroup&) = delete;
    CQK3PackageFileGroup& operator=(const CQK3PackageFileGroup&) = delete;

    // The group's display name: the type's text (for tool presets the tool's
    // name in front, unless the tool command is -2), " - " and the name. A
    // type outside 0 to 11 gives " - " and the name.
    static gCString FormattedGroupName(long type, long toolCommand, const gCString& name);
    // The type whose destination holds the folder of the path and, for tool
    // presets, the tool: 0 (both -1 when no type holds it), 2 for a
    // tool-preset folder of no known tool, 6 without the interface.
    [[nodiscard]] static long GetGroupDataFromPath(const gCString& path, long& type,
                                                   long& toolCommand);
    // The file kind of a type's destination, 0 for the language folder and
    // for a type outside 0 to 11.
    static uint32_t DestinationKind(long type);
    // The display text of a type, 0 outside 0 to 11.
    static uint32_t DisplayText(long type);
    // True for a name that stays one folder inside its parent: not "." or
    // "..", without '/', '\', ':' or a NUL (the folder code reads '\' and
    // ':' as separators).
    static bool IsSafeGroupName(const gCString& name);

    // Finds the destination folder, making it with `create`. 0; 6 for an
    // empty or unsafe name, a type outside 0 to 11, or a tool-preset group
    // without a named tool. The root folder is invalid when the folder is
    // not there.
    long SetRootFolder(long create);
    // Appends the file at the path. 0; 6 when nothing is there; 24 out of
    // memory.
    [[nodiscard]] long AddFile(const gCString& path);
    // 1 when a file of the group is named by no exclusion (names compared
    // exactly); 0 otherwise.
    long HasFilesToInstall(const gArrayOfExclusions* exclusions) const;
    CQK3PackageFileGroupData* File(long index) const;
    long FileCount() const { return m_aFiles.GetSize(); }
    // The group block. 0; 6 for a null stream or a group without files; 24
    // when a file cannot be written; the failing write.
    [[nodiscard]] long WritePersistencyData(gCStream* stream);
    // Reads a group block. 0; 2 when the group is to be left out; 5 when a
    // file block cannot be held; 6 for a null stream; 24 for damage or an
    // unsafe name.
    [[nodiscard]] long SetupFromPersistencyBlock(gCStream* stream);
    // Installing does nothing in this version. 0.
    long InstallGroup(gCStream* stream);

    CQK3PackageFile* m_pOwner = nullptr;
    int32_t m_nType = -1;
    gCString m_csName;
    int32_t m_nToolCommand = -1;
    gCArray<CQK3PackageFileGroupData*> m_aFiles;
    gCFolderRef m_RootFolder;

private:
    // The tool command a stored tool value names, by the package's version.
    long ToolCommandFromStored(int32_t stored) const;
    // The tool type stored for a tool command, -1 for none, and back.
    static long ToolIDFromToolCommand(long toolCommand);
    static long ToolCommandFromToolID(long toolType);
};
