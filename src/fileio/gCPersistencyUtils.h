#pragma once
#include <cstdint>

#include "C3RPoint.h"
#include "gCPoint.h"
#include "gCRPoint.h"
#include "gCRRect.h"
#include "gCRect.h"
#include "gCString.h"

class gCStream;
class CImageBase;

// Tagged persistence records: {int32 tag, int64 size, payload}, one after
// the other with no padding and no count. A reader takes the tags it knows
// and steps over the others by their size, so files written with more tags
// still load.
//
// Each writer writes one record and answers 0 or the result of the step
// that failed (6 for a null stream); what was written before a failure stays.
class gCPersistencyUtils
{
public:
    [[nodiscard]] static long WritePersistencyData(gCStream* stream, int32_t tag, char value);
    [[nodiscard]] static long WritePersistencyData(gCStream* stream, int32_t tag, unsigned char value);
    [[nodiscard]] static long WritePersistencyData(gCStream* stream, int32_t tag, int32_t value);
    [[nodiscard]] static long WritePersistencyData(gCStream* stream, int32_t tag, uint32_t value);
    [[nodiscard]] static long WritePersistencyData(gCStream* stream, int32_t tag, float value);
    [[nodiscard]] static long WritePersistencyData(gCStream* stream, int32_t tag, int64_t value);
    [[nodiscard]] static long WritePersistencyData(gCStream* stream, int32_t tag, uint64_t value);
    [[nodiscard]] static long WritePersistencyData(gCStream* stream, int32_t tag, double value);
    [[nodiscard]] static long WritePersistencyData(gCStream* stream, int32_t tag, const gCPoint& value);
    [[nodiscard]] static long WritePersistencyData(gCStream* stream, int32_t tag, const gCRPoint& value);
    [[nodiscard]] static long WritePersistencyData(gCStream* stream, int32_t tag, const C3RPoint& value);
    // Top, left, bottom, right: the streams' rectangle order.
    [[nodiscard]] static long WritePersistencyData(gCStream* stream, int32_t tag, const gCRect& value);
    [[nodiscard]] static long WritePersistencyData(gCStream* stream, int32_t tag, const gCRRect& value);
    // The stream's string with a line end (on a memory file also its NUL);
    // the size is that of the bytes actually written, 8-bit text included.
    [[nodiscard]] static long WritePersistencyData(gCStream* stream, int32_t tag, gCString value);
    // The image encoded in the named format by the image output service. An
    // image that cannot be encoded leaves a record of size 0 and nothing
    // after it, and the encoder's error is answered.
    [[nodiscard]] static long WritePersistencyData(gCStream* stream, int32_t tag, CImageBase* image,
                                     const gCString& format);
    // Raw bytes; 6 and nothing written for null bytes or a negative count.
    [[nodiscard]] static long WritePersistencyBlock(gCStream* stream, int32_t tag, const void* bytes,
                                      int64_t count);

    // The reading side's first step: the next record's tag and size, leaving
    // the position at its payload. `end` is where the enclosing block ends
    // (-1: the stream's end). 16, and a stop, when fewer than 12 bytes remain
    // for the header or the size is negative or runs past the end; 6 for a
    // null stream. After its payload the reader goes on at the payload's
    // position plus the size, whatever it read of it.
    [[nodiscard]] static long ReadPersistencyHeader(gCStream* stream, int32_t& tag, int64_t& size,
                                      int64_t end = -1);
};
