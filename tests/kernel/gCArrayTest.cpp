/*
 * Pins down the growth, clamping, failure and ownership rules of the array, and those of the
 * sorted dictionary, the stack and the scoped variable guard. Calls that can fail answer with a
 * number, 0 for success, and the tests check both that number and the contents left behind. The
 * helpers Numbers and Keys build filled containers, and Items copies them into vectors for
 * comparison. Failing allocations are simulated by a CFailingMemory object for the length of its
 * scope, so containers are prepared before it and mostly inspected after it.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "CTempVar.h"
#include "FailingMemory.h"
#include "gCArray.h"
#include "gCDictionary.h"
#include "gCStack.h"
#include "gCString.h"

namespace
{
// Uses EXPECT because gtest's ASSERT macros need a function returning void. The result leaves by
// move, since the array can't be copied.
gCArray<int> Numbers(std::initializer_list<int> values)
{
    gCArray<int> a;
    for (int v : values)
        EXPECT_EQ(0, a.Add(v));
    return a;
}

// An empty array gives a null pointer and size 0, which makes an empty range and so an empty
// vector.
std::vector<int> Items(const gCArray<int>& a)
{
    return std::vector<int>(a.GetData(), a.GetData() + a.GetSize());
}

TEST(gCArray, GrowthFollowsTheStepRule)
{
    gCArray<int> a;
    ASSERT_EQ(0, a.Add(1));
    EXPECT_EQ(a.GetCapacity(), 1); // the first allocation is exact
    ASSERT_EQ(0, a.Add(2));
    EXPECT_EQ(a.GetCapacity(), 9);
    for (int i = 2; i < 10; ++i)
        ASSERT_EQ(0, a.Add(i));
    EXPECT_EQ(a.GetCapacity(), 17); // the tenth Add (count 9) grows by 8

    // The cases fit a step of a quarter of the count, held between 8 and 2048 and added to the
    // count. 100 grows by 25 to 125, 31 would grow by 7 but gets 8 and ends at 39, and 10000 would
    // grow by 2500 but gets 2048.
    struct
    {
        long count, capacity;
    } cases[] = {{100, 125}, {10000, 12048}, {31, 39}, {32, 40}, {8195, 10243}, {8196, 10244}};
    for (auto c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "count " << c.count);
        gCArray<int> b;
        ASSERT_EQ(0, b.SetSize(c.count, -1));
        // The array has to be exactly full here, otherwise the next Add would fit without growing
        // and the step would go untested.
        ASSERT_EQ(b.GetCapacity(), c.count);
        ASSERT_EQ(0, b.Add(0));
        EXPECT_EQ(b.GetCapacity(), c.capacity) << c.count;
    }
}

TEST(gCArray, ExplicitGrowStep)
{
    gCArray<int> a;
    ASSERT_EQ(0, a.SetSize(5, 0));
    // A step of 0 means no spare room: growth goes from 5 to just the 6 elements needed.
    ASSERT_EQ(0, a.Add(1));
    EXPECT_EQ(a.GetCapacity(), 6);
    ASSERT_EQ(0, a.SetSize(6, -1)); // a negative step keeps the present one
    EXPECT_EQ(a.GetGrowStep(), 0);
    // The new step already applies to the growth made by this same call: capacity 6 plus 100 gives
    // 106.
    ASSERT_EQ(0, a.SetSize(7, 100));
    EXPECT_EQ(a.GetCapacity(), 106);
}

TEST(gCArray, ShrinkingDestroysElementsAndKeepsCapacity)
{
    gCArray<gCString> a;
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(0, a.Add(gCString(u"text number ") + i));
    const long capacity = a.GetCapacity();
    ASSERT_EQ(a.SetSize(3, -1), 0);
    EXPECT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a.GetCapacity(), capacity);
    EXPECT_TRUE(a[2] == u"text number 2");
    // Elements 3 and 4 come back in memory that was kept and once held "text number 3" and "text
    // number 4", so they must be constructed anew.
    ASSERT_EQ(a.SetSize(5, -1), 0); // regrown elements start empty
    EXPECT_TRUE(a[3].IsEmpty());
    EXPECT_TRUE(a[4].IsEmpty());
}

TEST(gCArray, RemoveAtClampsAndIgnores)
{
    // A count that runs past the end is cut off, so index 2 with count 100 removes the last three
    // elements. An index outside the array, or a count of zero or less, changes nothing.
    struct
    {
        long index, count;
        std::vector<int> expected;
    } cases[] = {
        {2, 100, {0, 1}},
        {7, 1, {0, 1, 2, 3, 4}},
        {-1, 1, {0, 1, 2, 3, 4}},
        {1, -3, {0, 1, 2, 3, 4}},
        {1, 0, {0, 1, 2, 3, 4}},
        {1, 2, {0, 3, 4}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "index " << c.index << " count " << c.count);
        gCArray<int> a = Numbers({0, 1, 2, 3, 4});
        a.RemoveAt(c.index, c.count);
        EXPECT_EQ(Items(a), c.expected) << c.index << "," << c.count;
    }
}

TEST(gCArray, InsertAtBeyondTheEndFillsWithDefaults)
{
    gCArray<gCString> a;
    ASSERT_EQ(0, a.Add(gCString(u"a")));
    ASSERT_EQ(0, a.Add(gCString(u"b")));
    ASSERT_EQ(0, a.Add(gCString(u"c")));
    // Index 7 in an array of three makes the size 8: the new element stands at 7, and the gap from
    // 3 to 6 is filled with empty strings.
    ASSERT_EQ(a.InsertAt(7, gCString(u"x")), 0);
    ASSERT_EQ(a.GetSize(), 8);
    EXPECT_TRUE(a[7] == u"x");
    for (int i = 3; i < 7; ++i)
        EXPECT_TRUE(a[i].IsEmpty());

    ASSERT_EQ(a.InsertAt(1, gCString(u"y")), 0);
    EXPECT_TRUE(a[0] == u"a");
    EXPECT_TRUE(a[1] == u"y");
    EXPECT_TRUE(a[2] == u"b");
}

TEST(gCArray, InsertArray)
{
    gCArray<int> a = Numbers({1, 2, 3});
    gCArray<int> empty;
    ASSERT_EQ(a.InsertAt(1, empty), 0);
    EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(a.InsertAt(5, empty), 0); // beyond the end: the count still grows
    EXPECT_EQ(a.GetSize(), 5);

    gCArray<int> b = Numbers({1, 2, 3});
    ASSERT_EQ(b.InsertAt(1, Numbers({7, 8})), 0);
    EXPECT_EQ(Items(b), (std::vector<int>{1, 7, 8, 2, 3}));
    // The source is the array being changed, so neither moving its elements aside nor replacing
    // its storage may spoil what is still to be copied.
    ASSERT_EQ(b.InsertAt(0, b), 0); // into itself
    EXPECT_EQ(Items(b), (std::vector<int>{1, 7, 8, 2, 3, 1, 7, 8, 2, 3}));
}

TEST(gCArray, AddOfAnOwnElementSurvivesGrowth)
{
    gCArray<gCString> a;
    ASSERT_EQ(0, a.Add(gCString(u"first")));
    // The argument refers to an element inside the array, and growth replaces the storage it lives
    // in. The value has to be taken before the old storage goes, and forty additions cross several
    // growths.
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(a.Add(a[0]), 0);
    EXPECT_TRUE(a[40] == u"first");
}

TEST(gCArray, AccessClampsAndAnEmptyArrayIsSafe)
{
    gCArray<int> a = Numbers({10, 20, 30});
    // Reading clamps the index to the nearest end instead of failing, unlike SetAt, which refuses.
    EXPECT_EQ(a[-5], 10);
    EXPECT_EQ(a[99], 30);

    gCArray<int> empty;
    EXPECT_EQ(empty[0], 0);
    EXPECT_EQ(empty.SetAt(3, 42), 6); // refused: there is no element to write
    EXPECT_EQ(empty[0], 0);
    EXPECT_EQ(empty.GetSize(), 0);

    const gCArray<gCString> strings;
    EXPECT_TRUE(strings[0].IsEmpty());
}

TEST(gCArray, MoveAndAppendAndCopy)
{
    gCArray<int> a = Numbers({0, 1, 2, 3});
    // The target is clamped to the last place, so the first element goes to the end.
    a.Move(0, 10);
    EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 3, 0}));
    // The second index is the place the element has after the move: the 0 leaves index 3 and ends
    // at index 1.
    a.Move(3, 1);
    EXPECT_EQ(Items(a), (std::vector<int>{1, 0, 2, 3}));
    a.Move(2, 2);
    EXPECT_EQ(Items(a), (std::vector<int>{1, 0, 2, 3}));

    gCArray<int> none;
    gCArray<int> b;
    EXPECT_EQ(b.Append(none), 0);
    EXPECT_EQ(b.GetData(), nullptr); // nothing allocated
    ASSERT_EQ(b.Append(a), 0);
    // Appending the array to itself must take the original four elements, not follow the size as
    // it grows.
    ASSERT_EQ(b.Append(b), 0);
    EXPECT_EQ(Items(b), (std::vector<int>{1, 0, 2, 3, 1, 0, 2, 3}));

    gCArray<int> c;
    ASSERT_EQ(c.Copy(a), 0);
    EXPECT_EQ(Items(c), Items(a));
    // Unlike shrinking with SetSize, this also gives the storage back.
    c.RemoveAll();
    EXPECT_EQ(c.GetData(), nullptr);
    EXPECT_EQ(c.GetCapacity(), 0);
}

TEST(gCArray, FailingAllocationLeavesTheArrayAndAnswers5)
{
    gCArray<gCString> a;
    ASSERT_EQ(0, a.Add(gCString(u"one")));
    ASSERT_EQ(0, a.SetSize(1, 0)); // no spare room, so every growth must allocate
    // Remembered so that the test can tell afterwards that the storage itself was not replaced.
    const gCString* data = a.GetData();
    {
        CFailingMemory failing;
        EXPECT_EQ(a.Add(gCString()), 5);
        // Room must be obtained before any element is shifted, or a failure would leave the array
        // half changed.
        EXPECT_EQ(a.InsertAt(0, gCString()), 5);
        EXPECT_EQ(a.InsertAt(9, gCString()), 5);
        EXPECT_EQ(a.SetSize(50, -1), 5);
        gCArray<gCString> other;
        EXPECT_EQ(5, other.SetSize(3, -1)); // no allocation is possible: stays empty
        EXPECT_EQ(other.GetSize(), 0);
        EXPECT_EQ(a.Append(a), 5);
    }
    EXPECT_EQ(a.GetSize(), 1);
    EXPECT_EQ(a.GetData(), data);
    EXPECT_TRUE(a[0] == u"one");
}

// Copying can fail, so it is never implicit: only Copy() copies, and it says so.
static_assert(!std::is_copy_constructible_v<gCArray<int>>);
static_assert(!std::is_copy_assignable_v<gCArray<int>>);
// Moving hands over the storage without allocating, so it can't fail the way Copy can.
static_assert(std::is_nothrow_move_constructible_v<gCArray<int>>);
static_assert(std::is_nothrow_move_assignable_v<gCArray<int>>);

TEST(gCArray, CopyThatCannotAllocateAnswers5AndKeepsTheTarget)
{
    const gCArray<int> source = Numbers({1, 2, 3});
    gCArray<int> target = Numbers({7});
    {
        CFailingMemory failing;
        // The new storage has to be had before the old elements are given up, which is why the 7
        // is still there after the failure.
        EXPECT_EQ(target.Copy(source), 5);
    }
    EXPECT_EQ(Items(target), (std::vector<int>{7}));
    ASSERT_EQ(target.Copy(source), 0);
    EXPECT_EQ(Items(target), Items(source));
}

TEST(gCArray, MovingHandsOverTheElements)
{
    gCArray<int> a = Numbers({1, 2, 3});
    // One block of storage passes from a to b to c, and the pointer proves that nothing was copied
    // on the way.
    const int* data = a.GetData();
    gCArray<int> b(static_cast<gCArray<int>&&>(a));
    EXPECT_EQ(b.GetData(), data);
    EXPECT_EQ(Items(b), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.GetData(), nullptr);

    gCArray<int> c = Numbers({9, 9});
    // The target already holds elements; they are replaced by the storage taken over.
    c = static_cast<gCArray<int>&&>(b);
    EXPECT_EQ(c.GetData(), data);
    EXPECT_EQ(Items(c), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(b.GetSize(), 0);
    ASSERT_EQ(0, b.Add(4)); // a moved-from array is empty and usable
    EXPECT_EQ(Items(b), (std::vector<int>{4}));
}

TEST(gCArray, SetAtWritesOnlyAnElementThatExists)
{
    struct Case
    {
        const char* name;
        std::vector<int> start;
        long index;
        long result;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"first", {1, 2, 3}, 0, 0, {5, 2, 3}},
        {"last", {1, 2, 3}, 2, 0, {1, 2, 5}},
        {"before the first", {1, 2, 3}, -1, 6, {1, 2, 3}},
        {"at the end", {1, 2, 3}, 3, 6, {1, 2, 3}},
        {"far beyond", {1, 2, 3}, 1000, 6, {1, 2, 3}},
        {"empty array", {}, 0, 6, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gCArray<int> a;
        for (int v : c.start)
            ASSERT_EQ(0, a.Add(v));
        EXPECT_EQ(a.SetAt(c.index, 5), c.result);
        EXPECT_EQ(Items(a), c.expected);
    }
    // A refused write leaves nothing behind for a later read either.
    gCArray<int> empty;
    // Reading from an empty array yields a default value, and the refused 5 must not turn up in
    // it.
    EXPECT_EQ(empty.SetAt(0, 5), 6);
    EXPECT_EQ(empty[0], 0);
}

// The sign is the reverse of strcmp's: 1 means that a comes before b. Comparing 5 with 10 gives 1,
// which puts 5 first.
long Ascending(const int& a, const int& b, void*)
{
    return a < b ? 1 : a > b ? -1 : 0;
}

gCDictionary<int> Keys(std::initializer_list<int> keys, long duplicates = 0)
{
    gCDictionary<int> d;
    // The comparison must be set before the first key, since AddKey refuses to work without one.
    d.SetCompareCallback(&Ascending, nullptr);
    d.m_fAllowDuplicates = duplicates;
    for (int k : keys)
        EXPECT_EQ(0, d.AddKey(k));
    return d;
}

std::vector<int> Items(const gCDictionary<int>& d)
{
    return std::vector<int>(d.GetData(), d.GetData() + d.GetSize());
}

TEST(gCDictionary, KeepsOrderAndRefusesDuplicates)
{
    gCDictionary<int> d = Keys({30, 10, 20, 5, 25, 40, 15});
    EXPECT_EQ(Items(d), (std::vector<int>{5, 10, 15, 20, 25, 30, 40}));

    gCDictionary<int> e = Keys({10, 20, 30});
    // The twin is tried in the middle, at the front and at the back, so that no insertion place
    // lets a duplicate through.
    EXPECT_EQ(e.AddKey(20), 29);
    EXPECT_EQ(e.AddKey(10), 29);
    EXPECT_EQ(e.AddKey(30), 29);
    EXPECT_EQ(e.GetSize(), 3);
}

TEST(gCDictionary, DuplicatesGoBeforeOrAfterTheirTwin)
{
    // Tell twins apart by a tag the comparison ignores.
    struct CTagged
    {
        int key, tag;
    };
    gCDictionary<CTagged> d;
    d.SetCompareCallback(
        [](const CTagged& a, const CTagged& b, void*) -> long {
            return a.key < b.key ? 1 : a.key > b.key ? -1 : 0;
        },
        nullptr);
    d.m_fAllowDuplicates = 1;
    ASSERT_EQ(0, d.AddKey({10, 0}));
    ASSERT_EQ(0, d.AddKey({20, 0}));
    ASSERT_EQ(0, d.AddKey({30, 0}));
    // Goes to index 1 and pushes the old 20 to index 2 and the 30 to index 3, which is why the
    // next twin, appended, stands at 4.
    ASSERT_EQ(d.AddKey({20, 1}), 0);
    EXPECT_EQ(d[1].tag, 1); // inserted before the existing 20
    EXPECT_EQ(d[2].tag, 0);
    ASSERT_EQ(d.AddKey({30, 1}), 0);
    EXPECT_EQ(d[4].tag, 1); // appended after the last
    ASSERT_EQ(d.AddKey({10, 1}), 0);
    EXPECT_EQ(d[0].tag, 1); // before the first
}

TEST(gCDictionary, Lookups)
{
    gCDictionary<int> d = Keys({10, 20, 30});
    // An exact lookup answers -1 for a missing key, while the Leq lookup answers the last key not
    // above it: 25 gives index 1, where 20 stands, and 5 gives -1 because no key is that low.
    struct
    {
        int key;
        long exact, leq;
    } cases[] = {{25, -1, 1}, {5, -1, -1}, {35, -1, 2}, {10, 0, 0},
                 {20, 1, 1},  {30, 2, 2},  {15, -1, 0}};
    for (auto c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "key " << c.key);
        EXPECT_EQ(d.GetIndexOfElement(c.key), c.exact) << c.key;
        EXPECT_EQ(d.GetIndexOfElementLeq(c.key), c.leq) << c.key;
    }

    gCDictionary<int> one = Keys({10});
    EXPECT_EQ(one.GetIndexOfElementLeq(12), 0);
    EXPECT_EQ(one.GetIndexOfElementLeq(8), -1);
    EXPECT_EQ(one.GetIndexOfElement(12), -1);
    EXPECT_EQ(one.GetIndexOfElement(10), 0);

    gCDictionary<int> empty = Keys({});
    EXPECT_EQ(empty.GetIndexOfElement(1), -1);
    EXPECT_EQ(empty.GetIndexOfElementLeq(1), -1);

    // Every key of a larger dictionary is found where it stands.
    gCDictionary<int> big;
    big.SetCompareCallback(&Ascending, nullptr);
    // Adding from the highest key down puts each new key at the front. Afterwards key 2k stands at
    // index k, and an odd key is missing but has 2k as its lower neighbour.
    for (int k = 999; k >= 0; --k)
        ASSERT_EQ(big.AddKey(k * 2), 0);
    for (int k = 0; k < 1000; ++k)
    {
        ASSERT_EQ(big.GetIndexOfElement(k * 2), k);
        ASSERT_EQ(big.GetIndexOfElement(k * 2 + 1), -1);
        ASSERT_EQ(big.GetIndexOfElementLeq(k * 2 + 1), k);
    }
}

TEST(gCDictionary, RemoveElement)
{
    gCDictionary<int> d = Keys({10, 20, 30});
    // A missing key is refused with 31; the nearest lower key, 20, must not be removed in its
    // place.
    EXPECT_EQ(d.RemoveElement(25), 31);
    EXPECT_EQ(d.RemoveElement(20), 0);
    EXPECT_EQ(Items(d), (std::vector<int>{10, 30}));
}

TEST(gCDictionary, AddKeyWithoutComparisonIsRefused)
{
    gCDictionary<int> d;
    EXPECT_EQ(d.AddKey(5), 6);
    EXPECT_EQ(d.GetSize(), 0);
}

TEST(gCDictionary, FailingAllocationAnswers5)
{
    gCDictionary<int> d = Keys({});
    ASSERT_EQ(0, d.SetSize(3, 0)); // exactly full: every insertion must allocate
    // SetAt writes past the ordering, so the values have to be given in ascending order for the
    // later insertions to find their places.
    ASSERT_EQ(0, d.SetAt(0, 10));
    ASSERT_EQ(0, d.SetAt(1, 20));
    ASSERT_EQ(0, d.SetAt(2, 30));
    {
        CFailingMemory failing;
        // The three keys belong in the middle, at the end and at the front, so a failure is
        // checked at each kind of place.
        EXPECT_EQ(d.AddKey(15), 5);
        EXPECT_EQ(d.AddKey(40), 5);
        EXPECT_EQ(d.AddKey(5), 5);
    }
    EXPECT_EQ(Items(d), (std::vector<int>{10, 20, 30}));
}

TEST(gCStack, PushPop)
{
    gCStack<gCString> s;
    // Popping an empty stack yields a default element and must not drive the size below zero.
    EXPECT_TRUE(s.Pop().IsEmpty());
    EXPECT_EQ(s.GetSize(), 0);
    ASSERT_EQ(0, s.Push(gCString(u"a")));
    ASSERT_EQ(0, s.Push(gCString(u"b")));
    EXPECT_TRUE(s.Pop() == u"b");
    EXPECT_TRUE(s.Pop() == u"a");
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CTempVar, RestoresAtScopeExitUnlessEnded)
{
    gCString s(u"old");
    {
        CTempVar<gCString> guard(s);
        s = u"new";
    }
    EXPECT_TRUE(s == u"old");
    {
        CTempVar<gCString> guard(s);
        s = u"temporary";
        // End restores the old value at once and disarms the guard, so the later assignment
        // survives the end of the scope.
        guard.End();
        EXPECT_TRUE(s == u"old");
        s = u"kept";
    }
    EXPECT_TRUE(s == u"kept");
}
} // namespace
