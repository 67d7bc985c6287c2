/*
 * Turns one pane's state into a tagged record and back. Writing collects the sub-records in memory
 * and appends them to the caller's stream as a single block; reading takes a stream positioned at
 * the payload alone, without the block's own header. Values find their field by tag, so their
 * order in the payload does not matter, and of two sub-records with one tag the later wins.
 */
#include "CQK3PanelState.h"

#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCRecordReader.h"

long CQK3PanelState::PersistPanelState(gCStream* stream) const
{
    if (!stream)
        return 6;
    using P = gCPersistencyUtils;
    // The sub-records go together first, so that a failure leaves nothing
    // half-written in the caller's stream.
    gCMemFile payload;
    // Indexed by sub-record tag, so the order here is part of the file format. Slots 1 and 2 are
    // placeholders: the loop writes scale and rotation as reals.
    const int32_t values[] = {m_nPersistencyID, 0, 0, m_fVisible, m_nXPosition, m_nYPosition,
                              m_fInMainWindow ? 1 : 0, m_nLocalHeight, m_fUseDefaultPosition};
    for (int32_t tag = kPersistencyIDTag; tag <= kUseDefaultPositionTag; ++tag)
    {
        long r = 0;
        if (tag == kScaleTag)
            r = P::WritePersistencyData(&payload, tag, m_rScale);
        else if (tag == kRotationTag)
            r = P::WritePersistencyData(&payload, tag, m_rRotation);
        else
            r = P::WritePersistencyData(&payload, tag, values[tag]);
        if (r)
            return r;
    }
    const CMemBlock* block = payload.GetBlock();
    if (!block || !block->m_pData)
        return 5;
    // Nine sub-records of 12 header and 4 value bytes make 9 * 16 = 144 bytes of payload.
    return P::WritePersistencyBlock(stream, int32_t(kRecordTag), block->m_pData, payload.Length());
}

// Tag order and member order differ, so the mapping is spelled out case by case.
int32_t* CQK3PanelState::IntegerField(int32_t tag)
{
    switch (tag)
    {
    case kPersistencyIDTag:
        return &m_nPersistencyID;
    case kVisibleTag:
        return &m_fVisible;
    case kXPositionTag:
        return &m_nXPosition;
    case kYPositionTag:
        return &m_nYPosition;
    case kInMainWindowTag:
        return &m_fInMainWindow;
    case kLocalHeightTag:
        return &m_nLocalHeight;
    case kUseDefaultPositionTag:
        return &m_fUseDefaultPosition;
    default:
        return nullptr;
    }
}

long CQK3PanelState::GetPanelStateFromPersistencyBlock(gCStream* stream)
{
    if (!stream)
        return 6;
    if (stream->FileEnd())
        return 0;
    gCRecordReader reader(stream);
    if (long r = reader.OpenRun())
        return r;
    long result = 0;
    bool more = false;
    // A sub-record whose header or value runs past the end ends the reading
    // without an error: what was read stays.
    while (reader.Next(more) == 0 && more)
    {
        if (!reader.Fits(4))
            continue;
        const int32_t tag = reader.Tag();
        if (tag == kScaleTag || tag == kRotationTag)
        {
            result = stream->ReadReal(tag == kScaleTag ? m_rScale : m_rRotation);
            continue;
        }
        int32_t* field = IntegerField(tag);
        if (!field)
            continue;
        // Read into a local first, so that a failed read leaves the field as it was.
        int32_t value = 0;
        result = stream->ReadInt32(value);
        if (result)
            continue;
        // The window and default-position flags come back as 0 or 1, whatever
        // the file held.
        *field = tag == kInMainWindowTag || tag == kUseDefaultPositionTag ? (value ? 1 : 0) : value;
    }
    return result;
}
