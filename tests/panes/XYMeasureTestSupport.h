#pragma once
// The width-and-height measure as the panes that hold one meet it, standing
// in for the workbench's.
#include <vector>

#include "CQK4XYMeasureFace.h"
#include "MessageIds.h"

namespace measuretest
{
// The measure as the workbench's would be: it keeps the record it was made
// with and holds the size the test types into it.
class CTestMeasure : public CQK4XYMeasureFace
{
public:
    long LocalSetup(int64_t creator) override
    {
        const auto* setup = reinterpret_cast<const CQK4XYMeasureSetup*>(intptr_t(creator));
        if (!setup)
            return 6;
        m_Setup = *setup;
        m_nWidth = setup->m_nWidth;
        m_nHeight = setup->m_nHeight;
        m_rResolution = setup->m_rResolution;
        m_nUnits = setup->m_nUnits < 0 ? 0 : setup->m_nUnits;
        s_pLast = this;
        return 0;
    }
    ~CTestMeasure() override
    {
        if (s_pLast == this)
            s_pLast = nullptr;
    }
    int32_t CurrentWidth() const override { return m_nWidth; }
    int32_t CurrentHeight() const override { return m_nHeight; }
    const float* CurrentResolution() const override { return &m_rResolution; }
    const int32_t* CurrentUnits() const override { return &m_nUnits; }
    const CQK4XYMeasureSetup& Setup() const override { return m_Setup; }
    long SetInitialFocus() override
    {
        ++m_nFocused;
        return 0;
    }
    long SetSizingType(long type, long) override
    {
        m_nSizingType = type;
        return 0;
    }
    long SetTraceButtonActive(long active, long) override
    {
        m_aTraceActive.push_back(active);
        return 0;
    }
    // What the measure asks its target, as the real one's trace button does.
    long Ask(uint32_t code, const void* at) { return Notify(code, at); }
    // The user changes the size: the pane hears of it as from the real one.
    void Type(int32_t width, int32_t height)
    {
        m_nWidth = width;
        m_nHeight = height;
        (void)Notify(msgMeasureChanged, int64_t(0));
    }

    CQK4XYMeasureSetup m_Setup;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    float m_rResolution = 72.0f;
    int32_t m_nUnits = 0;
    int m_nFocused = 0;
    long m_nSizingType = -1;
    // Each state the source-size button was given, in order.
    std::vector<long> m_aTraceActive;
    static inline CTestMeasure* s_pLast = nullptr;
};
} // namespace measuretest
