/*
 * Checks that a region stays a list of non-empty, non-overlapping rectangles with an exact
 * bounding box. Helpers build a region from a list and read it back as a plain vector, so the
 * tests can compare contents and order. A table covers single operations on small regions, and
 * further tests cover copying, whole-region operations and failed allocation. The last two compare
 * long runs of changes with a bitmap and with the same work done on one thread.
 */
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CRegion.h"
#include "FailingMemory.h"
#include "gCMemory.h"

namespace
{
using Rects = std::vector<gCRect>;

Rects List(const CRegion& region)
{
    Rects out;
    for (long i = 0; i < region.GetCount(); ++i)
        out.push_back(region.Rects()[i]);
    return out;
}

// The input must already be non-empty, disjoint and in list order, since AddRect would otherwise
// drop, cut or reorder it and the comparison with rects would fail. Given {5,5,15,15} and then
// {0,0,10,10}, for example, the region would hold three rectangles.
CRegion Make(const Rects& rects)
{
    CRegion region;
    for (const gCRect& r : rects)
        EXPECT_EQ(region.AddRect(r), 0);
    EXPECT_EQ(List(region), rects);
    return region;
}

std::string Text(const Rects& rects)
{
    std::string s;
    for (const gCRect& r : rects)
        s += std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
             "," + std::to_string(r.bottom) + "; ";
    return s;
}

// Every rectangle non-empty, none overlapping another, and the bounds their
// exact box.
void ExpectSound(const CRegion& region)
{
    const Rects rects = List(region);
    gCRect box;
    for (size_t i = 0; i < rects.size(); ++i)
    {
        EXPECT_FALSE(rects[i].IsEmpty());
        for (size_t j = i + 1; j < rects.size(); ++j)
            EXPECT_FALSE(rects[i].Overlaps(rects[j])) << Text(rects);
        // The box starts from the first rectangle, not from the default one at the origin, so it
        // can't take in a corner that the region doesn't cover. With no rectangles it stays the
        // default, which is what an empty region must report.
        box = i == 0 ? rects[i] : box.Union(rects[i]);
    }
    EXPECT_EQ(region.GetBounds(), box);
}

enum EOp
{
    eAdd,
    eRemove,
    eIntersect
};

TEST(CRegion, Table)
{
    struct SCase
    {
        const char* name;
        Rects start;
        EOp op;
        gCRect rect;
        // Add and remove give 0 on success. Intersect gives 1 when something is left and 0
        // otherwise, and that 0 covers two outcomes: an empty or inverted rectangle leaves the
        // region unchanged, while one that misses everything empties it.
        long result;
        // Order counts. A cut rectangle leaves its parts as top band, bottom band, left piece,
        // right piece, with the bands at full width: taking {2,2,4,4} from {0,0,10,10} gives
        // {0,0,10,2}, {0,4,10,10}, {0,2,2,4}, {4,2,10,4}.
        Rects list;
        // Has to shrink as well as grow: in "remove edge band" the bottom goes from 14 back to 8.
        gCRect bounds;
    };
    // When adding, the old rectangles stay whole and the new one is cut around them: {0,0,10,10}
    // added to {5,5,15,15} is stored as {0,0,10,5} and {0,5,5,10}. An old rectangle that the new
    // one covers entirely is dropped instead, and the new one goes to the end. Right and bottom
    // edges are exclusive, so touching rectangles don't overlap, and they aren't merged either.
    const SCase cases[] = {
        {"add zero width",
         {{0, 0, 10, 10}},
         eAdd,
         {5, 0, 5, 20},
         0,
         {{0, 0, 10, 10}},
         {0, 0, 10, 10}},
        {"add zero height", {}, eAdd, {0, 3, 10, 3}, 0, {}, {0, 0, 0, 0}},
        {"add inverted",
         {{0, 0, 10, 10}},
         eAdd,
         {30, 30, 20, 20},
         0,
         {{0, 0, 10, 10}},
         {0, 0, 10, 10}},
        {"add to empty", {}, eAdd, {0, 0, 10, 10}, 0, {{0, 0, 10, 10}}, {0, 0, 10, 10}},
        {"add inside one",
         {{0, 0, 10, 10}, {20, 0, 30, 10}},
         eAdd,
         {22, 2, 28, 8},
         0,
         {{0, 0, 10, 10}, {20, 0, 30, 10}},
         {0, 0, 30, 10}},
        {"add covering one",
         {{5, 5, 10, 10}, {30, 30, 40, 40}},
         eAdd,
         {0, 0, 20, 20},
         0,
         {{30, 30, 40, 40}, {0, 0, 20, 20}},
         {0, 0, 40, 40}},
        {"add overlapping",
         {{5, 5, 15, 15}},
         eAdd,
         {0, 0, 10, 10},
         0,
         {{5, 5, 15, 15}, {0, 0, 10, 5}, {0, 5, 5, 10}},
         {0, 0, 15, 15}},
        {"add covered by two",
         {{0, 0, 10, 6}, {0, 6, 10, 12}},
         eAdd,
         {0, 2, 10, 10},
         0,
         {{0, 0, 10, 6}, {0, 6, 10, 12}},
         {0, 0, 10, 12}},
        {"add covering two",
         {{0, 0, 10, 5}, {0, 5, 10, 10}},
         eAdd,
         {0, 0, 10, 10},
         0,
         {{0, 0, 10, 10}},
         {0, 0, 10, 10}},
        {"add touching",
         {{0, 0, 10, 10}},
         eAdd,
         {10, 0, 20, 10},
         0,
         {{0, 0, 10, 10}, {10, 0, 20, 10}},
         {0, 0, 20, 10}},
        {"add across two",
         {{0, 0, 4, 4}, {8, 0, 12, 4}},
         eAdd,
         {2, 1, 10, 3},
         0,
         {{0, 0, 4, 4}, {8, 0, 12, 4}, {4, 1, 8, 3}},
         {0, 0, 12, 4}},
        {"remove hole",
         {{0, 0, 10, 10}},
         eRemove,
         {2, 2, 4, 4},
         0,
         {{0, 0, 10, 2}, {0, 4, 10, 10}, {0, 2, 2, 4}, {4, 2, 10, 4}},
         {0, 0, 10, 10}},
        {"remove nothing",
         {{0, 0, 10, 10}},
         eRemove,
         {20, 20, 30, 30},
         0,
         {{0, 0, 10, 10}},
         {0, 0, 10, 10}},
        {"remove touching",
         {{0, 0, 10, 10}},
         eRemove,
         {10, 0, 20, 10},
         0,
         {{0, 0, 10, 10}},
         {0, 0, 10, 10}},
        {"remove all",
         {{0, 0, 10, 10}, {10, 0, 20, 5}},
         eRemove,
         {-5, -5, 25, 25},
         0,
         {},
         {0, 0, 0, 0}},
        {"remove one of two",
         {{0, 0, 10, 10}, {20, 0, 30, 10}},
         eRemove,
         {15, -1, 35, 11},
         0,
         {{0, 0, 10, 10}},
         {0, 0, 10, 10}},
        {"remove edge band",
         {{0, 0, 10, 10}, {0, 10, 4, 14}},
         eRemove,
         {0, 8, 20, 20},
         0,
         {{0, 0, 10, 8}},
         {0, 0, 10, 8}},
        {"remove inverted",
         {{0, 0, 10, 10}},
         eRemove,
         {8, 8, 2, 2},
         0,
         {{0, 0, 10, 10}},
         {0, 0, 10, 10}},
        {"intersect zero width",
         {{0, 0, 10, 10}},
         eIntersect,
         {3, 0, 3, 10},
         0,
         {{0, 0, 10, 10}},
         {0, 0, 10, 10}},
        {"intersect inverted",
         {{0, 0, 10, 10}},
         eIntersect,
         {8, 8, 2, 2},
         0,
         {{0, 0, 10, 10}},
         {0, 0, 10, 10}},
        {"intersect nothing",
         {{0, 0, 10, 10}, {20, 0, 30, 10}},
         eIntersect,
         {40, 40, 50, 50},
         0,
         {},
         {0, 0, 0, 0}},
        {"intersect part",
         {{0, 0, 10, 10}, {20, 0, 30, 10}, {40, 0, 50, 10}},
         eIntersect,
         {5, 2, 25, 50},
         1,
         {{5, 2, 10, 10}, {20, 2, 25, 10}},
         {5, 2, 25, 10}},
        {"intersect inside",
         {{2, 2, 4, 4}},
         eIntersect,
         {0, 0, 10, 10},
         1,
         {{2, 2, 4, 4}},
         {2, 2, 4, 4}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRegion region = Make(c.start);
        // No case expects -1, so an operation that didn't run can't pass for a success.
        long result = -1;
        switch (c.op)
        {
        case eAdd:
            result = region.AddRect(c.rect);
            break;
        case eRemove:
            result = region.RemoveRect(c.rect);
            break;
        case eIntersect:
            result = region.IntersectRect(c.rect);
            break;
        }
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(List(region), c.list) << c.name << ": " << Text(List(region));
        EXPECT_EQ(region.GetBounds(), c.bounds) << c.name;
    }
}

TEST(CRegion, ConstructionCopyResetAndOffset)
{
    CRegion one(gCRect(1, 2, 3, 4));
    EXPECT_EQ(List(one), Rects({{1, 2, 3, 4}}));
    CRegion copy(one);
    EXPECT_EQ(List(copy), List(one));
    EXPECT_EQ(copy.GetBounds(), one.GetBounds());
    CRegion assigned;
    // The source is a temporary that is gone after this statement, so assigned must hold
    // rectangles of its own.
    assigned = Make({{0, 0, 5, 5}, {5, 0, 6, 1}});
    copy = assigned;
    EXPECT_EQ(List(copy), Rects({{0, 0, 5, 5}, {5, 0, 6, 1}}));

    copy.Offset(gCPoint(10, -3));
    EXPECT_EQ(List(copy), Rects({{10, -3, 15, 2}, {15, -3, 16, -2}}));
    EXPECT_EQ(copy.GetBounds(), gCRect(10, -3, 16, 2));

    copy.Reset();
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(copy.GetBounds(), gCRect());
    // Reset gives up the storage too, not just the count.
    EXPECT_EQ(copy.Rects().GetCapacity(), 0);
    // Moving an empty region must not move its bounds, or they would become an empty box at (4,
    // 4).
    copy.Offset(gCPoint(4, 4));
    EXPECT_EQ(copy.GetBounds(), gCRect());

    gCArray<gCRect> out;
    // The leftover entry shows that GetRects replaces what the array held: the size afterwards is
    // 2, not 3.
    ASSERT_EQ(0, out.Add(gCRect(9, 9, 9, 9)));
    EXPECT_EQ(assigned.GetRects(out), 0);
    ASSERT_EQ(out.GetSize(), 2);
    EXPECT_EQ(out[1], gCRect(5, 0, 6, 1));
}

TEST(CRegion, SubtractAndSubtractFromRect)
{
    CRegion region = Make({{0, 0, 10, 10}, {20, 0, 30, 10}});
    const CRegion cut = Make({{5, 5, 25, 7}, {0, 0, 2, 2}});
    EXPECT_EQ(region.Subtract(cut), 0);
    ExpectSound(region);
    long area = 0;
    for (const gCRect& r : List(region))
        area += long(r.Width()) * r.Height();
    // The long cut takes 5 × 2 from each of the two squares and nothing from the gap between them,
    // and the small one takes 2 × 2, leaving 176. Comparing areas keeps the test independent of
    // how the pieces are split.
    EXPECT_EQ(area, 200 - 10 - 10 - 4);

    CRegion fromRect;
    EXPECT_EQ(fromRect.SubtractFromRect(CRegion(), gCRect(1, 1, 4, 5)), 0);
    EXPECT_EQ(List(fromRect), Rects({{1, 1, 4, 5}}));
    EXPECT_EQ(fromRect.GetBounds(), gCRect(1, 1, 4, 5));

    // The old contents don't carry over: the result is the given rectangle, less its top row here.
    EXPECT_EQ(fromRect.SubtractFromRect(Make({{0, 0, 10, 2}}), gCRect(1, 1, 4, 5)), 0);
    EXPECT_EQ(List(fromRect), Rects({{1, 2, 4, 5}}));
    EXPECT_EQ(fromRect.GetBounds(), gCRect(1, 2, 4, 5));

    EXPECT_EQ(fromRect.SubtractFromRect(cut, gCRect(3, 3, 3, 9)), 0);
    EXPECT_TRUE(fromRect.IsEmpty());

    // The rectangle less this region's own old area.
    CRegion self = Make({{0, 0, 4, 4}});
    // The region is source and target at once, so its old area has to be read before it is
    // replaced. Were it cleared first, the full {0,0,8,4} would come out.
    EXPECT_EQ(self.SubtractFromRect(self, gCRect(0, 0, 8, 4)), 0);
    EXPECT_EQ(List(self), Rects({{4, 0, 8, 4}}));
    EXPECT_EQ(self.Subtract(self), 0);
    EXPECT_TRUE(self.IsEmpty());
}

TEST(CRegion, AddRegionInOrder)
{
    CRegion region = Make({{0, 0, 10, 10}});
    EXPECT_EQ(region.Add(Make({{20, 20, 30, 30}, {5, 5, 15, 15}})), 0);
    // The new rectangle's parts below and right of the old one go to the end.
    EXPECT_EQ(List(region),
              Rects({{0, 0, 10, 10}, {20, 20, 30, 30}, {5, 10, 15, 15}, {10, 5, 15, 10}}));
    // Adding a region to itself finds each rectangle already covered, so the list doesn't grow.
    EXPECT_EQ(region.Add(region), 0);
    EXPECT_EQ(region.GetCount(), 4);
}

TEST(CRegion, OutOfMemoryIsReported)
{
    CRegion region = Make({{0, 0, 10, 10}});
    long add, remove;
    {
        // Both calls need room for more rectangles: the add leaves two new parts and the remove
        // turns one rectangle into four. The results are checked after the block, so that the test
        // framework doesn't run while allocation fails.
        CFailingMemory failing;
        add = region.AddRect(gCRect(5, 5, 20, 20));
        remove = region.RemoveRect(gCRect(2, 2, 4, 4));
    }
    EXPECT_EQ(add, 5);
    EXPECT_EQ(remove, 5);
}

// Random adds and removes on a small grid: the list always holds exactly the
// cells a plain bitmap says, without overlaps.
TEST(CRegion, MatchesABitmapUnderRandomChanges)
{
    constexpr int kSide = 40;
    std::vector<int> cells(kSide * kSide, 0);
    CRegion region;
    uint32_t seed = 99;
    auto next = [&seed](int n)
    {
        seed = seed * 1664525u + 1013904223u;
        // The low eight bits are dropped because the low bits of such a generator repeat after
        // very few steps; the lowest one merely alternates. The fixed seed makes each run the
        // same.
        return int((seed >> 8) % uint32_t(n));
    };
    for (int step = 0; step < 400; ++step)
    {
        const int l = next(kSide), t = next(kSide);
        // Always at least one cell and never past the grid: with l at 39, next(1) is 0 and the
        // right edge is 40. The argument of next stays at 1 or more, so it never divides by zero.
        const gCRect r(l, t, l + 1 + next(kSide - l), t + 1 + next(kSide - t));
        const int op = next(5);
        // Three in five steps add, one removes, and one subtracts a region of a single rectangle,
        // which must have the same effect as removing that rectangle. The bitmap therefore needs
        // just the two cases, set and clear.
        if (op < 3)
            ASSERT_EQ(region.AddRect(r), 0);
        else if (op < 4)
            ASSERT_EQ(region.RemoveRect(r), 0);
        else
        {
            CRegion cut(r);
            ASSERT_EQ(region.Subtract(cut), 0);
        }
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                cells[size_t(y) * kSide + x] = op < 3 ? 1 : 0;
        if (step % 20 == 19)
        {
            // Left and top are at most 9, right and bottom at least 30, so the clip is never
            // empty. An empty one would leave the region unchanged while the loop below cleared
            // the whole bitmap.
            const gCRect clip(next(10), next(10), 30 + next(10), 30 + next(10));
            region.IntersectRect(clip);
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                    if (!clip.Contains(gCPoint(x, y)))
                        cells[size_t(y) * kSide + x] = 0;
        }
        ExpectSound(region);
        // Counts how often a cell is covered instead of just marking it, so two overlapping
        // rectangles give 2 and fail the comparison.
        std::vector<int> covered(kSide * kSide, 0);
        for (const gCRect& q : List(region))
            for (int y = q.top; y < q.bottom; ++y)
                for (int x = q.left; x < q.right; ++x)
                    covered[size_t(y) * kSide + x] += 1;
        ASSERT_EQ(covered, cells) << "step " << step;
    }
}

// Regions are used on worker threads: each thread's regions come out as if
// alone.
TEST(CRegion, RegionsOnSeveralThreadsAtOnce)
{
    // The result depends on salt alone, so a run on a thread can be compared with one made
    // beforehand.
    auto build = [](int salt)
    {
        CRegion region;
        for (int i = 0; i < 300; ++i)
        {
            const int l = (i * 7 + salt) % 50, t = (i * 13 + salt * 3) % 50;
            region.AddRect(gCRect(l, t, l + 5 + i % 9, t + 4 + i % 7));
            // Every fifth step removes a rectangle with the coordinates swapped, so that splitting
            // and dropping are exercised along with adding.
            if (i % 5 == 4)
                region.RemoveRect(gCRect(t, l, t + 3, l + 6));
        }
        return List(region);
    };
    std::vector<Rects> expected;
    for (int k = 0; k < 8; ++k)
        expected.push_back(build(k));
    // Sized before the threads start: each writes its own element, and the vector never
    // reallocates under them.
    std::vector<Rects> got(8);
    std::vector<std::thread> threads;
    // k is captured by value because the loop goes on changing it while the threads run. The rest
    // is captured by reference and outlives them, as they are joined below.
    for (int k = 0; k < 8; ++k)
        threads.emplace_back(
            [&, k]
            {
                for (int repeat = 0; repeat < 5; ++repeat)
                    got[size_t(k)] = build(k);
            });
    // All threads must have finished before got is read.
    for (std::thread& t : threads)
        t.join();
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(got[size_t(k)], expected[size_t(k)]) << k;
}
} // namespace
