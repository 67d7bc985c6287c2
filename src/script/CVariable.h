#pragma once
#include <cstdint>
#include <memory>

#include "CScriptNamedThing.h"
#include "CScriptVarDef.h"

namespace CScriptVarDef
{
// The base of every script value: a declared variable, a literal, an
// intermediate result, an element copy. Its kind is m_nType; operations test
// an operand's kind only through it. Values are owned through unique_ptr.
class CVariable : public CScriptNamedThing
{
public:
    // Operator codes, in the order of m_aOperatorPriority.
    enum EOperator : long
    {
        kOpNone = -1,
        kOpAdd = 0,
        kOpSub,
        kOpMul,
        kOpDiv,
        kOpMod,
        kOpAnd,
        kOpOr,
        kOpXor,
        kOpShl,
        kOpShr,
        kOpEq,
        kOpNe,
        kOpGt,
        kOpLt,
        kOpGe,
        kOpLe,
        kOpLogAnd,
        kOpLogOr,
        kOpAssign,
        kOpAddAssign,
        kOpSubAssign,
        kOpMulAssign,
        kOpDivAssign,
        kOpModAssign,
        kOpAndAssign,
        kOpOrAssign,
        kOpXorAssign,
        kOpShlAssign,
        kOpShrAssign,
        kOpIncrement,
        kOpDecrement,
        kOperatorCount
    };
    // Smaller binds tighter.
    static const int32_t m_aOperatorPriority[kOperatorCount];

    // What Operate gives: a new value (codes 0 to 17), this variable itself
    // changed in place (the assignments), or nothing when the kind does not
    // take the operator with that operand, or after a division by zero.
    struct COperateResult
    {
        std::unique_ptr<CVariable> m_pValue;
        bool m_fSelf = false;
        bool Failed() const { return !m_pValue && !m_fSelf; }
    };

    explicit CVariable(const gCString& name, int32_t type = eVarNone)
        : CScriptNamedThing(name), m_nType(type)
    {
    }
    virtual ~CVariable() = default;

    virtual std::unique_ptr<CVariable> Clone() const;
    virtual COperateResult Operate(long code, const CVariable* operand);
    // Sets the value from the rest of a declaration or assignment line.
    [[nodiscard]] virtual long Set(gCString& text, CContext& context);
    [[nodiscard]] virtual long Increment();
    [[nodiscard]] virtual long Decrement();
    // The '-', '!' and '~' written before a parenthesised operand or a
    // function call: whether '!' and '~' were seen, then the parities.
    [[nodiscard]] virtual long ApplyInverts(long notSeen, long complementSeen, long negate,
                                            long logicalNot, long complement);
    [[nodiscard]] virtual long EvaluateVarMember(std::unique_ptr<CVariable>& result, gCString& text,
                                                 CContext& context);
    [[nodiscard]] virtual long EvaluateArrayMember(unsigned long index, gCString& text,
                                                   CContext& context);
    [[nodiscard]] virtual long MemberAccess(std::unique_ptr<CVariable>& element, long index) const;

    // --- Reading expressions (CVariableEvaluate.cpp) ---
    // The operator at the front of the text, removed with the blanks after
    // it, or -1 with nothing removed.
    static long GetOperator_ThenTrim(gCString& text);
    // An expression up to the expression end set, a comment or text that is
    // no operator: 0 and a new value, or a result code.
    [[nodiscard]] static long Evaluate(std::unique_ptr<CVariable>& value, gCString& text,
                                       CContext& context);
    // A statement on this variable: an assignment, "++" or "--". 0 when it
    // changed; 6 for anything that is no statement.
    [[nodiscard]] long Evaluate(gCString& text, CContext& context);
    // 0 when the text does not start with "("; 2 and the value of the
    // parenthesised expression with its subscript and member; an error.
    [[nodiscard]] static long ExtractSubscript(std::unique_ptr<CVariable>& value, gCString& text,
                                               CContext& context);
    // Prepares the rest of an assignment: trimmed, one leading '=' dropped.
    [[nodiscard]] static long CleanSetVal(gCString& text);

    // --- Converting (CVariableExtract.cpp) ---
    [[nodiscard]] static long ExtractInt(uint32_t& value, gCString& text, CContext& context);
    [[nodiscard]] static long ExtractInt(int32_t& value, gCString& text, CContext& context);
    [[nodiscard]] static long ExtractReal(float& value, gCString& text, CContext& context);
    [[nodiscard]] static long ExtractFlag(long& value, gCString& text, CContext& context);
    [[nodiscard]] static long ExtractString(gCString& value, gCString& text, CContext& context);
    [[nodiscard]] static long GetNumber_ThenTrim(float& value, gCString& text, CContext& context);
    [[nodiscard]] static long GetString_ThenTrim(gCString& value, gCString& text,
                                                 CContext& context);

    // --- Shared by the kinds ---
    // Toward zero; beyond the 32-bit range the nearest end, NaN 0.
    static int32_t TruncToInt32(float value);
    // Toward zero, the low 32 bits of the 64-bit result; NaN 0.
    static uint32_t TruncToUint32(float value);
    // "%g", whatever the locale.
    static gCString RealText(float value);
    // A value as "=" of a string makes it: "%g", "%d", the text, "true" or
    // "false"; false for another kind (the text is then empty).
    static bool ValueText(const CVariable& value, gCString& text);
    // Shows "Division by Zero" with code 6 when the divisor is 0 (an int
    // divisor, or a real 0.0 or -0.0): true then.
    static bool IsZeroDivisor(const CVariable& divisor);
    // Comparison codes 10 to 15 in IEEE terms, so that NaN orders with
    // nothing.
    static bool RealCompare(long code, float a, float b);

    int32_t m_nType;

protected:
    CVariable(const CVariable&) = default;
};

// Value factories that never answer null on success paths.
std::unique_ptr<CVariable> NewInt(int32_t value);
std::unique_ptr<CVariable> NewReal(float value);
std::unique_ptr<CVariable> NewFlag(bool value);
} // namespace CScriptVarDef
