/*
 * Holds one group of a package: its type, name, tool and files, which it owns.
 * WritePersistencyData turns these into a run of tagged records, and SetupFromPersistencyBlock
 * rebuilds a group from such a run. The type has to be known before the tool, since it decides
 * whether the tool number is converted between tool type and tool command. On reading, the owning
 * package's version also decides how that number is understood, so the owner must be set
 * beforehand.
 */
#include "CQK3PackageFileGroup.h"

#include <memory>
#include <vector>

#include "CQK3PackageFile.h"
#include "CQK3PackageFileGroupData.h"
#include "CQK3PackageRecordWalk.h"
#include "gCFRef.h"
#include "gCFileIO.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"

CQK3PackageFileGroup::CQK3PackageFileGroup(long type, const gCString& name, long toolCommand)
    : m_nType(int32_t(type)), m_csName(name), m_nToolCommand(int32_t(toolCommand))
{
}

CQK3PackageFileGroup::~CQK3PackageFileGroup()
{
    for (long k = 0; k < m_aFiles.GetSize(); ++k)
        delete m_aFiles[k];
    m_aFiles.RemoveAll();
}

// Refuses the two relative folder names and names holding a path separator, a colon or a zero
// character: "a/b" and ".." fail, while "a.b" passes.
bool CQK3PackageFileGroup::IsSafeGroupName(const gCString& name)
{
    if (name == gCString(u".") || name == gCString(u".."))
        return false;
    for (long k = 0; k < name.GetLength(); ++k)
        if (name[k] == u'/' || name[k] == u'\\' || name[k] == u':' || name[k] == 0)
            return false;
    return true;
}

CQK3PackageFileGroupData* CQK3PackageFileGroup::File(long index) const
{
    return index >= 0 && index < m_aFiles.GetSize() ? m_aFiles[index] : nullptr;
}

// The file must exist at the time it is added, otherwise the answer is 6 and the group is
// unchanged. The same path can be added twice, as no check for repeats is made here.
long CQK3PackageFileGroup::AddFile(const gCString& path)
{
    auto file = std::make_unique<CQK3PackageFileGroupData>(this);
    if (!file)
        return 24;
    gCFRef probe;
    if (probe.SetFileReference(path) || !gCFileIO::Verify(probe))
        return 6;
    (void)file->SetFile(path); // always 0
    if (m_aFiles.Add(file.get()))
        return 24;
    (void)file.release(); // the list owns it
    return 0;
}

// Stops with 1 at the first file that no exclusion matches. With null exclusions the inner loop
// never runs, so a single file is enough.
long CQK3PackageFileGroup::HasFilesToInstall(const gArrayOfExclusions* exclusions) const
{
    for (long k = 0; k < m_aFiles.GetSize(); ++k)
    {
        const CQK3PackageFileGroupData* file = m_aFiles[k];
        if (!file)
            continue;
        const gCString name = file->FullName();
        bool excluded = false;
        for (long e = 0; exclusions && e < exclusions->GetSize() && !excluded; ++e)
        {
            const SPackageFileExclusion& exclusion = (*exclusions)[e];
            excluded = exclusion.m_nGroupType == m_nType &&
                       exclusion.m_nToolCommand == m_nToolCommand &&
                       exclusion.m_csGroupName == m_csName && exclusion.m_csFileName == name;
        }
        if (!excluded)
            return 1;
    }
    return 0;
}

long CQK3PackageFileGroup::WritePersistencyData(gCStream* stream)
{
    // A group without files writes nothing at all and is refused with 6.
    if (!stream || m_aFiles.GetSize() == 0)
        return 6;
    // The type goes out first because the reader looks at it when it reaches the tool record.
    if (long r = gCPersistencyUtils::WritePersistencyData(stream, tagType, m_nType))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(stream, tagName, m_csName))
        return r;
    // Tool presets are stored by tool type, which ToolCommandFromStored turns back into a command
    // for a version 2 package. Other groups store the number unchanged.
    const int32_t tool =
        m_nType == kToolPresets ? int32_t(ToolIDFromToolCommand(m_nToolCommand)) : m_nToolCommand;
    if (long r = gCPersistencyUtils::WritePersistencyData(stream, tagTool, tool))
        return r;
    for (long k = 0; k < m_aFiles.GetSize(); ++k)
    {
        if (!m_aFiles[k])
            continue;
        // Each file is first written to memory, because its record needs the length before the
        // bytes.
        gCMemFile block;
        if (m_aFiles[k]->WritePersistencyData(&block))
            return 24;
        // An empty block may have no data pointer. The address of this byte stands in, so the
        // write gets a valid pointer with a length of 0.
        static const unsigned char kNoBytes = 0;
        const unsigned char* bytes =
            block.GetBlock() && block.GetBlock()->m_pData ? block.GetBlock()->m_pData : &kNoBytes;
        if (long r =
                gCPersistencyUtils::WritePersistencyBlock(stream, tagFile, bytes, block.Length()))
            return r;
    }
    return 0;
}

// Records are applied in the order they come, and unknown tags are skipped. Fields already set
// stay set when a later record fails, so the caller should drop the group on a non-zero answer, as
// ReadGroup does.
long CQK3PackageFileGroup::SetupFromPersistencyBlock(gCStream* stream)
{
    if (!stream)
        return 6;
    CQK3PackageRecordWalk walk(stream);
    for (;;)
    {
        bool more = false;
        if (long r = walk.Next(more))
            return r;
        if (!more)
            break;
        switch (walk.Tag())
        {
        case tagType:
            if (walk.HoldsInt32())
            {
                int32_t type = -1;
                if (walk.ReadInt32(type))
                    return 24;
                m_nType = type;
            }
            break;
        case tagName:
        {
            gCString name;
            if (walk.ReadText(name))
                return 24;
            // The name becomes a folder: one that would leave its parent
            // refuses the whole group.
            if (!IsSafeGroupName(name))
                return 24;
            m_csName = name;
            break;
        }
        case tagTool:
            if (walk.HoldsInt32())
            {
                int32_t stored = -1;
                if (walk.ReadInt32(stored))
                    return 24;
                // Relies on the type record having been read. Without one, the type is still what
                // the constructor was given, which is -1 when ReadGroup made the group.
                if (m_nType != kToolPresets)
                {
                    m_nToolCommand = stored;
                    break;
                }
                m_nToolCommand = int32_t(ToolCommandFromStored(stored));
                // This one tool is not taken from packages: the 2 tells ReadGroup to drop the
                // group without failing the whole read.
                if (uint32_t(m_nToolCommand) == kChalkCommand)
                    return 2;
            }
            break;
        case tagFile:
        {
            if (walk.Overruns())
                break;
            std::vector<unsigned char> bytes;
            // Only 5 keeps its own meaning up to the caller. Other read failures count as damage
            // and become 24.
            if (long r = walk.ReadPayload(bytes))
                return r == 5 ? 5 : 24;
            gCMemFile block;
            if (!bytes.empty() && block.WriteBlock(bytes.data(), int64_t(bytes.size())))
                return 24;
            // The bytes were just written, so the position must go back to the start before the
            // file entry reads them.
            if (block.Rewind())
                return 24;
            auto file = std::make_unique<CQK3PackageFileGroupData>(this);
            if (!file || file->SetupFromPersistencyBlock(&block, 0))
                return 24;
            // Ownership passes only on a successful add. On failure the unique_ptr deletes the
            // entry.
            if (m_aFiles.Add(file.get()))
                return 24;
            (void)file.release(); // the list owns it
            break;
        }
        default:
            break;
        }
    }
    (void)SetRootFolder(0); // a group without a destination still lists
    return 0;
}

long CQK3PackageFileGroup::InstallGroup(gCStream*)
{
    return 0;
}

long CQK3PackageFileGroup::ToolCommandFromStored(int32_t stored) const
{
    // A group without an owner is read as the new version, 2, whose stored numbers are tool types.
    const long version = m_pOwner ? m_pOwner->Version() : CQK3PackageFile::kNewVersion;
    if (version == 2)
        return ToolCommandFromToolID(stored);
    // Version 1 stored commands directly, and those in the old range, both ends included, are
    // moved by a fixed shift. The sum is done unsigned so that it wraps in a defined way. A number
    // just outside the range is returned unchanged.
    if (version == 1 && uint32_t(stored) >= kOldFirstToolCommand &&
        uint32_t(stored) <= kOldLastToolCommand)
        return long(int32_t(uint32_t(stored) + kOldToolCommandShift));
    return stored;
}
