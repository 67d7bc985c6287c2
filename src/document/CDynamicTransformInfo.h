#pragma once
#include <cstddef>
#include <cstdint>

#include "gCRPoint.h"
#include "gCRRect.h"

// The live transform of a layer, a group or the document: a move, a scale and
// rotation with mirroring, or a four-corner distortion. Held by the renderer
// while the user drags, and stored whole (field by field) in script and undo
// records.
class CDynamicTransformInfo
{
public:
    // What the move tool offers for the objects the transform overlay
    // changes: scale and rotate, or the free corners laid bilinearly or in
    // perspective.
    enum ETransformMode : int32_t
    {
        kScaleRotate = 0,
        kBilinear = 1,
        kPerspective = 2,
    };

    // In turns: 1.0 is a full turn.
    float m_rRotation = 0.0f;
    float m_rScaleX = 1.0f;
    float m_rScaleY = 1.0f;
    // In cells.
    float m_rOffsetX = 0.0f;
    float m_rOffsetY = 0.0f;
    int32_t m_fMirrorH = 0;
    int32_t m_fMirrorV = 0;
    // Non-zero when applying the transform turns a text or sticker layer
    // into paint.
    int32_t m_fRasterise = 0;
    // 0 scale and rotate, 1 bilinear four-corner, 2 perspective four-corner;
    // any other value reads as 0.
    int32_t m_nMode = 0;
    gCRPoint m_aCorners[4];
    gCRRect m_rcSource;
};

static_assert(sizeof(CDynamicTransformInfo) == 84, "the transform record is 84 bytes wherever it is stored");
static_assert(offsetof(CDynamicTransformInfo, m_fRasterise) == 28, "readers find the rasterise flag at byte 28");
