#pragma once
#include <cstdint>
#include <vector>

#include "FilterPluginAbi.h"
#include "gCString.h"

class CPSChannelDesc;
class CPSFilter;
class CPSFilterImageBuffer;

// The channel ports a plug-in reaches through the basic suite: reads and
// writes of rectangles of the document's channels at a scale, scratch
// channels of its own and the host's channel operations. Document pixels
// travel through the layer side's pixel exchange; scratch channels keep
// their pixels here. One object for the process; the procedures are static
// and reach it through Instance().
class CPSChannelPortSuite
{
public:
    // An operation registered by a plug-in; kept across runs until removed.
    struct CCustOPStruct
    {
        gCString m_csName;
        PIChannelOpProc m_pProc = nullptr;
        void* m_pReference = nullptr;
    };

    // Results of the suite's procedures.
    static constexpr SPErr kParm = kPIParameterError;
    static constexpr SPErr kNoFilter = kSPBadParameterError;
    static constexpr SPErr kNoMemory = kSPOutOfMemoryError;
    static constexpr SPErr kNotImplemented = kPIChannelPortNotImplemented;
    static constexpr SPErr kUnknownOperation = 6;

    static CPSChannelPortSuite& Instance();
    // Fills the table and names the running filter (null between runs).
    void SetupProcPointers(CPSFilter* filter);

    // The one pair of sample conversions between 8 bits (0..255) and the
    // exchange's 16 bits (0..32768); each rounds to nearest, so every 8-bit
    // value survives the round trip.
    static uint16_t Sample8To16(uint32_t value) { return uint16_t((value * 32768u + 127u) / 255u); }
    static uint8_t Sample16To8(uint32_t value) { return uint8_t((value * 255u + 16384u) >> 15); }

    // The host's operations on a buffer of samples (its active area).
    // Parameters: a 16.16 radius, or the value to set, in the first long.
    static SPErr OpGaussianBlur(CPSFilterImageBuffer& buffer, const void* parameters);
    static SPErr OpSetPixels(CPSFilterImageBuffer& buffer, const void* parameters);
    // Minimum, maximum and median leave the samples as they are.
    static SPErr OpLevelFilter(CPSFilterImageBuffer& buffer, const void* parameters);
    static SPErr OpCopyPixels(CPSFilterImageBuffer& buffer, const void* parameters);

    // --- The table's procedures ---
    static SPErr CountLevels(PIChannelPort port, int32_t* count);
    static SPErr GetDepth(PIChannelPort port, int32_t level, int32_t* depth);
    static SPErr GetDataBounds(PIChannelPort port, int32_t level, VRect* bounds);
    static SPErr GetWriteLimit(PIChannelPort port, int32_t level, VRect* bounds);
    static SPErr GetTilingGrid(PIChannelPort port, int32_t level, VPoint* origin, VPoint* size);
    static SPErr GetSupportRect(PIChannelPort port, int32_t level, const VRect* rect, int32_t* levelOut,
                                VRect* rectOut);
    static SPErr GetDependentRect(PIChannelPort port, int32_t level, const VRect* rect, int32_t destinationLevel,
                                  VRect* rectOut);
    static SPErr CanRead(PIChannelPort port, Boolean* flag);
    static SPErr CanWrite(PIChannelPort port, Boolean* flag);
    static SPErr ReadPixelsFromLevel(PIChannelPort port, int32_t level, const VRect* rect,
                                     const PixelMemoryDesc* destination);
    static SPErr WritePixelsToBaseLevel(PIChannelPort port, const VRect* rect, const PixelMemoryDesc* source);
    static SPErr ReadScaledPixels(PIChannelPort port, const VRect* rect, const PSScaling* scaling,
                                  const PixelMemoryDesc* destination);
    static SPErr FindSourceForScaledRead(PIChannelPort port, const VRect* rect, const PSScaling* scaling,
                                         int32_t level, int32_t* sourceLevel, VRect* sourceRect,
                                         VRect* sourceBounds);
    static SPErr New(PIChannelPort* port, const VRect* rect, int32_t depth);
    static SPErr Dispose(PIChannelPort* port);
    static SPErr SupportsOperation(const char* name, Boolean* flag);
    static SPErr ApplyOperation(const char* name, PIChannelPort source, PIChannelPort destination,
                                PIChannelPort mask, void* parameters, const VRect* rect);
    static SPErr AddOperation(const char* name, PIChannelOpProc proc, void* reference);
    static SPErr RemoveOperation(const char* name, void** reference);
    static SPErr NewCopyOnWrite(PIChannelPort* port, PIChannelPort source);
    static SPErr Freeze(PIChannelPort port);
    static SPErr Restore(PIChannelPort port);

    PSChannelPortsSuite1 m_Suite{};
    CPSFilter* m_pFilter = nullptr;
    std::vector<CCustOPStruct> m_aOperations;

private:
    CPSChannelPortSuite() = default;
};
