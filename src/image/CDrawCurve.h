#pragma once
#include <cstdint>

#include "gCArray.h"
#include "gCPoint.h"
#include "gCResourceObject.h"

// A curve of a fixed number N of values, each -1 to 1: set point by point or
// along straight segments laid over a length, smoothed, and read back at an
// index or spread over (or gathered into) another number of points. -2
// stands for a position that has no value. When the values cannot be
// allocated the curve holds none, every change is refused and every read
// answers -2.
class CDrawCurve : public gCResourceObject
{
public:
    explicit CDrawCurve(uint32_t count);
    ~CDrawCurve() override;

    // 1 when set; 0 for an index at or past N or a value outside -1..1.
    long AddCurvePoint(uint32_t index, float value);
    // AddCurvePoint at position × N / length (unsigned 32-bit arithmetic);
    // 0 for a length of 0.
    long AddCurvePointOnLength(uint32_t position, float value, uint32_t length);
    // Sets the values of the straight segment from position p (value vp) to
    // position q (value vq) on a length, stopping one step short of the
    // value at the far end; indexes or values out of range are refused one
    // by one. 0 when the segment starts before the curve, ends beyond it or
    // the length is 0; otherwise 1.
    long AddLineOnLength(int32_t p, float vp, int32_t q, float vq, int32_t length);

    void ResetCurve();
    void SetAll(float value);
    float GetValueAtIndex(uint32_t index) const;
    // The value at a position of the curve spread over (or gathered into)
    // `points` points; 0 points means N.
    float GetValueAtPoint(uint32_t position, uint32_t points) const;
    // Value i = from + i × (to - from) / N: the last value is one step short
    // of `to`.
    void SetLinearCurve(float from, float to);
    // Kept for callers; changes nothing.
    void Evolve(float, float);
    // One pass of the 1-2-1 smoothing over the inner values; the ends stay.
    // The point is not used.
    void Smooth(const gCPoint&);

    uint32_t GetCount() const { return m_nCount; }
    long IsValid() const { return m_fValid; }

protected:
    uint32_t m_nCount;
    gCArray<float> m_aValues;
    long m_fValid = 1;

private:
    bool HasValues() const { return m_fValid && m_nCount > 0; }
};
