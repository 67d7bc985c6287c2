// The table's hot paths with the headless fonts (so the figures are the
// table's own work, not the platform's text layout), 1000 rows of three text
// columns in a 400 × 304 table: a one-line scroll (the overlay moved, the
// uncovered row rendered, then the whole widget composed over its bands) and
// a full rebuild of the overlay, with the default text shadow on and off.
// The figures are in milliseconds, to hold against the 10 ms idle tick.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "AppDouble.h"
#include "CFontService.h"
#include "CHeadlessFontService.h"
#include "CImage.h"
#include "CScopedService.h"
#include "CTableWidget.h"

namespace
{
struct STable
{
    CHeadlessFontService fonts;
    CScopedService<CFontService> install{&fonts};
    CAppDouble app;
    CTableWidget table;
    CImage window{400, 304, 0};

    explicit STable(long shadow)
    {
        (void)table.SetSize(400, 304, 0);
        (void)table.SetUseTextShadow(shadow, 0);
        (void)table.SetColumnWidth(0, 160, 0);
        (void)table.AddColumn(120, 1, 0);
        (void)table.AddColumn(120, 1, 0);
        for (long r = 0; r < 1000; ++r)
        {
            (void)table.AddRow(0);
            const std::u16string n(std::to_string(r).begin(), std::to_string(r).end());
            (void)table.SetCellText(r, 0, gCString((u"Row " + n + u" of the list").c_str()), 0);
            (void)table.SetCellText(r, 1, gCString((n + u" kB").c_str()), 0);
            (void)table.SetCellText(r, 2, gCString(u"Painting"), 0);
        }
    }
};

void BM_TableScrollOneLine(benchmark::State& state)
{
    STable t(state.range(0));
    const gCRect all(0, 0, 400, 304);
    long down = 1;
    for (auto _ : state)
    {
        // Down to the bottom and back, a line at a time.
        if (t.table.AbsYOffset() == 0)
            down = 1;
        else if (t.table.AbsYOffset() >= 16 * 1000 - 304)
            down = 0;
        benchmark::DoNotOptimize(down ? t.table.VScrollDownOneLine(0) : t.table.VScrollUpOneLine(0));
        benchmark::DoNotOptimize(t.table.RenderArea(all, &t.window, 255));
    }
}
BENCHMARK(BM_TableScrollOneLine)->ArgName("shadow")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_TableRebuildOverlay(benchmark::State& state)
{
    STable t(state.range(0));
    const gCRect all(0, 0, 400, 304);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.table.InvalidateOverlay(all));
}
BENCHMARK(BM_TableRebuildOverlay)->ArgName("shadow")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
} // namespace
