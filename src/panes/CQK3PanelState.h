#pragma once
#include <cstdint>

#include "gCBaseObject.h"

class gCStream;

// Where a pane was left: its scale, rotation, visibility and position, whether
// it sat in the main window or floated in a palette window of its own, and a
// height the pane keeps for its own contents. One record per persistency id
// (0xFF003E84 + n, n 0 to 31), owned by the panel state manager.
//
// Stored as one block record of 156 bytes: tag 0xFF003E81, payload length 144,
// then nine sub-records {int32 tag 0..8, int64 length 4, 4-byte value}. The
// sub-record tags are small numbers, not 0xFF00xxxx constants, and sub-record
// 8 holds m_fUseDefaultPosition although that field comes before
// m_fInMainWindow: files written so far rely on this order.
class CQK3PanelState : public gCBaseObject
{
public:
    static constexpr uint32_t kRecordTag = 0xFF003E81;
    static constexpr int64_t kPayloadLength = 144;
    static constexpr int64_t kRecordLength = 12 + kPayloadLength;

    // The sub-record tags.
    enum ESubRecord : int32_t
    {
        kPersistencyIDTag = 0,
        kScaleTag = 1,
        kRotationTag = 2,
        kVisibleTag = 3,
        kXPositionTag = 4,
        kYPositionTag = 5,
        kInMainWindowTag = 6,
        kLocalHeightTag = 7,
        kUseDefaultPositionTag = 8,
    };

    CQK3PanelState() = default;
    virtual ~CQK3PanelState() = default;
    CQK3PanelState(const CQK3PanelState&) = default;
    CQK3PanelState& operator=(const CQK3PanelState&) = default;

    // Appends the 156-byte record to the stream: 0; 6 for a null stream; else
    // the first failing write (nothing is appended when a sub-record could
    // not be put together).
    [[nodiscard]] long PersistPanelState(gCStream* stream) const;
    // Reads the sub-records of one record's payload, from the stream's
    // position to its end, into the fields. Unknown tags and values shorter
    // than 4 bytes are stepped over; the reading stops quietly at a
    // sub-record cut short by the end. Fields without a sub-record keep their
    // values. 6 for a null stream; else the result of the last value read
    // (0 when it succeeded, and 0 for an empty payload).
    [[nodiscard]] long GetPanelStateFromPersistencyBlock(gCStream* stream);

    // The persistency id this record belongs to (0xFF003E84 + n).
    int32_t m_nPersistencyID = 0;
    float m_rScale = 1.0f;
    // In turns, 0 to 1.
    float m_rRotation = 0.0f;
    // The pane was showing.
    int32_t m_fVisible = 0;
    // In the main window: the root's position in the window; in a floating
    // palette window: the window's origin plus the root's offset in it.
    int32_t m_nXPosition = 0;
    int32_t m_nYPosition = 0;
    // No position stored yet: the pane places itself where it starts out.
    int32_t m_fUseDefaultPosition = 0;
    // 1 in the main window, 0 in a palette window of its own.
    int32_t m_fInMainWindow = 1;
    // A height the pane keeps for its own contents; -1 for none.
    int32_t m_nLocalHeight = -1;

private:
    // The 32-bit integer field a sub-record tag names; null for the two
    // reals and for tags that name no field.
    int32_t* IntegerField(int32_t tag);
};
