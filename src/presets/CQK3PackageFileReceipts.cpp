// Install receipts: what a package installed, kept in a file of the
// receipts folder with the package's records. The id record comes first so
// that a later install of the same package finds its receipt by reading one
// record. Lines beginning with ">" head a group; the others read
// "source name|installed reference".
#include "CQK3PackageFile.h"

#include <vector>

#include "CImage.h"
#include "CImageDecoder.h"
#include "CImageEncoderFace.h"
#include "CQK3PackageRecordWalk.h"
#include "gCFile.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"

// A null stream counts as nothing to write and gives 0. Otherwise the first failing write ends the
// work, leaving the records before it in the stream.
long CQK3PackageFile::WriteReceiptFile(gCStream* stream)
{
    if (!stream)
        return 0;
    if (long r = stream->Rewind())
        return r;
    // This record has to stay first: StartsWithID looks at nothing else, and a receipt that began
    // with another tag would not be found again.
    if (long r = gCPersistencyUtils::WritePersistencyBlock(stream, tagID, m_aID.data(), kIDSize))
        return r;
    if (m_pPreview)
    {
        // A preview that cannot be encoded is left out: the lines matter more.
        gCMemFile png;
        // The image is encoded into memory first, so a failed encoding leaves no partial record in
        // the receipt. A failure to write the finished record does end the work.
        if (CImageEncoderFace::Write(png, m_pPreview.get(), gCString(u"PNG"),
                                     CImageEncoderFace::m_sDefaultParams) == 0 &&
            png.Length() > 0 && png.GetBlock() && png.GetBlock()->m_pData)
            if (long r = gCPersistencyUtils::WritePersistencyBlock(
                    stream, tagPreview, png.GetBlock()->m_pData, png.Length()))
                return r;
    }
    if (long r = gCPersistencyUtils::WritePersistencyData(stream, tagName, m_csName))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(stream, tagAuthor, m_csAuthor))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(stream, tagComment, m_csComment))
        return r;
    for (long k = 0; k < m_aReceiptLines.GetSize(); ++k)
        if (long r =
                gCPersistencyUtils::WritePersistencyData(stream, tagHeader, m_aReceiptLines[k]))
            return r;
    // A receipt written over a longer one keeps none of its tail.
    const int64_t end = stream->GetFilePos();
    // When 900 bytes are written over a receipt of 1200, the stream is cut to 900; otherwise the
    // old records past that point would be read as part of the new receipt.
    return end < stream->Length() ? stream->SetLength(uint64_t(end)) : 0;
}

// Rebuilds the two name lists from the header records. On damage the pairs read before it stay in
// the lists, so a caller that gets an error should not take them as complete.
long CQK3PackageFile::ParseReceiptFile(gCStream* stream)
{
    if (!stream)
        return 0;
    m_aSourceNames.RemoveAll();
    m_aInstalledNames.RemoveAll();
    if (long r = stream->Rewind())
        return r;
    CQK3PackageRecordWalk walk(stream);
    for (;;)
    {
        bool more = false;
        if (long r = walk.Next(more))
            return r;
        if (!more)
            return 0;
        if (walk.Tag() != tagHeader)
            continue;
        gCString line;
        // The empty test has to stand before line[0], which needs a first character.
        if (walk.ReadText(line) || line.IsEmpty() || line[0] == u'>')
            continue;
        // "a|b_2" has its bar at 1, giving the source "a" and, from position 2 for 3 characters,
        // the installed name "b_2". A line without a bar is all source, with an empty installed
        // name.
        const long bar = line.Find(gCString(u"|"));
        const gCString source = bar < 0 ? line : line.GetLeft(bar);
        const gCString installed =
            bar < 0 ? gCString() : line.GetMid(bar + 1, line.GetLength() - bar - 1);
        // The two lists stay parallel: a pair that cannot be held is left out.
        if (m_aSourceNames.Add(source))
            return 5;
        if (m_aInstalledNames.Add(installed))
        {
            m_aSourceNames.RemoveAt(m_aSourceNames.GetSize() - 1, 1);
            return 5;
        }
    }
}

// Looks the name up without regard to case, and the first match wins. A name not listed, or lists
// of unequal length, gives the name back unchanged; a source recorded without an installed name
// gives an empty string.
gCString CQK3PackageFile::GetReceiptNameForOriginalFile(const gCString& name) const
{
    if (m_aSourceNames.GetSize() != m_aInstalledNames.GetSize())
        return name;
    for (long k = 0; k < m_aSourceNames.GetSize(); ++k)
        if (gCString::CompareStringsNoCase(m_aSourceNames[k], name) == 0)
            return m_aInstalledNames[k];
    return name;
}

// Moves the stream's position and does not restore it, so a caller that reads on has to rewind
// first.
bool CQK3PackageFile::StartsWithID(gCStream& stream, const PackageID& id)
{
    const int64_t length = stream.Length();
    if (stream.Rewind() || length < 4)
        return false;
    int32_t tag = 0;
    int64_t size = 0;
    // Tag and length take 4 + 8 = 12 bytes, then comes the id. The >= tests want at least one byte
    // after it, so a file of exactly 12 + kIDSize bytes is refused; a complete receipt has further
    // records there.
    if (stream.ReadInt32(tag) || tag != tagID || 4 + 8 >= length || stream.ReadInt64(size) ||
        size != kIDSize || 4 + 8 + kIDSize >= length)
        return false;
    PackageID stored{};
    if (stream.ReadBlock(stored.data(), kIDSize))
        return false;
    return stored == id;
}

// A null output means its record is not wanted and is passed over. Outputs filled before a failure
// keep what they got.
long CQK3PackageFile::GetReceiptFileContents(gCFile* file, gCString* name, gCString* author,
                                             gCString* comment, CImage* preview,
                                             gCArray<gCString>* lines)
{
    if (!file)
        return 6;
    if (long r = file->Rewind())
        return r;
    // When just the name is asked for, reading stops at the name record, so damage further on goes
    // unnoticed and the lines are not walked.
    const bool onlyName = name && !author && !comment && !preview && !lines;
    CQK3PackageRecordWalk walk(file);
    for (;;)
    {
        bool more = false;
        if (long r = walk.Next(more))
            return r;
        if (!more)
            return 0;
        gCString text;
        switch (walk.Tag())
        {
        case tagHeader:
            if (!lines)
                break;
            // Lines are appended; a list that already holds some keeps them in front.
            if (walk.ReadText(text) || lines->Add(text))
                return 24;
            break;
        case tagName:
            if (!name)
                break;
            if (walk.ReadText(*name))
                return 24;
            if (onlyName)
                return 0;
            break;
        case tagAuthor:
        case tagComment:
        {
            gCString* target = walk.Tag() == tagAuthor ? author : comment;
            if (target && walk.ReadText(*target))
                return 24;
            break;
        }
        case tagPreview:
        {
            // An overrunning preview is passed over, so the texts can still be read, while one
            // that cannot be read, is empty or does not decode ends the call with 24.
            if (!preview || walk.Overruns())
                break;
            std::vector<unsigned char> bytes;
            if (walk.ReadPayload(bytes) || bytes.empty() ||
                CImageDecoder::Decode(bytes.data(), uint64_t(bytes.size()), *preview))
                return 24;
            break;
        }
        default:
            break;
        }
    }
}
