#pragma once
#include <cstdint>

#include "gCBaseObject.h"
#include "gCPoint.h"
#include "gCString.h"

class gCStream;

// The settings of a tracing image, as the tracing manager holds them and the
// toolbox stores them: whether the sheet shows, whether the tools take their
// colour from it, how the picture is placed, the sheet's opacity, a value
// painting files carry back, the picture's scale and offset in the free and
// tiled placements, and the picture's file.
class CTracingImageDef : public gCBaseObject
{
public:
    // The placements of the picture over the canvas.
    enum : int32_t
    {
        kStretch = 0,
        kInside = 1,
        kOutside = 2,
        kFree = 3,
        kTile = 4,
    };

    virtual ~CTracingImageDef() = default;

    // The settings as tagged records, 0 to 7 in order: 0, 6 without a
    // stream, or the first failing record's code.
    [[nodiscard]] long PersistTracingDef(gCStream* stream) const;
    // Reads tagged records up to the stream's end, skipping unknown tags:
    // 0; 2 for a record that is cut short or whose size is negative or runs
    // beyond the stream; 6 without a stream.
    [[nodiscard]] long InitialiseFromStream(gCStream* stream);

    int32_t m_fVisible = 0;
    int32_t m_fAutoTrace = 1;
    int32_t m_nFitMode = kInside;
    float m_rOpacity = 0.4f;
    float m_rExtra = 0.0f;
    // Canvas pixels per picture pixel; used held between 0.1 and 10.
    float m_rScale = 0.5f;
    // The picture's centre from the canvas centre, in canvas pixels.
    gCPoint m_ptOffset{0, 0};
    gCString m_csPath;
};
