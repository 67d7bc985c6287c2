#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "CHeadlessClockService.h"
#include "CPaintCell.h"
#include "CToolBase.h"
#include "CToolProperty.h"
#include "gCStream.h"

// A painting tool as the tools' tests need one: the type the test gives it,
// a head 2 to 6 pixels wide (a test may widen it up to 300), a local block of two values (softness, a real,
// and a style number) of which an older, shorter block may carry only the
// first, its own settings list, and default input effects: the pressure
// drives the size and the softness, the finger wheel the softness. It counts
// how often it sets itself up and keeps the width it set itself up for.
//
// It is a flat brush: PutToSurface lays the head's paint (the current colour
// unless the test fills the head) over the cell by the coverage. For the
// stroke engine's tests it keeps the kind and end pressure of every segment
// piece it prepares, counts the cells it is given, can be made
// continuous-flow, and moves a headless clock on by a set time at every
// segment so that the engine's time limits are reached exactly.
class CTestTool : public CToolBase
{
public:
    static constexpr uint32_t kSettingSoftness = 3000000055u;
    static constexpr uint32_t kSettingStyle = 3000000072u;
    static constexpr float kLowLimit = 2.0f;
    static constexpr float kHighLimit = 6.0f;
    // The default effects.
    static constexpr CStylusInputEffect kPressureEffects[2] = {{kSettingSize, 1.0f}, {kSettingSoftness, -0.5f}};
    static constexpr CStylusInputEffect kWheelEffects[1] = {{kSettingSoftness, 0.5f}};

    explicit CTestTool(long type = kPencil) { m_nType = int32_t(type); }

    void SetupDerivedTool() override
    {
        ++m_nSetups;
        m_rSetupWidth = ToolPixelSize(CStrokePoint());
    }
    float SizeLowLimit() override { return kLowLimit; }
    float SizeHighLimit() override { return m_rHighLimit; }
    float ToolAdvance(float pixelSize) override { return pixelSize * m_rSpacing; }
    long PutToSurface(CPaintCell& cell, long, const gCRPoint& position, float width, uint32_t coverage) override
    {
        if (m_fCountCells)
            m_nCells.fetch_add(1, std::memory_order_relaxed);
        CPaintCell paint = cell;
        float amount = 0.0f;
        GetToolHeadCell(paint, amount, position.x, position.y, width);
        cell.Lerp256(paint, coverage);
        return 0;
    }
    long ContinuousFlow() const override { return m_fContinuous; }
    long SquareEnds() const override { return m_fSquareEnds; }
    void RebuildToolHead() override
    {
        m_aKinds.push_back(m_nSegmentKind);
        m_aPressures.push_back(m_segEnd.m_Point.m_rPressure);
        m_aPaperExtents.push_back(m_segStart.m_nPaperMin);
        m_aPaperExtents.push_back(m_segStart.m_nPaperMax);
    }
    void CalcInputEffectsBeforeStrokeSegment() override
    {
        if (m_pClock)
            m_pClock->AdvanceMilliSeconds(m_nMsPerSegment);
    }
    long AutoCleanable() const override { return 1; }

    void SetupInputEffects() override
    {
        ++m_nEffectSetups;
        (void)SetSettingAffectedByInput(kInputPressure, kPressureEffects, 2); // fixed, small lists
        (void)SetSettingAffectedByInput(kInputWheel, kWheelEffects, 1);
        (void)SetSettingAffectedByInput(kInputRotation, nullptr, 0);
        (void)SetSettingAffectedByInput(kInputTilt, nullptr, 0);
    }

    long GetPropertyList(gCArray<CToolProperty*>* list) override
    {
        if (m_nListError)
            return m_nListError;
        const CToolProperty made[] = {{kSettingSize, CToolProperty::kSize},
                                      {kSettingWeight, CToolProperty::kSliderAlt},
                                      {kSettingSoftness, CToolProperty::kSliderAlt},
                                      {kSettingAutoClean, CToolProperty::kToggle}};
        for (const CToolProperty& property : made)
        {
            auto* copy = new CToolProperty(property.m_nSettingID, property.m_nKind);
            if (!copy)
                return 5;
            if (long r = list->Add(copy))
            {
                delete copy;
                return r;
            }
        }
        return 0;
    }

    long SetToolProperty(uint32_t id, float value) override
    {
        ++m_nPropertySets;
        switch (id)
        {
        case kSettingSize:
            SetToolSize(value);
            break;
        case kSettingWeight:
            SetToolWeight(value);
            break;
        case kSettingSoftness:
            m_rSoftness = value;
            break;
        case kSettingAutoClean:
            SetAutoClean(value != 0.0f);
            break;
        default:
            break;
        }
        return 0;
    }

    float GetToolProperty(uint32_t id) override
    {
        switch (id)
        {
        case kSettingSize:
            return ToolSize();
        case kSettingWeight:
            return ToolWeight();
        case kSettingSoftness:
            return m_rSoftness;
        case kSettingAutoClean:
            return float(AutoClean());
        default:
            return 0.0f;
        }
    }

    long SaveLocalToolData(gCStream& stream) override
    {
        if (long r = stream.WriteReal(m_rSoftness))
            return r;
        return stream.WriteInt32(m_nStyle);
    }

    // Each value only while the block still holds it.
    long LoadLocalToolData(gCStream& stream, long length) override
    {
        const int64_t end = stream.GetFilePos() + length;
        if (stream.GetFilePos() + 4 <= end)
            if (long r = stream.ReadReal(m_rSoftness))
                return r;
        if (stream.GetFilePos() + 4 <= end)
            if (long r = stream.ReadInt32(m_nStyle))
                return r;
        return m_nLocalError;
    }

    long ProcessLocalData(uint32_t id, const void*, int64_t, long) override
    {
        ++m_nLocalMessages;
        m_nLastLocalId = id;
        return m_nLocalAnswer;
    }

    float m_rHighLimit = kHighLimit;
    // The stroke point spacing as a share of the head's width.
    float m_rSpacing = 0.25f;
    long m_fContinuous = 0;
    long m_fSquareEnds = 1;
    std::atomic<long> m_nCells{0};
    // Off where the count's shared counter would slow the workers down.
    bool m_fCountCells = true;
    std::vector<int32_t> m_aKinds;
    std::vector<float> m_aPressures;
    // The start record's paper extents (minimum, maximum) at each piece.
    std::vector<int32_t> m_aPaperExtents;
    CHeadlessClockService* m_pClock = nullptr;
    uint64_t m_nMsPerSegment = 0;

    float m_rSoftness = 0.25f;
    int32_t m_nStyle = 1;
    int m_nSetups = 0;
    int m_nEffectSetups = 0;
    int m_nPropertySets = 0;
    float m_rSetupWidth = 0.0f;
    int m_nLocalMessages = 0;
    uint32_t m_nLastLocalId = 0;
    // What the test makes the tool answer.
    long m_nLocalAnswer = 0;
    long m_nLocalError = 0;
    long m_nListError = 0;
};
