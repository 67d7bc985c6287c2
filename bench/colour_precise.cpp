// The precise colour pane's picker and bar painted again for one colour
// change, as they are for every step of a drag or a slider, at the
// resource's sizes (picker 160 × 160, bar 20 × 160), with both indicators
// placed. Each type paints both whole here, more than a change needs (types
// 3 to 5 repaint nothing, 0 and 1 only the bar, 2 only the picker). The
// target is under 2 ms together on one core.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "CColourHi.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK3PreciseColourPane.h"

namespace
{
CImWidget* Picker(int32_t width, int32_t height)
{
    auto* image = new CImage(width, height);
    {
        CImNav nav(image);
        for (int32_t row = 0; row < height; ++row)
            for (int32_t column = 0; column < width; ++column)
                nav.Row(row)[column] = CPixel(0xFF000000u);
    }
    auto* widget = new CImWidget;
    (void)widget->SetImage(image, 1, 0);
    auto* indicator = new CWidget;
    (void)indicator->SetSize(11, 11, 0);
    (void)widget->AddChild(indicator, 0);
    return widget;
}

// The pane over pickers of the resource's sizes, made here.
class CBenchPane : public CQK3PreciseColourPane
{
public:
    explicit CBenchPane(long type)
    {
        m_pMainPicker = Picker(160, 160);
        m_pVertPicker = Picker(20, 160);
        m_nPickerType = type;
    }
    ~CBenchPane() override
    {
        delete m_pMainPicker;
        delete m_pVertPicker;
        m_pMainPicker = m_pVertPicker = nullptr;
    }
    long Change(const CColourHi::CColourPoint& colour)
    {
        m_Colour = colour;
        if (long r = RenderMainColourPicker(0))
            return r;
        if (long r = RenderVertColourPicker(0))
            return r;
        return PositionIndicators(0);
    }
};

void BM_PreciseColourChange(benchmark::State& state)
{
    CBenchPane pane(long(state.range(0)));
    long k = 0;
    CColourHi::CColourPoint colour;
    for (auto _ : state)
    {
        // A drag's step: a slightly different colour each time.
        colour.SetHLS(float(k % 97) / 97.0f, 0.4f, 0.7f);
        ++k;
        if (pane.Change(colour))
        {
            state.SkipWithError("the change failed");
            return;
        }
    }
    // The share of the 2 ms a change may take (1 is all of it).
    BenchSupport::ReportBudgetShare(state, 0.002);
}
BENCHMARK(BM_PreciseColourChange)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
} // namespace
