#pragma once
#include <cstdint>

#include "CTabletPoint.h"
#include "gCBaseObject.h"

// The most recent stylus or mouse sample. There is no queue: the content
// view overwrites the one stored sample at every mouse-down, mouse-move and
// tablet event, and a reader takes whatever is stored when it asks, with the
// pressure shaped by the two weights of the pressure curve. The application
// object owns the one instance. Interface thread only; no lock.
class CTabletServices : public gCBaseObject
{
public:
    // The stored pressure before the first sample and after FlushQueue.
    static constexpr float kNoSample = -1000.0f;
    static constexpr float kFlushed = -2000.0f;

    // No sample yet; the stylus capabilities become 0.
    CTabletServices();
    ~CTabletServices();
    CTabletServices(const CTabletServices&) = delete;
    CTabletServices& operator=(const CTabletServices&) = delete;

    // 0; there is nothing to set up.
    long SetupServices();
    // Stores the sample as it is, all eight words: a stylus's, or a mouse
    // event's that a stylus made (it carries the stylus's pressure).
    void SetMacData(const CTabletPoint& point);
    // Stores the sample of a plain mouse, which has neither pressure nor
    // an eraser end: until the next sample GetPoint reads it as one without
    // pressure, whatever was stored or flushed before.
    void SetMouseData(const CTabletPoint& point);
    // The stored sample, unshaped.
    void GetMacData(CTabletPoint& point) const;
    // The stored sample with its pressure shaped by the weights. 1 when the
    // sample has no pressure: none has arrived yet (the eraser flag is then
    // cleared), or it came from a plain mouse; the pressure is then the
    // shaped weight itself, for the reader to replace by its own curve.
    // Otherwise 0, with the reserved word 0; after FlushQueue a stylus's
    // pressure reads 0 until the next sample.
    long GetPoint(CTabletPoint& point);
    // Marks the stored sample as flushed and drops the pending mouse-down,
    // mouse-up, move and drag events of the application's event queue.
    void FlushQueue();
    // Whether the left button is down now (the application's LButtonDown);
    // 0 without an application object.
    long ButtonDown();
    void SetNumericInput(long numeric) { m_fNumericInput = numeric; }
    // No tablet vendor's driver is asked on this platform: always 0.
    long IsWacomTablet();

    // The shaped weight W = L / ((1/G - 2)(1 - L) + 1) of the two weights,
    // in single precision.
    static float ShapedWeight();

    CTabletPoint m_tpLast;
    // The stored sample came from a plain mouse.
    bool m_fMouseSample = false;
    // Set by the canvas when it starts reading stylus input.
    long m_fStrokeInput = 0;
    // Set by text editors while they take numeric input.
    long m_fNumericInput = 0;

    // The weights of the pressure curve, local L and global G, stored with
    // the preferences.
    static inline float m_rLocalWeight = 0.5f;
    static inline float m_rGlobalWeight = 0.5f;
    // Tablet options of the preferences.
    static inline int32_t m_fTabletRequiresMouseMode = 1;
    static inline int32_t m_fTabletUseRTSServices = 1;
    static inline int32_t m_fTabletUseWacomServices = 1;
    // Stylus capabilities.
    static inline int32_t m_fTiltSupported = 0;
    static inline int32_t m_fBarrelWheelSupported = 0;
    static inline int32_t m_fBarrelRotationSupported = 0;
};
