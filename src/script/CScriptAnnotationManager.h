#pragma once
#include <cstdint>
#include <memory>

#include "CSound.h"
#include "gCCmdTarget.h"
#include "gCFRef.h"

class CMemBlock;
class CScriptManager;
class gCFile;
class gCStream;

// What a script carries for its viewer besides its events: the author
// block written into the header when a recording is saved, and voice
// notes: recorded into a temporary WAV file, merged into the record file
// as the data lines of an "Audio Annotation" block, and played back; and
// the sound files a script plays. Interface thread only; the audio
// system's callback fills the recording's file under the recording's lock.
class CScriptAnnotationManager : public gCCmdTarget
{
public:
    // Bytes copied at a time from the record file.
    static constexpr int64_t kChunk = 10000;
    // Sound bytes per data line of a voice note.
    static constexpr int64_t kSoundBytesPerLine = 200;
    // A voice note's format: 8000 samples a second, 8 bits, one channel.
    static constexpr long kVoiceRate = 8000;
    // The merge's progress title.
    static constexpr uint32_t kMergeProgressTitle = 0xB2D05ECCu;
    // What the user is told when the voice note cannot be recorded or
    // merged.
    static constexpr uint32_t kVoiceNotRecordedText = 0xB2D0608Bu;
    static constexpr uint32_t kVoiceNotMergedText = 0xB2D0608Fu;

    CScriptAnnotationManager() = default;
    // The recording's file goes without finishing the recording.
    ~CScriptAnnotationManager() override;
    CScriptAnnotationManager(const CScriptAnnotationManager&) = delete;
    CScriptAnnotationManager& operator=(const CScriptAnnotationManager&) = delete;

    // The manager's record file written to `out` with the author block of
    // its header inserted at `position` (nothing inserted for 0 or a
    // position past the end). The record file is read from its start and
    // left where it was. 0, or the first failing read's or write's code.
    [[nodiscard]] long InsertScriptAuthorDetails(CScriptManager& manager, int64_t position, gCFile& record,
                                                 gCFile& out);

    // A new temporary file "QKRec_…" reserved for the reference: 0 or the
    // application's code (8 without an application).
    [[nodiscard]] long CreateTempFileRef(gCFRef& ref);
    // Records a voice note into a temporary WAV file, to be merged into the
    // stream at its current position when it ends (a recording before is
    // cancelled). 0; 24 when the sound input cannot start (nothing stays
    // of the attempt); the temporary file's code.
    [[nodiscard]] long RecordVoiceAnnotationStart(gCStream* stream);
    // Stops the voice recording; unless cancelled, the sound goes into the
    // script file at the insertion position as binary-data lines (two
    // tabs, one unit 0x2500 + byte per byte, 200 bytes a line), the file
    // and its reference then replaced by the merged file, open for writing
    // at its end. 0 (also with no recording). On a failed merge the script
    // file is open for writing again at its end, the failure is told and
    // its code answered. The temporary WAV goes in every case.
    [[nodiscard]] long RecordVoiceAnnotationEnd(long cancel, std::unique_ptr<gCFile>& file,
                                                std::unique_ptr<gCFRef>& ref);
    // Plays the WAV file at the full path: 0, or the code of opening or
    // reading it (14 for a file that is not there or not a file).
    [[nodiscard]] long PlaySoundFile(const gCString& path);
    // Plays a voice note's WAV bytes: 0; the reader's code (10 for no
    // RIFF data); 16 when the sound cannot play.
    [[nodiscard]] long PlayAudioNote(CMemBlock& block);
    // Stops a playing sound file (and with it a voice note and a voice
    // recording) and lets go of the open sound file.
    void StopSound();

    // Whether a voice note is being recorded; the insertion position.
    bool Recording() const { return m_pRecordingFile != nullptr; }
    uint64_t InsertionPosition() const { return m_nInsertPos; }
    long NotPlaying() const { return m_fNotPlaying; }

private:
    [[nodiscard]] static long WriteAuthorBlock(const CScriptManager& manager, gCFile& out);
    // The merge proper; `merged` and `mergedRef` hold the new file.
    [[nodiscard]] long MergeVoiceNote(gCFile& script, const gCFRef& scriptRef, gCFile& merged);
    // Deletes the recording's file object and its temporary file.
    void DropRecordingFile();

    std::unique_ptr<gCFile> m_pRecordingFile;
    gCFRef m_frRecording;
    uint64_t m_nInsertPos = 0;
    CSound m_sndFile;
    CSound m_sndNote;
    int32_t m_fNotPlaying = 1;
    std::unique_ptr<gCFile> m_pSoundFile;
};
