#pragma once
#include <cstdint>

#include "FilterPluginAbi.h"

// Relocatable blocks for plug-ins: a handle points to a master pointer,
// which points to the block. The master pointer lives at the head of a small
// record that also keeps the block's size and lock state, so that the block
// may move while unlocked and a handle stays valid. Blocks come from the
// framework's allocator, so a run's allocation failures are the framework's.
namespace PSHandles
{
// A handle of `size` bytes, cleared; null for a negative size or when memory
// runs out. A size of 0 gives a handle with an empty master pointer.
Handle New(int64_t size);
// Frees the handle and its block; nothing for null.
void Dispose(Handle handle);
// The block's size; 0 for null or an empty master pointer.
int64_t GetSize(Handle handle);
// Resizes, keeping the start of the block: 0, -109 for null, -50 for a
// negative size, -108 when memory runs out or a locked block would have to
// move (its address was handed out).
OSErr SetSize(Handle handle, int64_t size);
// Locks the block and answers its address; null for null.
Ptr Lock(Handle handle);
void Unlock(Handle handle);
bool IsLocked(Handle handle);
} // namespace PSHandles
