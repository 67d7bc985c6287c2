/*
 * Exercises gCString on UTF-16 text: the tests build strings from literals, edit or query them,
 * and check the text, length, capacity or return code. Text is mostly compared through U, which
 * copies a string's units into a std::u16string. Some answers are outcome codes, where 0 is
 * success, and others are counts or positions, so a 0 has to be read per method. The last test
 * makes allocation fail and checks that existing strings keep their text and buffer.
 */
#include <string>

#include <gtest/gtest.h>

#include "FailingMemory.h"
#include "gCString.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace stringtest
{
// The length comes from GetLength, not from a search for the terminating zero, so a stored length
// that disagrees with the text shows up as a mismatch.
std::u16string U(const gCString& s)
{
    return std::u16string(s.c_str(), size_t(s.GetLength()));
}

TEST(gCString, CapacityGrowsInSteps)
{
    gCString s;
    // A default string owns no buffer at all; the first non-empty assignment makes one.
    EXPECT_EQ(s.GetBuffer(), nullptr);
    EXPECT_EQ(s.GetCapacity(), 0);
    s = u"abc";
    EXPECT_EQ(s.GetCapacity(), 16);
    EXPECT_EQ(s.GetLength(), 3);
    s = u"123456789012345"; // 15 units still fit in 16
    EXPECT_EQ(s.GetCapacity(), 16);
    s = u"1234567890123456"; // 16 need 32
    EXPECT_EQ(s.GetCapacity(), 32);
    // Assigning empty text keeps the buffer and its capacity, and only moves the terminating zero
    // to the front.
    s = u"";
    EXPECT_EQ(s.GetCapacity(), 32);
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetBuffer()[0], 0);

    // A new buffer takes ((length + 1) / 16 + 1) * 16 units: 14 gives 15 / 16 + 1 = 1 step, so 16,
    // while 15 gives 16 / 16 + 1 = 2 steps, so 32. That differs from the assignment of 15 units
    // above, which reuses a 16-unit buffer because text and zero just fit.
    struct
    {
        int length, capacity;
    } cases[] = {{1, 16}, {14, 16}, {15, 32}, {30, 32}, {31, 48}, {46, 48}, {47, 64}};
    for (auto c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "length " << c.length);
        gCString t(std::u16string(size_t(c.length), u'x').c_str());
        EXPECT_EQ(t.GetCapacity(), c.capacity) << c.length;
    }
}

TEST(gCString, EmptyFormsAreEqual)
{
    gCString none;
    // This string still has a buffer with length 0, while the other has none; equality must go by
    // content, not by the state of the buffer.
    gCString cleared(u"abc");
    cleared = u"";
    EXPECT_TRUE(none == cleared);
    EXPECT_TRUE(cleared == none);
    EXPECT_FALSE(none == gCString(u"a"));
    EXPECT_TRUE(gCString(u"Ab") == u"Ab");
    EXPECT_FALSE(gCString(u"Ab") == u"ab");
    // The cast gives the null the type of a text pointer. Null text is accepted and gives the same
    // bufferless state as a default string.
    gCString fromNull(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(fromNull.GetBuffer(), nullptr);
}

TEST(gCString, SelfAssignmentFromOwnBuffer)
{
    gCString s(u"hello world");
    // The source lies inside the buffer being written: offset 6 is the "w" of "world". Releasing
    // or overwriting the buffer before the copy is done would lose the text.
    s = s.GetBuffer() + 6;
    EXPECT_EQ(U(s), u"world");
    // The source grows along with the target, so its length must be taken once, before the append.
    // The 10 units and the zero fit in the 16 already held, so this runs in place.
    s += s;
    EXPECT_EQ(U(s), u"worldworld");
}

TEST(gCString, CompareStringsNoCase)
{
    struct
    {
        const char16_t *a, *b;
        // Only the sign of the answer is fixed. An empty string sorts after a non-empty one,
        // unlike the usual order, although "abc" still sorts after its own prefix "ab".
        int sign;
    } cases[] = {{u"Apple", u"apple", 0}, {u"", u"a", 1},   {u"a", u"", -1},
                 {u"a", u"b", -1},        {u"B", u"a", 1},  {u"", u"", 0},
                 {u"abc", u"ab", 1},      {u"ÄPFEL", u"äpfel", 0}};
    for (auto c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << ::testing::PrintToString(std::u16string(c.a)) << " against "
                     << ::testing::PrintToString(std::u16string(c.b)));
        long r = gCString::CompareStringsNoCase(gCString(c.a), gCString(c.b));
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << std::string(c.a, c.a + 0);
    }
    // Units from 0x8000 up count as negative.
    EXPECT_LT(gCString::CompareStringsNoCase(gCString(u"\uE000"), gCString(u"a")), 0);
}

TEST(gCString, Cutting)
{
    const gCString abc(u"abc");
    // Counts beyond the text are cut to what is there, and a start at the end gives an empty
    // string. GetSubString takes first and last positions, both included: (-4, 1) starts at 0 and
    // keeps units 0 and 1, "ab", while (2, 1) has its last before its first and gives nothing.
    struct
    {
        gCString got;
        const char16_t* expected;
    } cases[] = {
        {abc.GetLeft(10), u"abc"},          {abc.GetLeft(0), u""},
        {abc.GetRight(2), u"bc"},           {abc.GetRight(0), u""},
        {abc.GetRight(9), u"abc"},          {abc.GetMid(3, 2), u""},
        {abc.GetMid(1, 9), u"bc"},          {abc.GetMid(1, 0), u""},
        {abc.GetClipLeft(1), u"bc"},        {abc.GetClipLeft(3), u""},
        {abc.GetClipRight(1), u"ab"},       {abc.GetClipRight(3), u""},
        {abc.GetSubString(-4, 1), u"ab"},   {abc.GetSubString(1, 99), u"bc"},
        {abc.GetSubString(2, 1), u""},      {gCString(u"one two").GetFirstWord(), u"one"},
        {gCString(u"tab\tx").GetFirstWord(), u"tab"}, {gCString(u"single").GetFirstWord(), u"single"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.expected)));
        EXPECT_EQ(U(c.got), c.expected);
    }

    // SubString edits the string itself by the same inclusive bounds: -1 becomes 0, and units 0 to
    // 2 stay.
    gCString s(u"abcdef");
    s.SubString(-1, 2);
    EXPECT_EQ(U(s), u"abc");
    gCString none;
    // Cutting a string without a buffer must not create one.
    none.SubString(0, 3);
    EXPECT_EQ(none.GetBuffer(), nullptr);
    gCString w(u"line\r\nrest");
    w.FirstWord();
    EXPECT_EQ(U(w), u"line");
}

TEST(gCString, Search)
{
    const gCString s(u"abcab");
    EXPECT_EQ(s.FindFromEnd(gCString(u"ab")), 3);
    EXPECT_EQ(s.FindOneOfFromEnd(gCString(u"ab")), 4);
    // The earliest position in the text wins, not the order of the set: "b" stands at 1, before
    // the "c" at 2.
    EXPECT_EQ(s.FindOneOf(gCString(u"cb")), 1);
    EXPECT_EQ(s.FindOneOfFrom(2, gCString(u"ab")), 3);
    // A start equal to the length is allowed and finds nothing.
    EXPECT_EQ(s.FindOneOfFrom(5, gCString(u"ab")), -1);
    // Empty search text or an empty set never matches, so the answer is -1 and not 0.
    EXPECT_EQ(s.FindOneOf(gCString()), -1);
    EXPECT_EQ(s.FindFromEnd(gCString()), -1);
    EXPECT_EQ(gCString().FindOneOf(gCString(u"a")), -1);
    EXPECT_EQ(s.Find(gCString(u"ca")), 2);
    EXPECT_EQ(s.Find(gCString(u"abcabc")), -1);
}

TEST(gCString, SplitInTwo)
{
    gCString left(u"untouched"), right(u"untouched");
    // An empty source answers 1 and leaves both outputs as they were, so callers must not take
    // their contents for a result.
    EXPECT_EQ(gCString().SplitString(left, right, gCString(u"="), 0), 1);
    EXPECT_EQ(U(left), u"untouched");

    EXPECT_EQ(gCString(u"key=value").SplitString(left, right, gCString(u"="), 0), 0);
    EXPECT_EQ(U(left), u"key");
    EXPECT_EQ(U(right), u"value");
    // The last argument is a number of units to drop from the end of the right half: "value" less
    // one is "valu".
    EXPECT_EQ(gCString(u"key=value").SplitString(left, right, gCString(u"="), 1), 0);
    EXPECT_EQ(U(right), u"valu");
    // Without a separator the answer is 2; the left half gets the whole text and the right half is
    // emptied rather than left alone.
    EXPECT_EQ(gCString(u"novalue").SplitString(left, right, gCString(u"="), 0), 2);
    EXPECT_EQ(U(left), u"novalue");
    EXPECT_TRUE(right.IsEmpty());
    EXPECT_EQ(gCString(u"=x").SplitString(left, right, gCString(u"="), 1), 0);
    EXPECT_TRUE(left.IsEmpty());
    EXPECT_TRUE(right.IsEmpty());

    // The halves may be the string itself.
    gCString self(u"a:b");
    // The source is also the left output, so "b" has to be read before "a" replaces the text.
    EXPECT_EQ(self.SplitString(self, right, gCString(u":"), 0), 0);
    EXPECT_EQ(U(self), u"a");
    EXPECT_EQ(U(right), u"b");
}

TEST(gCString, SplitIntoPieces)
{
    gCArray<gCString> pieces;
    // Two pieces are there beforehand to show that splitting appends. The answer is the size of
    // the whole array, 2 + 2 = 4, not the number of new pieces.
    ASSERT_EQ(0, pieces.Add(gCString(u"x")));
    ASSERT_EQ(0, pieces.Add(gCString(u"y")));
    EXPECT_EQ(gCString(u"a b").SplitString(pieces, u' '), 4);
    EXPECT_EQ(U(pieces[2]), u"a");
    EXPECT_EQ(U(pieces[3]), u"b");

    gCArray<gCString> commas;
    // Neighbouring separators and one at the end each give an empty piece, so three commas always
    // make four pieces.
    EXPECT_EQ(gCString(u"a,,b,").SplitString(commas, u','), 4);
    const char16_t* expected[] = {u"a", u"", u"b", u""};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(U(commas[i]), expected[i]);

    gCArray<gCString> set;
    EXPECT_EQ(gCString(u"a;b,c").SplitString(set, gCString(u",;")), 3);
    // An empty source adds no piece, yet the answer is still the array's size, the 3 left by the
    // line before.
    EXPECT_EQ(gCString().SplitString(set, u','), 3);
}

TEST(gCString, Replace)
{
    gCString s(u"aaaa");
    // The scan goes on behind each match: "aa" is found at 0 and at 2, and the two "a" put in are
    // not matched again as a new "aa".
    EXPECT_EQ(s.Replace(gCString(u"aa"), gCString(u"a")), 2);
    EXPECT_EQ(U(s), u"aa");
    gCString t(u"aa");
    // The replacement contains the text searched for; scanning what was just put in would never
    // end.
    EXPECT_EQ(t.Replace(gCString(u"a"), gCString(u"aa")), 2);
    EXPECT_EQ(U(t), u"aaaa");
    gCString u(u"a.b.c");
    EXPECT_EQ(u.Replace(gCString(u"."), gCString()), 2);
    EXPECT_EQ(U(u), u"abc");
    EXPECT_EQ(u.Replace(gCString(u"z"), gCString(u"y")), 0);
    EXPECT_EQ(u.Replace(u, gCString(u"whole")), 1); // the text to find may be the string itself
    EXPECT_EQ(U(u), u"whole");

    // This form replaces n units from index and answers an outcome code, not a count. With n = 0
    // it inserts, an index past the end appends, and an n that is too large stops at the end of
    // the text.
    struct
    {
        const char16_t* start;
        long index, n;
        const char16_t *text, *expected;
    } ranges[] = {{u"abc", 1, 0, u"X", u"aXbc"},
                  {u"abc", 1, 1, u"XYZ", u"aXYZc"},
                  {u"", 0, 0, u"X", u"X"},
                  {u"abc", 9, 2, u"X", u"abcX"},
                  {u"abc", 1, 9, u"", u"a"}};
    for (auto r : ranges)
    {
        gCString v(r.start);
        EXPECT_EQ(v.Replace(r.index, r.n, gCString(r.text)), 0);
        EXPECT_EQ(U(v), r.expected);
    }

    gCString units(u"a-b-c");
    EXPECT_EQ(units.Replace(u'-', u'+'), 2);
    EXPECT_EQ(U(units), u"a+b+c");
}

TEST(gCString, InsertRemoveStripTrim)
{
    gCString s(u"hi");
    // A position past the end means the end, so this appends. The same holds below for a string
    // that has no buffer yet.
    EXPECT_EQ(s.Insert(u'!', 99), 0);
    EXPECT_EQ(U(s), u"hi!");
    EXPECT_EQ(s.Insert(gCString(u"oh "), 0), 0);
    EXPECT_EQ(U(s), u"oh hi!");
    gCString e;
    EXPECT_EQ(e.Insert(u'x', 5), 0);
    EXPECT_EQ(U(e), u"x");

    gCString r(u"abcdef");
    r.RemoveChar(2, 100);
    EXPECT_EQ(U(r), u"ab");
    // A start past the end removes nothing, whereas the excessive count above was cut to the rest
    // of the text.
    r.RemoveChar(5, 1);
    EXPECT_EQ(U(r), u"ab");
    EXPECT_EQ(U(gCString(u"abcdef").GetRemoveChar(1, 2)), u"adef");

    // The lambdas capture nothing and so convert to plain function pointers, which lets each row
    // carry its own edit. In PadString the last argument picks the side: 0 fills on the left, 1 on
    // the right. The PureAlpha forms drop other units and also raise what remains to upper case.
    struct
    {
        const char16_t* start;
        void (*edit)(gCString&);
        const char16_t* expected;
    } edits[] = {
        {u"xaxbxx", [](gCString& x) { x.Strip(u'x'); }, u"ab"},
        {u"xxx", [](gCString& x) { x.Strip(u'x'); }, u""},
        {u"a1b2", [](gCString& x) { x.Strip(gCString(u"12")); }, u"ab"},
        {u"  ab", [](gCString& x) { x.TrimLeft(u' '); }, u"ab"},
        {u"   ", [](gCString& x) { x.TrimLeft(u' '); }, u""},
        {u" \tab\t ", [](gCString& x) { x.Trim(gCString(u" \t")); }, u"ab"},
        {u"..a..", [](gCString& x) { x.TrimRight(u'.'); }, u"..a"},
        {u"..a..", [](gCString& x) { x.Trim(gCString()); }, u"..a.."},
        {u"42", [](gCString& x) { EXPECT_EQ(0, x.PadString(5, u'0', 0)); }, u"00042"},
        {u"42", [](gCString& x) { EXPECT_EQ(0, x.PadString(5, u'.', 1)); }, u"42..."},
        {u"abc", [](gCString& x) { x.Reverse(); }, u"cba"},
        {u"hELLO wORLD", [](gCString& x) { x.WordToUpper(); }, u"Hello World"},
        {u"a-1 b_2", [](gCString& x) { x.PureAlphaNumeric(); }, u"A1B2"},
        {u"a-1 b_2", [](gCString& x) { x.PureAlpha(); }, u"AB"},
        {u"anything", [](gCString& x) { x.RepeatChar(u'z', 3); }, u"zzz"},
        {u"straße", [](gCString& x) { x.ToUpper(); }, u"STRASSE"},
        {u"ÉCOLE", [](gCString& x) { x.ToLower(); }, u"école"},
    };
    for (const auto& e : edits)
    {
        gCString x(e.start);
        e.edit(x);
        EXPECT_EQ(U(x), e.expected) << std::string(e.expected, e.expected + 0);
        // The stored length must follow the edit, also where case mapping lengthens the text:
        // "straße" has 6 units and "STRASSE" 7.
        EXPECT_EQ(x.GetLength(), long(std::u16string(e.expected).size()));
    }

    gCString wide(u"123456");
    // Text already longer than the width is not cut: the answer is 1 and the string stays.
    EXPECT_EQ(wide.PadString(5, u'0', 0), 1);
    EXPECT_EQ(U(wide), u"123456");
    EXPECT_EQ(U(gCString(u" x ").GetTrim(u' ')), u"x");
    EXPECT_EQ(U(gCString::GetRepeatChar(u'-', 4)), u"----");
}

TEST(gCString, CaseMappingComposes)
{
    // A decomposed letter comes back composed after a case change.
    gCString s(u"E\u0301TE\u0301");
    // Five units go in and three come out, so a case change can shorten the text too.
    s.ToLower();
    EXPECT_EQ(U(s), u"\u00E9t\u00E9");
}

TEST(gCString, Concatenation)
{
    gCString a(u"ab");
    EXPECT_EQ(U(a + gCString(u"cd")), u"abcd");
    EXPECT_EQ(U(a + u'!'), u"ab!");
    EXPECT_EQ(U(u"<" + a), u"<ab");
    EXPECT_EQ(a.AppendString(u"xy"), 0);
    EXPECT_EQ(a.AppendString(nullptr), 0);
    EXPECT_EQ(U(a), u"abxy");
}

TEST(gCString, FailingAllocationLeavesTheStringAndAnswers5)
{
    gCString s(u"0123456789abcd"); // 14 units: the buffer is full at 15
    // These are built before allocation starts to fail; made inside the block they would come out
    // empty.
    const gCString q(u"Q"), longer(u"longer text"), more(u"more text");
    const gCString a(u"a"), many(u"AAAAAAAAAAAAAAAAAAAAAA");
    const char16_t* buffer = s.GetBuffer();
    {
        // Allocation fails only while this object lives. U builds a std::u16string, which may need
        // memory itself, so the text is compared after the block.
        CFailingMemory failing;
        EXPECT_EQ(s.Insert(q, 0), 0); // fits: no allocation needed
        // 15 units, 3 more and the zero need 19, over the 16 held, so the buffer would have to
        // grow.
        EXPECT_EQ(s.AppendString(u"xyz"), 5);
        EXPECT_EQ(s.Insert(u'R', 0), 5);
        EXPECT_EQ(s.Replace(0, 0, longer), 5);
        EXPECT_EQ(s.PadString(40, u' ', 1), 5);
        // The operators have no code to return; a failed append shows only in the unchanged text.
        s += more;
        s += u'!';
        // Here 0 is the number of replacements made, not success: "a" does occur, but the longer
        // result cannot be stored.
        EXPECT_EQ(s.Replace(a, many), 0);
        gCString copy(s);
        EXPECT_TRUE(copy.IsEmpty()); // a new string that cannot get a buffer is empty
    }
    EXPECT_EQ(U(s), u"Q0123456789abcd");
    EXPECT_EQ(s.GetBuffer(), buffer);

    gCString accented(u"école");
    {
        CFailingMemory failing;
        accented.ToUpper(); // the full mapping needs memory: nothing changes
    }
    EXPECT_EQ(U(accented), u"école");
}
} // namespace stringtest
