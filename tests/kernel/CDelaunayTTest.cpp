/*
 * Tests the incremental Delaunay triangulation by rebuilding its rules from scratch after inserts
 * and deletes. ExpectSound does most of the work: it checks the links between triangles, edges,
 * hull and nodes, then the empty circumcircle rule, with exact integer arithmetic. Triangles and
 * the fixture reduce a triangulation to sets that can be compared whatever the order of insertion.
 * On top of these, the tests cover collinear points, repeats, hull growth, deletion, return codes
 * and allocation failure at every step. Because the exact checks convert coordinates to integers,
 * tests that call ExpectSound must use whole numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CDelaunayT.h"
#include "gCMemory.h"

namespace
{
using CEdge = CDelaunayT::CEdge;
using CNode = CDelaunayT::CNode;
using CTri = CDelaunayT::CTri;

struct SPoint
{
    float x, y;
};

// Orientation in the triangulation's sense: positive on an edge's inner side.
// Exact for the integer coordinates the tests use.
__int128 Orient(const CNode* s, const CNode* e, const CNode* q)
{
    // The conversion drops fractions, so a coordinate such as 0.5 would be judged as 0.
    const __int128 ex = (long long)e->x - (long long)s->x, ey = (long long)e->y - (long long)s->y;
    const __int128 qx = (long long)q->x - (long long)s->x, qy = (long long)q->y - (long long)s->y;
    // For s (0,0), e (0,1) and q (1,0) this is 1 * 1 - 0 * 0 = 1. With y pointing up, the inner
    // side is thus on an edge's right and the triangles turn clockwise.
    return ey * qx - ex * qy;
}

// Positive when d lies strictly inside the circle through a, b, c (any turn).
__int128 InCircle(const CNode* a, const CNode* b, const CNode* c, const CNode* d)
{
    auto v = [d](const CNode* p, int axis) -> __int128
    { return axis ? (long long)p->y - (long long)d->y : (long long)p->x - (long long)d->x; };
    // Everything is taken relative to d. The determinant grows with the fourth power of these
    // differences, so differences of 100000 already reach 10 to the 20th, too much for 64 bits.
    const __int128 adx = v(a, 0), ady = v(a, 1), bdx = v(b, 0), bdy = v(b, 1), cdx = v(c, 0),
                   cdy = v(c, 1);
    const __int128 det = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) +
                         (bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy) +
                         (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
    // The raw determinant is positive inside only for a counterclockwise turn, so the other turn
    // flips the sign. With a (0,0), b (4,0), c (0,4) and d (1,1), Orient is -16, the sign stays,
    // and the result is 16 + 40 + 40 = 96: inside. Zero means that d is on the circle.
    return Orient(a, b, c) > 0 ? -det : det;
}

// Every structural rule of the triangulation, and (when asked) the empty
// circumcircle rule, checked from scratch. Coordinates must be integers.
void ExpectSound(const CDelaunayT& d, bool delaunay = true)
{
    const auto& nodes = d.GetNodes();
    const auto& edges = d.GetEdges();
    const auto& tris = d.GetTriangles();
    // Without triangles the nodes are merely waiting: no edges, no hull, and no node may keep a
    // pointer to an edge.
    if (tris.IsEmpty())
    {
        EXPECT_TRUE(edges.IsEmpty());
        EXPECT_EQ(d.GetHullStart(), nullptr);
        for (long k = 0; k < nodes.GetSize(); ++k)
            EXPECT_EQ(nodes[k]->m_pEdge, nullptr);
        return;
    }
    // Each triangle has three directed edges of its own, so a side shared by two triangles appears
    // twice, as a pair of twins. The assertions here leave only this function, which is why
    // callers in loops test HasFailure afterwards.
    ASSERT_EQ(edges.GetSize(), 3 * tris.GetSize());
    // Finds edges listed twice, and later proves that the pointers held by triangles, hull and
    // nodes lead to edges still in the list.
    std::set<const CEdge*> edgeSet;
    for (long k = 0; k < edges.GetSize(); ++k)
        edgeSet.insert(edges[k]);
    ASSERT_EQ(long(edgeSet.size()), edges.GetSize());
    std::set<const CTri*> triSet;
    for (long k = 0; k < tris.GetSize(); ++k)
    {
        const CTri* t = tris[k];
        triSet.insert(t);
        const CEdge* e = t->m_pEdge;
        ASSERT_EQ(e->m_pNext->m_pNext->m_pNext, e);
        for (const CEdge* x : {e, (const CEdge*)e->m_pNext, (const CEdge*)e->m_pNext->m_pNext})
        {
            ASSERT_EQ(x->m_pTri, t);
            ASSERT_EQ(x->m_pEnd, x->m_pNext->m_pStart);
            ASSERT_TRUE(edgeSet.count(x));
        }
        // Strictly greater than 0, so a triangle with three corners on one line fails just like
        // one that turns the wrong way.
        ASSERT_GT(Orient(e->m_pStart, e->m_pEnd, e->m_pNext->m_pEnd), 0)
            << "a flat or turned triangle";
    }
    long hullEdges = 0;
    for (long k = 0; k < edges.GetSize(); ++k)
    {
        const CEdge* e = edges[k];
        // With a and b as checked here, a * (x - start x) + b * (y - start y) is the same value
        // that Orient computes, so a stale pair would misjudge sides after an edge has changed its
        // ends.
        EXPECT_EQ(e->a, e->m_pEnd->y - e->m_pStart->y);
        EXPECT_EQ(e->b, e->m_pStart->x - e->m_pEnd->x);
        if (e->m_pTwin)
        {
            ASSERT_EQ(e->m_pTwin->m_pTwin, e);
            ASSERT_EQ(e->m_pTwin->m_pStart, e->m_pEnd);
            ASSERT_EQ(e->m_pTwin->m_pEnd, e->m_pStart);
            if (delaunay)
            {
                // The neighbour's corner opposite the shared edge. Testing it across each inner
                // edge is enough, since a triangulation that is Delaunay locally is so as a whole.
                // A value of 0 passes, because four points on one circle allow either diagonal.
                const CNode* far = e->m_pTwin->m_pNext->m_pEnd;
                EXPECT_LE(InCircle(e->m_pStart, e->m_pEnd, e->m_pNext->m_pEnd, far), 0)
                    << "a corner inside a neighbour's circumcircle";
            }
        }
        else
            ++hullEdges;
    }
    // The hull: a cycle through every edge without a twin.
    const CEdge* h = d.GetHullStart();
    ASSERT_NE(h, nullptr);
    long walked = 0;
    do
    {
        ASSERT_TRUE(edgeSet.count(h));
        ASSERT_EQ(h->m_pTwin, nullptr);
        ASSERT_EQ(h->m_pEnd, h->m_pNextHull->m_pStart);
        h = h->m_pNextHull;
        // The bound ends the walk if the links run into a loop that misses the starting edge.
        ASSERT_LE(++walked, hullEdges);
    } while (h != d.GetHullStart());
    // Equal counts prove that there is a single hull cycle; a second one would leave some edges
    // without twins unvisited.
    EXPECT_EQ(walked, hullEdges);
    for (long k = 0; k < nodes.GetSize(); ++k)
    {
        ASSERT_NE(nodes[k]->m_pEdge, nullptr);
        // A node may point to any of its edges as long as that edge starts there.
        EXPECT_EQ(nodes[k]->m_pEdge->m_pStart, nodes[k]);
        EXPECT_TRUE(edgeSet.count(nodes[k]->m_pEdge));
    }
    // Euler's count for a triangulated point set.
    EXPECT_EQ(tris.GetSize(), 2 * nodes.GetSize() - 2 - hullEdges);
}

// The triangles as sorted triples of node coordinates, independent of
// insertion order and list order.
std::set<std::array<std::pair<float, float>, 3>> Triangles(const CDelaunayT& d)
{
    std::set<std::array<std::pair<float, float>, 3>> result;
    for (long k = 0; k < d.GetTriangles().GetSize(); ++k)
    {
        const CEdge* e = d.GetTriangles()[k]->m_pEdge;
        std::array<std::pair<float, float>, 3> t = {
            std::make_pair(e->m_pStart->x, e->m_pStart->y),
            std::make_pair(e->m_pEnd->x, e->m_pEnd->y),
            std::make_pair(e->m_pNext->m_pEnd->x, e->m_pNext->m_pEnd->y)};
        // Sorting the corners makes the triple the same whichever edge the triangle happens to
        // start from.
        std::sort(t.begin(), t.end());
        result.insert(t);
    }
    return result;
}

// Looks for the edge in the given direction only. A hull edge exists in one direction, so callers
// ask for both.
bool HasEdge(const CDelaunayT& d, SPoint p, SPoint q)
{
    for (long k = 0; k < d.GetEdges().GetSize(); ++k)
    {
        const CEdge* e = d.GetEdges()[k];
        if (e->m_pStart->x == p.x && e->m_pStart->y == p.y && e->m_pEnd->x == q.x &&
            e->m_pEnd->y == q.y)
            return true;
    }
    return false;
}

// The triangles are index triples into points, each sorted in ascending order.
struct SFixture
{
    std::vector<SPoint> points;
    std::set<std::array<long, 3>> triangles;
};

// Reads sections made of a header, a word and a count, followed by that many lines; blank lines
// and lines starting with # are skipped between sections. A file that cannot be opened gives an
// empty fixture, which the size assertions in the Qhull test catch.
SFixture ReadFixture()
{
    SFixture f;
    std::ifstream in(std::string(PIGMORA_TEST_DATA) + "/kernel/delaunay200.txt");
    std::string line, word;
    long count = 0;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        fields >> word >> count;
        if (word == "points")
            for (long k = 0; k < count && std::getline(in, line); ++k)
            {
                std::istringstream xy(line);
                SPoint p;
                xy >> p.x >> p.y;
                f.points.push_back(p);
            }
        else if (word == "triangles")
            for (long k = 0; k < count && std::getline(in, line); ++k)
            {
                std::istringstream ijk(line);
                std::array<long, 3> t;
                ijk >> t[0] >> t[1] >> t[2];
                std::sort(t.begin(), t.end());
                f.triangles.insert(t);
            }
    }
    return f;
}

TEST(CDelaunayT, CollinearPointsWaitUntilAPointOffTheirLineMakesTriangles)
{
    CDelaunayT d;
    // The points are out of order along the line, so joining them later cannot rely on the order
    // of insertion. The fourth is held back and inserted by hand below.
    const SPoint line[] = {{0, 0}, {2, 0}, {1, 0}, {3, 0}};
    for (long k = 0; k < 3; ++k)
        ASSERT_EQ(d.Insert(line[k].x, line[k].y, uint32_t(k)), 0);
    EXPECT_EQ(d.GetNodes().GetSize(), 3);
    EXPECT_EQ(d.GetTriangles().GetSize(), 0);
    ExpectSound(d);
    // Another on the line, and a repeat of one: still no triangle.
    EXPECT_EQ(d.Insert(3, 0, 3), 0);
    EXPECT_EQ(d.Insert(1, 0, 9), 0);
    EXPECT_EQ(d.GetNodes().GetSize(), 4);
    EXPECT_EQ(d.GetTriangles().GetSize(), 0);
    // The first point off the line: every waiting point joins.
    EXPECT_EQ(d.Insert(1, 1, 4), 0);
    EXPECT_EQ(d.GetNodes().GetSize(), 5);
    // All five nodes are on the hull, so the count is 10 - 2 - 5 = 3, one triangle for each gap
    // between neighbours on the line.
    EXPECT_EQ(d.GetTriangles().GetSize(), 3);
    ExpectSound(d);
    // Node 2 is the point (1,0), which was inserted again with value 9. It must keep its first
    // value and its place in the list.
    EXPECT_EQ(d.GetNodes()[2]->m_nValue, 2u);
}

TEST(CDelaunayT, ThreeCollinearPointsAndAFourthGiveTwoTriangles)
{
    CDelaunayT d;
    d.Insert(0, 0, 0);
    d.Insert(1, 0, 1);
    d.Insert(2, 0, 2);
    EXPECT_EQ(d.GetTriangles().GetSize(), 0);
    d.Insert(1, 1, 3);
    EXPECT_EQ(d.GetTriangles().GetSize(), 2);
    ExpectSound(d);
}

TEST(CDelaunayT, ASquareGivesTwoTrianglesAndAThinQuadrilateralFlipsItsDiagonal)
{
    CDelaunayT square;
    for (SPoint p : {SPoint{0, 0}, SPoint{4, 0}, SPoint{4, 4}, SPoint{0, 4}})
        ASSERT_EQ(square.Insert(p.x, p.y, 0), 0);
    // The four corners share one circle, so either diagonal is right and only the counts are
    // checked.
    EXPECT_EQ(square.GetTriangles().GetSize(), 2);
    EXPECT_EQ(square.GetEdges().GetSize(), 6);
    ExpectSound(square);

    // The fourth point joins across the long edge (0,0)-(10,0); it lies
    // inside that triangle's circumcircle, so the short diagonal wins.
    CDelaunayT thin;
    // The circle through the first three points has its centre at (5,-12) and radius 13. The last
    // point is only 11 from that centre, so the edge from (0,0) to (10,0) must give way.
    for (SPoint p : {SPoint{0, 0}, SPoint{10, 0}, SPoint{5, 1}, SPoint{5, -1}})
        ASSERT_EQ(thin.Insert(p.x, p.y, 0), 0);
    EXPECT_EQ(thin.GetTriangles().GetSize(), 2);
    EXPECT_TRUE(HasEdge(thin, {5, 1}, {5, -1}) || HasEdge(thin, {5, -1}, {5, 1}));
    EXPECT_FALSE(HasEdge(thin, {0, 0}, {10, 0}) || HasEdge(thin, {10, 0}, {0, 0}));
    ExpectSound(thin);
}

TEST(CDelaunayT, APointOutsideTheHullJoinsEveryHullEdgeItSees)
{
    CDelaunayT d;
    for (SPoint p : {SPoint{0, 0}, SPoint{10, 0}, SPoint{10, 10}, SPoint{0, 10}, SPoint{5, 5}})
        d.Insert(p.x, p.y, 0);
    ASSERT_EQ(d.GetTriangles().GetSize(), 4);
    // Far to the right: sees only the edge (10,0)-(10,10).
    d.Insert(30, 5, 0);
    EXPECT_EQ(d.GetTriangles().GetSize(), 5);
    ExpectSound(d);
    // Beyond a corner: sees two hull edges.
    d.Insert(-5, -1, 0);
    // The point is below the bottom side and left of the left side, and each edge it sees adds a
    // triangle: 5 + 2 = 7. The hull edge from (10,0) to (30,5) is not seen, as its line passes
    // through (-5,-3.75), under the point.
    EXPECT_EQ(d.GetTriangles().GetSize(), 7);
    ExpectSound(d);
}

TEST(CDelaunayT, PointsOnEdgesAndRepeatedPointsAreHandled)
{
    CDelaunayT d;
    for (SPoint p : {SPoint{0, 0}, SPoint{8, 0}, SPoint{8, 8}, SPoint{0, 8}})
        d.Insert(p.x, p.y, 0);
    const auto before = Triangles(d);
    // A repeat leaves everything as it was.
    EXPECT_EQ(d.Insert(8, 8, 7), 0);
    EXPECT_EQ(d.GetNodes().GetSize(), 4);
    EXPECT_EQ(Triangles(d), before);
    // On a hull edge, then on the inner diagonal.
    EXPECT_EQ(d.Insert(4, 0, 0), 0);
    ExpectSound(d);
    EXPECT_EQ(d.Insert(4, 4, 0), 0);
    ExpectSound(d);
    EXPECT_EQ(d.GetNodes().GetSize(), 6);
}

TEST(CDelaunayT, NonFiniteCoordinatesAreRefused)
{
    CDelaunayT d;
    // Code 6 stands for an unusable argument; Delete gives the same for an index out of range.
    // Refusal comes before anything is stored, as the empty node list shows.
    EXPECT_EQ(d.Insert(NAN, 0, 0), 6);
    EXPECT_EQ(d.Insert(0, INFINITY, 0), 6);
    EXPECT_EQ(d.GetNodes().GetSize(), 0);
}

TEST(CDelaunayT, TrianglesOfRandomPointsMatchQhull)
{
    const SFixture f = ReadFixture();
    ASSERT_EQ(f.points.size(), 200u);
    // By Euler's count, 200 points with 383 triangles have 400 - 2 - 383 = 15 hull edges.
    ASSERT_EQ(f.triangles.size(), 383u);
    CDelaunayT d;
    for (size_t k = 0; k < f.points.size(); ++k)
        ASSERT_EQ(d.Insert(f.points[k].x, f.points[k].y, uint32_t(k)), 0);
    ExpectSound(d);
    std::set<std::array<long, 3>> mine;
    for (long k = 0; k < d.GetTriangles().GetSize(); ++k)
    {
        const CEdge* e = d.GetTriangles()[k]->m_pEdge;
        // Each node's value is its index in the fixture, which makes these triples comparable with
        // the fixture's own.
        std::array<long, 3> t = {long(e->m_pStart->m_nValue), long(e->m_pEnd->m_nValue),
                                 long(e->m_pNext->m_pEnd->m_nValue)};
        std::sort(t.begin(), t.end());
        mine.insert(t);
    }
    EXPECT_EQ(mine, f.triangles);
}

TEST(CDelaunayT, DeletingNodesLeavesTheTriangulationOfTheRest)
{
    const SFixture f = ReadFixture();
    CDelaunayT d;
    for (size_t k = 0; k < f.points.size(); ++k)
        d.Insert(f.points[k].x, f.points[k].y, uint32_t(k));
    // The generator's sequence is fixed by the C++ standard, so this seed picks the same nodes
    // everywhere. A library distribution would not promise that, hence the plain remainder below.
    std::mt19937 random(7);
    std::vector<SPoint> left = f.points;
    long hullDeletions = 0;
    while (d.GetNodes().GetSize() > 20)
    {
        const long index = long(random() % uint32_t(d.GetNodes().GetSize()));
        const CNode* node = d.GetNodes()[index];
        // Exactly one edge without a twin starts at a node on the hull, so each such deletion is
        // counted once.
        for (long k = 0; k < d.GetEdges().GetSize(); ++k)
            if (d.GetEdges()[k]->m_pStart == node && !d.GetEdges()[k]->m_pTwin)
                ++hullDeletions;
        // The same index is removed from both lists, which only keeps them in step if Delete
        // preserves the order of the remaining nodes.
        left.erase(left.begin() + index);
        ASSERT_EQ(d.Delete(index), 0);
        ExpectSound(d);
        if (HasFailure())
            return;
    }
    // Guards the test itself: the random choice must have hit the hull often enough to cover that
    // path.
    EXPECT_GT(hullDeletions, 3);
    // The same triangles as the rest inserted afresh (they are unique).
    CDelaunayT fresh;
    for (SPoint p : left)
        fresh.Insert(p.x, p.y, 0);
    EXPECT_EQ(Triangles(d), Triangles(fresh));
}

TEST(CDelaunayT, ANodeWithHundredsOfNeighboursCanBeDeleted)
{
    CDelaunayT d;
    d.Insert(0, 0, 0);
    const long ring = 150;
    for (long k = 0; k < ring; ++k)
    {
        const double angle = 2 * M_PI * double(k) / double(ring);
        // Rounding to whole numbers keeps the orientation check exact, and float holds integers of
        // this size without loss. At this radius the rounding is far too small to dent the ring.
        d.Insert(float(std::lround(100000 * std::cos(angle))),
                 float(std::lround(100000 * std::sin(angle))), uint32_t(k + 1));
    }
    // The centre is joined to each ring node: 2 * 151 - 2 - 150 = 150 triangles.
    ASSERT_EQ(d.GetTriangles().GetSize(), ring);
    ASSERT_EQ(d.Nearest(1, 1), 0);
    EXPECT_EQ(d.Delete(0), 0);
    EXPECT_EQ(d.GetNodes().GetSize(), ring);
    // Removing the centre leaves a hole with 150 corners, and filling a polygon of n corners takes
    // n - 2 triangles, here 148.
    EXPECT_EQ(d.GetTriangles().GetSize(), ring - 2);
    // The ring is nearly on one circle: only the structure is checked.
    ExpectSound(d, false);
}

TEST(CDelaunayT, DeletingDownToCollinearPointsLeavesThemWaiting)
{
    CDelaunayT d;
    for (SPoint p : {SPoint{0, 0}, SPoint{1, 0}, SPoint{2, 0}, SPoint{3, 0}, SPoint{1, 5}})
        d.Insert(p.x, p.y, 0);
    ASSERT_EQ(d.GetTriangles().GetSize(), 3);
    // Node 4 is the only one off the line, so all three triangles go with it and the other nodes
    // fall back to waiting.
    EXPECT_EQ(d.Delete(4), 0);
    EXPECT_EQ(d.GetNodes().GetSize(), 4);
    ExpectSound(d); // no triangles, every node waiting
    EXPECT_EQ(d.GetTriangles().GetSize(), 0);
    // They still join when a point off the line comes.
    d.Insert(2, -3, 0);
    EXPECT_EQ(d.GetTriangles().GetSize(), 3);
    ExpectSound(d);
}

TEST(CDelaunayT, NearestAndDeleteAnswerTheirCodes)
{
    CDelaunayT d;
    // An empty triangulation has no nearest index, hence -1, while DeleteNearest treats having
    // nothing to delete as success.
    EXPECT_EQ(d.Nearest(1, 1), -1);
    EXPECT_EQ(d.DeleteNearest(1, 1), 0);
    d.Insert(0, 0, 10);
    d.Insert(4, 0, 11);
    d.Insert(0, 4, 12);
    // Equal distances: the earlier node.
    EXPECT_EQ(d.Nearest(2, 0), 0);
    EXPECT_EQ(d.Nearest(3, 1), 1);
    // Three nodes are too few to take one away.
    EXPECT_EQ(d.Delete(1), 10);
    EXPECT_EQ(d.DeleteNearest(3, 1), 10);
    EXPECT_EQ(d.GetNodes().GetSize(), 3);
    EXPECT_EQ(d.GetTriangles().GetSize(), 1);
    d.Insert(4, 4, 13);
    EXPECT_EQ(d.Delete(-1), 6);
    // Four nodes make 0 to 3 the valid indices, so 4 is the first one past the end.
    EXPECT_EQ(d.Delete(4), 6);
    // (4,4) is nearest and goes, which is allowed with four nodes. The first three keep their
    // order and values.
    EXPECT_EQ(d.DeleteNearest(5, 5), 0);
    EXPECT_EQ(d.GetNodes().GetSize(), 3);
    EXPECT_EQ(d.GetNodes()[2]->m_nValue, 12u);
    ExpectSound(d);
    d.Clear();
    EXPECT_EQ(d.GetNodes().GetSize(), 0);
    EXPECT_EQ(d.GetTriangles().GetSize(), 0);
}

// Lets the next `budget` allocations through and refuses the rest.
class CFailAfter
{
public:
    explicit CFailAfter(long budget)
    {
        // The budget is static because the hooks are plain function pointers, and only lambdas
        // without captures convert to those. Allocations and reallocations draw on the same
        // budget; a budget of 0 refuses the very first request.
        s_nLeft = budget;
        gCMemory::m_pAllocProc = [](unsigned long size) -> void*
        { return s_nLeft-- > 0 ? gCMemory::MallocProc(size) : nullptr; };
        gCMemory::m_pReallocProc = [](void* block, unsigned long size) -> void*
        { return s_nLeft-- > 0 ? gCMemory::ReallocProc(block, size) : nullptr; };
    }
    // The hooks are global, so they have to be reset before other code needs memory.
    ~CFailAfter() { gCMemory::ResetProcs(); }
    static inline long s_nLeft = 0;
};

TEST(CDelaunayT, RunningOutOfMemoryAnywhereChangesNothing)
{
    const SFixture f = ReadFixture();
    // Inserting inside, on the hull's outside, and deleting inside and on
    // the hull, with the memory running out after every possible count of
    // allocations.
    const SPoint inserts[] = {{5000, 5000}, {-3000, 5000}};
    for (long what = 0; what < 4; ++what)
        for (long budget = 0;; ++budget)
        {
            // Built afresh for each budget and before the hooks are set, so that the starting
            // state is the same each time and the set-up never runs short.
            CDelaunayT d;
            for (size_t k = 0; k < 40; ++k)
                d.Insert(f.points[k].x, f.points[k].y, uint32_t(k));
            long target = 0;
            if (what >= 2)
            {
                // A node inside (what 2) or on the hull (what 3).
                for (; target < d.GetNodes().GetSize(); ++target)
                {
                    bool hull = false;
                    for (long k = 0; k < d.GetEdges().GetSize(); ++k)
                        if (d.GetEdges()[k]->m_pStart == d.GetNodes()[target] &&
                            !d.GetEdges()[k]->m_pTwin)
                            hull = true;
                    // Stops at the first node whose hull state is the wanted one: inside for what
                    // 2, on the hull for what 3.
                    if (hull == (what == 3))
                        break;
                }
            }
            const auto before = Triangles(d);
            long r;
            {
                // The inner block limits the shortage to the one call under test; the checks after
                // it have normal memory again.
                CFailAfter failing(budget);
                r = what < 2 ? d.Insert(inserts[what].x, inserts[what].y, 99) : d.Delete(target);
            }
            SCOPED_TRACE(testing::Message() << "case " << what << ", budget " << budget);
            // Checked before looking at the result, since the structure must hold after a refusal
            // as well as after a success.
            ExpectSound(d);
            if (HasFailure())
                return;
            // The first budget that suffices ends the search, after every smaller one has been
            // seen to fail. The 40 nodes have then become 41 or 39.
            if (r == 0)
            {
                EXPECT_EQ(d.GetNodes().GetSize(), what < 2 ? 41 : 39);
                break;
            }
            ASSERT_EQ(r, 5);
            EXPECT_EQ(d.GetNodes().GetSize(), 40);
            EXPECT_EQ(Triangles(d), before);
            // Stops a loop that would otherwise run forever if the call kept answering 5 however
            // large the budget.
            ASSERT_LT(budget, 1000);
        }

    // Waiting points that a new point would triangulate.
    for (long budget = 0;; ++budget)
    {
        // A separate case because here one insertion has to build the first triangles and hull for
        // all waiting points, so a failure halfway must return every one of them to waiting.
        CDelaunayT line;
        for (SPoint p : {SPoint{0, 0}, SPoint{1, 0}, SPoint{2, 0}, SPoint{3, 0}})
            line.Insert(p.x, p.y, 0);
        long r;
        {
            CFailAfter failing(budget);
            r = line.Insert(1, 1, 0);
        }
        ExpectSound(line);
        if (r == 0)
        {
            EXPECT_EQ(line.GetTriangles().GetSize(), 3);
            break;
        }
        ASSERT_EQ(r, 5);
        EXPECT_EQ(line.GetNodes().GetSize(), 4);
        EXPECT_EQ(line.GetTriangles().GetSize(), 0);
    }
}
} // namespace
