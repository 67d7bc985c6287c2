// The multi-line table's hot paths with the headless fonts, 1000 rows of
// wrapped text in two columns of a 400 × 304 table: a one-line scroll (the
// overlay moved, what it uncovers rendered, then the widget composed over
// its row bands) and a full rebuild of the overlay. Rows have their own
// heights, so every position is a sum over the rows above. Milliseconds, to
// hold against the 10 ms idle tick.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "AppDouble.h"
#include "CFontService.h"
#include "CHeadlessFontService.h"
#include "CImage.h"
#include "CMLTableWidget.h"
#include "CScopedService.h"

namespace
{
struct SMLTable
{
    CHeadlessFontService fonts;
    CScopedService<CFontService> install{&fonts};
    CAppDouble app;
    CMLTableWidget table;
    CImage window{400, 304, 0};

    SMLTable()
    {
        (void)table.SetSize(400, 304, 0);
        (void)table.SetColumnWidth(0, 240, 0);
        (void)table.AddColumn(160, 1, 0);
        for (long r = 0; r < 1000; ++r)
        {
            (void)table.AddRow(0);
            const std::string s = std::to_string(r);
            const std::u16string n(s.begin(), s.end());
            const std::u16string words = r % 3 ? u"a short line" : u"a longer note that wraps over several lines here";
            (void)table.SetCellText(r, 0, gCString((u"Row " + n + u": " + words).c_str()), 0);
            (void)table.SetCellText(r, 1, gCString((n + u" kB").c_str()), 0);
        }
    }
};

void BM_MLTableScrollOneLine(benchmark::State& state)
{
    SMLTable t;
    const gCRect all(0, 0, 400, 304);
    const long bottom = t.table.RowHeightSum(-1) - 304;
    long down = 1;
    for (auto _ : state)
    {
        if (t.table.AbsYOffset() == 0)
            down = 1;
        else if (t.table.AbsYOffset() >= bottom)
            down = 0;
        benchmark::DoNotOptimize(down ? t.table.VScrollDownOneLine(0) : t.table.VScrollUpOneLine(0));
        benchmark::DoNotOptimize(t.table.RenderArea(all, &t.window, 255));
    }
}
BENCHMARK(BM_MLTableScrollOneLine)->Unit(benchmark::kMillisecond);

void BM_MLTableRebuildOverlay(benchmark::State& state)
{
    SMLTable t;
    const gCRect all(0, 0, 400, 304);
    (void)t.table.VScrollToPixelLocation(t.table.RowHeightSum(500), 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.table.InvalidateOverlay(all));
}
BENCHMARK(BM_MLTableRebuildOverlay)->Unit(benchmark::kMillisecond);
} // namespace
