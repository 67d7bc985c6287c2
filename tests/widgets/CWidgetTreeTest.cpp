/*
 * Checks how widgets are placed, ordered, searched, focused and deleted in a tree. CNamedWidget
 * supplies widgets with a name, an id and a flag raised on destruction, SPlacement rows drive the
 * positioner cases, and CTree gives each ordering case a new root holding a, b and c. A widget
 * made with new belongs to its parent once AddChild has taken it, so a test deletes by hand what
 * it has detached or wants to see deleted. The geometry tests size the parent before they add a
 * child, because the child's rectangle is worked out against that size.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "CBackdrop.h"
#include "CResourcePool.h"
#include "CWidget.h"
#include "CXFormWidget.h"
#include "WidgetTestSupport.h"

namespace
{
// A widget whose name and id the test sets.
class CNamedWidget : public CWidget
{
public:
    // A plain CWidget starts hidden, and a hidden widget does not take the focus, so the
    // constructor makes it visible for the focus tests.
    explicit CNamedWidget(const char16_t* name = u"", int32_t id = 0, bool* deleted = nullptr) : m_pDeleted(deleted)
    {
        m_csName = gCString(name);
        m_nResourceID = id;
        (void)SetVisibility(1, 0);
    }
    ~CNamedWidget() override
    {
        if (m_pDeleted)
            *m_pDeleted = true;
    }
    // Borrowed from the test and written by the destructor, so the bool must outlive the widget.
    // Null means nobody watches.
    bool* m_pDeleted;
};

struct SPlacement
{
    const char* name;
    int32_t parentWidth;
    int32_t parentHeight;
    CWidget::CPositioner positioner;
    // Nonzero shifts the rectangle back inside without shrinking it. If it is wider than the
    // parent it gets one shift: 150 wide at x 10 in 100 ends at 160 and moves left by 60 to -50,
    // while at x -5 both edges are outside and the left one wins, giving 0 to 150.
    long stayInParent;
    gCRect expected;
};

TEST(CWidgetGeometry, ThePositionerPlacesAWidgetInItsParent)
{
    using P = CWidget::CPositioner;
    // An offset from the right or bottom is subtracted from the parent's size and gives the near
    // edge, or the far edge if that flag is set: 200 - 10 = 190 is the right edge of a widget 30
    // wide, which starts at 160. Percent values multiply the parent's size, and relative sizes are
    // subtracted from it, 100 - 30 = 70. Centring overrides the offset, so x 99 plays no part and
    // (100 - 51) / 2 = 24.5 rounds to 25.
    const SPlacement cases[] = {
        {"plain", 100, 100, P{.m_rX = 3, .m_rY = 4, .m_rWidth = 10, .m_rHeight = 20}, 0, {3, 4, 13, 24}},
        {"stay in parent, x -5", 100, 100, P{.m_rX = -5, .m_rWidth = 20, .m_rHeight = 10}, 1, {0, 0, 20, 10}},
        {"stay in parent, 150 wide at x 10 in 100", 100, 100, P{.m_rX = 10, .m_rWidth = 150, .m_rHeight = 10}, 1,
         {-50, 0, 100, 10}},
        {"stay in parent, 150 wide at x -5 in 100", 100, 100, P{.m_rX = -5, .m_rWidth = 150, .m_rHeight = 10}, 1,
         {0, 0, 150, 10}},
        {"width -2.5 rounds to -3, then 0", 100, 100, P{.m_rX = 7, .m_rWidth = -2.5f, .m_rHeight = 5}, 0,
         {7, 0, 7, 5}},
        {"far edge from the right", 200, 100,
         P{.m_rX = 10, .m_fXFromRight = 1, .m_rWidth = 30, .m_rHeight = 5, .m_fXFarEdge = 1}, 0, {160, 0, 190, 5}},
        {"from the bottom, near edge", 100, 100, P{.m_rY = 10, .m_fYFromBottom = 1, .m_rWidth = 5, .m_rHeight = 20},
         0, {0, 90, 5, 110}},
        {"far edge from the bottom", 100, 100,
         P{.m_rY = 10, .m_fYFromBottom = 1, .m_rWidth = 5, .m_rHeight = 20, .m_fYFarEdge = 1}, 0, {0, 70, 5, 90}},
        {"percent width 0.5 of 101 is 51", 101, 100,
         P{.m_rWidth = 0.5f, .m_rHeight = 5, .m_fWidthPercent = 1}, 0, {0, 0, 51, 5}},
        {"percent position", 200, 80, P{.m_rX = 0.25f, .m_rY = 0.5f, .m_fXPercent = 1, .m_fYPercent = 1,
                                         .m_rWidth = 10, .m_rHeight = 10},
         0, {50, 40, 60, 50}},
        {"relative size", 100, 60,
         P{.m_rWidth = 30, .m_rHeight = 10, .m_fWidthRelative = 1, .m_fHeightRelative = 1}, 0, {0, 0, 70, 50}},
        {"centred 51 in 100 starts at 25", 100, 100,
         P{.m_rX = 99, .m_fXFromRight = 1, .m_rWidth = 51, .m_rHeight = 10, .m_fXCentre = 1}, 0, {25, 0, 76, 10}},
        {"centred and kept inside is not shifted", 100, 100,
         P{.m_rWidth = 150, .m_rHeight = 10, .m_fXCentre = 1}, 1, {-25, 0, 125, 10}},
    };
    for (const SPlacement& c : cases)
    {
        CWidget parent;
        ASSERT_EQ(parent.SetSize(c.parentWidth, c.parentHeight, 0), 0);
        // The positioner and the stay flag are set before AddChild, so that the placement done on
        // adding already sees them. The parent deletes the child at the end of each pass.
        auto* child = new CWidget;
        *child->Positioner() = c.positioner;
        (void)child->SetStayInParent(c.stayInParent);
        ASSERT_EQ(parent.AddChild(child, 0), 0) << c.name;
        EXPECT_EQ(child->ClientRect(), c.expected) << c.name;
    }
}

TEST(CWidgetGeometry, RoundingIsHalfAwayFromZeroAndStopsAtTheIntegerEnds)
{
    // 2.5 gives 3 and -2.5 gives -3, where rounding to even would give 2 and -2. 3e9 does not fit
    // int32_t and stops at its end, and NaN gives 0; a bare cast of either would be undefined
    // behaviour.
    struct
    {
        float v;
        int32_t r;
    } cases[] = {{0.5f, 1},   {1.49f, 1},  {-0.5f, -1},    {-2.5f, -3},       {2.5f, 3},
                 {0.0f, 0},   {-0.4f, 0},  {3e9f, INT32_MAX}, {-3e9f, INT32_MIN}, {std::nanf(""), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CWidget::R(c.v), c.r) << c.v;
}

TEST(CWidgetGeometry, WithoutAParentTheRelativeFlagsLeaveTheRectangleAlone)
{
    CWidget orphan;
    ASSERT_EQ(orphan.SetSize(20, 10, 0), 0);
    ASSERT_EQ(orphan.SetPosition(5, 6, 0), 0);
    EXPECT_EQ(orphan.ClientRect(), gCRect(5, 6, 25, 16));
    // Measuring from the right needs a parent's width. Without one SetPosition still answers 0 and
    // stores 40 and 50, but the rectangle stays where it was, in y too although only x carries the
    // flag.
    orphan.Positioner()->m_fXFromRight = 1;
    EXPECT_EQ(orphan.SetPosition(40, 50, 0), 0);
    EXPECT_EQ(orphan.ClientRect(), gCRect(5, 6, 25, 16));
    EXPECT_EQ(orphan.Positioner()->m_rX, 40.0f);
    EXPECT_EQ(orphan.Positioner()->m_rY, 50.0f);
}

TEST(CWidgetGeometry, ASizeChangeReplacesTheChildrenAndAMoveDoesNot)
{
    CWidget parent;
    ASSERT_EQ(parent.SetSize(100, 100, 0), 0);
    auto* child = new CWidget;
    *child->Positioner() = CWidget::CPositioner{.m_rWidth = 0.5f, .m_rHeight = 10, .m_fWidthPercent = 1};
    ASSERT_EQ(parent.AddChild(child, 0), 0);
    EXPECT_EQ(child->ClientRect(), gCRect(0, 0, 50, 10));
    ASSERT_EQ(parent.SetPosition(7, 8, 0), 0);
    EXPECT_EQ(parent.ClientRect(), gCRect(7, 8, 107, 108));
    EXPECT_EQ(child->ClientRect(), gCRect(0, 0, 50, 10));
    // Half of the new width 60 is 30. The move before left the child alone because its rectangle
    // is in the parent's coordinates, which depend on the parent's size and not on its place.
    ASSERT_EQ(parent.SetWidth(60, 0), 0);
    EXPECT_EQ(parent.ClientRect(), gCRect(7, 8, 67, 108));
    EXPECT_EQ(child->ClientRect(), gCRect(0, 0, 30, 10));
}

TEST(CWidgetGeometry, MoveRelativeMovesAWidgetPlacedFromTheFarSideByTheSameAmount)
{
    // x 10 from the right with its far edge there: left 160 in 200.
    CWidget parent;
    ASSERT_EQ(parent.SetSize(200, 100, 0), 0);
    auto* child = new CWidget;
    *child->Positioner() = CWidget::CPositioner{.m_rX = 10, .m_rY = 10, .m_fXFromRight = 1, .m_fYFromBottom = 1,
                                                .m_rWidth = 30, .m_rHeight = 20, .m_fXFarEdge = 1};
    ASSERT_EQ(parent.AddChild(child, 0), 0);
    EXPECT_EQ(child->ClientRect(), gCRect(160, 90, 190, 110));
    // Moving right by 5 has to lower an offset measured from the right: 10 becomes 5, so the right
    // edge is 200 - 5 = 195. Moving up by 3 raises the offset from the bottom to 13, so the top is
    // 100 - 13 = 87. Adding the deltas as they are would move the widget the wrong way.
    ASSERT_EQ(child->MoveRelative(5, -3, 0), 0);
    EXPECT_EQ(child->ClientRect(), gCRect(165, 87, 195, 107));
    // and back to the left, still measured from the right.
    ASSERT_EQ(child->MoveRelative(gCPoint(-15, 0), 0), 0);
    EXPECT_EQ(child->ClientRect(), gCRect(150, 87, 180, 107));
}

// ---------------------------------------------------------------------------
// The tree

struct CTree
{
    // AddChild puts the new child at index 0, so adding c, b, a yields abc. EXPECT is used because
    // ASSERT returns from the function, which does not compile in a constructor.
    CTree()
    {
        (void)root.SetVisibility(1, 0);
        (void)root.SetSize(100, 100, 0);
        for (const char16_t* name : {u"c", u"b", u"a"})
            EXPECT_EQ(root.AddChild(new CNamedWidget(name), 0), 0);
    }
    // Joins the child names from index 0, the topmost, to the last. The cast to char fits the
    // single ASCII letters used here.
    std::string Order() const
    {
        std::string out;
        for (long k = 0; k < root.ChildCount(); ++k)
            for (char16_t ch : std::u16string(root.Child(k)->GetName().c_str()))
                out += char(ch);
        return out;
    }
    CWidget* Named(const char16_t* name) { return root.FindByName(gCString(name)); }
    CWidget root;
};

// Above means a lower index. A move works as if the child were taken out first and then put next
// to its target: in abc, moving a above c leaves bc and gives bac, moving a below c gives bca.
// Insert positions are clamped to the list, so 100 appends and -4 goes first. Calls that find
// nothing to move or remove still answer 0; the null child is the case that answers 6.
TEST(CWidgetTree, ChildrenGoOnTopAndMovesFollowThePriorityRules)
{
    struct
    {
        const char* name;
        std::function<long(CTree&)> act;
        long result;
        const char* order;
    } cases[] = {
        {"added children go on top", [](CTree&) { return 0L; }, 0, "abc"},
        {"insert at 100 in 3 appends",
         [](CTree& t) { return t.root.InsertChildAt(new CNamedWidget(u"d"), 100, 0); }, 0, "abcd"},
        {"insert below 0 goes first", [](CTree& t) { return t.root.InsertChildAt(new CNamedWidget(u"d"), -4, 0); },
         0, "dabc"},
        {"insert in the middle", [](CTree& t) { return t.root.InsertChildAt(new CNamedWidget(u"d"), 1, 0); }, 0,
         "adbc"},
        {"a null child is refused", [](CTree& t) { return t.root.InsertChildAt(nullptr, 0, 0); }, 6, "abc"},
        {"move a below the last", [](CTree& t) { return t.root.MoveBelow(t.Named(u"a"), t.Named(u"c"), 0); }, 0,
         "bca"},
        {"move c above a", [](CTree& t) { return t.root.MoveAbove(t.Named(u"c"), t.Named(u"a"), 0); }, 0, "cab"},
        {"move a above c", [](CTree& t) { return t.root.MoveAbove(t.Named(u"a"), t.Named(u"c"), 0); }, 0, "bac"},
        {"move c below a", [](CTree& t) { return t.root.MoveBelow(t.Named(u"c"), t.Named(u"a"), 0); }, 0, "acb"},
        {"a move onto itself does nothing",
         [](CTree& t) { return t.root.MoveBelow(t.Named(u"b"), t.Named(u"b"), 0); }, 0, "abc"},
        {"a move of a stranger does nothing",
         [](CTree& t)
         {
             CNamedWidget stranger(u"x");
             return t.root.MoveAbove(&stranger, t.Named(u"a"), 0);
         },
         0, "abc"},
        {"highest priority", [](CTree& t) { return t.root.SetHighestPriority(2, 0); }, 0, "cab"},
        {"lowest priority", [](CTree& t) { return t.root.SetLowestPriority(0, 0); }, 0, "bca"},
        {"an index out of range does nothing", [](CTree& t) { return t.root.SetLowestPriority(3, 0); }, 0, "abc"},
        {"me highest", [](CTree& t) { return t.Named(u"b")->SetMeHighestPriority(0); }, 0, "bac"},
        {"me below c", [](CTree& t) { return t.Named(u"a")->MoveMeBelow(t.Named(u"c"), 0); }, 0, "bca"},
        {"remove by name", [](CTree& t) { return t.root.RemoveChildByName(gCString(u"b"), 0); }, 0, "ac"},
        {"remove an index past the end takes the last", [](CTree& t) { return t.root.RemoveChild(9, 0); }, 0,
         "ab"},
        {"remove a missing name", [](CTree& t) { return t.root.RemoveChildByName(gCString(u"q"), 0); }, 0, "abc"},
        {"remove all", [](CTree& t) { return t.root.RemoveChildren(0); }, 0, ""},
    };
    for (const auto& c : cases)
    {
        CTree tree;
        EXPECT_EQ(c.act(tree), c.result) << c.name;
        EXPECT_EQ(tree.Order(), c.order) << c.name;
    }
}

// FindByName starts at the widget itself and goes down each branch in child order, where the child
// added last comes first; hence b is added before a, and a2 before a1. IsInHierarchy climbs the
// parents and leaves the widget itself out: a2 is named x, yet asking it for x answers 0.
TEST(CWidgetTree, LookupsSearchDepthFirstAndAncestorsOnlyAbove)
{
    CNamedWidget root(u"root", 1);
    auto* a = new CNamedWidget(u"a", 2);
    auto* b = new CNamedWidget(u"", 3);
    auto* a1 = new CNamedWidget(u"", 4);
    auto* a2 = new CNamedWidget(u"x", 5);
    ASSERT_EQ(root.AddChild(b, 0), 0);
    ASSERT_EQ(root.AddChild(a, 0), 0);
    ASSERT_EQ(a->AddChild(a2, 0), 0);
    ASSERT_EQ(a->AddChild(a1, 0), 0);
    // a (a1, a2), b: an empty name finds a1 before b.
    EXPECT_EQ(root.FindByName(gCString(u"")), a1);
    EXPECT_EQ(root.FindByName(gCString(u"root")), &root);
    EXPECT_EQ(root.FindByName(gCString(u"nobody")), nullptr);
    EXPECT_EQ(root.FindByID(5), a2);
    EXPECT_EQ(root.FindByID(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(root.FindByPointer(a2), 1);
    EXPECT_EQ(a->FindByPointer(b), 0);
    EXPECT_EQ(a2->IsInHierarchy(gCString(u"root")), 1);
    EXPECT_EQ(a2->IsInHierarchy(gCString(u"x")), 0);
    EXPECT_EQ(a2->IsInHierarchy(uint32_t(2)), 1);
    EXPECT_EQ(a2->IsInHierarchy(&root), 1);
    EXPECT_EQ(a2->IsInHierarchy(b), 0);
    EXPECT_EQ(a2->FindInHierarchy(gCString(u"a")), a);
    EXPECT_EQ(a2->FindInHierarchy(uint32_t(1)), &root);
    EXPECT_EQ(root.WidgetTotal(), 5);
    EXPECT_EQ(root.Backdrop(), nullptr);
    EXPECT_EQ(root.GetChildIndex(b), 1);
    // Only direct children have an index, and a2 is a grandchild of the root.
    EXPECT_EQ(root.GetChildIndex(a2), -1);
}

TEST(CWidgetTree, ReparentingMovesAWidgetAndRefusesALoop)
{
    CWidget root;
    auto* a = new CNamedWidget(u"a");
    auto* b = new CNamedWidget(u"b");
    auto* inner = new CNamedWidget(u"inner");
    ASSERT_EQ(root.AddChild(a, 0), 0);
    ASSERT_EQ(root.AddChild(b, 0), 0);
    ASSERT_EQ(a->AddChild(inner, 0), 0);
    EXPECT_EQ(inner->ReparentWidget(b, 0), 0);
    EXPECT_EQ(inner->Parent(), b);
    EXPECT_EQ(a->ChildCount(), 0);
    EXPECT_EQ(b->Child(0), inner);
    EXPECT_EQ(inner->ReparentWidget(nullptr, 0), 6);
    // A widget never becomes its own ancestor.
    EXPECT_EQ(b->ReparentWidget(inner, 0), 6);
    EXPECT_EQ(b->AddChild(b, 0), 6);
    // The root already holds inner through b, so taking it in would close a circle and a walk up
    // the parents would not end. The check of b's parent afterwards shows that the refused calls
    // left the links as they were.
    EXPECT_EQ(inner->AddChild(&root, 0), 6);
    EXPECT_EQ(b->Parent(), &root);
    // Detached, a widget is nobody's.
    EXPECT_EQ(inner->DetachFromParentNoDelete(0), 0);
    EXPECT_EQ(inner->Parent(), nullptr);
    EXPECT_EQ(b->ChildCount(), 0);
    delete inner;
}

TEST(CWidgetTree, WithoutChildrenChildIsNullAndRemovingAnswers6)
{
    CWidget lone;
    EXPECT_EQ(lone.Child(0), nullptr);
    EXPECT_EQ(lone.RemoveChild(0L, 0), 6);
    EXPECT_EQ(lone.RemoveChildNoDelete(0L, 0), 6);
    EXPECT_EQ(lone.RemoveChildren(0), 0);
}

TEST(CWidgetTree, AWidgetDeletedDirectlyLeavesItsParentsListAndFocusStep)
{
    CBackdrop backdrop;
    ASSERT_EQ(backdrop.SetSize(100, 100, 0), 0);
    auto* pane = new CTestWidget(0xFF00FF00, {10, 10, 60, 60});
    bool gone = false;
    auto* field = new CNamedWidget(u"field", 0, &gone);
    ASSERT_EQ(field->SetSize(10, 10, 0), 0);
    ASSERT_EQ(backdrop.AddChild(pane, 0), 0);
    ASSERT_EQ(pane->AddChild(field, 0), 0);
    ASSERT_EQ(pane->AddChild(new CNamedWidget(u"other"), 0), 0);
    ASSERT_EQ(field->SetFocus(0), 0);
    ASSERT_EQ(pane->ChildWithFocus(), field);
    ASSERT_EQ(backdrop.FocusWidget(), field);
    // Drops the areas that the setup left invalid, so that the region checked below comes from the
    // deletion alone.
    backdrop.ResetInvalidationRegion();

    // The destructor has to undo the links itself: the pane's child list, the focus path and the
    // area on screen. The field lies at 0,0 in a pane at 10,10 and is 10 by 10, hence 10,10 to
    // 20,20 in the backdrop.
    delete field;
    EXPECT_TRUE(gone);
    EXPECT_EQ(pane->ChildCount(), 1);
    EXPECT_EQ(pane->FindByName(gCString(u"field")), nullptr);
    EXPECT_EQ(pane->ChildWithFocus(), nullptr);
    EXPECT_EQ(backdrop.FocusWidget(), nullptr);
    // Where it was is drawn again.
    EXPECT_EQ(RectsOf(backdrop.InvalidRegion()), std::vector<gCRect>{gCRect(10, 10, 20, 20)});
    // Keys now stop at the pane instead of reaching a deleted widget.
    CWidget* handled = nullptr;
    EXPECT_EQ(backdrop.PassKeyDown(handled, 'k'), 0);
}

TEST(CWidgetTree, RemovingTheFocusedBranchForgetsTheFocusAlongIt)
{
    CBackdrop backdrop;
    ASSERT_EQ(backdrop.SetSize(100, 100, 0), 0);
    auto* pane = new CNamedWidget(u"pane");
    auto* field = new CNamedWidget(u"field");
    ASSERT_EQ(backdrop.AddChild(pane, 0), 0);
    ASSERT_EQ(pane->AddChild(field, 0), 0);
    ASSERT_EQ(field->SetFocus(1), 0);
    EXPECT_EQ(field->IsFocusInHierarchy(), 1);
    EXPECT_EQ(pane->IsFocusInHierarchy(), 1);
    // Detaching clears the focus pointer in the parent that is left. The test now owns the pane,
    // whose deletion takes the field along.
    ASSERT_EQ(backdrop.RemoveChildNoDelete(pane, 0), 0);
    EXPECT_EQ(backdrop.ChildWithFocus(), nullptr);
    EXPECT_EQ(backdrop.FocusWidget(), nullptr);
    // The branch itself keeps its path; nothing reaches it from the tree.
    EXPECT_EQ(pane->ChildWithFocus(), field);
    delete pane;
}

// The setters answer 1 for success and 0 for a slot outside 0 to 7, the reverse of calls such as
// SetSize, which answer 0 on success. DestroyUserObjectAt answers 0 when it deletes, 6 for a bad
// index and 2 for an empty slot. A refused object stays the caller's, so it can still go into slot
// 3.
TEST(CWidgetTree, UserDataAndObjectsHaveEightSlots)
{
    CWidget w;
    EXPECT_EQ(w.SetUserData(7, 42), 1);
    EXPECT_EQ(w.GetUserData(7), 42u);
    EXPECT_EQ(w.SetUserData(8, 42), 0);
    EXPECT_EQ(w.GetUserData(8), 0u);
    bool gone = false;
    auto* object = new CNamedWidget(u"o", 0, &gone);
    EXPECT_EQ(w.SetUserObject(8, object), 0);
    EXPECT_EQ(w.SetUserObject(3, object), 1);
    EXPECT_EQ(w.GetUserObject(3), object);
    EXPECT_EQ(w.GetUserObject(9), nullptr);
    EXPECT_EQ(w.DestroyUserObjectAt(8), 6);
    EXPECT_EQ(w.DestroyUserObjectAt(-1), 6);
    EXPECT_EQ(w.DestroyUserObjectAt(2), 2);
    EXPECT_EQ(w.DestroyUserObjectAt(3), 0);
    EXPECT_TRUE(gone);
    EXPECT_EQ(w.GetUserObject(3), nullptr);
}

TEST(CWidgetTree, AUserObjectOfAPoolIsLeftToThePool)
{
    CResourcePool pool;
    auto* shared = new CNamedWidget(u"shared");
    ASSERT_EQ(pool.Add(shared), 0);
    {
        // The holder goes first, at the inner brace, and must tell a pooled object from its own.
        // Deleting it there would leave the pool with a dangling pointer and lead to a second
        // delete.
        CWidget holder;
        EXPECT_EQ(holder.SetUserObject(0, shared), 1);
    }
    // Still the pool's: it deletes it once, at its end.
    EXPECT_EQ(pool.GetSize(), 1);
}

// An object kept by a widget whose going reaches a child of that widget,
// as a control takes its handlers back from its root: it finds the child
// still there, whether the holder is a plain widget or turns its contents.
TEST(CWidgetTree, TheObjectsAWidgetKeepsGoBeforeItsChildren)
{
    // Its destructor records whether the child was still alive at that moment. If the children
    // went first, childGone would already be true and sawChild would end false. sawChild also
    // starts false, so a watcher that is never destroyed fails the test too.
    struct CChildWatcher : public gCResourceObject
    {
        CChildWatcher(const bool* childGone, bool* sawChild) : m_pChildGone(childGone), m_pSawChild(sawChild) {}
        ~CChildWatcher() override { *m_pSawChild = !*m_pChildGone; }
        const bool* m_pChildGone;
        bool* m_pSawChild;
    };
    const std::function<CWidget*()> holders[] = {[] { return new CWidget; }, [] { return new CXFormWidget; }};
    for (size_t k = 0; k < std::size(holders); ++k)
    {
        SCOPED_TRACE(k);
        bool childGone = false, sawChild = false;
        CWidget* holder = holders[k]();
        ASSERT_EQ(holder->AddChild(new CNamedWidget(u"root", 0, &childGone), 0), 0);
        ASSERT_EQ(holder->SetUserObject(0, new CChildWatcher(&childGone, &sawChild)), 1);
        delete holder;
        EXPECT_TRUE(sawChild);
        EXPECT_TRUE(childGone);
    }
}

TEST(CWidgetTree, FocusRunsFromTheBackdropDownTheChosenBranch)
{
    CBackdrop backdrop;
    ASSERT_EQ(backdrop.SetSize(100, 100, 0), 0);
    auto* left = new CNamedWidget(u"left");
    auto* right = new CNamedWidget(u"right");
    auto* leaf = new CNamedWidget(u"leaf");
    ASSERT_EQ(backdrop.AddChild(left, 0), 0);
    ASSERT_EQ(backdrop.AddChild(right, 0), 0);
    ASSERT_EQ(left->AddChild(leaf, 0), 0);
    // Nothing ever took the focus.
    EXPECT_EQ(leaf->IsFocusInHierarchy(), 0);
    EXPECT_EQ(left->IsFocusInHierarchy(), 0);

    // SetFocus makes each ancestor point to the next widget on the way down, and the focused
    // widget points to itself, which marks the end of the path.
    ASSERT_EQ(leaf->SetFocus(0), 0);
    EXPECT_EQ(leaf->ChildWithFocus(), leaf);
    EXPECT_EQ(left->ChildWithFocus(), leaf);
    EXPECT_EQ(backdrop.ChildWithFocus(), left);
    EXPECT_EQ(backdrop.FocusWidget(), leaf);
    EXPECT_EQ(leaf->IsFocusInHierarchy(), 1);
    EXPECT_EQ(right->IsFocusInHierarchy(), 0);

    // An inactive or hidden widget does not take it; the old path stays.
    (void)right->SetActive(0);
    // Not taking the focus is no error, so a caller has to ask FocusWidget whether it moved.
    EXPECT_EQ(right->SetFocus(0), 0);
    EXPECT_EQ(backdrop.FocusWidget(), leaf);
    (void)right->SetActive(1);
    ASSERT_EQ(right->SetTabFocus(0), 0);
    EXPECT_EQ(backdrop.FocusWidget(), right);
    // The answer has to come from the backdrop's path: left still points to leaf, so a look at the
    // direct parent alone would say 1.
    EXPECT_EQ(leaf->IsFocusInHierarchy(), 0);
    // The former branch keeps its pointer until it is overwritten.
    EXPECT_EQ(left->ChildWithFocus(), leaf);
}

TEST(CWidgetTree, ConversionsWalkTheParentsToTheBackdrop)
{
    CBackdrop backdrop;
    ASSERT_EQ(backdrop.SetSize(300, 300, 0), 0);
    auto* outer = NewContainer({10, 20, 200, 200});
    auto* inner = NewContainer({5, 7, 50, 50});
    ASSERT_EQ(backdrop.AddChild(outer, 0), 0);
    ASSERT_EQ(outer->AddChild(inner, 0), 0);
    gCPoint p(1, 2);
    // Each step up adds the widget's left and top in its parent: 1 + 5 + 10 = 16 and 2 + 7 + 20 =
    // 29.
    inner->LocalToBackdrop(p);
    EXPECT_EQ(p, gCPoint(16, 29));
    inner->BackdropToLocal(p);
    EXPECT_EQ(p, gCPoint(1, 2));
    gCRect r(0, 0, 4, 4);
    inner->LocalToParent(r);
    EXPECT_EQ(r, gCRect(5, 7, 9, 11));
    inner->ParentToLocal(r);
    EXPECT_EQ(r, gCRect(0, 0, 4, 4));
    // Without a window the backdrop is at the desktop's origin.
    inner->LocalToDesktop(r);
    EXPECT_EQ(r, gCRect(15, 27, 19, 31));
    inner->DesktopToLocal(r);
    EXPECT_EQ(r, gCRect(0, 0, 4, 4));
    EXPECT_EQ(inner->Backdrop(), &backdrop);
}

TEST(CWidgetTree, OpacityIsKeptWithinAByte)
{
    CWidget w;
    EXPECT_EQ(w.Opacity(), 255u);
    // Clamped, not wrapped: the low byte of 1000 would be 232.
    EXPECT_EQ(w.SetOpacity(1000, 0), 0);
    EXPECT_EQ(w.Opacity(), 255u);
    EXPECT_EQ(w.SetOpacity(0, 0), 0);
    EXPECT_EQ(w.Opacity(), 0u);
}

// A new widget is hidden but active and able to take the focus, which is why the helpers above
// turn on nothing but visibility. The backdrop handles every event bit, where a plain widget has
// just bit 7, the value 128.
TEST(CWidgetTree, TheDefaultsAreTheDocumentedOnes)
{
    CWidget w;
    EXPECT_EQ(w.TypeID(), 0x77646774u);
    EXPECT_EQ(w.GetType(), 0x77646774u);
    EXPECT_EQ(w.EventsHandled(), 128u);
    EXPECT_EQ(w.Visible(), 0);
    EXPECT_EQ(w.Active(), 1);
    EXPECT_EQ(w.CanGetFocus(), 1);
    EXPECT_EQ(w.PropagateOpacity(), 1);
    EXPECT_EQ(w.OpaqueThreshold(), 0u);
    EXPECT_EQ(w.ClientRect(), gCRect());
    EXPECT_EQ(w.TotalRect(), gCRect());
    CBackdrop backdrop;
    EXPECT_EQ(backdrop.TypeID(), 0x626B6470u);
    EXPECT_EQ(backdrop.EventsHandled(), 0xFFFFFFFFu);
}
} // namespace
