#include "CScriptManager.h"

#include "CQK3FileLocationManager.h"
#include "CStartupUIManager.h"
#include "gCErrors.h"
#include "gCFileIO.h"

namespace
{
gCString QuotedField(const char16_t* key, const gCString& text)
{
    gCString escaped = text;
    CScriptManager::RemoveEscapes(escaped);
    return gCString(u"    ") + key + u"\"" + escaped + u"\"";
}

// Copies the bytes of the source from its position on to the target.
long CopyBytes(gCFile& source, gCFile& target, int64_t count, std::vector<unsigned char>& buffer)
{
    while (count > 0)
    {
        const int64_t n = count < int64_t(buffer.size()) ? count : int64_t(buffer.size());
        if (long r = source.ReadBlock(buffer.data(), n))
            return r;
        if (long r = target.WriteBlock(buffer.data(), n))
            return r;
        count -= n;
    }
    return 0;
}
} // namespace

long CScriptManager::ChooseScriptFile(gCFRef& target, const gCString& name)
{
    auto* ui = dynamic_cast<CStartupUIManager*>(gCCmdTarget::m_pUIModule);
    CQK3FileLocationManager* locations = ui ? ui->FileLocationManager() : nullptr;
    if (!locations)
        return 24;
    return locations->GetFileReferenceForID(CQK3FileLocationManager::kScripts, 0, &target, name, 0);
}

long CScriptManager::WriteAuthorBlock(gCFile& file)
{
    const gCString lines[] = {
        gCString(u"    // === Author data"),
        QuotedField(u"Author Name: ", m_Header.m_csAuthorName),
        QuotedField(u"Script Name: ", m_Header.m_csScriptName),
        QuotedField(u"Comment: ", m_Header.m_csComment),
        QuotedField(u"Script Type: ", m_Header.m_csScriptType),
        gCString(u"    Script Feature Flags: ") + gCString::GetHex(m_Header.m_nFeatureFlags),
    };
    for (const gCString& line : lines)
        if (long r = file.WriteString(line, 1))
            return r;
    // INCOMPLETE: the preview image's lines come with the dialog that
    // chooses one; until then a recording has none.
    return 0;
}

long CScriptManager::WriteScriptFile(gCFRef& target)
{
    if (long r = m_pRecordFile->Flush())
        return r;
    const int64_t end = m_pRecordFile->GetFilePos();
    const int64_t length = m_pRecordFile->GetFileLength();
    const int64_t insert = m_nAuthorBlockPos > 0 && m_nAuthorBlockPos <= length ? m_nAuthorBlockPos : 0;
    gCFile out;
    // Beside the target, put in its place by Close only when every write
    // succeeded: no move across file systems, no old file lost.
    if (long r = out.OpenToReplace(&target, 2))
        return r;
    std::vector<unsigned char> buffer(10000);
    long result = m_pRecordFile->SetFilePos(0);
    if (!result)
        result = CopyBytes(*m_pRecordFile, out, insert ? insert : length, buffer);
    if (!result && insert)
    {
        result = WriteAuthorBlock(out);
        if (!result)
            result = CopyBytes(*m_pRecordFile, out, length - insert, buffer);
    }
    // Recording goes on where it was, whatever happened.
    if (long r = m_pRecordFile->SetFilePos(end); r && !result)
        result = r;
    if (result)
    {
        (void)out.Discard(); // the old target stays
        return result;
    }
    return out.Close();
}

long CScriptManager::SaveScript(gCFRef* target)
{
    if (!m_pRecordFile || !m_pRecordFileRef)
    {
        m_fSavePending = 0;
        return 0;
    }
    gCFRef chosen;
    if (!target)
    {
        if (long r = ChooseScriptFile(chosen, m_Header.m_csScriptName))
            return r;
        target = &chosen;
    }
    // A recording that lost lines is not passed off as whole.
    long result = m_nWriteError;
    if (!result)
        result = WriteScriptFile(*target);
    if (result)
    {
        ReportError(result, target->FileReference());
        return result;
    }
    // The saved file is the script the next playback opens.
    m_FileState.m_pScriptFile.reset();
    m_FileState.m_pScriptFileRef = std::make_unique<gCFRef>(*target);
    m_fRealTime = 0;
    (void)m_pRecordFile->Discard(); // saved: the temporary copy goes
    m_pRecordFile.reset();
    (void)gCFileIO::FileDelete(*m_pRecordFileRef); // gone already is as good
    m_pRecordFileRef.reset();
    m_fSavePending = 0;
    return 0;
}
