#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "SPackageFileExclusion.h"
#include "gCArray.h"
#include "gCCmdTarget.h"
#include "gCFRef.h"
#include "gCString.h"

class CImage;
class CQK3PackageFileGroup;
class gCFile;
class gCFolderRef;
class gCStream;

// A resource package: groups of resource files for other users to install,
// with a header text, a version, a name, an author, a comment, a preview and
// a 16-byte id that stays the same across installs. The file is a run of
// records {int32 tag, int64 length, payload}:
//   0 the header text (among the first 8 records), 1 the version (before
//   the groups), 2 the name, 3 the author, 4 the comment, 5 the preview
//   (an encoded image), 6 one group block per group, 7 the id (16 bytes).
// Install receipts, files of their own in the receipts folder, use the same
// records (see CQK3PackageFileReceipts.cpp).
//
// Writing a whole package and installing one do nothing in this version:
// they answer 0, and no pane may take that for a package written or
// installed.
class CQK3PackageFile : public gCCmdTarget
{
public:
    enum : int32_t
    {
        tagHeader = 0,
        tagVersion = 1,
        tagName = 2,
        tagAuthor = 3,
        tagComment = 4,
        tagPreview = 5,
        tagGroup = 6,
        tagID = 7,
    };
    static constexpr long kNewVersion = 2;
    static constexpr int64_t kIDSize = 16;
    // Only so many records are looked through for the header.
    static constexpr long kHeaderRecords = 8;
    static constexpr int64_t kLongestHeader = 4096;
    static const char16_t* const kHeaderTexts[2];
    // A yes/no question of the installer, and what it is told when the
    // answer stops the install.
    static constexpr uint32_t kInstallQuestionText = 0xB2D06031;
    static constexpr uint32_t msgInstallCompleted = 0xFF00115E;
    // The receipts folder's file kind.
    static constexpr uint32_t kReceiptsKind = 0xFF004114;
    // The numbered names tried for a new receipt: base_2 to base_199.
    static constexpr long kLastReceiptNumber = 199;

    using PackageID = std::array<uint8_t, 16>;

    CQK3PackageFile();
    ~CQK3PackageFile() override;
    CQK3PackageFile(const CQK3PackageFile&) = delete;
    CQK3PackageFile& operator=(const CQK3PackageFile&) = delete;

    // 1 when the open stream holds a header record among its first 8
    // records, else 0. With `version` given the walk goes on to the version
    // record and stores it there (also when it comes before the header, the
    // answer then 0). The stream is rewound.
    static long IsPackageFile(gCFile* file, long* version);
    // Replaces the groups and id with the package of the file; the texts,
    // preview and version keep their values until records replace them. 0;
    // 6 for a file that is no package; 24 for a damaged record or a package
    // without an id (what was read before stays); 5 when a group cannot be
    // held; the open's failure.
    [[nodiscard]] long ReadPackageFile(const gCFRef& file);
    // Does nothing in this version. 0.
    long WritePackageFile(const gCFRef& file);
    // Does nothing in this version. 0.
    long InstallPackageFile(gArrayOfExclusions* exclusions, long flag);
    // Keeps a copy of the image. 0 (also when the copy fails, the preview
    // then gone); 6 for null; 24 out of memory.
    [[nodiscard]] long SetPreview(CImage* image);
    // The package takes the group. 0, or 6 for null.
    [[nodiscard]] long AddGroup(CQK3PackageFileGroup* group);
    CQK3PackageFileGroup* Group(long index) const;
    long GroupCount() const { return m_aGroups.GetSize(); }
    // 1 unless an exclusion names the file in the group (names compared
    // without regard to case); 0 for a null group.
    long FileToBeInstalled(const CQK3PackageFileGroup* group, const gCString& fileName) const;
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;

    // --- Receipts ---
    // Writes the receipt of this package from the stream's start: the id,
    // the preview as PNG (left out when it cannot be encoded), the name,
    // author and comment, then one record per receipt line. 0 (also for a
    // null stream), or the failing write.
    [[nodiscard]] long WriteReceiptFile(gCStream* stream);
    // Fills the source and installed name lists from the receipt's lines.
    // 0 (also for a null stream); 24 for a negative length; a read failure.
    [[nodiscard]] long ParseReceiptFile(gCStream* stream);
    // The installed name recorded for a source name (letter case ignored),
    // or the name itself.
    gCString GetReceiptNameForOriginalFile(const gCString& name) const;
    // This package's receipt in the receipts folder (0), or a free name for
    // a new one: the base name, or base_2 up to base_199 (2; 2 without a
    // name for an empty base name); 16 when every name is taken; the
    // folder's failure.
    [[nodiscard]] long GetReceiptForPackageFile(gCFRef* receipt, const gCString& baseName);
    // Reads what is asked of a receipt (null pointers are not filled). With
    // only the name asked for, the walk stops at the name. 0; 6 for a null
    // stream; 24 for a damaged record; a read failure.
    [[nodiscard]] static long GetReceiptFileContents(gCFile* file, gCString* name, gCString* author,
                                                     gCString* comment, CImage* preview,
                                                     gCArray<gCString>* lines);
    // The receipts folder, made when missing. 0 or the folder's failure.
    [[nodiscard]] static long GetReceiptsFolder(gCFolderRef& folder);

    // True when the first record of the stream is an id record of this id
    // with at least one byte after it.
    static bool StartsWithID(gCStream& stream, const PackageID& id);
    static bool IsZeroID(const PackageID& id);

    long Version() const { return m_nVersion; }
    const PackageID& ID() const { return m_aID; }
    CImage* Preview() const { return m_pPreview.get(); }

    PackageID m_aID{};
    long m_nVersion = kNewVersion;
    gCFRef m_PackageFile;
    // Told of the package's notices; not owned.
    gCCmdTarget* m_pInstallerTarget = nullptr;
    gCArray<CQK3PackageFileGroup*> m_aGroups;
    gCString m_csName;
    gCString m_csAuthor;
    gCString m_csComment;
    gCArray<gCString> m_aSourceNames;
    gCArray<gCString> m_aInstalledNames;
    gCArray<gCString> m_aReceiptLines;
    gArrayOfExclusions m_aExclusions;

private:
    void DeleteGroups();
    // The records after the header test; see ReadPackageFile.
    [[nodiscard]] long ReadRecords(gCFile& file);
    [[nodiscard]] long ReadGroup(const std::vector<unsigned char>& bytes);

    std::unique_ptr<CImage> m_pPreview;
};
