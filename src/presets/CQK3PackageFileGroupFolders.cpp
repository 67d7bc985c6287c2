// Where the groups of a package go and what they are called: the file kinds
// and texts of the group types, and the tools of tool-preset groups.
#include "CQK3PackageFileGroup.h"

#include "CQK3FileLocationManager.h"
#include "CQK3PresetManager.h"
#include "CQK3ResourceCollection.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerFace.h"
#include "CVTLApp.h"
#include "PresetSupport.h"
#include "gCFileIO.h"

namespace
{
using PackageGroupLocations = CQK3FileLocationManager;

// One row per group type, found by using the type as the index, so the rows below must keep the
// order of the type constants.
struct SPackageGroupKind
{
    uint32_t m_nKind;
    uint32_t m_nText;
};

// By type: the destination's file kind (0: the language folder) and the
// display text.
constexpr SPackageGroupKind kPackageGroupKinds[CQK3PackageFileGroup::kTypeCount] = {
    {0, 0xB2D06058},
    {PackageGroupLocations::kStickerSheets, 109021},
    {PackageGroupLocations::kToolPresets, CQK3PackageFileGroup::kToolPresetsText},
    {PackageGroupLocations::kStencils, 109020},
    {PackageGroupLocations::kSwatches, 109036},
    {PackageGroupLocations::kSizePresets, 0xB2D06059},
    {PackageGroupLocations::kCustomPickers, 124300},
    {PackageGroupLocations::kPaperGrains, 124500},
    {PackageGroupLocations::kCanvasPresets, 0xB2D0605A},
    {PackageGroupLocations::kScripts, 0xB2D0605B},
    {PackageGroupLocations::kGradients, 0xB2D06090},
    {PackageGroupLocations::kPatterns, 0xB2D06091},
};

// The range check that has to come before kPackageGroupKinds is indexed: 0 to 11 pass, while -1
// (no type) and 12 fail.
bool PackageGroupTypeKnown(long type)
{
    return type >= 0 && type < CQK3PackageFileGroup::kTypeCount;
}

// The folder named within the parent, made with `create`; false for a name
// that would leave the parent.
bool PackageGroupChild(gCFolderRef& parent, const gCString& name, long create, gCFolderRef& child)
{
    // The name is checked before it is joined to the parent, so an unsafe one never reaches
    // GetChildFolder.
    if (!CQK3PackageFileGroup::IsSafeGroupName(name) || parent.GetChildFolder(name, child))
        return false;
    // True means only that the child could be named. Without `create`, or when making it fails,
    // the folder may be missing, so callers that need it must verify it.
    if (create && !gCFileIO::Verify(child))
        (void)gCFileIO::MakeFolder(child); // a folder not made is found missing below
    return true;
}

// The destination root of a type with `create` for the user folders; the
// tool-preset type is handled by its caller.
long PackageGroupRoot(long type, long create, gCFolderRef& root)
{
    // The language folder comes from the application, and `create` has no effect on it. The other
    // types index the table unchecked, so the caller must pass 0 to 11.
    if (type == CQK3PackageFileGroup::kLanguageResources)
    {
        auto* app = dynamic_cast<CVTLApp*>(CAppBase::m_pApp);
        return app && app->GetPigmoraLanguageResourceFolder(&root) == 0 ? 0 : 6;
    }
    return PackageGroupLocations::GetUserFolderForID(long(kPackageGroupKinds[type].m_nKind), &root,
                                                     create)
               ? 6
               : 0;
}
} // namespace

uint32_t CQK3PackageFileGroup::DestinationKind(long type)
{
    return PackageGroupTypeKnown(type) ? kPackageGroupKinds[type].m_nKind : 0;
}

uint32_t CQK3PackageFileGroup::DisplayText(long type)
{
    return PackageGroupTypeKnown(type) ? kPackageGroupKinds[type].m_nText : 0;
}

gCString CQK3PackageFileGroup::FormattedGroupName(long type, long toolCommand, const gCString& name)
{
    gCString text;
    if (PackageGroupTypeKnown(type))
    {
        // A command of -2 leaves the tool out on purpose, and -1 or a command without text adds
        // nothing. With a tool text "Pencil" and the name "Soft", the result is "Pencil ", the
        // type's text, then " - Soft".
        if (type == kToolPresets && toolCommand != -2)
        {
            const gCString tool =
                toolCommand == -1
                    ? gCString()
                    : CQK3UIManager::GetCommandStringForCommandID(uint32_t(toolCommand));
            if (!tool.IsEmpty())
                text = tool + gCString(u" ");
        }
        text += presets::Field(DisplayText(type), 0);
    }
    return text + gCString(u" - ") + name;
}

long CQK3PackageFileGroup::SetRootFolder(long create)
{
    // The type is checked here because PackageGroupRoot below uses it as an index without a check
    // of its own.
    if (m_csName.IsEmpty() || !IsSafeGroupName(m_csName) || !PackageGroupTypeKnown(m_nType))
        return 6;
    gCFolderRef root;
    if (m_nType == kToolPresets)
    {
        const gCString tool =
            m_nToolCommand == -1
                ? gCString()
                : CQK3UIManager::GetCommandStringForCommandID(uint32_t(m_nToolCommand));
        gCFolderRef presetsRoot;
        // The tool-presets root is asked for with create 1 whatever the caller passed; `create`
        // governs only the tool's folder and the group's folder below it. A tool without a name
        // stops here, as it would give no folder of its own.
        if (tool.IsEmpty() ||
            PackageGroupLocations::GetUserFolderForID(long(PackageGroupLocations::kToolPresets),
                                                      &presetsRoot, 1) ||
            !PackageGroupChild(presetsRoot, tool, create, root))
            return 6;
    }
    else if (PackageGroupRoot(m_nType, 1, root))
        return 6;
    gCFolderRef folder;
    if (!PackageGroupChild(root, m_csName, create, folder))
        return 6;
    // The member is set either way, so a folder found by an earlier call does not linger. The
    // result is 0 even when the folder is missing: callers have to look at m_RootFolder.
    if (gCFileIO::Verify(folder))
        m_RootFolder = folder;
    else
        m_RootFolder = gCFolderRef();
    return 0;
}

long CQK3PackageFileGroup::GetGroupDataFromPath(const gCString& path, long& type, long& toolCommand)
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    if (!ui)
        return 6;
    // Both outputs are reset only after the interface check, so a result of 6 leaves the caller's
    // values untouched.
    type = -1;
    toolCommand = -1;
    gCFolderRef folder;
    // A path that cannot be a folder reference belongs to no type: 0 with both outputs at -1.
    if (folder.SetReference(path))
        return 0;
    const gCString reference = folder.Reference();
    // Types are tried in ascending order and the first whose root matches decides; a type whose
    // root cannot be found is skipped.
    for (long candidate = 0; candidate < kTypeCount; ++candidate)
    {
        gCFolderRef root;
        if (candidate == kToolPresets)
        {
            gCFolderRef data;
            // The tool-presets root is built from the data folder and a folder text here, not
            // asked for by file kind as in SetRootFolder.
            if (PackageGroupLocations::GetPigmoraAppDataFolder(data) ||
                data.GetChildFolder(presets::Field(kToolPresetsFolderText, 0), root))
                continue;
        }
        else if (PackageGroupRoot(candidate, 0, root))
            continue;
        const gCString rootReference = root.Reference();
        // The start of the reference is compared with the root, ignoring case. For a root of 20
        // characters and a reference of 30, the first 20 are compared; a shorter reference cannot
        // match, and the root itself does. An empty root would match every path, so it is refused.
        if (rootReference.IsEmpty() || reference.GetLength() < rootReference.GetLength() ||
            gCString::CompareStringsNoCase(reference.GetLeft(rootReference.GetLength()),
                                           rootReference) != 0)
            continue;
        type = candidate;
        if (candidate != kToolPresets)
            return 0;
        auto* manager =
            dynamic_cast<CQK3PresetManager*>(ui->Manager(CQK3PresetManagerFace::kManagerKey));
        for (long k = 0; manager && k < manager->CollectionCount(); ++k)
        {
            const CQK3ResourceCollection* collection = manager->Collection(k);
            if (!collection)
                continue;
            // The first collection whose command text occurs anywhere in the reference gives the
            // tool, so the order of the collections matters when several texts occur.
            const gCString tool =
                CQK3UIManager::GetCommandStringForCommandID(uint32_t(collection->ID()));
            if (!tool.IsEmpty() && reference.Find(tool) >= 0)
            {
                toolCommand = collection->ID();
                return 0;
            }
        }
        // The type was already set to tool presets above and has to be taken back, so that 2 comes
        // with both outputs at -1. No later type is tried.
        type = -1;
        return 2;
    }
    return 0;
}

long CQK3PackageFileGroup::ToolIDFromToolCommand(long toolCommand)
{
    // -1 is kept as it is; cast to unsigned it would be looked up as command 0xFFFFFFFF.
    return toolCommand == -1 ? -1 : CQK3UIManager::GetToolIDFromToolCommand(uint32_t(toolCommand));
}

long CQK3PackageFileGroup::ToolCommandFromToolID(long toolType)
{
    return CQK3UIManager::ToolCommandFromToolID(toolType);
}
