#pragma once
// What the parts of the undo manager share about the log's bytes: the frame
// header's fields and the layout of a saved block item. Internal to the undo
// library.
#include <cstdint>

#include "CVTLUndoManager.h"
#include "gCStream.h"

namespace UndoFile
{
// A saved block is a 16 × 16 square of the document; its item starts with
// its column and row.
constexpr int32_t kBlockSide = 16;
constexpr int64_t kItemHeadBytes = 8;

[[nodiscard]] inline long WriteHeader(gCStream& stream, const CVTLUndoManager::CUndoBlockHeader& header)
{
    if (long r = stream.WriteInt32(header.m_nType))
        return r;
    if (long r = stream.WriteInt32(header.m_nValue))
        return r;
    if (long r = stream.WriteInt32(header.m_nExtra))
        return r;
    return stream.WriteInt64(header.m_nCount);
}

[[nodiscard]] inline long ReadHeader(gCStream& stream, CVTLUndoManager::CUndoBlockHeader& header)
{
    if (long r = stream.ReadInt32(header.m_nType))
        return r;
    if (long r = stream.ReadInt32(header.m_nValue))
        return r;
    if (long r = stream.ReadInt32(header.m_nExtra))
        return r;
    return stream.ReadInt64(header.m_nCount);
}
} // namespace UndoFile
