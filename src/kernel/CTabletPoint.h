#pragma once
#include <cstdint>

// One stylus or mouse sample, eight 32-bit words. Positions are window
// client pixels for mouse events and desktop coordinates for tablet events,
// both with the origin at the top left.
class CTabletPoint
{
public:
    float m_rX = 0.0f;
    float m_rY = 0.0f;
    // 0 to 1. The stored sample of the tablet services also uses the markers
    // -1000 (no sample yet) and -2000 (queue flushed).
    float m_rPressure = 0.0f;
    // 1 - length of the tilt vector, 0 to 1: 1 for an upright stylus.
    float m_rTiltAltitude = 1.0f;
    // atan2(tilt y, tilt x) / -2pi + 1.25, in [0.75, 1.75).
    float m_rTiltDirection = 0.0f;
    // Kept as given; the samples of the content view carry 0.
    int32_t m_nReserved = 0;
    // Barrel rotation in turns, 0 to 1.
    float m_rRotation = 0.0f;
    // The airbrush finger wheel, -1 to 1; 1 for every other stylus and the
    // mouse.
    float m_rWheel = 1.0f;

    // The stylus in proximity is its eraser end.
    static inline int32_t m_fInverted = 0;

    // A stroke takes at most one sample each this many milliseconds of the
    // hand's time, the rest thinned out; samples the hand gave faster than
    // that are taken as exact (they are neither averaged nor thinned by
    // time), so that a fast stroke keeps the path it took.
    static constexpr uint32_t kSampleIntervalMs = 17;
};

static_assert(sizeof(CTabletPoint) == 32, "a tablet sample is eight 32-bit words");
