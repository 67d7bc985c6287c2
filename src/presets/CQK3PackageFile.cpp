/*
 * Recognises resource package files and reads them record by record into texts, a preview, an id
 * and a list of groups. ReadPackageFile first lets IsPackageFile look for a header, then
 * ReadRecords walks again from the start and hands each group record to ReadGroup, which lets the
 * group parse its own block. Groups look back at the package for its version, so the version
 * record has to come before them. The package owns its groups and deletes them when it is read
 * anew or destroyed.
 */
#include "CQK3PackageFile.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "CImage.h"
#include "CImageDecoder.h"
#include "CQK3PackageFileGroup.h"
#include "CQK3PackageRecordWalk.h"
#include "CStretcher.h"
#include "gCFile.h"
#include "gCMemFile.h"

// Either text marks a package, and letter case is ignored when they are compared.
const char16_t* const CQK3PackageFile::kHeaderTexts[2] = {u"PIGMORA 3 RESOURCE PACKAGE FILE",
                                                          u"PIGMORA 4 RESOURCE PACKAGE FILE"};

CQK3PackageFile::CQK3PackageFile() = default;

CQK3PackageFile::~CQK3PackageFile()
{
    DeleteGroups();
    m_aSourceNames.RemoveAll();
    m_aInstalledNames.RemoveAll();
    m_aReceiptLines.RemoveAll();
    m_aExclusions.RemoveAll();
}

// The list holds plain pointers, so the groups are deleted one by one before it is emptied.
// Pointers got from Group() are dead after this.
void CQK3PackageFile::DeleteGroups()
{
    for (long k = 0; k < m_aGroups.GetSize(); ++k)
        delete m_aGroups[k];
    m_aGroups.RemoveAll();
}

bool CQK3PackageFile::IsZeroID(const PackageID& id)
{
    return std::all_of(id.begin(), id.end(), [](uint8_t byte) { return byte == 0; });
}

long CQK3PackageFile::IsPackageFile(gCFile* file, long* version)
{
    if (!file)
        return 0;
    // An empty file is at its end right after the rewind and is answered here without a walk.
    if (file->Rewind() || file->FileEnd())
    {
        (void)file->Rewind(); // the answer is no either way
        return 0;
    }
    long found = 0;
    CQK3PackageRecordWalk walk(file);
    for (long record = 0; record < kHeaderRecords; ++record)
    {
        bool more = false;
        if (walk.Next(more) || !more)
            break;
        // A header is a short line: a long record is not read to find that
        // out, so that any dropped file is told quickly.
        if (walk.Tag() == tagHeader && !walk.Overruns() && walk.Size() <= kLongestHeader)
        {
            gCString text;
            if (walk.ReadText(text))
                break;
            for (const char16_t* header : kHeaderTexts)
                if (gCString::CompareStringsNoCase(text, gCString(header)) == 0)
                    found = 1;
            // Without a version to find, the header settles the answer. Otherwise the walk goes on
            // within the same limit of 8 records.
            if (found && !version)
                break;
        }
        else if (walk.Tag() == tagVersion && version && walk.HoldsInt32())
        {
            int32_t stored = 0;
            if (walk.ReadInt32(stored) == 0)
            {
                *version = stored;
                // The version ends the walk whether or not a header was seen, so the order of
                // records matters to a caller that asks for both.
                break;
            }
        }
    }
    (void)file->Rewind(); // the answer stands either way
    return found;
}

long CQK3PackageFile::ReadPackageFile(const gCFRef& reference)
{
    // Emptied before the file is opened, so even a failed open leaves no groups or id of an
    // earlier package.
    DeleteGroups();
    m_aID.fill(0);
    m_PackageFile = reference;
    gCFile file;
    if (long r = file.Open(&m_PackageFile, 1))
        return r;
    long result = IsPackageFile(&file, nullptr) ? ReadRecords(file) : 6;
    (void)file.Close(); // read only: nothing to lose
    // The id was filled with zeros above, so zeros here mean that no record supplied one.
    if (result == 0 && IsZeroID(m_aID))
        result = 24;
    return result;
}

long CQK3PackageFile::ReadRecords(gCFile& file)
{
    // The header test has already moved through the stream, so the walk must start over.
    if (file.Rewind())
        return 16;
    CQK3PackageRecordWalk walk(&file);
    for (;;)
    {
        bool more = false;
        if (long r = walk.Next(more))
            return r;
        if (!more)
            return 0;
        switch (walk.Tag())
        {
        // Stored as soon as it is met, because the groups that follow use it to interpret their
        // tool numbers.
        case tagVersion:
            if (walk.HoldsInt32())
            {
                int32_t version = 0;
                if (walk.ReadInt32(version))
                    return 24;
                m_nVersion = version;
            }
            break;
        case tagName:
        case tagAuthor:
        case tagComment:
        {
            gCString& text = walk.Tag() == tagName     ? m_csName
                             : walk.Tag() == tagAuthor ? m_csAuthor
                                                       : m_csComment;
            text = gCString();
            if (walk.ReadText(text))
                return 24;
            break;
        }
        case tagPreview:
        {
            // A record claiming more bytes than the stream holds is passed over, not treated as
            // damage. Group records are handled alike.
            if (walk.Overruns())
                break;
            std::vector<unsigned char> bytes;
            if (walk.ReadPayload(bytes))
                return 24;
            CImage decoded;
            if (bytes.empty() ||
                CImageDecoder::Decode(bytes.data(), uint64_t(bytes.size()), decoded))
            {
                m_pPreview.reset();
                return 24;
            }
            if (long r = SetPreview(&decoded))
                return r;
            break;
        }
        case tagGroup:
        {
            if (walk.Overruns())
                break;
            std::vector<unsigned char> bytes;
            if (long r = walk.ReadPayload(bytes))
                return r == 5 ? 5 : 24;
            if (long r = ReadGroup(bytes))
                return r;
            break;
        }
        case tagID:
        {
            // The payload is copied into a fixed array of 16 bytes, so another size must be
            // refused: a longer one would run past its end.
            if (walk.Size() != kIDSize)
                return 24;
            std::vector<unsigned char> bytes;
            if (long r = walk.ReadPayload(bytes))
                return r;
            std::copy(bytes.begin(), bytes.end(), m_aID.begin());
            break;
        }
        default:
            break;
        }
    }
}

long CQK3PackageFile::ReadGroup(const std::vector<unsigned char>& bytes)
{
    gCMemFile block;
    // Writing leaves the position at the end of the block, so it is rewound before the group reads
    // it.
    if ((!bytes.empty() && block.WriteBlock(bytes.data(), int64_t(bytes.size()))) || block.Rewind())
        return 24;
    auto group = std::make_unique<CQK3PackageFileGroup>(-1, gCString(), -1);
    if (!group)
        return 24;
    // Must be set before the setup call, which asks the owner for its version when it meets a tool
    // record.
    group->m_pOwner = this;
    const long r = group->SetupFromPersistencyBlock(&block);
    // The group answers 2 for a tool that is to be left out. It is destroyed on return, and
    // reading goes on with the next record.
    if (r == 2)
        return 0; // left out on purpose
    if (r)
        return r == 5 ? 5 : 24;
    // Until the list has taken the pointer the unique_ptr still owns the group, so a failed add
    // frees it.
    if (m_aGroups.Add(group.get()))
        return 24;
    (void)group.release(); // the list owns it
    return 0;
}

long CQK3PackageFile::WritePackageFile(const gCFRef&)
{
    return 0;
}

long CQK3PackageFile::InstallPackageFile(gArrayOfExclusions*, long)
{
    return 0;
}

long CQK3PackageFile::SetPreview(CImage* image)
{
    if (!image)
        return 6;
    m_pPreview.reset();
    // A copy of its own is needed because the image may be short-lived: ReadRecords passes a local
    // one.
    auto copy = std::make_unique<CImage>(int32_t(image->GetWidth()), int32_t(image->GetHeight()));
    if (!copy)
        return 24;
    if (copy->HasPixels() && CStretcher::StretchBlit(copy.get(), image, 1) == 0)
        m_pPreview = std::move(copy);
    return 0;
}

long CQK3PackageFile::AddGroup(CQK3PackageFileGroup* group)
{
    if (!group)
        return 6;
    group->m_pOwner = this;
    // On 24 the group is not in the list, so DeleteGroups will not free it.
    return m_aGroups.Add(group) ? 24 : 0;
}

CQK3PackageFileGroup* CQK3PackageFile::Group(long index) const
{
    return index >= 0 && index < m_aGroups.GetSize() ? m_aGroups[index] : nullptr;
}

long CQK3PackageFile::FileToBeInstalled(const CQK3PackageFileGroup* group,
                                        const gCString& fileName) const
{
    if (!group)
        return 0;
    for (long k = 0; k < m_aExclusions.GetSize(); ++k)
    {
        const SPackageFileExclusion& exclusion = m_aExclusions[k];
        // All four must match: the same file name in a group of another type, tool or name is
        // still installed.
        if (exclusion.m_nGroupType == group->m_nType &&
            exclusion.m_nToolCommand == group->m_nToolCommand &&
            gCString::CompareStringsNoCase(exclusion.m_csGroupName, group->m_csName) == 0 &&
            gCString::CompareStringsNoCase(exclusion.m_csFileName, fileName) == 0)
            return 0;
    }
    return 1;
}
