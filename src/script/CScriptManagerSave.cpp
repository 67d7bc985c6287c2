#include "CScriptManager.h"

#include "CQK3FileLocationManager.h"
#include "CStartupUIManager.h"
#include "gCErrors.h"
#include "gCFileIO.h"

long CScriptManager::ChooseScriptFile(gCFRef& target, const gCString& name)
{
    auto* ui = dynamic_cast<CStartupUIManager*>(gCCmdTarget::m_pUIModule);
    CQK3FileLocationManager* locations = ui ? ui->FileLocationManager() : nullptr;
    if (!locations)
        return 24;
    return locations->GetFileReferenceForID(CQK3FileLocationManager::kScripts, 0, &target, name, 0);
}

long CScriptManager::WriteScriptFile(gCFRef& target)
{
    gCFile out;
    // Beside the target, put in its place by Close only when every write
    // succeeded: no move across file systems, no old file lost.
    if (long r = out.OpenToReplace(&target, 2))
        return r;
    if (long r = m_AnnotationManager.InsertScriptAuthorDetails(*this, m_nAuthorBlockPos, *m_pRecordFile, out))
    {
        (void)out.Discard(); // the old target stays
        return r;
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
