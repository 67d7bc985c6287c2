#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "gCString.h"

class CImage;
class gCFile;
class gCStream;

// The makings of a resource package as a package template keeps them: the
// package's name, author, comment and preview, and its groups with the full
// paths of their files (never the files' bytes). The file is a run of
// records {int32 tag, int64 length, payload} from its first byte:
//   0 the preview (an encoded image), 1 name, 2 author, 3 comment (texts),
//   4 a group "name|type|tool" that later file records belong to,
//   5 a file's full path, 6 the template's version (int32).
// For tool presets the tool field holds the tool's type id (4900 to 4923);
// other groups keep the number as it is, -1 for none.
class CQK3PackageTemplate
{
public:
    enum : int32_t
    {
        tagPreview = 0,
        tagName = 1,
        tagAuthor = 2,
        tagComment = 3,
        tagGroup = 4,
        tagFile = 5,
        tagVersion = 6,
    };
    // The version written; readers refuse this one and later ones.
    static constexpr int32_t kVersion = 2;
    static constexpr int32_t kFirstRefusedVersion = 3;
    // The version record counts only among this many records.
    static constexpr long kVersionRecords = 5;

    struct SGroup
    {
        gCString m_csName;
        long m_nType = -1;
        long m_nTool = -1;
        std::vector<gCString> m_aFiles;
    };

    CQK3PackageTemplate();
    ~CQK3PackageTemplate();
    CQK3PackageTemplate(const CQK3PackageTemplate&) = delete;
    CQK3PackageTemplate& operator=(const CQK3PackageTemplate&) = delete;

    // The value of a version record among the first five records; -1 for a
    // null or empty file or when there is none; the failure of a tag read
    // that is not the end of the data. The file is rewound unless that
    // failure happened.
    static long Version(gCFile* file);
    // Reads the records from the stream's start. A group text of other
    // than three fields is passed over (later files go to the group before
    // it); a group with an empty name takes no files. Only what lies within
    // the stream is read: a preview running past the end is passed over.
    // 0; 24 for a negative length or a preview that does not decode; 5 when
    // a payload cannot be held; a read failure. The contents are complete
    // only on 0.
    [[nodiscard]] long Read(gCStream& stream);
    // The version first, then name, author, comment, the preview as PNG
    // when there is one, and each group followed by its files. 0 or the
    // failing write.
    [[nodiscard]] long Write(gCStream& stream) const;

    // Splits "name|type|tool" (the name trimmed); false unless there are
    // exactly three fields with decimal numbers.
    static bool SplitGroupText(const gCString& text, gCString& name, long& type, long& tool);

    // Takes a copy; null empties the preview. 0, or 24 when it cannot be
    // held.
    [[nodiscard]] long SetPreview(const CImage* image);
    const CImage* Preview() const { return m_pPreview.get(); }

    gCString m_csName;
    gCString m_csAuthor;
    gCString m_csComment;
    std::vector<SGroup> m_aGroups;

private:
    std::unique_ptr<CImage> m_pPreview;
};
