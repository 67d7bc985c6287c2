#pragma once
#include <cstdint>

#include "gCArray.h"
#include "gCBaseObject.h"

// A Delaunay triangulation of points in the plane, kept up to date one point
// at a time: points are inserted with a value of the caller's, the node
// nearest to a position is found, and nodes are deleted; after every change
// no node lies strictly inside the circumcircle of a triangle. Its lists of
// nodes, half-edges and triangles are its whole output.
//
// Until three of the points are not on one line there is no triangle: the
// points wait as nodes without edges and join the triangulation as soon as a
// point off their line arrives. Points equal to a node are not added.
//
// Orientation: a half-edge's triangle lies on its positive side,
// side(q) = a·q.x + b·q.y + c. Whether a point lies left of, right of or on
// a line, and inside a circumcircle or not, is decided from the node
// coordinates in double precision, which for coordinates of like magnitude
// makes the line test exact and keeps the circle test consistent; the edge
// coefficients and triangle circles kept for callers are single precision.
//
// Every allocation is checked: an operation that runs out of memory answers
// 5 and leaves the triangulation as it was. Not thread-safe.
class CDelaunayT : public gCBaseObject
{
public:
    class CEdge;
    class CTri;

    class CNode : public gCBaseObject
    {
    public:
        float x = 0;
        float y = 0;
        // An edge starting here; null while the node waits for a triangle.
        CEdge* m_pEdge = nullptr;
        uint32_t m_nValue = 0;
    };

    // A directed half-edge of one triangle.
    class CEdge : public gCBaseObject
    {
    public:
        CNode* m_pStart = nullptr;
        CNode* m_pEnd = nullptr;
        // The opposite half-edge in the neighbouring triangle; null on the hull.
        CEdge* m_pTwin = nullptr;
        // The following half-edge of the same triangle.
        CEdge* m_pNext = nullptr;
        // On the hull: the following hull edge.
        CEdge* m_pNextHull = nullptr;
        CTri* m_pTri = nullptr;
        float a = 0;
        float b = 0;
        float c = 0;

        // a = end.y − start.y, b = start.x − end.x,
        // c = end.x × start.y − start.x × end.y.
        void SetCoefficients();
        // Positive on the triangle's side, 0 on the line (exact in sign).
        double Side(float qx, float qy) const;

    private:
        friend class CDelaunayT;
        long m_nIndex = -1; // place in the edge list, -1 outside it
    };

    class CTri : public gCBaseObject
    {
    public:
        CEdge* m_pEdge = nullptr;
        float m_rCentreX = 0;
        float m_rCentreY = 0;
        float m_rRadius = 0;

        // The circumcircle of the triangle's three corners.
        void FindCircle();

    private:
        friend class CDelaunayT;
        long m_nIndex = -1; // place in the triangle list
    };

    CDelaunayT() = default;
    virtual ~CDelaunayT();
    CDelaunayT(const CDelaunayT&) = delete;
    CDelaunayT& operator=(const CDelaunayT&) = delete;

    // Adds a point. 0 (also when the point equals a node, which is then not
    // added); 5 out of memory; 6 for a coordinate that is not finite.
    long Insert(float x, float y, uint32_t value);
    // The index of the node nearest to the position (smallest squared
    // distance; the earlier node on a tie), −1 when there are none.
    long Nearest(float x, float y) const;
    // Removes the node at the index. 0; 5 out of memory (nothing removed);
    // 6 for an index outside the list; 10 when fewer than 4 nodes are left,
    // which is too few to take one away (nothing removed).
    long Delete(long index);
    // Delete of Nearest; 0 when there are no nodes.
    long DeleteNearest(float x, float y);
    // Frees every node, edge and triangle.
    void Clear();

    // In insertion order.
    const gCArray<CNode*>& GetNodes() const { return m_aNodes; }
    // Every half-edge of a triangle; the order carries no meaning.
    const gCArray<CEdge*>& GetEdges() const { return m_aEdges; }
    // The order carries no meaning.
    const gCArray<CTri*>& GetTriangles() const { return m_aTris; }
    // A hull edge, from which the hull is walked by m_pNextHull; null
    // without triangles.
    CEdge* GetHullStart() const { return m_pHullStart; }

private:
    class CStock;

    long Triangulate();
    long BuildFirstTriangle(CNode* p0, CNode* p1, CNode* p2);
    long InsertNode(CNode* node);
    long SearchEdge(CEdge* edge, const CNode* point);
    long Classify(CEdge* edge, const CNode* point);
    long LocateByScan(const CNode* point);
    long ExpandTri(CEdge* edge, CNode* node, long kind);
    long ExpandHull(CNode* node);
    void SwapTest(CEdge* edge);
    bool Flip(CEdge* e);
    long Rebuild();
    void ClearTriangulation();
    void DropLastNode();

    CEdge* MakeEdge(CStock& stock, CNode* start, CNode* end);
    CEdge* MakeSymm(CStock& stock, CEdge* edge);
    void SetupTri(CTri* tri, CEdge* e1, CEdge* e2, CEdge* e3);
    void AddEdge(CEdge* edge);
    void RemoveEdge(CEdge* edge);
    void AddTri(CTri* tri);
    void RemoveTriangle(CTri* tri);
    void FreeEdge(CEdge* edge);

    gCArray<CNode*> m_aNodes;
    gCArray<CEdge*> m_aEdges;
    gCArray<CTri*> m_aTris;
    CEdge* m_pHullStart = nullptr;
    CEdge* m_pFoundEdge = nullptr;
    // Edges still to be tested for a flip, and how many flips the current
    // operation may still make (a guard against rounding cycles).
    gCArray<CEdge*> m_aSwapStack;
    long m_nFlipBudget = 0;
};
