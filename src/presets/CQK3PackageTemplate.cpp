/*
 * Carries a package template between memory and a run of tagged records. Read pulls records one at
 * a time from CQK3PackageRecordWalk and lets the tag decide where each payload goes. File records
 * name no group, so their place after a group record is what ties them to it, and Write keeps to
 * that order. Version is a separate look at the head of a file; Read itself passes over the
 * version record, so a caller that must refuse a version has to ask for it first.
 */
#include "CQK3PackageTemplate.h"

#include "CImage.h"
#include "CImageDecoder.h"
#include "CQK3PackageRecordWalk.h"
#include "CStretcher.h"
#include "gCFile.h"
#include "gCPersistencyUtils.h"
#include "gCStream.h"

namespace
{
// A signed decimal number of at most ten digits and nothing else.
bool PackageTemplateDecimal(const std::u16string& text, long& value)
{
    const bool negative = !text.empty() && text[0] == u'-';
    const size_t first = negative ? 1 : 0;
    // A lone "-" has no digits after the sign and fails here. The limit of ten digits also keeps
    // the sum below, at most 9999999999, far inside an int64.
    if (first >= text.size() || text.size() - first > 10)
        return false;
    int64_t number = 0;
    for (size_t k = first; k < text.size(); ++k)
    {
        if (text[k] < u'0' || text[k] > u'9')
            return false;
        number = number * 10 + (text[k] - u'0');
    }
    // The limit is applied before the sign, so the accepted range is -2147483647 to 2147483647.
    if (number > INT32_MAX)
        return false;
    value = long(negative ? -number : number);
    return true;
}
} // namespace

CQK3PackageTemplate::CQK3PackageTemplate() = default;
CQK3PackageTemplate::~CQK3PackageTemplate() = default;

long CQK3PackageTemplate::Version(gCFile* file)
{
    if (!file)
        return -1;
    if (file->FileEnd())
    {
        (void)file->Rewind(); // nothing to find either way
        return -1;
    }
    // The walk begins where the file stands, so the file must be handed over at its first byte;
    // Read rewinds for itself.
    CQK3PackageRecordWalk walk(file);
    for (long record = 0; record < kVersionRecords; ++record)
    {
        bool more = false;
        const long r = walk.Next(more);
        // A damaged length ends the look as the end of the data would; the
        // reader refuses the file for it.
        if (r && r != 24)
            return r;
        if (r || !more)
            break;
        if (walk.Tag() == tagVersion && walk.HoldsInt32())
        {
            int32_t version = 0;
            // A version value that cannot be read does not end the look; the loop goes on to the
            // next record.
            if (walk.ReadInt32(version) == 0)
            {
                (void)file->Rewind(); // the version stands either way
                return version;
            }
        }
    }
    (void)file->Rewind(); // the answer stands either way
    return -1;
}

bool CQK3PackageTemplate::SplitGroupText(const gCString& text, gCString& name, long& type,
                                         long& tool)
{
    // Starting with one empty field makes n bars give n + 1 fields: "Soft|2|-1" gives "Soft", "2"
    // and "-1", and an empty text gives one field.
    std::vector<std::u16string> fields(1);
    for (const char16_t* unit = text.c_str(); *unit; ++unit)
        if (*unit == u'|')
            fields.emplace_back();
        else
            fields.back().push_back(*unit);
    if (fields.size() != 3)
        return false;
    name = CQK3PackageRecordWalk::Trimmed(gCString(fields[0].c_str()));
    // The name, and perhaps the type, are already set when a number fails, so the outputs count
    // only on true.
    return PackageTemplateDecimal(fields[1], type) && PackageTemplateDecimal(fields[2], tool);
}

long CQK3PackageTemplate::SetPreview(const CImage* image)
{
    // The old preview goes first, so a failed copy leaves none, and the image passed in must not
    // be the one Preview() hands out.
    m_pPreview.reset();
    if (!image)
        return 0;
    auto copy = std::make_unique<CImage>(int32_t(image->GetWidth()), int32_t(image->GetHeight()));
    if (!copy->HasPixels() ||
        CStretcher::StretchBlit(copy.get(), const_cast<CImage*>(image), 1) != 0)
        return 24;
    m_pPreview = std::move(copy);
    return 0;
}

long CQK3PackageTemplate::Read(gCStream& stream)
{
    // Everything is emptied before the first step that can fail, so a failed read never mixes old
    // contents with new.
    m_csName = m_csAuthor = m_csComment = gCString();
    m_aGroups.clear();
    m_pPreview.reset();
    if (long r = stream.Rewind())
        return r;
    CQK3PackageRecordWalk walk(&stream);
    // The group later files belong to; none before the first group and
    // after a group that takes none.
    long current = -1;
    for (;;)
    {
        bool more = false;
        if (long r = walk.Next(more))
            return r;
        if (!more)
            return 0;
        const int32_t tag = walk.Tag();
        if (tag == tagPreview)
        {
            if (walk.Overruns())
                continue;
            std::vector<unsigned char> bytes;
            if (long r = walk.ReadPayload(bytes))
                return r;
            CImage decoded;
            if (bytes.empty() ||
                CImageDecoder::Decode(bytes.data(), uint64_t(bytes.size()), decoded))
                return 24;
            // A later preview record replaces an earlier one, just as a repeated name, author or
            // comment does.
            if (long r = SetPreview(&decoded))
                return r;
            continue;
        }
        // Only tags 1 to 5 hold text. The version record and unknown tags are skipped here unread.
        if (tag < tagName || tag > tagFile)
            continue;
        gCString text;
        if (long r = walk.ReadText(text))
            return r;
        switch (tag)
        {
        case tagName:
            m_csName = text;
            break;
        case tagAuthor:
            m_csAuthor = text;
            break;
        case tagComment:
            m_csComment = text;
            break;
        case tagGroup:
        {
            SGroup group;
            if (!SplitGroupText(text, group.m_csName, group.m_nType, group.m_nTool))
                break; // the current group stays
            if (group.m_csName.IsEmpty())
            {
                // Files that follow are dropped until the next group with a name.
                current = -1;
                break;
            }
            m_aGroups.push_back(std::move(group));
            // An index is kept because a pointer into m_aGroups would dangle once the vector
            // grows.
            current = long(m_aGroups.size()) - 1;
            break;
        }
        default: // a file
            if (current >= 0 && !text.IsEmpty())
                m_aGroups[size_t(current)].m_aFiles.push_back(text);
            break;
        }
    }
}

long CQK3PackageTemplate::Write(gCStream& stream) const
{
    // From here on the first failure sticks in r and skips every later write. The version leads so
    // that Version finds it within its first few records.
    long r = gCPersistencyUtils::WritePersistencyData(&stream, tagVersion, kVersion);
    if (!r)
        r = gCPersistencyUtils::WritePersistencyData(&stream, tagName, m_csName);
    if (!r)
        r = gCPersistencyUtils::WritePersistencyData(&stream, tagAuthor, m_csAuthor);
    if (!r)
        r = gCPersistencyUtils::WritePersistencyData(&stream, tagComment, m_csComment);
    if (!r && m_pPreview)
        r = gCPersistencyUtils::WritePersistencyData(&stream, tagPreview, m_pPreview.get(),
                                                     gCString(u"PNG"));
    for (const SGroup& group : m_aGroups)
    {
        if (r)
            break;
        // Builds the text that SplitGroupText takes apart, such as "Soft|2|-1".
        gCString text = group.m_csName;
        text += u"|";
        text += group.m_nType;
        text += u"|";
        text += group.m_nTool;
        r = gCPersistencyUtils::WritePersistencyData(&stream, tagGroup, text);
        for (size_t k = 0; !r && k < group.m_aFiles.size(); ++k)
            r = gCPersistencyUtils::WritePersistencyData(&stream, tagFile, group.m_aFiles[k]);
    }
    return r;
}
