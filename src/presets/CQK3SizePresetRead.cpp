// The size preset's reading side: it needs only the file and text services,
// so a reader of outside bytes can be built from it alone.
#include "CAppBase.h"
#include "CQK3SizePreset.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCStringTable.h"

namespace
{
// Whether the line starts with the header text, compared exactly.
bool SizePresetStartsWithHeader(const gCString& line, const gCString& header)
{
    const long n = header.GetLength();
    if (line.GetLength() < n)
        return false;
    for (long k = 0; k < n; ++k)
        if (line[k] != header[k])
            return false;
    return true;
}
} // namespace

bool CQK3SizePreset::IsHeaderMissing(const gCString& text)
{
    return text.IsEmpty() || text[0] == u'%';
}

gCString CQK3SizePreset::HeaderText()
{
    const gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    if (!table)
        return gCString();
    gCString text = table->GetString(kHeaderText, 0);
    // A text that begins "%%" is no text.
    if (text.GetLength() >= 2 && text[0] == u'%' && text[1] == u'%')
        return gCString();
    return text;
}

long CQK3SizePreset::Valid() const
{
    return m_rWidth != -1.0f && m_rHeight != -1.0f && m_rResolution != -1.0f && m_nUnits != -1 ? 1 : 0;
}

long CQK3SizePreset::IsSizePreset(gCFile* file)
{
    if (!file || !file->IsOpen())
        return 0;
    const int64_t start = file->GetFilePos();
    gCString line;
    if (file->ReadString(line))
        return 0;
    const gCString header = HeaderText();
    if (IsHeaderMissing(header) || !SizePresetStartsWithHeader(line, header))
        return 0;
    return file->SetFilePos(start) == 0 ? 1 : 0;
}

long CQK3SizePreset::ReadPreset(gCFRef* ref)
{
    if (!ref)
        return 6;
    gCFile file;
    if (long r = gCFileIO::InitLoadFile(file, *ref, nullptr, 1))
        return r;
    m_csName = ref->FileName();
    gCString line;
    if (long r = file.ReadString(line))
        return r;
    line.Trim(gCString(u" \t\r\n"));
    const gCString header = HeaderText();
    if (IsHeaderMissing(header) || !SizePresetStartsWithHeader(line, header))
        return 6;
    const int64_t length = file.Length();
    for (;;)
    {
        const int64_t at = file.GetFilePos();
        if (at < 0 || at >= length)
            return 0;
        int32_t tag = 0;
        int64_t size = 0;
        if (long r = file.ReadInt32(tag))
            return r;
        if (long r = file.ReadInt64(size))
            return r;
        // Measured against what is left after the record's head, so that a
        // length can never send the reader past the end.
        if (size <= 0 || size > length - (at + 12))
            return 17;
        long r = 0;
        switch (uint32_t(tag))
        {
        case tagWidth:
            r = file.ReadReal(m_rWidth);
            break;
        case tagHeight:
            r = file.ReadReal(m_rHeight);
            break;
        case tagResolution:
            r = file.ReadReal(m_rResolution);
            break;
        case tagUnits:
            r = file.ReadInt32(m_nUnits);
            break;
        case tagSizingType:
            r = file.ReadFlag(m_nSizingType);
            break;
        default:
            break;
        }
        if (r)
            return r;
        if (long s = file.SetFilePos(at + 12 + size))
            return s;
    }
}
