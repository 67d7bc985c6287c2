#include "CQK3SizePreset.h"

#include "CAppBase.h"
#include "CQK3FileLocationManager.h"
#include "CStartupUIManager.h"
#include "CVTLApp.h"
#include "PresetSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCPersistencyUtils.h"
#include "gCStringTable.h"

namespace
{
using presets::TableText;

bool Missing(const gCString& text)
{
    return text.IsEmpty() || text[0] == u'%';
}

// Whether the line starts with the header text, compared exactly.
bool StartsWithHeader(const gCString& line, const gCString& header)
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

gCString CQK3SizePreset::HeaderText()
{
    return TableText(kHeaderText);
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
    if (Missing(header) || !StartsWithHeader(line, header))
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
    if (Missing(header) || !StartsWithHeader(line, header))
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

void CQK3SizePreset::Report(long code)
{
    if (CAppBase* app = CAppBase::m_pApp)
        (void)app->ShowErrorMessage(code, TableText(kWriteFailedText));
}

long CQK3SizePreset::WriteTo(gCFile& file)
{
    gCString header = HeaderText();
    header += gCString(long(kVersion));
    if (long r = file.WriteString(header, 1))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(&file, int32_t(tagWidth), m_rWidth))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(&file, int32_t(tagHeight), m_rHeight))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(&file, int32_t(tagResolution), m_rResolution))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(&file, int32_t(tagUnits), m_nUnits))
        return r;
    return gCPersistencyUtils::WritePersistencyData(&file, int32_t(tagSizingType), m_nSizingType);
}

long CQK3SizePreset::WritePreset(gCFRef* ref)
{
    gCFRef target;
    if (ref)
        target = *ref;
    else
    {
        const auto* app = dynamic_cast<const CVTLApp*>(CAppBase::m_pApp);
        CStartupUIManager* ui = app ? app->UIManager() : nullptr;
        CQK3FileLocationManager* locations = ui ? ui->FileLocationManager() : nullptr;
        const long asked = locations ? locations->GetFileReferenceForID(kSaveKind, 0, &target, gCString(), 0) : 24;
        if (asked == 2)
            return 0;
        if (asked)
        {
            Report(asked);
            return asked;
        }
    }
    // Without its header no reader would know the file again.
    if (Missing(HeaderText()))
    {
        Report(24);
        return 24;
    }
    // The new content goes aside and replaces the old file only on a
    // complete close: a failed write never costs the preset that was there.
    gCFile file;
    if (long r = gCFileIO::InitSaveFile(file, target, nullptr, 2))
    {
        Report(r);
        return r;
    }
    if (long r = WriteTo(file))
    {
        (void)file.Discard();
        Report(r);
        return r;
    }
    if (long r = file.Close())
    {
        Report(r);
        return r;
    }
    return 0;
}
