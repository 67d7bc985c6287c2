/*
 * Copies a record file to another file and puts a text block of author data in at a given byte
 * position. InsertScriptAuthorDetails drives the work: it copies the part before the position, has
 * WriteAuthorBlock write the header's fields and optional preview image, then copies the rest. The
 * first non-zero code ends the copying and is returned, which leaves the output partly written.
 */
#include "CScriptAnnotationManager.h"

#include <vector>

#include "CScriptManager.h"
#include "gCImageIO.h"
#include "gCMemFile.h"

namespace
{
gCString QuotedField(const char16_t* key, const gCString& text)
{
    gCString escaped = text;
    // Works on the copy, so the header's own text stays unchanged.
    CScriptManager::RemoveEscapes(escaped);
    return gCString(u"    ") + key + u"\"" + escaped + u"\"";
}

// Count bytes of the source from its position on to the target.
long CopyBytes(gCFile& source, gCFile& target, int64_t count)
{
    std::vector<unsigned char> buffer(size_t(CScriptAnnotationManager::kChunk));
    while (count > 0)
    {
        // The last piece may be short: 25000 bytes go as 10000, 10000 and 5000.
        const int64_t n = count < CScriptAnnotationManager::kChunk ? count : CScriptAnnotationManager::kChunk;
        if (long r = source.ReadBlock(buffer.data(), n))
            return r;
        if (long r = target.WriteBlock(buffer.data(), n))
            return r;
        count -= n;
    }
    return 0;
}
} // namespace

long CScriptAnnotationManager::WriteAuthorBlock(const CScriptManager& manager, gCFile& out)
{
    const CScriptManager::CScriptHeaderInfo& header = manager.m_Header;
    const gCString lines[] = {
        gCString(u"    // === Author data"),
        QuotedField(u"Author Name: ", header.m_csAuthorName),
        QuotedField(u"Script Name: ", header.m_csScriptName),
        QuotedField(u"Comment: ", header.m_csComment),
        QuotedField(u"Script Type: ", header.m_csScriptType),
        gCString(u"    Script Feature Flags: ") + gCString::GetHex(header.m_nFeatureFlags),
    };
    for (const gCString& line : lines)
        if (long r = out.WriteString(line, 1))
            return r;
    if (!header.m_imPreview)
        return 0;
    gCMemFile png;
    if (long r = gCImageIO::WriteImage(png, *header.m_imPreview, gCString(u"PNG"), gCImageIO::m_sDefaultSaveParams))
        return r;
    if (long r = out.WriteString(gCString(u"    Preview Image: {"), 1))
        return r;
    std::vector<char16_t> data;
    if (const CMemBlock* block = png.GetBlock(); block && block->m_pData)
        CScriptManager::AppendBinaryLines(data, block->m_pData, png.GetSize());
    // The size is doubled because WriteBlock counts bytes and each char16_t takes two.
    if (!data.empty())
        if (long r = out.WriteBlock(data.data(), int64_t(data.size() * 2)))
            return r;
    return out.WriteString(gCString(u"    }    // End of preview image binary data."), 1);
}

long CScriptAnnotationManager::InsertScriptAuthorDetails(CScriptManager& manager, int64_t position, gCFile& record,
                                                         gCFile& out)
{
    // Pending writes must reach the file before its length is taken and it is read back.
    if (long r = record.Flush())
        return r;
    const int64_t end = record.GetFilePos();
    const int64_t length = record.GetFileLength();
    // With length 500, position 120 copies 120 bytes, the block, then 380 bytes; position 600
    // becomes 0, so all 500 are copied without a block.
    const int64_t insert = position > 0 && position <= length ? position : 0;
    long result = record.SetFilePos(0);
    if (!result)
        result = CopyBytes(record, out, insert ? insert : length);
    if (!result && insert)
    {
        result = WriteAuthorBlock(manager, out);
        if (!result)
            result = CopyBytes(record, out, length - insert);
    }
    // Recording goes on where it was, whatever happened.
    if (long r = record.SetFilePos(end); r && !result)
        result = r;
    return result;
}
