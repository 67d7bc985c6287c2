#include "CDelaunayT.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace
{
using CNode = CDelaunayT::CNode;

// Positive when q lies on the inner side of the line s → e (the side where
// the line's triangle lies), 0 on it. The differences of single-precision
// coordinates and their products are exact in double precision, so with one
// rounding at the end the sign is exact.
double Orient(const CNode* s, const CNode* e, float qx, float qy)
{
    return (double(e->y) - double(s->y)) * (double(qx) - double(s->x)) -
           (double(e->x) - double(s->x)) * (double(qy) - double(s->y));
}

double Orient(const CNode* s, const CNode* e, const CNode* q)
{
    return Orient(s, e, q->x, q->y);
}

// True when d lies strictly inside the circle through a, b and c.
bool InCircle(const CNode* a, const CNode* b, const CNode* c, const CNode* d)
{
    const double adx = double(a->x) - d->x, ady = double(a->y) - d->y;
    const double bdx = double(b->x) - d->x, bdy = double(b->y) - d->y;
    const double cdx = double(c->x) - d->x, cdy = double(c->y) - d->y;
    const double det = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) +
                       (bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy) +
                       (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
    // The sign of det is for corners turning the other way round than the
    // triangles here do.
    const double turn = Orient(a, b, c);
    return turn > 0 ? det < 0 : turn < 0 ? det > 0 : false;
}

bool SamePlace(const CNode* p, const CNode* q)
{
    return p->x == q->x && p->y == q->y;
}

// Room for `extra` more entries of a list that is not empty, without a
// later allocation. (An empty list cannot keep room: shrinking it to nothing
// frees it.)
template <class T> long Reserve(gCArray<T>& list, long extra)
{
    const long n = list.GetSize();
    if (list.SetSize(n + extra, -1))
        return 5;
    // Shrinking a list that keeps elements never allocates, so cannot fail.
    (void)list.SetSize(n, -1);
    return 0;
}
} // namespace

// The edges and triangles one operation will need, allocated before anything
// changes, together with room for them in the lists; what is not used is
// freed with the stock.
class CDelaunayT::CStock
{
public:
    CStock() = default;
    CStock(const CStock&) = delete;
    CStock& operator=(const CStock&) = delete;
    ~CStock()
    {
        for (long k = m_nEdgesUsed; k < m_aEdges.GetSize(); ++k)
            delete m_aEdges[k]; // null where allocation failed
        for (long k = m_nTrisUsed; k < m_aTris.GetSize(); ++k)
            delete m_aTris[k];
    }

    // Room in the owner's lists is reserved when they are not empty.
    long Make(CDelaunayT& owner, long edges, long tris)
    {
        if ((!owner.m_aEdges.IsEmpty() && Reserve(owner.m_aEdges, edges)) ||
            (!owner.m_aTris.IsEmpty() && Reserve(owner.m_aTris, tris)) ||
            m_aEdges.SetSize(edges, -1) || m_aTris.SetSize(tris, -1))
            return 5;
        for (long k = 0; k < edges; ++k)
            if (!(m_aEdges.GetData()[k] = new CEdge))
                return 5;
        for (long k = 0; k < tris; ++k)
            if (!(m_aTris.GetData()[k] = new CTri))
                return 5;
        return 0;
    }

    CEdge* Edge() { return m_aEdges[m_nEdgesUsed++]; }
    CTri* Tri() { return m_aTris[m_nTrisUsed++]; }

private:
    gCArray<CEdge*> m_aEdges;
    gCArray<CTri*> m_aTris;
    long m_nEdgesUsed = 0;
    long m_nTrisUsed = 0;
};

// ---------------------------------------------------------------------------
// Edges and triangles

void CDelaunayT::CEdge::SetCoefficients()
{
    a = m_pEnd->y - m_pStart->y;
    b = m_pStart->x - m_pEnd->x;
    c = m_pEnd->x * m_pStart->y - m_pStart->x * m_pEnd->y;
}

double CDelaunayT::CEdge::Side(float qx, float qy) const
{
    return Orient(m_pStart, m_pEnd, qx, qy);
}

void CDelaunayT::CTri::FindCircle()
{
    const CNode* p1 = m_pEdge->m_pStart;
    const CNode* p2 = m_pEdge->m_pEnd;
    const CNode* p3 = m_pEdge->m_pNext->m_pEnd;
    const float g = (p2->x * p2->x + p2->y * p2->y) - (p1->x * p1->x + p1->y * p1->y);
    const float h = (p2->x * p2->x + p2->y * p2->y) - (p3->x * p3->x + p3->y * p3->y);
    const float l = (p2->y - p3->y) * (p2->x - p1->x) - (p2->y - p1->y) * (p2->x - p3->x);
    m_rCentreX = (g * (p2->y - p3->y) - (p2->y - p1->y) * h) / l * 0.5f;
    m_rCentreY = (h * (p2->x - p1->x) - (p2->x - p3->x) * g) / l * 0.5f;
    const float dx = p1->x - m_rCentreX;
    const float dy = p1->y - m_rCentreY;
    m_rRadius = std::sqrt(dx * dx + dy * dy);
}

CDelaunayT::CEdge* CDelaunayT::MakeEdge(CStock& stock, CNode* start, CNode* end)
{
    CEdge* e = stock.Edge();
    e->m_pStart = start;
    e->m_pEnd = end;
    e->SetCoefficients();
    return e;
}

CDelaunayT::CEdge* CDelaunayT::MakeSymm(CStock& stock, CEdge* edge)
{
    CEdge* twin = MakeEdge(stock, edge->m_pEnd, edge->m_pStart);
    twin->m_pTwin = edge;
    edge->m_pTwin = twin;
    if (!twin->m_pStart->m_pEdge)
        twin->m_pStart->m_pEdge = twin;
    return twin;
}

// The triangle e1 → e2 → e3; the edges join the edge list if they are not in
// it, and a node without an edge takes the one that starts there.
void CDelaunayT::SetupTri(CTri* tri, CEdge* e1, CEdge* e2, CEdge* e3)
{
    tri->m_pEdge = e1;
    e1->m_pNext = e2;
    e2->m_pNext = e3;
    e3->m_pNext = e1;
    for (CEdge* e : {e1, e2, e3})
    {
        e->m_pTri = tri;
        if (e->m_nIndex < 0)
            AddEdge(e);
        if (!e->m_pStart->m_pEdge)
            e->m_pStart->m_pEdge = e;
    }
    tri->FindCircle();
    if (tri->m_nIndex < 0)
        AddTri(tri);
}

// The lists have room reserved by the operation's stock, so adding cannot fail.
void CDelaunayT::AddEdge(CEdge* edge)
{
    edge->m_nIndex = m_aEdges.GetSize();
    (void)m_aEdges.Add(edge);
}

void CDelaunayT::RemoveEdge(CEdge* edge)
{
    const long index = edge->m_nIndex;
    if (index < 0)
        return;
    const long last = m_aEdges.GetSize() - 1;
    m_aEdges.GetData()[index] = m_aEdges[last];
    m_aEdges[index]->m_nIndex = index;
    m_aEdges.RemoveAt(last, 1);
    edge->m_nIndex = -1;
}

void CDelaunayT::AddTri(CTri* tri)
{
    tri->m_nIndex = m_aTris.GetSize();
    (void)m_aTris.Add(tri);
}

void CDelaunayT::RemoveTriangle(CTri* tri)
{
    const long index = tri->m_nIndex;
    if (index < 0)
        return;
    const long last = m_aTris.GetSize() - 1;
    m_aTris.GetData()[index] = m_aTris[last];
    m_aTris[index]->m_nIndex = index;
    m_aTris.RemoveAt(last, 1);
    tri->m_nIndex = -1;
}

// Takes the edge out of the list and frees it; its start forgets it.
void CDelaunayT::FreeEdge(CEdge* edge)
{
    RemoveEdge(edge);
    if (edge->m_pStart->m_pEdge == edge)
        edge->m_pStart->m_pEdge = nullptr;
    if (edge->m_pTwin && edge->m_pTwin->m_pTwin == edge)
        edge->m_pTwin->m_pTwin = nullptr;
    if (m_pFoundEdge == edge)
        m_pFoundEdge = nullptr;
    delete edge;
}

// ---------------------------------------------------------------------------
// Life

CDelaunayT::~CDelaunayT()
{
    Clear();
}

void CDelaunayT::ClearTriangulation()
{
    for (long k = 0; k < m_aEdges.GetSize(); ++k)
        delete m_aEdges[k];
    for (long k = 0; k < m_aTris.GetSize(); ++k)
        delete m_aTris[k];
    m_aEdges.RemoveAll();
    m_aTris.RemoveAll();
    for (long k = 0; k < m_aNodes.GetSize(); ++k)
        m_aNodes[k]->m_pEdge = nullptr;
    m_pHullStart = nullptr;
    m_pFoundEdge = nullptr;
}

void CDelaunayT::Clear()
{
    ClearTriangulation();
    for (long k = 0; k < m_aNodes.GetSize(); ++k)
        delete m_aNodes[k];
    m_aNodes.RemoveAll();
    m_aSwapStack.RemoveAll();
}

void CDelaunayT::DropLastNode()
{
    const long last = m_aNodes.GetSize() - 1;
    delete m_aNodes[last];
    m_aNodes.RemoveAt(last, 1);
}

// ---------------------------------------------------------------------------
// Inserting

long CDelaunayT::Insert(float x, float y, uint32_t value)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return 6;
    CNode* node = new CNode;
    if (!node)
        return 5;
    node->x = x;
    node->y = y;
    node->m_nValue = value;
    if (m_aNodes.Add(node))
    {
        delete node;
        return 5;
    }
    m_nFlipBudget = 8 * m_aEdges.GetSize() + 64;
    if (m_aTris.IsEmpty())
    {
        // The nodes wait on one line: a point equal to one of them is not
        // added, and a point off their line makes the first triangles.
        for (long k = 0; k + 1 < m_aNodes.GetSize(); ++k)
            if (SamePlace(m_aNodes[k], node))
            {
                DropLastNode();
                return 0;
            }
        if (m_aNodes.GetSize() < 3)
            return 0;
        const long r = Triangulate();
        if (r)
            DropLastNode();
        return r;
    }
    const long r = InsertNode(node);
    if (r)
    {
        DropLastNode();
        return r == 1 ? 0 : r;
    }
    return 0;
}

// Triangulates nodes that all wait: from the first two and the first node
// off their line, then the others in list order. Nothing happens while all
// lie on one line. Out of memory, every node waits again and the answer is 5.
long CDelaunayT::Triangulate()
{
    const long n = m_aNodes.GetSize();
    if (n < 3)
        return 0;
    CNode* p0 = m_aNodes[0];
    long second = 1;
    while (second < n && SamePlace(m_aNodes[second], p0))
        ++second;
    if (second >= n)
        return 0;
    CNode* p1 = m_aNodes[second];
    long third = second + 1;
    while (third < n && Orient(p0, p1, m_aNodes[third]) == 0)
        ++third;
    if (third >= n)
        return 0;
    if (BuildFirstTriangle(p0, p1, m_aNodes[third]))
        return 5;
    for (long k = 1; k < m_aNodes.GetSize(); ++k)
    {
        CNode* node = m_aNodes[k];
        if (k == second || k == third)
            continue;
        const long r = InsertNode(node);
        if (r == 5 || r == 6)
        {
            ClearTriangulation();
            return r;
        }
        if (r == 1)
        {
            // Equal to a node already placed: not kept.
            m_aNodes.RemoveAt(k, 1);
            delete node;
            if (k < second)
                --second;
            if (k < third)
                --third;
            --k;
        }
    }
    return 0;
}

long CDelaunayT::BuildFirstTriangle(CNode* p0, CNode* p1, CNode* p2)
{
    CStock stock;
    if (stock.Make(*this, 3, 1))
        return 5;
    if (Orient(p0, p1, p2) < 0)
        std::swap(p0, p1);
    // The lists are empty: they are given their first entries at once.
    if (m_aEdges.SetSize(3, -1) || m_aTris.SetSize(1, -1))
    {
        m_aEdges.RemoveAll();
        m_aTris.RemoveAll();
        return 5;
    }
    CEdge* e1 = MakeEdge(stock, p0, p1);
    CEdge* e2 = MakeEdge(stock, p1, p2);
    CEdge* e3 = MakeEdge(stock, p2, p0);
    CTri* tri = stock.Tri();
    CEdge* first[3] = {e1, e2, e3};
    for (long k = 0; k < 3; ++k)
    {
        m_aEdges.GetData()[k] = first[k];
        first[k]->m_nIndex = k;
    }
    m_aTris.GetData()[0] = tri;
    tri->m_nIndex = 0;
    SetupTri(tri, e1, e2, e3);
    e1->m_pNextHull = e2;
    e2->m_pNextHull = e3;
    e3->m_pNextHull = e1;
    m_pHullStart = e1;
    return 0;
}

// Places a node into an existing triangulation: 0 placed; 1 it equals a node
// (nothing changed); 5 out of memory (nothing changed); 6 it could not be
// placed (coordinates too far apart for the line tests).
long CDelaunayT::InsertNode(CNode* node)
{
    CEdge* e = m_aEdges[0];
    if (e->Side(node->x, node->y) < 0)
    {
        if (!e->m_pTwin)
            return ExpandHull(node);
        e = e->m_pTwin;
    }
    switch (SearchEdge(e, node))
    {
    case -1:
        return ExpandHull(node);
    case 0:
        return 1;
    case 1:
        return ExpandTri(m_pFoundEdge, node, 1);
    default:
        return ExpandTri(m_pFoundEdge, node, 2);
    }
}

// Walks from the triangle of `edge` (the point on its inner side) towards the
// point: −1 outside the hull; 0 on a node; 1 on the found edge; 2 inside the
// found edge's triangle.
long CDelaunayT::SearchEdge(CEdge* edge, const CNode* point)
{
    const long limit = m_aTris.GetSize() + 3;
    for (long steps = 0; steps <= limit; ++steps)
    {
        CEdge* e1 = edge->m_pNext;
        CEdge* e2 = e1->m_pNext;
        CEdge* cross = nullptr;
        if (e1->Side(point->x, point->y) < 0)
            cross = e1;
        else if (e2->Side(point->x, point->y) < 0)
            cross = e2;
        else
            return Classify(edge, point);
        if (!cross->m_pTwin)
        {
            m_pFoundEdge = cross;
            return -1;
        }
        edge = cross->m_pTwin;
    }
    // A walk that does not arrive (it cannot with exact line tests) gives
    // way to a search of every triangle.
    return LocateByScan(point);
}

// The point lies in the triangle of `edge`, inside or on its border.
long CDelaunayT::Classify(CEdge* edge, const CNode* point)
{
    CEdge* e[3] = {edge, edge->m_pNext, edge->m_pNext->m_pNext};
    long onEdges = 0;
    CEdge* on = nullptr;
    for (CEdge* k : e)
    {
        if (SamePlace(k->m_pStart, point))
            return 0;
        if (k->Side(point->x, point->y) == 0)
        {
            ++onEdges;
            on = k;
        }
    }
    if (onEdges >= 2)
        return 0;
    m_pFoundEdge = onEdges ? on : e[1];
    return onEdges ? 1 : 2;
}

long CDelaunayT::LocateByScan(const CNode* point)
{
    for (long k = 0; k < m_aTris.GetSize(); ++k)
    {
        CEdge* e = m_aTris[k]->m_pEdge;
        if (e->Side(point->x, point->y) >= 0 && e->m_pNext->Side(point->x, point->y) >= 0 &&
            e->m_pNext->m_pNext->Side(point->x, point->y) >= 0)
            return Classify(e, point);
    }
    return -1;
}

long CDelaunayT::ExpandTri(CEdge* edge, CNode* node, long kind)
{
    if (kind == 2)
    {
        CStock stock;
        if (stock.Make(*this, 6, 2))
            return 5;
        CEdge* e1 = edge;
        CEdge* e2 = e1->m_pNext;
        CEdge* e3 = e2->m_pNext;
        CNode* p1 = e1->m_pStart;
        CNode* p2 = e2->m_pStart;
        CNode* p3 = e3->m_pStart;
        CTri* old = e1->m_pTri;
        CEdge* s1 = MakeEdge(stock, p1, node);
        CEdge* s2 = MakeEdge(stock, p2, node);
        CEdge* s3 = MakeEdge(stock, p3, node);
        CEdge* t1 = MakeSymm(stock, s1);
        CEdge* t2 = MakeSymm(stock, s2);
        CEdge* t3 = MakeSymm(stock, s3);
        SetupTri(old, e1, s2, t1);
        SetupTri(stock.Tri(), e2, s3, t2);
        SetupTri(stock.Tri(), e3, s1, t3);
        SwapTest(e1);
        SwapTest(e2);
        SwapTest(e3);
        return 0;
    }

    CEdge* e = edge;
    CEdge* a = e->m_pNext; // q → r
    CEdge* b = a->m_pNext; // r → p
    CNode* q = e->m_pEnd;
    CNode* r = a->m_pEnd;
    CEdge* twin = e->m_pTwin;
    if (twin)
    {
        // On an edge between two triangles: four triangles round the node.
        CStock stock;
        if (stock.Make(*this, 6, 2))
            return 5;
        CEdge* c = twin->m_pNext; // p → s
        CEdge* d = c->m_pNext;    // s → q
        CNode* s = c->m_pEnd;
        CTri* t1 = e->m_pTri;
        CTri* t2 = twin->m_pTri;
        if (q->m_pEdge == twin)
            q->m_pEdge = a;
        e->m_pEnd = node; // p → node
        e->SetCoefficients();
        twin->m_pStart = node; // node → p
        twin->SetCoefficients();
        CEdge* rN = MakeEdge(stock, r, node);
        CEdge* Nr = MakeSymm(stock, rN);
        CEdge* sN = MakeEdge(stock, s, node);
        CEdge* Ns = MakeSymm(stock, sN);
        CEdge* qN = MakeEdge(stock, q, node);
        CEdge* Nq = MakeSymm(stock, qN);
        node->m_pEdge = twin;
        SetupTri(t1, a, rN, Nq);
        SetupTri(stock.Tri(), b, e, Nr);
        SetupTri(t2, c, sN, twin);
        SetupTri(stock.Tri(), d, qN, Ns);
        for (CEdge* k : {a, b, c, d, e, rN, sN, qN})
            SwapTest(k);
        return 0;
    }

    // On a hull edge: the triangle is split in two and the edge's place in
    // the hull goes to its two halves.
    CStock stock;
    if (stock.Make(*this, 3, 1))
        return 5;
    CTri* t1 = e->m_pTri;
    CEdge* after = e->m_pNextHull;
    e->m_pEnd = node; // p → node
    e->SetCoefficients();
    CEdge* Nq = MakeEdge(stock, node, q);
    CEdge* rN = MakeEdge(stock, r, node);
    CEdge* Nr = MakeSymm(stock, rN);
    node->m_pEdge = Nq;
    SetupTri(t1, e, Nr, b);
    SetupTri(stock.Tri(), Nq, a, rN);
    e->m_pNextHull = Nq;
    Nq->m_pNextHull = after;
    m_pHullStart = Nq;
    SwapTest(a);
    SwapTest(b);
    SwapTest(rN);
    return 0;
}

// The node lies outside the hull: every hull edge it sees becomes the base of
// a triangle with it, and the row of those edges leaves the hull for the two
// outer new edges.
long CDelaunayT::ExpandHull(CNode* node)
{
    auto visible = [node](const CEdge* e) { return e->Side(node->x, node->y) < 0; };
    if (!m_pHullStart)
        return 6;
    const long limit = m_aEdges.GetSize() + 1;
    CEdge* before = m_pHullStart;
    CEdge* first = before->m_pNextHull;
    long steps = 0;
    while (!(visible(first) && !visible(before)))
    {
        before = first;
        first = first->m_pNextHull;
        if (++steps > limit)
            return 6;
    }
    long count = 0;
    for (CEdge* e = first; visible(e); e = e->m_pNextHull)
        if (++count > limit)
            return 6;

    CStock stock;
    if (stock.Make(*this, 3 * count, count))
        return 5;
    CEdge* firstOut = nullptr; // start of the row → node
    CEdge* lastIn = nullptr;   // node → the current hull corner
    CEdge* e = first;
    // The row's edges, kept for the swap tests after it is built.
    CEdge* row = nullptr;
    for (long k = 0; k < count; ++k)
    {
        CEdge* next = e->m_pNextHull;
        CEdge* back = MakeSymm(stock, e);
        CEdge* out = MakeEdge(stock, e->m_pStart, node);
        CEdge* in = MakeEdge(stock, node, e->m_pEnd);
        SetupTri(stock.Tri(), back, out, in);
        if (lastIn)
        {
            lastIn->m_pTwin = out;
            out->m_pTwin = lastIn;
        }
        else
            firstOut = out;
        lastIn = in;
        // The hull link is free now: it strings the row together.
        e->m_pNextHull = row;
        row = e;
        e = next;
    }
    before->m_pNextHull = firstOut;
    firstOut->m_pNextHull = lastIn;
    lastIn->m_pNextHull = e;
    m_pHullStart = before;
    node->m_pEdge = lastIn;
    while (row)
    {
        CEdge* next = row->m_pNextHull;
        row->m_pNextHull = nullptr;
        SwapTest(row);
        row = next;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Flipping

// Flips edges until every edge reached from this one has no corner of its
// neighbour strictly inside its triangle's circumcircle.
void CDelaunayT::SwapTest(CEdge* edge)
{
    const long base = m_aSwapStack.GetSize();
    if (m_aSwapStack.Add(edge))
        return;
    while (m_aSwapStack.GetSize() > base)
    {
        CEdge* e = m_aSwapStack[m_aSwapStack.GetSize() - 1];
        m_aSwapStack.RemoveAt(m_aSwapStack.GetSize() - 1, 1);
        if (m_nFlipBudget <= 0 || !Flip(e))
            continue;
        --m_nFlipBudget;
        // e's triangle is now (e, b, c) and its twin's (twin, d, a): the
        // sides of the quadrilateral are tested next, a first, then c, b, d.
        CEdge* t = e->m_pTwin;
        CEdge* sides[4] = {t->m_pNext, e->m_pNext, e->m_pNext->m_pNext, t->m_pNext->m_pNext};
        for (CEdge* side : sides)
            if (m_aSwapStack.Add(side))
                break;
    }
}

// Flips e (P → Q, in T1 = e, a, b) with its twin (Q → P, in T2 = twin, c, d)
// when T2's far corner lies strictly inside T1's circumcircle and the
// quadrilateral allows it. e becomes P2 → P1, its twin P1 → P2; the
// triangles become (e, b, c) and (twin, d, a).
bool CDelaunayT::Flip(CEdge* e)
{
    CEdge* t = e->m_pTwin;
    if (!e->m_pTri || !t || !t->m_pTri)
        return false;
    CEdge* a = e->m_pNext;
    CEdge* b = a->m_pNext;
    CEdge* c = t->m_pNext;
    CEdge* d = c->m_pNext;
    CNode* P = e->m_pStart;
    CNode* Q = e->m_pEnd;
    CNode* P1 = a->m_pEnd;
    CNode* P2 = c->m_pEnd;
    if (!InCircle(P, Q, P1, P2))
        return false;
    if (Orient(P1, P, P2) <= 0 || Orient(P2, Q, P1) <= 0)
        return false;
    if (P->m_pEdge == e)
        P->m_pEdge = c;
    if (Q->m_pEdge == t)
        Q->m_pEdge = a;
    e->m_pStart = P2;
    e->m_pEnd = P1;
    e->SetCoefficients();
    t->m_pStart = P1;
    t->m_pEnd = P2;
    t->SetCoefficients();
    SetupTri(e->m_pTri, e, b, c);
    SetupTri(t->m_pTri, t, d, a);
    return true;
}

// ---------------------------------------------------------------------------
// Finding and deleting

long CDelaunayT::Nearest(float x, float y) const
{
    long best = -1;
    float bestDistance = 0;
    for (long k = 0; k < m_aNodes.GetSize(); ++k)
    {
        const float dx = m_aNodes[k]->x - x;
        const float dy = m_aNodes[k]->y - y;
        const float distance = dx * dx + dy * dy;
        if (best < 0 || distance < bestDistance)
        {
            best = k;
            bestDistance = distance;
        }
    }
    return best;
}

long CDelaunayT::DeleteNearest(float x, float y)
{
    const long index = Nearest(x, y);
    return index < 0 ? 0 : Delete(index);
}

// Triangulates every node afresh.
long CDelaunayT::Rebuild()
{
    ClearTriangulation();
    return Triangulate();
}

long CDelaunayT::Delete(long index)
{
    if (index < 0 || index >= m_aNodes.GetSize())
        return 6;
    if (m_aNodes.GetSize() < 4)
        return 10;
    CNode* node = m_aNodes[index];
    if (!node->m_pEdge)
    {
        // The nodes wait on one line: nothing to take apart.
        m_aNodes.RemoveAt(index, 1);
        delete node;
        return 0;
    }

    // The star of triangles round the node. On the hull it starts at the
    // node's outgoing hull edge (turning backwards until there is no twin).
    const long limit = m_aEdges.GetSize() + 1;
    CEdge* start = node->m_pEdge;
    bool onHull = false;
    for (long steps = 0;; ++steps)
    {
        if (!start->m_pTwin)
        {
            onHull = true;
            break;
        }
        start = start->m_pTwin->m_pNext;
        if (start == node->m_pEdge || steps > limit)
            break;
    }
    gCArray<CEdge*> outer;  // the star's edges opposite the node, in order
    gCArray<CEdge*> spokes; // every half-edge at the node
    gCArray<CTri*> star;
    CEdge* spoke = start;
    CEdge* lastBack = nullptr;
    for (long steps = 0;; ++steps)
    {
        if (steps > limit)
            return 6; // not a triangulation round the node
        CEdge* out = spoke->m_pNext;
        CEdge* back = out->m_pNext;
        if (outer.Add(out) || spokes.Add(spoke) || spokes.Add(back) || star.Add(spoke->m_pTri))
            return 5;
        lastBack = back;
        spoke = back->m_pTwin;
        if (!spoke || spoke == start)
            break;
    }
    const long n = outer.GetSize();
    gCArray<CNode*> corners;
    for (long k = 0; k < n; ++k)
        if (corners.Add(outer[k]->m_pStart))
            return 5;
    if (corners.Add(outer[n - 1]->m_pEnd))
        return 5;
    CStock stock;
    if (stock.Make(*this, 2 * n, n))
        return 5;

    // Where the hull goes round the node: the edge before its incoming hull
    // edge and the edge after its outgoing one.
    CEdge* hullBefore = nullptr;
    CEdge* hullAfter = nullptr;
    if (onHull)
    {
        hullAfter = start->m_pNextHull;
        hullBefore = hullAfter;
        for (long steps = 0; hullBefore->m_pNextHull != lastBack; ++steps)
        {
            hullBefore = hullBefore->m_pNextHull;
            if (steps > limit)
                return 6;
        }
    }

    // From here on nothing can fail: the node goes.
    m_aNodes.RemoveAt(index, 1);
    for (long k = 0; k < n; ++k)
    {
        CEdge* e = outer[k];
        // A corner keeps an edge that outlives the star: inside, its edge of
        // the hole's border; on the hull, its edge on the far side of the
        // border, or failing that one made while filling the hole.
        if (!onHull)
            e->m_pStart->m_pEdge = e;
        else if (k > 0 && outer[k - 1]->m_pTwin)
            e->m_pStart->m_pEdge = outer[k - 1]->m_pTwin;
        else
            e->m_pStart->m_pEdge = nullptr;
        e->m_pTri = nullptr;
        e->m_pNext = nullptr;
    }
    if (onHull)
    {
        CNode* last = outer[n - 1]->m_pEnd;
        last->m_pEdge = outer[n - 1]->m_pTwin;
        outer[0]->m_pStart->m_pEdge = hullAfter;
    }
    for (long k = 0; k < star.GetSize(); ++k)
    {
        RemoveTriangle(star[k]);
        delete star[k];
    }
    for (long k = 0; k < spokes.GetSize(); ++k)
    {
        // A corner whose only edges were spokes takes one later.
        CEdge* e = spokes[k];
        if (e->m_pStart != node && e->m_pStart->m_pEdge == e)
            e->m_pStart->m_pEdge = nullptr;
        RemoveEdge(e);
        if (m_pFoundEdge == e)
            m_pFoundEdge = nullptr;
        delete e;
    }

    // Fill the hole by cutting ears: two border edges u, v whose corners
    // turn inwards and whose triangle holds no other border corner get the
    // closing edge, whose twin takes their place on the border.
    auto isEar = [&outer, onHull](long i) -> bool
    {
        const long size = outer.GetSize();
        CEdge* u = outer[i];
        CEdge* v = outer[(i + 1) % size];
        CNode* A = u->m_pStart;
        CNode* B = u->m_pEnd;
        CNode* C = v->m_pEnd;
        if (Orient(A, B, C) <= 0)
            return false;
        for (long k = 0; k <= size; ++k)
        {
            if (k == size && !onHull)
                break;
            CNode* D = k < size ? outer[k]->m_pStart : outer[size - 1]->m_pEnd;
            if (D == A || D == B || D == C)
                continue;
            if (Orient(A, B, D) >= 0 && Orient(B, C, D) >= 0 && Orient(C, A, D) >= 0)
                return false;
        }
        return true;
    };
    m_nFlipBudget = 8 * m_aEdges.GetSize() + 64;
    bool cut = true;
    while (cut)
    {
        cut = false;
        for (long i = 0;;)
        {
            const long size = outer.GetSize();
            if (!onHull && size < 3)
                break;
            if (!onHull && size == 3)
            {
                SetupTri(stock.Tri(), outer[0], outer[1], outer[2]);
                SwapTest(outer[0]);
                SwapTest(outer[1]);
                SwapTest(outer[2]);
                outer.RemoveAll();
                break;
            }
            if (i >= (onHull ? size - 1 : size) || size < 2)
                break;
            if (!isEar(i))
            {
                ++i;
                continue;
            }
            CEdge* u = outer[i];
            CEdge* v = outer[(i + 1) % size];
            CEdge* w = MakeEdge(stock, v->m_pEnd, u->m_pStart);
            CEdge* border = MakeSymm(stock, w);
            SetupTri(stock.Tri(), u, v, w);
            if (i + 1 < size)
            {
                outer.GetData()[i] = border;
                outer.RemoveAt(i + 1, 1);
            }
            else
            {
                outer.GetData()[0] = border;
                outer.RemoveAt(i, 1);
            }
            SwapTest(u);
            SwapTest(v);
            cut = true;
        }
    }

    bool sound = true;
    if (!onHull)
    {
        // Every hole of a triangulation can be filled; a border left over
        // means the line tests were misled, and the whole is made again.
        sound = outer.IsEmpty();
    }
    else
    {
        // What is left of the border faces outwards: its twins are the hull
        // now, walked from the corner before the node to the one after it.
        CEdge* link = hullAfter;
        for (long k = 0; k < outer.GetSize(); ++k)
        {
            CEdge* e = outer[k];
            CEdge* t = e->m_pTwin;
            if (!t || !t->m_pTri || e->m_pTri)
            {
                sound = false;
                break;
            }
            t->m_pNextHull = link;
            link = t;
        }
        if (sound)
        {
            hullBefore->m_pNextHull = link;
            m_pHullStart = hullBefore;
            for (long k = 0; k < outer.GetSize(); ++k)
                FreeEdge(outer[k]);
            outer.RemoveAll();
        }
    }
    for (long k = 0; k < corners.GetSize() && sound; ++k)
        if (!corners[k]->m_pEdge)
            sound = false;
    delete node;
    if (sound)
        return 0;
    // Left on one line, or misled by rounding: triangulate what remains.
    for (long k = 0; k < outer.GetSize(); ++k)
        if (outer[k]->m_nIndex < 0)
            delete outer[k];
    return Rebuild();
}
