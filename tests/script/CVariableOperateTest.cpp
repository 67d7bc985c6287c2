/*
 * Checks what operators, assignments and prefixes do to each kind of script value, mainly at the
 * edges: mixed kinds, overflow, division by zero, NaN and reals too large for an int. Plain
 * operators are tested through Eval on expression texts, compound assignments through Statement on
 * a variable. Op goes below the parser and calls Operate directly, which allows operands such as
 * NaN that are awkward to write in a script. The last tests cover cloning and the stylus point,
 * which combines its numbers one by one.
 */
#include <cmath>
#include <limits>

#include "CStylusPointVariable.h"
#include "ScriptValueTestSupport.h"

namespace
{
class CVariableOperateTest : public ScriptValueTest
{
protected:
    // Operate on two values; "null" when the kind refuses.
    static std::string Op(CVariable& left, long code, const CVariable& right)
    {
        CVariable::COperateResult result = left.Operate(code, &right);
        if (result.Failed())
            return "null";
        // A successful operation either changes the left operand, marked by m_fSelf, or hands back
        // a new value. The "self" prefix keeps the two apart in the expected texts.
        return result.m_fSelf ? "self " + Describe(&left) : Describe(result.m_pValue.get());
    }
};

struct SOpCase
{
    const char* pText;
    const char* pExpected;
};

TEST_F(CVariableOperateTest, ScalarOperatorsGiveTheirTableValues)
{
    Declare<CRealVariable>(m_Locals, "r", 1.5f);
    Declare<CFlagVariable>(m_Locals, "f", 1);
    Declare<CFlagVariable>(m_Locals, "g", 0);
    // Ints wrap at 32 bits, so 65536 * 65536 = 2^32 gives 0, and a shift uses its count modulo 32:
    // 33 acts as 1. Division cuts toward zero, so -7 / 2 is -3 with remainder -1. A flag joins a
    // number in "&&" and "||" but cannot be compared with one. Assigning 0.5 to a flag gives 0, as
    // the real is cut to an int first.
    const SOpCase cases[] = {
        {"7 / 2", "int 3"},
        {"-7 / 2", "int -3"},
        {"-7 % 2", "int -1"},
        {"7 / 2.0", "real 3.5"},
        {"7 % 2.5", "real 2"},
        {"7.5 % 2", "real 1.5"},
        {"1 << 33", "int 2"},
        {"-8 >> 1", "int -4"},
        {"2147483647 + 1", "int -2147483648"},
        {"65536 * 65536", "int 0"},
        {"3 == 3.0", "flag 1"},
        {"2 > 1.5", "flag 1"},
        {"1.5 >= 2", "flag 0"},
        {"6 ^ 3 | 8", "int 13"},
        {"1 && 0.0", "flag 0"},
        {"0 || f", "flag 1"},
        {"r & 1", "error 6"},
        {"r << 1", "error 6"},
        {"r && f", "error 6"},
        {"r = f", "error 6"},
        {"r = 3", "real 3"},
        {"f == 1", "error 6"},
        {"f == g", "flag 0"},
        {"f != g", "flag 1"},
        {"f && 2.5", "flag 1"},
        {"f || 0", "flag 1"},
        {"f = 0.5", "flag 0"},
        {"f + f", "error 6"},
        {"true < false", "error 6"},
    };
    for (const SOpCase& c : cases)
        EXPECT_EQ(Eval(c.pText), c.pExpected) << c.pText;
}

TEST_F(CVariableOperateTest, AnIntTakesRealsByItsOwnRules)
{
    struct SAssignCase
    {
        int32_t nStart;
        const char* pStatement;
        int32_t nExpected;
    };
    // The compound forms differ in where the fraction is lost. For "-=" the result is cut: 1 - 0.5
    // = 0.5 becomes 0. For "+=" that would turn -1 + 0.5 into 0, yet -1 is expected, which agrees
    // with cutting the operand to 0 before adding. "*=" also works on the real first: 5 * 0.5 =
    // 2.5 becomes 2. Plain assignment saturates at the ends of the int range.
    const SAssignCase cases[] = {
        {1, "+= 0.7", 1},
        {-1, "+= 0.5", -1},
        {1, "-= 0.5", 0},
        {1, "= 2.9", 2},
        {1, "= -2.9", -2},
        {1, "= true", 1},
        {5, "*= 0.5", 2},
        {7, "/= 2.0", 3},
        {7, "%= 2.5", 2},
        {1, "<<= 33", 2},
        {-8, ">>= 1", -4},
        {1, "= 1e20", 2147483647},
        {1, "= -1e20", -2147483647 - 1},
    };
    for (const SAssignCase& c : cases)
    {
        // A new variable for each row keeps the starting value independent of earlier rows.
        CIntVariable x(Wide("x"), c.nStart);
        EXPECT_EQ(Statement(x, c.pStatement), 0) << c.pStatement;
        EXPECT_EQ(x.m_nValue, c.nExpected) << c.nStart << " " << c.pStatement;
    }
}

TEST_F(CVariableOperateTest, AFlagTakesAssignmentsAndInitialValuesDifferently)
{
    CFlagVariable assigned(Wide("f")), declared(Wide("f"));
    EXPECT_EQ(Statement(assigned, "= 0.5"), 0);
    EXPECT_EQ(assigned.m_fValue, 0);
    // An initial value is tested against zero without being cut first, so the same 0.5 that
    // assigns 0 above declares 1 here.
    gCString initial = Wide(" = 0.5 ");
    EXPECT_EQ(declared.Set(initial, m_Context), 0);
    EXPECT_EQ(declared.m_fValue, 1);
    gCString empty = Wide("  =  ");
    EXPECT_EQ(declared.Set(empty, m_Context), 6);
    gCString text = Wide("\"s\"");
    EXPECT_EQ(declared.Set(text, m_Context), 6);
    // The two refused calls before this must have kept the earlier value.
    EXPECT_EQ(declared.m_fValue, 1);
}

// Division by zero in every form is reported and changes nothing; the one
// quotient that overflows wraps without a trap.
TEST_F(CVariableOperateTest, DivisionByZeroIsReportedAndOverflowDoesNotTrap)
{
    for (const char* text : {"5 / 0", "5 % 0", "5.0 / 0", "5 / 0.0", "5.0 % -0.0"})
    {
        // Cleared for each row, so that the count of one below belongs to this division alone.
        m_Alerts.Clear();
        EXPECT_EQ(Eval(text), "error 6") << text;
        ASSERT_EQ(AlertTexts().size(), 1u) << text;
        EXPECT_NE(AlertTexts()[0].find("Division by Zero"), std::string::npos);
    }
    CIntVariable x(Wide("x"), 9);
    EXPECT_EQ(Statement(x, "/= 0"), 6);
    EXPECT_EQ(Statement(x, "%= 0.0"), 6);
    // Both compound forms failed before storing anything, so 9 survives.
    EXPECT_EQ(x.m_nValue, 9);
    // The true quotient, 2147483648, is one more than an int can hold. In C++ this division is
    // undefined and on common processors it traps, so it needs a path of its own, which wraps to
    // the smallest int with remainder 0.
    CIntVariable low(gCString(), std::numeric_limits<int32_t>::min()), minusOne(gCString(), -1);
    EXPECT_EQ(Op(low, CVariable::kOpDiv, minusOne), "int -2147483648");
    EXPECT_EQ(Op(low, CVariable::kOpMod, minusOne), "int 0");
    EXPECT_EQ(Op(low, CVariable::kOpDivAssign, minusOne), "self int -2147483648");
}

TEST_F(CVariableOperateTest, RealsBeyondTheIntRangeSaturateAndNaNIsZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 2147483520 is the largest float below 2^31, so it must pass unchanged while anything larger
    // saturates.
    const std::pair<float, int32_t> cases[] = {{3e9f, 2147483647},
                                               {-3e9f, -2147483647 - 1},
                                               {nan, 0},
                                               {-2.9f, -2},
                                               {2147483520.0f, 2147483520}};
    for (const auto& [real, expected] : cases)
    {
        EXPECT_EQ(CVariable::TruncToInt32(real), expected) << real;
        CIntVariable x(Wide("x"), 1);
        CRealVariable r(gCString(), real);
        // Assigning through Operate must follow the same rule as the direct call above.
        EXPECT_EQ(Op(x, CVariable::kOpAssign, r), "self int " + std::to_string(expected));
    }
    // A negative real does not saturate at 0 here: it keeps the bits of the signed value -1. NaN
    // still gives 0.
    EXPECT_EQ(CVariable::TruncToUint32(-1.0f), 0xFFFFFFFFu);
    EXPECT_EQ(CVariable::TruncToUint32(nan), 0u);
}

// NaN orders with nothing: all four ordering comparisons are false.
TEST_F(CVariableOperateTest, NaNComparesAsIEEESays)
{
    CRealVariable nan(gCString(), std::numeric_limits<float>::quiet_NaN()), one(gCString(), 1.0f);
    // With an int on the left the comparison starts from the other kind's Operate, so that path
    // has to handle NaN as well.
    CIntVariable intOne(gCString(), 1);
    const std::pair<long, const char*> cases[] = {
        {CVariable::kOpGt, "flag 0"}, {CVariable::kOpLt, "flag 0"}, {CVariable::kOpGe, "flag 0"},
        {CVariable::kOpLe, "flag 0"}, {CVariable::kOpEq, "flag 0"}, {CVariable::kOpNe, "flag 1"}};
    for (const auto& [code, expected] : cases)
    {
        EXPECT_EQ(Op(nan, code, one), expected) << code;
        EXPECT_EQ(Op(one, code, nan), expected) << code;
        EXPECT_EQ(Op(intOne, code, nan), expected) << code;
    }
}

TEST_F(CVariableOperateTest, PrefixesReachEachKindByItsRules)
{
    struct SInvertCase
    {
        int32_t nType;
        // Having seen a mark and its parity are separate facts, because a doubled prefix still
        // matters. "!!" has even parity but turns int 5 into 1, and a real refuses even a doubled
        // "~".
        long aMarks[5];
        const char* pExpected;
    };
    // Marks: '!' seen, '~' seen, '-' parity, '!' parity, '~' parity.
    const SInvertCase cases[] = {
        {eVarInt, {0, 0, 1, 0, 0}, "0 int -5"},      {eVarInt, {0, 1, 0, 0, 1}, "0 int -6"},
        {eVarInt, {1, 0, 0, 1, 0}, "0 int 0"},       {eVarInt, {1, 0, 0, 0, 0}, "0 int 1"},
        {eVarInt, {0, 1, 1, 0, 1}, "0 int 4"},       {eVarReal, {0, 0, 1, 0, 0}, "0 real -5"},
        {eVarReal, {1, 0, 0, 0, 0}, "6 real 5"},     {eVarReal, {0, 1, 0, 0, 0}, "6 real 5"},
        {eVarFlag, {1, 0, 0, 1, 0}, "0 flag 0"},     {eVarFlag, {1, 0, 0, 0, 0}, "0 flag 1"},
        {eVarFlag, {0, 0, 1, 0, 0}, "6 flag 1"},     {eVarFlag, {0, 1, 0, 0, 0}, "6 flag 1"},
        {eVarString, {1, 0, 0, 0, 0}, "0 string 5"}, {eVarString, {0, 0, 1, 0, 0}, "6 string 5"},
        {eVarString, {1, 0, 0, 1, 0}, "6 string 5"},
    };
    // Each value starts as 5, "5" or true. With both prefixes on an int, minus goes first: 5
    // becomes -5, and ~(-5) is 4.
    for (const SInvertCase& c : cases)
    {
        std::unique_ptr<CVariable> value;
        if (c.nType == eVarInt)
            value = NewInt(5);
        else if (c.nType == eVarReal)
            value = NewReal(5.0f);
        else if (c.nType == eVarFlag)
            value = NewFlag(true);
        else
            value = std::make_unique<CStringVariable>(Wide("5"));
        const long result =
            value->ApplyInverts(c.aMarks[0], c.aMarks[1], c.aMarks[2], c.aMarks[3], c.aMarks[4]);
        // Joining the return code to the value shows that a refused prefix, code 6, also left the
        // value as it was.
        EXPECT_EQ(std::to_string(result) + " " + Describe(value.get()), c.pExpected)
            << c.nType << ": " << c.aMarks[0] << c.aMarks[1] << c.aMarks[2] << c.aMarks[3]
            << c.aMarks[4];
    }
}

TEST_F(CVariableOperateTest, AClonedValueIsIndependent)
{
    CIntVariable source(Wide("n"), 42);
    std::unique_ptr<CVariable> copy = source.Clone();
    // Confirms the kind before the cast that writes into the copy.
    ASSERT_EQ(copy->m_nType, eVarInt);
    EXPECT_EQ(Narrow(copy->m_csName), "n");
    static_cast<CIntVariable&>(*copy).m_nValue = 1;
    EXPECT_EQ(source.m_nValue, 42);
}

TEST_F(CVariableOperateTest, StylusPointsCombineTheirFiveNumbers)
{
    // Only some numbers are set, so the sums also show the defaults: the untouched pressures add
    // up to 2, which is 1 for each point, and q's tilt direction adds nothing to 0.5.
    CStylusPointVariable p(Wide("p")), q(Wide("q"));
    p.m_ptValue.m_Point.m_rX = 4.0f;
    p.m_ptValue.m_Point.m_rY = 6.0f;
    p.m_ptValue.m_Point.m_rTiltDirection = 0.5f;
    q.m_ptValue.m_Point.m_rX = 2.0f;
    q.m_ptValue.m_Point.m_rY = 3.0f;
    q.m_ptValue.m_Point.m_nReserved = 1;
    CVariable::COperateResult sum = p.Operate(CVariable::kOpAdd, &q);
    ASSERT_FALSE(sum.Failed());
    // The reference points into the value owned by sum, so sum has to outlive the checks on s.
    const CTabletPoint& s = static_cast<CStylusPointVariable&>(*sum.m_pValue).m_ptValue.m_Point;
    EXPECT_EQ(s.m_rX, 6.0f);
    EXPECT_EQ(s.m_rY, 9.0f);
    EXPECT_EQ(s.m_rPressure, 2.0f);
    EXPECT_EQ(s.m_rTiltDirection, 0.5f);
    EXPECT_EQ(s.m_nReserved, 1);
    CIntVariable two(gCString(), 2), zero(gCString(), 0);
    // Dividing by an int applies to the coordinates, 6 / 2 = 3 for Y, and leaves p itself
    // unchanged for the checks that follow.
    CVariable::COperateResult half = p.Operate(CVariable::kOpDiv, &two);
    ASSERT_FALSE(half.Failed());
    EXPECT_EQ(static_cast<CStylusPointVariable&>(*half.m_pValue).m_ptValue.m_Point.m_rY, 3.0f);
    EXPECT_TRUE(p.Operate(CVariable::kOpDiv, &zero).Failed());
    EXPECT_TRUE(p.Operate(CVariable::kOpAdd, &two).Failed());
    EXPECT_EQ(Op(p, CVariable::kOpEq, q), "flag 0");
    // Unlike "+", the assigning form accepts an int. It changes p in place, taking X from 4 to 6
    // while Y stays at 6.
    EXPECT_FALSE(p.Operate(CVariable::kOpAddAssign, &two).Failed());
    EXPECT_EQ(p.m_ptValue.m_Point.m_rX, 6.0f);
    EXPECT_EQ(p.m_ptValue.m_Point.m_rY, 6.0f);
    // This negates p in place, starting from the X of 6 left by the assignment above. A "!" is
    // refused, since a point has no truth value.
    EXPECT_EQ(p.ApplyInverts(0, 0, 1, 0, 0), 0);
    EXPECT_EQ(p.m_ptValue.m_Point.m_rX, -6.0f);
    EXPECT_EQ(p.ApplyInverts(1, 0, 0, 1, 0), 6);
}
} // namespace
