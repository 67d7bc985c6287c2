/*
 * Times insertion, nearest-point lookup and deletion in a Delaunay triangulation. Point sets come
 * from fixed seeds and are made before the timed loop, so runs can be compared. Lookup shares one
 * triangulation across rounds, while insertion and deletion need a new one each time.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "CDelaunayT.h"

namespace
{
struct SPoint
{
    float x, y;
};

std::vector<SPoint> RandomPoints(long n, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<SPoint> points(static_cast<size_t>(n));
    for (SPoint& p : points)
    {
        // A plain modulo instead of a library distribution gives the same points with every
        // standard library. Coordinates run from 0 to 9999.99 in steps of 0.01: 1234567 becomes
        // 2345.67.
        p.x = float(random() % 1000000) / 100.0f;
        p.y = float(random() % 1000000) / 100.0f;
    }
    return points;
}

void DelaunayInsert(benchmark::State& state)
{
    const std::vector<SPoint> points = RandomPoints(state.range(0), 1);
    for (auto _ : state)
    {
        // Created inside the loop, so its construction and destruction are timed with the inserts.
        CDelaunayT d;
        for (size_t k = 0; k < points.size(); ++k)
            d.Insert(points[k].x, points[k].y, uint32_t(k));
        benchmark::DoNotOptimize(d.GetTriangles().GetSize());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(DelaunayInsert)->Arg(10000)->Unit(benchmark::kMillisecond);

void DelaunayNearest(benchmark::State& state)
{
    const std::vector<SPoint> points = RandomPoints(state.range(0), 1);
    // Another seed than the points, so queries do not simply repeat them. Items are queries, not
    // points.
    const std::vector<SPoint> queries = RandomPoints(1000, 2);
    CDelaunayT d;
    for (size_t k = 0; k < points.size(); ++k)
        d.Insert(points[k].x, points[k].y, uint32_t(k));
    for (auto _ : state)
        for (const SPoint& q : queries)
            benchmark::DoNotOptimize(d.Nearest(q.x, q.y));
    state.SetItemsProcessed(state.iterations() * int64_t(queries.size()));
}
BENCHMARK(DelaunayNearest)->Arg(10000);

void DelaunayDeleteNearest(benchmark::State& state)
{
    const std::vector<SPoint> points = RandomPoints(state.range(0), 1);
    const std::vector<SPoint> queries = RandomPoints(state.range(0) / 2, 3);
    for (auto _ : state)
    {
        // Deleting uses the triangulation up, so each round rebuilds it with the clock stopped.
        // There are half as many deletions as points, so it never runs empty.
        state.PauseTiming();
        CDelaunayT d;
        for (size_t k = 0; k < points.size(); ++k)
            d.Insert(points[k].x, points[k].y, uint32_t(k));
        state.ResumeTiming();
        for (const SPoint& q : queries)
            d.DeleteNearest(q.x, q.y);
        benchmark::DoNotOptimize(d.GetTriangles().GetSize());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(queries.size()));
}
BENCHMARK(DelaunayDeleteNearest)->Arg(10000)->Unit(benchmark::kMillisecond);
} // namespace
