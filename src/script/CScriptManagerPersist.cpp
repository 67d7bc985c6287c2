#include "CScriptManager.h"

#include "CQK3PaneFace.h"
#include "CQK3UIManagerFace.h"
#include "gCPersistencyUtils.h"
#include "gCRecordReader.h"

namespace
{
constexpr int64_t kCopyChunk = 10000;
// The record controls: pause, annotate and stop.
constexpr long kRecordControlsPanel = 129700;
// A record's header: its tag and its 64-bit size.
constexpr int64_t kRecordHeader = 12;

// Count bytes from one stream's position to the other's.
long CopyStream(gCStream& from, gCStream& to, int64_t count)
{
    std::vector<unsigned char> buffer(size_t(count < kCopyChunk ? (count > 0 ? count : 0) : kCopyChunk));
    while (count > 0)
    {
        const int64_t n = count < kCopyChunk ? count : kCopyChunk;
        if (long r = from.ReadBlock(buffer.data(), n))
            return r;
        if (long r = to.WriteBlock(buffer.data(), n))
            return r;
        count -= n;
    }
    return 0;
}

// Writes the size of the record whose size field is at `at`, the stream
// going back to its end.
long PatchSize(gCStream& stream, int64_t at)
{
    const int64_t end = stream.GetFilePos();
    if (long r = stream.SetFilePos(at))
        return r;
    if (long r = stream.WriteInt64(end - at - 8))
        return r;
    return stream.SetFilePos(end);
}
} // namespace

long CScriptManager::PersistScriptFile(gCStream& stream)
{
    if ((m_nScriptState != kStateRecording && m_nScriptState != kStateRecordingPaused) || !m_pRecordFile ||
        !m_pRecordFileRef)
        return 0;
    // The painting carries whole blocks only.
    if (long r = CloseStrokeBlock())
        return r;
    if (long r = m_pRecordFile->Flush())
        return r;
    if (long r = stream.WriteInt32(int32_t(kTagRecording)))
        return r;
    const int64_t outerSize = stream.GetFilePos();
    if (long r = stream.WriteInt64(0))
        return r;
    if (long r = stream.WriteInt32(int32_t(kTagRecordBytes)))
        return r;
    const int64_t bytesSize = stream.GetFilePos();
    if (long r = stream.WriteInt64(0))
        return r;
    // The whole recording, the record file going on from where it was.
    const int64_t position = m_pRecordFile->GetFilePos();
    long copied = m_pRecordFile->SetFilePos(0);
    if (!copied)
        copied = CopyStream(*m_pRecordFile, stream, m_pRecordFile->GetFileLength());
    if (long r = m_pRecordFile->SetFilePos(position); r && !copied)
        copied = r;
    if (copied)
        return copied;
    if (long r = PatchSize(stream, bytesSize))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(&stream, int32_t(kTagPaused),
                                                          int32_t(m_nScriptState == kStateRecordingPaused)))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(&stream, int32_t(kTagAuthorBlockPos), m_nAuthorBlockPos))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(&stream, int32_t(kTagFeatureFlags), m_Header.m_nFeatureFlags))
        return r;
    if (const long n = m_aRecordedToolIDs.GetSize(); n > 0)
    {
        std::vector<uint32_t> payload{uint32_t(n)};
        for (long k = 0; k < n; ++k)
            payload.push_back(m_aRecordedToolIDs[k]);
        if (long r = gCPersistencyUtils::WritePersistencyBlock(&stream, int32_t(kTagDescribedTools), payload.data(),
                                                               int64_t(payload.size() * 4)))
            return r;
    }
    if (long r = gCPersistencyUtils::WritePersistencyData(&stream, int32_t(kTagFillTexture), m_fFillTextureRecorded))
        return r;
    if (long r = PatchSize(stream, outerSize))
        return r;
    m_nRecordedTime = 0;
    m_fRecordTimerRunning = 0;
    return 0;
}

long CScriptManager::RestoreScriptFile(gCStream& stream, int64_t length)
{
    if (long r = InitTempRecordFile())
        return r;
    // The painting file hands the payload over; the one record reader
    // reads it as the block it is, from its header just before.
    const int64_t payload = stream.GetFilePos();
    if (payload < kRecordHeader || length < 0)
        return 16;
    if (long r = stream.SetFilePos(payload - kRecordHeader))
        return r;
    gCRecordReader reader(&stream);
    if (long r = reader.OpenBlock(kTagRecording))
        return r == 6 ? 16 : r;
    long r = 0;
    for (bool more; !(r = reader.Next(more)) && more;)
        (void)ParseLoadBlock(stream, uint32_t(reader.Tag()), reader.Size()); // a damaged part is left out
    return r;
}

long CScriptManager::ParseLoadBlock(gCStream& stream, uint32_t tag, int64_t size)
{
    switch (tag)
    {
    case kTagRecordBytes:
    {
        if (size <= 0)
            return 16;
        if (long r = m_pRecordFile->SetFilePos(0))
            return r;
        if (long r = CopyStream(stream, *m_pRecordFile, size))
            return r;
        if (long r = m_pRecordFile->SetLength(uint64_t(size)))
            return r;
        // A recording brought back is as unsaved as it was when stored.
        m_fSavePending = 1;
        return 0;
    }
    case kTagPaused:
    {
        int32_t paused = 0;
        if (size < 4)
            return 16;
        if (long r = stream.ReadInt32(paused))
            return r;
        m_nRestoreState = paused ? kStateRecordingPaused : kStateRecording;
        return 0;
    }
    case kTagAuthorBlockPos:
    {
        int64_t position = 0;
        if (size < 8)
            return 16;
        if (long r = stream.ReadInt64(position))
            return r;
        if (position == 0)
            return 16;
        m_nAuthorBlockPos = position;
        return 0;
    }
    case kTagFeatureFlags:
    {
        int32_t flags = 0;
        if (size < 4)
            return 16;
        if (long r = stream.ReadInt32(flags))
            return r;
        m_Header.m_nFeatureFlags = uint32_t(flags);
        return 0;
    }
    case kTagDescribedTools:
    {
        int32_t count = 0;
        if (size < 4)
            return 16;
        if (long r = stream.ReadInt32(count))
            return r;
        // Four bytes an id, counted in 64 bits against what the record holds.
        if (4 * int64_t(uint32_t(count)) > size - 4)
            return 16;
        for (uint32_t k = 0; k < uint32_t(count); ++k)
        {
            int32_t id = 0;
            if (long r = stream.ReadInt32(id))
                return r;
            (void)m_aRecordedToolIDs.AddKey(uint32_t(id)); // a duplicate is there already
        }
        return 0;
    }
    case kTagFillTexture:
    {
        int32_t recorded = 0;
        if (size < 4)
            return 16;
        if (long r = stream.ReadInt32(recorded))
            return r;
        m_fFillTextureRecorded = recorded ? 1 : 0;
        return 0;
    }
    default:
        return 0;
    }
}

long CScriptManager::PrepareForUnpersistency()
{
    // A recording the user does not let go of stays, and the painting is
    // not opened over it.
    if (long r = StopRecording(1))
        return r;
    (void)Reset(); // always 0
    return 0;
}

long CScriptManager::ApplyUnpersistency()
{
    if (m_pRecordFile && m_pRecordFile->IsOpen())
    {
        // A recording goes on in the painting: without its controls it
        // could be neither paused, annotated nor stopped.
        if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
            if (CQK3PaneFace* controls = ui->GetPanel(kRecordControlsPanel, ui, 1, nullptr))
                if (!controls->Visible())
                    (void)controls->Show(1, 1, 0, ui); // a pane that cannot show tells why
        const EScriptState state = m_nRestoreState == kStateRecordingPaused ? kStateRecordingPaused : kStateRecording;
        if (state == m_nScriptState)
            (void)SetUIData(kMsgScriptState, static_cast<gCCmdTarget*>(this), state); // announced even unchanged
        SetScriptState(state);
        m_nRecordedTime = 0;
        m_fRecordTimerRunning = 0;
    }
    return 0;
}
