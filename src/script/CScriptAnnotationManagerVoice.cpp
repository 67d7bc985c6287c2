// Voice notes and sound files: recording into a temporary WAV, the merge of
// the WAV into the record file, playback.
#include <algorithm>
#include <vector>

#include "CAppBase.h"
#include "CMemBlock.h"
#include "CPlatformAudioManager.h"
#include "CScriptAnnotationManager.h"
#include "CSoundIO.h"
#include "CVTLApp.h"
#include "gCErrors.h"
#include "gCFile.h"
#include "gCProgress.h"
#include "gCStringTable.h"
#include "gCTrySizing.h"

namespace
{
CVTLApp* App()
{
    return dynamic_cast<CVTLApp*>(CAppBase::m_pApp);
}

gCString AnnotationText(uint32_t id)
{
    const gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, 0) : gCString();
}

// `count` bytes from the source's position to the target's, through the
// buffer, one progress step a piece.
long CopyPieces(gCFile& source, gCFile& target, int64_t count, std::vector<unsigned char>& buffer,
                gCProgress& progress)
{
    const int64_t piece = int64_t(buffer.size());
    while (count > 0)
    {
        const int64_t n = std::min(count, piece);
        if (long r = source.ReadBlock(buffer.data(), n))
            return r;
        if (long r = target.WriteBlock(buffer.data(), n))
            return r;
        count -= n;
        (void)progress.Advance(1); // a cancelled indicator does not stop the merge
    }
    return 0;
}
} // namespace

CScriptAnnotationManager::~CScriptAnnotationManager()
{
    m_sndFile.Abort();
    m_sndNote.Abort();
    // The recording's sink writes into the file: the recording stops
    // before the file goes, or the audio thread would write into freed
    // memory.
    if (m_pRecordingFile)
        if (CPlatformAudioManager* audio = CPlatformAudioManager::AppManager())
            (void)audio->StopRecording(); // its failure is told by the manager
    m_pRecordingFile.reset();
    m_pSoundFile.reset();
}

long CScriptAnnotationManager::CreateTempFileRef(gCFRef& ref)
{
    CVTLApp* app = App();
    return app ? app->CreateTempFileRef(ref, gCString(u"QKRec")) : 8;
}

void CScriptAnnotationManager::DropRecordingFile()
{
    if (m_pRecordingFile)
        (void)m_pRecordingFile->Close(); // the file goes next
    m_pRecordingFile.reset();
    if (CVTLApp* app = App(); app && !m_frRecording.FileReference().IsEmpty())
        app->DeleteTempFileReference(m_frRecording);
    m_frRecording = gCFRef();
    m_nInsertPos = 0;
}

long CScriptAnnotationManager::RecordVoiceAnnotationStart(gCStream* stream)
{
    std::unique_ptr<gCFile> none;
    std::unique_ptr<gCFRef> noRef;
    (void)RecordVoiceAnnotationEnd(1, none, noRef); // a cancel answers 0
    if (!stream)
        return 17;
    gCFRef ref;
    if (long r = CreateTempFileRef(ref))
        return r;
    m_frRecording = ref;
    m_pRecordingFile = std::make_unique<gCFile>();
    if (long r = m_pRecordingFile->Open(&m_frRecording, 0))
    {
        DropRecordingFile();
        return r;
    }
    m_nInsertPos = uint64_t(stream->GetFilePos());
    CPlatformAudioManager* audio = CPlatformAudioManager::AppManager();
    long result = audio ? audio->StartRecording(m_pRecordingFile.get(), kVoiceRate, 0, 0) : 24;
    // Without an input device the audio manager records nothing and says
    // nothing: a note that will stay silent is no recording.
    if (!result && (!audio->GetRecording() || !audio->GetRecording()->IsRecording()))
        result = 24;
    if (result)
    {
        if (audio)
            (void)audio->StopRecording(); // nothing was recorded to fail
        DropRecordingFile();
        return result;
    }
    return 0;
}

long CScriptAnnotationManager::RecordVoiceAnnotationEnd(long cancel, std::unique_ptr<gCFile>& file,
                                                        std::unique_ptr<gCFRef>& ref)
{
    if (!m_pRecordingFile)
        return 0;
    long result = 0;
    if (CPlatformAudioManager* audio = CPlatformAudioManager::AppManager())
        result = audio->StopRecording();
    if (cancel)
    {
        DropRecordingFile();
        return 0;
    }
    if (!result && (!file || !ref))
        result = 17;
    gCFRef mergedRef;
    std::unique_ptr<gCFile> merged;
    if (!result)
        result = CreateTempFileRef(mergedRef);
    if (!result)
    {
        merged = std::make_unique<gCFile>();
        // The merged file becomes the record file: written on, and read
        // again when the script is saved.
        result = merged->Open(&mergedRef, 0);
    }
    if (!result)
        result = MergeVoiceNote(*file, *ref, *merged);
    if (!result)
    {
        (void)file->Close(); // the old record file goes
        if (CVTLApp* app = App())
            app->DeleteTempFileReference(*ref);
        file = std::move(merged);
        ref = std::make_unique<gCFRef>(mergedRef);
        DropRecordingFile();
        return 0;
    }
    if (merged)
        (void)merged->Close(); // it is deleted next
    if (CVTLApp* app = App(); app && !mergedRef.FileReference().IsEmpty())
        app->DeleteTempFileReference(mergedRef);
    DropRecordingFile();
    // The recording goes on in the file it had, open for writing at its
    // end, so that later events are not lost.
    if (file && ref)
    {
        long reopened = file->Open(ref.get(), 0);
        if (!reopened)
            reopened = file->FastForward();
        if (reopened)
            result = reopened;
    }
    ReportError(result, AnnotationText(kVoiceNotMergedText));
    return result;
}

long CScriptAnnotationManager::MergeVoiceNote(gCFile& script, const gCFRef& scriptRef, gCFile& merged)
{
    gCFRef readRef = scriptRef;
    if (long r = script.Close())
        return r;
    if (long r = script.Open(&readRef, 1))
        return r;
    if (long r = script.Rewind())
        return r;
    if (long r = m_pRecordingFile->Close())
        return r;
    if (long r = m_pRecordingFile->Open(&m_frRecording, 1))
        return r;
    std::vector<unsigned char> buffer;
    if (long r = gCTrySizing([&] { buffer.resize(size_t(kChunk)); }))
        return r;
    const int64_t scriptLength = script.GetFileLength();
    const int64_t soundLength = m_pRecordingFile->GetFileLength();
    const int64_t insert = std::min<int64_t>(int64_t(m_nInsertPos), scriptLength);
    gCProgress progress(long(soundLength / kSoundBytesPerLine + scriptLength / kChunk),
                        AnnotationText(kMergeProgressTitle), 0);
    if (long r = CopyPieces(script, merged, insert, buffer, progress))
        return r;
    std::vector<char16_t> line;
    line.reserve(size_t(kSoundBytesPerLine) + 4);
    for (int64_t done = 0; done < soundLength; done += kSoundBytesPerLine)
    {
        const int64_t n = std::min(soundLength - done, kSoundBytesPerLine);
        if (long r = m_pRecordingFile->ReadBlock(buffer.data(), n))
            return r;
        line.assign({u'\t', u'\t'});
        for (int64_t k = 0; k < n; ++k)
            line.push_back(char16_t(0x2500 + buffer[size_t(k)]));
        line.insert(line.end(), {u'\r', u'\n'});
        if (long r = merged.WriteBlock(line.data(), int64_t(line.size() * 2)))
            return r;
        (void)progress.Advance(1); // a cancelled indicator does not stop the merge
    }
    if (long r = CopyPieces(script, merged, scriptLength - insert, buffer, progress))
        return r;
    return merged.Flush();
}

long CScriptAnnotationManager::PlaySoundFile(const gCString& path)
{
    StopSound();
    gCFRef ref(path);
    // A script names any path: nothing there, or no file, is an error the
    // script reports, never a silent success.
    if (path.IsEmpty() || !ref.Exists())
        return 14;
    m_pSoundFile = std::make_unique<gCFile>();
    if (long r = m_pSoundFile->Open(&ref, 1))
        return r;
    if (long r = CSoundIO::SetSoundFile(m_pSoundFile.get(), m_sndFile))
        return r;
    if (m_sndFile.Play(0) == -1)
        return 16;
    m_fNotPlaying = 0;
    return 0;
}

long CScriptAnnotationManager::PlayAudioNote(CMemBlock& block)
{
    if (long r = CSoundIO::ReadSound(block, m_sndNote))
        return r;
    return m_sndNote.Play(0) == -1 ? 16 : 0;
}

void CScriptAnnotationManager::StopSound()
{
    if (!m_fNotPlaying)
    {
        m_sndFile.Abort();
        m_sndNote.Abort();
        std::unique_ptr<gCFile> none;
        std::unique_ptr<gCFRef> noRef;
        (void)RecordVoiceAnnotationEnd(1, none, noRef); // a cancel answers 0
        m_fNotPlaying = 1;
    }
    // The file sound reads the open file: it stops before the file goes.
    m_sndFile.Abort();
    m_pSoundFile.reset();
}
